#include "app/dialogs/device_options_dialog.h"

#include "app/dialogs/options_page.h"

int RunDeviceOptionsDialog(FileSource& device, DialogRequest*) {
    // The Device source has no network prompt: its list stays empty.
    return RunOptionsPage(&device, false);
}
