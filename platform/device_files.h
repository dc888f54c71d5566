#pragma once
// File calls on device paths ("\" separators, "\" is the device root), with
// the program's semantics. Each answers true (or a handle) on success; on failure the
// program's last error number (platform/last_error.h) says why.
#include <cstdint>
#include <string>

#include "platform/find_data.h"

// The device root: the Linux folder that device path "\" names. Fails with a readable reason
// when the folder does not exist or cannot be read.
[[nodiscard]] bool SetDeviceRoot(const std::string& hostFolder, std::string* error);
std::string DeviceRoot();

// Maps a device path to a host path: "\" becomes "/", runs of separators collapse, "." and
// ".." are resolved and can never climb above the root. Also accepts "/" separators.
// False (last error 3) when the path is empty or too long.
[[nodiscard]] bool DeviceToHostPath(const char16_t* devicePath, std::string* hostPath);
// The reverse, for host paths inside the root; false when hostPath lies outside it.
[[nodiscard]] bool HostToDevicePath(const std::string& hostPath, std::u16string* devicePath);

// Moves or renames; never replaces an existing destination (error 183).
[[nodiscard]] bool DeviceMoveFile(const char16_t* from, const char16_t* to);
[[nodiscard]] bool DeviceDeleteFile(const char16_t* path);
// Removes an empty folder; a symbolic link to a folder is not a folder here.
[[nodiscard]] bool DeviceRemoveFolder(const char16_t* path);
// Copies a file; with failIfExists an existing destination gives error 5.
[[nodiscard]] bool DeviceCopyFile(const char16_t* from, const char16_t* to, bool failIfExists);
[[nodiscard]] bool DeviceCreateFolder(const char16_t* path);
// Fills data up to and including sizeLow (the attribute-data level).
[[nodiscard]] bool DeviceGetAttributes(const char16_t* path, FindData* data);

// Enumeration: pattern is a folder path, a separator and a name pattern ("*", "*.*",
// "*.txt", ...). "." and ".." are never returned. End of enumeration is error 18.
[[nodiscard]] intptr_t DeviceFindFirst(const char16_t* pattern, FindData* data);
bool DeviceFindNext(intptr_t handle, FindData* data);
bool DeviceFindClose(intptr_t handle);

// Host-side helpers used by the sources.
[[nodiscard]] bool HostGetAttributes(const std::string& hostPath, FindData* data);
uint64_t FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
