#pragma once
// Server-to-server copies (FXP): one control connection listens (PASV), the other is told its
// address (PORT), and the two servers move the file between themselves.
#include "ftp/ftp_channel.h"

// How many time-outs CopyBetweenServers waits for the final replies of a copy.
constexpr int kFtpServerCopyWaitFactor = 20;

// Tells two control connections to move a file between their servers: the listener (source when
// sourceListens, else target) gets PASV, the other side PORT with the listener's address. The
// final replies may take kFtpServerCopyWaitFactor time-outs (the copy shows no progress). 1
// success; 0 when a transfer command was refused, a path was unusable or a final reply was not
// 2xx; -1 when TYPE, PASV or PORT failed.
[[nodiscard]] int CopyBetweenServers(FtpChannel* source, FtpChannel* target, const char* sourcePath,
                                     const char* targetPath, char transferMode, bool sourceListens);
