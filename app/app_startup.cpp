#include "app/app_startup.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>

#include "app/screen_routines.h"
#include "platform/app_paths.h"
#include "platform/device_files.h"
#include "platform/settings_store.h"

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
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
    std::string reason;
    if (SetDeviceRoot(options.deviceRoot, &reason)) return true;
    *error = "brisvane: cannot use the device root " + options.deviceRoot + ": " + reason;
    return false;
}

bool PrepareCore(const StartOptions& options, std::string* error) {
    SetPlatformTypeText(options.platformType);
    DetectPlatform();

    SetConfigFolder(options.configDir);
    std::error_code failed;
    std::filesystem::create_directories(options.configDir, failed);
    if (failed) {
        *error = "brisvane: cannot make the config folder " + options.configDir + ": " +
                 failed.message();
        return false;
    }
    std::string reason;
    if (!StoreOpenDatabase(options.configDir, RuntimeFolder(), &reason)) {
        *error = "brisvane: cannot open the settings in " + options.configDir + ": " + reason;
        return false;
    }

    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty()) SetHostDocumentsFolder(documents.toStdString());
    SetDataFolder(QCoreApplication::applicationDirPath().toStdString());
    return true;
}

void ReleaseCore() {
    StoreCloseDatabase();
}
