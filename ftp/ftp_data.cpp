// Data connections: opening (passive and active), accepting, reading, writing and closing.
#include "ftp/ftp_data.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "ftp/ftp_internal.h"
#include "ftp/tls_channel.h"
#include "platform/diagnostics.h"

using namespace ftp_detail;

namespace {

bool ValidateOpen(FtpChannel* k, char transferMode, int direction) {
    if (!k || k->direction != kFtpControl) return false;
    if (direction != kFtpDataRead && direction != kFtpDataWrite) {
        SetResponse(k, "Invalid direction %d\n", direction);
        return false;
    }
    if (transferMode != 'A' && transferMode != 'I') {
        SetResponse(k, "Invalid mode %c\n", transferMode);
        return false;
    }
    return true;
}

// "REST offset" when the handle asks for a restarted transfer.
bool SendRestart(FtpChannel* handle, FtpChannel* k) {
    FtpChannel* own = handle;
    if (!own || own->restartOffset == 0) return true;
    char line[32];
    std::snprintf(line, sizeof line, "REST %lld", static_cast<long long>(own->restartOffset));
    return SendCommand(handle, line, '3', k) == 1;
}

// Address reuse on, linger off.
bool SetDataSocketOptions(int fd) {
    const int on = 1;
    const linger noLinger{0, 0};
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger) != 0) {
        DebugOutput(u"FTP:: setsockopt");
        return false;
    }
    return true;
}

// A data record for an open that succeeded so far; null (with "FTP:: calloc") on memory failure.
// A passive open also says so in the control record's reply text.
std::unique_ptr<FtpChannel> NewDataRecord(char transferMode, int direction,
                                          FtpChannel* passiveControl, FtpChannel* owner) {
    std::unique_ptr<FtpChannel> d;
    // Out of memory is a failed transfer, not the end of the program.
    try {
        d = std::make_unique<FtpChannel>();
        if (transferMode == 'A') {
            d->lineStorage.resize(kFtpDataLineBufferSize);
            d->lineBuffer = d->lineStorage.data();
            d->lineBufferSize = kFtpDataLineBufferSize;
        }
    } catch (const std::bad_alloc&) {
        if (passiveControl && !d) SetResponse(passiveControl, "PASV Out of memory error\n");
        DebugOutput(u"FTP:: calloc");
        return nullptr;
    }
    d->direction = direction;
    d->owner = owner;
    return d;
}

}  // namespace

void ftp_detail::ReportDataFailure(FtpChannel* d, WaitResult why, const char* timeoutForm,
                                   int error) {
    FtpChannel* k = GovernorOf(d);
    if (!k) return;
    k->dataStalled = why == WaitResult::Cancelled || why == WaitResult::TimedOut;
    if (why == WaitResult::Cancelled) {
        SetCancelledText(k);
    } else if (why == WaitResult::TimedOut) {
        SetTimeoutText(k, timeoutForm);
    } else {
        SetResponse(k, "The data connection failed: %s.\n", std::strerror(error ? error : EIO));
    }
}

namespace {

// Data records travel as plain pointers through the open and close steps; this takes one back.
void FreeDataRecord(FtpChannel* d) {
    std::unique_ptr<FtpChannel> gone(d);
}

bool SameHost(const sockaddr_storage& a, int controlSocket) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(controlSocket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
    if (peer.ss_family != a.ss_family) return false;
    if (peer.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr;
    if (peer.ss_family == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                           &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr,
                           sizeof(in6_addr)) == 0;
    return false;
}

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
bool PassiveAddress(FtpChannel* handle, FtpChannel* k, sockaddr_storage* server,
                    socklen_t* length) {
    if (!k->extendedPassiveRefused) {
        bool replied = false;
        if (SendCommandNoting(k, "EPSV", '2', &replied)) {
            const int port = ParseEpsvReply(k->response);
            if (port < 0) return false;  // the 229 line says why it is no use
            if (ControlPeer(k, static_cast<uint16_t>(port), server, length)) return true;
            SetResponse(k, "PASV Connect failed\n");
            return false;
        }
        if (!replied) return false;
        // 500, 502 or 522: the server has no EPSV (for this address family). A 4xx may pass.
        if (k->response[0] == '5') k->extendedPassiveRefused = true;
    }
    if (!SendCommand(handle, "PASV", '2', k)) return false;
    uint8_t numbers[6];
    // A reply without '(' or without six numbers of at most 255 names no usable address.
    if (!ParsePasvReply(k->response, numbers)) return false;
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

const char* VerbOf(int openType, int& direction) {
    switch (openType) {
        case kFtpOpenNameList:
            direction = kFtpDataRead;
            return "NLST";
        case kFtpOpenLongListing:
            direction = kFtpDataRead;
            return "LIST -aL";
        case kFtpOpenDownload:
        case kFtpOpenDownloadMore:
            direction = kFtpDataRead;
            return "RETR";
        case kFtpOpenUpload:
        case kFtpOpenUploadFrom:
            direction = kFtpDataWrite;
            return "STOR";
        case kFtpOpenMachineListing:
            direction = kFtpDataRead;
            return "MLSD";
        default:
            return nullptr;
    }
}

}  // namespace

int OpenDataConnection(FtpChannel* handle, const char* path, int openType, char transferMode,
                       FtpChannel* k, FtpChannel** slot) {
    return ftp_detail::OpenDataConnectionSized(handle, path, openType, transferMode, k, slot,
                                               nullptr);
}

int ftp_detail::OpenDataConnectionSized(FtpChannel* handle, const char* path, int openType,
                                        char transferMode, FtpChannel* k, FtpChannel** slot,
                                        int64_t* serverSize) {
    if (!k || !slot) return 0;
    k->transferAccepted = false;
    if (openType >= kFtpOpenDownload && openType <= kFtpOpenUploadFrom && !path) {
        SetResponse(k, "Missing path argument for file transfer\n");
        return 0;
    }
    const char modeText[2] = {transferMode, '\0'};
    if (RefuseLineBreak(k, path) || transferMode == '\0' || RefuseLineBreak(k, modeText)) {
        if (transferMode == '\0') SetResponse(k, "%s", kLineBreakRefusal);
        return 0;
    }

    int direction = 0;
    const char* verb = VerbOf(openType, direction);
    std::string command = verb ? verb : "";
    if (path) command.append(" ").append(path);
    // Before any traffic: a transfer that cannot be asked for sends nothing.
    if (command.size() > static_cast<size_t>(kFtpMaxCommandText)) {
        SetResponse(k, "%s", kPathTooLong);
        return 0;
    }

    // On a kept connection the type usually stands from the previous transfer.
    const std::string type = std::string("TYPE ") + transferMode;
    if (k->transferType != transferMode && !SendCommand(handle, type.c_str(), '2', k)) return 0;
    if (serverSize && path) {
        // Asked after TYPE: some servers refuse SIZE in ASCII mode. A refusal only means that
        // the size is not known; a broken exchange fails the open.
        *serverSize = -1;
        const std::string size = std::string("SIZE ") + path;
        bool replied = false;
        if (SendCommandNoting(k, size.c_str(), '2', &replied)) {
            *serverSize = ParseSizeReply(k->response);
        } else if (!replied) {
            return 0;
        }
    }

    if (!verb) {
        SetResponse(k, "Invalid open type %d\n", openType);
        return 0;
    }
    FtpChannel* data = nullptr;
    if (k->connectionMode == kFtpActive) {
        if (OpenActiveData(handle, k, &data, transferMode, direction, command.c_str()) != 1)
            return 0;
        if (!AcceptDataConnection(handle, data, k)) {
            (void)CloseDataConnection(handle, data);
            *slot = nullptr;
            return 0;
        }
    } else if (OpenPassiveData(handle, k, &data, transferMode, direction, command.c_str()) != 1) {
        return 0;
    }
    *slot = data;
    return 1;
}

int OpenPassiveData(FtpChannel* handle, FtpChannel* k, FtpChannel** slot, char transferMode,
                    int direction, const char* commandLine) {
    if (!ValidateOpen(k, transferMode, direction) || !slot) return -1;
    if (!commandLine) commandLine = "";
    const size_t length = std::strlen(commandLine);
    if (RefuseTooLong(k, length) || RefuseLineBreak(k, commandLine)) return -1;

    sockaddr_storage server{};
    socklen_t serverLength = 0;
    if (!PassiveAddress(handle, k, &server, &serverLength)) return -1;
    if (!SendRestart(handle, k)) return -1;

    UniqueFd fresh = NewTcpSocket(server.ss_family);
    if (!fresh) {
        DebugOutput(u"FTP:: socket");
        return -1;
    }
    if (!SetDataSocketOptions(fresh.get())) return -1;
    TrackedDataSocket socket(k, std::move(fresh));
    const int connected =
        ConnectSocket(k, socket.get(), reinterpret_cast<const sockaddr*>(&server), serverLength);
    if (connected != 1) {
        if (connected == 0) SetResponse(k, "PASV Connect failed\n");
        return -1;
    }

    const std::string line = std::string(commandLine, length) + "\r\n";
    WaitResult why = WaitResult::Failed;
    if (SendAll(k, line.data(), line.size(), &why) <= 0) {
        BreakControl(k, why, kNoAnswerForm, "Unable to issue STOR\n");
        return -1;
    }
    // The first TLS message goes out before the 1xx reply is awaited: some servers only answer
    // once the data connection's handshake has begun.
    // A data connection whose TLS fails leaves the server's final reply to come at any time:
    // the control connection is given up rather than left out of step.
    SslPtr ssl;
    if (ProtectsData(k) && !(ssl = BeginDataTls(k, socket.get()))) {
        CloseControlSocket(k);
        return -1;
    }
    if (!ReadReply(handle, '1', k)) return -1;
    k->transferAccepted = true;

    DataRecordPtr d(NewDataRecord(transferMode, direction, k, k).release());
    if (!d) return -1;
    d->socketFd = socket.release();
    d->controlConnection = k;
    if (ssl && !FinishDataTls(k, std::move(ssl), d.get())) {
        CloseControlSocket(k);
        return -1;
    }
    *slot = d.release();
    return 1;
}

int OpenActiveData(FtpChannel* handle, FtpChannel* k, FtpChannel** slot, char transferMode,
                   int direction, const char* commandLine) {
    if (!ValidateOpen(k, transferMode, direction) || !slot) return -1;
    if (!commandLine) commandLine = "";
    if (RefuseLineBreak(k, commandLine)) return -1;

    // The data connection comes to the address the control connection leaves from, in its
    // family.
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(k->socketFd.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        (local.ss_family != AF_INET && local.ss_family != AF_INET6)) {
        DebugOutput(u"FTP:: getsockname");
        return -1;
    }
    const bool v6 = local.ss_family == AF_INET6;
    UniqueFd fresh = NewTcpSocket(local.ss_family);
    if (!fresh) {
        DebugOutput(u"FTP:: socket");
        return -1;
    }
    if (!SetDataSocketOptions(fresh.get())) return -1;
    if (v6)
        reinterpret_cast<sockaddr_in6*>(&local)->sin6_port = 0;
    else
        reinterpret_cast<sockaddr_in*>(&local)->sin_port = 0;
    if (bind(fresh.get(), reinterpret_cast<const sockaddr*>(&local), length) != 0) {
        DebugOutput(u"FTP:: bind");
        return -1;
    }
    if (listen(fresh.get(), 1) != 0) {
        DebugOutput(u"FTP:: listen");
        return -1;
    }
    TrackedDataSocket listener(k, std::move(fresh));
    length = sizeof local;
    if (getsockname(listener.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        DebugOutput(u"FTP:: getsockname");
        return -1;
    }

    const uint16_t port = ntohs(v6 ? reinterpret_cast<const sockaddr_in6&>(local).sin6_port
                                   : reinterpret_cast<const sockaddr_in&>(local).sin_port);
    const void* host =
        v6 ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(local).sin6_addr)
           : &reinterpret_cast<const sockaddr_in&>(local).sin_addr;
    // EPRT (RFC 2428) first: the only form for IPv6. PORT is the fallback for servers without
    // it, which stop being asked once they refused it.
    bool told = false;
    char line[128];
    if (!k->extendedActiveRefused) {
        char text[INET6_ADDRSTRLEN] = {};
        inet_ntop(local.ss_family, host, text, sizeof text);
        std::snprintf(line, sizeof line, "EPRT |%d|%s|%u|", v6 ? 2 : 1, text,
                      static_cast<unsigned>(port));
        bool replied = false;
        told = SendCommandNoting(k, line, '2', &replied) == 1;
        if (!told && !replied) return -1;
        if (!told && k->response[0] == '5') k->extendedActiveRefused = true;
    }
    if (!told && !v6) {
        const auto* a = static_cast<const uint8_t*>(host);
        std::snprintf(line, sizeof line, "PORT %hhu,%hhu,%hhu,%hhu,%hhu,%hhu", a[0], a[1], a[2],
                      a[3], static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port & 0xFF));
        told = SendCommand(handle, line, '2', k) == 1;
    }
    // Over IPv6 without EPRT the server's refusal stays the reason.
    if (!told || !SendRestart(handle, k)) return -1;
    std::unique_ptr<FtpChannel> d = NewDataRecord(transferMode, direction, nullptr, k);
    if (!d || !SendCommand(handle, commandLine, '1', k)) return -1;
    k->transferAccepted = true;
    d->socketFd = listener.release();  // still listening; AcceptDataConnection links k
    *slot = d.release();
    return 1;
}

int AcceptDataConnection(FtpChannel* handle, FtpChannel* d, FtpChannel* k) {
    if (!d || !k) return 0;
    if (!d->socketFd.valid()) {
        SetResponse(k, "Unknown Error");
        return 0;
    }
    // The listener is done with on every way out of here.
    TrackedDataSocket listener(k, std::move(d->socketFd));
    const Deadline deadline = DeadlineOf(k);
    for (;;) {
        if (IsCancelled(k)) {
            listener.Close();
            BreakControl(k, WaitResult::Cancelled, kNoDataConnectionForm);
            return 0;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A reply that came in with the transfer command's 1xx line already sits in the control
        // record's buffer: the socket would never become readable for it.
        const bool replyBuffered = k->bytesAvailable > 0 || TlsPending(k) > 0;
        if (left <= 0 && !replyBuffered) {
            // The server may still connect or answer later: the conversation is out of step.
            listener.Close();
            BreakControl(k, WaitResult::TimedOut, kNoDataConnectionForm);
            return 0;
        }
        pollfd waits[2] = {{listener.get(), POLLIN, 0}, {k->socketFd.get(), POLLIN, 0}};
        // Sliced, so that a cancel is seen even where a shutdown does not wake the poll.
        const int wait = replyBuffered ? 0 : static_cast<int>(std::min<long long>(left, 250));
        const int ready = poll(waits, 2, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            SetResponse(k, "Unknown Error");
            return 0;
        }
        if (ready == 0 && !replyBuffered) continue;
        if (IsCancelled(k)) continue;
        if (waits[0].revents & POLLIN) {
            sockaddr_storage peer{};
            socklen_t length = sizeof peer;
            UniqueFd accepted = OffZero(UniqueFd(accept4(
                listener.get(), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC)));
            if (accepted.get() > 0 && !SameHost(peer, k->socketFd.get())) {
                // Only the server may deliver or take the data: a connection from any other host
                // is refused and the wait goes on.
                DebugOutput(u"FTP:: accept: data connection from another host refused");
                continue;
            }
            // The cancel state follows one data socket: the listener is forgotten first.
            listener.Close();
            if (accepted.get() > 0) {
                TrackedDataSocket connection(k, std::move(accepted));
                const bool protect = ProtectsData(k);
                SslPtr ssl = protect ? BeginDataTls(k, connection.get()) : nullptr;
                d->socketFd = connection.release();
                if (protect && (!ssl || !FinishDataTls(k, std::move(ssl), d))) {
                    // The final reply may still come: the conversation is out of step.
                    CloseDataSocket(k, d->socketFd);
                    CloseControlSocket(k);
                    return 0;
                }
                d->controlConnection = k;
                return 1;
            }
            SetResponse(k, "Unknown Error");
            return 0;
        }
        if (replyBuffered || (waits[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            // The server answered instead of connecting (425 and the like).
            listener.Close();
            ReadReply(handle, '2', k);
            return 0;
        }
        // Error states on either socket, with nothing to read.
        SetResponse(k, "Unknown Error");
        return 0;
    }
}

int GetServerAddress(FtpChannel* handle, uint8_t address[4]) {
    FtpChannel* r = handle;
    if (!r) return 0;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (!r->socketFd.valid() ||
        getpeername(r->socketFd.get(), reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET) {
        DebugOutput(u"FTP:: getpeername");
        CloseControlSocket(r);
        return 0;
    }
    std::memcpy(address, &peer.sin_addr, 4);
    return 1;
}

int ReadData(FtpChannel*, char* buffer, int size, FtpChannel* d) {
    if (!d || d->direction != kFtpDataRead || !buffer) return 0;
    int count = 0;
    if (d->lineBuffer) {
        bool overlong = false;
        WaitResult why = WaitResult::Failed;
        count = ReadLine(d, buffer, size, &overlong, nullptr, &why);
        if (count < 0) {
            if (why == WaitResult::Ready) return 0;  // the end of the data
            ReportDataFailure(d, why, kNoDataForm, errno);
            return -1;
        }
    } else {
        const FtpChannel* governor = GovernorOf(d);
        ssize_t got;
        for (;;) {
            short waitFor = POLLIN;
            got = ChannelReceive(d, buffer, size > 0 ? size : 0, &waitFor);
            if (got >= 0) break;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) break;
            const WaitResult waited =
                WaitForSocket(governor, d->socketFd.get(), waitFor, DeadlineOf(governor));
            if (waited != WaitResult::Ready) {
                ReportDataFailure(d, waited, kNoDataForm, 0);
                return -1;
            }
        }
        // A shutdown by an abort reads as the end of the data: it is no end.
        if (got >= 0 && IsCancelled(governor)) {
            ReportDataFailure(d, WaitResult::Cancelled, kNoDataForm, 0);
            return -1;
        }
        if (got < 0) {
            ReportDataFailure(d, WaitResult::Failed, kNoDataForm, errno);
            return -1;
        }
        count = static_cast<int>(got);
    }
    d->bytesTransferred += count;
    return count;
}

int WriteData(FtpChannel* handle, const char* bytes, int count, FtpChannel* d) {
    if (!d || d->direction != kFtpDataWrite || !bytes || count <= 0) return 0;
    int written = 0;
    if (d->lineBuffer) {
        written = WriteAsciiData(handle, bytes, count, d);
        if (written < 0) return 0;
    } else {
        WaitResult why = WaitResult::Failed;
        const ssize_t sent = SendAll(d, bytes, static_cast<size_t>(count), &why);
        if (sent <= 0) {
            ReportDataFailure(d, why, kDataNotTakenForm, errno);
            return 0;
        }
        written = static_cast<int>(sent);
    }
    d->bytesTransferred += written;
    return written;
}

int WriteAsciiData(FtpChannel*, const char* bytes, int count, FtpChannel* d) {
    if (count <= 0) return 0;
    if (!d || !d->lineBuffer || d->direction != kFtpDataWrite || !bytes) return -1;
    char* buffer = d->lineBuffer;
    int used = 0;
    const int capacity = d->lineBufferSize;
    auto flush = [&](int which) {
        WaitResult why = WaitResult::Failed;
        const int error = errno;
        const ssize_t sent = SendAll(d, buffer, static_cast<size_t>(used), &why);
        if (sent != used) {
            ConsolePrintf("write(%d) returned %d, errno = %d\n", which, static_cast<int>(sent),
                          errno);
            ReportDataFailure(d, why, kDataNotTakenForm, errno ? errno : error);
            return false;
        }
        used = 0;
        return true;
    };
    // Carried across calls so that a CR LF split between two blocks gets no second CR.
    bool afterCR = d->lastByteWasCR;
    for (int i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (c == '\n' && !afterCR) {
            if (used == capacity && !flush(1)) return -1;
            buffer[used++] = '\r';
        }
        if (used == capacity && !flush(2)) return -1;
        buffer[used++] = c;
        afterCR = c == '\r';
    }
    d->lastByteWasCR = afterCR;
    if (used > 0 && !flush(3)) return -1;
    return count;
}

namespace {

// Ends the sending side and reads (dropping it) whatever still comes until the peer closes, the
// time-out passes or the connection is cancelled.
void AwaitPeerClose(FtpChannel* d) {
    const FtpChannel* governor = GovernorOf(d);
    if (!d->socketFd.valid() || IsCancelled(governor)) return;
    shutdown(d->socketFd.get(), SHUT_WR);
    const Deadline deadline = DeadlineOf(governor);
    char scratch[4096];
    for (;;) {
        const ssize_t got = recv(d->socketFd.get(), scratch, sizeof scratch, MSG_DONTWAIT);
        if (got > 0 || (got < 0 && errno == EINTR)) continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return;
        if (WaitForSocket(governor, d->socketFd.get(), POLLIN, deadline) != WaitResult::Ready)
            return;
    }
}

}  // namespace

int CloseDataConnection(FtpChannel* handle, FtpChannel* d) {
    if (!d || (d->direction != kFtpDataRead && d->direction != kFtpDataWrite)) return 0;
    if (HasTls(d)) {
        // An upload's end is the close_notify: without it a server may take the file as cut
        // short. The server may also have sent TLS messages (session tickets) that were never
        // read; closing over them would reset the connection and lose what the server has not
        // read yet, so its own close is awaited first.
        EndTls(d);
        AwaitPeerClose(d);
    }
    if (d->socketFd.valid()) shutdown(d->socketFd.get(), SHUT_RDWR);
    CloseDataSocket(d->owner, d->socketFd);
    FtpChannel* k = d->controlConnection;
    FreeDataRecord(d);
    return k ? ReadReply(handle, '2', k) : 1;
}

void ftp_detail::DiscardDataConnection(FtpChannel* d) {
    if (!d) return;
    d->tls.reset();  // no close_notify: this transfer did not end well
    CloseDataSocket(d->owner, d->socketFd);
    FreeDataRecord(d);
}
