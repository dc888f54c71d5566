// Data connections: opening (passive and active), accepting, reading, writing and closing.
#include "ftp/ftp_data.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "ftp/ftp_internal.h"
#include "platform/diagnostics.h"

using namespace ftp_detail;

namespace {

bool ValidateOpen(FtpConnection* k, char transferMode, int direction) {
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
bool SendRestart(FtpHandle handle, FtpConnection* k) {
    FtpConnection* own = RecordOf(handle);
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
FtpConnection* NewDataRecord(char transferMode, int direction, FtpConnection* passiveControl) {
    auto* d = new (std::nothrow) FtpConnection{};
    if (!d) {
        if (passiveControl) SetResponse(passiveControl, "PASV Out of memory error\n");
        DebugOutput(u"FTP:: calloc");
        return nullptr;
    }
    if (transferMode == 'A') {
        d->lineBuffer = new (std::nothrow) char[kFtpLineBufferSize];
        if (!d->lineBuffer) {
            DebugOutput(u"FTP:: calloc");
            delete d;
            return nullptr;
        }
    }
    d->direction = direction;
    return d;
}

void FreeDataRecord(FtpConnection* d) {
    if (!d) return;
    delete[] d->lineBuffer;
    delete d;
}

bool SameHost(const sockaddr_in& a, int controlSocket) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(controlSocket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
    return peer.sin_family == AF_INET && a.sin_addr.s_addr == peer.sin_addr.s_addr;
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
        default:
            return nullptr;
    }
}

}  // namespace

int OpenDataConnection(FtpHandle handle, const char* path, int openType, char transferMode,
                       FtpConnection* k, FtpConnection** slot) {
    if (!k || !slot) return 0;
    if (openType >= kFtpOpenDownload && openType <= kFtpOpenUploadFrom && !path) {
        SetResponse(k, "Missing path argument for file transfer\n");
        return 0;
    }
    const char modeText[2] = {transferMode, '\0'};
    if (RefuseLineBreak(k, path) || transferMode == '\0' || RefuseLineBreak(k, modeText)) {
        if (transferMode == '\0') SetResponse(k, "%s", kLineBreakRefusal);
        return 0;
    }

    char line[kFtpMaxCommandText + 1];
    std::snprintf(line, sizeof line, "TYPE %c", transferMode);
    if (!SendCommand(handle, line, '2', k)) return 0;

    int direction = 0;
    const char* verb = VerbOf(openType, direction);
    if (!verb) {
        SetResponse(k, "Invalid open type %d\n", openType);
        return 0;
    }
    std::string command = verb;
    if (path) command.append(" ").append(path);
    if (command.size() >= kFtpResponseSize) return 0;

    FtpConnection* data = nullptr;
    if (k->connectionMode == kFtpActive) {
        if (OpenActiveData(handle, k, &data, transferMode, direction, command.c_str()) != 1)
            return 0;
        if (!AcceptDataConnection(handle, data, k)) {
            CloseDataConnection(handle, data);
            *slot = nullptr;
            return 0;
        }
    } else if (OpenPassiveData(handle, k, &data, transferMode, direction, command.c_str()) != 1) {
        return 0;
    }
    *slot = data;
    return 1;
}

int OpenPassiveData(FtpHandle handle, FtpConnection* k, FtpConnection** slot, char transferMode,
                    int direction, const char* commandLine) {
    if (!ValidateOpen(k, transferMode, direction) || !slot) return -1;
    if (!commandLine) commandLine = "";
    const size_t length = std::strlen(commandLine);
    if (length > static_cast<size_t>(kFtpMaxCommandText) || RefuseLineBreak(k, commandLine))
        return -1;

    if (!SendCommand(handle, "PASV", '2', k)) return -1;
    uint8_t numbers[6];
    // A reply without '(' or without six numbers of at most 255 names no usable address.
    if (!ParsePasvReply(k->response, numbers)) return -1;
    if (k->usePeerAddress && !GetServerAddress(handle, numbers)) return -1;
    if (!SendRestart(handle, k)) return -1;

    int fd = NewTcpSocket();
    if (fd < 0) {
        DebugOutput(u"FTP:: socket");
        return -1;
    }
    if (!SetDataSocketOptions(fd)) {
        CloseSocket(fd);
        return -1;
    }
    sockaddr_in server{};
    server.sin_family = AF_INET;
    std::memcpy(&server.sin_addr, numbers, 4);
    server.sin_port = htons(static_cast<uint16_t>(numbers[4] * 256 + numbers[5]));
    if (connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
        SetResponse(k, "PASV Connect failed\n");
        CloseSocket(fd);
        return -1;
    }

    char line[kFtpMaxCommandText + 3];
    std::memcpy(line, commandLine, length);
    line[length] = '\r';
    line[length + 1] = '\n';
    if (SendAll(k->socketHandle, line, length + 2) <= 0) {
        SetResponse(k, "Unable to issue STOR\n");
        CloseSocket(fd);
        return -1;
    }
    if (!ReadReply(handle, '1', k)) {
        CloseSocket(fd);
        return -1;
    }

    FtpConnection* d = NewDataRecord(transferMode, direction, k);
    if (!d) {
        CloseSocket(fd);
        return -1;
    }
    d->socketHandle = fd;
    d->controlConnection = k;
    *slot = d;
    return 1;
}

int OpenActiveData(FtpHandle handle, FtpConnection* k, FtpConnection** slot, char transferMode,
                   int direction, const char* commandLine) {
    if (!ValidateOpen(k, transferMode, direction) || !slot) return -1;
    if (!commandLine) commandLine = "";
    if (RefuseLineBreak(k, commandLine)) return -1;

    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(k->socketHandle, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        DebugOutput(u"FTP:: getsockname");
        return -1;
    }
    int fd = NewTcpSocket();
    if (fd < 0) {
        DebugOutput(u"FTP:: socket");
        return -1;
    }
    if (!SetDataSocketOptions(fd)) {
        CloseSocket(fd);
        return -1;
    }
    local.sin_port = 0;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        DebugOutput(u"FTP:: bind");
        CloseSocket(fd);
        return -1;
    }
    if (listen(fd, 1) != 0) {
        DebugOutput(u"FTP:: listen");
        CloseSocket(fd);
        return -1;
    }
    length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        DebugOutput(u"FTP:: getsockname");
        CloseSocket(fd);
        return -1;
    }

    const auto* a = reinterpret_cast<const uint8_t*>(&local.sin_addr);
    const uint16_t port = ntohs(local.sin_port);
    char line[64];
    std::snprintf(line, sizeof line, "PORT %hhu,%hhu,%hhu,%hhu,%hhu,%hhu", a[0], a[1], a[2], a[3],
                  static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port & 0xFF));
    if (!SendCommand(handle, line, '2', k) || !SendRestart(handle, k)) {
        CloseSocket(fd);
        return -1;
    }
    FtpConnection* d = NewDataRecord(transferMode, direction, nullptr);
    if (!d) {
        CloseSocket(fd);
        return -1;
    }
    if (!SendCommand(handle, commandLine, '1', k)) {
        FreeDataRecord(d);
        CloseSocket(fd);
        return -1;
    }
    d->socketHandle = fd;  // still the listening socket; AcceptDataConnection links k
    *slot = d;
    return 1;
}

int AcceptDataConnection(FtpHandle handle, FtpConnection* d, FtpConnection* k) {
    if (!d || !k) return 0;
    if (d->socketHandle <= 0) {
        SetResponse(k, "Unknown Error");
        return 0;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(k->acceptWaitMilliseconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // A reply that came in with the transfer command's 1xx line already sits in the control
        // record's buffer: the socket would never become readable for it.
        const bool replyBuffered = k->bytesAvailable > 0;
        pollfd waits[2] = {{d->socketHandle, POLLIN, 0},
                           {k->socketHandle > 0 ? k->socketHandle : -1, POLLIN, 0}};
        const int wait = replyBuffered || left.count() <= 0 ? 0 : static_cast<int>(left.count());
        const int ready = poll(waits, 2, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            SetResponse(k, "Unknown Error");
            CloseSocket(d->socketHandle);
            return 0;
        }
        if (ready == 0 && !replyBuffered) {
            SetResponse(k, "timed out waiting for connection");
            CloseSocket(d->socketHandle);
            return 0;
        }
        if (waits[0].revents & POLLIN) {
            sockaddr_in peer{};
            socklen_t length = sizeof peer;
            int accepted = OffZero(accept4(d->socketHandle, reinterpret_cast<sockaddr*>(&peer),
                                           &length, SOCK_CLOEXEC));
            if (accepted > 0 && !SameHost(peer, k->socketHandle)) {
                // Only the server may deliver or take the data: a connection from any other host
                // is refused and the wait goes on.
                DebugOutput(u"FTP:: accept: data connection from another host refused");
                close(accepted);
                continue;
            }
            CloseSocket(d->socketHandle);
            if (accepted > 0) {
                d->socketHandle = accepted;
                d->controlConnection = k;
                return 1;
            }
            SetResponse(k, "Unknown Error");
            return 0;
        }
        if (replyBuffered || (waits[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            // The server answered instead of connecting (425 and the like).
            CloseSocket(d->socketHandle);
            ReadReply(handle, '2', k);
            return 0;
        }
        // Error states on either socket, with nothing to read.
        SetResponse(k, "Unknown Error");
        CloseSocket(d->socketHandle);
        return 0;
    }
}

int GetServerAddress(FtpHandle handle, uint8_t address[4]) {
    FtpConnection* r = RecordOf(handle);
    if (!r) return 0;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (r->socketHandle <= 0 ||
        getpeername(r->socketHandle, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET) {
        DebugOutput(u"FTP:: getpeername");
        CloseSocket(r->socketHandle);
        return 0;
    }
    std::memcpy(address, &peer.sin_addr, 4);
    return 1;
}

int ReadData(FtpHandle, char* buffer, int size, FtpConnection* d) {
    if (!d || d->direction != kFtpDataRead || !buffer) return 0;
    int count = 0;
    if (d->lineBuffer) {
        bool overlong = false;
        count = ReadLine(d, buffer, size, &overlong);
        if (count < 0) return 0;
    } else {
        ssize_t got;
        do {
            got = recv(d->socketHandle, buffer, size > 0 ? size : 0, 0);
        } while (got < 0 && errno == EINTR);
        if (got < 0) return 0;
        count = static_cast<int>(got);
    }
    d->bytesTransferred += count;
    return count;
}

int WriteData(FtpHandle handle, const char* bytes, int count, FtpConnection* d) {
    if (!d || d->direction != kFtpDataWrite || !bytes || count <= 0) return 0;
    int written = 0;
    if (d->lineBuffer) {
        written = WriteAsciiData(handle, bytes, count, d);
        if (written < 0) return 0;
    } else {
        const ssize_t sent = SendAll(d->socketHandle, bytes, static_cast<size_t>(count));
        if (sent <= 0) return 0;
        written = static_cast<int>(sent);
    }
    d->bytesTransferred += written;
    return written;
}

int WriteAsciiData(FtpHandle, const char* bytes, int count, FtpConnection* d) {
    if (count <= 0) return 0;
    if (!d || !d->lineBuffer || d->direction != kFtpDataWrite || !bytes) return -1;
    char* buffer = d->lineBuffer;
    int used = 0;
    auto flush = [&](int which) {
        const ssize_t sent = SendAll(d->socketHandle, buffer, static_cast<size_t>(used));
        if (sent != used) {
            ConsolePrintf("write(%d) returned %d, errno = %d\n", which, static_cast<int>(sent),
                          errno);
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
            if (used == kFtpLineBufferSize && !flush(1)) return -1;
            buffer[used++] = '\r';
        }
        if (used == kFtpLineBufferSize && !flush(2)) return -1;
        buffer[used++] = c;
        afterCR = c == '\r';
    }
    d->lastByteWasCR = afterCR;
    if (used > 0 && !flush(3)) return -1;
    return count;
}

int CloseDataConnection(FtpHandle handle, FtpConnection* d) {
    if (!d || (d->direction != kFtpDataRead && d->direction != kFtpDataWrite)) return 0;
    if (d->socketHandle > 0) shutdown(d->socketHandle, SHUT_RDWR);
    CloseSocket(d->socketHandle);
    FtpConnection* k = d->controlConnection;
    FreeDataRecord(d);
    return k ? ReadReply(handle, '2', k) : 1;
}
