// Reading and writing data connections.
#include "ftp/ftp_data_io.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

#include "ftp/tls_channel.h"
#include "platform/diagnostics.h"

using namespace ftp_detail;

// The reason lands in the control record, which a data record reaches through its owner; without
// one the call does nothing.
void ftp_detail::ReportDataFailure(FtpChannel* d, WaitResult why, const char* timeoutForm,
                                   int error) {
    FtpChannel* k = GovernorOf(d);
    if (!k) return;
    // Assigned, not just set: a plain failure clears a mark left by an earlier time-out.
    k->dataStalled = why == WaitResult::Cancelled || why == WaitResult::TimedOut;
    if (why == WaitResult::Cancelled) {
        SetCancelledText(k);
    } else if (why == WaitResult::TimedOut) {
        SetTimeoutText(k, timeoutForm);
    } else {
        SetResponse(k, "The data connection failed: %s.\n", std::strerror(error ? error : EIO));
    }
}

// Image mode returns what one receive delivers, which may be less than size, while ASCII mode goes
// through ReadLine for one line.
int ReadData(FtpChannel* d, char* buffer, int size) {
    if (!d || d->direction != kFtpDataRead || !buffer) return 0;
    int count = 0;
    if (d->lineBuffer) {
        bool overlong = false;
        WaitResult why = WaitResult::Failed;
        count = ReadLine(d, buffer, size, &overlong, nullptr, &why);
        if (count < 0) {
            if (why == WaitResult::Ready) return 0;  // the end of the data
            ReportDataFailure(d, why, kNoDataForm, errno);
            return -1;
        }
    } else {
        const FtpChannel* governor = GovernorOf(d);
        ssize_t got;
        for (;;) {
            // Passed by address so that ChannelReceive can name another event: a TLS read may have
            // to wait until the socket takes bytes.
            short waitFor = POLLIN;
            got = ChannelReceive(d, buffer, size > 0 ? size : 0, &waitFor);
            if (got >= 0) break;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) break;
            // The deadline is taken afresh for each wait, so the time-out limits the silence, not
            // the length of the transfer.
            const WaitResult waited =
                WaitForSocket(governor, d->socketFd.get(), waitFor, DeadlineOf(governor));
            if (waited != WaitResult::Ready) {
                ReportDataFailure(d, waited, kNoDataForm, 0);
                return -1;
            }
        }
        // A shutdown by an abort reads as the end of the data: it is no end.
        if (got >= 0 && IsCancelled(governor)) {
            ReportDataFailure(d, WaitResult::Cancelled, kNoDataForm, 0);
            return -1;
        }
        if (got < 0) {
            ReportDataFailure(d, WaitResult::Failed, kNoDataForm, errno);
            return -1;
        }
        count = static_cast<int>(got);
    }
    d->bytesTransferred += count;
    return count;
}

// In both modes a failure returns 0 even where part of the block had already gone out, and
// bytesTransferred then stays as it was.
int WriteData(FtpChannel* d, const char* bytes, int count) {
    if (!d || d->direction != kFtpDataWrite || !bytes || count <= 0) return 0;
    int written = 0;
    if (d->lineBuffer) {
        written = WriteAsciiData(d, bytes, count);
        // The arguments were checked above, so -1 means a failed flush, which has already reported
        // its reason.
        if (written < 0) return 0;
    } else {
        WaitResult why = WaitResult::Failed;
        const ssize_t sent = SendAll(d, bytes, static_cast<size_t>(count), &why);
        if (sent <= 0) {
            ReportDataFailure(d, why, kDataNotTakenForm, errno);
            return 0;
        }
        written = static_cast<int>(sent);
    }
    // In ASCII mode this counts the caller's bytes without the CRs added on the way.
    d->bytesTransferred += written;
    return written;
}

// Collects output in lineBuffer and sends it when full and at the end. With no CR before it,
// "a\nb" goes out as four bytes, a CR LF b, and the result is 3.
int WriteAsciiData(FtpChannel* d, const char* bytes, int count) {
    if (count <= 0) return 0;
    if (!d || !d->lineBuffer || d->direction != kFtpDataWrite || !bytes) return -1;
    char* buffer = d->lineBuffer;
    int used = 0;
    const int capacity = d->lineBufferSize;
    auto flush = [&](int which) {
        WaitResult why = WaitResult::Failed;
        const int error = errno;
        const ssize_t sent = SendAll(d, buffer, static_cast<size_t>(used), &why);
        if (sent != used) {
            ConsolePrintf("write(%d) returned %d, errno = %d\n", which, static_cast<int>(sent),
                          errno);
            ReportDataFailure(d, why, kDataNotTakenForm, errno ? errno : error);
            return false;
        }
        used = 0;
        return true;
    };
    // Carried across calls so that a CR LF split between two blocks gets no second CR.
    bool afterCR = d->lastByteWasCR;
    for (int i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (c == '\n' && !afterCR) {
            // Room is checked before each stored byte, so the CR may leave in one send and its LF
            // in the next.
            if (used == capacity && !flush(1)) return -1;
            buffer[used++] = '\r';
        }
        if (used == capacity && !flush(2)) return -1;
        buffer[used++] = c;
        afterCR = c == '\r';
    }
    d->lastByteWasCR = afterCR;
    if (used > 0 && !flush(3)) return -1;
    return count;
}
