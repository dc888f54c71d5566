// Connecting a control channel: the address, the resolver, the bounded connect, the greeting.
#include "ftp/ftp_connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "ftp/ftp_internal.h"
#include "ftp/tls_channel.h"
#include "platform/diagnostics.h"

using namespace ftp_detail;

namespace {

constexpr int kDefaultPort = 21;

// Splits "host[:port]" and "[IPv6 address][:port]"; a host with more than one ':' and no
// brackets is a bare IPv6 address. False when a ':' is not followed by a digit, or a '[' has
// no ']'.
bool SplitAddress(const char* address, std::string& host, uint16_t& port) {
    host = address ? address : "";
    port = kDefaultPort;
    size_t colon = std::string::npos;
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos) return false;
        const std::string rest = host.substr(close + 1);
        host = host.substr(1, close - 1);
        if (rest.empty()) return true;
        if (rest[0] != ':') return false;
        host += rest;
        colon = close - 1;
    } else {
        colon = host.find(':');
        if (colon == std::string::npos) return true;
        if (host.find(':', colon + 1) != std::string::npos) return true;
    }
    const std::string rest = host.substr(colon + 1);
    host.resize(colon);
    if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest[0]))) return false;
    // Only the low 16 bits of the number count.
    uint32_t value = 0;
    for (char c : rest) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        value = (value * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFF;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

struct ServerAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
};

// The addresses of host, in the resolver's order (IPv6 and IPv4 as the system prefers); the
// short IPv4 forms that inet_aton takes ("127.1") stay a single IPv4 address.
std::vector<ServerAddress> ResolveHost(const std::string& host, uint16_t port) {
    std::vector<ServerAddress> out;
    in_addr v4{};
    if (inet_aton(host.c_str(), &v4) != 0) {
        ServerAddress a;
        auto* in = reinterpret_cast<sockaddr_in*>(&a.address);
        in->sin_family = AF_INET;
        in->sin_addr = v4;
        in->sin_port = htons(port);
        a.length = sizeof *in;
        out.push_back(a);
        return out;
    }
    if (host.empty()) return out;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return out;
    for (const addrinfo* i = found; i; i = i->ai_next) {
        if ((i->ai_family != AF_INET && i->ai_family != AF_INET6) ||
            i->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        ServerAddress a;
        std::memcpy(&a.address, i->ai_addr, i->ai_addrlen);
        a.length = i->ai_addrlen;
        out.push_back(a);
    }
    freeaddrinfo(found);
    return out;
}

// Connects fd without blocking past the time-out or a cancel. 1 connected, 0 refused or
// failed, -1 timed out or cancelled (the text is set then).
int ConnectBounded(FtpChannel* r, int fd, const sockaddr* server, socklen_t serverLength,
                   Deadline deadline) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return 0;
    int result = connect(fd, server, serverLength);
    if (result != 0 && errno != EINPROGRESS) return 0;
    if (result != 0) {
        const WaitResult waited = WaitForSocket(r, fd, POLLOUT, deadline);
        if (waited == WaitResult::TimedOut || waited == WaitResult::Cancelled) {
            if (waited == WaitResult::Cancelled)
                SetCancelledText(r);
            else
                SetTimeoutText(r, kNoAnswerForm);
            return -1;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (waited != WaitResult::Ready ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return 0;
    }
    return fcntl(fd, F_SETFL, flags) == 0 ? 1 : 0;
}

// Forgets what the last conversation on r learnt. False (with the cancel text) when the new
// one starts cancelled.
bool ResetConversation(FtpChannel* r, bool closing) {
    r->direction = kFtpControl;
    r->controlConnection = nullptr;
    r->bytesTransferred = 0;
    r->restartOffset = 0;
    CloseControlSocket(r);
    // A new conversation starts uncancelled, unless the whole program is going away.
    r->cancel.cancelled = closing;
    // Bytes left over from an earlier connection must never be read as this server's greeting.
    r->bytesAvailable = 0;
    r->spaceLeft = r->lineBufferSize;
    r->readPos = r->writePos = r->lineBuffer;
    r->peerClosed = false;
    r->transferType = 0;
    r->extendedPassiveRefused = false;
    r->extendedActiveRefused = false;
    r->features.clear();
    r->utf8On = false;
    if (!r->cancel.cancelled) return true;
    SetCancelledText(r);
    return false;
}

// Connects r's socket to the first of addresses that answers. Every address gets its share of
// the time that is left, so that one that never answers leaves time for the next, and the whole
// connect stays within the time-out. False with the reason in `response`.
bool ConnectToAny(FtpChannel* r, const std::vector<ServerAddress>& addresses) {
    const Deadline end = DeadlineOf(r);
    bool timedOut = false;
    for (size_t i = 0; i < addresses.size(); ++i) {
        const ServerAddress& a = addresses[i];
        UniqueFd socket = NewTcpSocket(a.address.ss_family);
        if (!socket) {
            DebugOutput(u"FTP:: socket");
            continue;
        }
        const int on = 1;
        if (setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
            DebugOutput(u"FTP:: setsockopt");
            continue;
        }
        // The record owns it from here, tracked so that an abort also ends the connect.
        r->socketFd = std::move(socket);
        const int fd = r->socketFd.get();
        TrackControlSocket(r);
        const Deadline now = Clock::now();
        const Deadline attemptEnd =
            end <= now ? now : now + (end - now) / static_cast<int>(addresses.size() - i);
        const int result = ConnectBounded(r, fd, reinterpret_cast<const sockaddr*>(&a.address),
                                          a.length, attemptEnd);
        if (result == 1) return true;
        DebugOutput(u"FTP:: connect");
        CloseControlSocket(r);
        if (IsCancelled(r)) return false;  // the cancel text is set
        if (result < 0) timedOut = true;
    }
    if (timedOut)
        SetTimeoutText(r, kNoAnswerForm);
    else
        SetResponse(r, "unable to connect to server.\n");
    return false;
}

// The server's 2xx greeting; the socket closes without one.
bool ReadGreeting(FtpChannel* r) {
    bool replied = false;
    WaitResult why = WaitResult::Failed;
    if (ReadReplyNoting(r, '2', &replied, &why)) return true;
    // A server that hangs up before greeting leaves no line: say so rather than show a reply of
    // some earlier connection.
    if (!replied && why == WaitResult::Ready) SetResponse(r, "error: no anwser from server\n");
    CloseControlSocket(r);
    return false;
}

}  // namespace

int ftp_detail::ConnectSocket(FtpChannel* control, int fd, const sockaddr* address,
                              socklen_t length) {
    return ConnectBounded(control, fd, address, length, DeadlineOf(control));
}

int ftp_detail::ConnectChannel(FtpChannel* r, const char* address, bool closing) {
    if (!ResetConversation(r, closing)) return 0;
    std::string host;
    uint16_t port = kDefaultPort;
    if (!SplitAddress(address, host, port)) {
        SetResponse(r, "unable to get port number.\n");
        DebugOutput(u"FTP:: getservbyname");
        return 0;
    }
    const std::vector<ServerAddress> addresses = ResolveHost(host, port);
    if (addresses.empty()) {
        SetResponse(r, "unable to resolve host address.\n");
        DebugOutput(u"FTP:: getaddrinfo");
        return 0;
    }
    if (!ConnectToAny(r, addresses) || !ReadGreeting(r)) return 0;
    return StartControlTls(r, host);
}

std::string FtpServerAddress(std::string_view host, unsigned port) {
    std::string address(host);
    const bool bracketed = !address.empty() && address.front() == '[';
    if (!bracketed && address.find(':') != std::string::npos) address = "[" + address + "]";
    return address + ":" + std::to_string(port);
}
