/*
 * Turns one line of a machine listing into an entry by cutting off the line end, splitting at the
 * first blank and then walking the facts before it. The name is checked before the facts are read,
 * so a refused name ends the work early. Fact names and type values compare without regard to
 * case, and one strict digit reader serves both sizes and timestamp fields. Nothing is kept from
 * one call to the next.
 */
#include "ftp/mlsd_parser.h"

#include <cctype>

#include "ftp/listed_names.h"

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool ReadDigits(std::string_view text, int64_t* value) {
    // Eighteen digits give at most 10^18 - 1, which fits int64_t, so the loop needs no overflow
    // check.
    if (text.empty() || text.size() > 18) return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// Days from 1970-01-01 to the date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, which puts the leap day last: 1970-01-01 becomes year 1969,
    // day 306, and the sum comes out as 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

bool ReadMachineTime(std::string_view text, int64_t* seconds) {
    const size_t dot = text.find('.');
    if (dot != std::string_view::npos) {
        int64_t ignored = 0;
        // The fraction is dropped but must still be 1 to 18 digits, so "20240101000000." is
        // refused.
        if (!ReadDigits(text.substr(dot + 1), &ignored)) return false;
        text = text.substr(0, dot);
    }
    int64_t year, month, day, hour, minute, second;
    // The length test comes first, because substr throws when its start lies past the end of the
    // text.
    if (text.size() != 14 || !ReadDigits(text.substr(0, 4), &year) ||
        !ReadDigits(text.substr(4, 2), &month) || !ReadDigits(text.substr(6, 2), &day) ||
        !ReadDigits(text.substr(8, 2), &hour) || !ReadDigits(text.substr(10, 2), &minute) ||
        !ReadDigits(text.substr(12, 2), &second))
        return false;
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Second 60 admits a leap second and counts as the first second of the next minute. February
    // passes with 29 days here; the leap test below settles it.
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || hour > 23 || minute > 59 ||
        second > 60)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return false;
    *seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

namespace {

MlsdType ReadType(std::string_view value) {
    if (EqualNoCase(value, "file")) return MlsdType::File;
    if (EqualNoCase(value, "dir")) return MlsdType::Folder;
    if (EqualNoCase(value, "cdir")) return MlsdType::CurrentFolder;
    if (EqualNoCase(value, "pdir")) return MlsdType::ParentFolder;
    // proftpd: "OS.unix=symlink", or "OS.unix=slink:target" with the target.
    if (StartsNoCase(value, "OS.unix=slink") || StartsNoCase(value, "OS.unix=symlink"))
        return MlsdType::Link;
    return MlsdType::Other;
}

}  // namespace

bool ParseMlsdLine(std::string_view line, MlsdEntry* entry) {
    *entry = MlsdEntry{};
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t blank = line.find(' ');
    // Something must follow the blank. A line that begins with the blank is accepted, with no
    // facts and the type left Unknown.
    if (blank == std::string_view::npos || blank + 1 >= line.size()) return false;
    entry->name = std::string(line.substr(blank + 1));
    if (!AcceptListedName(entry->name)) return false;
    std::string_view facts = line.substr(0, blank);
    while (!facts.empty()) {
        const size_t semicolon = facts.find(';');
        // Facts end in ';'; a last one without it is taken as well.
        std::string_view fact = facts.substr(0, semicolon);
        facts =
            semicolon == std::string_view::npos ? std::string_view{} : facts.substr(semicolon + 1);
        if (fact.empty()) continue;
        const size_t equals = fact.find('=');
        if (equals == std::string_view::npos || equals == 0) return false;
        const std::string_view name = fact.substr(0, equals);
        const std::string_view value = fact.substr(equals + 1);
        if (EqualNoCase(name, "type")) {
            entry->type = ReadType(value);
        } else if (EqualNoCase(name, "size")) {
            // A value that does not read leaves the flag false, so size means something only
            // together with hasSize.
            entry->hasSize = ReadDigits(value, &entry->size);
        } else if (EqualNoCase(name, "modify")) {
            entry->hasModify = ReadMachineTime(value, &entry->modifySeconds);
        } else if (EqualNoCase(name, "perm")) {
            entry->hasPerm = true;
            entry->perm = std::string(value);
        }
    }
    return true;
}
