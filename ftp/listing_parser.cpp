#include "ftp/listing_parser.h"

#include <atomic>
#include <cstring>
#include <ctime>

namespace {

// Listing numbers, dates and times are 32-bit values that wrap like the two's-complement
// arithmetic of the servers' C: unsigned operations keep that
// defined in C++.
int32_t Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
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

// ---- process-wide time state ----

int64_t SystemUtcNow() {
    return static_cast<int64_t>(time(nullptr));
}

std::atomic<int64_t (*)()> clockSource{&SystemUtcNow};
std::atomic<bool> zoneBaseKnown{false};
std::atomic<int32_t> zoneBase{0};
std::atomic<bool> currentYearKnown{false};
std::atomic<int32_t> currentYear{0};

int32_t SecondsOfFields(const tm& t) {
    return Add(DateToSeconds(t.tm_year + 1900, t.tm_mon, t.tm_mday),
               3600 * t.tm_hour + 60 * t.tm_min + t.tm_sec);
}

// Calendar year (proleptic Gregorian) of a count of seconds since 1970.
int32_t YearOfSeconds(int32_t seconds) {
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
    return static_cast<int32_t>(yearOfEra + era * 400 + (monthIndex >= 10 ? 1 : 0));
}

// The wall-clock time now, in the same local reckoning as the dates in listing lines.
int32_t WallClockNow() {
    const int32_t base = ListingZoneBase();
    const time_t utc = static_cast<time_t>(clockSource.load()());
    tm fields{};
    gmtime_r(&utc, &fields);
    const int32_t now = Sub(SecondsOfFields(fields), base);
    if (!currentYearKnown.load(std::memory_order_acquire)) {
        currentYear.store(YearOfSeconds(now), std::memory_order_relaxed);
        currentYearKnown.store(true, std::memory_order_release);
    }
    return now;
}

// ---- layouts ----

bool IsBlank(char c) {
    return c == ' ';
}

int ParseEplf(ListingEntry* e, const char* line, int n) {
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
                    e->timeSeconds = Add(Number(fact + 1, factLength - 1), ListingZoneBase());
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
int32_t InferYear(int32_t month, int32_t day) {
    const int32_t now = WallClockNow();
    const int32_t thisYear = currentYear.load(std::memory_order_relaxed);
    for (int32_t y = thisYear - 1; y <= thisYear + 99; ++y) {
        if (Sub(now, DateToSeconds(y, month, day)) < 30240000) return y;
    }
    return thisYear;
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
              int nameStart) {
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
                const int32_t year = InferYear(s->month, s->day);
                e->timeKind = 2;
                e->timeSeconds = Add(
                    Add(DateToSeconds(year, s->month, s->day), Mul(Add(Mul(60, hour), minute), 60)),
                    ListingZoneBase());
            } else {
                e->timeKind = 3;
                e->timeSeconds =
                    Add(DateToSeconds(Number(word, length), s->month, s->day), ListingZoneBase());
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

int ParseUnix(ListingEntry* e, const char* line, int n) {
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
        if (!UnixWord(e, &s, line + wordStart, i - wordStart, line, n, i + 1)) return 0;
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

int ParseVms(ListingEntry* e, const char* line, int n, int semicolon) {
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
    e->timeSeconds = Add(Add(DateToSeconds(year, month, day), Mul(Add(Mul(60, hour), minute), 60)),
                         ListingZoneBase());
    return 1;
}

int ParseMsDos(ListingEntry* e, const char* line, int n) {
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
        Add(Add(DateToSeconds(year, Sub(month, 1), day), Mul(Add(Mul(60, hour), minute), 60)),
            ListingZoneBase());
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

int32_t DateToSeconds(int32_t year, int32_t month, int32_t day) {
    int32_t m;
    if (month >= 2) {
        m = Sub(month, 2);
    } else {
        m = Add(month, 10);
        year = Sub(year, 1);
    }
    // The year starts on 1 March (March 0, February 11), so a leap day comes last.
    int32_t d = Sub(Add(Mul(306, m), Mul(10, day)), 5) / 10;
    if (d == 365) {  // 29 February
        d = 1460;
        year = Sub(year, 3);
    } else {
        d = Add(d, Mul(365, year % 4));
    }
    const int32_t q = year / 4;
    d = Add(d, Mul(1461, q % 25));
    int32_t c = q / 25;
    if (d == 36524) {
        d = 146096;
        c = Sub(c, 3);
    } else {
        d = Add(d, Mul(36524, c % 4));
    }
    const int32_t f = c / 4;
    return Sub(Sub(Mul(86400, d), Mul(262121088, f)), 2032493056);
}

int32_t ListingZoneBase() {
    if (zoneBaseKnown.load(std::memory_order_acquire))
        return zoneBase.load(std::memory_order_relaxed);
    // 1970-01-01 00:00:00 UTC on the local clock: the base is the negated local offset.
    const time_t epoch = 0;
    tm local{};
    localtime_r(&epoch, &local);
    const int32_t base = -SecondsOfFields(local);
    zoneBase.store(base, std::memory_order_relaxed);
    zoneBaseKnown.store(true, std::memory_order_release);
    return base;
}

void SetListingClock(int64_t (*utcNow)()) {
    clockSource.store(utcNow ? utcNow : &SystemUtcNow);
    zoneBaseKnown.store(false);
    currentYearKnown.store(false);
}

int ParseListingLine(ListingEntry* entry, const char* line, int length) {
    std::memset(entry, 0, sizeof *entry);
    if (length < 2) return 0;
    switch (line[0]) {
        case '+':
            return ParseEplf(entry, line, length);
        case '-':
        case 'b':
        case 'c':
        case 'd':
        case 'l':
        case 'p':
        case 's':
            return ParseUnix(entry, line, length);
        default:
            break;
    }
    if (const void* semicolon = std::memchr(line, ';', static_cast<size_t>(length)))
        return ParseVms(entry, line, length,
                        static_cast<int>(static_cast<const char*>(semicolon) - line));
    if (line[0] >= '0' && line[0] <= '9') return ParseMsDos(entry, line, length);
    return 0;
}
