// The running transfer's progress: a few atomics, written by the worker's copy, read by the
// Queue view's listing.
#include "queue/transfer_progress.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "browser/size_text.h"
#include "queue/queue_state.h"

namespace {

TransferProgressState& State() {
    return Queue().progress;
}

// The steady clock never jumps when the system time is set, so the difference of two readings is a
// true duration; a single reading means nothing by itself.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string Amount(uint64_t bytes) {
    return ByteSizeText(bytes);
}

}  // namespace

void BeginTransferProgress(uint64_t total) {
    TransferProgressState& s = State();
    // Cleared while the figures are replaced; the release store at the end publishes them, so a
    // reader whose acquire load sees that true also sees this file's start time and total.
    s.running.store(false, std::memory_order_relaxed);
    s.done.store(0, std::memory_order_relaxed);
    s.updates.store(0, std::memory_order_relaxed);
    s.total.store(total, std::memory_order_relaxed);
    s.startNs.store(NowNs(), std::memory_order_relaxed);
    s.running.store(true, std::memory_order_release);
}

// Changes the expected size alone: the start time and the bytes counted so far stay.
void SetTransferTotal(uint64_t total) {
    State().total.store(total, std::memory_order_relaxed);
}

void UpdateTransferProgress(uint64_t done) {
    TransferProgressState& s = State();
    s.done.store(done, std::memory_order_relaxed);
    // Only the worker writes: a load and a store, no locked instruction.
    s.updates.store(s.updates.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void EndTransferProgress() {
    TransferProgressState& s = State();
    // The worker calls this after every operation, deletes included; returning here keeps the end
    // time of a file that already ended, so its average speed does not sink.
    if (!s.running.load(std::memory_order_relaxed)) return;
    s.endNs.store(NowNs(), std::memory_order_relaxed);
    s.running.store(false, std::memory_order_release);
}

TransferProgress CurrentTransferProgress() {
    TransferProgressState& s = State();
    TransferProgress p;
    p.running = s.running.load(std::memory_order_acquire);
    p.done = s.done.load(std::memory_order_relaxed);
    p.total = s.total.load(std::memory_order_relaxed);
    p.updates = s.updates.load(std::memory_order_relaxed);
    // A finished file is measured to its end time, which freezes its average.
    const int64_t end = p.running ? NowNs() : s.endNs.load(std::memory_order_relaxed);
    const int64_t elapsed = end - s.startNs.load(std::memory_order_relaxed);
    // 12,000,000 bytes in 1,500,000,000 ns give 8,000,000 bytes per second; with no time elapsed
    // the speed stays 0 and nothing is divided by zero.
    if (elapsed > 0) p.bytesPerSecond = static_cast<uint64_t>(p.done * 1e9 / double(elapsed));
    return p;
}

std::u16string ProgressText(const TransferProgress& p) {
    if (!p.running) return {};
    std::string text;
    // Integer division rounds down: 999 of 1000 bytes show as 99 %.
    if (p.total > 0) {
        // A server may send more than it announced; the percent never passes 100.
        const uint64_t percent = p.done >= p.total ? 100 : p.done * 100 / p.total;
        text = std::to_string(percent) + " %, " + Amount(p.done) + " of " + Amount(p.total);
    } else {
        text = Amount(p.done);
    }
    text += ", " + Amount(p.bytesPerSecond) + "/s";
    return std::u16string(text.begin(), text.end());  // ASCII only
}
