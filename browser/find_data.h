#pragma once
// Per-entry records shared by every file source: the platform's find-data record, the shell's
// file-information record and the dialog request record.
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

// File times are the platform's: 100-ns units since 1601-01-01 UTC.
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

// GetFileInfo flags.
constexpr uint32_t kInfoSmallIcon = 0x1;
constexpr uint32_t kInfoUseGivenAttributes = 0x10;
constexpr uint32_t kInfoIconHandle = 0x100;
constexpr uint32_t kInfoDisplayName = 0x200;
constexpr uint32_t kInfoTypeName = 0x400;
constexpr uint32_t kInfoSystemIconIndex = 0x4000;
constexpr uint32_t kInfoSelectedState = 0x40000;
constexpr uint32_t kFileInfoSize = 692;

struct FileInfo {
    uintptr_t iconHandle;
    int32_t iconIndex;
    uint32_t attributes;
    char16_t displayName[kMaxPath];
    char16_t typeName[80];
};

struct DialogRequest {
    uint32_t size;  // always 16
    void* owner;
    void* instance;
    void* item;  // the row record for properties, null for options
};
