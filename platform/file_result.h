#pragma once
// What a device file call answers: done, or the error number (platform/error_numbers.h) that
// says why not. The reason travels back with the call; nothing is left for a later call to read.
#include <cstdint>

#include "platform/error_numbers.h"

struct [[nodiscard]] FileResult {
    uint32_t error = 0;  // 0 when done

    static FileResult Done() { return {}; }
    // A failure always names a reason: one that cannot be told reads as "Access Denied", as an
    // unmapped errno value does.
    static FileResult Failed(uint32_t number) { return {number ? number : kErrorAccessDenied}; }

    bool ok() const { return error == 0; }
    explicit operator bool() const { return ok(); }
};
