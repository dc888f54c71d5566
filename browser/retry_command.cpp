// Retry: a failed copy of the Queue view goes back into the queue.
#include <string>

#include "browser/browser_commands.h"
#include "browser/command_internal.h"

void RetryQueuedEntry(FileSource* source, BrowserDialogs& dialogs) {
    EntryRow entry;
    const bool retried =
        source && TakeFocusedEntry(&entry) && source->RetryFailed(entry.row.path.c_str()) == 1;
    const std::u16string note =
        retried ? u"Retry queued: " + LastComponent(entry.row.path)
                : std::u16string(u"Only a copy under Failed Operations can be retried.");
    dialogs.QueuedNote(note.c_str());
    if (retried) RequestListing(source);
}
