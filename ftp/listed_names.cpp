/*
 * Screens a name from a server listing for four forbidden bytes and reports a refused one with its
 * unprintable bytes escaped.
 */
#include "ftp/listed_names.h"

#include <cstdio>

#include "platform/diagnostics.h"

std::string EscapedName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '\\' || c == '"') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

bool AcceptListedName(std::string_view name) {
    // The explicit length of 4 keeps the leading NUL in the set; a view built from the bare
    // literal would be empty.
    if (name.find_first_of(std::string_view("\0\r\n/", 4)) == std::string_view::npos) return true;
    const std::string text = "FTP:: listing entry left out, its name holds NUL, CR, LF or '/': \"" +
                             EscapedName(name) + "\"";
    DebugOutput(std::u16string(text.begin(), text.end()).c_str());
    return false;
}
