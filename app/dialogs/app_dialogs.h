#pragma once
// The Qt dialogs the core asks for: the upload chooser, the properties page, the filter
// editor, the device options, the place editor and the FTP options, each owned by the active
// window. The label edit and the status line's note are the main window's own. Window thread
// only.
#include "core/program_dialogs.h"

class AppDialogs : public ProgramDialogs {
public:
    int ChooseUploadFile(const char16_t* title, const char16_t* filter, uint32_t flags,
                         char16_t* buffer, int capacity) override;
    void ShowProperties(const RowRecord& row) override;
    int EditFilter(FilterEditorRecord* record) override;
    int EditDeviceOptions(FileSource& device, DialogRequest* request) override;
    int EditPlace(PlaceEditorRecord* record, int isNew) override;
    int EditFtpOptions(FileSource& remote, DialogRequest* request) override;
};
