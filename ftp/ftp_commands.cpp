// One-exchange commands: NOOP and friends, MKD, CWD, RMD, DELE, SIZE, MDTM, RNFR + RNTO.
#include "ftp/ftp_commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "ftp/ftp_internal.h"
#include "ftp/mlsd_parser.h"

using namespace ftp_detail;

namespace {

// "VERB path" expecting 2xx, when the path is within its limit.
int PathCommand(FtpChannel* handle, const char* verb, const char* path, size_t limit) {
    // Shared by the path commands below. Each failure before SendCommand returns 0 with nothing
    // sent, and a null path counts as an empty one.
    FtpChannel* r = handle;
    if (!r) return 0;
    if (!path) path = "";
    if (std::strlen(path) > limit) {
        SetResponse(r, "%s", kPathTooLong);
        return 0;
    }
    // A line break ends an FTP command, so a path holding one would reach the server as two
    // commands.
    if (RefuseLineBreak(r, path)) return 0;
    const std::string line = std::string(verb) + " " + path;
    return SendCommand(r, line.c_str(), '2');
}

}  // namespace

int SendSimpleCommand(FtpChannel* handle, const char* text) {
    FtpChannel* r = handle;
    if (!r) return 0;
    return SendCommand(r, text ? text : "", '2');
}

int MakeServerFolder(FtpChannel* handle, const char* path) {
    return PathCommand(handle, "MKD", path, kFtpMaxFolderPath);
}

int ChangeServerFolder(FtpChannel* handle, const char* path) {
    return PathCommand(handle, "CWD", path, kFtpMaxFolderPath);
}

int RemoveServerFolder(FtpChannel* handle, const char* path) {
    return PathCommand(handle, "RMD", path, kFtpMaxFolderPath);
}

int DeleteServerFile(FtpChannel* handle, const char* path) {
    return PathCommand(handle, "DELE", path, kFtpMaxFilePath);
}

int QueryServerSize(FtpChannel* handle, const char* path, int64_t* size) {
    // Set first, so that each failure below leaves -1 for the caller. A null size is allowed and
    // just drops the value.
    if (size) *size = -1;
    if (!PathCommand(handle, "SIZE", path, kFtpMaxFilePath)) return 0;
    // A null handle has already made PathCommand return 0, so the record can be read here.
    const int64_t value = ParseSizeReply(handle->response.c_str());
    if (size) *size = value;
    // A 2xx reply is not enough: one that yields no size gives a negative value and counts as
    // failure.
    return value >= 0 ? 1 : 0;
}

int QueryServerModified(FtpChannel* handle, const char* path, int64_t* seconds) {
    if (seconds) *seconds = 0;
    if (!PathCommand(handle, "MDTM", path, kFtpMaxFilePath)) return 0;
    std::string_view reply = handle->response;
    // PathCommand takes any 2xx reply, but only 213 carries the time.
    if (reply.substr(0, 4) != "213 ") return 0;
    reply.remove_prefix(4);
    // The stored reply keeps its line end, so the time is cut out first: "213 19700102000000\n"
    // leaves "19700102000000", which is 86400 seconds. Without a line end, end is npos and the
    // whole rest is taken.
    const size_t end = reply.find_first_of(" \r\n");
    int64_t value = 0;
    if (!ReadMachineTime(reply.substr(0, end), &value)) return 0;
    if (seconds) *seconds = value;
    return 1;
}

int RenameOnServer(FtpChannel* handle, const char* from, const char* to) {
    FtpChannel* r = handle;
    if (!r) return 0;
    if (!from) from = "";
    if (!to) to = "";
    if (std::strlen(from) > kFtpMaxFilePath || std::strlen(to) > kFtpMaxFilePath) {
        SetResponse(r, "%s", kPathTooLong);
        return 0;
    }
    // Both names are checked before RNFR: a refused RNTO must not leave a rename half begun.
    if (RefuseLineBreak(r, from) || RefuseLineBreak(r, to)) return 0;
    // RNFR only names the source, and the server answers 3xx to ask for the second half; on any
    // other reply RNTO is not sent.
    if (!SendCommand(r, (std::string("RNFR ") + from).c_str(), '3')) return 0;
    return SendCommand(r, (std::string("RNTO ") + to).c_str(), '2');
}
