// Folder copies of the Remote source, in any direction, depth first. Every file and subfolder
// is told to the caller's item callback as it is done (the queue's worker files them).
#include <string>

#include "browser/path_forms.h"
#include "platform/device_files.h"
#include "remote/remote_connections.h"
#include "remote/remote_enumeration.h"
#include "remote/remote_operations.h"

namespace {

constexpr size_t kMaxPatternFolderUnits = kPathLimitUnits - 3;  // room for "/*"
constexpr size_t kMaxDestinationUnits = kPathLimitUnits - 2;    // room for "/" and a terminator

// The device's or the server's enumeration, whichever side the source folder is on.
struct FolderWalk {
    bool onDevice = false;
    FindHandle handle = kInvalidFindHandle;
    bool empty = false;  // First found the folder with nothing in it

    bool First(const std::u16string& folder, FindData* data) {
        if (folder.size() > kMaxPatternFolderUnits) return false;
        if (onDevice) {
            const FileResult first = DeviceFindFirst((folder + u"\\*").c_str(), data, &handle);
            empty = first.error == kErrorNoMoreFiles;
        } else {
            const SourceResult first = RemoteFindFirst((folder + u"/*").c_str(), data);
            handle = first.value;
            empty = first.error == kErrorNoMoreFiles;
        }
        return handle != kInvalidFindHandle;
    }
    bool Next(FindData* data) {
        return onDevice ? DeviceFindNext(handle, data).ok() : RemoteFindNext(handle, data) != 0;
    }
    void Close() {
        if (onDevice)
            (void)DeviceFindClose(handle);
        else
            RemoteFindClose(handle);
    }
    // Walks never go into a symbolic link (a link loop would never end).
    bool IsLink(const FindData& data) const {
        return onDevice ? (data.attributes & kAttrReparsePoint) != 0 : RemoteEntryIsLink(handle);
    }
    // A server file's size from the listing, -1 when unknown (always for a device file, whose
    // upload reads it itself).
    int64_t ListedSize() const { return onDevice ? -1 : RemoteEntryListedSize(handle); }
};

bool IsDotName(const char16_t* name) {
    return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

// A name from a listing that can become part of a path: a separator inside it would name a
// file elsewhere (above the destination, or anywhere on the device).
bool UsableName(const char16_t* name) {
    if (name[0] == 0) return false;
    for (const char16_t* p = name; *p; ++p)
        if (*p == u'/' || *p == u'\\') return false;
    return true;
}

bool EndsWithSeparator(const std::u16string& path) {
    return !path.empty() && (path.back() == u'/' || path.back() == u'\\');
}

// folder "/" name; false when it is longer than any path the host can name.
bool ItemPath(const std::u16string& folder, const char16_t* name, std::u16string* item) {
    *item = folder;
    if (!EndsWithSeparator(folder)) item->push_back(u'/');
    item->append(name);
    return item->size() < kPathLimitUnits;
}

// Makes the destination folder. False: the folder copy fails (the code is set). *madeOnServer:
// a server folder was made just now, so that no file of the copy is there yet.
bool MakeDestination(const std::u16string& destination, bool* madeOnServer) {
    *madeOnServer = false;
    if (const char16_t* devicePath = DevicePathOf(destination.c_str())) {
        std::u16string folder(devicePath);
        if (folder.size() <= kMaxDestinationUnits) {
            folder.push_back(u'/');
            const FileResult made = DeviceCreateFolder(folder.c_str());
            if (made || made.error == kErrorAlreadyExists) return true;
        }
        SetCurrentPlaceError(kCodeFolderCopyDeviceFolder,
                             "Unable to create the destination folder.");
        return false;
    }
    if (destination.size() > kMaxDestinationUnits) {
        SetCurrentPlaceError(kCodeFolderCopyServerFolder, "Path too long.\n");
        return false;
    }
    std::u16string folder = destination + u"/";
    const SourceResult made = RemoteCreateFolder(folder.c_str(), nullptr);
    if (made) {
        *madeOnServer = true;
        return true;
    }
    // "550": taken to mean that the folder is there already.
    if (made.message.rfind("550", 0) == 0) return true;
    SetCurrentPlaceErrorCode(kCodeFolderCopyServerFolder);
    return false;
}

}  // namespace

int RemoteCopyFolder(const char16_t* source, const char16_t* destination, int flag,
                     FolderItemDone itemDone) {
    const std::u16string from(source ? source : u"");
    const std::u16string to(destination ? destination : u"");
    FolderWalk walk;
    std::u16string sourceFolder = from;
    if (const char16_t* devicePath = DevicePathOf(from.c_str())) {
        walk.onDevice = true;
        sourceFolder = devicePath;
    }

    bool madeOnServer = false;
    if (!MakeDestination(to, &madeOnServer)) return 0;

    FindData entry{};
    if (!walk.First(sourceFolder, &entry)) {
        // An empty folder is copied as the empty folder just made (so a move of it can end).
        if (walk.empty) return 1;
        SetCurrentPlaceError(kCodeFolderCopyNothingFound,
                             "Unable to find files in the source folder.");
        return 0;
    }

    bool failed = false;
    do {
        if (IsDotName(entry.name.c_str())) continue;
        std::u16string itemFrom;
        std::u16string itemTo;
        const char16_t* name = entry.name.c_str();
        const bool addressable =
            UsableName(name) && ItemPath(from, name, &itemFrom) && ItemPath(to, name, &itemTo);
        bool copied = false;
        if (!addressable) {
            // Never used as a path; recorded so that the user sees what was left out.
            itemFrom = from + u"/" + entry.name;
            itemTo = to + u"/" + entry.name;
        } else if ((entry.attributes & kAttrFolder) && !walk.IsLink(entry)) {
            copied = RemoteCopyFolder(itemFrom.c_str(), itemTo.c_str(), flag, itemDone) != 0;
        } else if ((entry.attributes & kAttrFolder) && walk.onDevice) {
            // A device link to a folder is never walked into and not copied.
        } else {
            // Files, and server links (copied as what they lead to; RETR fails on a folder).
            // A remote copy replaces an existing destination, so there is nothing to ask here.
            const int64_t listedSize = walk.ListedSize();
            // An upload into the folder just made need not ask whether it replaces a file.
            copied =
                RemoteCopyFileOfSize(itemFrom.c_str(), itemTo.c_str(),
                                     flag | (madeOnServer ? kCopyNewTarget : 0), listedSize) != 0;
            if (!copied) {
                SetCurrentPlaceErrorCode(kCodeFolderCopyFileFailed);
                failed = true;
            }
        }
        if (itemDone) itemDone(itemFrom.c_str(), itemTo.c_str(), copied);
    } while (walk.Next(&entry));
    walk.Close();
    return failed ? 0 : 1;
}
