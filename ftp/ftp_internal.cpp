#include "ftp/ftp_internal.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ftp_detail {

const char kLineBreakRefusal[] = "invalid character (CR, LF or NUL) in command.\n";

int OffZero(int fd) {
    if (fd != 0) return fd;
    // Standard input was closed; 0 means "no socket" in the record, so move it.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
    close(fd);
    return moved;
}

int NewTcpSocket() {
    return OffZero(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
}

void CloseSocket(int& fd) {
    if (fd > 0) close(fd);
    fd = 0;
}

ssize_t SendAll(int fd, const char* bytes, size_t count) {
    size_t sent = 0;
    while (sent < count) {
        ssize_t n = send(fd, bytes + sent, count - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return sent > 0 ? static_cast<ssize_t>(sent) : n;
        sent += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(sent);
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool RefuseLineBreak(FtpConnection* record, const char* text) {
    if (!text || !HasLineBreak(text)) return false;
    if (record) SetResponse(record, "%s", kLineBreakRefusal);
    return true;
}

bool ParsePasvReply(const char* reply, uint8_t numbers[6]) {
    const char* p = reply ? std::strchr(reply, '(') : nullptr;
    if (!p) return false;
    ++p;
    for (int i = 0; i < 6; ++i) {
        if (i > 0 && *p++ != ',') return false;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p < '0' || *p > '9') return false;
        unsigned value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + static_cast<unsigned>(*p++ - '0');
            if (value > 255) return false;
        }
        numbers[i] = static_cast<uint8_t>(value);
    }
    return true;
}

void SetResponse(FtpConnection* record, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(record->response, sizeof record->response, format, ap);
    va_end(ap);
}

}  // namespace ftp_detail
