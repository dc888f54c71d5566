#pragma once
// Splits a path into drive, folder, name and extension. Each output buffer must hold the
// whole path; any of them may be null when the caller does not want that part.
//   drive:     up to and including the first ":" (empty when there is none)
//   folder:    after the drive, up to and including the last "\" or "/"
//   name:      after the last separator, without the extension
//   extension: after the last "." of the name, without the dot; a dot that begins the name
//              starts no extension
// So \Windows\a.b.txt gives "", "\Windows\", "a.b", "txt".
#include <string>

void SplitPath(const char16_t* path, char16_t* drive, char16_t* folder, char16_t* name,
               char16_t* extension);

// The same parts as strings of their own length.
struct PathParts {
    std::u16string drive;
    std::u16string folder;
    std::u16string name;
    std::u16string extension;
};
PathParts SplitPath(const std::u16string& path);
