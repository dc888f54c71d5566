#include "remote/remote_enumeration.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "browser/entry_file_info.h"
#include "browser/path_forms.h"
#include "ftp/ftp_commands.h"
#include "ftp/ftp_features.h"
#include "ftp/ftp_transfer.h"
#include "ftp/listing_parser.h"
#include "ftp/mlsd_parser.h"
#include "platform/app_paths.h"
#include "platform/device_files.h"
#include "platform/handle_table.h"
#include "platform/text.h"
#include "platform/wide_text.h"
#include "remote/listing_folders.h"
#include "remote/place_failure.h"
#include "remote/place_table.h"
#include "remote/remote_connections.h"

namespace {

struct RemoteEnumeration {
    ListingEntry entry{};
    // One reckoning of "now" and the time zone for every line of this listing.
    ListingClock clock = CurrentListingClock();
    std::string listingPath;
    FILE* listing = nullptr;  // open from the first read to the end; keeps the read position
    bool finished = false;
    bool lastWasLink = false;
    int64_t lastListedSize = -1;
    bool machine = false;  // the listing is an MLSD one
    // getline's buffer: a line is read whole, NUL bytes and all, so that a name is never cut
    // at one.
    char* line = nullptr;
    size_t lineCapacity = 0;

    RemoteEnumeration() = default;
    RemoteEnumeration(const RemoteEnumeration&) = delete;
    RemoteEnumeration& operator=(const RemoteEnumeration&) = delete;
    ~RemoteEnumeration() { std::free(line); }
};

HandleTable<RemoteEnumeration> enumerations;

std::string listingFolder;

void RemoveListingFolder() {
    if (!listingFolder.empty()) rmdir(listingFolder.c_str());
}

std::string NewListingPath() {
    static std::atomic<uint64_t> counter{0};
    const std::string& folder = RemoteListingFolder();
    if (folder.empty()) return {};
    return folder + "/tmp" + std::to_string(++counter) + ".dir";
}

// The end of the listing: the file goes as soon as its last line was read.
void FinishListing(RemoteEnumeration* e) {
    if (e->listing) std::fclose(e->listing);
    e->listing = nullptr;
    if (!e->listingPath.empty()) std::remove(e->listingPath.c_str());
    e->finished = true;
}

void FillFindData(const ListingEntry& entry, FindData* data) {
    data->attributes = entry.isFolder ? (kAttrFolderMarker | kAttrFolder) : 0;
    data->lastWriteTime = FileTimeFromUnix(entry.timeSeconds, 0);
    // The listing gives one time: the entry's creation and last access are shown as that
    // time rather than as the start of the calendar.
    data->creationTime = data->lastWriteTime;
    data->lastAccessTime = data->lastWriteTime;
    // The 64-bit size: the 32-bit one turns wrong for files of 2 GiB and more.
    uint64_t size = entry.sizeKind ? static_cast<uint64_t>(entry.sizeWide) : 0;
    data->sizeHigh = static_cast<uint32_t>(size >> 32);
    data->sizeLow = static_cast<uint32_t>(size);

    int length = entry.nameLength;
    if (length > 0 && entry.nameText[length - 1] == '\n') --length;
    data->name = WideFromNarrow(std::string_view(entry.nameText, static_cast<size_t>(length)));
}

// An MLSD entry: exact size, UTC time and type, the name taken whole. False for the folder
// itself and its parent, which are never handed out.
bool FillFromMachineLine(const MlsdEntry& m, FindData* data, bool* isLink, int64_t* plainSize) {
    if (m.type == MlsdType::CurrentFolder || m.type == MlsdType::ParentFolder) return false;
    if (m.name == "." || m.name == "..") return false;
    // A link may lead to a folder: it can be entered, as a listed link can.
    const bool folder = m.type == MlsdType::Folder || m.type == MlsdType::Link;
    data->attributes = folder ? (kAttrFolderMarker | kAttrFolder) : 0;
    const int64_t seconds = m.hasModify ? m.modifySeconds : 0;
    data->lastWriteTime = FileTimeFromUnix(seconds, 0);
    data->creationTime = data->lastWriteTime;
    data->lastAccessTime = data->lastWriteTime;
    const uint64_t size =
        m.hasSize && m.type != MlsdType::Folder ? static_cast<uint64_t>(m.size) : 0;
    data->sizeHigh = static_cast<uint32_t>(size >> 32);
    data->sizeLow = static_cast<uint32_t>(size);
    data->name = WideFromNarrow(m.name);
    *isLink = m.type == MlsdType::Link;
    *plainSize = m.type == MlsdType::File && m.hasSize ? m.size : -1;
    return true;
}

// Lists the current folder into path: by MLSD where the server offers it (FEAT is asked on a
// connection that has no features yet), else, or when the server refuses MLSD, by LIST.
FtpResult ListCurrentFolder(FtpConnection& c, const std::string& path, bool* machine) {
    if (c.features().empty()) {
        FtpResult asked = c.QueryFeatures();
        if (!asked) return asked;
    }
    *machine = c.HasFeature("MLST");
    if (*machine) {
        FtpResult listed = c.MachineListToFile(path);
        if (listed || listed.message[0] != '5' || !c.connected()) return listed;
        *machine = false;
    }
    return c.ListToFile(path);
}

}  // namespace

const std::string& RemoteListingFolder() {
    static std::once_flag made;
    std::call_once(made, [] {
        const char* tmp = std::getenv("TMPDIR");
        for (std::string base :
             {RuntimeFolder(), std::string(tmp ? tmp : ""), std::string("/tmp")}) {
            if (base.empty()) continue;
            // What killed runs left here goes first.
            RemoveStaleListingFolders(base);
            std::string pattern = ListingFolderPattern(base);
            if (mkdtemp(pattern.data())) {
                listingFolder = pattern;
                std::atexit(RemoveListingFolder);
                return;
            }
        }
    });
    return listingFolder;
}

// The next entry of the listing; 0 at its end (the listing file is gone then).
int ReadNextEntry(RemoteEnumeration* e, FindData* data) {
    if (!data || e->finished) return 0;
    if (!e->listing) {
        e->listing = std::fopen(e->listingPath.c_str(), "rbe");
        if (!e->listing) {
            FinishListing(e);
            return 0;
        }
    }
    for (;;) {
        const ssize_t read = getline(&e->line, &e->lineCapacity, e->listing);
        // A line past what an int counts is no entry of any listing.
        if (read < 0 || read > INT_MAX) {
            FinishListing(e);
            return 0;
        }
        const char* line = e->line;
        const int length = static_cast<int>(read);
        if (e->machine) {
            MlsdEntry m;
            bool isLink = false;
            int64_t plainSize = -1;
            if (!ParseMlsdLine(std::string_view(line, static_cast<size_t>(length)), &m) ||
                !FillFromMachineLine(m, data, &isLink, &plainSize))
                continue;
            e->lastWasLink = isLink;
            e->lastListedSize = plainSize;
            return 1;
        }
        if (!ParseListingLine(&e->entry, line, length, e->clock)) continue;
        FillFindData(e->entry, data);
        // "." is the folder itself: never handed out.
        if (data->name == u".") continue;
        e->lastWasLink = e->entry.isFolder && e->entry.isFile;
        const bool plainFile = e->entry.isFile && !e->entry.isFolder;
        e->lastListedSize =
            plainFile && e->entry.sizeKind && e->entry.sizeWide >= 0 ? e->entry.sizeWide : -1;
        return 1;
    }
}

namespace {

// FindFirst's work on the place's worker: the folder of pattern listed over c into a listing
// file of its own, and its first entry read.
SourceResult ListIntoEnumeration(Place& place, FtpConnection& c, const char16_t* pattern,
                                 FindData* data) {
    std::shared_ptr<RemoteEnumeration> e;
    try {
        e = std::make_shared<RemoteEnumeration>();
    } catch (const std::bad_alloc&) {
        return FailPlace(place, kCodeListFailed, "Out of memory error.", kInvalidFindHandle);
    }
    e->listingPath = NewListingPath();
    if (e->listingPath.empty()) {
        return FailPlace(place, kCodeListFailed, "Unable to create the listing file.\n",
                         kInvalidFindHandle);
    }

    std::u16string wide(pattern ? pattern : u"");
    std::string folder = ToServerPath(wide.c_str());
    if (const size_t star = folder.find('*'); star != std::string::npos) folder.resize(star);
    // A folder that did not convert, or that CWD cannot carry, must not turn into "CWD " (the
    // login folder would be listed in its place) or into a stale reply.
    const bool converted = !folder.empty() || wide.empty() || wide[0] == u'*';
    if (!converted || folder.size() > static_cast<size_t>(kFtpMaxFolderPath)) {
        return FailPlace(place, kCodeListFailed, "Path too long.\n", kInvalidFindHandle);
    }

    if (FtpResult entered = c.ChangeFolder(folder); !entered) {
        return FailPlace(place, kCodeListFailed, entered.message, kInvalidFindHandle);
    }
    const FtpResult listed = ListCurrentFolder(c, e->listingPath, &e->machine);
    if (listed) {
        (void)c.ChangeFolder("/");
        if (ReadNextEntry(e.get(), data)) {
            const FindHandle handle = enumerations.Add(e);
            if (handle != enumerations.kNoHandle) return handle;
            FinishListing(e.get());
            return FailPlace(place, kCodeListFailed, "Out of memory error.", kInvalidFindHandle);
        }
        // The listing came whole and held nothing but ".": an empty folder, no failure.
        FinishListing(e.get());
        return SourceResult::Failed(kErrorNoMoreFiles, kInvalidFindHandle);
    }
    FinishListing(e.get());
    // The listing's own failure is the reason, not the reply to the way back.
    (void)c.ChangeFolder("/");
    return FailPlace(place, kCodeListFailed, listed.message, kInvalidFindHandle);
}

}  // namespace

int RemoteFindNext(FindHandle handle, FindData* data) {
    std::shared_ptr<RemoteEnumeration> e = enumerations.Find(handle);
    return e ? ReadNextEntry(e.get(), data) : 0;
}

SourceResult RemoteFindFirst(const char16_t* pattern, FindData* data) {
    // Only an empty folder ends with "no more files"; every other way out is a failure.
    // No current place: no question, no reason.
    std::shared_ptr<Place> place = CurrentPlace();
    if (!place) return kInvalidFindHandle;
    // The listing is fetched on the place's worker; its result comes back with the call.
    SourceResult result(kInvalidFindHandle);
    bool ran = false;
    RunOnBrowsingConnection(*place, [&](RemoteSession& s) {
        ran = true;
        result = ListIntoEnumeration(*s.place, *s.connection(), pattern, data);
        return 1;
    });
    // A connection that did not come, or a cancel, said why on the place.
    return ran ? result : PlaceFailure(*place, kInvalidFindHandle);
}

int RemoteFindClose(FindHandle handle) {
    std::shared_ptr<RemoteEnumeration> e = enumerations.Remove(handle);
    if (!e) return 1;
    FinishListing(e.get());
    return 1;
}

bool RemoteEntryIsLink(FindHandle handle) {
    std::shared_ptr<RemoteEnumeration> e = enumerations.Find(handle);
    return e && e->lastWasLink;
}

int64_t RemoteEntryListedSize(FindHandle handle) {
    std::shared_ptr<RemoteEnumeration> e = enumerations.Find(handle);
    return e ? e->lastListedSize : -1;
}

std::string RemoteListingFile(FindHandle handle) {
    std::shared_ptr<RemoteEnumeration> e = enumerations.Find(handle);
    return e ? e->listingPath : std::string();
}

uintptr_t RemoteGetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                            uint32_t infoSize, uint32_t flags) {
    if (!path || !info) return 0;
    // A server entry is no file here: decide by the attributes the listing gave, never by a
    // local entry that happens to have the same path. The folder marker makes a folder.
    flags |= kInfoUseGivenAttributes;
    if (attributes & kAttrFolderMarker) attributes |= kAttrFolder;
    if (path[0] == u'/') {
        std::u16string copy(path);
        ToDeviceSeparators(copy.data());
        return RemoteGetFileInfo(copy.c_str(), attributes, info, infoSize, flags);
    }
    if (path[0] != 0 && path[1] == u'.') {
        // A name that begins with a dot: the display name of a real lookup, the rest by the
        // given attributes.
        EntryFileInfo(path, attributes, info, infoSize, flags & ~kInfoUseGivenAttributes);
        std::u16string displayName = std::move(info->displayName);
        uintptr_t result = EntryFileInfo(path, attributes, info, infoSize, flags);
        info->displayName = std::move(displayName);
        return result;
    }
    return EntryFileInfo(path, attributes, info, infoSize, flags);
}
