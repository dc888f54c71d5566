// The Queue source.
#include "queue/queue_source.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_commands.h"
#include "platform/handle_table.h"
#include "platform/wide_text.h"
#include "queue/operation_queue.h"
#include "queue/transfer_progress.h"
#include "resources/command_ids.h"

namespace {

// The source built last. The destructor compares against it to tell whether the queue's transfers
// are still its own.
FileSource* theQueueSource = nullptr;

// In the order of the kList* values, so a place index is the list's value less one: place 3 is
// kListFailed, which is 4. FindFirst, AddProgress and RetryFailed depend on this.
const char16_t* const kPlaceNames[] = {u"Pending Operations", u"Active Operations",
                                       u"Successful Operations", u"Failed Operations"};
constexpr int kPlaceCount = 4;

// An enumeration: the chosen list as it was at FindFirst, and the position in it.
struct QueueSnapshot {
    std::vector<FindData> rows;
    // Index of the row handed out last.
    size_t position = 0;
    bool outOfMemory = false;
};
// Holds each snapshot from FindFirst until FindClose. FindNext works on a shared pointer of its
// own, so a snapshot closed meanwhile lives until that call returns.
HandleTable<QueueSnapshot> snapshots;

// Runs under the queue's lock, so it only copies. An exception is turned into a flag here rather
// than passing through VisitQueueList, and the rows after it are skipped.
void AddRow(const QueueOperation& operation, void* context) {
    auto* snapshot = static_cast<QueueSnapshot*>(context);
    if (snapshot->outOfMemory) return;
    try {
        FindData row{};
        // The file times carry the operation's: creation is when it was queued, the other two when
        // it started, 0 while it is pending.
        row.creationTime = operation.queuedTime;
        row.lastAccessTime = operation.startedTime;
        row.lastWriteTime = operation.startedTime;
        row.name = operation.destinationPath;
        snapshot->rows.push_back(std::move(row));
    } catch (const std::bad_alloc&) {
        snapshot->outOfMemory = true;
    }
}

void TakeDestination(const QueueOperation& operation, void* context) {
    auto* destination = static_cast<std::u16string*>(context);
    if (destination->empty()) *destination = operation.destinationPath;
}

// Whether path is the row of the operation that runs now (rows carry their destination at
// the end of the path).
bool IsRunningOperation(const char16_t* path) {
    // The destination is copied out, so the comparison runs after the queue's lock is released.
    // With nothing active it stays empty and must be refused, as an empty ending would match any
    // path.
    std::u16string destination;
    VisitQueueList(kListActive, TakeDestination, &destination);
    if (destination.empty()) return false;
    const size_t length = WideLength(path);
    return length >= destination.size() &&
           std::u16string_view(path + length - destination.size()) == destination;
}

// In front of the running operation's name: its progress (the extension, when shown, follows
// the name).
void AddProgress(int place, const char16_t* path, FileInfo* info) {
    // Tested first, so rows of the other places never take the queue's lock for this. A progress
    // text of "40%" turns "a.zip" into "[40%] a.zip".
    if (place != kListActive - 1) return;
    const std::u16string progress = ProgressText(CurrentTransferProgress());
    if (progress.empty() || !IsRunningOperation(path)) return;
    info->displayName = u"[" + progress + u"] " + info->displayName;
}

}  // namespace

QueueSource::QueueSource(QueueTransfers& transfers) : transfers_(transfers) {
    capabilities = kQueueCapabilities;
    menuBarId = kBarQueue;
    ascending = 1;
    saveFolder = 1;
    theQueueSource = this;
    SetQueueTransfers(&transfers_);
    ReplaceSource(queueSource, this);
}

QueueSource::~QueueSource() {
    ForgetSource(this);
    // When a newer source has taken over, its transfers are the ones set and must stay.
    if (theQueueSource != this) return;
    SetQueueTransfers(nullptr);
    theQueueSource = nullptr;
}

// Moves between the sides: the copy, then the delete of what was copied (see
// EnqueueMoveOperation). Answers 0 when nothing could be queued.
SourceResult QueueSource::MoveFile(const char16_t* existing, const char16_t* newPath) {
    // The answer 1 means that the move is queued, not that anything has been copied yet.
    return EnqueueMoveOperation(kOperationCopyFile, existing, newPath);
}

SourceResult QueueSource::MoveFolder(const char16_t* existing, const char16_t* newPath) {
    return EnqueueMoveOperation(kOperationCopyFolder, existing, newPath);
}

SourceResult QueueSource::DeleteFile(const char16_t* path) {
    // A delete record keeps its path as the destination, which is also what its row shows.
    return EnqueueOperation(kOperationDelete, u"", path, kListPending);
}

SourceResult QueueSource::CopyFile(const char16_t* source, const char16_t* destination, int) {
    return EnqueueOperation(kOperationCopyFile, source, destination, kListPending);
}

SourceResult QueueSource::CopyFolder(const char16_t* source, const char16_t* destination, int,
                                     FolderItemDone) {
    // The item callback is not used, since the copy has not run when this returns.
    return EnqueueOperation(kOperationCopyFolder, source, destination, kListPending);
}

// The path is ignored: the selected place decides the list. It is loaded once, so the value
// checked is the value used. Place 2 visits list 3, the successful operations.
SourceResult QueueSource::FindFirst(const char16_t*, FindData* data) {
    int place = placeIndex.load();
    if (place < 0 || place >= kPlaceCount)
        return SourceResult::Failed(kErrorNoMoreFiles, kInvalidFindHandle);
    std::shared_ptr<QueueSnapshot> snapshot;
    try {
        snapshot = std::make_shared<QueueSnapshot>();
    } catch (const std::bad_alloc&) {
        return SourceResult::Failed(kErrorNotEnoughMemory, kInvalidFindHandle);
    }
    VisitQueueList(kListPending + place, AddRow, snapshot.get());
    // A snapshot cut short by lack of memory is given up whole rather than shown as a complete
    // list.
    if (snapshot->outOfMemory || snapshot->rows.empty()) {
        return SourceResult::Failed(
            snapshot->outOfMemory ? kErrorNotEnoughMemory : kErrorNoMoreFiles, kInvalidFindHandle);
    }
    *data = snapshot->rows[0];
    // The snapshot is moved away here, so the first row had to be copied before this line.
    const FindHandle handle = snapshots.Add(std::move(snapshot));
    if (handle == snapshots.kNoHandle)
        return SourceResult::Failed(kErrorNotEnoughMemory, kInvalidFindHandle);
    return handle;
}

SourceResult QueueSource::FindNext(FindHandle handle, FindData* data) {
    std::shared_ptr<QueueSnapshot> snapshot = snapshots.Find(handle);
    if (!snapshot) return SourceResult::Failed(kErrorInvalidHandle);
    // With 3 rows, FindFirst gives row 0 and two calls give rows 1 and 2. The next sets position
    // to 3, and further calls keep failing the same way.
    if (snapshot->position + 1 >= snapshot->rows.size()) {
        snapshot->position = snapshot->rows.size();
        return SourceResult::Failed(kErrorNoMoreFiles);
    }
    *data = snapshot->rows[++snapshot->position];
    return 1;
}

SourceResult QueueSource::FindClose(FindHandle handle) {
    if (!snapshots.Remove(handle)) return SourceResult::Failed(kErrorInvalidHandle);
    return 1;
}

// Rows get the icon and type of their destination's extension from the Device side. No
// row names an object to open: the destination may not exist yet, or be on the server.
uintptr_t QueueSource::GetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                                   uint32_t infoSize, uint32_t flags) {
    if (!path || !info) return 0;
    if (!(attributes & kAttrFolderMarker)) flags |= kInfoUseGivenAttributes;
    const uintptr_t result = transfers_.DeviceFileInfo(path, attributes, info, infoSize, flags);
    // Done after DeviceFileInfo because the progress goes in front of the name already in info.
    if (flags & kInfoDisplayName) AddProgress(placeIndex.load(), path, info);
    return result;
}

// The Queue has no folders.
std::u16string QueueSource::GetCurrentFolder() {
    return u"Queue";
}

bool QueueSource::HasPlaces() const {
    return true;
}
// The four places are fixed, so loading, saving and editing them have nothing to do and answer 1.
int QueueSource::LoadPlaces() {
    return 1;
}
int QueueSource::SavePlaces() {
    return 1;
}
int QueueSource::EditPlace(int) {
    return 1;
}

const char16_t* QueueSource::GetPlace(int index) {
    return index >= 0 && index < kPlaceCount ? kPlaceNames[index] : nullptr;
}

const char16_t* QueueSource::GetPlaceFilter(int) {
    return u"*";
}
int QueueSource::ShowOptions(DialogRequest*) {
    return 1;
}
int QueueSource::LoadOptions() {
    return 1;
}
int QueueSource::ClearFinished() {
    return ClearFinishedOperations();
}
// Only rows of Failed Operations are retried.
int QueueSource::RetryFailed(const char16_t* rowPath) {
    // Other places can show a row with the same destination, so the path alone does not tell that
    // a failed operation was meant.
    if (placeIndex.load() != kListFailed - 1) return 0;
    return RetryFailedOperation(rowPath);
}
