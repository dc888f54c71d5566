#include "device/device_options.h"

#include "browser/view_options.h"
#include "platform/diagnostics.h"
#include "platform/settings_store.h"

namespace device {

int LoadOptions(FileSource& source) {
    ResetViewOptions(&source);
    StoreKey key = StoreOpenKey(kDeviceOptionsKey);
    if (!key) return 1;
    ReadViewOptions(key, &source, ViewOptionsSide::kDevice);
    return 1;
}

}  // namespace device

void SaveDeviceOptions(const FileSource& source) {
    SettingsBatch batch;  // the ten values in one transaction
    StoreKey key = StoreCreateKey(kDeviceOptionsKey, 0, nullptr);
    if (!key) return;
    WriteViewOptions(key, source, ViewOptionsSide::kDevice);
    // Kept in memory all the same; the next save writes every value again.
    if (!batch.Commit()) DebugOutput(u"Settings:: the device options were not stored");
}
