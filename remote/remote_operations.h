#pragma once
// The Remote source's server operations (enumeration, file operations and transfers): what
// RemoteSource's MoveFile to GetFileInfo call. A failure's result carries its reference code
// and the server's reason.
//
// Paths: server paths are absolute with '/' or '\' separators; a device path carries the
// device marker "file://" at its start (and only there) followed by the device path. A copy
// goes up when the source is on the device, down when only the destination is, and from server
// to server when neither is.
#include <cstdint>

#include "browser/file_source.h"

// Bit of the copy flag, beside the queue's kCopyContinuePartial: the upload's target is in a
// server folder made just now, so the server is not asked whether it holds one.
constexpr int kCopyNewTarget = 4;

SourceResult RemoteMoveFile(const char16_t* source, const char16_t* destination);
SourceResult RemoteDeleteFile(const char16_t* path);
SourceResult RemoveRemoteFolder(const char16_t* path);
// flag: kCopyContinuePartial (queue/operation_queue.h) lets a download go on from the partial
// file that a failed attempt left, and an upload from what its failed attempt left on the
// server (remote/partial_uploads.h); kCopyNewTarget tells that an upload's target cannot exist
// yet; its other bits have no effect. An existing destination is replaced, and only once the
// new file is complete: until then it is written under a hidden name beside the destination.
int RemoteCopyFile(const char16_t* source, const char16_t* destination, int flag);
// RemoteCopyFile for a caller that knows a download's size from a listing (-1: unknown), so
// that the server is not asked for it again. The download must still bring exactly that size.
int RemoteCopyFileOfSize(const char16_t* source, const char16_t* destination, int flag,
                         int64_t listedSize);
// Copies a folder tree, telling itemDone (may be null) of every file and subfolder.
int RemoteCopyFolder(const char16_t* source, const char16_t* destination, int flag,
                     FolderItemDone itemDone);
// Fills data up to sizeLow from the first entry that a listing of path gives. At level
// kAttributesFileFacts: a file's SIZE and MDTM where the server lists without MLSD, whose
// listing is exact already (the kFileFact* bits of what the server answered).
SourceResult RemoteGetAttributes(const char16_t* path, int level, FindData* data);
SourceResult RemoteCreateFolder(const char16_t* path, void* reserved);
