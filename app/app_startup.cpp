/*
 * Answers whether Qt has a display to open on, then hands the parsed start options to the core:
 * the device root through UseDeviceRoot, the platform text and three folders through PrepareCore.
 * ReleaseCore closes the folders that PrepareCore opened.
 */
#include "app/app_startup.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <cstdlib>

#include "app/screen_routines.h"
#include "core/program_core.h"

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, so "DISPLAY=" on its own gives false.
    return value && *value;
}

}  // namespace

bool DisplayAvailable() {
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
}

std::string NoDisplayMessage() {
    return "brisvane: no display: the program needs an X11 or Wayland display (DISPLAY or "
           "WAYLAND_DISPLAY), or QT_QPA_PLATFORM=offscreen to run without one\n";
}

bool PrepareDeviceRoot(const StartOptions& options, std::string* error) {
    return UseDeviceRoot(options.deviceRoot, error);
}

bool PrepareCore(const StartOptions& options, std::string* error) {
    SetPlatformTypeText(options.platformType);
    DetectPlatform();
    CoreFolders folders;
    folders.configDir = options.configDir;
    folders.documentsFolder =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    folders.dataFolder = QCoreApplication::applicationDirPath().toStdString();
    return OpenCoreFolders(folders, error);
}

void ReleaseCore() {
    CloseCoreFolders();
}
