#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "browser/filter_match.h"
#include "browser/listing_internal.h"
#include "browser/listing_model.h"
#include "platform/diagnostics.h"
#include "platform/last_error.h"
#include "platform/ui_services.h"
#include "platform/wide_text.h"

namespace {

// "BrisvaneFileWorker": at most one listing runs; a listing that finds it taken leaves the
// work to the running one.
std::mutex listingLock;

// Listing threads are detached; this count lets shutdown and tests wait for them.
std::mutex runningMutex;
std::condition_variable runningChanged;
int runningListings = 0;

void ListingEnded() {
    std::lock_guard<std::mutex> lock(runningMutex);
    --runningListings;
    runningChanged.notify_all();
}

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// A folder text that ends in a separator, "..", and a separator names its parent's parent:
// cut it back, in the source's own storage, to the folder it names.
void ResolveParent(char16_t* folder) {
    const size_t length = WideLength(folder);
    if (length < 4 || !IsSeparator(folder[length - 1]) || folder[length - 2] != u'.' ||
        folder[length - 3] != u'.' || !IsSeparator(folder[length - 4]))
        return;
    size_t cut = length - 4;  // the separator in front of ".."
    for (size_t i = cut; i > 0; --i) {
        if (IsSeparator(folder[i - 1])) {
            cut = i - 1;
            break;
        }
    }
    folder[cut + 1] = 0;  // never above the first separator: "\..\" is "\"
}

// The row path for an entry of folder, or false when the entry cannot be addressed by one:
// a name holding a separator names another entry, and a path that does not fit would be cut
// into the path of another entry. The Queue's rows are operations named by their whole
// destination paths, so separators are theirs to have.
bool EntryPath(const char16_t* folder, const char16_t* name, bool namesArePaths, char16_t* path) {
    if (!name[0]) return false;
    for (const char16_t* p = name; *p && !namesArePaths; ++p) {
        if (IsSeparator(*p)) return false;
    }
    if (WideLength(folder) + WideLength(name) + 1 > kMaxPath) return false;
    WideCopy(path, folder, kMaxPath);
    WideAppend(path, name, kMaxPath);
    return true;
}

void AddParentRow(const char16_t* folder) {
    char16_t path[kMaxPath];
    WideCopy(path, folder, kMaxPath - 2);
    WideAppend(path, u"..", kMaxPath);
    AddFolderRow(path, 0, 0, 0);
}

void SkipEntry(const char16_t* name) {
    char16_t text[kMaxPath + 64];
    WideFormat(text, sizeof text / sizeof(char16_t), u"FTP:: listing skips the entry '%s'", name);
    DebugOutput(text);
}

enum class Outcome { kListed, kEmpty, kFailed, kCancelled };

// Produces the rows of the current folder.
Outcome Enumerate(FileSource* source) {
    const bool namesArePaths = source == &queueSource;
    char16_t none[1] = {0};
    char16_t* current = source->GetCurrentFolder ? source->GetCurrentFolder() : nullptr;
    if (!current) current = none;

    char16_t pattern[kMaxPath + 1];
    WideCopy(pattern, current, kMaxPath);
    WideAppend(pattern, u"*", kMaxPath + 1);
    ResolveParent(current);
    char16_t folder[kMaxPath];
    WideCopy(folder, current, kMaxPath);
    const size_t length = WideLength(folder);
    const bool showParent = source->showParent.load() != 0;

    if (length > 1 && showParent) AddParentRow(folder);

    FindData data{};
    SetLastErrorNumber(0);
    const FindHandle handle =
        source->FindFirst ? source->FindFirst(pattern, &data) : kInvalidFindHandle;
    if (handle == kInvalidFindHandle) {
        // A folder with no entries at all ends its enumeration at once with "no more files";
        // any other reason is a failure.
        if (source->FindFirst && GetLastErrorNumber() == kErrorNoMoreFiles) {
            SetPlaceholderText(u".. (No Files)");
            Ui().setItemCount(1, false);
            return Outcome::kEmpty;
        }
        // A failed folder still offers the way up.
        if (FolderCount() == 0 && length > 1) AddParentRow(folder);
        SetPlaceholderText(u".. (No Files Error)");
        return Outcome::kFailed;
    }

    char16_t filter[kMaxPath];
    const char16_t* placeFilter =
        source->GetPlaceFilter ? source->GetPlaceFilter(source->placeIndex.load()) : nullptr;
    WideCopy(filter, placeFilter ? placeFilter : u"*", kMaxPath);
    const uint32_t showFiles = source->showFiles.load();

    bool addedEntry = false;
    char16_t path[kMaxPath];
    do {
        if (cancelListing.load()) {
            if (source->FindClose) source->FindClose(handle);
            return Outcome::kCancelled;
        }
        data.name[kMaxPath - 1] = 0;
        if (data.attributes & kAttrFolder) {
            if (WideEqual(data.name, u"..")) continue;
            if (!EntryPath(folder, data.name, namesArePaths, path)) {
                SkipEntry(data.name);
                continue;
            }
            AddEntryRow(true, path, data);
            addedEntry = true;
        } else {
            if (!FilterMatches(filter, data.name)) continue;
            if (!ShowFilesAllows(showFiles, data.attributes)) continue;
            if (!EntryPath(folder, data.name, namesArePaths, path)) {
                SkipEntry(data.name);
                continue;
            }
            AddEntryRow(false, path, data);
            addedEntry = true;
        }
    } while (source->FindNext && source->FindNext(handle, &data));
    if (source->FindClose) source->FindClose(handle);

    if (!addedEntry) {
        SetPlaceholderText(u".. (No Files)");
        Ui().setItemCount(1, false);
        return Outcome::kEmpty;
    }
    return Outcome::kListed;
}

void ListingThread() {
    if (!listingLock.try_lock()) {
        cancelListing = true;
        // The running listing may have ended between the two steps, before it could see the
        // flag; then this one does the work itself.
        if (!listingLock.try_lock()) {
            ListingEnded();
            return;
        }
    }
    cancelListing = false;
    ClearRows();
    Ui().setItemCount(0, false);
    UpdateTitle();

    FileSource* source = currentSource.load();
    Ui().setWaitCursor(true);
    const Outcome outcome = source ? Enumerate(source) : Outcome::kFailed;
    SettleRowOrder();
    Ui().setWaitCursor(false);

    Ui().setItemCount(FolderCount() + FileCount(), false);
    UpdateTitle();
    if (FolderCount() == 0 && FileCount() == 0) {
        // Nothing at all, not even a ".." row: a failure shows the source's reason, if it has
        // one; an empty folder keeps its placeholder.
        const char16_t* error = outcome == Outcome::kFailed && source && source->GetErrorText
                                    ? source->GetErrorText()
                                    : nullptr;
        if (error && error[0]) SetPlaceholderText(error);
        CountPlaceholderRow();
        Ui().setItemCount(1, false);
        // The move is posted: asking whether the place list has the focus now would read
        // the state from before it, so the empty listing decides without asking.
        Ui().focusPlaceList();
    } else if (!Ui().placeListHasFocus()) {
        Ui().focusListView();
    }
    FollowRememberedRow();

    listingLock.unlock();
    if (cancelListing.load()) RequestListing();  // a request came while this one ran
    ListingEnded();
}

}  // namespace

void RequestListing() {
    cancelListing = true;
    {
        std::lock_guard<std::mutex> lock(runningMutex);
        ++runningListings;
    }
    try {
        std::thread(ListingThread).detach();
    } catch (const std::system_error& error) {
        ConsolePrintf("listing thread not started: %s\n", error.what());
        ListingEnded();
    }
}

void WaitForListingsToEnd() {
    std::unique_lock<std::mutex> lock(runningMutex);
    runningChanged.wait(lock, [] { return runningListings == 0; });
}
