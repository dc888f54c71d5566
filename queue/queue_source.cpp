// The Queue source's slots.
#include "queue/queue_source.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_commands.h"
#include "platform/handle_table.h"
#include "platform/last_error.h"
#include "platform/wide_text.h"
#include "queue/operation_queue.h"
#include "queue/transfer_progress.h"
#include "resources/command_ids.h"

namespace {

FileSource* theQueueSource = nullptr;

const char16_t* const kPlaceNames[] = {u"Pending Operations", u"Active Operations",
                                       u"Successful Operations", u"Failed Operations"};
constexpr int kPlaceCount = 4;

// An enumeration: the chosen list as it was at FindFirst, and the position in it.
struct QueueSnapshot {
    std::vector<FindData> rows;
    size_t position = 0;
    bool outOfMemory = false;
};
HandleTable<QueueSnapshot> snapshots;

void AddRow(const QueueOperation& operation, void* context) {
    auto* snapshot = static_cast<QueueSnapshot*>(context);
    if (snapshot->outOfMemory) return;
    try {
        FindData row{};
        row.creationTime = operation.queuedTime;
        row.lastAccessTime = operation.startedTime;
        row.lastWriteTime = operation.startedTime;
        row.name = operation.destinationPath;
        snapshot->rows.push_back(std::move(row));
    } catch (const std::bad_alloc&) {
        snapshot->outOfMemory = true;
    }
}

// Moves between the sides: the copy, then the delete of what was copied (see
// EnqueueMoveOperation). Answers 0 when nothing could be queued.
int MoveFile(const char16_t* existing, const char16_t* newPath) {
    return EnqueueMoveOperation(kOperationCopyFile, existing, newPath);
}

int MoveFolder(const char16_t* existing, const char16_t* newPath) {
    return EnqueueMoveOperation(kOperationCopyFolder, existing, newPath);
}

int DeleteFile(const char16_t* path) {
    return EnqueueOperation(kOperationDelete, u"", path, kListPending);
}

int RemoveFolder(const char16_t*) {
    return 0;
}

int CopyFile(const char16_t* source, const char16_t* destination, int) {
    return EnqueueOperation(kOperationCopyFile, source, destination, kListPending);
}

int CopyFolder(const char16_t* source, const char16_t* destination, int, FolderItemDone) {
    return EnqueueOperation(kOperationCopyFolder, source, destination, kListPending);
}

int GetAttributes(const char16_t*, int, FindData*) {
    return 0;
}

int CreateFolder(const char16_t*, void*) {
    return 0;
}

FindHandle FindFirst(const char16_t*, FindData* data) {
    int place = theQueueSource ? theQueueSource->placeIndex.load() : 0;
    if (place < 0 || place >= kPlaceCount) {
        SetLastErrorNumber(kErrorNoMoreFiles);
        return kInvalidFindHandle;
    }
    std::shared_ptr<QueueSnapshot> snapshot;
    try {
        snapshot = std::make_shared<QueueSnapshot>();
    } catch (const std::bad_alloc&) {
        SetLastErrorNumber(kErrorNotEnoughMemory);
        return kInvalidFindHandle;
    }
    VisitQueueList(kListPending + place, AddRow, snapshot.get());
    if (snapshot->outOfMemory || snapshot->rows.empty()) {
        SetLastErrorNumber(snapshot->outOfMemory ? kErrorNotEnoughMemory : kErrorNoMoreFiles);
        return kInvalidFindHandle;
    }
    *data = snapshot->rows[0];
    const FindHandle handle = snapshots.Add(std::move(snapshot));
    if (handle == snapshots.kNoHandle) SetLastErrorNumber(kErrorNotEnoughMemory);
    return handle;
}

int FindNext(FindHandle handle, FindData* data) {
    std::shared_ptr<QueueSnapshot> snapshot = snapshots.Find(handle);
    if (!snapshot) {
        SetLastErrorNumber(kErrorInvalidHandle);
        return 0;
    }
    if (snapshot->position + 1 >= snapshot->rows.size()) {
        snapshot->position = snapshot->rows.size();
        SetLastErrorNumber(kErrorNoMoreFiles);
        return 0;
    }
    *data = snapshot->rows[++snapshot->position];
    return 1;
}

int FindClose(FindHandle handle) {
    if (!snapshots.Remove(handle)) {
        SetLastErrorNumber(kErrorInvalidHandle);
        return 0;
    }
    return 1;
}

void TakeDestination(const QueueOperation& operation, void* context) {
    auto* destination = static_cast<std::u16string*>(context);
    if (destination->empty()) *destination = operation.destinationPath;
}

// Whether path is the row of the operation that runs now (rows carry their destination at
// the end of the path).
bool IsRunningOperation(const char16_t* path) {
    std::u16string destination;
    VisitQueueList(kListActive, TakeDestination, &destination);
    if (destination.empty()) return false;
    const size_t length = WideLength(path);
    return length >= destination.size() &&
           std::u16string_view(path + length - destination.size()) == destination;
}

// In front of the running operation's name: its progress (the extension, when shown, follows
// the name).
void AddProgress(const char16_t* path, FileInfo* info) {
    if (!theQueueSource || theQueueSource->placeIndex.load() != kListActive - 1) return;
    const std::u16string progress = ProgressText(CurrentTransferProgress());
    if (progress.empty() || !IsRunningOperation(path)) return;
    info->displayName = u"[" + progress + u"] " + info->displayName;
}

// Rows get the icon and type of their destination's extension from the Device source. No
// row names an object to open: the destination may not exist yet, or be on the server.
uintptr_t GetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info, uint32_t infoSize,
                      uint32_t flags) {
    if (!deviceSource.GetFileInfo || !path || !info) return 0;
    if (!(attributes & kAttrFolderMarker)) flags |= kInfoUseGivenAttributes;
    const uintptr_t result = deviceSource.GetFileInfo(path, attributes, info, infoSize, flags);
    if (flags & kInfoDisplayName) AddProgress(path, info);
    return result;
}

// The Queue has no folders.
std::u16string GetCurrentFolder() {
    return u"Queue";
}

int SetCurrentFolder(const char16_t*) {
    return 0;
}
int DoNothing() {
    return 1;
}
int EditPlace(int) {
    return 1;
}
int DeletePlace(int) {
    return 0;
}

const char16_t* GetPlace(int index) {
    return index >= 0 && index < kPlaceCount ? kPlaceNames[index] : nullptr;
}

const char16_t* GetPlaceFilter(int) {
    return u"*";
}
int ShowOptions(DialogRequest*) {
    return 1;
}

// Retry from the browser: only rows of Failed Operations are retried.
int RetryRow(FileSource* source, const char16_t* rowPath) {
    if (!theQueueSource || source != theQueueSource ||
        theQueueSource->placeIndex.load() != kListFailed - 1)
        return 0;
    return RetryFailedOperation(rowPath);
}

}  // namespace

int BuildQueueSource(FileSource* source) {
    ClearFileSource(source);
    source->MoveFile = MoveFile;
    source->DeleteFile = DeleteFile;
    source->RemoveFolder = RemoveFolder;
    source->CopyFile = CopyFile;
    source->CopyFolder = CopyFolder;
    source->GetAttributes = GetAttributes;
    source->CreateFolder = CreateFolder;
    source->FindFirst = FindFirst;
    source->FindNext = FindNext;
    source->FindClose = FindClose;
    source->GetFileInfo = GetFileInfo;
    source->GetCurrentFolder = GetCurrentFolder;
    source->SetCurrentFolder = SetCurrentFolder;
    source->LoadPlaces = DoNothing;
    source->SavePlaces = DoNothing;
    source->EditPlace = EditPlace;
    source->DeletePlace = DeletePlace;
    source->GetPlace = GetPlace;
    source->GetPlaceFilter = GetPlaceFilter;
    source->ShowOptions = ShowOptions;
    source->LoadOptions = DoNothing;
    source->MoveFolder = MoveFolder;
    source->ClearFinished = ClearFinishedOperations;
    // ReportError and GetErrorText stay empty: queued work reports through the Remote source.
    source->capabilities = kQueueCapabilities;
    source->menuBarId = kBarQueue;
    source->placeIndex = 0;
    source->sortKey = 0;
    source->ascending = 1;
    source->saveFolder = 1;
    theQueueSource = source;
    retryHook = RetryRow;
    return 1;
}
