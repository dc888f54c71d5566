#pragma once
// Socket and text helpers shared by the parts of the FTP client (not for callers outside ftp/).
#include <sys/types.h>

#include <cstdint>
#include <string_view>

#include "ftp/ftp_connection.h"

namespace ftp_detail {

// A new IPv4 TCP socket (close-on-exec). Never descriptor 0, which the record reserves for "no
// socket". -1 on failure.
int NewTcpSocket();
// Moves a descriptor that landed on 0 (standard input was closed) elsewhere; answers the result.
int OffZero(int fd);
// Closes fd when it holds a socket and sets it to 0.
void CloseSocket(int& fd);
// Sends every byte with MSG_NOSIGNAL (a closed peer must not raise SIGPIPE), retrying partial
// sends and interrupted calls. Answers the bytes sent, or the failing send's result (<= 0) when
// none went out.
ssize_t SendAll(int fd, const char* bytes, size_t count);

// A command argument with CR, LF or NUL would let a name inject further commands.
bool HasLineBreak(std::string_view text);
// Sets record's `response` to the refusal text when text has a line break; answers true then.
bool RefuseLineBreak(FtpConnection* record, const char* text);
extern const char kLineBreakRefusal[];

// The six numbers after the first '(' of a PASV reply: four address bytes, then the port's high
// and low byte. False when there is no '(', fewer than six numbers or a number above 255.
bool ParsePasvReply(const char* reply, uint8_t numbers[6]);

// printf into record's `response` (cut to fit, always terminated).
void SetResponse(FtpConnection* record, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The record a handle holds, or null.
inline FtpConnection* RecordOf(FtpHandle handle) {
    return handle ? *handle : nullptr;
}

// ReadBufferedLine, also telling whether a control line was longer than the output (the caller
// then sees an empty line and the rest of the line is still unread).
int ReadLine(FtpConnection* record, char* out, int size, bool* overlong);
// ReadReply / SendCommand, also telling whether a reply line was read at all (a failure to send
// or to read leaves the previous text in `response`, which must not be judged as this reply).
int ReadReplyNoting(FtpConnection* record, char expected, bool* replied);
int SendCommandNoting(FtpConnection* record, const char* text, char expected, bool* replied);

}  // namespace ftp_detail
