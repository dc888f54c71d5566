/*
 * Keeps one error number per thread, 0 until first set.
 */
#include "platform/last_error.h"

namespace {
thread_local uint32_t lastError = 0;
}

uint32_t GetLastErrorNumber() {
    return lastError;
}
void SetLastErrorNumber(uint32_t number) {
    lastError = number;
}
