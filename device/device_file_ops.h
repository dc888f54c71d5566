#pragma once
// The Device source's file slots over the device file calls (platform/device_files.h).
#include <cstdint>

#include "browser/file_source.h"

// What GetFileInfo answers for the system icon index: the process-wide icon list,
// one handle per icon size.
constexpr uintptr_t kSystemImageListSmall = 1;
constexpr uintptr_t kSystemImageListLarge = 2;
// GetFileInfo flag: fill the attributes field.
constexpr uint32_t kInfoAttributes = 0x800;

namespace device {
int MoveFile(const char16_t* existing, const char16_t* newPath);
int DeleteFile(const char16_t* path);
int RemoveFolder(const char16_t* path);
int CopyFile(const char16_t* source, const char16_t* destination, int failIfExists);
// Recursive copy with the "Replace File?" question; see device_folder_copy.cpp.
int CopyFolder(const char16_t* source, const char16_t* destination, int failIfExists);
int GetAttributes(const char16_t* path, int level, FindData* data);
int CreateFolder(const char16_t* path, void* reserved);
FindHandle FindFirst(const char16_t* pattern, FindData* data);
int FindNext(FindHandle handle, FindData* data);
int FindClose(FindHandle handle);
// Icon index, type name, display name (and attributes) of a device path. Adds the
// use-given-attributes flag unless attributes carry the folder marker.
uintptr_t GetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info, uint32_t infoSize,
                      uint32_t flags);
}  // namespace device
