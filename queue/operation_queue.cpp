// The queue's lists, their lock and the calls that add, clear and stop.
#include "queue/operation_queue.h"

#include <chrono>
#include <new>
#include <string_view>
#include <thread>

#include "platform/diagnostics.h"
#include "platform/wide_text.h"
#include "queue/queue_state.h"

// The flag stays set until a Wait takes it, so a Set that comes before the Wait is not lost.
// Several Sets before one Wait count as one.
void AutoResetEvent::Set() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        set_ = true;
    }
    signalled_.notify_one();
}

// Clears the flag under the same lock that saw it, so one Set lets one Wait through. A negative
// timeout only tests the flag.
bool AutoResetEvent::Wait(int timeoutMs) {
    std::unique_lock<std::mutex> guard(mutex_);
    bool got = signalled_.wait_for(guard, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                   [this] { return set_; });
    set_ = false;
    return got;
}

// The thread is taken out under the lock but joined after it is released, so that a worker which
// still needs the lock can finish.
QueueState::~QueueState() {
    std::thread last;
    {
        std::lock_guard<std::mutex> guard(lock);
        stopRequested = true;
        // One past the idle limit, the point at which the worker ends instead of waiting on: 30001
        // with the default timing.
        waitMs = timing.idleLimitMs + 1;
        last = std::move(worker);
    }
    wakeUp.Set();
    if (last.joinable()) last.join();
}

// Made at the first call and destroyed at program exit, where the destructor joins a worker that
// is still held.
QueueState& Queue() {
    static QueueState state;
    return state;
}

// Turns the kList* values 1 to 4 into indexes 0 to 3 of the lists; any other value means pending.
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

// splice relinks the node itself: nothing is allocated and the record keeps its address, so
// pointers to it stay good. Answers false when record is not in from.
bool MoveRecord(OperationList& from, OperationList& to, const QueueOperation* record) {
    for (auto at = from.begin(); at != from.end(); ++at) {
        if (at->get() != record) continue;
        to.splice(to.end(), from, at);
        return true;
    }
    return false;
}

// Called with the queue's lock held. Moving the thread out leaves none behind, so only one caller
// gets to join it, and does so after unlocking. While a worker runs, the answer is an empty
// thread.
std::thread TakeEndedWorker(QueueState& q) {
    if (q.workerRunning) return {};
    return std::move(q.worker);
}

// One second after the start of 1970 is 10000000 units, which gives 116444736010000000.
uint64_t CurrentFileTime() {
    // 100-ns units between 1601-01-01 and 1970-01-01.
    constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto units = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return kUnixEpochAsFileTime + static_cast<uint64_t>(units);
}

namespace {

using RecordPtr = std::unique_ptr<QueueOperation>;

// Everything that allocates is inside the try, so running out of memory gives null instead of an
// exception. make_unique zeroes the other fields, so the start and finish times and afterCopy
// begin at 0.
RecordPtr MakeRecord(int kind, const char16_t* source, const char16_t* destination) {
    RecordPtr record;
    try {
        record = std::make_unique<QueueOperation>();
        record->sourcePath = source ? source : u"";
        record->destinationPath = destination ? destination : u"";
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    record->kind = kind;
    record->state = kOperationPending;
    record->queuedTime = CurrentFileTime();
    return record;
}

// Links the records (already made) into list under the lock and wakes or starts the worker.
// The records are taken only when the answer is 1.
int LinkRecords(RecordPtr* records, int count, int list) {
    QueueState& q = Queue();
    int index = ListIndex(list);
    std::thread ended;
    {
        std::lock_guard<std::mutex> guard(q.lock);
        // A record filed straight into another list takes that list's state, so that state
        // and list never disagree.
        static constexpr int32_t kStateOfList[4] = {kOperationPending, kOperationActive,
                                                    kOperationSucceeded, kOperationFailed};
        for (int i = 0; i < count; ++i) {
            records[i]->sequence = q.nextSequence++;
            records[i]->state = kStateOfList[index];
            if (index == 3) ++q.failedInsertions;
        }
        // Two records are a move. If the next sequence is 7, the copy gets 7, the delete gets 8
        // and its afterCopy is 7. A single record keeps afterCopy at 0.
        if (count == 2) records[1]->afterCopy = records[0]->sequence;
        ++q.changes;
        q.everQueued = true;
        // Only pending work needs a worker: records filed straight into another list are
        // never run.
        if (index == 0 && !q.workerRunning) {
            q.workerRunning = true;
            // Undoes what ShutdownQueue or an earlier worker left in these fields, so that work
            // queued later starts with a short wait again.
            q.stopRequested = false;
            q.waitMs = q.timing.firstWaitMs;
            if (!StartQueueWorker(q, &ended)) {
                q.workerRunning = false;
                DebugOutput(u"FTP:: unable to start the queue worker");
                return 0;
            }
            ++q.workerStarts;
        }
        // Both records of a move go in under one hold of the lock, so no other holder of it sees
        // the copy without its delete.
        for (int i = 0; i < count; ++i) q.lists[index].push_back(std::move(records[i]));
    }
    // The worker before has returned: joining it is short, and done without the lock, as
    // its thread's end may still let go of what it kept.
    if (ended.joinable()) ended.join();
    // Records filed straight into a finished list give the worker nothing to do.
    if (index == 0) q.wakeUp.Set();
    return 1;
}

}  // namespace

int EnqueueOperation(int kind, const char16_t* source, const char16_t* destination, int list) {
    RecordPtr record = MakeRecord(kind, source, destination);
    if (!record) return 0;
    return LinkRecords(&record, 1, list);
}

int EnqueueMoveOperation(int copyKind, const char16_t* source, const char16_t* destination) {
    // Both records are made before either is linked, so a failed allocation queues nothing. The
    // delete keeps the move's source as its destinationPath.
    RecordPtr records[2] = {MakeRecord(copyKind, source, destination),
                            MakeRecord(kOperationDelete, u"", source)};
    if (!records[0] || !records[1]) return 0;
    records[1]->copiedKind = copyKind;
    return LinkRecords(records, 2, kListPending);
}

// Takes the failed copy, and the delete that names it, out of the failed list and resets them.
// LinkRecords then queues them like new ones. It locks the queue itself, so the lock taken here
// must be released before that call.
int RetryFailedOperation(const char16_t* path) {
    if (!path || !*path) return 0;
    const std::u16string_view row(path);
    QueueState& q = Queue();
    RecordPtr records[2];
    {
        std::lock_guard<std::mutex> guard(q.lock);
        OperationList& failed = q.lists[3];
        auto copy = failed.end();
        for (auto at = failed.begin(); at != failed.end() && copy == failed.end(); ++at) {
            const QueueOperation& record = **at;
            if (record.kind != kOperationCopyFile && record.kind != kOperationCopyFolder) continue;
            const std::u16string_view destination(record.destinationPath);
            // A row "Queue/pub/a.txt" matches the destination "pub/a.txt". An empty destination is
            // excluded because every row ends with it.
            if (!destination.empty() && row.size() >= destination.size() &&
                row.substr(row.size() - destination.size()) == destination)
                copy = at;
        }
        if (copy == failed.end()) return 0;
        auto follower = failed.end();
        for (auto at = failed.begin(); at != failed.end(); ++at)
            if ((*at)->kind == kOperationDelete && (*at)->afterCopy == (*copy)->sequence)
                follower = at;
        // The delete was looked for first, because that search reads the copy's sequence through
        // the pointer moved out here. Erasing the copy leaves the iterator to the delete valid.
        records[0] = std::move(*copy);
        failed.erase(copy);
        if (follower != failed.end()) {
            records[1] = std::move(*follower);
            failed.erase(follower);
        }
        for (RecordPtr& record : records) {
            if (!record) continue;
            record->startedTime = 0;
            record->finishedTime = 0;
            record->queuedTime = CurrentFileTime();
            // The old sequence is about to be replaced; LinkRecords sets the link anew when there
            // are two records.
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
    q.lists[2].clear();
    q.lists[3].clear();
    ++q.changes;
    return 1;
}

// Empties the lists, asks the worker to end and waits for it a limited time. When nothing was ever
// queued there is no worker to wait for.
void ShutdownQueue() {
    QueueState& q = Queue();
    std::unique_lock<std::mutex> guard(q.lock);
    if (!q.everQueued) return;
    // The active record belongs to the worker until it files it; it is left alone.
    q.lists[0].clear();
    q.lists[2].clear();
    q.lists[3].clear();
    ++q.changes;
    q.stopRequested = true;
    q.waitMs = q.timing.idleLimitMs + 1;
    // Read while the lock is held, since SetQueueTiming may change it.
    int patience = q.timing.shutdownWaitMs;
    guard.unlock();
    q.wakeUp.Set();
    guard.lock();
    // The wait releases the lock, so the worker can file its record meanwhile. The condition is
    // tested first, so a worker that has already ended costs no wait.
    if (!q.changed.wait_for(guard, std::chrono::milliseconds(patience),
                            [&q] { return !q.workerRunning; })) {
        // A transfer that does not end (a dead peer, a box nobody can answer) must not hold
        // the program's exit for ever; the worker keeps its record and the queue.
        DebugOutput(u"FTP:: queue worker still busy at shutdown");
        return;
    }
    std::thread ended = TakeEndedWorker(q);
    guard.unlock();
    if (ended.joinable()) ended.join();
}

// The lock is not recursive: a visit that calls back into a function here that takes it would
// deadlock.
int VisitQueueList(int list, void (*visit)(const QueueOperation& operation, void* context),
                   void* context) {
    if (list < kListPending || list > kListFailed) return 0;
    QueueState& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    for (const auto& record : q.lists[ListIndex(list)]) visit(*record, context);
    return 1;
}

// Leaves the current waitMs alone; firstWaitMs is read when LinkRecords starts a worker.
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

// The active list is checked too, because an operation being run is no longer in the pending one.
// An idle queue answers true at once, even with a timeout of 0.
bool WaitForQueueIdle(int timeoutMs) {
    QueueState& q = Queue();
    std::unique_lock<std::mutex> guard(q.lock);
    return q.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&q] { return q.lists[0].empty() && q.lists[1].empty(); });
}

bool WaitForQueueWorkerEnd(int timeoutMs) {
    QueueState& q = Queue();
    std::unique_lock<std::mutex> guard(q.lock);
    if (!q.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                            [&q] { return !q.workerRunning; }))
        return false;
    // If another caller has already taken the thread, this one is empty and there is nothing to
    // join.
    std::thread ended = TakeEndedWorker(q);
    guard.unlock();
    if (ended.joinable()) ended.join();
    return true;
}
