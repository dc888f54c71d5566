/*
 * Keeps the shared folder and, in a map keyed by record address, the folders that do not fit their
 * record's field. An entry in the map takes precedence over the field, so Set, Carry and Forget
 * must keep the map in step with the records. The functions in namespace device pass on to the
 * shared filters object.
 */
#include "device/current_folder.h"

#include "device/device_filters.h"
#include "device/device_options.h"
#include "device/filter_record.h"
#include "platform/wide_text.h"

std::u16string FilterFolders::Shared() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shared_;
}

void FilterFolders::SetShared(const std::u16string& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    shared_ = folder;
}

std::u16string FilterFolders::Of(const FilterRecord* record) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = long_.find(record);
    return found != long_.end() ? found->second.folder : std::u16string(record->folder);
}

void FilterFolders::Set(FilterRecord* record, const std::u16string& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Strictly less leaves room for the terminating zero.
    if (folder.size() < static_cast<size_t>(kFilterFolderUnits)) {
        WideCopy(record->folder, folder.c_str(), kFilterFolderUnits);
        // An older long folder left here would still win in Of.
        long_.erase(record);
    } else {
        LongFolder& kept = long_[record];
        // Setting the same folder again keeps its asked mark, so the user is not told twice.
        if (kept.folder != folder) kept = {folder, false};
    }
}

void FilterFolders::Carry(const FilterRecord* from, const FilterRecord* to) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = long_.find(from);
    if (found == long_.end()) return;
    // The asked mark goes along, and from keeps its entry until Forget.
    long_[to] = found->second;
}

void FilterFolders::Forget(const FilterRecord* record) {
    std::lock_guard<std::mutex> lock(mutex_);
    long_.erase(record);
}

bool FilterFolders::TooLong(const FilterRecord* record, bool* firstAsk) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = long_.find(record);
    if (found == long_.end()) return false;
    // Read before the mark is set: the first call gives true, later ones false.
    if (firstAsk) *firstAsk = !found->second.asked;
    found->second.asked = true;
    return true;
}

namespace device {

std::u16string GetCurrentFolder(std::atomic<int32_t>& placeIndex) {
    return SharedDeviceFilters().CurrentFolder(placeIndex);
}

// A null path changes nothing and still answers 1.
int SetCurrentFolder(std::atomic<int32_t>& placeIndex, const char16_t* path) {
    if (path) SharedDeviceFilters().SetCurrentFolder(placeIndex, path);
    return 1;
}

}  // namespace device
