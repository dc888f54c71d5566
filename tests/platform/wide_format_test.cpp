#include "platform/wide_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

// The kinds the formatter refuses at compile time: they would print something unintended.
static_assert(!std::is_constructible_v<WideArg, bool>);
static_assert(!std::is_constructible_v<WideArg, double>);
static_assert(!std::is_constructible_v<WideArg, char>);
static_assert(!std::is_constructible_v<WideArg, const void*>);
static_assert(!std::is_constructible_v<WideArg, const int*>);

TEST(WideFormat, ArgumentKinds) {
    const char16_t name[8] = u"A\\b";
    const std::string reply = "550 No such file";
    struct Case {
        std::u16string got, want;
    } cases[] = {
        {FormattedWide(u"{} {} {} {}", -7, 7u, INT64_MIN, UINT64_MAX),
         u"-7 7 -9223372036854775808 18446744073709551615"},
        {FormattedWide(u"{}-{}-{}", Padded{2024, 4}, Padded{3, 2}, Padded{9, 2}), u"2024-03-09"},
        {FormattedWide(u"{} {} {}", Padded{-5, 4}, Padded{12345, 2}, Padded{0, 0}),
         u"-005 12345 0"},
        {FormattedWide(u"[{}{}]", u'Z', name), u"[ZA\\b]"},
        {FormattedWide(u"{}|{}", std::u16string(u"wide"), static_cast<const char16_t*>(nullptr)),
         u"wide|"},
        // UTF-8 is converted; a byte that is not UTF-8 keeps its value as a lone surrogate.
        {FormattedWide(u"{} {} {}", "utf8 \xc3\xa9", reply, "a\xe9"),
         u"utf8 \u00e9 550 No such file a\xdce9"},
        {FormattedWide(u"{{{}}} }}{{", 1), u"{1} }{"},
        {FormattedWide(u"no arguments 100%"), u"no arguments 100%"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(WideFormat, CutsToCapacityAndTerminates) {
    char16_t out[17];  // one unit past the largest capacity, to see a write past it
    struct Case {
        size_t capacity;
        std::u16string want;
    } cases[] = {{16, u"New Folder (31)"}, {15, u"New Folder (31"}, {8, u"New Fol"}, {1, u""}};
    for (const Case& c : cases) {
        std::fill(std::begin(out), std::end(out), u'#');
        size_t units = FormatWide(out, c.capacity, u"New Folder ({})", 31);
        EXPECT_EQ(std::u16string(out), c.want) << c.capacity;
        EXPECT_EQ(units, c.want.size());
        EXPECT_EQ(out[c.capacity], u'#') << "wrote past capacity " << c.capacity;
    }
    out[0] = u'#';
    EXPECT_EQ(FormatWide(out, 0, u"{}", 1), 0u);
    EXPECT_EQ(out[0], u'#');  // no room even for the terminator: left alone
}
