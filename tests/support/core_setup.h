#pragma once
// The core as the dialog tests start it: the device root in a temporary folder with its
// Documents folder, the configuration folder and the settings store in another, and the
// Device source built over them as the current source. Undone when it goes: the device
// filters unloaded, the store closed, the device root back at "/".
#include <string>

#include "tests/support/temp_folder.h"

class CoreSetup {
public:
    CoreSetup();
    ~CoreSetup();
    CoreSetup(const CoreSetup&) = delete;
    CoreSetup& operator=(const CoreSetup&) = delete;

    // Empty when every step worked, else what failed.
    const std::string& Error() const { return error_; }
    const TempFolder& Root() const { return root_; }
    const TempFolder& Config() const { return config_; }

private:
    TempFolder root_;
    TempFolder config_;
    std::string error_;
};
