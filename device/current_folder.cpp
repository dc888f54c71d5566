#include "device/current_folder.h"

#include "device/device_filters.h"
#include "device/device_options.h"
#include "platform/wide_text.h"

namespace {

// The folder of every filter that is not isolated, and of the view without filters.
char16_t sharedDeviceFolder[kMaxPath] = u"\\";

char16_t* ChosenFolder() {
    FileSource* source = DeviceSourceInstance();
    int index = source->placeIndex.load();
    if (index < 0 || index >= kFilterTableSlots || !filterTable[index].load()) {
        index = 0;
        source->placeIndex = 0;
    }
    FilterRecord* filter = filterTable[index].load();
    if (filter && filter->isolatedFileSystem) return filter->folder;
    return sharedDeviceFolder;
}

}  // namespace

namespace device {

char16_t* GetCurrentFolder() {
    return ChosenFolder();
}

int SetCurrentFolder(const char16_t* path) {
    if (path) WideCopy(ChosenFolder(), path, kMaxPath);
    return 1;
}

}  // namespace device
