#pragma once
// The Device source's current folder: the current filter's own folder when that filter is
// isolated, else the one shared device folder ("\" at start). Either may be as long as the
// host allows; a filter's folder longer than its stored field is kept beside the record.
#include <string>

struct FilterRecord;

namespace device {
// GetCurrentFolder: a copy of the chosen folder; resets placeIndex to 0 when it names no filter.
std::u16string GetCurrentFolder();
// SetCurrentFolder: path becomes the chosen folder, whole. Answers 1.
int SetCurrentFolder(const char16_t* path);

// The folder of filter record, whole: its field, or the longer folder kept beside it.
std::u16string FilterFolder(const FilterRecord* record);
// Sets record's folder: into its field when it fits, else beside it (the field keeps the last
// folder that fitted).
void SetFilterFolder(FilterRecord* record, const std::u16string& folder);
// The folder kept beside from now belongs to to (an edit replaces a record by a copy).
void CarryFilterFolder(const FilterRecord* from, FilterRecord* to);
// record leaves the table for good: its folder kept beside it goes.
void ForgetFilterFolder(const FilterRecord* record);
// Whether record's folder is too long for its field; firstAsk (may be null) is set when this
// is the first time it is asked about that folder (the user is told once, not at every save).
bool FilterFolderTooLong(const FilterRecord* record, bool* firstAsk = nullptr);
}  // namespace device
