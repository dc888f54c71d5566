#pragma once
// The program's last error number, per thread. Device file calls set it with these
// numbers (2 file not found, 3 path not found, 5 access denied, 183 already exists, ...).
#include <cstdint>

uint32_t GetLastErrorNumber();
void SetLastErrorNumber(uint32_t number);

// Maps an errno value to the program's error number. missingParent picks 3 for ENOENT.
uint32_t ErrorNumberFromErrno(int err, bool missingParent = false);

constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorTooManyOpenFiles = 4;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorOutOfMemory = 14;
constexpr uint32_t kErrorNoMoreFiles = 18;
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorDirNotEmpty = 145;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorFilenameTooLong = 206;
constexpr uint32_t kErrorFileTooLarge = 223;
constexpr uint32_t kErrorIoDevice = 1117;
