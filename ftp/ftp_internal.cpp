/*
 * Holds the socket, timing and cancel rules that control and data connections share, with the
 * checks on outgoing commands and the parsers for numeric replies. A data record is led by
 * GovernorOf to its control record, whose time-out, cancel flag and `response` apply to both.
 * SendAll tries the socket first and turns to WaitForSocket only when it would block. The sockets
 * an abort may shut down are noted in the control record under cancel.lock, so a descriptor has to
 * be taken out of there before it is closed.
 */
#include "ftp/ftp_internal.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ftp/tls_channel.h"

namespace ftp_detail {

const char kLineBreakRefusal[] = "invalid character (CR, LF or NUL) in command.\n";
const char kCommandTooLong[] = "The command is too long to send to the server.\n";
const char kPathTooLong[] = "Path too long.\n";

// Only 0 is moved; an invalid descriptor passes through for the caller to test. WaitForSocket and
// TrackDataSocket count 0 as no socket, so one left there could not be used.
UniqueFd OffZero(UniqueFd fd) {
    if (fd.get() != 0) return fd;
    // Standard input was closed: a socket on 0 would be taken for it by anything that reads
    // standard input, so it moves (the one on 0 closes with fd).
    return UniqueFd(fcntl(fd.get(), F_DUPFD_CLOEXEC, 1));
}

UniqueFd NewTcpSocket(int family) {
    UniqueFd fd = OffZero(UniqueFd(socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP)));
    // Without Nagle the short tail of each 64 KiB send leaves at once instead of waiting for
    // the peer's ACK; uploads over loopback gain about a tenth. Accepted sockets inherit it.
    if (fd) {
        const int on = 1;
        // The result is ignored: without the option the socket is slower but still works.
        setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

// Each form has exactly one %s, which SetTimeoutText fills with the duration and its unit.
const char kNoAnswerForm[] = "The server did not answer for %s.\n";
const char kNoDataForm[] = "The server sent no data for %s.\n";
const char kDataNotTakenForm[] = "The server took no data for %s.\n";
const char kNoDataConnectionForm[] = "The server did not open the data connection for %s.\n";

FtpChannel* GovernorOf(FtpChannel* record) {
    if (!record) return nullptr;
    return record->direction == kFtpControl ? record : record->owner;
}

int TimeoutOf(const FtpChannel* control) {
    return control && control->timeoutMilliseconds > 0 ? control->timeoutMilliseconds
                                                       : kFtpDefaultTimeoutMilliseconds;
}

// A fixed point in time: a loop that keeps one deadline shares a single time-out among its waits,
// while a new call starts the count again.
Deadline DeadlineOf(const FtpChannel* control) {
    return Clock::now() + std::chrono::milliseconds(TimeoutOf(control));
}

bool IsCancelled(const FtpChannel* control) {
    // Relaxed order is enough because the flag is read by itself; code that also handles the
    // socket numbers holds cancel.lock.
    return control && control->cancel.cancelled.load(std::memory_order_relaxed);
}

// The cancel is tested before the deadline, so it wins when both apply. With 600 ms left and a
// quiet socket, the polls last about 250, 250 and 100 ms.
WaitResult WaitForSocket(const FtpChannel* control, int fd, short events, Deadline deadline) {
    if (fd <= 0) return WaitResult::Failed;
    for (;;) {
        if (IsCancelled(control)) return WaitResult::Cancelled;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return WaitResult::TimedOut;
        // An abort shuts the socket down, which wakes this poll; the slice is only a second line
        // of defence for sockets a shutdown does not wake.
        pollfd p{fd, events, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 250)));
        if (ready < 0 && errno != EINTR) return WaitResult::Failed;
        // An error or hang-up also counts as Ready; the caller's next send or receive then meets
        // the actual error.
        if (ready > 0) return IsCancelled(control) ? WaitResult::Cancelled : WaitResult::Ready;
    }
}

void TrackControlSocket(FtpChannel* control) {
    std::lock_guard<std::mutex> hold(control->cancel.lock);
    control->cancel.controlSocket = control->socketFd.get();
    // A cancel that came before the socket was noted had nothing to shut down, so it is made good
    // here under the same lock.
    if (control->cancel.cancelled && control->socketFd.valid())
        shutdown(control->socketFd.get(), SHUT_RDWR);
}

void CloseControlSocket(FtpChannel* control) {
    {
        std::lock_guard<std::mutex> hold(control->cancel.lock);
        // Forgotten before the close: the system may reuse the number at once, and an abort would
        // then shut down an unrelated socket.
        control->cancel.controlSocket = -1;
    }
    // The session belonged to this socket.
    if (control->tls) control->tls->ssl.reset();
    control->socketFd.reset();
}

void TrackDataSocket(FtpChannel* control, int fd) {
    if (!control) return;
    std::lock_guard<std::mutex> hold(control->cancel.lock);
    control->cancel.dataSocket = fd > 0 ? fd : -1;
    if (control->cancel.cancelled && fd > 0) shutdown(fd, SHUT_RDWR);
}

void CloseDataSocket(FtpChannel* control, UniqueFd& fd) {
    if (control) {
        std::lock_guard<std::mutex> hold(control->cancel.lock);
        // Cleared only while it still names this socket, so that the entry of another data socket
        // survives.
        if (fd.valid() && control->cancel.dataSocket == fd.get()) control->cancel.dataSocket = -1;
    }
    fd.reset();
}

void SetTimeoutText(FtpChannel* control, const char* form) {
    const int ms = TimeoutOf(control);
    char duration[32];
    // 1000 gives "1 second"; otherwise %g drops needless zeros, so 30000 gives "30 seconds" and
    // 1500 gives "1.5 seconds".
    if (ms == 1000)
        std::snprintf(duration, sizeof duration, "1 second");
    else
        std::snprintf(duration, sizeof duration, "%g seconds", ms / 1000.0);
    char text[kFtpResponseSize];
    std::snprintf(text, sizeof text, form, duration);
    SetResponse(control, "%s", text);
}

void SetCancelledText(FtpChannel* control) {
    SetResponse(control, "The operation was cancelled.\n");
}

// A plain failure without failedText leaves `response` as it was; the control connection is closed
// in each case.
void BreakControl(FtpChannel* control, WaitResult why, const char* form, const char* failedText) {
    if (!control) return;
    if (why == WaitResult::Cancelled)
        SetCancelledText(control);
    else if (why == WaitResult::TimedOut)
        SetTimeoutText(control, form);
    else if (failedText)
        SetResponse(control, "%s", failedText);
    CloseControlSocket(control);
}

// All or nothing: a partial send returns -1, and how much went out is not told. *why is written
// only on failure, and a count of 0 returns 0 without touching the socket.
ssize_t SendAll(FtpChannel* channel, const char* bytes, size_t count, WaitResult* why) {
    const FtpChannel* control = GovernorOf(channel);
    const int fd = channel->socketFd.get();
    size_t sent = 0;
    WaitResult result = WaitResult::Ready;
    while (sent < count) {
        if (IsCancelled(control)) {
            result = WaitResult::Cancelled;
            break;
        }
        short waitFor = POLLOUT;
        ssize_t n = ChannelSend(channel, bytes + sent, count - sent, &waitFor);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Each wait gets a new deadline, so a slow peer that keeps taking bytes is not cut
            // off.
            result = WaitForSocket(control, fd, waitFor, DeadlineOf(control));
            if (result == WaitResult::Ready) continue;
            break;
        }
        // A send that returns 0 ends here too, since repeating it could loop without end.
        result = WaitResult::Failed;
        break;
    }
    if (sent == count) return static_cast<ssize_t>(sent);
    if (why) *why = result;
    return -1;
}

bool HasLineBreak(std::string_view text) {
    // The length is given because a view made from the bare literal would stop before its NUL.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool RefuseLineBreak(FtpChannel* record, const char* text) {
    // A C string ends at its first NUL, so only CR or LF can be found here; either would end the
    // command early and let the rest pass as another.
    if (!text || !HasLineBreak(text)) return false;
    if (record) SetResponse(record, "%s", kLineBreakRefusal);
    return true;
}

bool RefuseTooLong(FtpChannel* record, size_t length) {
    if (length <= static_cast<size_t>(kFtpMaxCommandText)) return false;
    if (record) SetResponse(record, "%s", kCommandTooLong);
    return true;
}

// Reads six numbers after the first '('; the closing ')' is not checked. On false, numbers may be
// partly filled. A reply ending in 19,136 gives the caller port 19 * 256 + 136 = 5000.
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
            // Checked after each digit, so a long run of digits cannot overflow value.
            if (value > 255) return false;
        }
        numbers[i] = static_cast<uint8_t>(value);
    }
    return true;
}

int ParseEpsvReply(const char* reply) {
    const char* open = reply ? std::strchr(reply, '(') : nullptr;
    if (!open) return -1;
    const char d = open[1];
    // The tests run left to right and stop at the first that fails, so a reply cut short is not
    // read past its terminator. A digit as delimiter would blend into the port.
    if (d < 33 || d > 126 || (d >= '0' && d <= '9') || open[2] != d || open[3] != d) return -1;
    const char* p = open + 4;
    long port = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && port <= 65535) port = port * 10 + (*p++ - '0');
    // "(|||5000|)" gives 5000. The digit loop stops once port exceeds 65535, so it cannot overflow
    // and the range test refuses it here.
    if (p == digits || *p != d || p[1] != ')' || port < 1 || port > 65535) return -1;
    return static_cast<int>(port);
}

int64_t ParseSizeReply(const char* reply) {
    if (!reply || std::strncmp(reply, "213 ", 4) != 0) return -1;
    const char* p = reply + 4;
    while (*p == ' ') ++p;
    if (*p < '0' || *p > '9') return -1;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Leaves room for a further digit up to 9, so the next line cannot overflow.
        if (value > (INT64_MAX - 9) / 10) return -1;
        value = value * 10 + (*p - '0');
    }
    // The number must end cleanly: "213 1024" gives 1024, "213 12ab" gives -1.
    return *p == '\n' || *p == '\r' || *p == ' ' || *p == 0 ? value : -1;
}

// Formats into a local buffer first, so an argument may point into the old `response`. Longer text
// is cut to fit kFtpResponseSize with its terminator; record must not be null.
void SetResponse(FtpChannel* record, const char* format, ...) {
    char text[kFtpResponseSize];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    record->response = text;
}

}  // namespace ftp_detail
