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

// The current filter keeps its own folder (isolated) and asks to start there next time.
bool FilterTracksItsFolder(const FileSource& device) {
    const int index = device.placeIndex.load();
    if (index < 0 || index >= kFilterTableSlots) return false;
    const FilterRecord* filter = SharedDeviceFilters().At(index);
    return filter && filter->isolatedFileSystem && filter->trackLastFolder;
}

}  // namespace

ViewChoicesGuard::ViewChoicesGuard(FileSource& device, FileSource& remote)
    : deviceSource_(device),
      remoteSource_(remote),
      device_(Take(device)),
      remote_(Take(remote)),
      deviceFolder_(device.GetCurrentFolder()) {}

ViewChoicesGuard::~ViewChoicesGuard() {
    if (!(Take(deviceSource_) == device_)) SaveDeviceOptions(deviceSource_);
    if (!(Take(remoteSource_) == remote_)) SaveFtpOptions(remoteSource_);
    // A server folder is saved by the place itself when it remembers its folder.
    if (deviceSource_.GetCurrentFolder() != deviceFolder_ && FilterTracksItsFolder(deviceSource_))
        deviceSource_.SavePlaces();
}
