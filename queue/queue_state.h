#pragma once
// The queue's shared state, private to queue/: the four lists, their lock, the wake-up
// signal and the worker's marks.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "queue/operation_queue.h"

struct OperationList {
    QueueOperation* head = nullptr;
    QueueOperation* tail = nullptr;
};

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

struct QueueState {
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
};

// The one queue. It is never destroyed: a worker left running at program end may still use it.
QueueState& Queue();

// List helpers; the caller holds the lock. index 0..3 = pending, active, successful, failed.
int ListIndex(int list);
void AppendRecord(OperationList& list, QueueOperation* record);
// Unlinks record wherever it is in list; answers false when it is not there.
bool UnlinkRecord(OperationList& list, QueueOperation* record);
void FreeList(OperationList& list);

// Starts a worker thread; the caller holds the lock and has set workerRunning. Answers false
// when the thread could not be made.
bool StartQueueWorker();
