#pragma once
// Inside the FTP client: logging in on a connected control channel, and leaving.
#include "ftp/ftp_channel.h"

namespace ftp_detail {

// USER, then PASS when USER asks for it; over TLS then PBSZ 0 and PROT P. 1 logged in (the
// login's reply in `response`), 0 failed with the reason there. A name or password that holds
// CR, LF or NUL, or is too long for a command, fails before any traffic.
int LoginChannel(FtpChannel* control, const char* user, const char* password);
// QUIT (immediate: without waiting for the reply), then the socket closes either way. 1 when
// the reply was 2xx (immediate: whenever there was a socket); 0 without a socket.
int QuitChannel(FtpChannel* control, bool immediate);

}  // namespace ftp_detail
