#pragma once
// Start-up and shutdown of the core, without the screen: the device root, the config folder
// with the settings store, the program's folders, the three sources, and their orderly end
// when the program closes. The program (app/main.cpp through app/app_startup.cpp), the main
// window and the window tests share it.
#include <memory>
#include <string>

#include "browser/browser_commands.h"

class DeviceSource;
class FileSource;
class ProgramDialogs;
class QueueSource;
class RemoteSource;
class SourceTransfers;
class UiServices;

struct CoreFolders {
    std::string configDir;
    std::string documentsFolder;  // the desktop's documents folder; empty when it has none
    std::string dataFolder;       // where the program's own files lie
};

// Sets the device root; false with a readable reason when it cannot be used.
bool UseDeviceRoot(const std::string& root, std::string* error);
// Makes the config folder, opens the settings store and sets the program's folders. False
// with a readable reason.
bool OpenCoreFolders(const CoreFolders& folders, std::string* error);
void CloseCoreFolders();

// The core of one run: the Device, Remote and Queue sources over the screen's services (the
// queue transfers through the other two), made in that order with the settings store open and
// ended in the reverse order. The Device source is the current one at first.
class ProgramCore {
public:
    // focusedRow answers the list view's focused row for the browser. The Device and Remote
    // sources ask their dialogs through dialogs, which outlives the core.
    ProgramCore(UiServices* screen, int (*focusedRow)(), ProgramDialogs& dialogs);
    ~ProgramCore();
    ProgramCore(const ProgramCore&) = delete;
    ProgramCore& operator=(const ProgramCore&) = delete;

    FileSource& Device();
    FileSource& Remote();
    FileSource& Queue();
    // The window's file commands, with what they keep between commands.
    BrowserCommands& Commands() { return commands_; }

private:
    BrowserCommands commands_;
    std::unique_ptr<DeviceSource> device_;
    std::unique_ptr<RemoteSource> remote_;
    std::unique_ptr<SourceTransfers> transfers_;
    std::unique_ptr<QueueSource> queue_;
};
// The first half of the end: every connection in use is aborted, so the listing and the
// queue's transfer fail at once (the transfer removes its partial file).
void BeginCoreShutdown();
// The second half, once the screen no longer shows the lists: waits at most waitMs for the
// listing and for the queue's worker, each, joins the threads that ended, and unloads what no
// thread uses any more.
void EndCoreShutdown(int waitMs);
// After the end: no listing and no queue worker is left running.
bool BackgroundWorkEnded();
