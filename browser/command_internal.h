#pragma once
// Pieces shared by the browser's command files; nothing outside browser/ uses them.
#include <string>

#include "browser/browser_dialogs.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"

// A copy of one row, taken under the rows lock, with what the commands need to know of it.
struct EntryRow {
    int index = -1;
    bool isFolder = false;
    RowRecord row{};
};

// The row at a list index. False when there is none, or when it is the ".." row, a
// placeholder row (".. (No Files)", ...) or a row without a path: such rows name no entry,
// and a command on them would act on the parent folder or on nothing.
bool TakeEntryRow(int index, EntryRow* entry);
// The same for the focused row.
bool TakeFocusedEntry(EntryRow* entry);
// The same for a command that acts on the focused row: without one it says so in the status
// line, so the command never just does nothing.
bool TakeFocusedEntryOrSay(BrowserDialogs& dialogs, EntryRow* entry);

bool IsPathSeparator(char16_t c);
// The source's current folder, or the empty text when it has none.
std::u16string CurrentFolderOf(FileSource* source);
// folder + name with exactly one separator between them (the folder's own kind, "\" when it
// has none). False when the result does not fit a path.
bool JoinPath(const std::u16string& folder, const std::u16string& name, std::u16string* out);
// The text after the last "\" or "/" (the whole text when there is none).
std::u16string LastComponent(const std::u16string& path);
// True when the path fits the program's path buffers (terminator included).
bool FitsPath(const std::u16string& path);

// Queues a copy or a move through the Queue source (paths as the queue names them:
// the device end with the device marker). False when nothing was queued.
bool QueueCopy(bool isFolder, const std::u16string& from, const std::u16string& to);
bool QueueMove(bool isFolder, const std::u16string& from, const std::u16string& to);

// Shows the source's error box for its last failure (nothing when it reports none).
void ReportSourceError(FileSource* source, const char16_t* operation);
// A path too long for the program's buffers: the source's error box with that reason.
void ReportPathTooLong(FileSource* source, const char16_t* operation);
// A move within a source other than the Device source (whose own move refuses an existing
// destination): true, after the "File System Error" box with error 183 and the operation
// text, when an entry already holds the destination, so that nothing is replaced.
bool DestinationTaken(FileSource* source, const std::u16string& destination,
                      const char16_t* operation);
// The error beep (the hand / error icon's message beep).
void ErrorBeep();

// Adds a row for an entry the command just made, sets the item count and selects the row (which
// scrolls it into view). Answers the new row's list index, or -1 when no row was added: the
// attributes could not be read, or there was no memory for the row (then the next listing
// shows the entry, selected).
constexpr int kNoAttributes = -1;
constexpr int kListFull = -2;
// kind: whether the entry is a folder when the command knows it (a server answers for a folder
// with the attributes of its first entry), else kKindUnknown to go by the attributes.
constexpr int kKindUnknown = -1;
constexpr int kKindFile = 0;
constexpr int kKindFolder = 1;
int AddMadeRow(FileSource* source, const std::u16string& path, int kind = kKindUnknown);

// The commands, each on the source that was current when the command arrived.
void NewFolder(FileSource* source);
void DeleteEntry(FileSource* source, BrowserDialogs& dialogs);
void DeleteFolderTree(FileSource* source);
void StartRename(FileSource* source, BrowserDialogs& dialogs);
void CutEntry(FileSource* source, BrowserDialogs& dialogs);
void CopyEntry(FileSource* source, BrowserDialogs& dialogs);
void PasteEntry(FileSource* source);
void PasteShortcut(FileSource* source);
void CopyToOtherSide(FileSource* source, bool move, BrowserDialogs& dialogs);
void PutFromDevice(FileSource* source, BrowserDialogs& dialogs);
void ShowEntryProperties(FileSource* source, BrowserDialogs& dialogs);
void ShowSourceSettings(FileSource* source);
void ClearFinishedQueue(FileSource* source);
void RetryQueuedEntry(FileSource* source, BrowserDialogs& dialogs);

// The folder-not-empty question of the tree delete ("Confirm Delete", Yes/No); true on Yes.
bool ConfirmTreeDelete(const char16_t* path);
