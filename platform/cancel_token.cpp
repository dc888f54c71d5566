/*
 * Keeps each thread's current cancel token in a thread-local slot that scopes swap and restore,
 * and pairs the token's flag with stop callbacks that wake waits.
 */
#include "platform/cancel_token.h"

namespace {

thread_local std::shared_ptr<CancelToken> currentToken;

}  // namespace

void CancelToken::Cancel() {
    // Set first, so a woken wait already sees it.
    cancelled = true;
    stop_.request_stop();
}

CancelWake::CancelWake(const std::shared_ptr<CancelToken>& token, std::function<void()> wake) {
    if (token) callback_.emplace(token->stop_.get_token(), std::move(wake));
}

CancelScope::CancelScope(std::shared_ptr<CancelToken> token) : previous_(std::move(currentToken)) {
    currentToken = std::move(token);
}

CancelScope::~CancelScope() {
    currentToken = std::move(previous_);
}

const std::shared_ptr<CancelToken>& CurrentCancelToken() {
    return currentToken;
}

bool OperationCancelled() {
    return currentToken && currentToken->cancelled.load();
}
