#pragma once
// What the browser's commands ask of the screen on the window thread. The window hands its own
// to RunBrowserCommand; this plain form has no label edit, no status line and no properties
// page, and chooses an upload through the UI services.
#include <cstdint>

struct RowRecord;

class BrowserDialogs {
public:
    virtual ~BrowserDialogs() = default;

    // Whether the list edits labels in place. Without it Rename (kCmdRename) is left to the
    // caller (RunBrowserCommand answers false).
    virtual bool RenamesInPlace() { return false; }
    // Starts the label edit of the row at listIndex.
    virtual void StartRename(int /*listIndex*/) {}
    // Told when Copy To, Move To or Put From Device has queued its copy, or when a command
    // that acts on a row finds none: the screen says so briefly in its status line.
    virtual void QueuedNote(const char16_t* /*text*/) {}
    // Put From Device: the open-file dialog. Writes the chosen device path into buffer
    // (capacity units) and answers 1 when a file was chosen.
    virtual int ChooseUploadFile(const char16_t* title, const char16_t* filter, uint32_t flags,
                                 char16_t* buffer, int capacity);
    // Properties (kCmdProperties): the properties page of a row.
    virtual void ShowProperties(const RowRecord& /*row*/) {}
};
