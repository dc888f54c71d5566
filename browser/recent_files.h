#pragma once
// The recent-files list: every file the browser opens goes to the front of a multi-string
// value in the settings store. The program itself never reads it.

constexpr char16_t kRecentFilesKey[] = u"\\Software\\Tavrix\\Recent\\";
// Named after the program's own file name.
constexpr char16_t kRecentFilesValue[] = u"brisvane";

// Puts path in front of the stored list (no limit, duplicates kept). False when the store
// could not be written.
bool AddRecentFile(const char16_t* path);
