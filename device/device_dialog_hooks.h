#pragma once
// The storage side of the device dialogs. The dialogs themselves live in the Qt app, which
// hands its DeviceDialogs to the Device source; the plain DeviceDialogs shows no dialog, so
// the calls change nothing and answer 0.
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

constexpr int kDialogCancel = 2;

// The questions the Device source puts to the screen. Each runs its dialog modally and answers
// 1 (Done), 2 (Cancel) or -10; this plain form shows nothing and answers Cancel.
class DeviceDialogs {
public:
    virtual ~DeviceDialogs() = default;
    // The filter editor over record.
    virtual int EditFilter(FilterEditorRecord* /*record*/) { return kDialogCancel; }
    // The device options dialog; on Done it has written the fields of device (the Device source).
    virtual int EditDeviceOptions(FileSource& /*device*/, DialogRequest* /*request*/) {
        return kDialogCancel;
    }
};

// EditPlace: edits filter index, or creates it when index is the number of filters. Answers 1
// when a filter was created or changed; 0 otherwise, also when the table is full.
int EditDeviceFilter(DeviceDialogs& dialogs, int index);
// ShowOptions: the options dialog; after Done the options are saved and the answer is 1.
int ShowDeviceOptions(DeviceDialogs& dialogs, FileSource& source, DialogRequest* request);
