#pragma once
// The Device source's file slots over the device file calls (platform/device_files.h).
#include <cstdint>

#include "browser/entry_file_info.h"
#include "browser/file_source.h"
#include "platform/file_result.h"

namespace device {
// A device file call's result as the Device source answers it.
SourceResult Answer(FileResult result);
SourceResult MoveFile(const char16_t* existing, const char16_t* newPath);
SourceResult DeleteFile(const char16_t* path);
SourceResult RemoveFolder(const char16_t* path);
SourceResult CopyFile(const char16_t* source, const char16_t* destination, int failIfExists);
// Recursive copy with the "Replace File?" question; see device_folder_copy.cpp.
// The Device source reports no items.
SourceResult CopyFolder(const char16_t* source, const char16_t* destination, int failIfExists,
                        FolderItemDone itemDone);
SourceResult GetAttributes(const char16_t* path, int level, FindData* data);
SourceResult CreateFolder(const char16_t* path, void* reserved);
SourceResult FindFirst(const char16_t* pattern, FindData* data);
SourceResult FindNext(FindHandle handle, FindData* data);
SourceResult FindClose(FindHandle handle);
}  // namespace device
