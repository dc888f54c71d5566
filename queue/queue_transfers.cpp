#include "queue/queue_transfers.h"

#include <atomic>

namespace {

// Set on the window thread while the worker may read it: the Queue source comes before the
// worker's first item and ends after the worker has stopped.
std::atomic<QueueTransfers*> transfersInUse{nullptr};

}  // namespace

QueueTransfers* CurrentQueueTransfers() {
    return transfersInUse.load();
}

void SetQueueTransfers(QueueTransfers* transfers) {
    transfersInUse = transfers;
}
