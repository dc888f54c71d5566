#include "platform/cancel_token.h"

namespace {

thread_local std::shared_ptr<CancelToken> currentToken;

}  // namespace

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
