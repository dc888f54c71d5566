#pragma once
// The program's command line: options, their environment fall-backs and defaults.
#include <string>
#include <vector>

struct StartOptions {
    bool help = false;
    bool version = false;
    std::string deviceRoot;    // --device-root, BRISVANE_DEVICE_ROOT, "/"
    std::string configDir;     // --config-dir, BRISVANE_CONFIG_DIR, $XDG_CONFIG_HOME/brisvane
    std::string platformType;  // --platform-type, BRISVANE_PLATFORM_TYPE, "Smartphone"
    // Arguments left for Qt (its own single-dash options such as -platform).
    std::vector<std::string> rest;
};

// Fills options from argv and the environment. False with a readable reason for an unknown
// option or an option without its value.
bool ParseCommandLine(int argc, const char* const* argv, StartOptions* options, std::string* error);

std::string UsageText();
