#include "remote/place_mutex.h"

#include "platform/cancel_token.h"

void PlaceMutex::lock() {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [this] { return !held_; });
    held_ = true;
    ++takings_;
}

bool PlaceMutex::try_lock() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (held_) return false;
    held_ = true;
    ++takings_;
    return true;
}

void PlaceMutex::unlock() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        held_ = false;
    }
    changed_.notify_all();
}

bool PlaceMutex::LockUnlessCancelled(const std::shared_ptr<CancelToken>& token) {
    // The wake takes mutex_ before it notifies: a cancel between the waiter's look at the
    // token and its sleep is not lost. It is made before the hold below, so it goes after it
    // (its end waits for a wake that is running, and that wake needs mutex_).
    CancelWake wake(token, [this] {
        std::lock_guard<std::mutex> hold(mutex_);
        changed_.notify_all();
    });
    std::unique_lock<std::mutex> hold(mutex_);
    auto cancelled = [&token] { return token && token->cancelled.load(); };
    changed_.wait(hold, [&] { return !held_ || cancelled(); });
    if (held_) return false;
    held_ = true;
    ++takings_;
    return true;
}

void PlaceMutex::LockCuttingShort(const std::function<void()>& abort,
                                  std::chrono::milliseconds retry) {
    std::unique_lock<std::mutex> hold(mutex_);
    while (held_) {
        const uint64_t holder = takings_;
        hold.unlock();
        abort();
        hold.lock();
        // A holder that opens a new connection after the abort is cut short again.
        changed_.wait_for(hold, retry, [&] { return !held_ || takings_ != holder; });
    }
    held_ = true;
    ++takings_;
}
