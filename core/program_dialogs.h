#pragma once
// Every question the core puts to the screen's dialogs, in one object: the browser's, the
// Device source's and the Remote source's. The app gives its Qt dialogs; a test gives its own.
#include "browser/browser_dialogs.h"
#include "device/device_dialog_hooks.h"
#include "remote/place_editor_hook.h"

class ProgramDialogs : public BrowserDialogs, public DeviceDialogs, public PlaceDialogs {};
