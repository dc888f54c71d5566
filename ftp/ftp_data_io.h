#pragma once
// Reading and writing an open FTP data connection (ftp/ftp_data.h) in ASCII ('A') or image ('I')
// transfer mode, each wait bounded by the control connection's time-out and cut short by its
// cancel.
#include "ftp/ftp_channel.h"
#include "ftp/ftp_internal.h"

// Bytes read (ASCII: at most one line, CR LF as LF, terminated, so at most size - 1); 0 at the end
// of the data; -1 on failure (a receive error, a reset, no byte for the time-out, a cancel), with
// the reason in the control record's `response`. An error is never taken for the end.
[[nodiscard]] int ReadData(FtpChannel* data, char* buffer, int size);
// Bytes written (ASCII: count when all went out); 0 on failure, with the reason in the control
// record's `response`.
[[nodiscard]] int WriteData(FtpChannel* data, const char* bytes, int count);
// ASCII writer: LF goes out as CR LF. count on success, -1 when a send fell short.
[[nodiscard]] int WriteAsciiData(FtpChannel* data, const char* bytes, int count);

namespace ftp_detail {

// The reason a data read or write failed, in the owning control record's `response`; a time-out
// or a cancel also marks it dataStalled. error is the errno of a failure (0: EIO).
void ReportDataFailure(FtpChannel* data, WaitResult why, const char* timeoutForm, int error);

}  // namespace ftp_detail
