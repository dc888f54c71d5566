#pragma once
// Where the program keeps things on Linux (XDG folders), and the device root.
#include <mutex>
#include <string>

// The program's folders. Any thread may ask; answers are copies, so a later change never
// pulls a text from under a reader.
class AppPaths {
public:
    // The config folder: --config-dir, else BRISVANE_CONFIG_DIR, else
    // $XDG_CONFIG_HOME/brisvane (~/.config/brisvane). Empty: back to that default.
    void SetConfigFolder(const std::string& folder);
    std::string ConfigFolder();
    // The XDG documents folder (set by the app from Qt; $HOME/Documents otherwise).
    void SetHostDocumentsFolder(const std::string& folder);
    std::string HostDocumentsFolder();
    // The data folder holding the help page (beside the program, or the installed data
    // folder).
    void SetDataFolder(const std::string& folder);
    std::string DataFolder();
    // The host folder that is the device root "\"; "/" until set. SetDeviceRoot
    // (platform/device_files.h) checks a folder before it becomes the root.
    std::string DeviceRoot() const;
    void UseResolvedDeviceRoot(const std::string& resolved);

private:
    mutable std::mutex mutex_;
    std::string config_;
    std::string documents_;
    std::string data_;
    std::string deviceRoot_ = "/";
};

// The program's one set of folders, until the core object holds it; the calls below use it.
AppPaths& SharedAppPaths();

// The app sets the config folder from the command line before anything reads it.
void SetConfigFolder(const std::string& folder);
std::string ConfigFolder();
// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
std::string RuntimeFolder();
void SetHostDocumentsFolder(const std::string& folder);
std::string HostDocumentsFolder();
void SetDataFolder(const std::string& folder);
std::string DataFolder();
