#include "device/device_dialog_hooks.h"

#include <memory>
#include <string_view>

#include "device/current_folder.h"
#include "device/device_filters.h"
#include "device/device_options.h"
#include "device/documents_folder.h"
#include "platform/ui_services.h"
#include "platform/wide_text.h"

int EditDeviceFilter(DeviceDialogs& dialogs, int index) {
    // Past the table's room, or a gap after the last filter: nothing to create there.
    if (index < 0 || index >= kMaxFilters || index > FilterCount()) return 0;

    FilterEditorRecord editor{};
    editor.size = sizeof editor;
    DeviceFilters& filters = SharedDeviceFilters();
    FilterFolders& folders = filters.Folders();
    const FilterRecord* existing = filters.At(index);
    if (existing) {
        editor.name = std::u16string_view(existing->name).substr(0, kFilterEditorNameLimit);
        editor.pattern =
            std::u16string_view(existing->pattern).substr(0, kFilterEditorPatternLimit);
        editor.folder = folders.Of(existing);
        editor.trackLastFolder = existing->trackLastFolder;
        editor.isolatedFileSystem = existing->isolatedFileSystem;
    } else {
        editor.name = u"My Filter";
        editor.pattern = u"*;";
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

    // A fresh record replaces the old one, so a listing reading the old pattern never sees a
    // half-written one.
    auto record = std::make_unique<FilterRecord>();
    if (existing) {
        *record = *existing;  // an existing filter keeps its own folder
        folders.Carry(existing, record.get());
    } else {
        folders.Set(record.get(), editor.folder);
    }
    WideCopy(record->name, editor.name.c_str(), kFilterEditorNameLimit + 1);
    WideCopy(record->pattern, editor.pattern.c_str(), kFilterEditorPatternLimit + 1);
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
