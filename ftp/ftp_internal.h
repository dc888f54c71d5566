#pragma once
// Socket and text helpers shared by the parts of the FTP client (not for callers outside ftp/).
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "ftp/ftp_channel.h"
#include "ftp/ftp_connection.h"
#include "platform/unique_fd.h"

namespace ftp_detail {

// Ends every wait of a control channel and its open data channel at once (any thread): its
// sockets are shut down, never closed, since the owner may still be using them.
void AbortChannel(FtpChannel* control);

// A new TCP socket of family (AF_INET, AF_INET6; close-on-exec). Never descriptor 0 (standard
// input). None on failure.
UniqueFd NewTcpSocket(int family = AF_INET);
// Moves a descriptor that landed on 0 (standard input was closed) elsewhere; answers the result.
UniqueFd OffZero(UniqueFd fd);

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// The control record whose time-out and cancel state govern record (itself for a control record,
// the owner for a data record; null when it has none).
FtpChannel* GovernorOf(FtpChannel* record);
int TimeoutOf(const FtpChannel* control);
// Now plus control's time-out (plus the default without a control record).
Deadline DeadlineOf(const FtpChannel* control);
bool IsCancelled(const FtpChannel* control);

enum class WaitResult { Ready, TimedOut, Cancelled, Failed };
// Waits until fd is ready for events (POLLIN, POLLOUT), the deadline passes or the connection is
// cancelled. Hang-ups and errors count as ready: the following call tells what happened.
WaitResult WaitForSocket(const FtpChannel* control, int fd, short events, Deadline deadline);

// The sockets of a control record as its cancel state sees them. Track after a socket was made;
// the Close forms forget it before closing, so that an abort never reaches a reused descriptor.
void TrackControlSocket(FtpChannel* control);
void CloseControlSocket(FtpChannel* control);
void TrackDataSocket(FtpChannel* control, int fd);
void CloseDataSocket(FtpChannel* control, UniqueFd& fd);

// A data socket of control's (a listener or a connection) that its cancel state tracks while the
// guard holds it, so that an abort shuts it down. The guard closes it (forgotten by the cancel
// state first) on every path that does not hand it on to a data record with release(), which
// leaves it tracked for the record's own close.
class TrackedDataSocket {
public:
    TrackedDataSocket(FtpChannel* control, UniqueFd fd) : control_(control), fd_(std::move(fd)) {
        TrackDataSocket(control_, fd_.get());
    }
    ~TrackedDataSocket() { Close(); }
    TrackedDataSocket(const TrackedDataSocket&) = delete;
    TrackedDataSocket& operator=(const TrackedDataSocket&) = delete;
    [[nodiscard]] int get() const { return fd_.get(); }
    [[nodiscard]] UniqueFd release() { return std::move(fd_); }
    void Close() { CloseDataSocket(control_, fd_); }

private:
    FtpChannel* control_;
    UniqueFd fd_;
};

// "The server did not answer for 30 seconds." and the like: form has one %s for the duration.
void SetTimeoutText(FtpChannel* control, const char* form);
void SetCancelledText(FtpChannel* control);
extern const char kNoAnswerForm[];          // a reply or connect that did not come
extern const char kNoDataForm[];            // a download or listing that stalled
extern const char kDataNotTakenForm[];      // an upload that stalled
extern const char kNoDataConnectionForm[];  // an active-mode accept that did not come
// A wait on the control connection failed: the reason goes into `response` (the time-out text
// with form, the cancel text, or failedText for a socket failure when it is not null) and the
// control socket is closed, since a reply may still be under way.
void BreakControl(FtpChannel* control, WaitResult why, const char* form,
                  const char* failedText = nullptr);

// The number of a "213 N" reply; -1 for any other reply.
int64_t ParseSizeReply(const char* reply);

// Sends every byte on channel's socket (in TLS where it has it; a closed peer never raises
// SIGPIPE), retrying partial sends and interrupted calls, each wait bounded by the time-out of
// channel's governor and cut short by its cancel. Answers the bytes sent, or -1 when the send
// failed (*why tells how, when not null).
ssize_t SendAll(FtpChannel* channel, const char* bytes, size_t count, WaitResult* why = nullptr);

// A command argument with CR, LF or NUL would let a name inject further commands.
bool HasLineBreak(std::string_view text);
// Sets record's `response` to the refusal text when text has a line break; answers true then.
bool RefuseLineBreak(FtpChannel* record, const char* text);
extern const char kLineBreakRefusal[];
// Sets record's `response` to the too-long text when a command of length bytes would pass
// kFtpMaxCommandText; answers true then.
bool RefuseTooLong(FtpChannel* record, size_t length);
extern const char kCommandTooLong[];
// A path over the limit of its command ("Path too long.").
extern const char kPathTooLong[];
// The text of a reply whose line was too long to keep (the line itself is dropped).
extern const char kOverlongReply[];

// The six numbers after the first '(' of a PASV reply: four address bytes, then the port's high
// and low byte. False when there is no '(', fewer than six numbers or a number above 255.
bool ParsePasvReply(const char* reply, uint8_t numbers[6]);
// The port of an EPSV reply, "229 text (|||port|)" with any printable delimiter in place of
// '|' (RFC 2428); -1 when the reply names no port from 1 to 65535.
int ParseEpsvReply(const char* reply);

// printf into record's `response`, cut to kFtpResponseSize - 1 bytes.
void SetResponse(FtpChannel* record, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ReadBufferedLine, also telling whether a control line was longer than the output (the caller
// then sees an empty line and the rest of the line is still unread). Each receive waits at most
// until deadline; with no deadline, until the time-out from the start of that receive. On -1,
// *why (when not null) tells whether the stream ended (Ready), or the wait timed out, was
// cancelled or failed.
int ReadLine(FtpChannel* record, char* out, int size, bool* overlong,
             const Deadline* deadline = nullptr, WaitResult* why = nullptr);
// ReadReply / SendCommand, also telling whether a reply line was read at all (a failure to send
// or to read leaves the previous text in `response`, which must not be judged as this reply).
// *why (when not null) tells a failed read's cause: Ready means the stream ended.
int ReadReplyNoting(FtpChannel* record, char expected, bool* replied, WaitResult* why = nullptr,
                    std::string* lines = nullptr);
int SendCommandNoting(FtpChannel* record, const char* text, char expected, bool* replied,
                      std::string* lines = nullptr);

// Sends text followed by CR LF on record (a control channel) and reads the reply: 1 when the
// reply begins with the expected digit ('1' to '5'). Text containing CR, LF or NUL or longer
// than kFtpMaxCommandText bytes is refused before any traffic, with its own text in `response`.
int SendCommand(FtpChannel* record, const char* text, char expected);
// Reads one reply (all lines of a multi-line reply) into record's `response`; 1 when it begins
// with the expected digit.
int ReadReply(FtpChannel* record, char expected);

}  // namespace ftp_detail
