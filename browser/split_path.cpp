/*
 * Cuts a path into four parts by scanning for its first colon, its last separator and the last dot
 * after that. The pointer version does the work on the caller's buffers; the string version lends
 * it buffers of its own and trims them afterwards.
 */
#include "browser/split_path.h"

#include <cstddef>

namespace {

void Put(char16_t* out, const char16_t* from, const char16_t* to) {
    if (!out) return;
    size_t n = 0;
    for (const char16_t* p = from; p < to; ++p) out[n++] = *p;
    out[n] = 0;
}

}  // namespace

void SplitPath(const char16_t* path, char16_t* drive, char16_t* folder, char16_t* name,
               char16_t* extension) {
    if (!path) path = u"";
    const char16_t* end = path;
    const char16_t* colon = nullptr;
    while (*end) {
        if (*end == u':' && !colon) colon = end;
        ++end;
    }
    const char16_t* rest = colon ? colon + 1 : path;
    Put(drive, path, rest);

    // The folder runs to the last separator after the drive.
    const char16_t* nameStart = rest;
    for (const char16_t* p = rest; p < end; ++p) {
        if (*p == u'\\' || *p == u'/') nameStart = p + 1;
    }
    Put(folder, rest, nameStart);

    const char16_t* dot = nullptr;
    // Starting one past nameStart keeps ".profile" whole as a name. When the path ends in a
    // separator, p starts beyond end and the loop does not run.
    for (const char16_t* p = nameStart + 1; p < end; ++p) {
        if (*p == u'.') dot = p;
    }
    if (dot) {
        Put(name, nameStart, dot);
        Put(extension, dot + 1, end);
    } else {
        Put(name, nameStart, end);
        Put(extension, end, end);
    }
}

PathParts SplitPath(const std::u16string& path) {
    // One part may be the whole path, so each buffer has its full length; the closing zero then
    // lands on the string's own terminator.
    std::u16string drive(path.size(), u'\0'), folder(path.size(), u'\0'), name(path.size(), u'\0'),
        extension(path.size(), u'\0');
    SplitPath(path.c_str(), drive.data(), folder.data(), name.data(), extension.data());
    const auto shrink = [](std::u16string& s) {
        // Cuts the unused tail, which would otherwise count as part of the string.
        s.resize(std::char_traits<char16_t>::length(s.c_str()));
    };
    shrink(drive);
    shrink(folder);
    shrink(name);
    shrink(extension);
    return {std::move(drive), std::move(folder), std::move(name), std::move(extension)};
}
