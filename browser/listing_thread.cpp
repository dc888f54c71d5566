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

namespace {

thread_local bool onListingThread = false;

// Runs the listings on one owned thread, one at a time. A request while a listing runs
// cancels it and is taken up by the same thread as soon as it stops; the thread ends when no
// request is left, and the next request starts a new one after joining the old.
class ListingRunner {
public:
    ~ListingRunner() { Join(); }

    // Marks a request and makes sure a thread takes it up.
    void Request(void (*list)());
    // Waits until no request is pending and no listing runs, at most timeoutMs (negative: no
    // limit). The ended thread is joined. False when a listing still runs.
    bool WaitIdle(int timeoutMs);

private:
    void Run(void (*list)());
    void Join();

    std::mutex mutex_;
    std::condition_variable idle_;
    bool pending_ = false;  // guarded by mutex_
    bool running_ = false;  // guarded by mutex_: the thread has work or is taking it up
    std::thread thread_;    // guarded by mutex_
};

void ListingRunner::Request(void (*list)()) {
    std::unique_lock<std::mutex> hold(mutex_);
    pending_ = true;
    cancelListing = true;
    if (running_) return;
    // An earlier thread that ran out of work has let go of the lock for good: it only
    // returns, so joining it here is short.
    if (thread_.joinable()) thread_.join();
    try {
        thread_ = std::thread(&ListingRunner::Run, this, list);
        running_ = true;
    } catch (const std::system_error& error) {
        pending_ = false;
        ConsolePrintf("listing thread not started: %s\n", error.what());
        idle_.notify_all();
    }
}

void ListingRunner::Run(void (*list)()) {
    onListingThread = true;
    std::unique_lock<std::mutex> hold(mutex_);
    while (pending_) {
        pending_ = false;
        // Cleared under the same lock a request sets it with: a request that comes while
        // this listing runs is never lost.
        cancelListing = false;
        hold.unlock();
        list();
        hold.lock();
    }
    running_ = false;
    idle_.notify_all();
}

bool ListingRunner::WaitIdle(int timeoutMs) {
    std::unique_lock<std::mutex> hold(mutex_);
    auto idle = [this] { return !running_; };
    if (timeoutMs < 0)
        idle_.wait(hold, idle);
    else if (!idle_.wait_for(hold, std::chrono::milliseconds(timeoutMs), idle))
        return false;
    if (thread_.joinable()) thread_.join();
    return true;
}

void ListingRunner::Join() {
    WaitIdle(-1);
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

// On the requesting thread: the listing's copy of the state of source (the one the browser
// shows). A folder that names its parent's parent is stored back in its resolved form.
void TakeRequest(FileSource* source) {
    ListingRequest request;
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
    if (runningToken && runningSource &&
        (runningSource != latestRequest.source || runningPlace != latestRequest.placeIndex))
        runningSource->CancelListing(*runningToken);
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

void AddParentRow(FileSource* source, const std::u16string& folder) {
    AddFolderRow(source, (folder + u"..").c_str(), 0, 0, 0);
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

    if (length > 1 && showParent) AddParentRow(source, folder);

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
        if (FolderCount() == 0 && length > 1) AddParentRow(source, folder);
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
            AddEntryRow(source, true, path.c_str(), data);
            addedEntry = true;
        } else {
            if (!FilterMatches(filter, data.name.c_str())) continue;
            if (!ShowFilesAllows(showFiles, data.attributes)) continue;
            if (!EntryPath(folder, data.name, namesArePaths, path)) {
                SkipEntry(data.name);
                continue;
            }
            AddEntryRow(source, false, path.c_str(), data);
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

// One listing of the latest request, on the runner's thread.
void ListLatest() {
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
    SettleRowOrder(source);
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
}

ListingRunner runner;  // after everything its thread reads, so it goes first at exit

}  // namespace

void RequestListing(FileSource* source) {
    // A listing that asks again lists the latest request as it stands.
    if (!onListingThread) TakeRequest(source);
    runner.Request(ListLatest);
}

void WaitForListingsToEnd() {
    runner.WaitIdle(-1);
}

bool WaitForListingsToEnd(int timeoutMs) {
    return runner.WaitIdle(timeoutMs < 0 ? 0 : timeoutMs);
}

FileSource* RunningListingSource() {
    std::lock_guard<std::mutex> hold(requestMutex);
    return runningToken ? runningSource : nullptr;
}

void CancelRunningListing() {
    std::lock_guard<std::mutex> hold(requestMutex);
    if (runningToken && runningSource) runningSource->CancelListing(*runningToken);
}
