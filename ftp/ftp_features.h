#pragma once
// What a server says it can do (FEAT, RFC 2389; UTF8, RFC 2640) and its machine listings (MLSD,
// RFC 3659), on a logged-in control connection.
#include <string_view>
#include <vector>

#include "ftp/feat_reply.h"
#include "ftp/ftp_connection.h"
#include "ftp/mlsd_parser.h"

// Sends FEAT and keeps the features the server names; where it names UTF8, sends "OPTS UTF8 ON"
// as well (names then travel as UTF-8; other bytes still pass unchanged). Call after the login.
// 1 when the exchanges went through (a server that refuses FEAT simply has no features); 0 when
// the connection failed, with the reason in GetLastReply. The login's reply text is kept.
[[nodiscard]] int QueryServerFeatures(FtpChannel* handle);

// "MLSD" of remotePath (null: the current folder) in ASCII into localPath (created or
// truncated), each line ending in LF; bounded like ListToFile.
[[nodiscard]] int MachineListToFile(FtpChannel* handle, const char* localPath,
                                    const char* remotePath);
// MLSD into entries (cleared first), in the server's order, including the "cdir" and "pdir"
// lines the server sends; lines that do not read are left out. 1 on success, else 0 with the
// reason in GetLastReply. Use it where ServerHasFeature(handle, "MLST"); LIST stays the
// fallback.
[[nodiscard]] int ListMachineEntries(FtpChannel* handle, const char* remotePath,
                                     std::vector<MlsdEntry>* entries);
