// Active data connections: the client listens, names its address (EPRT, else PORT), and waits
// for the server to connect.
#include "ftp/ftp_data_active.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "ftp/ftp_data.h"
#include "ftp/ftp_internal.h"
#include "ftp/tls_channel.h"
#include "platform/diagnostics.h"

using namespace ftp_detail;

namespace {

// A listening socket on the address the control connection leaves from, in its family, on a
// port the system picks; none on failure.
UniqueFd ListenBesideControl(FtpChannel* k) {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(k->socketFd.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        (local.ss_family != AF_INET && local.ss_family != AF_INET6)) {
        DebugOutput(u"FTP:: getsockname");
        return {};
    }
    UniqueFd fresh = NewDataSocket(local.ss_family);
    if (!fresh) return {};
    if (local.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&local)->sin6_port = 0;
    else
        reinterpret_cast<sockaddr_in*>(&local)->sin_port = 0;
    if (bind(fresh.get(), reinterpret_cast<const sockaddr*>(&local), length) != 0) {
        DebugOutput(u"FTP:: bind");
        return {};
    }
    if (listen(fresh.get(), 1) != 0) {
        DebugOutput(u"FTP:: listen");
        return {};
    }
    return fresh;
}

// Tells the server the listener's address: EPRT (RFC 2428) first, the only form for IPv6; PORT
// is the fallback for servers without it, which stop being asked once they refused it. True when
// the server took one; over IPv6 without EPRT the server's refusal stays the reason.
bool TellListenerAddress(FtpChannel* k, const sockaddr_storage& local) {
    const bool v6 = local.ss_family == AF_INET6;
    const uint16_t port = ntohs(v6 ? reinterpret_cast<const sockaddr_in6&>(local).sin6_port
                                   : reinterpret_cast<const sockaddr_in&>(local).sin_port);
    const void* host =
        v6 ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(local).sin6_addr)
           : &reinterpret_cast<const sockaddr_in&>(local).sin_addr;
    char line[128];
    if (!k->extendedActiveRefused) {
        char text[INET6_ADDRSTRLEN] = {};
        inet_ntop(local.ss_family, host, text, sizeof text);
        std::snprintf(line, sizeof line, "EPRT |%d|%s|%u|", v6 ? 2 : 1, text,
                      static_cast<unsigned>(port));
        bool replied = false;
        if (SendCommandNoting(k, line, '2', &replied) == 1) return true;
        if (!replied) return false;
        if (k->response[0] == '5') k->extendedActiveRefused = true;
    }
    if (v6) return false;
    const auto* a = static_cast<const uint8_t*>(host);
    std::snprintf(line, sizeof line, "PORT %hhu,%hhu,%hhu,%hhu,%hhu,%hhu", a[0], a[1], a[2], a[3],
                  static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port & 0xFF));
    return SendCommand(k, line, '2') == 1;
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

enum class Awaited { Listener, Control, Failed };

// Waits until the server connects to the listener or answers on the control connection instead.
// Failed: the reason is in k's `response`; after a time-out or a cancel the listener and the
// control connection are closed, since the server may still connect or answer later.
Awaited AwaitServer(FtpChannel* k, TrackedDataSocket& listener, Deadline deadline) {
    for (;;) {
        if (IsCancelled(k)) {
            listener.Close();
            BreakControl(k, WaitResult::Cancelled, kNoDataConnectionForm);
            return Awaited::Failed;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A reply that came in with the transfer command's 1xx line already sits in the control
        // record's buffer: the socket would never become readable for it.
        const bool replyBuffered = k->bytesAvailable > 0 || TlsPending(k) > 0;
        if (left <= 0 && !replyBuffered) {
            listener.Close();
            BreakControl(k, WaitResult::TimedOut, kNoDataConnectionForm);
            return Awaited::Failed;
        }
        pollfd waits[2] = {{listener.get(), POLLIN, 0}, {k->socketFd.get(), POLLIN, 0}};
        // Sliced, so that a cancel is seen even where a shutdown does not wake the poll.
        const int wait = replyBuffered ? 0 : static_cast<int>(std::min<long long>(left, 250));
        const int ready = poll(waits, 2, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0 && !replyBuffered) continue;
        if (IsCancelled(k)) continue;
        if (waits[0].revents & POLLIN) return Awaited::Listener;
        if (replyBuffered || (waits[1].revents & (POLLIN | POLLHUP | POLLERR)))
            return Awaited::Control;
        break;  // error states on either socket, with nothing to read
    }
    SetResponse(k, "Unknown Error");
    return Awaited::Failed;
}

// The connection waiting on the listener in *accepted (none when the accept failed). False when
// it came from a host other than the server's: only the server may deliver or take the data, so
// the connection is refused and the wait goes on.
bool AcceptFromServer(FtpChannel* k, int listener, UniqueFd* accepted) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    *accepted = OffZero(
        UniqueFd(accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC)));
    if (accepted->get() > 0 && !SameHost(peer, k->socketFd.get())) {
        DebugOutput(u"FTP:: accept: data connection from another host refused");
        accepted->reset();
        return false;
    }
    return true;
}

// The accepted connection becomes d's socket, in TLS where k protects data.
int TakeConnection(FtpChannel* k, FtpChannel* d, UniqueFd accepted) {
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

}  // namespace

int OpenActiveData(FtpChannel* k, DataRecord* data, char transferMode, int direction,
                   const char* commandLine) {
    if (!ValidateOpen(k, transferMode, direction) || !data) return -1;
    if (!commandLine) commandLine = "";
    if (RefuseLineBreak(k, commandLine)) return -1;

    UniqueFd fresh = ListenBesideControl(k);
    if (!fresh) return -1;
    TrackedDataSocket listener(k, std::move(fresh));
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(listener.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        DebugOutput(u"FTP:: getsockname");
        return -1;
    }
    if (!TellListenerAddress(k, local) || !SendRestart(k)) return -1;
    DataRecord d = NewDataRecord(transferMode, direction, k, false);
    if (!d || !SendCommand(k, commandLine, '1')) return -1;
    k->transferAccepted = true;
    d->socketFd = listener.release();  // still listening; AcceptDataConnection links k
    *data = std::move(d);
    return 1;
}

int AcceptDataConnection(FtpChannel* k, FtpChannel* d) {
    if (!d || !k) return 0;
    if (!d->socketFd.valid()) {
        SetResponse(k, "Unknown Error");
        return 0;
    }
    // The listener is done with on every way out of here.
    TrackedDataSocket listener(k, std::move(d->socketFd));
    const Deadline deadline = DeadlineOf(k);
    for (;;) {
        const Awaited awaited = AwaitServer(k, listener, deadline);
        if (awaited == Awaited::Failed) return 0;
        if (awaited == Awaited::Control) {
            // The server answered instead of connecting (425 and the like).
            listener.Close();
            ReadReply(k, '2');
            return 0;
        }
        UniqueFd accepted;
        if (!AcceptFromServer(k, listener.get(), &accepted)) continue;
        // The cancel state follows one data socket: the listener is forgotten first.
        listener.Close();
        if (!accepted) {
            SetResponse(k, "Unknown Error");
            return 0;
        }
        return TakeConnection(k, d, std::move(accepted));
    }
}
