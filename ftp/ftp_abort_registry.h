#pragma once
// The connections a program may have to stop all at once (when it ends while transfers or
// listings are under way). Its owner makes one and hands it to the connections it creates; a
// connection registers itself for its lifetime. Any thread may call AbortAll.
#include <atomic>
#include <mutex>
#include <unordered_set>

struct FtpChannel;

class FtpAbortRegistry {
public:
    FtpAbortRegistry() = default;
    FtpAbortRegistry(const FtpAbortRegistry&) = delete;
    FtpAbortRegistry& operator=(const FtpAbortRegistry&) = delete;

    // Ends every wait of every registered connection at once, and makes every later connect of
    // one of them fail at once.
    void AbortAll();
    // AbortAll was called (and Reopen not since).
    [[nodiscard]] bool closed() const { return closed_.load(); }
    // Back to normal after AbortAll, for a program core that is made again (tests).
    void Reopen() { closed_ = false; }

    // For FtpConnection: a control channel that lives until Remove.
    void Add(FtpChannel* channel);
    void Remove(FtpChannel* channel);

private:
    std::mutex lock_;
    std::unordered_set<FtpChannel*> channels_;  // guarded by lock_
    std::atomic<bool> closed_{false};
};
