#pragma once
// Folder listings in ASCII over one data connection, bounded: past either bound the listing
// fails and its local file goes. 1 on success, else 0 with the reason in the control record's
// `response`. remotePath null: the current folder.
#include <cstdint>
#include <vector>

#include "ftp/ftp_channel.h"
#include "ftp/mlsd_parser.h"

// Bounds of one listing.
constexpr int64_t kFtpMaxListingBytes = int64_t{256} << 20;
constexpr int kFtpMaxListingLines = 1000000;

// "LIST -aL" into localPath (created or truncated), each line ending in LF.
[[nodiscard]] int ListToFile(FtpChannel* control, const char* localPath, const char* remotePath);
// "MLSD" into localPath the same way.
[[nodiscard]] int MachineListToFile(FtpChannel* control, const char* localPath,
                                    const char* remotePath);
// MLSD into *entries (cleared first), in the server's order, including the "cdir" and "pdir"
// lines the server sends; lines that do not read are left out. For servers with the MLST
// feature; LIST stays the fallback.
[[nodiscard]] int ListMachineEntries(FtpChannel* control, const char* remotePath,
                                     std::vector<MlsdEntry>* entries);
