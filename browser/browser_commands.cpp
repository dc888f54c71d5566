/*
 * Carries out browser commands on the source that is current when the command arrives. Commands
 * for folder, sort order and icon size store the new state in the source first and then request a
 * listing, which reads that state to rebuild the rows. Opening an entry starts from the focused
 * row, copied out under the rows lock, and leads to a program, the parent folder or a new current
 * folder. Commands that change, copy or move entries are passed on to their own functions, in some
 * cases only after a check of what the source can do.
 */
#include "browser/browser_commands.h"

#include <atomic>
#include <string>

#include "browser/command_internal.h"
#include "browser/file_source.h"
#include "browser/listing_internal.h"
#include "browser/listing_model.h"
#include "browser/recent_files.h"
#include "platform/device_files.h"
#include "platform/ui_services.h"
#include "platform/wide_format.h"
#include "platform/wide_text.h"

namespace {

// Null until a provider is set; FocusedRow then answers -1.
std::atomic<int (*)()> focusedRowProvider{nullptr};

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// The ".." row and the placeholder rows lead up.
bool LeadsUp(const char16_t* text) {
    // The space after the dots matters: a folder named "..old" is an ordinary entry, while ".. ("
    // begins a placeholder.
    return WideEqual(text, u"..") || WideStartsWith(text, u".. ");
}

// Cuts the current folder back to its parent and keeps the parent's separator. With "\docs\work\"
// the last separator is at 10 and the one before it at 5, so resizing to 6 leaves "\docs\", and
// "\docs\work" is the path remembered for selection.
void UpFolder(FileSource* source) {
    std::u16string folder = source->GetCurrentFolder();
    const size_t length = folder.size();
    if (length == 0) {
        RequestListing(source);
        return;
    }
    // The folder being left, without its final separator, is selected in its parent.
    const std::u16string left = folder.substr(0, length - 1);
    size_t separator = folder.find_last_of(u"\\/");
    if (separator == std::u16string::npos) {
        SetRememberedPath(left.c_str());
        RequestListing(source);
        return;
    }
    // A final separator belongs to the folder itself, so the cut has to be made at the one before
    // it. The root "\" has length 1 and skips this step: its separator is at 0, the resize keeps
    // one unit, and the root stays the current folder.
    if (separator == length - 1 && length > 1) {
        const size_t parent = folder.find_last_of(u"\\/", separator - 1);
        if (parent == std::u16string::npos) {
            // A relative folder such as "pub\" has no parent to cut back to: stay.
            RequestListing(source);
            return;
        }
        separator = parent;
    }
    folder.resize(separator + 1);
    // Set before the listing is requested, so that the listing can find the path to select.
    SetRememberedPath(left.c_str());
    source->SetCurrentFolder(folder.c_str());
    RequestListing(source);
}

void OpenFile(FileSource* source, const char16_t* path) {
    // Comes before the checks below, so a server path or a file that no program takes is passed to
    // the recent files as well.
    AddRecentFile(path);
    // Only a device path names a file on this computer; a server path or a queue entry
    // has nothing here to open.
    if (!SourceCan(source, kSourceOnDevice)) return;
    std::string hostPath;
    if (!DeviceToHostPath(path, &hostPath)) return;
    if (Ui().openWithAssociatedProgram(hostPath.c_str())) return;
    // No launcher, or none that takes the file: say so rather than do nothing.
    const std::u16string text =
        FormattedWide(u"No program is set up to open '{}' on this computer.", path);
    Ui().messageBox(text.c_str(), u"Open", kBoxOk | kBoxIconWarning);
}

void Open(FileSource* source) {
    const int index = FocusedRow();
    RowRecord row;
    bool isFolder = false;
    {
        // The row pointer is used only while this lock is held. The work after the block uses the
        // copy, so no listing request, message box or program start happens with the rows locked.
        std::lock_guard<std::mutex> lock(RowsLock());
        RowRecord* focused = MutableRowAt(index);
        if (!focused) return;
        // Folder rows come before file rows in the list, so the index alone tells the kind.
        isFolder = index < FolderCount();
        if (isFolder && !LeadsUp(focused->text.c_str())) {
            // The folder path, with its separator, becomes the current folder.
            if (!focused->path.empty() && !IsSeparator(focused->path.back()))
                focused->path.push_back(u'\\');
        }
        row = *focused;
    }
    if (!isFolder) {
        OpenFile(source, row.path.c_str());
    } else if (LeadsUp(row.text.c_str())) {
        // Tested before the empty path, so a row that leads up works whatever its path holds.
        UpFolder(source);
    } else if (row.path.empty()) {
        Ui().beep(kBoxIconError);
    } else {
        source->SetCurrentFolder(row.path.c_str());
        RequestListing(source);
    }
}

void SetSortKey(FileSource* source, int key) {
    source->sortKey = key;
    RequestListing(source);
}

void SetAscending(FileSource* source, bool ascending) {
    source->ascending = ascending ? 1 : 0;
    RequestListing(source);
}

void SetIconSize(FileSource* source, bool large) {
    source->largeIcons = large ? 1 : 0;
    ResetImageList();  // the next listing makes one of the new size
    Ui().setLargeIconMode(large);
    RequestListing(source);
}

}  // namespace

void SetFocusedRowProvider(int (*provider)()) {
    focusedRowProvider = provider;
}

int FocusedRow() {
    // Loaded once, so the pointer tested is the one called even if the provider is replaced in
    // between.
    int (*provider)() = focusedRowProvider.load();
    return provider ? provider() : -1;
}

// True means the command was recognised, not that it succeeded: New Folder on a source that cannot
// make folders does nothing and still answers true. False comes back when there is no current
// source, for an unknown number, and for Rename without in-place editing.
bool RunBrowserCommand(int command, BrowserDialogs& dialogs) {
    FileSource* source = currentSource.load();
    if (!source) return false;
    switch (command) {
        case kCmdOpen:
            Open(source);
            return true;
        case kCmdUpFolder:
            UpFolder(source);
            return true;
        case kCmdRootFolder:
            source->SetCurrentFolder(u"\\");
            RequestListing(source);
            return true;
        case kCmdRefresh:
            RequestListing(source);
            return true;
        case kCmdSortNone:
            // Sort keys as the source stores them: 0 none, 1 name, 2 type, 3 size, 4 date. The
            // direction is kept separately, so changing the key leaves it as it was.
            SetSortKey(source, 0);
            return true;
        case kCmdSortName:
            SetSortKey(source, 1);
            return true;
        case kCmdSortType:
            SetSortKey(source, 2);
            return true;
        case kCmdSortSize:
            SetSortKey(source, 3);
            return true;
        case kCmdSortDate:
            SetSortKey(source, 4);
            return true;
        case kCmdAscending:
            SetAscending(source, true);
            return true;
        case kCmdDescending:
            SetAscending(source, false);
            return true;
        case kCmdLargeIcons:
            SetIconSize(source, true);
            return true;
        case kCmdSmallIcons:
            SetIconSize(source, false);
            return true;
        case kCmdNewFolder:
            if (SourceCan(source, kSourceMakesFolders)) NewFolder(source);
            return true;
        case kCmdDelete:
            if (SourceCan(source, kSourceDeletes)) DeleteEntry(source, dialogs);
            return true;
        case kCmdDeleteTree:
            if (SourceCan(source, kSourceDeletes)) DeleteFolderTree(source);
            return true;
        case kCmdRename:
            if (!dialogs.RenamesInPlace()) return false;
            StartRename(source, dialogs);
            return true;
        case kCmdCut:
            CutEntry(source, dialogs);
            return true;
        case kCmdCopy:
            CopyEntry(source, dialogs);
            return true;
        case kCmdPaste:
            PasteEntry(source);
            return true;
        case kCmdPasteShortcut:
            PasteShortcut(source);
            return true;
        case kCmdCopyTo:
            // Copy To and Move To share one function; the flag, true for a move, is the only
            // difference.
            CopyToOtherSide(source, false, dialogs);
            return true;
        case kCmdMoveTo:
            CopyToOtherSide(source, true, dialogs);
            return true;
        case kCmdPutFromDevice:
            PutFromDevice(source, dialogs);
            return true;
        case kCmdProperties:
            ShowEntryProperties(source, dialogs);
            return true;
        case kCmdSettings:
            ShowSourceSettings(source);
            return true;
        case kCmdClear:
            ClearFinishedQueue(source);
            return true;
        case kCmdRetry:
            RetryQueuedEntry(source, dialogs);
            return true;
        case kCmdPageUp:
        case kCmdPageDown:
        case kCmdQuit:
            return true;  // no behaviour attached
        default:
            return false;
    }
}
