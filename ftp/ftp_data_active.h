#pragma once
// Opening an active data connection: a listener beside the control connection's own address,
// EPRT (else PORT) to name it, the transfer command and its 1xx reply, then the wait for the
// server to connect.
#include "ftp/ftp_channel.h"

// commandLine is the transfer verb with its blank and path; direction kFtpDataRead or
// kFtpDataWrite. 1 with the record in *data, still listening; -1 on failure (the reason in
// control's `response`).
[[nodiscard]] int OpenActiveData(FtpChannel* control, DataRecord* data, char transferMode,
                                 int direction, const char* commandLine);
// Waits (control's time-out, 30 s by default) for the server to connect to data's listening
// socket, or to answer on control instead. 1 connected, 0 failed ("The server did not open the
// data connection for N seconds.", "Unknown Error" or the server's line in control's `response`;
// after a time-out or a cancel the control connection is closed too).
[[nodiscard]] int AcceptDataConnection(FtpChannel* control, FtpChannel* data);
