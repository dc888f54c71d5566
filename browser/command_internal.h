#pragma once
// Pieces shared by the browser's command files; nothing outside browser/ uses them.
#include <atomic>
#include <string>

#include "browser/browser_dialogs.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"

// What the browser itself last put on the clipboard: the path, the side it came from and
// whether it is a folder. A paste of that same text knows which side the path names, so a
// path copied in one view and pasted in the other becomes a transfer, never a copy of
// whatever the other side holds under the same path.
struct ClipboardOrigin {
    FileSource* source = nullptr;
    std::u16string path;
    bool isFolder = false;
};

// What BrowserCommands keeps from one command to the next. Window thread only, but renaming,
// which the window's other threads read.
struct CommandMemory {
    int (*focusedRow)() = nullptr;
    // Set by Cut; cleared by Copy and by a Paste that moved the entry.
    bool cutPending = false;
    ClipboardOrigin origin;
    // The path of the entry being renamed, kept from the start of the edit: a listing that
    // runs meanwhile may put another row at the edited index.
    std::u16string renameFrom;
    std::atomic<bool> renaming{false};
};

// The focused row's list index (-1 for none).
int FocusedRow(const CommandMemory& memory);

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
bool TakeFocusedEntry(const CommandMemory& memory, EntryRow* entry);
// The same for a command that acts on the focused row: without one it says so in the status
// line, so the command never just does nothing.
bool TakeFocusedEntryOrSay(const CommandMemory& memory, BrowserDialogs& dialogs, EntryRow* entry);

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

// Shows the source's error box for failure, the result of its failed operation.
void ReportSourceError(FileSource* source, const SourceResult& failure, const char16_t* operation);
// A path too long for the program's buffers, as a failure (error 206; the server side's text).
SourceResult PathTooLong();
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

// The commands, each on the source that was current when the command arrived, with what the
// commands keep between them.
void NewFolder(FileSource* source);
void DeleteEntry(CommandMemory& memory, FileSource* source, BrowserDialogs& dialogs);
void DeleteFolderTree(CommandMemory& memory, FileSource* source);
void StartRename(CommandMemory& memory, FileSource* source, BrowserDialogs& dialogs);
void CutEntry(CommandMemory& memory, FileSource* source, BrowserDialogs& dialogs);
void CopyEntry(CommandMemory& memory, FileSource* source, BrowserDialogs& dialogs);
void PasteEntry(CommandMemory& memory, FileSource* source);
void PasteShortcut(CommandMemory& memory, FileSource* source);
void CopyToOtherSide(CommandMemory& memory, FileSource* source, bool move, BrowserDialogs& dialogs);
void PutFromDevice(FileSource* source, BrowserDialogs& dialogs);
void ShowEntryProperties(CommandMemory& memory, FileSource* source, BrowserDialogs& dialogs);
void ShowSourceSettings(FileSource* source);
void ClearFinishedQueue(FileSource* source);
void RetryQueuedEntry(CommandMemory& memory, FileSource* source, BrowserDialogs& dialogs);

// The folder-not-empty question of the tree delete ("Confirm Delete", Yes/No); true on Yes.
bool ConfirmTreeDelete(const char16_t* path);
