// Row and path helpers shared by the browser's commands.
#include <mutex>

#include "browser/browser_commands.h"
#include "browser/command_internal.h"
#include "platform/last_error.h"
#include "platform/ui_services.h"
#include "platform/wide_text.h"

namespace {

// Needs the bare ".." or ".." followed by a space, so ".. (No Files)" matches, while an entry
// named "..old" does not and stays open to commands.
bool LeadsUp(const char16_t* text) {
    return WideEqual(text, u"..") || WideStartsWith(text, u".. ");
}

}  // namespace

// Copies the row while RowsLock is held, so callers can go on using entry after the lock is
// released. On false, entry is left untouched.
bool TakeEntryRow(int index, EntryRow* entry) {
    std::lock_guard<std::mutex> lock(RowsLock());
    const RowRecord* row = RowAt(index);
    if (!row || row->path.empty() || LeadsUp(row->text.c_str())) return false;
    entry->index = index;
    // Folders fill the front of the list: with 3 folders, indexes 0 to 2 are folders and 3 is the
    // first file.
    entry->isFolder = index < FolderCount();
    entry->row = *row;
    return true;
}

bool TakeFocusedEntry(EntryRow* entry) {
    return TakeEntryRow(FocusedRow(), entry);
}

bool TakeFocusedEntryOrSay(BrowserDialogs& dialogs, EntryRow* entry) {
    if (TakeFocusedEntry(entry)) return true;
    dialogs.QueuedNote(u"No file or folder is selected.");
    return false;
}

bool IsPathSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

std::u16string CurrentFolderOf(FileSource* source) {
    return source ? source->GetCurrentFolder() : std::u16string();
}

// out is overwritten first, so it must not be the same string as name. When the result is too
// long, out still holds it.
bool JoinPath(const std::u16string& folder, const std::u16string& name, std::u16string* out) {
    *out = folder;
    if (!out->empty() && !IsPathSeparator(out->back())) {
        // Reuses the last separator found in the folder: "/home/a" gains "/", while "a", which has
        // none, gains "\".
        const size_t separator = out->find_last_of(u"\\/");
        out->push_back(separator == std::u16string::npos ? u'\\' : (*out)[separator]);
    }
    size_t start = 0;
    // Drops the name's leading separators once out ends in one: "/a/" and "//b" give "/a/b". With
    // an empty folder the name is kept whole.
    while (!out->empty() && IsPathSeparator(out->back()) && start < name.size() &&
           IsPathSeparator(name[start]))
        ++start;
    out->append(name, start, std::u16string::npos);
    return FitsPath(*out);
}

std::u16string LastComponent(const std::u16string& path) {
    // A path that ends in a separator yields an empty name, as "/a/b/" does.
    const size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

bool FitsPath(const std::u16string& path) {
    return path.size() < kPathLimitUnits;
}

void ReportSourceError(FileSource* source, const char16_t* operation) {
    if (source) source->ReportError(0, operation);
}

void ReportPathTooLong(FileSource* source, const char16_t* operation) {
    // ReportSourceError passes on 0 instead of an error number, so the number must be set before
    // the call.
    SetLastErrorNumber(kErrorFilenameTooLong);
    ReportSourceError(source, operation);
}

bool DestinationTaken(FileSource* source, const std::u16string& destination,
                      const char16_t* operation) {
    if (SourceCan(source, kSourceMoveKeepsTaken)) return false;
    // The destination's folder is listed and its names compared: a server answers no
    // attribute query for a file by its own path.
    const size_t separator = destination.find_last_of(u"\\/");
    if (separator == std::u16string::npos) return false;
    const std::u16string name = destination.substr(separator + 1);
    const std::u16string pattern = destination.substr(0, separator + 1) + u"*";
    FindData data{};
    const FindHandle handle = source->FindFirst(pattern.c_str(), &data);
    if (handle == kInvalidFindHandle) return false;
    bool taken = false;
    do {
        // The comparison is exact, so "A.txt" does not count as holding "a.txt".
        taken = name == data.name;
        data = FindData{};
    } while (!taken && source->FindNext(handle, &data));
    // Closed whether or not a match was found, and before the error number is set, so closing
    // cannot disturb that number.
    source->FindClose(handle);
    if (!taken) return false;
    // A server's rename may replace what is there; the program never does.
    SetLastErrorNumber(kErrorAlreadyExists);
    ReportSourceError(deviceSource, operation);
    return true;
}

bool QueueCopy(bool isFolder, const std::u16string& from, const std::u16string& to) {
    if (isFolder) return queueSource->CopyFolder(from.c_str(), to.c_str(), 0, nullptr);
    return queueSource->CopyFile(from.c_str(), to.c_str(), 0);
}

bool QueueMove(bool isFolder, const std::u16string& from, const std::u16string& to) {
    return isFolder ? queueSource->MoveFolder(from.c_str(), to.c_str())
                    : queueSource->MoveFile(from.c_str(), to.c_str());
}

void ErrorBeep() {
    Ui().beep(kBoxIconError);
}

// The two negative answers differ for the caller: after kListFull a listing has already been
// requested here, after kNoAttributes none has, and NewFolder requests it itself.
int AddMadeRow(FileSource* source, const std::u16string& path, int kind) {
    FindData data{};
    if (!source->GetAttributes(path.c_str(), 0, &data)) return kNoAttributes;
    const bool isFolder =
        kind == kKindUnknown ? (data.attributes & kAttrFolder) != 0 : kind == kKindFolder;
    // A server answers for a folder with its first entry: that entry's size is not the row's.
    if (isFolder && !(data.attributes & kAttrFolder)) {
        data = FindData{};
        data.attributes = kAttrFolder;
    }
    const int index = AddEntryRow(source, isFolder, path.c_str(), data);
    if (index < 0) {
        // No row (no memory for one): the next listing shows the entry, selected.
        SetRememberedPath(path.c_str());
        RequestListing(source);
        return kListFull;
    }
    // The count must include the new row before selectRow names it.
    Ui().setItemCount(FolderCount() + FileCount(), false);
    Ui().selectRow(index);
    return index;
}
