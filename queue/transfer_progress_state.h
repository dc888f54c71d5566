#pragma once
// The running transfer's figures, private to queue/: the worker's copy writes them with plain
// atomic stores, the Queue view reads a snapshot (queue/transfer_progress.h).
#include <atomic>
#include <cstdint>

struct TransferProgressState {
    std::atomic<bool> running{false};
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
    std::atomic<int64_t> startNs{0};
    std::atomic<int64_t> endNs{0};
    std::atomic<uint64_t> updates{0};
};
