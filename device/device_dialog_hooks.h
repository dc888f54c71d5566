#pragma once
// The storage side of the device dialogs. The dialogs themselves live in the Qt app, which
// sets the two hooks at start; without a hook the calls change nothing and answer 0.
#include <cstdint>
#include <string>

#include "browser/find_data.h"

class FileSource;

constexpr int kDialogNoKeybar = -10;  // a dialog that could not make its soft-key bar
constexpr int kFilterEditorNameUnits = 128;
constexpr int kFilterEditorPatternUnits = 128;

// What the filter editor edits; in memory only.
struct FilterEditorRecord {
    uint32_t size;
    void* owner;
    void* instance;
    char16_t name[kFilterEditorNameUnits];        // at most 127 units are kept
    char16_t pattern[kFilterEditorPatternUnits];  // at most 63 units are kept
    std::u16string folder;
    uint8_t trackLastFolder;
    uint8_t isolatedFileSystem;
};

// Runs the filter editor modally over record; answers 1 (Done), 2 (Cancel) or -10.
using DeviceFilterEditor = int (*)(FilterEditorRecord* record);
// Runs the device options dialog modally; on Done it has written the fields of source (the
// Device source). Answers 1 (Done), 2 (Cancel) or -10.
using DeviceOptionsDialog = int (*)(FileSource& source, DialogRequest* request);

extern DeviceFilterEditor deviceFilterEditorHook;
extern DeviceOptionsDialog deviceOptionsDialogHook;

// EditPlace: edits filter index, or creates it when index is the number of filters. Answers 1
// when a filter was created or changed; 0 otherwise, also when the table is full.
int EditDeviceFilter(int index);
// ShowOptions: the options dialog; after Done the options are saved and the answer is 1.
int ShowDeviceOptions(const FileSource& source, DialogRequest* request);
