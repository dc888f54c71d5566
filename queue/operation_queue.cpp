// The queue's lists, their lock and the calls that add, clear and stop.
#include "queue/operation_queue.h"

#include <chrono>
#include <new>
#include <string_view>

#include "platform/diagnostics.h"
#include "platform/wide_text.h"
#include "queue/queue_state.h"

void AutoResetEvent::Set() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        set_ = true;
    }
    signalled_.notify_one();
}

bool AutoResetEvent::Wait(int timeoutMs) {
    std::unique_lock<std::mutex> guard(mutex_);
    bool got = signalled_.wait_for(guard, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                   [this] { return set_; });
    set_ = false;
    return got;
}

QueueState& Queue() {
    // Deliberately never freed: see the header.
    static QueueState* state = new QueueState;
    return *state;
}

int ListIndex(int list) {
    switch (list) {
        case kListActive:
            return 1;
        case kListSuccessful:
            return 2;
        case kListFailed:
            return 3;
        default:
            return 0;
    }
}

void AppendRecord(OperationList& list, QueueOperation* record) {
    record->next = nullptr;
    if (list.tail)
        list.tail->next = record;
    else
        list.head = record;
    list.tail = record;
}

bool UnlinkRecord(OperationList& list, QueueOperation* record) {
    QueueOperation* previous = nullptr;
    for (QueueOperation* at = list.head; at; previous = at, at = at->next) {
        if (at != record) continue;
        if (previous)
            previous->next = at->next;
        else
            list.head = at->next;
        if (list.tail == at) list.tail = previous;
        at->next = nullptr;
        return true;
    }
    return false;
}

void FreeList(OperationList& list) {
    QueueOperation* at = list.head;
    while (at) {
        QueueOperation* next = at->next;
        delete at;
        at = next;
    }
    list.head = list.tail = nullptr;
}

uint64_t CurrentFileTime() {
    // 100-ns units between 1601-01-01 and 1970-01-01.
    constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto units = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return kUnixEpochAsFileTime + static_cast<uint64_t>(units);
}

namespace {

QueueOperation* MakeRecord(int kind, const char16_t* source, const char16_t* destination) {
    auto* record = new (std::nothrow) QueueOperation{};
    if (!record) return nullptr;
    record->kind = kind;
    record->state = kOperationPending;
    try {
        record->sourcePath = source ? source : u"";
        record->destinationPath = destination ? destination : u"";
    } catch (const std::bad_alloc&) {
        delete record;
        return nullptr;
    }
    record->queuedTime = CurrentFileTime();
    return record;
}

// Links the records (already made) into list under the lock and wakes or starts the worker.
int LinkRecords(QueueOperation* const* records, int count, int list) {
    QueueState& q = Queue();
    int index = ListIndex(list);
    {
        std::lock_guard<std::mutex> guard(q.lock);
        // A record filed straight into another list takes that list's state, so that state
        // and list never disagree.
        static constexpr int32_t kStateOfList[4] = {kOperationPending, kOperationActive,
                                                    kOperationSucceeded, kOperationFailed};
        for (int i = 0; i < count; ++i) {
            records[i]->sequence = q.nextSequence++;
            records[i]->state = kStateOfList[index];
            AppendRecord(q.lists[index], records[i]);
            if (index == 3) ++q.failedInsertions;
        }
        if (count == 2) records[1]->afterCopy = records[0]->sequence;
        ++q.changes;
        q.everQueued = true;
        // Only pending work needs a worker: records filed straight into another list are
        // never run.
        if (index == 0 && !q.workerRunning) {
            q.workerRunning = true;
            q.stopRequested = false;
            q.waitMs = q.timing.firstWaitMs;
            if (!StartQueueWorker()) {
                q.workerRunning = false;
                for (int i = 0; i < count; ++i) UnlinkRecord(q.lists[index], records[i]);
                for (int i = 0; i < count; ++i) delete records[i];
                DebugOutput(u"FTP:: unable to start the queue worker");
                return 0;
            }
            ++q.workerStarts;
        }
    }
    // Records filed straight into a finished list give the worker nothing to do.
    if (index == 0) q.wakeUp.Set();
    return 1;
}

}  // namespace

int EnqueueOperation(int kind, const char16_t* source, const char16_t* destination, int list) {
    QueueOperation* record = MakeRecord(kind, source, destination);
    if (!record) return 0;
    return LinkRecords(&record, 1, list);
}

int EnqueueMoveOperation(int copyKind, const char16_t* source, const char16_t* destination) {
    QueueOperation* records[2] = {MakeRecord(copyKind, source, destination),
                                  MakeRecord(kOperationDelete, u"", source)};
    if (!records[0] || !records[1]) {
        delete records[0];
        delete records[1];
        return 0;
    }
    records[1]->copiedKind = copyKind;
    return LinkRecords(records, 2, kListPending);
}

int RetryFailedOperation(const char16_t* path) {
    if (!path || !*path) return 0;
    const std::u16string_view row(path);
    QueueState& q = Queue();
    QueueOperation* records[2] = {nullptr, nullptr};
    {
        std::lock_guard<std::mutex> guard(q.lock);
        OperationList& failed = q.lists[3];
        for (QueueOperation* at = failed.head; at && !records[0]; at = at->next) {
            if (at->kind != kOperationCopyFile && at->kind != kOperationCopyFolder) continue;
            const std::u16string_view destination(at->destinationPath);
            if (!destination.empty() && row.size() >= destination.size() &&
                row.substr(row.size() - destination.size()) == destination)
                records[0] = at;
        }
        if (!records[0]) return 0;
        for (QueueOperation* at = failed.head; at; at = at->next)
            if (at->kind == kOperationDelete && at->afterCopy == records[0]->sequence)
                records[1] = at;
        for (QueueOperation* record : records) {
            if (!record) continue;
            UnlinkRecord(failed, record);
            record->startedTime = 0;
            record->finishedTime = 0;
            record->queuedTime = CurrentFileTime();
            record->afterCopy = 0;
        }
        records[0]->retried = 1;
        ++q.changes;
    }
    // Relinked with new sequences; a move's delete again follows its copy.
    return LinkRecords(records, records[1] ? 2 : 1, kListPending);
}

int ClearFinishedOperations() {
    QueueState& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    FreeList(q.lists[2]);
    FreeList(q.lists[3]);
    ++q.changes;
    return 1;
}

void ShutdownQueue() {
    QueueState& q = Queue();
    std::unique_lock<std::mutex> guard(q.lock);
    if (!q.everQueued) return;
    // The active record belongs to the worker until it files it; it is left alone.
    FreeList(q.lists[0]);
    FreeList(q.lists[2]);
    FreeList(q.lists[3]);
    ++q.changes;
    q.stopRequested = true;
    q.waitMs = q.timing.idleLimitMs + 1;
    int patience = q.timing.shutdownWaitMs;
    guard.unlock();
    q.wakeUp.Set();
    guard.lock();
    if (!q.changed.wait_for(guard, std::chrono::milliseconds(patience),
                            [&q] { return !q.workerRunning; })) {
        // A transfer that does not end (a dead peer, a box nobody can answer) must not hold
        // the program's exit for ever; the worker keeps its record and the queue.
        DebugOutput(u"FTP:: queue worker still busy at shutdown");
    }
}

int VisitQueueList(int list, void (*visit)(const QueueOperation& operation, void* context),
                   void* context) {
    if (list < kListPending || list > kListFailed) return 0;
    QueueState& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    for (const QueueOperation* at = q.lists[ListIndex(list)].head; at; at = at->next)
        visit(*at, context);
    return 1;
}

void SetQueueTiming(const QueueTiming& timing) {
    QueueState& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    q.timing = timing;
}

QueueTiming GetQueueTiming() {
    QueueState& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    return q.timing;
}

uint64_t QueueChangeCount() {
    QueueState& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    return q.changes;
}

bool QueueWorkerRunning() {
    QueueState& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    return q.workerRunning;
}

uint64_t QueueWorkerStarts() {
    QueueState& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    return q.workerStarts;
}

bool WaitForQueueIdle(int timeoutMs) {
    QueueState& q = Queue();
    std::unique_lock<std::mutex> guard(q.lock);
    return q.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&q] { return !q.lists[0].head && !q.lists[1].head; });
}

bool WaitForQueueWorkerEnd(int timeoutMs) {
    QueueState& q = Queue();
    std::unique_lock<std::mutex> guard(q.lock);
    return q.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&q] { return !q.workerRunning; });
}
