#pragma once
// What a FileSource operation answers: its answer as before (1 done and 0 failed; FindFirst's
// find handle) and, when it failed, why. The reason travels back with the call and the error
// box is shown from it: a later call, on this thread or another, cannot change it.
#include <cstdint>
#include <string>

#include "platform/error_numbers.h"

struct SourceResult {
    intptr_t value = 0;
    // The program's error number (platform/error_numbers.h): it picks the sentence of the
    // "File System Error" box, and says "no more files" at the end of an enumeration.
    uint32_t error = 0;
    // A server's failure: the reference code ("" for none) and the reason, as the "Ftp Error"
    // box shows them.
    std::u16string code;
    std::string message;

    SourceResult() = default;
    // An answer without a reason (done, or nothing to do here).
    SourceResult(intptr_t answer) : value(answer) {}

    static SourceResult Failed(uint32_t number, intptr_t answer = 0) {
        SourceResult result(answer);
        result.error = number;
        return result;
    }
    static SourceResult ServerFailed(std::u16string code, std::string message,
                                     intptr_t answer = 0) {
        SourceResult result(answer);
        result.code = std::move(code);
        result.message = std::move(message);
        return result;
    }

    // The answer, as callers that need no reason read it.
    operator intptr_t() const { return value; }
};
