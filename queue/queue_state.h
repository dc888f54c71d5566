#pragma once
// The queue's shared state, private to queue/: the four lists, their lock, the wake-up
// signal and the worker's marks.
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "queue/operation_queue.h"
#include "queue/transfer_progress_state.h"

// A list owns its records; a record moves between lists without being copied, so the
// worker's pointer to the active record stays valid until the worker files it.
using OperationList = std::list<std::unique_ptr<QueueOperation>>;

// An auto-reset event: Set wakes one wait and the signal is consumed by it.
class AutoResetEvent {
public:
    void Set();
    // Answers true when the signal was set (and resets it), false after timeoutMs.
    bool Wait(int timeoutMs);

private:
    std::mutex mutex_;
    std::condition_variable signalled_;
    bool set_ = false;
};

// The queue: its records, its worker thread and the running transfer's progress. Made once,
// before the first enqueue; its end stops the worker and joins it.
struct QueueState {
    QueueState() = default;
    ~QueueState();
    QueueState(const QueueState&) = delete;
    QueueState& operator=(const QueueState&) = delete;

    std::mutex lock;                  // "FileOpWorker": the lists, the marks, the wait time
    AutoResetEvent wakeUp;            // "FileOpEvent", created not set
    std::condition_variable changed;  // with lock: a record was filed or the worker ended

    OperationList lists[4];  // pending, active, successful, failed
    bool everQueued = false;
    bool workerRunning = false;
    bool stopRequested = false;
    uint64_t workerStarts = 0;
    int waitMs = 100;
    uint64_t nextSequence = 1;
    uint64_t failedInsertions = 0;  // records ever filed into the failed list
    uint64_t changes = 0;           // every link, unlink and clear of a record

    // The last operation the worker finished, for the delete that may follow it.
    uint64_t lastSequence = 0;
    int32_t lastState = 0;
    uint64_t lastItemFailures = 0;

    QueueTiming timing;

    // The worker that runs now or ran last (guarded by lock). One that has ended is joined by
    // whoever takes it out: the next start, the shutdown wait, or the queue's end.
    std::thread worker;

    TransferProgressState progress;  // written by the worker without the lock
};

// The program's queue.
QueueState& Queue();

// List helpers; the caller holds the lock. index 0..3 = pending, active, successful, failed.
int ListIndex(int list);
// Moves record from one list to the end of another; answers false when from does not hold it.
bool MoveRecord(OperationList& from, OperationList& to, const QueueOperation* record);

// Starts a worker thread; the caller holds the lock and has set workerRunning. The thread of
// an earlier worker, which has ended, is handed back in *ended for the caller to join once it
// lets go of the lock. Answers false when the thread could not be made.
bool StartQueueWorker(QueueState& q, std::thread* ended);
// Takes the worker thread out when it has ended (workerRunning clear), for joining without
// the lock; the caller holds the lock.
std::thread TakeEndedWorker(QueueState& q);
