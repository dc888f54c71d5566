#pragma once
// One directory entry as every file source reports it, and its attribute bits. The Device
// source fills it from the computer's files, the Remote source from a server's listing.
#include <cstdint>
#include <string>

// No path on this host is longer than PATH_MAX bytes, and every UTF-16 unit takes at least one
// byte: a longer path is refused at once (206) instead of a call later.
constexpr size_t kPathLimitUnits = 4096;

// Attribute bits.
constexpr uint32_t kAttrReadOnly = 0x1;
constexpr uint32_t kAttrHidden = 0x2;
constexpr uint32_t kAttrSystem = 0x4;
constexpr uint32_t kAttrFolder = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrInRom = 0x40;
constexpr uint32_t kAttrReparsePoint = 0x400;
constexpr uint32_t kAttrFolderMarker = 0x20000000;  // passed to GetFileInfo for folder rows

// File times: 100-ns units since 1601-01-01 UTC (the unit the stored records keep).
struct FindData {
    uint32_t attributes = 0;
    uint64_t creationTime = 0;
    uint64_t lastAccessTime = 0;
    uint64_t lastWriteTime = 0;
    uint32_t sizeHigh = 0;
    uint32_t sizeLow = 0;
    uint32_t objectId = 0;
    std::u16string name;  // as long as the system allows
};
