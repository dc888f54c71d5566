#pragma once
// Everything the core needs before the main window is made: the device root, the config
// folder with the settings store, the documents and data folders, the platform type.
#include <string>

#include "app/command_line.h"

// A display is reachable (X11, Wayland) or a Qt platform is named.
bool DisplayAvailable();
std::string NoDisplayMessage();

// Sets the device root; false with a readable reason when it cannot be used.
bool PrepareDeviceRoot(const StartOptions& options, std::string* error);
// Needs the QApplication. False with a readable reason.
bool PrepareCore(const StartOptions& options, std::string* error);
void ReleaseCore();
