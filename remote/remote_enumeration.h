#pragma once
// The Remote source's enumeration: a server folder's long listing fetched over the current
// place's browsing connection into a listing file of its own, handed out one entry at a time.
//
// Each open enumeration has its own listing file in a private folder made once per process
// (under $XDG_RUNTIME_DIR, else $TMPDIR), so nested enumerations (a folder copy descending)
// keep their lines apart. The enumeration keeps its read position: the file is read once, from
// the first entry to the last, and removed at the end or at FindClose.
#include <cstdint>
#include <string>

#include "browser/file_source.h"

// Slot FindFirst: pattern is a server folder followed by "*" (only the part before the first
// '*' is used). The handle with the first entry filled in, or kInvalidFindHandle.
SourceResult RemoteFindFirst(const char16_t* pattern, FindData* data);
// Slot FindNext: 1 an entry was filled in; 0 no more (the listing file is gone then).
int RemoteFindNext(FindHandle handle, FindData* data);
// Slot FindClose: removes the unread rest and frees the enumeration. Answers 1.
int RemoteFindClose(FindHandle handle);
// Slot GetFileInfo: icon, display name and type of a server entry, by name and attributes.
uintptr_t RemoteGetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                            uint32_t infoSize, uint32_t flags);

// Whether the entry that the enumeration handed out last is a symbolic link on the server.
// Folder copies never walk into one.
bool RemoteEntryIsLink(FindHandle handle);
// The size in bytes that the listing gave for the entry handed out last, when it is a plain
// file with a listed size; -1 otherwise (a link's listed size is that of the link, a folder's
// means nothing, and some layouts give none). A copy that knows it need not ask the server.
int64_t RemoteEntryListedSize(FindHandle handle);
// The Linux path of the enumeration's listing file (tests look for it).
std::string RemoteListingFile(FindHandle handle);
// The private folder of the listing files; empty when it cannot be made.
const std::string& RemoteListingFolder();
