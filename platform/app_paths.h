#pragma once
// Where the program keeps things on Linux (XDG folders).
#include <string>

// The config folder: --config-dir, else BRISVANE_CONFIG_DIR, else $XDG_CONFIG_HOME/brisvane
// (~/.config/brisvane). The app sets it from the command line before anything reads it.
void SetConfigFolder(const std::string& folder);
const std::string& ConfigFolder();
// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
std::string RuntimeFolder();
// The XDG documents folder (set by the app from Qt; $HOME/Documents otherwise).
void SetHostDocumentsFolder(const std::string& folder);
const std::string& HostDocumentsFolder();
// The data folder holding the help page (beside the program, or the installed data folder).
void SetDataFolder(const std::string& folder);
const std::string& DataFolder();
