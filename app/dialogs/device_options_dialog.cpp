#include "app/dialogs/device_options_dialog.h"

#include "app/dialogs/options_page.h"
#include "device/device_options.h"

int RunDeviceOptionsDialog(DialogRequest*) {
    // The Device source has no network prompt: its list stays empty.
    return RunOptionsPage(DeviceSourceInstance(), false);
}
