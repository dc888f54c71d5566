// Rename in place: what the label edit starts with and what its end does.
#include <string>

#include "browser/browser_commands.h"
#include "browser/command_internal.h"
#include "platform/wide_text.h"

std::atomic<bool> renaming{false};

namespace {

// The path of the entry being renamed, kept from the start of the edit: a listing that runs
// meanwhile may put another row at the edited index. Window thread only.
std::u16string renameFrom;

// Where the name begins in a path: just after its last separator.
size_t NameStart(const std::u16string& path) {
    const size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? 0 : separator + 1;
}

// The name without its extension, within the name alone: up to the "." that begins the
// extension, looked for within the last four characters, or to the end.
void NameSelection(const std::u16string& name, int* start, int* end) {
    size_t nameEnd = name.size();
    const size_t tail = name.size() > 4 ? name.size() - 4 : 0;
    const size_t dot = name.find_last_of(u'.');
    // A dot that begins the name starts no extension.
    if (dot != std::u16string::npos && dot >= tail && dot > 0) nameEnd = dot;
    *start = 0;
    *end = static_cast<int>(nameEnd);
}

}  // namespace

void StartRename(FileSource*, BrowserDialogs& dialogs) {
    EntryRow entry;
    if (!TakeFocusedEntryOrSay(dialogs, &entry)) return;
    dialogs.StartRename(entry.index);
}

int BeginRenameEdit(FileSource* source, int listIndex, char16_t* editText, int capacity,
                    int* selectionStart, int* selectionEnd) {
    EntryRow entry;
    if (!SourceCan(source, kSourceRenames) || !editText || capacity <= 0) return 0;
    if (!TakeEntryRow(listIndex, &entry)) return 0;
    const std::u16string path(entry.row.path);
    // The edit starts from the name alone; the folder stays where it is.
    const std::u16string name = path.substr(NameStart(path));
    if (name.empty() || name.size() + 1 > static_cast<size_t>(capacity)) return 0;
    WideCopy(editText, name.c_str(), capacity);
    int start = 0, end = 0;
    NameSelection(name, &start, &end);
    if (selectionStart) *selectionStart = start;
    if (selectionEnd) *selectionEnd = end;
    renameFrom = path;
    renaming = true;
    return 1;
}

void EndRenameEdit(FileSource* source, int listIndex, const char16_t* finalText) {
    renaming = false;
    std::u16string from;
    from.swap(renameFrom);
    if (!finalText || !finalText[0] || !SourceCan(source, kSourceRenames)) return;
    if (from.empty()) {
        EntryRow entry;
        if (!TakeEntryRow(listIndex, &entry)) return;
        from = entry.row.path;
    }
    // A name stays in the entry's own folder; a text that begins with a separator is a
    // whole path elsewhere.
    std::u16string to;
    if (IsPathSeparator(finalText[0]))
        to = finalText;
    else
        to = from.substr(0, NameStart(from)) + finalText;
    if (!FitsPath(to)) {
        ReportPathTooLong(source, u"Rename Error");
        return;
    }
    // The text left as it was: nothing to move (a move onto itself would report that the
    // name exists).
    if (to == from || DestinationTaken(source, to, u"Rename Error")) return;
    if (source->MoveFile(from.c_str(), to.c_str())) {
        SetRememberedPath(to.c_str());
        RequestListing(source);
    } else {
        ReportSourceError(source, u"Rename Error");
    }
}
