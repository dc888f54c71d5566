// Retry: a failed copy of the Queue view goes back into the queue.
#include <string>

#include "browser/browser_commands.h"
#include "browser/command_internal.h"

int (*retryHook)(FileSource* source, const char16_t* rowPath) = nullptr;

void RetryQueuedEntry(FileSource* source) {
    EntryRow entry;
    const bool retried =
        retryHook && TakeFocusedEntry(&entry) && retryHook(source, entry.row.path.c_str()) == 1;
    if (queuedNoteHook) {
        const std::u16string note =
            retried ? u"Retry queued: " + LastComponent(entry.row.path)
                    : std::u16string(u"Only a copy under Failed Operations can be retried.");
        queuedNoteHook(note.c_str());
    }
    if (retried) RequestListing(source);
}
