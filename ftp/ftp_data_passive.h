#pragma once
// Opening a passive data connection: EPSV (else PASV), the connect to the server's data address,
// the transfer command and its 1xx reply, and TLS where the control connection protects data.
#include "ftp/ftp_channel.h"

// commandLine is the transfer verb with its blank and path; direction kFtpDataRead or
// kFtpDataWrite. 1 with the connected record in *data, -1 on failure (the reason in control's
// `response`).
[[nodiscard]] int OpenPassiveData(FtpChannel* control, DataRecord* data, char transferMode,
                                  int direction, const char* commandLine);
