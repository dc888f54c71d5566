#pragma once
// The filter list: the Device source's places, kept in a DeviceFilters table and in the
// settings store under kDeviceFiltersKey, one 1170-byte value per filter named by its position.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/current_folder.h"
#include "device/filter_record.h"

constexpr int kFilterTableSlots = 32;
constexpr int kMaxFilters = kFilterTableSlots - 1;  // the slot after the last filter stays empty
constexpr int kBuiltInFilterCount = 13;
constexpr const char16_t* kDeviceFiltersKey = u"\\Software\\Tavrix\\Strandel\\Filters\\";

// The built-in rows that fill the positions not stored.
struct BuiltInFilter {
    const char16_t* name;
    const char16_t* pattern;
};
extern const BuiltInFilter kBuiltInFilters[kBuiltInFilterCount];

// Filters fill the slots from 0 without gaps; the first empty slot ends the list. The window
// thread is the only writer. The listing thread reads slots and patterns, so a record that
// leaves the table (deleted or replaced by an edit) is kept alive until the list is loaded or
// unloaded again instead of being freed under a reader.
class DeviceFilters {
public:
    DeviceFilters() = default;
    DeviceFilters(const DeviceFilters&) = delete;
    DeviceFilters& operator=(const DeviceFilters&) = delete;

    // The record in slot index, or null (also past the table).
    FilterRecord* At(int index) const;
    int Count() const;
    // Puts record into slot index (at most the current count, below kMaxFilters); the table
    // takes it over and keeps any record it replaces alive as above. False (and record is
    // gone) when it cannot go there.
    bool Install(int index, std::unique_ptr<FilterRecord> record);

    // Empties the table, loads the stored filters (stopping at the first missing value or one
    // whose size is not 1170, and after kMaxFilters), then fills up from the built-in rows.
    // Answers 0.
    int Load();
    // Writes values 0..n-1 and deletes n, n+1, ... until a delete fails, in one batch. 0 when
    // the key cannot be made or a write fails.
    int Save();
    // Removes filter index and closes the gap; 0 when there is none.
    int Delete(int index);
    // Empties the table and frees every record: only when no listing reads them any more.
    void Unload();
    // The name of the filter at index, or null.
    const char16_t* Name(int index) const;
    // The pattern of the filter at index (a cut built-in pattern whole), or null.
    const char16_t* Pattern(int index) const;

    FilterFolders& Folders() { return folders_; }
    // The chosen folder: the filter at placeIndex's own when it is isolated, else the shared
    // one. placeIndex goes back to 0 when it names no filter.
    std::u16string CurrentFolder(std::atomic<int32_t>& placeIndex);
    void SetCurrentFolder(std::atomic<int32_t>& placeIndex, const std::u16string& path);

private:
    FilterRecord* Chosen(std::atomic<int32_t>& placeIndex);
    void Retire(FilterRecord* record);

    std::atomic<FilterRecord*> slots_[kFilterTableSlots] = {};
    // Every record the slots point to, and those that left them; window thread only.
    std::vector<std::unique_ptr<FilterRecord>> records_;
    FilterFolders folders_;
};

// The program's one filter list, until the Device source owns it.
DeviceFilters& SharedDeviceFilters();

int FilterCount();
bool InstallFilter(int index, std::unique_ptr<FilterRecord> record);

namespace device {
// The Device source's place calls over SharedDeviceFilters(): see DeviceFilters.
int LoadPlaces();
int SavePlaces();
int DeletePlace(int index);
// GetPlace: the record at index (its first member is the name), or null.
const char16_t* GetPlace(int index);
const char16_t* GetPlaceFilter(int index);
}  // namespace device
