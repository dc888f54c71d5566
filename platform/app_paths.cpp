// Where the program keeps things on Linux: config, runtime, documents and data folders.
#include "platform/app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace {

std::mutex pathsMutex;
std::string configFolder;
std::string documentsFolder;
std::string dataFolder;

// A set, non-empty environment value; XDG treats empty values as unset.
const char* Env(const char* name) {
    const char* value = getenv(name);
    return value && *value ? value : nullptr;
}

std::string HomeFolder() {
    if (const char* home = Env("HOME")) return home;
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

std::string DefaultConfigFolder() {
    if (const char* dir = Env("BRISVANE_CONFIG_DIR")) return dir;
    // XDG says a relative value is to be ignored.
    if (const char* xdg = Env("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/brisvane";
    return HomeFolder() + "/.config/brisvane";
}

std::string DefaultDataFolder() {
    // Beside the program when it runs from its build or install folder.
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string exe(self, static_cast<size_t>(n));
        size_t slash = exe.find_last_of('/');
        if (slash != std::string::npos) return exe.substr(0, slash == 0 ? 1 : slash);
    }
    return "/usr/share/brisvane";
}

}  // namespace

void SetConfigFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(pathsMutex);
    configFolder = folder;
}

const std::string& ConfigFolder() {
    std::lock_guard<std::mutex> lock(pathsMutex);
    if (configFolder.empty()) configFolder = DefaultConfigFolder();
    return configFolder;
}

std::string RuntimeFolder() {
    if (const char* dir = Env("XDG_RUNTIME_DIR")) return dir;
    if (const char* dir = Env("TMPDIR")) return dir;
    return "/tmp";
}

void SetHostDocumentsFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(pathsMutex);
    documentsFolder = folder;
}

const std::string& HostDocumentsFolder() {
    std::lock_guard<std::mutex> lock(pathsMutex);
    if (documentsFolder.empty()) documentsFolder = HomeFolder() + "/Documents";
    return documentsFolder;
}

void SetDataFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(pathsMutex);
    dataFolder = folder;
}

const std::string& DataFolder() {
    std::lock_guard<std::mutex> lock(pathsMutex);
    if (dataFolder.empty()) dataFolder = DefaultDataFolder();
    return dataFolder;
}
