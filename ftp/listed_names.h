#pragma once
// Names from a server's listing are taken whole or not at all: a name that holds NUL, CR, LF or
// '/' cannot be a file of that folder (a command or a local path built from it would name
// something else), so its entry is left out, never shortened into another name.
#include <string>
#include <string_view>

// True when name can stand for an entry of the listed folder. False for a name with NUL, CR,
// LF or '/', which is also told to the diagnostic sink with the name escaped.
bool AcceptListedName(std::string_view name);

// name with every byte outside printable ASCII, and the backslash, as \xNN: for diagnostics.
std::string EscapedName(std::string_view name);
