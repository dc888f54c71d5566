// The control connection's reply reader and command sender.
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
    r->response = line;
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
    if (r->response.size() >= 4 && r->response[3] == '-') {
        // Multi-line reply: it ends with the line that starts with the same code and a blank.
        const std::string last = r->response.substr(0, 3) + ' ';
        do {
            // A server that keeps sending continuation lines never lets a wait run out.
            if (Clock::now() >= deadline) why = WaitResult::TimedOut;
            if (why == WaitResult::TimedOut || ReadReplyLine(r, deadline, &why) < 0) {
                DebugOutput(u"FTP:: Control socket read 2 failed.");
                ReportControlFailure(r, why);
                return 0;
            }
            if (lines) *lines += r->response;
        } while (r->response.compare(0, 4, last) != 0);
    }
    // An over-long line was dropped: the failure must still say something.
    if (r->response.empty()) SetResponse(r, "%s", kOverlongReply);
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

int ReadReply(FtpChannel* record, char expected) {
    bool replied = false;
    return ReadReplyNoting(record, expected, &replied);
}

int SendCommand(FtpChannel* record, const char* text, char expected) {
    bool replied = false;
    return SendCommandNoting(record, text, expected, &replied);
}

}  // namespace ftp_detail
