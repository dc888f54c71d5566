#pragma once
// The process-wide icon list: every icon the program shows has an index here. Index 0 is the
// generic file, 1 the folder; the others come from MIME types as they are first met.
#include <QIcon>
#include <QString>
#include <cstdint>

constexpr int kIconFile = 0;
constexpr int kIconFolder = 1;

// Any thread. useGivenAttributes: decide by the attributes (0x10 folder) and the name alone,
// without looking at the object. typeName (may be null) receives the type's description.
int IconIndexForHostPath(const QString& hostPath, uint32_t attributes, bool useGivenAttributes,
                         QString* typeName);

// Window thread only: the icon at an index (the theme's, else the style's).
QIcon IconAt(int index);
