#pragma once
// File calls on device paths ("\" separators, "\" is the device root), with
// the program's semantics. Each answers a FileResult: done, or the program's error number
// (platform/error_numbers.h) that says why not.
#include <cstdint>
#include <string>

#include "platform/file_result.h"
#include "platform/find_data.h"

// The device root: the Linux folder that device path "\" names. Fails with a readable reason
// when the folder does not exist or cannot be read.
[[nodiscard]] bool SetDeviceRoot(const std::string& hostFolder, std::string* error);
std::string DeviceRoot();

// Maps a device path to a host path: "\" becomes "/", runs of separators collapse, "." and
// ".." are resolved and can never climb above the root. Also accepts "/" separators.
// Fails with 3 when the path is empty, 206 when it is too long.
FileResult DeviceToHostPath(const char16_t* devicePath, std::string* hostPath);
// The reverse, for host paths inside the root; false when hostPath lies outside it.
[[nodiscard]] bool HostToDevicePath(const std::string& hostPath, std::u16string* devicePath);

// Moves or renames; never replaces an existing destination (error 183).
FileResult DeviceMoveFile(const char16_t* from, const char16_t* to);
FileResult DeviceDeleteFile(const char16_t* path);
// Removes an empty folder; a symbolic link to a folder is not a folder here.
FileResult DeviceRemoveFolder(const char16_t* path);
// Copies a file; with failIfExists an existing destination gives error 5.
FileResult DeviceCopyFile(const char16_t* from, const char16_t* to, bool failIfExists);
FileResult DeviceCreateFolder(const char16_t* path);
// Fills data up to and including sizeLow (the attribute-data level).
FileResult DeviceGetAttributes(const char16_t* path, FindData* data);

// Enumeration: pattern is a folder path, a separator and a name pattern ("*", "*.*",
// "*.txt", ...). "." and ".." are never returned. End of enumeration is error 18. FindFirst
// sets handle (-1 when it fails).
FileResult DeviceFindFirst(const char16_t* pattern, FindData* data, intptr_t* handle);
FileResult DeviceFindNext(intptr_t handle, FindData* data);
FileResult DeviceFindClose(intptr_t handle);

// Host-side helpers used by the sources.
FileResult HostGetAttributes(const std::string& hostPath, FindData* data);
uint64_t FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
