#pragma once
// Per-row records the browser asks its sources for: the file-information record (icon, type
// and display name) and the dialog request record. The entry record is in platform/find_data.h.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/find_data.h"

// GetFileInfo flags.
constexpr uint32_t kInfoSmallIcon = 0x1;
constexpr uint32_t kInfoUseGivenAttributes = 0x10;
constexpr uint32_t kInfoIconHandle = 0x100;
constexpr uint32_t kInfoDisplayName = 0x200;
constexpr uint32_t kInfoTypeName = 0x400;
constexpr uint32_t kInfoSystemIconIndex = 0x4000;
constexpr uint32_t kInfoSelectedState = 0x40000;
constexpr uint32_t kFileInfoSize = 692;
// Room for a type name where it is taken from the screen, with its terminator: a type name is at
// most 79 units long.
constexpr size_t kTypeNameUnits = 80;

struct FileInfo {
    uintptr_t iconHandle = 0;
    int32_t iconIndex = 0;
    uint32_t attributes = 0;
    std::u16string displayName;
    std::u16string typeName;  // at most kTypeNameUnits - 1 units
};

struct DialogRequest {
    uint32_t size;  // always 16
    void* owner;
    void* instance;
    void* item;  // the row record for properties, null for options
};
