// A place's worker: jobs run one after another on a thread of their own, each as part of its
// caller's operation; a caller's cancel drops a job that has not begun and cuts short (and
// waits for) one that has; the place's end stops the worker, dropping the waiting jobs.
#include "remote/place_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/cancel_token.h"
#include "remote/connection_abort.h"

namespace {

using namespace std::chrono_literals;

// A job that waits until the test lets it go or its operation is cancelled.
struct Gate {
    std::promise<void> entered;
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    bool sawCancel = false;

    void Hold() {
        entered.set_value();
        const std::shared_ptr<CancelToken> token = CurrentCancelToken();
        while (opened.wait_for(5ms) != std::future_status::ready) {
            if (token && token->cancelled) {
                sawCancel = true;
                return;
            }
        }
    }
};

// Runs job on worker from a thread of its own, under token.
std::future<bool> RunFrom(PlaceWorker& worker, std::shared_ptr<CancelToken> token,
                          std::function<void()> job) {
    return std::async(std::launch::async, [&worker, token, job] {
        CancelScope scope(token);
        return worker.Run(job);
    });
}

TEST(PlaceWorker, RunsJobsInOrderOnOneThreadOfItsOwn) {
    PlaceWorker worker;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    auto token = std::make_shared<CancelToken>();
    CancelScope scope(token);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(worker.Run([&, i] {
            EXPECT_EQ(CurrentCancelToken(), token);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            // A job that needs the worker again runs in line rather than waiting on itself.
            EXPECT_TRUE(worker.Run([&] { order.push_back(10 + i); }));
        }));
    EXPECT_EQ(order, (std::vector<int>{0, 10, 1, 11, 2, 12}));
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(threads[0], threads[1]);
    EXPECT_EQ(threads[1], threads[2]);
}

TEST(PlaceWorker, ACancelDropsAWaitingJobAndCutsShortTheRunningOne) {
    PlaceWorker worker;
    Gate gate;
    auto holderToken = std::make_shared<CancelToken>();
    auto holder = RunFrom(worker, holderToken, [&] { gate.Hold(); });
    gate.entered.get_future().wait();

    // Queued behind the holder: its cancel ends its wait at once, and it never runs.
    bool waiterRan = false;
    auto waiterToken = std::make_shared<CancelToken>();
    auto waiter = RunFrom(worker, waiterToken, [&] { waiterRan = true; });
    EXPECT_EQ(waiter.wait_for(100ms), std::future_status::timeout);
    Cancel(*waiterToken);
    EXPECT_FALSE(waiter.get());
    EXPECT_EQ(holder.wait_for(100ms), std::future_status::timeout);

    // The running job sees its caller's cancel, and its caller waits for its end.
    Cancel(*holderToken);
    EXPECT_TRUE(holder.get());
    EXPECT_TRUE(gate.sawCancel);
    EXPECT_TRUE(worker.WaitIdle(std::chrono::steady_clock::now() + 10s));
    EXPECT_FALSE(waiterRan);
}

TEST(PlaceWorker, HeldOrBusyWorkersTakeAReleaseLaterAndStopEndsEverything) {
    PlaceWorker worker;
    // Idle: in line, on the calling thread.
    std::thread::id ranOn;
    worker.RunNowOrQueue([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    Gate gate;
    auto holder = RunFrom(worker, nullptr, [&] { gate.Hold(); });
    gate.entered.get_future().wait();
    std::promise<void> released;
    worker.RunNowOrQueue([&] { released.set_value(); });
    auto releasedDone = released.get_future();
    EXPECT_EQ(releasedDone.wait_for(100ms), std::future_status::timeout);
    gate.open.set_value();
    EXPECT_TRUE(holder.get());
    releasedDone.wait();

    // The place's end: a waiting job never runs, the running one ends as it would, and a
    // later one is refused.
    Gate last;
    auto running = RunFrom(worker, nullptr, [&] { last.Hold(); });
    last.entered.get_future().wait();
    bool droppedRan = false;
    auto dropped = RunFrom(worker, nullptr, [&] { droppedRan = true; });
    EXPECT_EQ(dropped.wait_for(100ms), std::future_status::timeout);
    auto stopped = std::async(std::launch::async, [&] { worker.Stop(); });
    EXPECT_FALSE(dropped.get());
    EXPECT_EQ(stopped.wait_for(100ms), std::future_status::timeout);
    last.open.set_value();
    stopped.get();
    EXPECT_TRUE(running.get());
    EXPECT_FALSE(droppedRan);
    EXPECT_FALSE(worker.Run([] {}));
}

}  // namespace
