#pragma once
// The operation queue and its worker thread. Copies between the device and a server (and the
// deletes that finish a move) are queued here and run one after another, in order of arrival,
// on one worker thread through the Remote source's copy slots.
#include <cstdint>
#include <string>

#include "platform/find_data.h"

// Operation kinds.
constexpr int32_t kOperationCopyFile = 1;
constexpr int32_t kOperationDelete = 3;
constexpr int32_t kOperationCopyFolder = 6;

// Operation states.
constexpr int32_t kOperationPending = 1;
constexpr int32_t kOperationActive = 2;
constexpr int32_t kOperationSucceeded = 3;
constexpr int32_t kOperationFailed = 4;

// The four lists, as EnqueueOperation's list argument names them (any other value: pending).
constexpr int kListPending = 1;
constexpr int kListActive = 2;
constexpr int kListSuccessful = 3;
constexpr int kListFailed = 4;

// One queued operation. Paths: a device path carries the device marker "file://" in front of
// the device path; a server path has no prefix.
struct QueueOperation {
    int32_t kind;
    int32_t state;
    uint64_t queuedTime;             // platform file times (100 ns since 1601, UTC)
    uint64_t startedTime;            // 0 until the worker takes it up
    uint64_t finishedTime;           // 0 until the worker is done with it
    std::u16string sourcePath;       // empty for a delete
    std::u16string destinationPath;  // for a delete: the path to delete
    // What a delete needs. A delete that finishes a move names the copy it follows (its
    // sequence) and that copy's kind; it runs only when that copy fully succeeded.
    uint64_t sequence;  // order of making, from 1
    uint64_t afterCopy;
    int32_t copiedKind;
    // Put back by Retry: a copy goes on from what the failed attempt left.
    uint8_t retried;
};

// Bit of the copy slots' flag: a download may go on from the partial file that a failed
// attempt left beside its destination, an upload from what a failed attempt left on the server
// (set for a retried operation).
constexpr int kCopyContinuePartial = 2;

// Queues a record into list (kList*). Answers 1, or 0 when no record could be made (then
// nothing is queued). A record put into the pending list starts the worker if none runs.
// The worker files the items of a folder copy straight into kListSuccessful or kListFailed.
int EnqueueOperation(int kind, const char16_t* source, const char16_t* destination, int list);

// Queues a move: the copy (kOperationCopyFile or kOperationCopyFolder) of source to
// destination and, right behind it, the delete of source, which runs only when the copy
// succeeded without any failed item. Both or neither are queued. Answers 1 or 0.
int EnqueueMoveOperation(int copyKind, const char16_t* source, const char16_t* destination);

// Puts a failed copy back into the pending list, marked as retried, at the tail: the first
// record of the failed list whose destination is path, or with which path ends (the Queue
// view's rows carry the destination at the end of their path). The delete of a move that
// waited for that copy goes back with it, still after it. Answers 1, or 0 when no failed copy
// matches (a delete alone is not retried: it depends on its copy).
int RetryFailedOperation(const char16_t* path);

// Frees the successful and failed records; pending and active ones stay. Answers 1.
int ClearFinishedOperations();

// Program end: frees the pending and finished records and lets the worker end. A running
// operation is allowed to finish for at most the shutdown wait (QueueTiming); its record is
// never freed while the worker uses it. A worker that ended is joined. If it is still running
// after that, the worker is left to the ending process with its record.
void ShutdownQueue();

// Calls visit for every record of list (kList*), in list order, under the queue's lock.
// visit must only copy what it needs: no record may be kept or changed. Answers 0 for an
// unknown list.
int VisitQueueList(int list, void (*visit)(const QueueOperation& operation, void* context),
                   void* context);

// The worker's waits. The program uses the defaults; tests shorten them.
struct QueueTiming {
    int firstWaitMs = 100;       // the wait after each operation
    int waitStepMs = 1000;       // added after every empty wake
    int idleLimitMs = 30000;     // the worker ends once the wait would pass this (438 s idle)
    int shutdownWaitMs = 15000;  // how long ShutdownQueue waits for a running operation
};
void SetQueueTiming(const QueueTiming& timing);
QueueTiming GetQueueTiming();

// State of the worker, for the shell's diagnostics and for tests.
bool QueueWorkerRunning();
uint64_t QueueWorkerStarts();
// Waits until nothing is pending or active (true), or until timeoutMs passed (false).
bool WaitForQueueIdle(int timeoutMs);
// Waits until no worker runs and joins the one that ended (true), or until timeoutMs passed
// (false).
bool WaitForQueueWorkerEnd(int timeoutMs);

// Counts every change of the four lists, so that a view can tell whether it is out of date.
uint64_t QueueChangeCount();

// Whether the calling thread is the queue's worker.
bool OnQueueWorkerThread();
// Called on the worker thread when the queue has run dry (nothing pending after the short wait
// that follows an operation): whatever the copies kept for the next item (a logged-in transfer
// connection) is let go then. One hook; null removes it.
void SetQueueIdleHook(void (*hook)());

// The file time of now (100-ns units since 1601) (system clock, UTC).
uint64_t CurrentFileTime();
