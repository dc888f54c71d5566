#pragma once
// One-exchange commands on the handle's control record: 1 on a 2xx reply, 0 otherwise, with the
// server's line (or the local failure) in the record's `response`. An argument over its limit fails
// before any traffic with "Path too long." as the reply text.
#include <cstdint>

#include "ftp/ftp_connection.h"

constexpr int kFtpMaxFolderPath = kFtpMaxCommandText - 5;  // MKD, CWD, RMD
constexpr int kFtpMaxFilePath = kFtpMaxCommandText - 5;    // DELE, RNFR, RNTO

// Sends text as it is ("NOOP"); never cut: text over kFtpMaxCommandText bytes is refused. Fails
// at once without a record.
int SendSimpleCommand(FtpChannel* handle, const char* text);
[[nodiscard]] int MakeServerFolder(FtpChannel* handle, const char* path);    // "MKD %s"
int ChangeServerFolder(FtpChannel* handle, const char* path);                // "CWD %s"
[[nodiscard]] int RemoveServerFolder(FtpChannel* handle, const char* path);  // "RMD %s"
int DeleteServerFile(FtpChannel* handle, const char* path);                  // "DELE %s"
// "SIZE %s" (RFC 3659): 1 with *size on a "213 N" reply, 0 otherwise (*size then -1).
[[nodiscard]] int QueryServerSize(FtpChannel* handle, const char* path, int64_t* size);
// "MDTM %s" (RFC 3659): 1 with *seconds (UTC, since 1970) on a "213 YYYYMMDDHHMMSS" reply, 0
// otherwise (*seconds then 0).
[[nodiscard]] int QueryServerModified(FtpChannel* handle, const char* path, int64_t* seconds);
// "RNFR %s" expecting 3xx, then "RNTO %s" expecting 2xx.
[[nodiscard]] int RenameOnServer(FtpChannel* handle, const char* from, const char* to);
