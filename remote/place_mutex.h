#pragma once
// A place's lock. It is held for one whole Remote operation, which may wait on the network,
// so a thread that waits for it must be able to give up: a waiter sleeps on a condition that
// the release wakes, and its operation's cancel wakes it too.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

struct CancelToken;

class PlaceMutex {
public:
    // The usual lock calls, so std::unique_lock and std::lock_guard can hold it.
    void lock();
    bool try_lock();
    void unlock();

    // Takes the lock once it is free. False, with the lock not taken, when token is cancelled
    // first (a null token never is).
    bool LockUnlessCancelled(const std::shared_ptr<CancelToken>& token);

    // Takes the lock, cutting short whoever holds it: abort runs (without any lock held) at
    // once for every holder met, and again after each retry while the same holder keeps it
    // (it may have opened a new connection after the abort). The release ends the wait at once.
    void LockCuttingShort(const std::function<void()>& abort,
                          std::chrono::milliseconds retry = std::chrono::milliseconds(20));

private:
    std::mutex mutex_;
    std::condition_variable changed_;  // a release, or a cancel of a waiter's operation
    bool held_ = false;
    uint64_t takings_ = 0;  // tells a new holder from the one a waiter met
};
