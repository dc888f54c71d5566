// Passive data connections: the server names its data address (EPSV, else PASV) and the client
// connects to it.
#include "ftp/ftp_data_passive.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <utility>

#include "ftp/ftp_connect.h"
#include "ftp/ftp_data.h"
#include "ftp/ftp_internal.h"
#include "ftp/tls_channel.h"
#include "platform/diagnostics.h"

using namespace ftp_detail;

namespace {

// The control connection's peer (its family decides the data connection's), with port set.
bool ControlPeer(FtpChannel* k, uint16_t port, sockaddr_storage* out, socklen_t* length) {
    *length = sizeof *out;
    if (!k->socketFd.valid() ||
        getpeername(k->socketFd.get(), reinterpret_cast<sockaddr*>(out), length) != 0) {
        DebugOutput(u"FTP:: getpeername");
        return false;
    }
    if (out->ss_family == AF_INET) {
        reinterpret_cast<sockaddr_in*>(out)->sin_port = htons(port);
        return true;
    }
    if (out->ss_family == AF_INET6) {
        reinterpret_cast<sockaddr_in6*>(out)->sin6_port = htons(port);
        return true;
    }
    return false;
}

// The server's data address for a passive transfer: EPSV (RFC 2428) names only a port on the
// control connection's peer and works over IPv6; PASV is the fallback for servers without it,
// which stop being asked for EPSV once they refused it. False on failure (the reason in k's
// `response`).
bool PassiveAddress(FtpChannel* k, sockaddr_storage* server, socklen_t* length) {
    if (!k->extendedPassiveRefused) {
        bool replied = false;
        if (SendCommandNoting(k, "EPSV", '2', &replied)) {
            const int port = ParseEpsvReply(k->response.c_str());
            if (port < 0) return false;  // the 229 line says why it is no use
            if (ControlPeer(k, static_cast<uint16_t>(port), server, length)) return true;
            SetResponse(k, "PASV Connect failed\n");
            return false;
        }
        if (!replied) return false;
        // 500, 502 or 522: the server has no EPSV (for this address family). A 4xx may pass.
        if (k->response[0] == '5') k->extendedPassiveRefused = true;
    }
    if (!SendCommand(k, "PASV", '2')) return false;
    uint8_t numbers[6];
    // A reply without '(' or without six numbers of at most 255 names no usable address.
    if (!ParsePasvReply(k->response.c_str(), numbers)) return false;
    const uint16_t port = static_cast<uint16_t>(numbers[4] * 256 + numbers[5]);
    if (!ControlPeer(k, port, server, length)) {
        CloseControlSocket(k);
        return false;
    }
    // Over IPv6 the four numbers cannot name the server: its control address stands in.
    if (server->ss_family == AF_INET && !k->usePeerAddress) {
        std::memcpy(&reinterpret_cast<sockaddr_in*>(server)->sin_addr, numbers, 4);
    }
    return true;
}

// Connects socket to the server's data address; false with the reason in k's `response`.
bool ConnectToServer(FtpChannel* k, int socket, const sockaddr_storage& server,
                     socklen_t serverLength) {
    const int connected =
        ConnectSocket(k, socket, reinterpret_cast<const sockaddr*>(&server), serverLength);
    if (connected == 0) SetResponse(k, "PASV Connect failed\n");
    return connected == 1;
}

// Sends the transfer command and waits for the server to take it (1xx). Over protected data
// connections the first TLS message goes out before the 1xx reply is awaited, since some servers
// only answer once the data connection's handshake has begun; *ssl holds that session.
bool IssueTransfer(FtpChannel* k, const char* commandLine, size_t length, int socket, SslPtr* ssl) {
    const std::string line = std::string(commandLine, length) + "\r\n";
    WaitResult why = WaitResult::Failed;
    if (SendAll(k, line.data(), line.size(), &why) <= 0) {
        BreakControl(k, why, kNoAnswerForm, "Unable to issue STOR\n");
        return false;
    }
    // A data connection whose TLS fails leaves the server's final reply to come at any time:
    // the control connection is given up rather than left out of step.
    if (ProtectsData(k) && !(*ssl = BeginDataTls(k, socket))) {
        CloseControlSocket(k);
        return false;
    }
    if (!ReadReply(k, '1')) return false;
    k->transferAccepted = true;
    return true;
}

}  // namespace

int OpenPassiveData(FtpChannel* k, DataRecord* data, char transferMode, int direction,
                    const char* commandLine) {
    if (!ValidateOpen(k, transferMode, direction) || !data) return -1;
    if (!commandLine) commandLine = "";
    const size_t length = std::strlen(commandLine);
    if (RefuseTooLong(k, length) || RefuseLineBreak(k, commandLine)) return -1;

    sockaddr_storage server{};
    socklen_t serverLength = 0;
    if (!PassiveAddress(k, &server, &serverLength)) return -1;
    if (!SendRestart(k)) return -1;
    UniqueFd fresh = NewDataSocket(server.ss_family);
    if (!fresh) return -1;
    TrackedDataSocket socket(k, std::move(fresh));
    SslPtr ssl;
    if (!ConnectToServer(k, socket.get(), server, serverLength) ||
        !IssueTransfer(k, commandLine, length, socket.get(), &ssl))
        return -1;

    DataRecord d = NewDataRecord(transferMode, direction, k, true);
    if (!d) return -1;
    d->socketFd = socket.release();
    d->controlConnection = k;
    if (ssl && !FinishDataTls(k, std::move(ssl), d.get())) {
        CloseControlSocket(k);
        return -1;
    }
    *data = std::move(d);
    return 1;
}
