#pragma once
// The thread that owns a place's browsing connection. Every use of that connection is a job
// on this worker, one after another, so no lock needs to be held while it waits on the
// network: a caller queues its job and waits for its end. The job runs as part of the caller's
// operation (under its cancel token), so that the operation's cancel, or the program's end,
// aborts the connection it waits on; a job that has not begun by then is dropped.
//
// The worker thread starts with the first job and is joined by Stop (the place's end). No job
// may keep the place alive: a job holds the place by reference, and the place outlives its
// worker.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct CancelToken;

class PlaceWorker {
public:
    PlaceWorker() = default;
    ~PlaceWorker();
    PlaceWorker(const PlaceWorker&) = delete;
    PlaceWorker& operator=(const PlaceWorker&) = delete;

    // Runs job on the worker, with the calling thread's cancel token as its own, and waits
    // for its end. A job that has not begun when the caller's operation is cancelled, or the
    // program ends (connection_abort.h), is dropped and the wait ends at once. True: the job
    // ran. On the worker's own thread the job runs at once, in line.
    bool Run(std::function<void()> job);

    // Runs job on the calling thread when no job runs or waits (the worker is held meanwhile),
    // else queues it behind them without waiting.
    void RunNowOrQueue(std::function<void()> job);

    // Waits until no job runs or waits, at most until deadline. True: idle.
    bool WaitIdle(std::chrono::steady_clock::time_point deadline);

    // Drops the waiting jobs, waits for the running one (the caller aborts its connection
    // first), and joins the thread. Later jobs are dropped.
    void Stop();

private:
    struct Job {
        std::function<void()> work;
        std::shared_ptr<CancelToken> token;  // the caller's operation
        std::function<void()> dropped;       // tells a waiting caller that work never runs
    };
    // False: the worker has stopped, and job is dropped.
    bool Queue(Job job);
    void Loop();

    std::mutex mutex_;
    std::condition_variable changed_;  // a job queued or ended, the hold let go, or Stop
    std::deque<Job> jobs_;
    bool running_ = false;  // a job runs on the worker
    bool held_ = false;     // RunNowOrQueue runs a job on its caller's thread
    bool stopping_ = false;
    std::thread thread_;  // started by the first queued job
};
