#pragma once
// Everything the core needs before the main window is made, from the command line and the
// desktop: the device root, the platform type, the config, documents and data folders (the
// core's own start is core/program_core.h).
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
