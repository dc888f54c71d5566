#include "ftp/listing_parser.h"

#include <cstring>
#include <ctime>
#include <string_view>

#include "ftp/listed_names.h"

namespace {

// Listing numbers are 32-bit values that wrap like the two's-complement arithmetic of the
// servers' C (sizeBytes keeps that form): unsigned operations keep that defined in C++. Times
// are counted in 64 bits.
int32_t Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// value = value * 10 + (c - '0') for every byte, digit or not.
int32_t Number(const char* text, int length) {
    int32_t value = 0;
    for (int i = 0; i < length; ++i) value = Add(Mul(value, 10), text[i] - '0');
    return value;
}

int64_t WideNumber(const char* text, int length) {
    uint64_t value = 0;
    for (int i = 0; i < length; ++i)
        value = value * 10 + static_cast<uint64_t>(static_cast<int64_t>(text[i] - '0'));
    return static_cast<int64_t>(value);
}

// A server's own timestamp kept within about 35,000 years of 1970, so that no sum with it
// (the zone base here, the file-time epoch later) can overflow.
int64_t BoundedStamp(int64_t seconds) {
    constexpr int64_t kBound = int64_t{1} << 40;
    return seconds > kBound ? kBound : seconds < -kBound ? -kBound : seconds;
}

int64_t SecondsOfFields(const tm& t) {
    return DateToSeconds(int64_t{t.tm_year} + 1900, t.tm_mon, t.tm_mday) +
           3600 * int64_t{t.tm_hour} + 60 * int64_t{t.tm_min} + t.tm_sec;
}

// Seconds of a time of day given as hours and minutes (any values a line holds).
int64_t ClockSeconds(int64_t hour, int64_t minute) {
    return (60 * hour + minute) * 60;
}

// Calendar year (proleptic Gregorian) of a count of seconds since 1970.
int64_t YearOfSeconds(int64_t seconds) {
    int64_t days = seconds / 86400;
    if (seconds % 86400 < 0) --days;
    // Days since 1970-01-01 to a civil year (H. Hinnant's algorithm).
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // 0 is March
    return yearOfEra + era * 400 + (monthIndex >= 10 ? 1 : 0);
}

// ---- layouts ----

bool IsBlank(char c) {
    return c == ' ';
}

int ParseEplf(ListingEntry* e, const char* line, int n, const ListingClock& clock) {
    int factStart = 1;
    for (int i = 1; i < n; ++i) {
        const char c = line[i];
        if (c == '\t') {
            e->nameText = line + i + 1;
            e->nameLength = n - i - 1;
            return 1;
        }
        if (c != ',') continue;
        const char* fact = line + factStart;
        const int factLength = i - factStart;
        if (factLength > 0) {
            switch (fact[0]) {
                case '/':
                    e->isFolder = 1;
                    break;
                case 'r':
                    e->isFile = 1;
                    break;
                case 's':
                    e->sizeKind = 1;
                    e->sizeBytes = Number(fact + 1, factLength - 1);
                    e->sizeWide = WideNumber(fact + 1, factLength - 1);
                    break;
                case 'm':
                    e->timeKind = 1;
                    e->timeSeconds =
                        BoundedStamp(WideNumber(fact + 1, factLength - 1)) + clock.zoneBase;
                    break;
                case 'i':
                    e->idKind = 1;
                    e->idText = fact + 1;
                    e->idLength = factLength - 1;
                    break;
                default:
                    break;
            }
        }
        factStart = i + 1;
    }
    return 0;
}

// The first year from last year onward whose date lies less than 350 days before now: a time
// of day in a UNIX listing means a date within about the last year.
int64_t InferYear(const ListingClock& clock, int32_t month, int32_t day) {
    for (int64_t y = clock.year - 1; y <= clock.year + 99; ++y) {
        if (clock.wallNow - DateToSeconds(y, month, day) < 30240000) return y;
    }
    return clock.year;
}

struct UnixState {
    int state = 1;
    int32_t sizeCandidate = 0;
    int64_t sizeWideCandidate = 0;
    int32_t month = 0;
    int32_t day = 0;
};

// Feeds one word (of the line's words before the name) to the column state machine; false
// when the line cannot be a UNIX line. nameStart is where the name begins if this word is the
// year-or-time column.
bool UnixWord(ListingEntry* e, UnixState* s, const char* word, int length, const char* line, int n,
              int nameStart, const ListingClock& clock) {
    switch (s->state) {
        case 1:  // permissions
            s->state = 2;
            break;
        case 2:  // link count, or a "folder" column in place of count, owner and group
            s->state = length == 6 && word[0] == 'f' ? 4 : 3;
            break;
        case 3:  // owner
            s->state = 4;
            break;
        case 4:  // group
            s->sizeCandidate = Number(word, length);
            s->sizeWideCandidate = WideNumber(word, length);
            s->state = 5;
            break;
        case 5: {  // size or month: the size is the last number before the month
            const int month = MonthFromName(word, length);
            if (month >= 0) {
                s->month = month;
                s->state = 6;
            } else {
                s->sizeCandidate = Number(word, length);
                s->sizeWideCandidate = WideNumber(word, length);
            }
            break;
        }
        case 6:  // day of month
            s->day = Number(word, length);
            s->state = 7;
            break;
        case 7: {  // year, or time of day within the last year
            int32_t hour = 0, minute = 0;
            bool timeOfDay = false;
            if (length == 4 && word[1] == ':') {
                hour = word[0] - '0';
                minute = Number(word + 2, 2);
                timeOfDay = true;
            } else if (length == 5 && word[2] == ':') {
                hour = Number(word, 2);
                minute = Number(word + 3, 2);
                timeOfDay = true;
            } else if (length < 4) {
                return false;
            }
            if (timeOfDay) {
                const int64_t year = InferYear(clock, s->month, s->day);
                e->timeKind = 2;
                e->timeSeconds = DateToSeconds(year, s->month, s->day) +
                                 ClockSeconds(hour, minute) + clock.zoneBase;
            } else {
                e->timeKind = 3;
                e->timeSeconds =
                    DateToSeconds(Number(word, length), s->month, s->day) + clock.zoneBase;
            }
            e->nameText = line + nameStart;
            e->nameLength = n - nameStart;
            s->state = 8;
            break;
        }
        default:  // words of the name
            break;
    }
    return true;
}

int ParseUnix(ListingEntry* e, const char* line, int n, const ListingClock& clock) {
    switch (line[0]) {
        case 'd':
            e->isFolder = 1;
            break;
        case '-':
            e->isFile = 1;
            break;
        case 'l':
            e->isFolder = 1;
            e->isFile = 1;
            break;
        default:  // block and character devices, pipes, sockets: listed, never entered
            break;
    }
    UnixState s;
    int wordStart = 0;
    for (int i = 1; i < n; ++i) {
        if (!IsBlank(line[i]) || IsBlank(line[i - 1])) continue;
        if (!UnixWord(e, &s, line + wordStart, i - wordStart, line, n, i + 1, clock)) return 0;
        wordStart = i + 1;
        while (wordStart < n && IsBlank(line[wordStart])) ++wordStart;
    }
    if (s.state != 8) return 0;
    e->sizeKind = 1;
    e->sizeBytes = s.sizeCandidate;
    e->sizeWide = s.sizeWideCandidate;

    if (line[0] == 'l' && e->nameLength > 3) {
        // A link shows its target after an arrow; the name ends before it.
        for (int p = 0; p <= e->nameLength - 4; ++p) {
            if (std::memcmp(e->nameText + p, " -> ", 4) == 0) {
                e->nameLength = p;
                break;
            }
        }
    }
    if ((IsBlank(line[1]) || line[1] == '[') && e->nameLength > 3 &&
        std::memcmp(e->nameText, "   ", 3) == 0) {
        e->nameText += 3;
        e->nameLength -= 3;
    }
    return 1;
}

// A cursor over the line for the VMS and MS-DOS layouts: every scan that runs off the end
// of the line before its delimiter fails the parse.
struct Cursor {
    const char* line;
    int n;
    int pos;

    bool AtEnd() const { return pos >= n; }
    char Peek() const { return pos < n ? line[pos] : '\0'; }
    // Advances to the first byte that is one of `stops`; false at the end of the line.
    bool To(const char* stops) {
        const size_t stopCount = std::strlen(stops);
        while (pos < n && !std::memchr(stops, line[pos], stopCount)) ++pos;
        return pos < n;
    }
    bool SkipBlanks() {
        while (pos < n && IsBlank(line[pos])) ++pos;
        return pos < n;
    }
    bool SkipWord() {
        while (pos < n && !IsBlank(line[pos])) ++pos;
        return pos < n;
    }
    // The number up to the first of `stops`; false at the end of the line.
    bool NumberTo(const char* stops, int32_t* value) {
        const int start = pos;
        if (!To(stops)) return false;
        *value = Number(line + start, pos - start);
        return true;
    }
};

int ParseVms(ListingEntry* e, const char* line, int n, int semicolon, const ListingClock& clock) {
    e->nameText = line;
    if (semicolon > 4 && std::memcmp(line + semicolon - 4, ".DIR", 4) == 0) {
        e->nameLength = semicolon - 4;
        e->isFolder = 1;
    } else {
        e->nameLength = semicolon;
        e->isFile = 1;
    }
    Cursor c{line, n, semicolon};
    // The rest of the name;version word, the size column, then the date and time.
    if (!c.SkipWord() || !c.SkipBlanks() || !c.SkipWord() || !c.SkipBlanks()) return 0;
    int32_t day = 0, year = 0, hour = 0, minute = 0;
    if (!c.NumberTo("-", &day)) return 0;
    ++c.pos;
    const int monthStart = c.pos;
    if (!c.To("-")) return 0;
    int32_t month = MonthFromName(line + monthStart, c.pos - monthStart);
    if (month < 0) month = 0;
    ++c.pos;
    if (!c.NumberTo(" ", &year) || !c.SkipBlanks()) return 0;
    if (!c.NumberTo(":", &hour)) return 0;
    ++c.pos;
    if (!c.NumberTo(": ", &minute)) return 0;
    e->timeKind = 2;
    e->timeSeconds = DateToSeconds(year, month, day) + ClockSeconds(hour, minute) + clock.zoneBase;
    return 1;
}

int ParseMsDos(ListingEntry* e, const char* line, int n, const ListingClock& clock) {
    Cursor c{line, n, 0};
    int32_t month = 0, day = 0, year = 0, hour = 0, minute = 0;
    if (!c.NumberTo("-", &month)) return 0;
    ++c.pos;
    if (!c.NumberTo("-", &day)) return 0;
    ++c.pos;
    if (!c.NumberTo(" ", &year)) return 0;
    if (year < 50) year = Add(year, 2000);
    if (year < 1000) year = Add(year, 1900);
    if (!c.SkipBlanks()) return 0;
    if (!c.NumberTo(":", &hour)) return 0;
    ++c.pos;
    if (!c.NumberTo("AP", &minute)) return 0;
    if (hour == 12) hour = 0;
    if (c.Peek() == 'A') ++c.pos;
    if (c.Peek() == 'P') {
        ++c.pos;
        hour = Add(hour, 12);
    }
    if (c.Peek() == 'M') ++c.pos;
    if (!c.SkipBlanks()) return 0;
    if (c.Peek() == '<') {  // the <DIR> column
        e->isFolder = 1;
        if (!c.To(" ")) return 0;
    } else {
        const int start = c.pos;
        if (!c.To(" ")) return 0;
        e->sizeKind = 1;
        e->sizeBytes = Number(line + start, c.pos - start);
        e->sizeWide = WideNumber(line + start, c.pos - start);
        e->isFile = 1;
    }
    if (!c.SkipBlanks()) return 0;
    e->nameText = line + c.pos;
    e->nameLength = n - c.pos;
    e->timeKind = 2;
    e->timeSeconds =
        DateToSeconds(year, int64_t{month} - 1, day) + ClockSeconds(hour, minute) + clock.zoneBase;
    return 1;
}

}  // namespace

int MonthFromName(const char* text, int length) {
    static const char kMonths[12][4] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    if (length != 3) return -1;
    for (int m = 0; m < 12; ++m) {
        bool same = true;
        for (int i = 0; i < 3 && same; ++i) {
            const char lower = kMonths[m][i];
            same = text[i] == lower || text[i] == lower - ('a' - 'A');
        }
        if (same) return m;
    }
    return -1;
}

int64_t DateToSeconds(int64_t year, int64_t month, int64_t day) {
    // Months past December (or before January) move the year.
    year += month >= 0 ? month / 12 : -((11 - month) / 12);
    month -= (month >= 0 ? month / 12 : -((11 - month) / 12)) * 12;
    // Days from 1970-01-01 to the first of the month (H. Hinnant's algorithm), then the day.
    const int64_t m = month + 1;
    const int64_t y = year - (m <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = era * 146097 + dayOfEra - 719468 + (day - 1);
    return days * 86400;
}

int32_t ListingZoneBase() {
    // 1970-01-01 00:00:00 UTC on the local clock: the base is the negated local offset. TZ is
    // read again, since localtime_r need not notice a change.
    tzset();
    const time_t epoch = 0;
    tm local{};
    localtime_r(&epoch, &local);
    return static_cast<int32_t>(-SecondsOfFields(local));
}

ListingClock MakeListingClock(int64_t utcNow) {
    ListingClock clock;
    clock.zoneBase = ListingZoneBase();
    const time_t utc = static_cast<time_t>(utcNow);
    tm fields{};
    gmtime_r(&utc, &fields);
    clock.wallNow = SecondsOfFields(fields) - clock.zoneBase;
    clock.year = YearOfSeconds(clock.wallNow);
    return clock;
}

ListingClock CurrentListingClock() {
    return MakeListingClock(static_cast<int64_t>(time(nullptr)));
}

namespace {

int ParseAnyLayout(ListingEntry* entry, const char* line, int length, const ListingClock& clock) {
    switch (line[0]) {
        case '+':
            return ParseEplf(entry, line, length, clock);
        case '-':
        case 'b':
        case 'c':
        case 'd':
        case 'l':
        case 'p':
        case 's':
            return ParseUnix(entry, line, length, clock);
        default:
            break;
    }
    if (const void* semicolon = std::memchr(line, ';', static_cast<size_t>(length)))
        return ParseVms(entry, line, length,
                        static_cast<int>(static_cast<const char*>(semicolon) - line), clock);
    if (line[0] >= '0' && line[0] <= '9') return ParseMsDos(entry, line, length, clock);
    return 0;
}

}  // namespace

int ParseListingLine(ListingEntry* entry, const char* line, int length, const ListingClock& clock) {
    std::memset(entry, 0, sizeof *entry);
    if (length < 2 || !ParseAnyLayout(entry, line, length, clock)) return 0;
    std::string_view name(entry->nameText, entry->nameLength > 0 ? entry->nameLength : 0);
    if (!name.empty() && name.back() == '\n') name.remove_suffix(1);
    return AcceptListedName(name) ? 1 : 0;
}
