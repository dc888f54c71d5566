/*
 * Measures, copies, compares and searches zero-terminated UTF-16 text, one code unit at a time.
 * WideAppend is a WideCopy to the end of dst, and WideFind tries WideCompareN at each position.
 */
#include "platform/wide_text.h"

#include <cstring>

size_t WideLength(const char16_t* s) {
    size_t n = 0;
    if (!s) return 0;
    while (s[n]) ++n;
    return n;
}

char16_t* WideCopy(char16_t* dst, const char16_t* src, size_t capacity) {
    if (!dst || capacity == 0) return dst;
    if (!src) {
        dst[0] = 0;
        return dst;
    }
    if (dst == src) {
        // The text is already in place, so only one too long for capacity is changed.
        if (WideLength(dst) >= capacity) dst[capacity - 1] = 0;
        return dst;
    }
    size_t n = 0;
    while (n + 1 < capacity && src[n]) ++n;
    // src may overlap dst, which memcpy would not allow.
    std::memmove(dst, src, n * sizeof(char16_t));
    dst[n] = 0;
    return dst;
}

char16_t* WideAppend(char16_t* dst, const char16_t* src, size_t capacity) {
    size_t len = WideLength(dst);
    // With capacity 8 and 5 units in dst, WideCopy gets 3: two units of src and the terminator.
    if (len + 1 >= capacity) return dst;
    WideCopy(dst + len, src, capacity - len);
    return dst;
}

int WideCompare(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

int WideCompareN(const char16_t* a, const char16_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Stopping at a zero common to both keeps the loop from reading past either end.
        if (a[i] != b[i] || !a[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    }
    return 0;
}

bool WideEqual(const char16_t* a, const char16_t* b) {
    return WideCompare(a, b) == 0;
}

bool WideStartsWith(const char16_t* s, const char16_t* prefix) {
    while (*prefix) {
        // If s ends first, its zero differs from the prefix's unit, which ends the loop there.
        if (*s++ != *prefix++) return false;
    }
    return true;
}

const char16_t* WideLastSeparator(const char16_t* s) {
    const char16_t* last = nullptr;
    for (; *s; ++s) {
        if (*s == u'\\' || *s == u'/') last = s;
    }
    return last;
}

char16_t* WideLastSeparator(char16_t* s) {
    return const_cast<char16_t*>(WideLastSeparator(static_cast<const char16_t*>(s)));
}

const char16_t* WideFind(const char16_t* s, const char16_t* needle) {
    size_t n = WideLength(needle);
    if (n == 0) return s;
    for (; *s; ++s) {
        if (WideCompareN(s, needle, n) == 0) return s;
    }
    return nullptr;
}
