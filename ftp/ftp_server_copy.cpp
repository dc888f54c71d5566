// Server-to-server copy: one control connection listens (PASV), the other is told its address
// (PORT), and the two servers move the file between themselves.
#include "ftp/ftp_server_copy.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "ftp/ftp_internal.h"
#include "ftp/tls_channel.h"
#include "platform/diagnostics.h"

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

// Replaces address[0..3] by the IPv4 address of r's control connection's peer. False on failure
// (the control socket is then closed).
bool GetServerAddress(FtpChannel* r, uint8_t address[4]) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (!r->socketFd.valid() ||
        getpeername(r->socketFd.get(), reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET) {
        DebugOutput(u"FTP:: getpeername");
        CloseControlSocket(r);
        return false;
    }
    std::memcpy(address, &peer.sin_addr, 4);
    return true;
}

// TYPE on both sides, PASV to the listener, PORT with its address to the other side.
bool SetUpCopy(FtpChannel* s, FtpChannel* t, FtpChannel* listener, FtpChannel* other,
               char transferMode) {
    char line[64];
    std::snprintf(line, sizeof line, "TYPE %c", transferMode);
    if (!SendCommand(t, line, '2') || !SendCommand(s, line, '2')) return false;
    if (!SendCommand(listener, "PASV", '2')) return false;
    uint8_t n[6];
    if (!ParsePasvReply(listener->response.c_str(), n)) return false;
    if (listener->usePeerAddress && !GetServerAddress(listener, n)) return false;
    std::snprintf(line, sizeof line, "PORT %d,%d,%d,%d,%d,%d", n[0], n[1], n[2], n[3], n[4], n[5]);
    return SendCommand(other, line, '2') == 1;
}

// The final replies come only once the whole file has moved between the servers, and nothing
// here sees progress meanwhile: they get kFtpServerCopyWaitFactor times the time-out that a
// stall would. 1 when both are 2xx.
int AwaitFinalReplies(FtpChannel* s, FtpChannel* t) {
    const int sourceTimeout = s->timeoutMilliseconds;
    const int targetTimeout = t->timeoutMilliseconds;
    s->timeoutMilliseconds = LongerWait(s);
    t->timeoutMilliseconds = LongerWait(t);
    const int sourceDone = ReadReply(s, '2');
    const int targetDone = ReadReply(t, '2');
    s->timeoutMilliseconds = sourceTimeout;
    t->timeoutMilliseconds = targetTimeout;
    return sourceDone && targetDone ? 1 : 0;
}

}  // namespace

int CopyBetweenServers(FtpChannel* s, FtpChannel* t, const char* sourcePath, const char* targetPath,
                       char transferMode, bool sourceListens) {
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
    FtpChannel* listener = sourceListens ? s : t;
    FtpChannel* other = sourceListens ? t : s;
    if (!SetUpCopy(s, t, listener, other, transferMode)) return -1;

    // The side that connects is told first, then the listener.
    const std::string& first = sourceListens ? stor : retr;
    const std::string& second = sourceListens ? retr : stor;
    if (!SendCommand(other, first.c_str(), '1')) return 0;
    if (SendCommand(listener, second.c_str(), '1')) return AwaitFinalReplies(s, t);
    // The listener refused: drop its pending listen and collect the other side's aborted transfer.
    SendCommand(listener, "PASV", '2');
    ReadReply(other, '4');
    return 0;
}
