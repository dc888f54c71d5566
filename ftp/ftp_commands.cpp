// One-exchange commands: NOOP and friends, MKD, CWD, RMD, DELE, RNFR + RNTO.
#include "ftp/ftp_commands.h"

#include <cstdio>
#include <cstring>

#include "ftp/ftp_internal.h"

using namespace ftp_detail;

namespace {

// "VERB path" expecting 2xx, when the path is within its limit.
int PathCommand(FtpHandle handle, const char* verb, const char* path, size_t limit) {
    FtpConnection* r = RecordOf(handle);
    if (!r) return 0;
    if (!path) path = "";
    if (std::strlen(path) > limit) return 0;
    if (RefuseLineBreak(r, path)) return 0;
    char line[kFtpMaxCommandText + 1];
    std::snprintf(line, sizeof line, "%s %s", verb, path);
    return SendCommand(handle, line, '2', r);
}

}  // namespace

int SendSimpleCommand(FtpHandle handle, const char* text) {
    FtpConnection* r = RecordOf(handle);
    if (!r) return 0;
    char line[kFtpMaxCommandText + 1];
    std::snprintf(line, sizeof line, "%s", text ? text : "");
    return SendCommand(handle, line, '2', r);
}

int MakeServerFolder(FtpHandle handle, const char* path) {
    return PathCommand(handle, "MKD", path, kFtpMaxFolderPath);
}

int ChangeServerFolder(FtpHandle handle, const char* path) {
    return PathCommand(handle, "CWD", path, kFtpMaxFolderPath);
}

int RemoveServerFolder(FtpHandle handle, const char* path) {
    return PathCommand(handle, "RMD", path, kFtpMaxFolderPath);
}

int DeleteServerFile(FtpHandle handle, const char* path) {
    return PathCommand(handle, "DELE", path, kFtpMaxFilePath);
}

int QueryServerSize(FtpHandle handle, const char* path, int64_t* size) {
    if (size) *size = -1;
    if (!PathCommand(handle, "SIZE", path, kFtpMaxFilePath)) return 0;
    const int64_t value = ParseSizeReply(RecordOf(handle)->response);
    if (size) *size = value;
    return value >= 0 ? 1 : 0;
}

int RenameOnServer(FtpHandle handle, const char* from, const char* to) {
    FtpConnection* r = RecordOf(handle);
    if (!r) return 0;
    if (!from) from = "";
    if (!to) to = "";
    if (std::strlen(from) > kFtpMaxFilePath || std::strlen(to) > kFtpMaxFilePath) return 0;
    // Both names are checked before RNFR: a refused RNTO must not leave a rename half begun.
    if (RefuseLineBreak(r, from) || RefuseLineBreak(r, to)) return 0;
    char line[kFtpMaxCommandText + 1];
    std::snprintf(line, sizeof line, "RNFR %s", from);
    if (!SendCommand(handle, line, '3', r)) return 0;
    std::snprintf(line, sizeof line, "RNTO %s", to);
    return SendCommand(handle, line, '2', r);
}
