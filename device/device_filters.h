#pragma once
// The filter list: the Device source's places, kept in filterTable and in the settings store
// under kDeviceFiltersKey, one 1170-byte value per filter named by its position.
#include <atomic>

#include "device/filter_record.h"

constexpr int kFilterTableSlots = 32;
constexpr int kMaxFilters = kFilterTableSlots - 1;  // the slot after the last filter stays empty
constexpr int kBuiltInFilterCount = 13;
constexpr const char16_t* kDeviceFiltersKey = u"\\Software\\Tavrix\\Strandel\\Filters\\";

// Filters fill the slots from 0 without gaps; the first empty slot ends the list. The window
// thread is the only writer. The listing thread reads slots and patterns, so a record that
// leaves the table (deleted or replaced by an edit) is kept alive until the list is loaded or
// unloaded again instead of being freed under a reader.
extern std::atomic<FilterRecord*> filterTable[kFilterTableSlots];

int FilterCount();
// Puts record into slot index (at most the current count, below kMaxFilters); the table
// takes it over and keeps any record it replaces alive as above. False when it cannot go there.
bool InstallFilter(int index, FilterRecord* record);

// The built-in rows that fill the positions not stored.
struct BuiltInFilter {
    const char16_t* name;
    const char16_t* pattern;
};
extern const BuiltInFilter kBuiltInFilters[kBuiltInFilterCount];

namespace device {
// LoadPlaces: empties the table, loads the stored filters (stopping at the first missing value or
// one whose size is not 1170, and after kMaxFilters), then fills up from the built-in rows.
// Answers 0.
int LoadPlaces();
// SavePlaces: writes values 0..n-1 and deletes n, n+1, ... until a delete fails. 0 when the key
// cannot be made.
int SavePlaces();
// DeletePlace: removes filter index and closes the gap; 0 when there is none.
int DeletePlace(int index);
// GetPlace: the record at index (its first member is the name), or null.
const char16_t* GetPlace(int index);
// GetPlaceFilter: the pattern of the filter at index, or null.
const char16_t* GetPlaceFilter(int index);
}  // namespace device
