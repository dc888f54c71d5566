#pragma once
// The operation a thread is running, as far as another thread may cancel it. The thread that
// runs the operation installs its token with CancelScope; the canceller sets the token (and
// aborts the connections the operation uses, remote/connection_abort.h). Steps of the
// operation that would start new waits look at OperationCancelled first.
#include <atomic>
#include <memory>

struct CancelToken {
    std::atomic<bool> cancelled{false};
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
