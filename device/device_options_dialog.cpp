#include "device/device_options_dialog.h"

#include "device/device_options.h"
#include "shared/options_page_dialog.h"

int RunDeviceOptionsDialog(DialogRequest*) {
    // The Device source has no network prompt: its list stays empty.
    return RunOptionsPage(DeviceSourceInstance(), false);
}
