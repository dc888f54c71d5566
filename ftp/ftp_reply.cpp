// The control connection's line reader, reply reader and command sender.
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "ftp/ftp_connection.h"
#include "ftp/ftp_internal.h"
#include "platform/diagnostics.h"

namespace ftp_detail {
namespace {

void ResetBuffer(FtpConnection* r) {
    r->bytesAvailable = 0;
    r->spaceLeft = kFtpLineBufferSize;
    r->readPos = r->writePos = r->lineBuffer;
}

// Reads the rest of an over-long control line and drops it, so that the next reply read starts
// at the next line instead of in the middle of this one.
void DropRestOfLine(FtpConnection* r) {
    char scratch[kFtpResponseSize];
    bool overlong = true;
    while (overlong) {
        overlong = false;
        if (ReadLine(r, scratch, sizeof scratch, &overlong) <= 0) return;
    }
}

// One line of a reply into `response`: -1 on failure, else the byte count; an over-long line is
// dropped whole and leaves `response` empty.
int ReadReplyLine(FtpConnection* r) {
    bool overlong = false;
    int n = ReadLine(r, r->response, sizeof r->response, &overlong);
    if (n >= 0 && overlong) DropRestOfLine(r);
    return n;
}

}  // namespace

int ReadLine(FtpConnection* r, char* out, int size, bool* overlong) {
    *overlong = false;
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
            }
            return count;
        }
        if (r->writePos == r->readPos) ResetBuffer(r);
        if (r->peerClosed) return count > 0 ? count : -1;
        if (r->spaceLeft == 0) {
            // Unreachable while callers pass at most the buffer's size, but never receive into
            // nothing: move the unread bytes to the front.
            std::memmove(r->lineBuffer, r->readPos, r->bytesAvailable);
            r->readPos = r->lineBuffer;
            r->writePos = r->lineBuffer + r->bytesAvailable;
            r->spaceLeft = kFtpLineBufferSize - r->bytesAvailable;
        }
        ssize_t got;
        do {
            got = r->socketHandle > 0 ? recv(r->socketHandle, r->writePos, r->spaceLeft, 0) : -1;
        } while (got < 0 && errno == EINTR);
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

int ReadReplyNoting(FtpConnection* r, char expected, bool* replied) {
    *replied = false;
    if (!r) return 0;
    if (ReadReplyLine(r) < 0) {
        DebugOutput(u"FTP:: Control socket read failed.");
        return 0;
    }
    *replied = true;
    if (std::strlen(r->response) >= 4 && r->response[3] == '-') {
        // Multi-line reply: it ends with the line that starts with the same code and a blank.
        char last[5] = {r->response[0], r->response[1], r->response[2], ' ', '\0'};
        do {
            if (ReadReplyLine(r) < 0) {
                DebugOutput(u"FTP:: Control socket read 2 failed.");
                return 0;
            }
        } while (std::strncmp(r->response, last, 4) != 0);
    }
    return r->response[0] == expected && expected != '\0' ? 1 : 0;
}

int SendCommandNoting(FtpConnection* r, const char* text, char expected, bool* replied) {
    *replied = false;
    if (!r || r->socketHandle <= 0 || r->direction != kFtpControl) return 0;
    if (!text) text = "";
    const size_t length = std::strlen(text);
    if (length > static_cast<size_t>(kFtpMaxCommandText)) return 0;
    if (RefuseLineBreak(r, text)) return 0;

    char line[kFtpMaxCommandText + 3];
    std::memcpy(line, text, length);
    line[length] = '\r';
    line[length + 1] = '\n';
    if (SendAll(r->socketHandle, line, length + 2) != static_cast<ssize_t>(length + 2)) {
        DebugOutput(u"FTP:: write");
        return 0;
    }
    return ReadReplyNoting(r, expected, replied);
}

}  // namespace ftp_detail

int ReadBufferedLine(FtpHandle, char* out, int size, FtpConnection* record) {
    bool overlong = false;
    return ftp_detail::ReadLine(record, out, size, &overlong);
}

int ReadReply(FtpHandle, char expected, FtpConnection* record) {
    bool replied = false;
    return ftp_detail::ReadReplyNoting(record, expected, &replied);
}

int SendCommand(FtpHandle, const char* text, char expected, FtpConnection* record) {
    bool replied = false;
    return ftp_detail::SendCommandNoting(record, text, expected, &replied);
}
