#pragma once
// Routines on zero-terminated UTF-16 text (char16_t), the program's own text form.
// wchar_t is 32 bits on Linux and is never used for it.
#include <cstddef>
#include <cstdint>

size_t WideLength(const char16_t* s);

// Copies at most capacity - 1 units of src and always terminates (capacity counts the
// terminator, as the program's buffers do). Answers dst. Copying a buffer onto itself is allowed.
char16_t* WideCopy(char16_t* dst, const char16_t* src, size_t capacity);

// Appends src to dst, keeping dst within capacity units including the terminator.
char16_t* WideAppend(char16_t* dst, const char16_t* src, size_t capacity);

// Code-unit comparison: <0, 0, >0.
int WideCompare(const char16_t* a, const char16_t* b);
int WideCompareN(const char16_t* a, const char16_t* b, size_t n);
bool WideEqual(const char16_t* a, const char16_t* b);
bool WideStartsWith(const char16_t* s, const char16_t* prefix);

// Last occurrence of either separator ("\" or "/"), or null.
const char16_t* WideLastSeparator(const char16_t* s);
char16_t* WideLastSeparator(char16_t* s);
const char16_t* WideFind(const char16_t* s, const char16_t* needle);
