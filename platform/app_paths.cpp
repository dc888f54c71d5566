// Where the program keeps things on Linux: config, runtime, documents and data folders.
#include "platform/app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace {

// A set, non-empty environment value; XDG treats empty values as unset.
const char* Env(const char* name) {
    const char* value = getenv(name);
    return value && *value ? value : nullptr;
}

// Falls back from $HOME to the user database and then to /tmp, so callers have a non-empty path to
// append to.
std::string HomeFolder() {
    if (const char* home = Env("HOME")) return home;
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

std::string DefaultConfigFolder() {
    // Taken as it stands: nothing is appended, and a relative value is accepted here.
    if (const char* dir = Env("BRISVANE_CONFIG_DIR")) return dir;
    // XDG says a relative value is to be ignored.
    if (const char* xdg = Env("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/brisvane";
    return HomeFolder() + "/.config/brisvane";
}

std::string DefaultDataFolder() {
    // Beside the program when it runs from its build or install folder.
    char self[4096];
    // readlink writes no terminating zero, so n alone tells where the path ends.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string exe(self, static_cast<size_t>(n));
        size_t slash = exe.find_last_of('/');
        // /opt/brisvane/brisvane has its last slash at 13 and gives /opt/brisvane. For /brisvane
        // the slash is at 0; keeping one character gives / and not an empty string, which
        // DataFolder would take as unset.
        if (slash != std::string::npos) return exe.substr(0, slash == 0 ? 1 : slash);
    }
    return "/usr/share/brisvane";
}

}  // namespace

void AppPaths::SetConfigFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_ = folder;
}

std::string AppPaths::ConfigFolder() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Empty means not worked out yet. The first call keeps its answer, so later changes to the
    // environment go unseen until SetConfigFolder stores an empty string again.
    if (config_.empty()) config_ = DefaultConfigFolder();
    return config_;
}

void AppPaths::SetHostDocumentsFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    documents_ = folder;
}

std::string AppPaths::HostDocumentsFolder() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (documents_.empty()) documents_ = HomeFolder() + "/Documents";
    return documents_;
}

void AppPaths::SetDataFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    data_ = folder;
}

std::string AppPaths::DataFolder() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (data_.empty()) data_ = DefaultDataFolder();
    return data_;
}

std::string AppPaths::DeviceRoot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy is made before the lock is released, so a concurrent change cannot tear it.
    return deviceRoot_;
}

void AppPaths::UseResolvedDeviceRoot(const std::string& resolved) {
    std::lock_guard<std::mutex> lock(mutex_);
    deviceRoot_ = resolved;
}

AppPaths& SharedAppPaths() {
    // Built on the first call; other threads calling meanwhile wait until it is constructed.
    static AppPaths paths;
    return paths;
}

void SetConfigFolder(const std::string& folder) {
    SharedAppPaths().SetConfigFolder(folder);
}

std::string ConfigFolder() {
    return SharedAppPaths().ConfigFolder();
}

std::string RuntimeFolder() {
    // Read from the environment on every call; unlike the other folders, nothing is kept and no
    // lock is taken.
    if (const char* dir = Env("XDG_RUNTIME_DIR")) return dir;
    if (const char* dir = Env("TMPDIR")) return dir;
    return "/tmp";
}

void SetHostDocumentsFolder(const std::string& folder) {
    SharedAppPaths().SetHostDocumentsFolder(folder);
}

std::string HostDocumentsFolder() {
    return SharedAppPaths().HostDocumentsFolder();
}

void SetDataFolder(const std::string& folder) {
    SharedAppPaths().SetDataFolder(folder);
}

std::string DataFolder() {
    return SharedAppPaths().DataFolder();
}
