/*
 * Joins the core's ProgramDialogs interface to the functions that run the Qt pages, so the core's
 * calls carry no Qt types. The overrides keep no state: they pass their arguments on and hand back
 * the answer where the interface has one.
 */
#include "app/dialogs/app_dialogs.h"

#include "app/dialogs/device_options_dialog.h"
#include "app/dialogs/dialog_install.h"
#include "app/dialogs/filter_editor.h"
#include "app/dialogs/ftp_options_dialog.h"
#include "app/dialogs/place_editor.h"
#include "app/dialogs/select_page.h"

int AppDialogs::ChooseUploadFile(const char16_t* title, const char16_t* filter, uint32_t flags,
                                 char16_t* buffer, int capacity) {
    return ChooseDeviceFileForBrowser(title, filter, flags, buffer, capacity);
}

void AppDialogs::ShowProperties(const RowRecord& row) {
    // The 1 or 0 for Done is dropped here, as the interface returns nothing.
    ShowPropertiesForRow(&row);
}

int AppDialogs::EditFilter(FilterEditorRecord* record) {
    return RunFilterEditor(record);
}

int AppDialogs::EditDeviceOptions(FileSource& device, DialogRequest* request) {
    return RunDeviceOptionsDialog(device, request);
}

int AppDialogs::EditPlace(PlaceEditorRecord* record, int isNew) {
    return PlaceEditor(record, isNew);
}

int AppDialogs::EditFtpOptions(FileSource& remote, DialogRequest* request) {
    return RunFtpOptionsDialog(remote, request);
}
