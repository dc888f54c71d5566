// Properties, Settings and Clear.
#include "browser/browser_commands.h"
#include "browser/command_internal.h"

void (*propertiesHook)(const RowRecord* row) = nullptr;

void ShowEntryProperties(FileSource*) {
    EntryRow entry;
    if (!propertiesHook || !TakeFocusedEntryOrSay(&entry)) return;
    propertiesHook(&entry.row);
}

void ShowSourceSettings(FileSource* source) {
    DialogRequest request{16, nullptr, nullptr, nullptr};
    if (source->ShowOptions(&request)) RequestListing(source);
}

void ClearFinishedQueue(FileSource* source) {
    queueSource->ClearFinished();
    RequestListing(source);
}
