#pragma once
// FTP data connections: opening one for a transfer command in passive (EPSV, else PASV) or
// active (EPRT, else PORT) mode, over IPv4 or IPv6 as the control connection goes, and closing
// it, which reads the transfer's final reply. Reading and writing are in ftp/ftp_data_io.h.
//
// A data connection is an FtpChannel record with direction kFtpDataRead or kFtpDataWrite, held
// as a DataRecord by one owner from its open to its close. While it is open the control
// connection must not be used for other commands.
#include <cstdint>

#include "ftp/ftp_channel.h"
#include "platform/unique_fd.h"

// Open types of OpenDataConnection.
constexpr int kFtpOpenNameList = 1;        // "NLST", reads
constexpr int kFtpOpenLongListing = 2;     // "LIST -aL", reads
constexpr int kFtpOpenDownload = 3;        // "RETR", reads, path required
constexpr int kFtpOpenUpload = 4;          // "STOR", writes, path required
constexpr int kFtpOpenDownloadMore = 5;    // "RETR" appending to a local file
constexpr int kFtpOpenUploadFrom = 6;      // "STOR" from a local file offset
constexpr int kFtpOpenMachineListing = 7;  // "MLSD", reads

// Sends "TYPE mode" (unless the server has that type already), with serverSize not null then
// "SIZE path" (*serverSize the size, or -1 when the server does not tell), then the transfer
// command (with REST first when control's restartOffset is not 0) over a passive or active data
// connection as control's connectionMode says. 1 with the record in *data; 0 on failure with the
// reason in control's `response` (*data then empty). path null: none (a listing of the current
// folder).
[[nodiscard]] int OpenDataConnection(FtpChannel* control, const char* path, int openType,
                                     char transferMode, DataRecord* data,
                                     int64_t* serverSize = nullptr);
// Closes data, then reads the transfer's final reply on its control record. 1 on 2xx (or
// without a control record), 0 otherwise (also for no record, or one that is no data record).
[[nodiscard]] int CloseDataConnection(DataRecord data);

namespace ftp_detail {

// Size of the staging buffer of an ASCII data connection: a listing or a text file moves in
// blocks of this size rather than line by line.
constexpr int kFtpDataLineBufferSize = 64 * 1024;

// The steps that the passive and the active open share.
// control is a control record, and the direction and mode are ones a data connection can have
// (else the reason in control's `response`).
bool ValidateOpen(FtpChannel* control, char transferMode, int direction);
// "REST offset" when control's restartOffset asks for a restarted transfer.
bool SendRestart(FtpChannel* control);
// A new TCP socket of family for a data connection: address reuse on, linger off. None on
// failure.
UniqueFd NewDataSocket(int family);
// A data record of control's for an open that succeeded so far; empty (with "FTP:: calloc") on
// memory failure, which a passive open also says in control's `response`.
DataRecord NewDataRecord(char transferMode, int direction, FtpChannel* control, bool passive);

}  // namespace ftp_detail
