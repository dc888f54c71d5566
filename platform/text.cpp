/*
 * Converts text between UTF-16 and UTF-8 in both directions. The buffer functions ToNarrowText and
 * ToWideText measure their input, let the string functions NarrowFromWide and WideFromNarrow build
 * the whole result, and copy it only if it fits with its terminator. A byte that is not valid
 * UTF-8 travels as a lone surrogate, 0xDC00 plus the byte, which the way back recognises. No state
 * is kept between calls.
 */
#include "platform/text.h"

#include <cstring>

namespace {

// Length of the valid UTF-8 sequence at s (at most n bytes available), and its code point;
// 0 when the bytes there are not a valid, shortest-form sequence of a scalar value.
int DecodeUtf8(const unsigned char* s, size_t n, char32_t* cp) {
    // Reads s[0] unchecked, so n must be at least 1.
    unsigned char b = s[0];
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    int len;
    char32_t v;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so two-byte sequences need no range
    // check later.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        v = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        v = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        v = b & 0x07;
    } else {
        return 0;
    }
    if (n < static_cast<size_t>(len)) return 0;
    for (int i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (s[i] & 0x3F);
    }
    // The lead byte alone does not rule out overlong or too large values: E0 80 80 gives 0, and F4
    // 90 80 80 gives 0x110000.
    if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF))) return 0;
    if (v >= 0xD800 && v <= 0xDFFF) return 0;  // encoded surrogates are not valid UTF-8
    *cp = v;
    return len;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t WideLen(const char16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

}  // namespace

std::string NarrowFromWide(std::u16string_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        char16_t u = wide[i];
        // Pairs are tested before escapes, because the second half of a pair may itself lie in
        // DC80..DCFF. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            AppendUtf8(out, cp);
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += static_cast<char>(u - 0xDC00);  // an escaped raw byte goes back as itself
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);  // any other lone surrogate has no 8-bit form
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::u16string WideFromNarrow(std::string_view narrow) {
    std::u16string out;
    out.reserve(narrow.size());
    const auto* s = reinterpret_cast<const unsigned char*>(narrow.data());
    size_t n = narrow.size();
    for (size_t i = 0; i < n;) {
        char32_t cp;
        int len = DecodeUtf8(s + i, n - i, &cp);
        if (len == 0) {
            // ASCII always decodes, so the byte here is at least 0x80 and the unit falls in
            // DC80..DCFF. Only one byte is consumed, so E9 41 becomes DCE9 0041 and the letter
            // survives.
            out += static_cast<char16_t>(0xDC00 + s[i]);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

char* ToNarrowText(const char16_t* wide, char* buffer, int count, int size) {
    if (!buffer || size <= 0) return buffer;
    buffer[0] = 0;
    if (!wide) return buffer;
    // A given count is taken as is: zeros inside it are converted too, and wide must hold that
    // many units.
    size_t n = count < 0 ? WideLen(wide) : static_cast<size_t>(count);
    std::string out = NarrowFromWide(std::u16string_view(wide, n));
    // All or nothing, so a multi-byte character is never cut; five bytes of output need a size of
    // 6.
    if (out.size() + 1 > static_cast<size_t>(size)) return buffer;
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return buffer;
}

char16_t* ToWideText(char16_t* buffer, const char* narrow, int size, int count) {
    if (!buffer || size <= 0) return buffer;
    buffer[0] = 0;
    if (!narrow) return buffer;
    size_t n = count < 0 ? std::strlen(narrow) : static_cast<size_t>(count);
    std::u16string out = WideFromNarrow(std::string_view(narrow, n));
    if (out.size() + 1 > static_cast<size_t>(size)) return buffer;
    // size counts units but memcpy counts bytes, hence the factor; the extra unit is the
    // terminator.
    std::memcpy(buffer, out.c_str(), (out.size() + 1) * sizeof(char16_t));
    return buffer;
}
