#include "device/current_folder.h"

#include <map>
#include <mutex>

#include "device/device_filters.h"
#include "device/device_options.h"
#include "platform/wide_text.h"

namespace {

std::mutex foldersMutex;
// The folder of every filter that is not isolated, and of the view without filters.
std::u16string sharedDeviceFolder = u"\\";
// Filter folders too long for their record's field, by record.
struct LongFolder {
    std::u16string folder;
    bool asked = false;
};
std::map<const FilterRecord*, LongFolder> longFilterFolders;

// The isolated filter that chooses the folder, or null for the shared folder.
FilterRecord* ChosenFilter() {
    FileSource* source = DeviceSourceInstance();
    int index = source->placeIndex.load();
    if (index < 0 || index >= kFilterTableSlots || !filterTable[index].load()) {
        index = 0;
        source->placeIndex = 0;
    }
    FilterRecord* filter = filterTable[index].load();
    return filter && filter->isolatedFileSystem ? filter : nullptr;
}

}  // namespace

namespace device {

std::u16string GetCurrentFolder() {
    if (FilterRecord* filter = ChosenFilter()) return FilterFolder(filter);
    std::lock_guard<std::mutex> lock(foldersMutex);
    return sharedDeviceFolder;
}

int SetCurrentFolder(const char16_t* path) {
    if (!path) return 1;
    if (FilterRecord* filter = ChosenFilter()) {
        SetFilterFolder(filter, path);
    } else {
        std::lock_guard<std::mutex> lock(foldersMutex);
        sharedDeviceFolder = path;
    }
    return 1;
}

std::u16string FilterFolder(const FilterRecord* record) {
    std::lock_guard<std::mutex> lock(foldersMutex);
    const auto found = longFilterFolders.find(record);
    return found != longFilterFolders.end() ? found->second.folder : std::u16string(record->folder);
}

void SetFilterFolder(FilterRecord* record, const std::u16string& folder) {
    std::lock_guard<std::mutex> lock(foldersMutex);
    if (folder.size() < static_cast<size_t>(kFilterFolderUnits)) {
        WideCopy(record->folder, folder.c_str(), kFilterFolderUnits);
        longFilterFolders.erase(record);
    } else {
        LongFolder& kept = longFilterFolders[record];
        if (kept.folder != folder) kept = {folder, false};
    }
}

void CarryFilterFolder(const FilterRecord* from, FilterRecord* to) {
    std::lock_guard<std::mutex> lock(foldersMutex);
    const auto found = longFilterFolders.find(from);
    if (found == longFilterFolders.end()) return;
    longFilterFolders[to] = found->second;
}

void ForgetFilterFolder(const FilterRecord* record) {
    std::lock_guard<std::mutex> lock(foldersMutex);
    longFilterFolders.erase(record);
}

bool FilterFolderTooLong(const FilterRecord* record, bool* firstAsk) {
    std::lock_guard<std::mutex> lock(foldersMutex);
    const auto found = longFilterFolders.find(record);
    if (found == longFilterFolders.end()) return false;
    if (firstAsk) *firstAsk = !found->second.asked;
    found->second.asked = true;
    return true;
}

}  // namespace device
