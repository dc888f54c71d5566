// The line reader of control and ASCII data channels: lines out of the channel's receive buffer,
// refilled from the socket (in TLS where the channel has it) within the time-out.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ftp/ftp_internal.h"
#include "ftp/tls_channel.h"
#include "platform/diagnostics.h"

namespace ftp_detail {

namespace {

void ResetBuffer(FtpChannel* r) {
    r->bytesAvailable = 0;
    r->spaceLeft = r->lineBufferSize;
    r->readPos = r->writePos = r->lineBuffer;
}

// Copies buffered bytes into out after *count, up to and with the first LF or as far as *size
// (the room left, with the terminator) allows; CR LF becomes LF. True when a line end came.
bool TakeBuffered(FtpChannel* r, char* out, int* count, int* size) {
    const int n = std::min(r->bytesAvailable, *size - 1);
    const char* lf = static_cast<const char*>(std::memchr(r->readPos, '\n', n));
    const int take = lf ? static_cast<int>(lf - r->readPos) + 1 : n;
    std::memcpy(out + *count, r->readPos, take);
    *count += take;
    out[*count] = '\0';
    r->readPos += take;
    r->bytesAvailable -= take;
    *size -= take;
    if (!lf) return false;
    if (*count >= 2 && out[*count - 2] == '\r') {
        out[*count - 2] = '\n';
        out[*count - 1] = '\0';
        --*count;
    }
    return true;
}

// No line end within the caller's space. A control line that long is no reply: the caller sees
// an empty line. A data line goes out in pieces.
int EndPiece(FtpChannel* r, char* out, int count, bool* overlong) {
    if (r->direction == kFtpControl) {
        out[0] = '\0';
        *overlong = count > 0;
    } else if (count > 1 && out[count - 1] == '\r' && r->readPos > r->lineBuffer) {
        // A CR that ends the piece may begin a CR LF: it goes out with the next piece, so that
        // the pair still becomes one LF. It was just copied from readPos - 1.
        --r->readPos;
        ++r->bytesAvailable;
        out[--count] = '\0';
    }
    return count;
}

// Unreachable while callers pass at most the buffer's size, but never receive into nothing:
// the unread bytes move to the front.
void MakeRoom(FtpChannel* r) {
    std::memmove(r->lineBuffer, r->readPos, r->bytesAvailable);
    r->readPos = r->lineBuffer;
    r->writePos = r->lineBuffer + r->bytesAvailable;
    r->spaceLeft = r->lineBufferSize - r->bytesAvailable;
}

// One receive into the buffer's free space, tried first and waited for only when nothing is
// there yet: the byte count (0 at the end of the stream), or -1 on failure (*why tells a time-out
// or a cancel).
ssize_t ReceiveWaiting(FtpChannel* r, const Deadline* deadline, WaitResult* why) {
    const FtpChannel* governor = GovernorOf(r);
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
    if (got < 0) DebugOutput(u"FTP:: Readline Read Error");
    return got;
}

// More received bytes in the buffer (none at the end of the stream, which is noted); false on
// failure.
bool ReceiveMore(FtpChannel* r, const Deadline* deadline, WaitResult* why) {
    if (r->spaceLeft == 0) MakeRoom(r);
    if (!r->socketFd.valid()) {
        DebugOutput(u"FTP:: Readline Read Error");
        return false;
    }
    const ssize_t got = ReceiveWaiting(r, deadline, why);
    if (got < 0) return false;
    if (got == 0) r->peerClosed = true;
    r->writePos += got;
    r->bytesAvailable += static_cast<int>(got);
    r->spaceLeft -= static_cast<int>(got);
    return true;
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
        if (r->bytesAvailable > 0 && TakeBuffered(r, out, &count, &size)) return count;
        if (size == 1) return EndPiece(r, out, count, overlong);
        if (r->writePos == r->readPos) ResetBuffer(r);
        if (r->peerClosed) {
            if (count > 0) return count;
            if (why) *why = WaitResult::Ready;
            return -1;
        }
        if (!ReceiveMore(r, deadline, why)) return -1;
    }
}

}  // namespace ftp_detail
