// Cut, Copy, Paste and Paste Shortcut. The clipboard holds one full path as text.
#include <unistd.h>

#include <mutex>
#include <string>

#include "browser/browser_commands.h"
#include "browser/command_internal.h"
#include "browser/confirmations.h"
#include "browser/copy_name.h"
#include "browser/path_forms.h"
#include "platform/device_files.h"
#include "platform/last_error.h"
#include "platform/ui_services.h"
#include "platform/wide_text.h"

namespace {

// Set by Cut; cleared by Copy and by a Paste that moved the entry. Window thread only.
bool cutPending = false;

// What the browser itself last put on the clipboard: the path, the side it came from and
// whether it is a folder. A paste of that same text knows which side the path names, so a
// path copied in one view and pasted in the other becomes a transfer, never a copy of
// whatever the other side holds under the same path.
struct ClipboardOrigin {
    FileSource* source = nullptr;
    std::u16string path;
    bool isFolder = false;
};
ClipboardOrigin origin;

bool PutOnClipboard(FileSource* source, BrowserDialogs& dialogs) {
    EntryRow entry;
    if (!SourceCan(source, kSourceClipboard) || !TakeFocusedEntryOrSay(dialogs, &entry))
        return false;
    if (!Ui().setClipboardText(entry.row.path.c_str())) return false;
    origin = {source, entry.row.path, entry.isFolder};
    return true;
}

// The clipboard's path without trailing separators, or false (after the error beep) when
// there is no text or no separator in it: such a text has no name part to paste.
bool ReadClipboardPath(std::u16string* path) {
    // Room for any path the host can name, and one unit more to tell a longer text.
    std::u16string text(kPathLimitUnits + 1, u'\0');
    if (!Ui().getClipboardText(text.data(), static_cast<int>(text.size()))) {
        ErrorBeep();
        return false;
    }
    *path = text.c_str();
    while (path->size() > 1 && IsPathSeparator(path->back())) path->pop_back();
    const size_t separator = path->find_last_of(u"\\/");
    if (separator == std::u16string::npos || separator + 1 == path->size()) {
        ErrorBeep();
        return false;
    }
    return true;
}

// The side the clipboard's path belongs to: the one it was copied in when the browser put it
// there, else the current one.
FileSource* SideOf(const std::u16string& path, FileSource* current) {
    return origin.source && origin.path == path ? origin.source : current;
}

std::u16string Marked(FileSource* side, const std::u16string& path) {
    return SourceCan(side, kSourceOnDevice) ? kDeviceMarker + path : path;
}

// Whether the clipboard's path names a folder: known when the browser put it there, else
// asked of its side. False (after the error beep) when the entry is not there.
bool ClipboardEntryKind(FileSource* side, const std::u16string& path, bool* isFolder) {
    if (origin.source == side && origin.path == path && !SourceCan(side, kSourceAttributesByPath)) {
        // A server folder's attributes cannot be asked for by its own path.
        *isFolder = origin.isFolder;
        return true;
    }
    FindData data{};
    if (!side->GetAttributes(path.c_str(), 0, &data)) {
        ErrorBeep();
        return false;
    }
    *isFolder = (data.attributes & kAttrFolder) != 0;
    return true;
}

bool SamePath(const std::u16string& a, const std::u16string& b) {
    return SeparatorKey(a) == SeparatorKey(b);
}

// Whether the list shows a row for path, or the placeholder of an empty or failed folder
// (which a row added beside it would leave standing).
bool ListedOrPlaceholder(const std::u16string& path) {
    std::lock_guard<std::mutex> lock(RowsLock());
    const int count = FolderCount() + FileCount();
    for (int i = 0; i < count; ++i) {
        const RowRecord* row = RowAt(i);
        if (row && (SamePath(row->path, path) || row->text.starts_with(u".. ("))) return true;
    }
    return false;
}

// What a paste did: nothing (failed or cancelled), nothing because the entry is where it was
// to go, the entry is there now, or a queued copy will make it.
enum class Pasted { Nothing, AlreadyThere, Done, Queued };

void ForgetClipboard() {
    Ui().clearClipboard();
    origin = {};
    cutPending = false;
}

const char16_t* CopyError(bool isFolder) {
    return isFolder ? u"Copy Folder Error" : u"Copy File Error";
}

// A device entry of the other kind holds the destination: a file is never copied over a
// folder, nor a folder over a file. Says so ("already exists") and answers true.
bool KindClash(FileSource* source, const std::u16string& to, bool isFolder,
               const char16_t* operation) {
    FindData data{};
    if (!source->GetAttributes(to.c_str(), 0, &data)) return false;
    if (((data.attributes & kAttrFolder) != 0) == isFolder) return false;
    SetLastErrorNumber(kErrorAlreadyExists);
    ReportSourceError(source, operation);
    return true;
}

// A cut device file pasted onto an existing name: replaced when the mode allows (through a
// temporary file, so a failed copy leaves the old file), then the cut file is deleted.
Pasted ReplaceByMove(FileSource* source, const std::u16string& from, const std::u16string& to) {
    if (!ConfirmOverwrite(source, source, to.c_str(), false)) return Pasted::Nothing;
    if (KindClash(source, to, false, u"Move File Error")) return Pasted::Nothing;
    if (!source->CopyFile(from.c_str(), to.c_str(), 0)) {
        ReportSourceError(source, u"Move File Error");
        return Pasted::Nothing;
    }
    if (!source->DeleteFile(from.c_str())) {
        // The copy is in place; the cut file stays and the box says why.
        ReportSourceError(source, u"Delete Error");
        return Pasted::Done;
    }
    ForgetClipboard();
    return Pasted::Done;
}

// Paste after Cut. Within one side the source moves the entry; across sides the queue copies
// it and deletes the cut entry only once the copy succeeded.
Pasted MoveHere(FileSource* source, FileSource* side, const std::u16string& from,
                const std::u16string& to, int* kind) {
    if (side == source) {
        if (origin.source == side && origin.path == from)
            *kind = origin.isFolder ? kKindFolder : kKindFile;
        // Back into its own folder: nothing moves.
        if (SamePath(from, to)) {
            ForgetClipboard();
            return Pasted::AlreadyThere;
        }
        FindData data{};
        if (SourceCan(source, kSourceOnDevice) && source->GetAttributes(from.c_str(), 0, &data) &&
            !(data.attributes & kAttrFolder) && EntryExists(source, to.c_str()))
            return ReplaceByMove(source, from, to);
        // A cut server file onto a taken name: asked as the mode says, then the queue copies it
        // over the old one (through a hidden name) and deletes the cut file only after that.
        if (!SourceCan(source, kSourceOnDevice) && origin.source == side && origin.path == from &&
            !origin.isFolder && EntryExists(source, to.c_str())) {
            if (!ConfirmOverwrite(source, source, to.c_str(), false)) return Pasted::Nothing;
            if (!QueueMove(false, from, to)) return Pasted::Nothing;
            ForgetClipboard();
            return Pasted::Queued;
        }
        if (DestinationTaken(source, to, u"Move File Error")) return Pasted::Nothing;
        if (!source->MoveFile(from.c_str(), to.c_str())) {
            ReportSourceError(source, u"Move File Error");
            return Pasted::Nothing;
        }
        ForgetClipboard();
        return Pasted::Done;
    }
    bool isFolder = false;
    if (!ClipboardEntryKind(side, from, &isFolder)) return Pasted::Nothing;
    *kind = isFolder ? kKindFolder : kKindFile;
    // The queued copy replaces what it meets: asked first when either side's mode says so.
    if (!ConfirmOverwrite(side, source, to.c_str(), isFolder)) return Pasted::Nothing;
    if (!QueueMove(isFolder, Marked(side, from), Marked(source, to))) return Pasted::Nothing;
    ForgetClipboard();
    return Pasted::Queued;
}

// Paste after Copy. Into the entry's own folder the copy gets a free "(copy)" name; onto an
// existing entry it replaces it once the mode's question (if any) allowed it. Between two
// device folders the Device source copies at once (no server is involved); every other copy
// is queued. to: the destination, changed to the name the copy gets.
Pasted CopyHere(FileSource* source, FileSource* side, const std::u16string& from,
                std::u16string* to, int* kind) {
    bool isFolder = false;
    if (!ClipboardEntryKind(side, from, &isFolder)) return Pasted::Nothing;
    *kind = isFolder ? kKindFolder : kKindFile;
    if (side == source && SamePath(from, *to)) {
        // Never a copy onto itself (a server-side copy would truncate the file it reads).
        std::u16string copy;
        if (!FreeCopyPath(source, *to, isFolder, &copy)) {
            ReportSourceError(source, CopyError(isFolder));
            return Pasted::Nothing;
        }
        *to = copy;
    } else if (!ConfirmOverwrite(side, source, to->c_str(), isFolder)) {
        return Pasted::Nothing;
    }
    if (SourceCan(side, kSourceOnDevice) && SourceCan(source, kSourceOnDevice)) {
        if (KindClash(source, *to, isFolder, CopyError(isFolder))) return Pasted::Nothing;
        // Replacing: a file goes through a temporary file renamed over the old one only when
        // complete; a folder's files are each replaced that way.
        const bool copied = isFolder ? source->CopyFolder(from.c_str(), to->c_str(), 0, nullptr)
                                     : source->CopyFile(from.c_str(), to->c_str(), 0);
        if (!copied) {
            ReportSourceError(source, CopyError(isFolder));
            return Pasted::Nothing;
        }
        return Pasted::Done;
    }
    if (!QueueCopy(isFolder, Marked(side, from), Marked(source, *to))) return Pasted::Nothing;
    return Pasted::Queued;
}

}  // namespace

void CopyEntry(FileSource* source, BrowserDialogs& dialogs) {
    cutPending = false;
    PutOnClipboard(source, dialogs);
}

void CutEntry(FileSource* source, BrowserDialogs& dialogs) {
    // The cut mark of the row goes with the next listing; the list view keeps none of it.
    cutPending = PutOnClipboard(source, dialogs);
}

void PasteEntry(FileSource* source) {
    if (!SourceCan(source, kSourceClipboard)) return;
    std::u16string from;
    if (!ReadClipboardPath(&from)) return;
    std::u16string to;
    FileSource* side = SideOf(from, source);
    // Across sides the device end carries the marker in the queue: that form must fit too.
    if (!JoinPath(CurrentFolderOf(source), LastComponent(from), &to) ||
        (side != source && (!FitsPath(Marked(side, from)) || !FitsPath(Marked(source, to))))) {
        ErrorBeep();
        return;
    }
    int kind = kKindUnknown;
    const Pasted pasted = cutPending ? MoveHere(source, side, from, to, &kind)
                                     : CopyHere(source, side, from, &to, &kind);
    if (pasted == Pasted::Nothing || pasted == Pasted::AlreadyThere) return;
    if (ListedOrPlaceholder(to)) {
        // A replaced entry keeps its row, and a folder that was empty loses its placeholder:
        // a new listing shows what is there now (a queued copy's entry once the queue has run
        // it).
        if (pasted == Pasted::Done) {
            SetRememberedPath(to.c_str());
            RequestListing(source);
        }
        return;
    }
    if (AddMadeRow(source, to, kind) != kNoAttributes) return;
    if (pasted == Pasted::Queued) {
        // The queued copy has not run yet: the beep, and the entry shows up at the next
        // refresh.
        ErrorBeep();
    } else {
        // The entry is there but its attributes cannot be read (a server's empty folder):
        // the next listing shows it, selected.
        SetRememberedPath(to.c_str());
        RequestListing(source);
    }
}

void PasteShortcut(FileSource* source) {
    std::u16string target;
    if (!ReadClipboardPath(&target)) return;
    // Only this computer's files can hold a link, and only to another of its own paths.
    if (!SourceCan(source, kSourceOnDevice) ||
        !SourceCan(SideOf(target, source), kSourceOnDevice)) {
        ErrorBeep();
        return;
    }
    FindData data{};
    FileInfo info{};
    if (!source->GetAttributes(target.c_str(), 0, &data) ||
        !source->GetFileInfo(target.c_str(), 0, &info, kFileInfoSize, kInfoDisplayName)) {
        ErrorBeep();
        return;
    }
    std::u16string link;
    std::string hostTarget, hostLink;
    if (!JoinPath(CurrentFolderOf(source),
                  u"Shortcut to " + std::u16string(info.displayName) + u".lnk", &link) ||
        !DeviceToHostPath(target.c_str(), &hostTarget) ||
        !DeviceToHostPath(link.c_str(), &hostLink) ||
        symlink(hostTarget.c_str(), hostLink.c_str()) != 0) {
        ErrorBeep();  // an existing entry of that name is never replaced
        return;
    }
    if (AddMadeRow(source, link) >= 0) Ui().postCommand(kCmdRename);
}
