#pragma once
// The Device source's file slots over the device file calls (platform/device_files.h).
#include <cstdint>

#include "browser/entry_file_info.h"
#include "browser/file_source.h"

namespace device {
int MoveFile(const char16_t* existing, const char16_t* newPath);
int DeleteFile(const char16_t* path);
int RemoveFolder(const char16_t* path);
int CopyFile(const char16_t* source, const char16_t* destination, int failIfExists);
// Recursive copy with the "Replace File?" question; see device_folder_copy.cpp.
// The Device source reports no items.
int CopyFolder(const char16_t* source, const char16_t* destination, int failIfExists,
               FolderItemDone itemDone);
int GetAttributes(const char16_t* path, int level, FindData* data);
int CreateFolder(const char16_t* path, void* reserved);
FindHandle FindFirst(const char16_t* pattern, FindData* data);
int FindNext(FindHandle handle, FindData* data);
int FindClose(FindHandle handle);
}  // namespace device
