#pragma once
// One line of a server's LIST answer turned into an entry: EPLF ('+'), UNIX long format (ls -l),
// VMS (name;version) and MS-DOS DIR layouts, told apart by the line's first character.
// The parser reads only the bytes it is given, allocates nothing and never fails loudly.
#include <cstdint>

struct ListingEntry {
    const char* nameText;  // first byte of the name, inside the caller's line
    int nameLength;        // in bytes
    int isFolder;          // can be entered (a folder, or a link that may lead to one)
    int isFile;            // can be downloaded (a plain file, or a link)
    int sizeKind;          // 0 no size, 1 sizeBytes holds it
    int32_t sizeBytes;
    int timeKind;         // 0 none, 1 the server's own timestamp (EPLF), 2 wall-clock time to the
                          // minute, 3 a date only (at 00:00)
    int64_t timeSeconds;  // seconds since 1970-01-01 00:00:00 UTC (64 bits: dates past 2038)
    int idKind;           // 0 none, 1 idText holds the server's identifier of the entry
    const char* idText;
    int idLength;
    // The size read with the same rule in 64 bits: sizeBytes keeps only the low 32 bits of a
    // file of 4 GiB or more (and turns negative from 2 GiB), this does not.
    int64_t sizeWide;
};

// How the times of one listing are read: taken once when the listing begins, so that all its
// lines share one "now" and one time zone.
struct ListingClock {
    // Added to every time read from the listing: the negated offset of local time from UTC on
    // 1970-01-01 (-7200 two hours east of UTC).
    int32_t zoneBase = 0;
    // Now on the local wall clock, in the listing's own reckoning (seconds since 1970), and its
    // year: a UNIX line with a time of day but no year lies within about the last year.
    int64_t wallNow = 0;
    int64_t year = 1970;
};

// The clock of a listing taken at utcNow (seconds since 1970-01-01 00:00:00 UTC) in the local
// time zone (TZ) as it is now.
ListingClock MakeListingClock(int64_t utcNow);
// MakeListingClock at the system time.
ListingClock CurrentListingClock();

// Fills entry from the first `length` bytes of line, its times read with clock; 1 when the line was
// recognised, 0 otherwise (fields set before a late failure mean nothing), and 0 for an entry whose
// name holds NUL, CR, LF (but the line's last byte) or '/' (ftp/listed_names.h). The entry points
// into line. In the EPLF, UNIX and MS-DOS layouts the name runs to the end of the given length, so
// a line feed counted in the length becomes the name's last byte.
int ParseListingLine(ListingEntry* entry, const char* line, int length, const ListingClock& clock);

// "jan" to "dec" in any mixture of cases gives 0 to 11; anything else, -1.
int MonthFromName(const char* text, int length);

// Seconds since 1970-01-01 00:00:00 UTC of 00:00 on the date (month counted from 0), in 64 bits
// on the proleptic Gregorian calendar. A month or day out of its range counts on from the
// date's start (month 12 is January of the next year, day 0 the last day of the month before).
int64_t DateToSeconds(int64_t year, int64_t month, int64_t day);

// The negated offset of local time from UTC on 1970-01-01 in the current time zone (TZ).
int32_t ListingZoneBase();
