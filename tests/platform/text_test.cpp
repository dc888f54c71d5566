/*
 * Checks conversion between narrow text and UTF-16, where a byte that is not valid UTF-8 becomes
 * the lone surrogate 0xDC00 plus the byte and so survives the way back, and the rules for fixed
 * buffers.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/wide_text.h"

TEST(TextConversion, RoundTripsEveryByteSequence) {
    const std::string cases[] = {
        "plain ascii",
        "caf\xc3\xa9",
        "\xf0\x9f\x98\x80 emoji",
        "latin1 \xe9t\xe9",
        "\xff\xfe\x80",
        "truncated \xe2\x82",
        "\xed\xa0\x80 encoded surrogate",
        "overlong \xc0\xaf",
        std::string("\x00", 1) + "x",
    };
    for (const std::string& s : cases) {
        EXPECT_EQ(NarrowFromWide(WideFromNarrow(s)), s) << s;
    }
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(NarrowFromWide(WideFromNarrow(all)), all);
}

TEST(TextConversion, InvalidBytesBecomeLoneSurrogates) {
    EXPECT_EQ(WideFromNarrow("a\xe9"), std::u16string(u"a\xdce9"));
    EXPECT_EQ(WideFromNarrow("\xc3\xa9"), std::u16string(u"\u00e9"));
}

TEST(TextConversion, BufferRules) {
    // The arguments after the buffer are the source length, -1 for up to the terminator, and the
    // capacity. A result that does not fit is emptied, not cut.
    char narrow[6] = "xxxxx";
    EXPECT_STREQ(ToNarrowText(u"abcd", narrow, -1, 5), "abcd");
    EXPECT_STREQ(ToNarrowText(u"abcde", narrow, -1, 5), "");  // no room for the terminator
    EXPECT_STREQ(ToNarrowText(u"abcdef", narrow, 2, 5), "ab");
    char16_t wide[4];
    // Capacity comes first here. The length counts source bytes, so 2 takes both bytes of the
    // accented letter and leaves z.
    EXPECT_TRUE(WideEqual(ToWideText(wide, "abc", 4, -1), u"abc"));
    EXPECT_TRUE(WideEqual(ToWideText(wide, "abcd", 4, -1), u""));
    EXPECT_TRUE(WideEqual(ToWideText(wide, "\xc3\xa9z", 4, 2), u"\u00e9"));
}

TEST(WideText, CopyAndSeparators) {
    char16_t small[4];
    EXPECT_TRUE(WideEqual(WideCopy(small, u"abcdef", 4), u"abc"));
    const char16_t* p = u"a/b\\c";
    EXPECT_EQ(WideLastSeparator(p) - p, 3);
}
