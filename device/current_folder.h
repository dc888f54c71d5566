#pragma once
// The Device source's folders: the one shared device folder ("\" at start) that every filter
// not isolated browses, and the filters' own folders that are too long for their record's
// field, kept beside the record. Any thread may ask; each call takes the lock briefly.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

struct FilterRecord;

class FilterFolders {
public:
    // A copy of the shared folder.
    std::u16string Shared() const;
    void SetShared(const std::u16string& folder);

    // The folder of filter record, whole: its field, or the longer folder kept beside it.
    std::u16string Of(const FilterRecord* record) const;
    // Sets record's folder: into its field when it fits, else beside it (the field keeps the
    // last folder that fitted).
    void Set(FilterRecord* record, const std::u16string& folder);
    // The folder kept beside from now belongs to to (an edit replaces a record by a copy).
    void Carry(const FilterRecord* from, const FilterRecord* to);
    // record leaves the table for good: its folder kept beside it goes.
    void Forget(const FilterRecord* record);
    // Whether record's folder is too long for its field; firstAsk (may be null) is set when
    // this is the first time it is asked about that folder (the user is told once, not at
    // every save).
    bool TooLong(const FilterRecord* record, bool* firstAsk = nullptr);

private:
    struct LongFolder {
        std::u16string folder;
        bool asked = false;
    };
    mutable std::mutex mutex_;
    std::u16string shared_ = u"\\";
    std::map<const FilterRecord*, LongFolder> long_;
};

namespace device {
// GetCurrentFolder: a copy of the chosen folder, the current filter's own when that filter is
// isolated, else the shared one; resets placeIndex (the Device source's) to 0 when it names no
// filter.
std::u16string GetCurrentFolder(std::atomic<int32_t>& placeIndex);
// SetCurrentFolder: path becomes the chosen folder, whole. Answers 1.
int SetCurrentFolder(std::atomic<int32_t>& placeIndex, const char16_t* path);
}  // namespace device
