/*
 * Expands a format with "{}" placeholders into UTF-16 text. AppendFormattedWide walks the format
 * once and hands each placeholder to the next argument, whose AppendTo writes it according to its
 * kind. FormatWideInto builds the whole text in a string first and then cuts it to the caller's
 * buffer.
 */
#include "platform/wide_format.h"

#include <charconv>
#include <cstring>

#include "platform/text.h"

namespace {

void AppendAscii(std::u16string& out, const char* first, const char* last) {
    for (; first != last; ++first) out += static_cast<char16_t>(*first);
}

}  // namespace

void WideArg::AppendTo(std::u16string& out) const {
    switch (kind_) {
        case Kind::Signed:
        case Kind::Unsigned: {
            char digits[24] = {};
            auto [end, ec] = kind_ == Kind::Signed
                                 ? std::to_chars(digits, digits + sizeof digits, signed_)
                                 : std::to_chars(digits, digits + sizeof digits, unsigned_);
            (void)ec;  // 24 characters hold any 64-bit number
            const char* first = digits;
            int length = static_cast<int>(end - digits);
            // The sign goes out before the zeros, but length still counts it: -5 with width 4 has
            // length 2, so two zeros follow and the text is "-005".
            if (*first == '-') {
                out += u'-';
                ++first;
            }
            for (int pad = length; pad < width_; ++pad) out += u'0';
            AppendAscii(out, first, end);
            break;
        }
        case Kind::Unit:
            out += unit_;
            break;
        case Kind::Wide:
            out += wide_;
            break;
        case Kind::Utf8:
            out += WideFromNarrow(utf8_);
            break;
    }
}

void AppendFormattedWide(std::u16string& out, const char16_t* format,
                         std::span<const WideArg> args) {
    size_t next = 0;
    for (const char16_t* f = format; *f; ++f) {
        if ((f[0] == u'{' || f[0] == u'}') && f[1] == f[0]) {
            // Steps over the first brace of the pair; the loop steps over the second.
            out += *f++;
        } else if (f[0] == u'{' && f[1] == u'}') {
            if (next < args.size()) args[next++].AppendTo(out);
            ++f;
        } else {
            out += *f;
        }
    }
}

size_t FormatWideInto(char16_t* out, size_t capacity, const char16_t* format,
                      std::span<const WideArg> args) {
    if (!out || capacity == 0) return 0;
    std::u16string text;
    AppendFormattedWide(text, format, args);
    // A text of exactly capacity units loses its last one to the terminator: "abcd" with capacity
    // 4 becomes "abc" and answers 3.
    size_t units = text.size() < capacity ? text.size() : capacity - 1;
    std::memcpy(out, text.data(), units * sizeof(char16_t));
    out[units] = 0;
    return units;
}
