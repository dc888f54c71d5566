#pragma once
// Whole-file and listing transfers between a local (host) file and the server over one data
// connection, run to the end in the calling thread. 1 when the server's final reply is 2xx and the
// local file was read or written in full, else 0 with the reason in GetLastReply.
//
// Data moves in large blocks. Checks beyond the final reply: an
// error, a stall or a cancel on the data connection fails the transfer whatever the server answers;
// an image-mode download must bring exactly the size announced (the control record's expectedSize
// when the caller set it, else the server's SIZE answer, else the "(N bytes)" of its 150 reply);
// after an image-mode upload the server's SIZE answer, where it gives one, must equal the local
// file's size. A download over a TLS data connection that ended without close_notify counts only
// where such a size was known and met (an ASCII download never has one). A failed transfer after
// which the server's final reply may still be under way closes the control connection. The control
// record's progressHook is called after every block.
#include <cstdint>

// Bounds of one listing: past either the listing fails and its local file is removed.
constexpr int64_t kFtpMaxListingBytes = int64_t{256} << 20;
constexpr int kFtpMaxListingLines = 1000000;

#include "ftp/ftp_connection.h"

// The common loop. openType as in ftp_data.h; transferMode 'A' or 'I'.
[[nodiscard]] int TransferFile(FtpChannel* handle, const char* localPath, const char* remotePath,
                               FtpChannel* control, int openType, char transferMode);
// "LIST -aL" of remotePath (null: the current folder) in ASCII into localPath (created or
// truncated), each line ending in LF.
[[nodiscard]] int ListToFile(FtpChannel* handle, const char* localPath, const char* remotePath);
// RETR into localPath: created or truncated when offset is 0, else "REST offset" and appended.
[[nodiscard]] int DownloadFile(FtpChannel* handle, const char* localPath, const char* remotePath,
                               char transferMode, int64_t restartOffset);
// RETR into an open descriptor, written from its current position and left open: for files
// that get their name only when they are complete. A restartOffset other than 0 sends "REST
// offset" and the server's bytes from there on (the caller positions fd at the end of what it
// has); the expected size is then checked for the bytes after the offset.
[[nodiscard]] int DownloadToDescriptor(FtpChannel* handle, int fd, const char* remotePath,
                                       char transferMode, int64_t restartOffset = 0);
// STOR from localPath: the whole file when offset is 0, else "REST offset" and the file from that
// offset. The final size check is against the whole local file either way. After a failure the
// control record's transferAccepted says whether the server had taken the STOR (1xx), that is
// whether its file may now hold part of this upload.
[[nodiscard]] int UploadFile(FtpChannel* handle, const char* localPath, const char* remotePath,
                             char transferMode, int64_t restartOffset);
