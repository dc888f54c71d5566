#pragma once
// One device filter as stored, byte for byte: UTF-16LE texts ended by a zero unit and two flag
// bytes. The Device source's places are these records.
#include <bit>
#include <cstddef>
#include <cstdint>

constexpr int kFilterNameUnits = 260;
constexpr int kFilterPatternUnits = 64;
constexpr int kFilterFolderUnits = 260;
constexpr uint32_t kFilterRecordSize = 1170;

struct FilterRecord {
    char16_t name[kFilterNameUnits];        // shown in the place list
    char16_t pattern[kFilterPatternUnits];  // "*.txt;*.htm"
    char16_t folder[kFilterFolderUnits];    // the filter's own current folder, ends in "\"
    uint8_t trackLastFolder;                // 0: folder becomes the documents folder on loading
    uint8_t isolatedFileSystem;             // 1: browses with its own folder
};

static_assert(std::endian::native == std::endian::little, "stored texts are UTF-16LE");
static_assert(sizeof(FilterRecord) == kFilterRecordSize);
static_assert(offsetof(FilterRecord, pattern) == 520);
static_assert(offsetof(FilterRecord, folder) == 648);
static_assert(offsetof(FilterRecord, trackLastFolder) == 1168);
static_assert(offsetof(FilterRecord, isolatedFileSystem) == 1169);
