#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "browser/filter_match.h"
#include "browser/listing_internal.h"
#include "browser/listing_model.h"
#include "platform/cancel_token.h"
#include "platform/diagnostics.h"
#include "platform/last_error.h"
#include "platform/ui_services.h"
#include "platform/wide_format.h"
#include "platform/wide_text.h"

void (*abortListingHook)(CancelToken& listing) = nullptr;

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

// What a listing lists: taken by the requesting thread, read by the listing thread.
struct ListingRequest {
    FileSource* source = nullptr;
    std::u16string pattern;  // the folder as it was set, followed by "*"
    std::u16string folder;   // the folder with a trailing "..\" resolved
    std::u16string filter;   // the place's match pattern, "*" when it has none
    int32_t placeIndex = 0;
};
std::mutex requestMutex;
ListingRequest latestRequest;  // guarded by requestMutex
// The listing that holds the listing lock: its thread and what it lists (guarded by
// requestMutex; no thread while none runs).
std::shared_ptr<CancelToken> runningToken;
FileSource* runningSource = nullptr;
int32_t runningPlace = 0;

thread_local bool onListingThread = false;

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// A folder text that ends in a separator, "..", and a separator names its parent's parent:
// cut it back to the folder it names. False when there was nothing to cut.
bool ResolveParent(std::u16string& folder) {
    const size_t length = folder.size();
    if (length < 4 || !IsSeparator(folder[length - 1]) || folder[length - 2] != u'.' ||
        folder[length - 3] != u'.' || !IsSeparator(folder[length - 4]))
        return false;
    size_t cut = length - 4;  // the separator in front of ".."
    for (size_t i = cut; i > 0; --i) {
        if (IsSeparator(folder[i - 1])) {
            cut = i - 1;
            break;
        }
    }
    folder.resize(cut + 1);  // never above the first separator: "\..\" is "\"
    return true;
}

// On the requesting thread: the listing's copy of the current source's state. A folder that
// names its parent's parent is stored back in its resolved form.
void TakeRequest() {
    ListingRequest request;
    FileSource* source = currentSource.load();
    request.source = source;
    if (source) {
        // An index that names no place lists place 0 and goes back to it.
        if (source->HasPlaces() && source->placeIndex.load() != 0 &&
            !source->GetPlace(source->placeIndex.load()))
            source->placeIndex = 0;
        std::u16string folder = source->GetCurrentFolder();
        request.pattern = folder + u'*';
        if (ResolveParent(folder)) source->SetCurrentFolder(folder.c_str());
        request.folder = std::move(folder);
        const char16_t* filter = source->GetPlaceFilter(source->placeIndex.load());
        request.filter = filter ? filter : u"*";
        request.placeIndex = source->placeIndex.load();
    }
    std::lock_guard<std::mutex> hold(requestMutex);
    latestRequest = std::move(request);
    // A running listing of another view or place would keep this one waiting for as long as
    // its server takes: its network wait is cut short.
    if (runningToken && abortListingHook &&
        (runningSource != latestRequest.source || runningPlace != latestRequest.placeIndex))
        abortListingHook(*runningToken);
}

// The row path for an entry of folder, or false when the entry cannot be addressed by one:
// a name holding a separator names another entry. The Queue's rows are operations named by
// their whole destination paths, so separators are theirs to have.
bool EntryPath(const std::u16string& folder, const std::u16string& name, bool namesArePaths,
               std::u16string& path) {
    if (name.empty()) return false;
    if (!namesArePaths && name.find_first_of(u"\\/") != std::u16string::npos) return false;
    path.assign(folder).append(name);
    return true;
}

void AddParentRow(const std::u16string& folder) {
    AddFolderRow((folder + u"..").c_str(), 0, 0, 0);
}

void SkipEntry(const std::u16string& name) {
    DebugOutput(FormattedWide(u"FTP:: listing skips the entry '{}'", name.c_str()).c_str());
}

enum class Outcome { kListed, kEmpty, kFailed, kCancelled };

// Produces the rows of the requested folder.
Outcome Enumerate(const ListingRequest& request) {
    FileSource* source = request.source;
    const bool namesArePaths = SourceCan(source, kSourceRowsArePaths);
    const char16_t* pattern = request.pattern.c_str();
    const std::u16string& folder = request.folder;
    const size_t length = folder.size();
    const bool showParent = source->showParent.load() != 0;

    if (length > 1 && showParent) AddParentRow(folder);

    FindData data{};
    SetLastErrorNumber(0);
    const FindHandle handle = source->FindFirst(pattern, &data);
    if (handle == kInvalidFindHandle) {
        // A folder with no entries at all ends its enumeration at once with "no more files";
        // any other reason is a failure.
        if (GetLastErrorNumber() == kErrorNoMoreFiles) {
            SetPlaceholderText(u".. (No Files)");
            Ui().setItemCount(1, false);
            return Outcome::kEmpty;
        }
        // A failed folder still offers the way up.
        if (FolderCount() == 0 && length > 1) AddParentRow(folder);
        SetPlaceholderText(u".. (No Files Error)");
        return Outcome::kFailed;
    }

    const char16_t* filter = request.filter.c_str();
    const uint32_t showFiles = source->showFiles.load();

    bool addedEntry = false;
    std::u16string path;
    do {
        if (cancelListing.load()) {
            source->FindClose(handle);
            return Outcome::kCancelled;
        }
        if (data.attributes & kAttrFolder) {
            if (data.name == u"..") continue;
            if (!EntryPath(folder, data.name, namesArePaths, path)) {
                SkipEntry(data.name);
                continue;
            }
            AddEntryRow(true, path.c_str(), data);
            addedEntry = true;
        } else {
            if (!FilterMatches(filter, data.name.c_str())) continue;
            if (!ShowFilesAllows(showFiles, data.attributes)) continue;
            if (!EntryPath(folder, data.name, namesArePaths, path)) {
                SkipEntry(data.name);
                continue;
            }
            AddEntryRow(false, path.c_str(), data);
            addedEntry = true;
        }
    } while (source->FindNext(handle, &data));
    source->FindClose(handle);

    if (!addedEntry) {
        SetPlaceholderText(u".. (No Files)");
        Ui().setItemCount(1, false);
        return Outcome::kEmpty;
    }
    return Outcome::kListed;
}

void ListingThread() {
    onListingThread = true;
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
    // The listing's network waits can be cut short by a later request (see TakeRequest).
    auto token = std::make_shared<CancelToken>();
    CancelScope scope(token);
    ListingRequest request;
    {
        std::lock_guard<std::mutex> hold(requestMutex);
        request = latestRequest;
        runningToken = token;
        runningSource = request.source;
        runningPlace = request.placeIndex;
    }
    FileSource* source = request.source;
    ClearRows();
    Ui().setItemCount(0, false);
    UpdateTitle(source, request.folder.c_str(), request.filter.c_str());

    Ui().setWaitCursor(true);
    const Outcome outcome = source ? Enumerate(request) : Outcome::kFailed;
    SettleRowOrder();
    Ui().setWaitCursor(false);

    Ui().setItemCount(FolderCount() + FileCount(), false);
    UpdateTitle(source, request.folder.c_str(), request.filter.c_str());
    if (FolderCount() == 0 && FileCount() == 0) {
        // Nothing at all, not even a ".." row: a failure shows the source's reason, if it has
        // one; an empty folder keeps its placeholder.
        const char16_t* error =
            outcome == Outcome::kFailed && source ? source->GetErrorText() : nullptr;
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

    {
        std::lock_guard<std::mutex> hold(requestMutex);
        runningToken.reset();
        runningSource = nullptr;
    }
    listingLock.unlock();
    if (cancelListing.load()) RequestListing();  // a request came while this one ran
    ListingEnded();
}

}  // namespace

void RequestListing() {
    // A listing that asks again (it was cancelled while it ran) lists the latest request.
    if (!onListingThread) TakeRequest();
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

bool WaitForListingsToEnd(int timeoutMs) {
    std::unique_lock<std::mutex> lock(runningMutex);
    return runningChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [] { return runningListings == 0; });
}

FileSource* RunningListingSource() {
    std::lock_guard<std::mutex> hold(requestMutex);
    return runningToken ? runningSource : nullptr;
}

void CancelRunningListing() {
    std::lock_guard<std::mutex> hold(requestMutex);
    if (runningToken && abortListingHook) abortListingHook(*runningToken);
}
