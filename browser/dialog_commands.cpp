// Properties, Settings and Clear.
#include "browser/browser_commands.h"
#include "browser/command_internal.h"

void ShowEntryProperties(FileSource*, BrowserDialogs& dialogs) {
    EntryRow entry;
    if (!TakeFocusedEntryOrSay(dialogs, &entry)) return;
    // The row is a copy, so the rows lock is not held while the dialog is shown.
    dialogs.ShowProperties(entry.row);
}

void ShowSourceSettings(FileSource* source) {
    DialogRequest request{16, nullptr, nullptr, nullptr};
    // A new listing is requested only when ShowOptions answers true.
    if (source->ShowOptions(&request)) RequestListing(source);
}

void ClearFinishedQueue(FileSource* source) {
    queueSource->ClearFinished();
    RequestListing(source);
}
