// Feeds arbitrary bytes to the FTP client as a server's side of a connection, through a socket
// pair: the first byte picks the reader (control replies, or an ASCII data connection with an
// output size from the second byte), the rest is what the "server" sent before hanging up.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "ftp/ftp_client.h"
#include "ftp/ftp_data_io.h"

namespace {

// A socket pair keeps this much without a reader; longer inputs are cut.
constexpr size_t kMaxServerBytes = 64 * 1024;

void ReadControlReplies(int fd) {
    FtpConnection connection;
    FtpChannel* channel = connection.channel();
    channel->socketFd.reset(fd);
    // Every call consumes at least one byte or meets the end, so this ends.
    for (int i = 0; i < 100000 && !(channel->peerClosed && channel->bytesAvailable == 0); ++i) {
        const FtpResult result = connection.ReadReply('2');
        if (channel->response.size() >= kFtpResponseSize) __builtin_trap();
        if (result && result.message[0] != '2') __builtin_trap();
    }
    // The caller closes the descriptor.
    (void)channel->socketFd.release();
}

void ReadAsciiData(int fd, int size) {
    FtpChannel data;
    char lineBuffer[kFtpLineBufferSize];
    data.direction = kFtpDataRead;
    data.lineBuffer = lineBuffer;
    data.socketFd.reset(fd);
    char out[kFtpLineBufferSize];
    for (int i = 0; i < 200000; ++i) {
        const int n = ReadData(&data, out, size);
        if (n <= 0) break;
        if (n >= size || out[n] != '\0') __builtin_trap();
    }
    // The caller closes the descriptor.
    (void)data.socketFd.release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 2) return 0;
    const bool control = (bytes[0] & 1) == 0;
    const int outputSize = 1 + bytes[1] % kFtpLineBufferSize;
    bytes += 2;
    size -= 2;
    if (size > kMaxServerBytes) size = kMaxServerBytes;

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
    const int bufferSize = 4 * kMaxServerBytes;
    setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = send(pair[1], bytes + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(pair[1], SHUT_WR);
    if (control)
        ReadControlReplies(pair[0]);
    else
        ReadAsciiData(pair[0], outputSize);
    close(pair[0]);
    close(pair[1]);
    return 0;
}
