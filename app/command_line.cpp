/*
 * Turns the environment and argv into a StartOptions. ParseCommandLine first stores environment
 * values or defaults in the three text fields, then walks argv, where an option overwrites them;
 * of a repeated option the last one wins. Unmatched arguments that do not start with two dashes go
 * to rest for Qt. Nothing is printed here: errors go back as text, and UsageText returns the help
 * as a string.
 */
#include "app/command_line.h"

#include <cstdlib>
#include <cstring>

#include "shared/help.h"

namespace {

std::string FromEnvironment(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

std::string DefaultConfigDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored and HOME is tried instead, as the XDG base directory
    // rules ask.
    if (xdg && *xdg == '/') return std::string(xdg) + "/brisvane";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/brisvane";
}

struct ValueOption {
    const char* name;
    // The member pointer lets one loop fill whichever field the matched row names, so a new text
    // option needs a field and a table row, not another branch.
    std::string StartOptions::*field;
};

const ValueOption valueOptions[] = {
    {"--device-root", &StartOptions::deviceRoot},
    {"--config-dir", &StartOptions::configDir},
    {"--platform-type", &StartOptions::platformType},
};

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, StartOptions* options,
                      std::string* error) {
    options->deviceRoot = FromEnvironment("BRISVANE_DEVICE_ROOT", "/");
    options->configDir = FromEnvironment("BRISVANE_CONFIG_DIR", DefaultConfigDir());
    options->platformType = FromEnvironment("BRISVANE_PLATFORM_TYPE", "Smartphone");
    // The program name stays first, so rest keeps the shape of an argv.
    if (argc > 0) options->rest.push_back(argv[0]);

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            // Parsing goes on, so a bad option after --help still makes the call fail.
            options->help = true;
            continue;
        }
        if (std::strcmp(arg, "--version") == 0) {
            options->version = true;
            continue;
        }
        bool matched = false;
        for (const ValueOption& option : valueOptions) {
            size_t length = std::strlen(option.name);
            if (std::strncmp(arg, option.name, length) != 0) continue;
            // For "--config-dir=/x" the name is 12 characters long, arg[12] is '=' and the value
            // starts at arg + 13.
            if (arg[length] == '=') {
                options->*option.field = arg + length + 1;
            } else if (arg[length] == 0) {
                if (i + 1 >= argc) {
                    *error = std::string("option ") + option.name + " needs a value";
                    return false;
                }
                // The next argument is taken whatever it looks like: "--config-dir --help" stores
                // "--help" as the folder.
                options->*option.field = argv[++i];
            } else {
                // The name was just a prefix, as in "--config-dirs"; if no other row matches, it
                // is refused below as unknown.
                continue;
            }
            // Catches "--config-dir=" and an empty next argument, which would otherwise wipe out
            // the default.
            if ((options->*option.field).empty()) {
                *error = std::string("option ") + option.name + " needs a value";
                return false;
            }
            matched = true;
            break;
        }
        if (matched) continue;
        if (arg[0] == '-' && arg[1] == '-') {
            *error = std::string("unknown option ") + arg;
            return false;
        }
        options->rest.push_back(arg);  // Qt's own options
    }
    return true;
}

namespace {

// Where the program finds its help page: an installed program shows that it found its own.
std::string HelpPageLine() {
    const HelpLocation help = FindHelpPage(kHelpTopicMain);
    return help.found ? "Help page: " + help.pagePath + "\n"
                      : "Help page: not installed (looked for " + help.pagePath + ")\n";
}

}  // namespace

std::string UsageText() {
    return "Usage: brisvane [options]\n"
           "Ftp Brisvane: an FTP client and file manager.\n"
           "\n"
           "  --device-root DIR     the folder shown as the device root \\\n"
           "                        (else BRISVANE_DEVICE_ROOT, else /)\n"
           "  --config-dir DIR      where the settings live\n"
           "                        (else BRISVANE_CONFIG_DIR, else $XDG_CONFIG_HOME/brisvane)\n"
           "  --platform-type NAME  Smartphone or PocketPC\n"
           "                        (else BRISVANE_PLATFORM_TYPE, else Smartphone)\n"
           "  --help                show this text\n"
           "  --version             show the version\n"
           "\n"
           "A second start brings the running window to the front.\n"
           "BRISVANE_TRACE=1 sends diagnostics to standard error.\n" +
           HelpPageLine();
}
