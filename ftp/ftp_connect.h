#pragma once
// Inside the FTP client: opening a control channel (the address, the resolver, the bounded
// connect, the greeting) and connecting any socket of its within its time-out.
#include <sys/socket.h>

#include "ftp/ftp_channel.h"

namespace ftp_detail {

// A new conversation on control with the server at address: 1 connected and greeted (and in
// TLS as control's options say), 0 failed with the reason in `response`. closing: the program
// is ending, so the new conversation starts cancelled.
int ConnectChannel(FtpChannel* control, const char* address, bool closing);

// Connects fd to address within control's time-out (cut short by its cancel). 1 connected, 0
// refused or failed (no text set), -1 timed out or cancelled (the text is set on control).
int ConnectSocket(FtpChannel* control, int fd, const sockaddr* address, socklen_t length);

}  // namespace ftp_detail
