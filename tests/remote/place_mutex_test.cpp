// The place's lock: a waiter sleeps until the holder lets go or the waiter's operation is
// cancelled, and the place editor's wait cuts each holder short until it gets the lock.
#include "remote/place_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

#include "platform/cancel_token.h"

namespace {

TEST(PlaceMutex, AWaiterGetsTheLockOnReleaseOrGivesUpOnItsCancel) {
    PlaceMutex place;
    place.lock();
    auto released = std::async(std::launch::async, [&place] {
        return place.LockUnlessCancelled(std::make_shared<CancelToken>());
    });
    auto token = std::make_shared<CancelToken>();
    auto cancelled = std::async(std::launch::async,
                                [&place, token] { return place.LockUnlessCancelled(token); });
    token->Cancel();
    EXPECT_FALSE(cancelled.get());
    EXPECT_FALSE(place.try_lock());  // the holder keeps it

    place.unlock();
    EXPECT_TRUE(released.get());
    EXPECT_FALSE(place.try_lock());
    place.unlock();

    // A free place is taken even by a cancelled operation: its next step stops it.
    EXPECT_TRUE(place.LockUnlessCancelled(token));
    place.unlock();
}

TEST(PlaceMutex, CuttingShortAbortsTheHolderAndTakesTheLockWhenItLetsGo) {
    PlaceMutex place;
    place.lock();
    std::promise<void> firstAbort;
    std::atomic<int> aborts{0};
    auto editor = std::async(std::launch::async, [&] {
        place.LockCuttingShort([&] {
            if (++aborts == 1) firstAbort.set_value();
        });
        place.unlock();
    });
    firstAbort.get_future().wait();
    place.unlock();  // the holder, cut short, ends
    editor.get();
    EXPECT_GE(aborts.load(), 1);
    EXPECT_TRUE(place.try_lock());
    place.unlock();
}

}  // namespace
