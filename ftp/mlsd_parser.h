#pragma once
// One line of a machine listing (MLSD or MLST, RFC 3659): "fact=value;fact=value; name". The
// facts read here are type, size, modify and perm; the name is everything after the blank that
// ends the facts, taken whole (blanks and semicolons in it included). Pure text work.
#include <cstdint>
#include <string>
#include <string_view>

enum class MlsdType { Unknown, File, Folder, CurrentFolder, ParentFolder, Link, Other };

struct MlsdEntry {
    MlsdType type = MlsdType::Unknown;  // Unknown: no type fact
    bool hasSize = false;
    int64_t size = 0;  // bytes
    bool hasModify = false;
    int64_t modifySeconds = 0;  // UTC, seconds since 1970-01-01 00:00:00
    bool hasPerm = false;
    std::string perm;  // the perm fact's letters as sent ("adfrw")
    std::string name;
};

// Fills entry from line (a trailing CR LF or LF is not part of the name). False for a line with
// no blank before the name, an empty name, a name that holds NUL, CR, LF or '/'
// (ftp/listed_names.h) or a fact without '=' (entry is then unspecified).
// A fact whose value does not read (a size with letters, an impossible time) is left out.
bool ParseMlsdLine(std::string_view line, MlsdEntry* entry);

// A machine time, "YYYYMMDDHHMMSS" with an optional ".fraction" (dropped), always UTC, as the
// modify fact and the MDTM reply give it: seconds since 1970-01-01. False when it does not read.
bool ReadMachineTime(std::string_view text, int64_t* seconds);
