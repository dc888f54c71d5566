#pragma once
// FTP data connections: opening one for a transfer command in passive (EPSV, else PASV) or
// active (EPRT, else PORT) mode, over IPv4 or IPv6 as the control connection goes; reading and
// writing it in ASCII ('A') or image ('I') transfer mode, closing it (which reads the
// transfer's final reply), and server-to-server copies.
//
// A data connection is an FtpChannel record with direction kFtpDataRead or kFtpDataWrite.
// While it is open the control connection must not be used for other commands.
#include <cstdint>

#include "ftp/ftp_connection.h"

// Open types of OpenDataConnection.
constexpr int kFtpOpenNameList = 1;        // "NLST", reads
constexpr int kFtpOpenLongListing = 2;     // "LIST -aL", reads
constexpr int kFtpOpenDownload = 3;        // "RETR", reads, path required
constexpr int kFtpOpenUpload = 4;          // "STOR", writes, path required
constexpr int kFtpOpenDownloadMore = 5;    // "RETR" appending to a local file
constexpr int kFtpOpenUploadFrom = 6;      // "STOR" from a local file offset
constexpr int kFtpOpenMachineListing = 7;  // "MLSD", reads

// Sends "TYPE mode" (unless the server has that type already), then the transfer command (with REST
// first when the handle's restartOffset is not 0) over a passive or active data connection as
// control's connectionMode says. 1 with the data record in *slot; 0 on failure with the reason in
// control's `response` and *slot untouched (null after a failed accept).
[[nodiscard]] int OpenDataConnection(FtpChannel* handle, const char* path, int openType,
                                     char transferMode, FtpChannel* control, FtpChannel** slot);
// Steps of OpenDataConnection. commandLine is the verb with its blank and path. 1 with *slot
// filled (OpenActiveData: still listening), -1 on failure.
[[nodiscard]] int OpenPassiveData(FtpChannel* handle, FtpChannel* control, FtpChannel** slot,
                                  char transferMode, int direction, const char* commandLine);
[[nodiscard]] int OpenActiveData(FtpChannel* handle, FtpChannel* control, FtpChannel** slot,
                                 char transferMode, int direction, const char* commandLine);
// Waits (control's time-out, 30 s by default) for the server to connect to data's listening
// socket, or to answer on control instead. 1 connected, 0 failed ("The server did not open the
// data connection for N seconds.", "Unknown Error" or the server's line in control's `response`;
// after a time-out or a cancel the control connection is closed too).
[[nodiscard]] int AcceptDataConnection(FtpChannel* handle, FtpChannel* data, FtpChannel* control);
// Replaces address[0..3] by the IPv4 address of the handle's control connection's peer. 0 on
// failure (the control socket is then closed).
[[nodiscard]] int GetServerAddress(FtpChannel* handle, uint8_t address[4]);

// Bytes read (ASCII: at most one line, CR LF as LF, terminated, so at most size - 1); 0 at the end
// of the data; -1 on failure (a receive error, a reset, no byte for the time-out, a cancel), with
// the reason in the control record's `response`. An error is never taken for the end.
[[nodiscard]] int ReadData(FtpChannel* handle, char* buffer, int size, FtpChannel* data);
// Bytes written (ASCII: count when all went out); 0 on failure, with the reason in the control
// record's `response`.
[[nodiscard]] int WriteData(FtpChannel* handle, const char* bytes, int count, FtpChannel* data);
// ASCII writer: LF goes out as CR LF. count on success, -1 when a send fell short.
[[nodiscard]] int WriteAsciiData(FtpChannel* handle, const char* bytes, int count,
                                 FtpChannel* data);
// Closes and releases data; then reads the final reply on its control record. 1 on 2xx (or
// without a control record), 0 otherwise (also for a record that is no data record).
[[nodiscard]] int CloseDataConnection(FtpChannel* handle, FtpChannel* data);

// How many time-outs CopyBetweenServers waits for the final replies of a copy.
constexpr int kFtpServerCopyWaitFactor = 20;
// Tells two control connections to move a file between their servers: the listener (source when
// sourceListens, else target) gets PASV, the other side PORT with the listener's address. The
// final replies may take kFtpServerCopyWaitFactor time-outs (the copy shows no progress). 1
// success; 0 when a transfer command was refused, a path was unusable or a final reply was not
// 2xx; -1 when TYPE, PASV or PORT failed.
[[nodiscard]] int CopyBetweenServers(FtpChannel* source, FtpChannel* target, const char* sourcePath,
                                     const char* targetPath, char transferMode, int sourceListens);
