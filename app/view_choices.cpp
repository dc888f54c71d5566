#include "app/view_choices.h"

#include "browser/file_source.h"
#include "device/device_filters.h"
#include "device/device_options.h"
#include "remote/ftp_options.h"

namespace {

ViewChoicesGuard::Choices Take(const FileSource& source) {
    ViewChoicesGuard::Choices choices;
    choices.sortKey = source.sortKey.load();
    choices.ascending = source.ascending.load();
    choices.largeIcons = source.largeIcons.load();
    choices.placeIndex = source.placeIndex.load();
    return choices;
}

std::u16string DeviceFolder() {
    return deviceSource ? deviceSource->GetCurrentFolder() : std::u16string();
}

// The current filter keeps its own folder (isolated) and asks to start there next time.
bool FilterTracksItsFolder() {
    const int index = deviceSource->placeIndex.load();
    if (index < 0 || index >= kFilterTableSlots) return false;
    const FilterRecord* filter = SharedDeviceFilters().At(index);
    return filter && filter->isolatedFileSystem && filter->trackLastFolder;
}

}  // namespace

ViewChoicesGuard::ViewChoicesGuard()
    : device_(Take(*deviceSource)), remote_(Take(*remoteSource)), deviceFolder_(DeviceFolder()) {}

ViewChoicesGuard::~ViewChoicesGuard() {
    if (!(Take(*deviceSource) == device_)) SaveDeviceOptions();
    if (!(Take(*remoteSource) == remote_)) SaveFtpOptions();
    // A server folder is saved by the place itself when it remembers its folder.
    if (DeviceFolder() != deviceFolder_ && FilterTracksItsFolder()) deviceSource->SavePlaces();
}
