#pragma once
// The operation a thread is running, as far as another thread may cancel it. The thread that
// runs the operation installs its token with CancelScope; the canceller cancels the token (and
// aborts the connections the operation uses, remote/connection_abort.h). Steps of the
// operation that would start new waits look at OperationCancelled first; a wait on a lock or
// an answer watches the token with a CancelWake, so the cancel ends it at once.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class CancelWake;

struct CancelToken {
    std::atomic<bool> cancelled{false};

    // Sets cancelled, then runs the wake of every CancelWake that watches the token.
    void Cancel();

private:
    friend class CancelWake;
    std::stop_source stop_;
};

// While it lives, a cancel of token runs wake on the cancelling thread; at once, on the
// constructing thread, when token was cancelled before. A wait on a condition variable passes
// a wake that takes the wait's mutex and notifies, so the cancel is never missed. A null token
// is never cancelled.
class CancelWake {
public:
    CancelWake(const std::shared_ptr<CancelToken>& token, std::function<void()> wake);
    CancelWake(const CancelWake&) = delete;
    CancelWake& operator=(const CancelWake&) = delete;

private:
    std::optional<std::stop_callback<std::function<void()>>> callback_;
};

// Installs token as the calling thread's operation while it lives.
class CancelScope {
public:
    explicit CancelScope(std::shared_ptr<CancelToken> token);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    std::shared_ptr<CancelToken> previous_;
};

// The calling thread's operation, or null.
const std::shared_ptr<CancelToken>& CurrentCancelToken();
// True when the calling thread's operation was cancelled.
bool OperationCancelled();
