#pragma once
// Conversions between the program's 16-bit text (UTF-16, char16_t) and the 8-bit text of the
// FTP wire, the listing files and host file names (UTF-8).
//
// The round trip is byte exact: a byte that is not part of valid UTF-8 becomes the lone
// surrogate U+DC80+byte and turns back into that same byte, so names that are not UTF-8 can
// still be listed, copied, renamed and deleted.
#include <string>
#include <string_view>

// Converts count units of wide (or up to its zero when count is -1) into buffer, which holds
// size bytes. The output is always zero-terminated; output that does not fit (terminator
// included) fails the conversion and leaves the empty text. Answers buffer.
char* ToNarrowText(const char16_t* wide, char* buffer, int count, int size);

// Converts count bytes of narrow (or up to its zero when count is -1) into buffer, which holds
// size units. Same rules as ToNarrowText. Answers buffer.
char16_t* ToWideText(char16_t* buffer, const char* narrow, int size, int count);

std::string NarrowFromWide(std::u16string_view wide);
std::u16string WideFromNarrow(std::string_view narrow);
