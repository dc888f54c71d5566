// Cut, Copy, Paste and Paste Shortcut. The clipboard holds one full path as text.
#include <unistd.h>

#include <string>

#include "browser/browser_commands.h"
#include "browser/command_internal.h"
#include "browser/confirmations.h"
#include "browser/path_forms.h"
#include "platform/device_files.h"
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

bool PutOnClipboard(FileSource* source) {
    EntryRow entry;
    if (!SourceCan(source, kSourceClipboard) || !TakeFocusedEntry(&entry)) return false;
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
    if (!side->GetAttributes || !side->GetAttributes(path.c_str(), 0, &data)) {
        ErrorBeep();
        return false;
    }
    *isFolder = (data.attributes & kAttrFolder) != 0;
    return true;
}

// Separators of either kind, and runs of them, count as one "\\".
std::u16string PathKey(const std::u16string& path) {
    std::u16string key;
    for (char16_t c : path) {
        if (IsPathSeparator(c)) {
            if (!key.empty() && key.back() == u'\\') continue;
            c = u'\\';
        }
        key.push_back(c);
    }
    return key;
}

bool SamePath(const std::u16string& a, const std::u16string& b) {
    return PathKey(a) == PathKey(b);
}

// What a paste did: nothing (failed), the entry is there now, or a queued copy will make it.
enum class Pasted { Nothing, Done, Queued };

void ForgetClipboard() {
    Ui().clearClipboard();
    origin = {};
    cutPending = false;
}

// Paste after Cut. Within one side the source moves the entry; across sides the queue copies
// it and deletes the original only once the copy succeeded.
Pasted MoveHere(FileSource* source, FileSource* side, const std::u16string& from,
                const std::u16string& to, int* kind) {
    if (side == source) {
        if (origin.source == side && origin.path == from)
            *kind = origin.isFolder ? kKindFolder : kKindFile;
        if (DestinationTaken(source, to, u"Move File Error")) return Pasted::Nothing;
        if (!source->MoveFile || !source->MoveFile(from.c_str(), to.c_str())) {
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

// Paste after Copy. Between two device folders the Device source copies at once (no server
// is involved and no existing entry is replaced); every other copy is queued.
Pasted CopyHere(FileSource* source, FileSource* side, const std::u16string& from,
                const std::u16string& to, int* kind) {
    // A copy onto itself: a server-side copy would truncate the file it reads.
    if (side == source && SamePath(from, to)) {
        ErrorBeep();
        return Pasted::Nothing;
    }
    bool isFolder = false;
    if (!ClipboardEntryKind(side, from, &isFolder)) return Pasted::Nothing;
    *kind = isFolder ? kKindFolder : kKindFile;
    if (SourceCan(side, kSourceOnDevice) && SourceCan(source, kSourceOnDevice)) {
        const bool copied =
            isFolder
                ? source->CopyFolder && source->CopyFolder(from.c_str(), to.c_str(), 1, nullptr)
                : source->CopyFile && source->CopyFile(from.c_str(), to.c_str(), 1);
        if (!copied) {
            ReportSourceError(source, isFolder ? u"Copy Folder Error" : u"Copy File Error");
            return Pasted::Nothing;
        }
        return Pasted::Done;
    }
    if (!ConfirmOverwrite(side, source, to.c_str(), isFolder)) return Pasted::Nothing;
    if (!QueueCopy(isFolder, Marked(side, from), Marked(source, to))) return Pasted::Nothing;
    return Pasted::Queued;
}

}  // namespace

void CopyEntry(FileSource* source) {
    cutPending = false;
    PutOnClipboard(source);
}

void CutEntry(FileSource* source) {
    // The cut mark of the row goes with the next listing; the list view keeps none of it.
    cutPending = PutOnClipboard(source);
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
                                     : CopyHere(source, side, from, to, &kind);
    if (pasted == Pasted::Nothing) return;
    if (AddMadeRow(source, to, kind) != kNoAttributes) return;
    if (pasted == Pasted::Queued) {
        // The queued copy has not run yet: the beep, and the entry shows up at the next
        // refresh.
        ErrorBeep();
    } else {
        // The entry is there but its attributes cannot be read (a server's empty folder):
        // the next listing shows it, selected.
        SetRememberedPath(to.c_str());
        RequestListing();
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
    if (!source->GetAttributes || !source->GetAttributes(target.c_str(), 0, &data) ||
        !source->GetFileInfo ||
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
