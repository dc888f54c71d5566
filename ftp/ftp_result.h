#pragma once
// What every call of the FTP client answers: whether it worked, and the text that says how (the
// server's reply line, or the client's own reason for a failure that never reached the server).
#include <string>
#include <utility>

struct FtpResult {
    bool ok = false;
    // The reference code a caller attaches ("(QTX-CF-1)" and the like) when it reports the
    // failure; the client itself sets none. Null: none.
    const char16_t* code = nullptr;
    // The last reply line with its line end (CR LF read as LF), or the local failure text.
    std::string message;

    explicit operator bool() const { return ok; }
    // The reply code's first digit ('1' to '5'), or 0 for a local failure text.
    [[nodiscard]] char digit() const {
        return message.size() >= 3 && message[0] >= '1' && message[0] <= '5' ? message[0] : 0;
    }
    [[nodiscard]] bool ReplyCodeIs(const char* three) const {
        return message.compare(0, 3, three) == 0;
    }
};
