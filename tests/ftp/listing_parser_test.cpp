#include "ftp/listing_parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/diagnostics.h"

namespace {

using namespace std::string_literals;

int64_t Utc(int year, int month, int day, int hour = 0, int minute = 0) {
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return static_cast<int64_t>(timegm(&t));
}

// Every test runs in UTC with a pinned clock, so the zone base is 0 and years are certain.
class ListingParserTest : public ::testing::Test {
protected:
    void SetUp() override { UseZone("UTC0", Utc(2026, 2, 10, 12)); }
    void TearDown() override {
        if (savedTz_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", savedTz_.c_str(), 1);
        tzset();
    }
    void UseZone(const char* tz, int64_t now) {
        setenv("TZ", tz, 1);
        tzset();
        clock_ = MakeListingClock(now);
    }

    // Parses from a heap block of exactly the line's length, so that reading one byte past
    // it is an error under AddressSanitizer.
    int Parse(const std::string& line) {
        block_.reset(new char[line.size() ? line.size() : 1]);
        std::memcpy(block_.get(), line.data(), line.size());
        return ParseListingLine(&entry_, block_.get(), static_cast<int>(line.size()), clock_);
    }
    std::string Name() const { return std::string(entry_.nameText, entry_.nameLength); }

    ListingEntry entry_{};
    ListingClock clock_;

private:
    std::unique_ptr<char[]> block_;
    std::string savedTz_ = std::getenv("TZ") ? std::getenv("TZ") : "";
};

TEST(DateToSecondsTest, MatchesPosixTimeForEveryDayFrom1902To2200) {
    for (int64_t t = Utc(1902, 1, 1); t <= Utc(2200, 12, 31); t += 86400) {
        time_t tt = static_cast<time_t>(t);
        tm d{};
        gmtime_r(&tt, &d);
        ASSERT_EQ(DateToSeconds(d.tm_year + 1900, d.tm_mon, d.tm_mday), t)
            << d.tm_year + 1900 << "-" << d.tm_mon + 1 << "-" << d.tm_mday;
    }
}

TEST(DateToSecondsTest, PastTheThirtyTwoBitRangeAndOutOfRangeFields) {
    // 2038-01-20 is past the last 32-bit second: it stays where it is.
    EXPECT_EQ(DateToSeconds(2038, 0, 20), Utc(2038, 1, 20));
    EXPECT_EQ(DateToSeconds(2100, 1, 28), Utc(2100, 2, 28));
    EXPECT_EQ(DateToSeconds(2100, 2, 1), Utc(2100, 3, 1));  // 2100 has no 29 February
    // Months and days out of range count on from the date.
    EXPECT_EQ(DateToSeconds(2039, 12, 1), Utc(2040, 1, 1));
    EXPECT_EQ(DateToSeconds(2040, -1, 1), Utc(2039, 12, 1));
    EXPECT_EQ(DateToSeconds(2040, 0, 0), Utc(2039, 12, 31));
    // Hostile fields must not trap.
    DateToSeconds(2147483647, 11, 2147483647);
    DateToSeconds(-2147483647 - 1, -2147483647 - 1, -2147483647 - 1);
}

TEST(MonthFromNameTest, AnyCaseOfThreeLettersOnly) {
    struct {
        const char* text;
        int month;
    } cases[] = {{"jan", 0},   {"JAN", 0}, {"Jan", 0},  {"jAn", 0},  {"Dec", 11}, {"sep", 8},
                 {"janu", -1}, {"ja", -1}, {"j4n", -1}, {"Mai", -1}, {"", -1},    {"j@n", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(MonthFromName(c.text, static_cast<int>(std::strlen(c.text))), c.month) << c.text;
}

TEST_F(ListingParserTest, ZoneBaseIsTheNegatedLocalOffset) {
    EXPECT_EQ(ListingZoneBase(), 0);
    UseZone("EET-2", Utc(2026, 2, 10, 12));  // two hours east of UTC
    EXPECT_EQ(ListingZoneBase(), -7200);
    ASSERT_EQ(Parse("+m1000000000,\tx"), 1);
    EXPECT_EQ(entry_.timeSeconds, 1000000000 - 7200);
    UseZone("EST5", Utc(2026, 2, 10, 12));
    EXPECT_EQ(ListingZoneBase(), 18000);
}

TEST_F(ListingParserTest, EplfFactsCountOnlyWhenACommaEndsThem) {
    ASSERT_EQ(Parse("+i42.7,m1000000000,r,s1024,\tnotes.txt"), 1);
    EXPECT_EQ(Name(), "notes.txt");
    EXPECT_TRUE(entry_.isFile);
    EXPECT_FALSE(entry_.isFolder);
    EXPECT_EQ(entry_.sizeKind, 1);
    EXPECT_EQ(entry_.sizeBytes, 1024);
    EXPECT_EQ(entry_.timeKind, 1);
    EXPECT_EQ(entry_.timeSeconds, 1000000000);
    EXPECT_EQ(entry_.idKind, 1);
    EXPECT_EQ(std::string(entry_.idText, entry_.idLength), "42.7");

    ASSERT_EQ(Parse("+i42.7,m1000000000,r,s1024\tnotes.txt"), 1);
    EXPECT_EQ(entry_.sizeKind, 0);

    ASSERT_EQ(Parse("+/,,up,\tsub folder\n"), 1);
    EXPECT_TRUE(entry_.isFolder);
    EXPECT_EQ(Name(), "sub folder\n");  // the name runs to the end of the given length

    EXPECT_EQ(Parse("+r,s12,no tab"), 0);
}

struct UnixCase {
    const char* line;
    const char* name;
    int folder, file;
    int32_t size;
    int timeKind;
    int64_t time;
};

// With now on 2026-02-10 12:00 UTC. The lines from servers were captured from their LIST -aL
// answers through the test harness.
const UnixCase kUnixCases[] = {
    {"-rw-r--r--   1 alice    staff       2048 Mar  3 14:05 report.pdf", "report.pdf", 0, 1, 2048,
     2, Utc(2025, 3, 3, 14, 5)},
    {"drwxr-xr-x   3 alice    staff        512 Nov 17  2003 photos", "photos", 1, 0, 512, 3,
     Utc(2003, 11, 17)},
    {"lrwxrwxrwx   1 root     root          11 Jun  2 09:30 www -> /var/www", "www", 1, 1, 11, 2,
     Utc(2025, 6, 2, 9, 30)},
    {"drwxr-xr-x               folder        5 Oct 12  2002 music", "music", 1, 0, 5, 3,
     Utc(2002, 10, 12)},
    // No group column: the size is still the last number before the month.
    {"-rw-r--r--   1 alice       77 Jan  1  2001 a", "a", 0, 1, 77, 3, Utc(2001, 1, 1)},
    {"crw-rw-rw-   1 root     root       1,   3 Jan  5  2020 null", "null", 0, 0, 3, 3,
     Utc(2020, 1, 5)},
    // A time-of-day word of four characters (h:mm), and blanks that belong to the name.
    {"-rw-r--r--   1 a b 9 Feb  1 9:07  two blanks", " two blanks", 0, 1, 9, 2,
     Utc(2026, 2, 1, 9, 7)},
    // NetWare: a second character of '[' or blank drops the three blanks before the name.
    {"d [R----F--] supervisor            512       Jan 16 18:53    login", "login", 1, 0, 512, 2,
     Utc(2026, 1, 16, 18, 53)},
    // pyftpdlib
    {"-rw-r--r--   1 root     root            5 Dec 16 07:15 notes.txt", "notes.txt", 0, 1, 5, 2,
     Utc(2025, 12, 16, 7, 15)},
    {"lrwxrwxrwx   1 nobody   nogroup         6 Dec 16 07:15 www -> photos", "www", 1, 1, 6, 2,
     Utc(2025, 12, 16, 7, 15)},
    // vsftpd
    {"drwx------    3 0        0            4096 Dec 16 07:15 .", ".", 1, 0, 4096, 2,
     Utc(2025, 12, 16, 7, 15)},
    {"-rw-r--r--    1 0        0            2048 Dec 16 07:15 two  words.txt", "two  words.txt", 0,
     1, 2048, 2, Utc(2025, 12, 16, 7, 15)},
    {"-rw-r--r--    1 0        0               1 Nov 17  2003 old.txt", "old.txt", 0, 1, 1, 3,
     Utc(2003, 11, 17)},
    // proftpd
    {"drwxr-xr-x   2 tester   root         4096 Nov 17  2003 photos", "photos", 1, 0, 4096, 3,
     Utc(2003, 11, 17)},
    {"-rw-r--r--   1 tester   root            5 Dec 16 07:15 notes.txt", "notes.txt", 0, 1, 5, 2,
     Utc(2025, 12, 16, 7, 15)},
    // pure-ftpd
    {"lrwxrwxrwx    1 65534      nogroup             6 Dec 16 07:15 www -> photos", "www", 1, 1, 6,
     2, Utc(2025, 12, 16, 7, 15)},
    {"drwx------    3 65534      nogroup          4096 Dec 16 07:15 ..", "..", 1, 0, 4096, 2,
     Utc(2025, 12, 16, 7, 15)},
    // Dates past 2038 keep their place in 64 bits.
    {"-rw-r--r--   1 a b 40 Jan  1  2040 in-2040", "in-2040", 0, 1, 40, 3, Utc(2040, 1, 1)},
    {"-rw-r--r--   1 a b 21 Dec 31  2100 in-2100", "in-2100", 0, 1, 21, 3, Utc(2100, 12, 31)},
};

TEST_F(ListingParserTest, UnixLongLines) {
    for (const UnixCase& c : kUnixCases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(Parse(c.line), 1);
        EXPECT_EQ(Name(), c.name);
        EXPECT_EQ(entry_.isFolder, c.folder);
        EXPECT_EQ(entry_.isFile, c.file);
        EXPECT_EQ(entry_.sizeKind, 1);
        EXPECT_EQ(entry_.sizeBytes, c.size);
        EXPECT_EQ(entry_.sizeWide, c.size);
        EXPECT_EQ(entry_.timeKind, c.timeKind);
        EXPECT_EQ(entry_.timeSeconds, c.time);
        EXPECT_EQ(entry_.idKind, 0);
    }
}

TEST_F(ListingParserTest, UnixNameKeepsTheLineFeedOfTheGivenLength) {
    ASSERT_EQ(Parse("-rw-r--r--   1 a b 5 Dec 16 07:15 notes.txt\n"), 1);
    EXPECT_EQ(Name(), "notes.txt\n");
    // A link's name ends before the arrow, so its line feed goes with the target.
    ASSERT_EQ(Parse("lrwxrwxrwx   1 a b 6 Dec 16 07:15 www -> photos\n"), 1);
    EXPECT_EQ(Name(), "www");
}

TEST_F(ListingParserTest, YearOfATimeOfDayIsTheLatestLessThan350DaysBack) {
    const char* line = "-rw-r--r--   1 alice    staff       2048 Mar  3 14:05 report.pdf";
    // On 10 February last year's 3 March is 344 days back.
    ASSERT_EQ(Parse(line), 1);
    EXPECT_EQ(entry_.timeSeconds, Utc(2025, 3, 3, 14, 5));
    // On 20 February it is 354 days back: this year's, 11 days ahead, is taken.
    clock_ = MakeListingClock(Utc(2026, 2, 20, 12));
    ASSERT_EQ(Parse(line), 1);
    EXPECT_EQ(entry_.timeSeconds, Utc(2026, 3, 3, 14, 5));
}

TEST_F(ListingParserTest, TimesPast2038) {
    // A time of day in a listing seen at the end of 2039: the year is inferred past 2038.
    UseZone("UTC0", Utc(2039, 12, 31, 12));
    ASSERT_EQ(Parse("-rw-r--r--   1 a b 1 Jan  5 10:00 soon"), 1);
    EXPECT_EQ(entry_.timeSeconds, Utc(2040, 1, 5, 10, 0));
    ASSERT_EQ(Parse("+m4102444800,r,\tin-2100"), 1);  // 2100-01-01 00:00:00 UTC
    EXPECT_EQ(entry_.timeSeconds, Utc(2100, 1, 1));
    ASSERT_EQ(Parse("NEW.TXT;1 1 1-JAN-2040 00:00 x"), 1);
    EXPECT_EQ(entry_.timeSeconds, Utc(2040, 1, 1));
    // A stamp of absurd size is bounded rather than left to overflow later sums.
    ASSERT_EQ(Parse("+m99999999999999999999,r,\tfar"), 1);
    EXPECT_GT(entry_.timeSeconds, Utc(2100, 1, 1));
}

// A name that holds NUL, CR, LF or '/' cannot be an entry of the folder: the line is left out
// (and the diagnostic sink names it), never shortened into another name.
TEST_F(ListingParserTest, NamesWithNulCrLfOrSlashAreLeftOut) {
    std::string diagnostics;
    SetDiagnosticsHook([&](const std::string& text) { diagnostics += text; });
    const struct {
        std::string line;
        const char* escaped;  // as the diagnostic shows it; null: the line is an entry
    } cases[] = {
        {"-rw-r--r--   1 a b 5 Dec 16 07:15 nul\0name.txt\n"s, "nul\\x00name.txt"},
        {"-rw-r--r--   1 a b 5 Dec 16 07:15 cr\rname\n", "cr\\x0Dname"},
        {"-rw-r--r--   1 a b 5 Dec 16 07:15 a/b\n", "a/b"},
        {"-rw-r--r--   1 a b 5 Dec 16 07:15 ../up\n", "../up"},
        {"+r,\tlf\nin", "lf\\x0Ain"},
        {"11-05-03  09:40AM 1536 dos/name", "dos/name"},
        {"NUL\0X.TXT;1 1 1-JAN-2000 00:00 x"s, "NUL\\x00X.TXT"},
        // Fine: the line's own line feed, and a link whose target holds '/'.
        {"-rw-r--r--   1 a b 5 Dec 16 07:15 plain.txt\n", nullptr},
        {"lrwxrwxrwx   1 a b 6 Dec 16 07:15 www -> /var/www\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        diagnostics.clear();
        EXPECT_EQ(Parse(c.line), c.escaped ? 0 : 1);
        if (c.escaped)
            EXPECT_NE(diagnostics.find("\""s + c.escaped + "\""), std::string::npos) << diagnostics;
        else
            EXPECT_EQ(diagnostics, "");
    }
    SetDiagnosticsHook({});
}

TEST_F(ListingParserTest, SizesOf2GiBAndMoreStayWhole) {
    ASSERT_EQ(Parse("-rw-r--r--    1 0        0       4294967297 Dec 16 07:15 big.iso"), 1);
    EXPECT_EQ(entry_.sizeWide, 4294967297LL);
    EXPECT_EQ(entry_.sizeBytes, 1);  // 32 bits keep the low part only
    ASSERT_EQ(Parse("11-05-03  09:40AM           3000000000 big.bin"), 1);
    EXPECT_EQ(entry_.sizeWide, 3000000000LL);
}

TEST_F(ListingParserTest, LinesThatAreNotEntries) {
    const char* lines[] = {
        "total 12",
        "x",
        "-rw-r--r--   1 alice    staff       2048 Mar  3 1:5 short-year-word",
        "-rw-r--r--   1 alice    staff       2048 Mar  3 14:05",  // no name word ends
        "-rw-r--r--   1 alice    staff       2048 March  3 2003 never-a-month",
        "NOTES.DIR;1    2/3    14-OCT-2003 10:22",  // minute runs to the end of the line
        "README.TXT;4",
        "11-05-03  02:15PM",
        "11-05-03  02:15PM       <DIR>",
        "11-05-03",
        "Xyz listing footer",
    };
    for (const char* line : lines) EXPECT_EQ(Parse(line), 0) << line;
    EXPECT_EQ(ParseListingLine(&entry_, "d", 1, clock_), 0);
    EXPECT_EQ(ParseListingLine(&entry_, "", 0, clock_), 0);
    EXPECT_EQ(ParseListingLine(&entry_, "+\t", -5, clock_), 0);
}

TEST_F(ListingParserTest, VmsLines) {
    ASSERT_EQ(Parse("NOTES.DIR;1    2/3    14-OCT-2003 10:22 [GROUP,OWNER]"), 1);
    EXPECT_EQ(Name(), "NOTES");
    EXPECT_TRUE(entry_.isFolder);
    EXPECT_FALSE(entry_.isFile);
    EXPECT_EQ(entry_.sizeKind, 0);
    EXPECT_EQ(entry_.timeKind, 2);
    EXPECT_EQ(entry_.timeSeconds, Utc(2003, 10, 14, 10, 22));

    ASSERT_EQ(Parse("README.TXT;4    2/3    14-OCT-2003 10:22:31 [GROUP,OWNER] (RWED,RWED,,)"), 1);
    EXPECT_EQ(Name(), "README.TXT");
    EXPECT_TRUE(entry_.isFile);
    EXPECT_FALSE(entry_.isFolder);

    // Only an upper-case ".DIR" after more than its own four characters makes a folder.
    ASSERT_EQ(Parse(".DIR;1 1 1-JAN-2000 00:00 x"), 1);
    EXPECT_EQ(Name(), ".DIR");
    EXPECT_TRUE(entry_.isFile);
    // A month that is not a month name counts as January.
    ASSERT_EQ(Parse("A.B;1 1 9-XYZ-2000 01:02 x"), 1);
    EXPECT_EQ(entry_.timeSeconds, Utc(2000, 1, 9, 1, 2));
}

TEST_F(ListingParserTest, MsDosLines) {
    struct {
        const char* line;
        const char* name;
        int folder;
        int32_t size;
        int64_t time;
    } cases[] = {
        {"11-05-03  02:15PM       <DIR>          Backup", "Backup", 1, 0, Utc(2003, 11, 5, 14, 15)},
        {"11-05-03  09:40AM                 1536 list.csv", "list.csv", 0, 1536,
         Utc(2003, 11, 5, 9, 40)},
        // 2049 lies past the 32-bit range, and stays 2049.
        {"01-02-49  12:30AM 1 a", "a", 0, 1, Utc(2049, 1, 2, 0, 30)},
        {"01-02-50  12:30PM 1 b c", "b c", 0, 1, Utc(1950, 1, 2, 12, 30)},
        {"01-02-2010  12:30PM 7 d", "d", 0, 7, Utc(2010, 1, 2, 12, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(Parse(c.line), 1);
        EXPECT_EQ(Name(), c.name);
        EXPECT_EQ(entry_.isFolder, c.folder);
        EXPECT_EQ(entry_.isFile, !c.folder);
        EXPECT_EQ(entry_.sizeKind, c.folder ? 0 : 1);
        EXPECT_EQ(entry_.sizeBytes, c.size);
        EXPECT_EQ(entry_.timeKind, 2);
        EXPECT_EQ(entry_.timeSeconds, c.time);
    }
}

// Every prefix of every kind of line, each in a block of its exact length: the parser must
// stay inside the bytes it was given and never trap on arithmetic, whatever it answers.
TEST_F(ListingParserTest, NeverReadsPastTheGivenLength) {
    std::vector<std::string> lines = {
        "+i42.7,m1000000000,r,s1024,\tnotes.txt",
        "NOTES.DIR;1    2/3    14-OCT-2003 10:22 [GROUP,OWNER]",
        "11-05-03  02:15PM       <DIR>          Backup",
        "11-05-03  09:40AM                 1536 list.csv",
        "d [R----F--] supervisor            512       Jan 16 18:53    login",
        "-rw-r--r--   1 a b 99999999999999999999 Dec 99 99:99 wrap",
        "-rw-r--r--   1 a b 1 Dec 1 99999999999999 far-future",
        "99999999999-99999999999-99999999999 99999999999:99999999999PM 99999999999 x",
        "-rw-r--r--   1 a\0b c 5 Dec 16 07:15 nul\0name"s,
        "1\0-2-3 4:5AM 6 x"s,
    };
    for (const UnixCase& c : kUnixCases) lines.push_back(c.line);
    for (const std::string& line : lines)
        for (size_t n = 0; n <= line.size(); ++n) Parse(line.substr(0, n));
}

}  // namespace
