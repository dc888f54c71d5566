/*
 * Pure forwarding: rename and note requests go to the main window, the upload choice and
 * properties to the wrapped BrowserDialogs, whose answer comes back unchanged.
 */
#include "app/window_browser_dialogs.h"

#include <QString>

#include "app/main_window.h"
#include "app/transfer_status.h"

void WindowBrowserDialogs::StartRename(int listIndex) {
    window_.StartRename(listIndex);
}

void WindowBrowserDialogs::QueuedNote(const char16_t* text) {
    // Without a status object the note is silently dropped.
    if (TransferStatus* status = window_.Status()) status->ShowNote(QString::fromUtf16(text));
}

int WindowBrowserDialogs::ChooseUploadFile(const char16_t* title, const char16_t* filter,
                                           uint32_t flags, char16_t* buffer, int capacity) {
    return pages_.ChooseUploadFile(title, filter, flags, buffer, capacity);
}

void WindowBrowserDialogs::ShowProperties(const RowRecord& row) {
    pages_.ShowProperties(row);
}
