#pragma once
// Whole-file transfers between a local (host) file and the server over one data connection, run
// to the end in the calling thread. 1 when the server's final reply is 2xx and the local file was
// read or written in full, else 0 with the reason in the control record's `response`.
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

#include "ftp/ftp_channel.h"
#include "ftp/ftp_listing.h"  // IWYU pragma: export

// The transfer over an open local descriptor, from its current position (openType as in
// ftp/ftp_data.h; transferMode 'A' or 'I'; the control record's restartOffset as the REST
// offset). *overBound (when given) is set when a listing passed its bounds.
[[nodiscard]] int TransferDescriptor(FtpChannel* control, int fd, const char* remotePath,
                                     int openType, char transferMode, bool* overBound = nullptr);
// TransferDescriptor over localPath, opened as openType needs: created or truncated for a
// download or listing, appended for kFtpOpenDownloadMore, read from the restart offset for
// kFtpOpenUploadFrom. What was read of a listing past its bounds is removed.
[[nodiscard]] int TransferFile(FtpChannel* control, const char* localPath, const char* remotePath,
                               int openType, char transferMode);
// RETR into localPath: created or truncated when offset is 0, else "REST offset" and appended.
[[nodiscard]] int DownloadFile(FtpChannel* control, const char* localPath, const char* remotePath,
                               char transferMode, int64_t restartOffset);
// RETR into an open descriptor, written from its current position and left open: for files
// that get their name only when they are complete. A restartOffset other than 0 sends "REST
// offset" and the server's bytes from there on (the caller positions fd at the end of what it
// has); the expected size is then checked for the bytes after the offset.
[[nodiscard]] int DownloadToDescriptor(FtpChannel* control, int fd, const char* remotePath,
                                       char transferMode, int64_t restartOffset = 0);
// STOR from localPath: the whole file when offset is 0, else "REST offset" and the file from that
// offset. The final size check is against the whole local file either way. After a failure the
// control record's transferAccepted says whether the server had taken the STOR (1xx), that is
// whether its file may now hold part of this upload.
[[nodiscard]] int UploadFile(FtpChannel* control, const char* localPath, const char* remotePath,
                             char transferMode, int64_t restartOffset);
