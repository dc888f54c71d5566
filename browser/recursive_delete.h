#pragma once
// Deletes a folder with everything in it, through one file source.
#include "browser/file_source.h"

// Deletes the entries of the folder at path (files with DeleteFile, folders by this walk),
// then the folder itself with RemoveFolder. A symbolic link (attribute 0x400) is deleted
// itself with DeleteFile and never walked into, so a link to another folder costs that folder
// nothing; path itself being a link removes just the link. Stops at the first failure, whose
// result it answers.
SourceResult DeleteFolderRecursively(FileSource* source, const char16_t* path);
