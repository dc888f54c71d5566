#pragma once
// Type-checked formatting into UTF-16 text (char16_t). A format holds "{}" for each argument,
// in order ("{{" and "}}" stand for braces); the compiler counts them against the arguments,
// and each argument's kind is fixed by its type:
//   signed and unsigned integers of every width   decimal
//   Padded{value, width}                          decimal, zero-padded to width (like %04d)
//   char16_t                                      that unit
//   const char16_t*, std::u16string(_view)        UTF-16 text (a null pointer writes nothing)
//   const char*, std::string(_view)               UTF-8 text, converted
// Anything else (bool, double, a narrow char, another pointer) does not compile.
#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// A decimal number zero-padded to at least width characters, the sign counted.
struct Padded {
    long long value;
    int width;
};

class WideArg {
public:
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
             !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
        WideArg(T value) {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Signed;
            signed_ = value;
        } else {
            kind_ = Kind::Unsigned;
            unsigned_ = value;
        }
    }
    WideArg(Padded value) : kind_(Kind::Signed), signed_(value.value), width_(value.width) {}
    // Exactly char16_t: a bool, a narrow char or a double must not slip in as a unit.
    template <std::same_as<char16_t> T>
    WideArg(T unit) : kind_(Kind::Unit), unit_(unit) {}
    WideArg(const char16_t* text) : kind_(Kind::Wide), wide_(text ? text : u"") {}
    WideArg(std::u16string_view text) : kind_(Kind::Wide), wide_(text) {}
    WideArg(const char* text) : kind_(Kind::Utf8), utf8_(text ? text : "") {}
    WideArg(std::string_view text) : kind_(Kind::Utf8), utf8_(text) {}

    void AppendTo(std::u16string& out) const;

private:
    enum class Kind { Signed, Unsigned, Unit, Wide, Utf8 };
    Kind kind_;
    long long signed_ = 0;
    unsigned long long unsigned_ = 0;
    int width_ = 0;
    char16_t unit_ = 0;
    std::u16string_view wide_;
    std::string_view utf8_;
};

namespace wide_format_detail {
// Not constexpr: reaching it while checking a format stops the compile there.
void FormatNeedsOneBracePairPerArgument();
void FormatHasAnUnpairedBrace();

consteval size_t CountPlaceholders(const char16_t* f) {
    size_t count = 0;
    for (; *f; ++f) {
        if (f[0] == u'{' && f[1] == u'{') {
            ++f;
        } else if (f[0] == u'}' && f[1] == u'}') {
            ++f;
        } else if (f[0] == u'{' && f[1] == u'}') {
            ++count;
            ++f;
        } else if (*f == u'{' || *f == u'}') {
            FormatHasAnUnpairedBrace();
        }
    }
    return count;
}
}  // namespace wide_format_detail

// A format checked at compile time against the kinds of the arguments that follow it.
template <typename... Args>
class WideFormatString {
public:
    consteval WideFormatString(const char16_t* text) : text_(text) {
        if (wide_format_detail::CountPlaceholders(text) != sizeof...(Args))
            wide_format_detail::FormatNeedsOneBracePairPerArgument();
    }
    const char16_t* text() const { return text_; }

private:
    const char16_t* text_;
};

// The unchecked core; callers use the templates below.
void AppendFormattedWide(std::u16string& out, const char16_t* format,
                         std::span<const WideArg> args);
size_t FormatWideInto(char16_t* out, size_t capacity, const char16_t* format,
                      std::span<const WideArg> args);

// Writes into out, cutting what does not fit in capacity units (terminator included) and
// always terminating. Answers the units written.
template <typename... Args>
size_t FormatWide(char16_t* out, size_t capacity,
                  WideFormatString<std::type_identity_t<Args>...> format, const Args&... args) {
    const std::array<WideArg, sizeof...(Args)> list{WideArg(args)...};
    return FormatWideInto(out, capacity, format.text(), list);
}

// The same, as a string of its own length.
template <typename... Args>
std::u16string FormattedWide(WideFormatString<std::type_identity_t<Args>...> format,
                             const Args&... args) {
    const std::array<WideArg, sizeof...(Args)> list{WideArg(args)...};
    std::u16string out;
    AppendFormattedWide(out, format.text(), list);
    return out;
}
