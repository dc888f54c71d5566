#pragma once
// What the browser's commands ask of the main window: the label edit and the status line's
// note are the window's; the upload chooser and the properties page are the program's dialogs.
// Window thread only.
#include "browser/browser_dialogs.h"

class MainWindow;

class WindowBrowserDialogs : public BrowserDialogs {
public:
    WindowBrowserDialogs(MainWindow& window, BrowserDialogs& pages)
        : window_(window), pages_(pages) {}

    bool RenamesInPlace() override { return true; }
    void StartRename(int listIndex) override;
    void QueuedNote(const char16_t* text) override;
    int ChooseUploadFile(const char16_t* title, const char16_t* filter, uint32_t flags,
                         char16_t* buffer, int capacity) override;
    void ShowProperties(const RowRecord& row) override;

private:
    MainWindow& window_;
    BrowserDialogs& pages_;
};
