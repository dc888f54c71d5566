// The worker thread: takes the pending operations in order of arrival and runs them one at a
// time through the transfers the Queue source was given; ends by itself after a stretch of
// idleness.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <system_error>
#include <thread>

#include "browser/file_source.h"
#include "platform/wide_text.h"
#include "queue/queue_state.h"
#include "queue/queue_transfers.h"
#include "queue/queued_delete.h"
#include "queue/transfer_progress.h"

namespace {

thread_local bool isQueueWorker = false;
std::atomic<void (*)()> idleHook{nullptr};

void RunIdleHook() {
    if (void (*hook)() = idleHook.load()) hook();
}

// One step below normal priority, so that the browser stays responsive during transfers.
// Linux keeps a nice value per thread; raising it needs no privilege. Should the call fail,
// the worker simply runs at the normal priority.
void LowerOwnPriority() {
    pid_t self = gettid();
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(self));
    if (nice == -1 && errno != 0) return;
    setpriority(PRIO_PROCESS, static_cast<id_t>(self), nice + 1);
}

// What the worker needs of a record while it runs, copied under the lock so that the record
// itself is only touched under the lock (the Queue view reads it concurrently).
struct TakenOperation {
    int32_t kind;
    int32_t copiedKind;
    bool retried;
    std::u16string source;
    std::u16string destination;
};

// Each item of a folder copy becomes a finished record of its own, in the list its result
// names. The worker is the only one to file them.
void FileFolderItem(const char16_t* from, const char16_t* to, bool copied) {
    EnqueueOperation(kOperationCopyFile, from, to, copied ? kListSuccessful : kListFailed);
}

int32_t CopyFailed(QueueTransfers* transfers, const SourceResult& failure,
                   const char16_t* operationText) {
    // The box is shown from this thread.
    if (transfers) transfers->ReportError(failure, operationText);
    return kOperationFailed;
}

int32_t RunOperation(const TakenOperation& op, bool mayDelete) {
    QueueTransfers* transfers = CurrentQueueTransfers();
    switch (op.kind) {
        case kOperationCopyFile: {
            // A retried copy goes on from the partial file an earlier try left.
            const int flag = 1 | (op.retried ? kCopyContinuePartial : 0);
            if (!transfers) return kOperationFailed;
            const SourceResult copied =
                transfers->CopyFile(op.source.c_str(), op.destination.c_str(), flag);
            if (copied) return kOperationSucceeded;
            return CopyFailed(transfers, copied, u"Copy File Error");
        }
        case kOperationCopyFolder: {
            if (!transfers) return kOperationFailed;
            const SourceResult copied =
                transfers->CopyFolder(op.source.c_str(), op.destination.c_str(), 1, FileFolderItem);
            if (copied) return kOperationSucceeded;
            return CopyFailed(transfers, copied, u"Copy Folder Error");
        }
        case kOperationDelete:
            // A move whose copy failed keeps its source: that may be the only copy.
            if (!mayDelete) return kOperationFailed;
            return RunQueuedDelete(op.destination.c_str(), op.copiedKind) ? kOperationSucceeded
                                                                          : kOperationFailed;
        default:
            return kOperationFailed;
    }
}

void WorkerMain(QueueState& q) {
    isQueueWorker = true;
    LowerOwnPriority();
    std::unique_lock<std::mutex> guard(q.lock);
    bool ranSinceIdle = false;
    for (;;) {
        // Work left from before (several records queued on one signal) starts at once.
        if (q.lists[0].empty()) {
            int wait = q.waitMs;
            guard.unlock();
            q.wakeUp.Wait(wait);
            guard.lock();
        }

        auto nextPending = [&q] { return q.lists[0].empty() ? nullptr : q.lists[0].front().get(); };
        QueueOperation* record = nextPending();
        if (!record && ranSinceIdle) {
            // Run dry: no next item will use what the last one kept. Nothing may wait here
            // (the hook quits without waiting for the server's answer).
            ranSinceIdle = false;
            guard.unlock();
            RunIdleHook();
            guard.lock();
            record = nextPending();
        }
        if (!record) {
            if (!q.stopRequested) {
                q.waitMs += q.timing.waitStepMs;
                if (q.waitMs <= q.timing.idleLimitMs) continue;
            }
            // Pending was checked under this same hold of the lock, so nothing queued now
            // can be missed: the next enqueue sees the mark clear, joins this thread and
            // starts a new worker.
            q.workerRunning = false;
            q.changed.notify_all();
            return;
        }

        q.waitMs = q.timing.firstWaitMs;
        MoveRecord(q.lists[0], q.lists[1], record);
        record->startedTime = CurrentFileTime();
        record->state = kOperationActive;
        ++q.changes;
        ranSinceIdle = true;
        TakenOperation op{};
        op.kind = record->kind;
        op.copiedKind = record->copiedKind;
        op.retried = record->retried != 0;
        op.source = record->sourcePath;
        op.destination = record->destinationPath;
        uint64_t sequence = record->sequence;
        bool mayDelete = record->afterCopy == 0 ||
                         (q.lastSequence == record->afterCopy &&
                          q.lastState == kOperationSucceeded && q.lastItemFailures == 0);
        uint64_t failedBefore = q.failedInsertions;
        guard.unlock();

        int32_t state = RunOperation(op, mayDelete);
        EndTransferProgress();
        uint64_t finished = CurrentFileTime();

        guard.lock();
        record->state = state;
        record->finishedTime = finished;
        MoveRecord(q.lists[1], q.lists[state == kOperationSucceeded ? 2 : 3], record);
        q.lastSequence = sequence;
        q.lastState = state;
        // A folder copy may succeed while some of its items failed (declined, or failed
        // subfolders); the move's delete must not run then either.
        q.lastItemFailures = q.failedInsertions - failedBefore;
        ++q.changes;
        q.changed.notify_all();
    }
}

}  // namespace

bool OnQueueWorkerThread() {
    return isQueueWorker;
}

void SetQueueIdleHook(void (*hook)()) {
    idleHook.store(hook);
}

bool StartQueueWorker(QueueState& q, std::thread* ended) {
    try {
        std::thread started(WorkerMain, std::ref(q));
        *ended = std::move(q.worker);
        q.worker = std::move(started);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}
