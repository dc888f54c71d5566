// Server-to-server copy: one control connection listens (PASV), the other is told its address
// (PORT), and the two servers move the file between themselves.
#include <climits>
#include <cstdio>
#include <string>

#include "ftp/ftp_data.h"
#include "ftp/ftp_internal.h"
#include "ftp/tls_channel.h"

using namespace ftp_detail;

namespace {

int LongerWait(const FtpChannel* record) {
    const int timeout = TimeoutOf(record);
    return timeout > INT_MAX / kFtpServerCopyWaitFactor ? INT_MAX
                                                        : timeout * kFtpServerCopyWaitFactor;
}

std::string TransferCommand(const char* verb, const char* path) {
    std::string line = verb;
    if (path) line.append(" ").append(path);
    return line;
}

}  // namespace

int CopyBetweenServers(FtpChannel* source, FtpChannel* target, const char* sourcePath,
                       const char* targetPath, char transferMode, int sourceListens) {
    FtpChannel* s = source;
    FtpChannel* t = target;
    if (!s || !t) return -1;
    // Unusable names fail before any traffic, so no transfer is left half set up.
    if (RefuseLineBreak(s, sourcePath) || RefuseLineBreak(t, targetPath)) return 0;
    const std::string retr = TransferCommand("RETR", sourcePath);
    const std::string stor = TransferCommand("STOR", targetPath);
    if (RefuseTooLong(s, retr.size()) || RefuseTooLong(t, stor.size())) return 0;
    // Over encrypted data connections the two servers would each wait for the other to begin
    // TLS; dropping to clear data for the copy would weaken what the user chose. Refused.
    if (ProtectsData(s) || ProtectsData(t)) {
        SetResponse(ProtectsData(s) ? s : t,
                    "Copies between servers are not possible over TLS connections.\n");
        return -1;
    }

    char line[64];
    std::snprintf(line, sizeof line, "TYPE %c", transferMode);
    if (!SendCommand(target, line, '2', t) || !SendCommand(source, line, '2', s)) return -1;

    FtpChannel* listener = sourceListens ? source : target;
    FtpChannel* other = sourceListens ? target : source;
    FtpChannel* l = listener;
    FtpChannel* o = other;
    if (!SendCommand(listener, "PASV", '2', l)) return -1;
    uint8_t n[6];
    if (!ParsePasvReply(l->response, n)) return -1;
    if (l->usePeerAddress && !GetServerAddress(listener, n)) return -1;
    std::snprintf(line, sizeof line, "PORT %d,%d,%d,%d,%d,%d", n[0], n[1], n[2], n[3], n[4], n[5]);
    if (!SendCommand(other, line, '2', o)) return -1;

    // The side that connects is told first, then the listener.
    const std::string& first = sourceListens ? stor : retr;
    const std::string& second = sourceListens ? retr : stor;
    if (!SendCommand(other, first.c_str(), '1', o)) return 0;
    if (SendCommand(listener, second.c_str(), '1', l)) {
        // The final replies come only once the whole file has moved between the servers, and
        // nothing here sees progress meanwhile: they get kFtpServerCopyWaitFactor times the
        // time-out that a stall would.
        const int sourceTimeout = s->timeoutMilliseconds;
        const int targetTimeout = t->timeoutMilliseconds;
        s->timeoutMilliseconds = LongerWait(s);
        t->timeoutMilliseconds = LongerWait(t);
        const int sourceDone = ReadReply(source, '2', s);
        const int targetDone = ReadReply(target, '2', t);
        s->timeoutMilliseconds = sourceTimeout;
        t->timeoutMilliseconds = targetTimeout;
        return sourceDone && targetDone ? 1 : 0;
    }
    // The listener refused: drop its pending listen and collect the other side's aborted transfer.
    SendCommand(listener, "PASV", '2', l);
    ReadReply(other, '4', o);
    return 0;
}
