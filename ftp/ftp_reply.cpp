// The control connection's line reader, reply reader and command sender.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "ftp/ftp_connection.h"
#include "ftp/ftp_internal.h"
#include "ftp/tls_channel.h"
#include "platform/diagnostics.h"

namespace ftp_detail {

const char kOverlongReply[] = "The server sent a reply line too long to read.\n";

namespace {

void ResetBuffer(FtpChannel* r) {
    r->bytesAvailable = 0;
    r->spaceLeft = r->lineBufferSize;
    r->readPos = r->writePos = r->lineBuffer;
}

// Reads the rest of an over-long control line and drops it, so that the next reply read starts
// at the next line instead of in the middle of this one.
int DropRestOfLine(FtpChannel* r, const Deadline& deadline, WaitResult* why) {
    char scratch[kFtpResponseSize];
    bool overlong = true;
    while (overlong) {
        overlong = false;
        const int n = ReadLine(r, scratch, sizeof scratch, &overlong, &deadline, why);
        if (n < 0) return -1;
        if (n == 0) return 0;
    }
    return 0;
}

// One line of a reply into `response`: -1 on failure, else the byte count; an over-long line is
// dropped whole and leaves `response` empty. The line must come before deadline.
int ReadReplyLine(FtpChannel* r, const Deadline& deadline, WaitResult* why) {
    bool overlong = false;
    // A failed read must not leave the previous reply as if it were this one's.
    char line[kFtpResponseSize];
    int n = ReadLine(r, line, sizeof line, &overlong, &deadline, why);
    if (n < 0) return -1;
    std::memcpy(r->response, line, static_cast<size_t>(n) + 1);
    if (overlong && DropRestOfLine(r, deadline, why) < 0) return -1;
    return n;
}

// The reason a reply read or a command send failed, in `response`; the control socket is closed
// when the conversation can no longer be trusted to be in step.
void ReportControlFailure(FtpChannel* r, WaitResult why) {
    if (why == WaitResult::Ready) {
        // The stream ended: nothing more will come on this connection.
        SetResponse(r, "The server closed the connection.\n");
        CloseControlSocket(r);
        return;
    }
    char text[kFtpResponseSize];
    std::snprintf(text, sizeof text, "The connection to the server failed: %s.\n",
                  std::strerror(errno ? errno : EIO));
    BreakControl(r, why, kNoAnswerForm, text);
}

}  // namespace

int ReadLine(FtpChannel* r, char* out, int size, bool* overlong, const Deadline* deadline,
             WaitResult* why) {
    *overlong = false;
    if (why) *why = WaitResult::Failed;
    if (!r || (r->direction != kFtpControl && r->direction != kFtpDataRead)) return -1;
    if (size <= 0) return 0;
    if (!r->lineBuffer) return -1;
    if (!r->readPos || !r->writePos) ResetBuffer(r);

    int count = 0;
    for (;;) {
        if (r->bytesAvailable > 0) {
            int n = std::min(r->bytesAvailable, size - 1);
            const char* lf = static_cast<const char*>(std::memchr(r->readPos, '\n', n));
            int take = lf ? static_cast<int>(lf - r->readPos) + 1 : n;
            std::memcpy(out + count, r->readPos, take);
            count += take;
            out[count] = '\0';
            r->readPos += take;
            r->bytesAvailable -= take;
            size -= take;
            if (lf) {
                if (count >= 2 && out[count - 2] == '\r') {
                    out[count - 2] = '\n';
                    out[count - 1] = '\0';
                    --count;
                }
                return count;
            }
        }
        if (size == 1) {
            // No line end within the caller's space. A control line that long is no reply: the
            // caller sees an empty line. A data line goes out in pieces.
            if (r->direction == kFtpControl) {
                out[0] = '\0';
                *overlong = count > 0;
            } else if (count > 1 && out[count - 1] == '\r' && r->readPos > r->lineBuffer) {
                // A CR that ends the piece may begin a CR LF: it goes out with the next piece,
                // so that the pair still becomes one LF. It was just copied from readPos - 1.
                --r->readPos;
                ++r->bytesAvailable;
                out[--count] = '\0';
            }
            return count;
        }
        if (r->writePos == r->readPos) ResetBuffer(r);
        if (r->peerClosed) {
            if (count > 0) return count;
            if (why) *why = WaitResult::Ready;
            return -1;
        }
        if (r->spaceLeft == 0) {
            // Unreachable while callers pass at most the buffer's size, but never receive into
            // nothing: move the unread bytes to the front.
            std::memmove(r->lineBuffer, r->readPos, r->bytesAvailable);
            r->readPos = r->lineBuffer;
            r->writePos = r->lineBuffer + r->bytesAvailable;
            r->spaceLeft = r->lineBufferSize - r->bytesAvailable;
        }
        const FtpChannel* governor = GovernorOf(r);
        if (!r->socketFd.valid()) {
            DebugOutput(u"FTP:: Readline Read Error");
            return -1;
        }
        // The receive is tried first; only when nothing is there yet does it wait.
        ssize_t got;
        for (;;) {
            if (IsCancelled(governor)) {
                if (why) *why = WaitResult::Cancelled;
                return -1;
            }
            short waitFor = POLLIN;
            got = ChannelReceive(r, r->writePos, r->spaceLeft, &waitFor);
            if (got >= 0) break;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) break;
            const WaitResult waited = WaitForSocket(governor, r->socketFd.get(), waitFor,
                                                    deadline ? *deadline : DeadlineOf(governor));
            if (waited != WaitResult::Ready) {
                if (why) *why = waited;
                DebugOutput(u"FTP:: Readline Read Error");
                return -1;
            }
        }
        // A shutdown by an abort reads as the end of the stream: it is no end.
        if (got >= 0 && IsCancelled(governor)) {
            if (why) *why = WaitResult::Cancelled;
            return -1;
        }
        if (got < 0) {
            DebugOutput(u"FTP:: Readline Read Error");
            return -1;
        }
        if (got == 0) r->peerClosed = true;
        r->writePos += got;
        r->bytesAvailable += static_cast<int>(got);
        r->spaceLeft -= static_cast<int>(got);
    }
}

int ReadReplyNoting(FtpChannel* r, char expected, bool* replied, WaitResult* failure,
                    std::string* lines) {
    if (lines) lines->clear();
    *replied = false;
    if (failure) *failure = WaitResult::Failed;
    if (!r) return 0;
    if (r->direction == kFtpControl && !r->socketFd.valid()) return 0;
    // The whole reply, all its lines, must come within the time-out: a multi-line reply that
    // never ends is a stall like any other.
    const Deadline deadline = DeadlineOf(GovernorOf(r));
    WaitResult why = WaitResult::Failed;
    if (ReadReplyLine(r, deadline, &why) < 0) {
        DebugOutput(u"FTP:: Control socket read failed.");
        if (failure) *failure = why;
        ReportControlFailure(r, why);
        return 0;
    }
    *replied = true;
    if (lines) *lines += r->response;
    if (std::strlen(r->response) >= 4 && r->response[3] == '-') {
        // Multi-line reply: it ends with the line that starts with the same code and a blank.
        char last[5] = {r->response[0], r->response[1], r->response[2], ' ', '\0'};
        do {
            // A server that keeps sending continuation lines never lets a wait run out.
            if (Clock::now() >= deadline) why = WaitResult::TimedOut;
            if (why == WaitResult::TimedOut || ReadReplyLine(r, deadline, &why) < 0) {
                DebugOutput(u"FTP:: Control socket read 2 failed.");
                ReportControlFailure(r, why);
                return 0;
            }
            if (lines) *lines += r->response;
        } while (std::strncmp(r->response, last, 4) != 0);
    }
    // An over-long line was dropped: the failure must still say something.
    if (r->response[0] == '\0') SetResponse(r, "%s", kOverlongReply);
    return r->response[0] == expected && expected != '\0' ? 1 : 0;
}

int SendCommandNoting(FtpChannel* r, const char* text, char expected, bool* replied,
                      std::string* lines) {
    *replied = false;
    if (!r || !r->socketFd.valid() || r->direction != kFtpControl) return 0;
    if (!text) text = "";
    const size_t length = std::strlen(text);
    if (RefuseTooLong(r, length) || RefuseLineBreak(r, text)) return 0;

    std::string line;
    line.reserve(length + 2);
    line.append(text, length).append("\r\n");
    // Whatever the outcome, the server's type is unknown until a TYPE is taken; a new login may
    // start a new session with the server's default type.
    const bool typeCommand = length == 6 && std::strncmp(text, "TYPE ", 5) == 0;
    if (typeCommand || std::strncmp(text, "USER ", 5) == 0 || std::strcmp(text, "REIN") == 0)
        r->transferType = 0;
    WaitResult why = WaitResult::Failed;
    const ssize_t sent = SendAll(r, line.data(), line.size(), &why);
    // The line may hold a password: it goes as soon as it was sent.
    std::fill(line.begin(), line.end(), '\0');
    if (sent != static_cast<ssize_t>(length + 2)) {
        DebugOutput(u"FTP:: write");
        ReportControlFailure(r, why == WaitResult::Ready ? WaitResult::Failed : why);
        return 0;
    }
    const int result = ReadReplyNoting(r, expected, replied, nullptr, lines);
    if (typeCommand && *replied && r->response[0] == '2') r->transferType = text[5];
    return result;
}

}  // namespace ftp_detail

int ReadReply(FtpChannel*, char expected, FtpChannel* record) {
    bool replied = false;
    return ftp_detail::ReadReplyNoting(record, expected, &replied);
}

int SendCommand(FtpChannel*, const char* text, char expected, FtpChannel* record) {
    bool replied = false;
    return ftp_detail::SendCommandNoting(record, text, expected, &replied);
}
