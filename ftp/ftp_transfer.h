#pragma once
// Whole-file and listing transfers between a local (host) file and the server over one data
// connection, run to the end in the calling thread. 1 when the server's final reply is 2xx and the
// local file was read or written in full, else 0 with the reason in GetLastReply.
#include <cstdint>

#include "ftp/ftp_connection.h"

// The common loop. openType as in ftp_data.h; transferMode 'A' or 'I'.
int TransferFile(FtpHandle handle, const char* localPath, const char* remotePath,
                 FtpConnection* control, int openType, char transferMode);
// "LIST -aL" of remotePath (null: the current folder) in ASCII into localPath (created or
// truncated), each line ending in LF.
int ListToFile(FtpHandle handle, const char* localPath, const char* remotePath);
// RETR into localPath: created or truncated when offset is 0, else "REST offset" and appended.
int DownloadFile(FtpHandle handle, const char* localPath, const char* remotePath, char transferMode,
                 int32_t restartOffset);
// STOR from localPath: the whole file when offset is 0, else "REST offset" and the file from that
// offset.
int UploadFile(FtpHandle handle, const char* localPath, const char* remotePath, char transferMode,
               int32_t restartOffset);
