#pragma once
// The device options dialog (the Device source's "Settings") on the screen.
#include "browser/find_data.h"

class FileSource;

// Runs the options page over the fields of device (the Device source): 1 Done (fields
// written), 2 Cancel, 0 closed, or -10 without a soft-key bar. AppDialogs::EditDeviceOptions
// runs it.
int RunDeviceOptionsDialog(FileSource& device, DialogRequest* request);
