// The control connection record: creation, release, connecting, login, quit, last reply.
#include "ftp/ftp_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "ftp/ftp_internal.h"
#include "platform/diagnostics.h"

using namespace ftp_detail;

namespace {

constexpr int kDefaultPort = 21;
// "USER " or "PASS " plus the text must fit in 64 bytes with the terminator.
constexpr size_t kMaxLoginText = 57;

// Splits "host[:port]". False when a ':' is not followed by a digit.
bool SplitAddress(const char* address, std::string& host, uint16_t& port) {
    host = address ? address : "";
    port = kDefaultPort;
    const size_t colon = host.find(':');
    if (colon == std::string::npos) return true;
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

bool ResolveHost(const std::string& host, in_addr& out) {
    if (inet_aton(host.c_str(), &out) != 0) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), "21", &hints, &found) != 0 || !found) return false;
    out = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// Every live control record, so that an abort from another thread only ever touches a record
// that exists. Creating and freeing take the same lock as aborting.
std::mutex registryLock;
std::unordered_set<FtpConnection*>& Registry() {
    static auto* records = new std::unordered_set<FtpConnection*>;
    return *records;
}
std::atomic<bool> allAborted{false};

void AbortRecord(FtpConnection* r) {
    std::lock_guard<std::mutex> hold(r->cancel.lock);
    r->cancel.cancelled = true;
    if (r->cancel.controlSocket > 0) shutdown(r->cancel.controlSocket, SHUT_RDWR);
    if (r->cancel.dataSocket > 0) shutdown(r->cancel.dataSocket, SHUT_RDWR);
}

// Connects fd without blocking past the time-out or a cancel. 1 connected, 0 refused or
// failed, -1 timed out or cancelled (the text is set then).
int ConnectBounded(FtpConnection* r, int fd, const sockaddr_in& server) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return 0;
    int result = connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server);
    if (result != 0 && errno != EINPROGRESS) return 0;
    if (result != 0) {
        const WaitResult waited = WaitForSocket(r, fd, POLLOUT, DeadlineOf(r));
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

}  // namespace

int ftp_detail::ConnectSocket(FtpConnection* control, int fd, const sockaddr_in& address) {
    return ConnectBounded(control, fd, address);
}

FtpHandle CreateFtpConnection(FtpConnection** slot) {
    if (!slot) return nullptr;
    {
        std::lock_guard<std::mutex> hold(registryLock);
        *slot = nullptr;
    }
    auto* record = new (std::nothrow) FtpConnection{};
    char* buffer = record ? new (std::nothrow) char[kFtpLineBufferSize] : nullptr;
    if (!record || !buffer) {
        DebugOutput(u"FTP:: Memory Error");
        delete record;
        return nullptr;
    }
    record->lineBuffer = buffer;
    std::lock_guard<std::mutex> hold(registryLock);
    Registry().insert(record);
    *slot = record;
    return slot;
}

void FreeFtpConnection(FtpHandle handle) {
    if (!handle) return;
    FtpConnection* record = nullptr;
    {
        std::lock_guard<std::mutex> hold(registryLock);
        record = *handle;
        if (!record) return;
        Registry().erase(record);
        *handle = nullptr;
    }
    delete[] record->lineBuffer;
    delete record;
}

void AbortFtpConnection(FtpHandle handle) {
    if (!handle) return;
    std::lock_guard<std::mutex> hold(registryLock);
    FtpConnection* record = *handle;
    if (record && Registry().count(record)) AbortRecord(record);
}

void AbortAllFtpConnections() {
    allAborted = true;
    std::lock_guard<std::mutex> hold(registryLock);
    for (FtpConnection* record : Registry()) AbortRecord(record);
}

void SetFtpTimeout(FtpHandle handle, int milliseconds) {
    FtpConnection* record = RecordOf(handle);
    if (record)
        record->timeoutMilliseconds =
            milliseconds > 0 ? milliseconds : kFtpDefaultTimeoutMilliseconds;
}

void SetConnectionMode(FtpHandle handle, int mode) {
    FtpConnection* record = RecordOf(handle);
    if (record && (mode == kFtpPassive || mode == kFtpActive)) record->connectionMode = mode;
}

int ConnectToServer(FtpHandle handle, const char* address) {
    FtpConnection* r = RecordOf(handle);
    if (!r) return 0;
    r->direction = kFtpControl;
    r->controlConnection = nullptr;
    r->bytesTransferred = 0;
    r->restartOffset = 0;
    CloseControlSocket(r);
    // A new conversation starts uncancelled, unless the whole program is going away.
    r->cancel.cancelled = allAborted.load();
    // Bytes left over from an earlier connection must never be read as this server's greeting.
    r->bytesAvailable = 0;
    r->spaceLeft = r->lineBufferSize;
    r->readPos = r->writePos = r->lineBuffer;
    r->peerClosed = false;
    r->transferType = 0;
    if (r->cancel.cancelled) {
        SetCancelledText(r);
        return 0;
    }

    std::string host;
    uint16_t port = kDefaultPort;
    if (!SplitAddress(address, host, port)) {
        SetResponse(r, "unable to get port number.\n");
        DebugOutput(u"FTP:: getservbyname");
        return 0;
    }
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    if (!ResolveHost(host, server.sin_addr)) {
        SetResponse(r, "unable to resolve host address.\n");
        DebugOutput(u"FTP:: getaddrinfo");
        return 0;
    }
    int fd = NewTcpSocket();
    if (fd < 0) {
        SetResponse(r, "unable to create socket.\n");
        DebugOutput(u"FTP:: socket");
        return 0;
    }
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        SetResponse(r, "unable to set socket options.\n");
        DebugOutput(u"FTP:: setsockopt");
        CloseSocket(fd);
        return 0;
    }
    // Tracked from here, so that an abort also ends the connect.
    r->socketHandle = fd;
    TrackControlSocket(r);
    const int connected = ConnectBounded(r, fd, server);
    if (connected != 1) {
        if (connected == 0) SetResponse(r, "unable to connect to server.\n");
        DebugOutput(u"FTP:: connect");
        CloseControlSocket(r);
        return 0;
    }
    bool replied = false;
    WaitResult why = WaitResult::Failed;
    if (!ReadReplyNoting(r, '2', &replied, &why)) {
        // A server that hangs up before greeting leaves no line: say so rather than show a reply
        // of some earlier connection.
        if (!replied && why == WaitResult::Ready) SetResponse(r, "error: no anwser from server\n");
        CloseControlSocket(r);
        return 0;
    }
    return 1;
}

int LoginToServer(FtpHandle handle, const char* user, const char* password) {
    FtpConnection* r = RecordOf(handle);
    if (!r) return 0;
    if (!user) user = "";
    if (!password) password = "";
    if (std::strlen(user) > kMaxLoginText || std::strlen(password) > kMaxLoginText) return 0;
    if (RefuseLineBreak(r, user) || RefuseLineBreak(r, password)) return 0;

    char line[64];
    std::snprintf(line, sizeof line, "USER %s", user);
    bool replied = false;
    if (SendCommandNoting(r, line, '3', &replied)) {
        std::snprintf(line, sizeof line, "PASS %s", password);
        return SendCommand(handle, line, '2', r);
    }
    // 2xx to USER: logged in without a password. Only a reply actually read counts: after a
    // failed send the text is still the greeting, which begins with 2 as well.
    return replied && r->response[0] == '2' ? 1 : 0;
}

int QuitServer(FtpHandle handle, int immediate) {
    FtpConnection* r = RecordOf(handle);
    if (!r || r->direction != kFtpControl) return 0;
    if (r->socketHandle <= 0) {
        SetResponse(r, "error: no anwser from server\n");
        return 0;
    }
    int result = 1;
    if (immediate) {
        // The connection is broken or being discarded: never wait for it.
        static const char kQuit[] = "QUIT\r\n";
        (void)send(r->socketHandle, kQuit, sizeof kQuit - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    } else {
        result = SendCommand(handle, "QUIT", '2', r);
    }
    CloseControlSocket(r);
    return result;
}

const char* GetLastReply(FtpHandle handle) {
    FtpConnection* r = RecordOf(handle);
    return r && r->direction == kFtpControl ? r->response : nullptr;
}
