#pragma once
// The name of a copy made in the folder of the entry it copies: "NAME (copy).EXT", then
// "NAME (copy 2).EXT" and on, as desktop file managers name them.
#include <string>

#include "browser/source_result.h"

class FileSource;

// The n-th candidate (n from 1) for a copy of name. A folder keeps its whole name in front;
// a file's extension (from its last ".", a leading "." starts no extension) stays at the end.
std::u16string CopyCandidate(const std::u16string& name, bool isFolder, int n);

// The first candidate that no entry of the folder of path (a full path on side) holds, as a
// full path. Fails when the folder cannot be listed, or when every candidate up to a
// limit is taken or too long, and says why.
SourceResult FreeCopyPath(FileSource* side, const std::u16string& path, bool isFolder,
                          std::u16string* copy);
