#include "device/device_dialog_hooks.h"

#include <memory>

#include "device/current_folder.h"
#include "device/device_filters.h"
#include "device/device_options.h"
#include "device/documents_folder.h"
#include "platform/ui_services.h"
#include "platform/wide_text.h"

namespace {
// The texts the editor may keep: the name's room in the editor record, the pattern's in a
// stored filter.
constexpr size_t kEditedNameUnits = 128;
constexpr size_t kEditedPatternUnits = kFilterPatternUnits;
}  // namespace

int EditDeviceFilter(DeviceDialogs& dialogs, int index) {
    // Past the table's room, or a gap after the last filter: nothing to create there.
    if (index < 0 || index >= kMaxFilters || index > FilterCount()) return 0;

    FilterEditorRecord editor{};
    editor.size = sizeof editor;
    DeviceFilters& filters = SharedDeviceFilters();
    FilterFolders& folders = filters.Folders();
    const FilterRecord* existing = filters.At(index);
    if (existing) {
        WideCopy(editor.name, existing->name, kEditedNameUnits);
        WideCopy(editor.pattern, existing->pattern, kEditedPatternUnits);
        editor.folder = folders.Of(existing);
        editor.trackLastFolder = existing->trackLastFolder;
        editor.isolatedFileSystem = existing->isolatedFileSystem;
    } else {
        WideCopy(editor.name, u"My Filter", kEditedNameUnits);
        WideCopy(editor.pattern, u"*;", kEditedPatternUnits);
        editor.folder = GetDocumentsFolder();
        editor.trackLastFolder = 1;
        editor.isolatedFileSystem = 0;
    }

    int result = dialogs.EditFilter(&editor);
    if (result == kDialogNoKeybar) {
        Ui().messageBox(u"Unable to create Keybar.", u"File Filter", kBoxIconError);
        return 0;
    }
    if (result != 1) return 0;

    editor.name[kFilterEditorNameUnits - 1] = 0;
    editor.pattern[kFilterEditorPatternUnits - 1] = 0;
    // A fresh record replaces the old one, so a listing reading the old pattern never sees a
    // half-written one.
    auto record = std::make_unique<FilterRecord>();
    if (existing) {
        *record = *existing;  // an existing filter keeps its own folder
        folders.Carry(existing, record.get());
    } else {
        folders.Set(record.get(), editor.folder);
    }
    WideCopy(record->name, editor.name, kEditedNameUnits);
    WideCopy(record->pattern, editor.pattern, kEditedPatternUnits);
    record->trackLastFolder = editor.trackLastFolder ? 1 : 0;
    record->isolatedFileSystem = editor.isolatedFileSystem ? 1 : 0;
    return filters.Install(index, std::move(record)) ? 1 : 0;
}

int ShowDeviceOptions(DeviceDialogs& dialogs, FileSource& source, DialogRequest* request) {
    int result = dialogs.EditDeviceOptions(source, request);
    if (result == 1) {
        SaveDeviceOptions(source);
        return 1;
    }
    if (result == kDialogNoKeybar)
        Ui().messageBox(u"Unable to create Keybar.", u"Strandel Options", kBoxIconError);
    return 0;
}
