#pragma once
// One directory entry as every file source reports it, and its attribute bits. The Device
// source fills it from the computer's files, the Remote source from a server's listing.
#include <cstdint>

constexpr int kMaxPath = 260;  // units, terminator included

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
    uint32_t attributes;
    uint64_t creationTime;
    uint64_t lastAccessTime;
    uint64_t lastWriteTime;
    uint32_t sizeHigh;
    uint32_t sizeLow;
    uint32_t objectId;
    char16_t name[kMaxPath];
};
