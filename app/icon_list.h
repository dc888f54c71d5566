#pragma once
// The process-wide icon list: every icon the program shows has an index here. Index 0 is the
// generic file, 1 the folder; the others come from MIME types as they are first met.
#include <QIcon>
#include <QString>
#include <cstdint>

constexpr int kIconFile = 0;
constexpr int kIconFolder = 1;

// Any thread. hostPath: the host path's bytes as the file system has them (they need not be
// UTF-8). A folder attribute (0x10) always means a folder; useGivenAttributes: decide by the
// attributes and the name alone, without looking at the object. typeName (may be null)
// receives the type's description from the shared MIME database.
int IconIndexForHostPath(const char* hostPath, uint32_t attributes, bool useGivenAttributes,
                         QString* typeName);

// The icon theme the program draws from: the desktop's, else the one its packages install
// (without a desktop, Qt names no theme and every file would get the same blank icon). Window
// thread; IconAt calls it before its first icon.
void SelectIconTheme();
// The theme chosen when the desktop gives none, and the fallback for icons a theme lacks.
inline constexpr const char* kFallbackIconTheme = "Adwaita";

// Window thread only: the icon at an index (the theme's, else the style's).
QIcon IconAt(int index);
