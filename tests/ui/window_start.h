#pragma once
// What the window tests share: the core started over a device root and a config folder in the
// keypad form, and settling until posted work has run and the listings have ended.
#include <QCoreApplication>
#include <QString>
#include <string>

#include "app/app_startup.h"
#include "browser/listing_model.h"

// False with the reason in *error when the device root or the core cannot be prepared.
inline bool StartKeypadCore(const QString& root, const QString& config, std::string* error) {
    StartOptions options;
    options.deviceRoot = root.toStdString();
    options.configDir = config.toStdString();
    options.platformType = "Smartphone";
    return PrepareDeviceRoot(options, error) && PrepareCore(options, error);
}

// rounds times: run the posted events, then wait for the listing they may have started.
inline void SettleWindow(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        WaitForListingsToEnd();
    }
}
