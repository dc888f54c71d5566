#include "remote/place_worker.h"

#include <utility>

#include "platform/cancel_token.h"
#include "remote/connection_abort.h"

namespace {

// Where a job of Run stands, shared by its caller and the worker (guarded by mutex).
struct JobState {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool finished = false;
    bool dropped = false;  // it never runs: its caller gave up first, or the worker stopped

    void Drop() {
        std::lock_guard<std::mutex> hold(mutex);
        dropped = true;
        changed.notify_all();
    }
};

}  // namespace

PlaceWorker::~PlaceWorker() {
    Stop();
}

bool PlaceWorker::Run(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (thread_.get_id() == std::this_thread::get_id()) {
            // A job that uses the connection again: waiting here would wait on itself.
            job();
            return true;
        }
    }
    auto state = std::make_shared<JobState>();
    // The wakes take the state's mutex before they notify, so a cancel between the look at
    // the tokens and the sleep is not lost. They are made before the hold below, and so go
    // after it (their end waits for a wake that is running, and that wake needs the mutex).
    auto wake = [state] {
        std::lock_guard<std::mutex> hold(state->mutex);
        state->changed.notify_all();
    };
    const std::shared_ptr<CancelToken> caller = CurrentCancelToken();
    const std::shared_ptr<CancelToken> closing = ConnectionsClosingToken();
    CancelWake callerWake(caller, wake);
    CancelWake closingWake(closing, wake);
    const bool queued = Queue({[state, job = std::move(job)] {
                                   {
                                       std::lock_guard<std::mutex> hold(state->mutex);
                                       if (state->dropped) return;
                                       state->started = true;
                                   }
                                   job();
                                   std::lock_guard<std::mutex> hold(state->mutex);
                                   state->finished = true;
                                   state->changed.notify_all();
                               },
                               caller, [state] { state->Drop(); }});
    if (!queued) return false;
    std::unique_lock<std::mutex> hold(state->mutex);
    state->changed.wait(hold, [&] {
        if (state->finished || state->dropped) return true;
        // A job that has begun is waited for: the cancel aborts what it waits on.
        const bool givenUp = (caller && caller->cancelled.load()) || closing->cancelled.load();
        if (state->started || !givenUp) return false;
        state->dropped = true;
        return true;
    });
    return state->finished;
}

void PlaceWorker::RunNowOrQueue(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (stopping_) return;
        if (running_ || held_ || !jobs_.empty()) {
            jobs_.push_back({std::move(job), nullptr, nullptr});
            if (!thread_.joinable()) thread_ = std::thread(&PlaceWorker::Loop, this);
            changed_.notify_all();
            return;
        }
        held_ = true;
    }
    job();
    {
        std::lock_guard<std::mutex> hold(mutex_);
        held_ = false;
    }
    changed_.notify_all();
}

bool PlaceWorker::Queue(Job job) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!stopping_) {
            jobs_.push_back(std::move(job));
            if (!thread_.joinable()) thread_ = std::thread(&PlaceWorker::Loop, this);
            changed_.notify_all();
            return true;
        }
    }
    if (job.dropped) job.dropped();
    return false;
}

void PlaceWorker::Loop() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        changed_.wait(hold, [this] { return stopping_ || (!jobs_.empty() && !held_); });
        if (stopping_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        hold.unlock();
        {
            CancelScope scope(job.token);
            job.work();
        }
        // What the job holds goes before the worker counts as idle.
        job = {};
        hold.lock();
        running_ = false;
        changed_.notify_all();
    }
}

bool PlaceWorker::WaitIdle(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_until(hold, deadline,
                               [this] { return !running_ && !held_ && jobs_.empty(); });
}

void PlaceWorker::Stop() {
    std::deque<Job> dropped;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    changed_.notify_all();
    for (Job& job : dropped)
        if (job.dropped) job.dropped();
    dropped.clear();
    // Only Stop, after stopping_ is set, touches the thread from here on; the loop ends after
    // the job it runs.
    if (thread_.joinable()) thread_.join();
}
