// Data connections: the open that TYPE, SIZE and the transfer command lead to, and the close.
#include "ftp/ftp_data.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "ftp/ftp_data_active.h"
#include "ftp/ftp_data_passive.h"
#include "ftp/ftp_internal.h"
#include "ftp/tls_channel.h"
#include "platform/diagnostics.h"

using namespace ftp_detail;

void DataRecordDiscarder::operator()(FtpChannel* d) const {
    std::unique_ptr<FtpChannel> gone(d);
    d->tls.reset();  // no close_notify: this transfer did not end well
    CloseDataSocket(d->owner, d->socketFd);
}

bool ftp_detail::ValidateOpen(FtpChannel* k, char transferMode, int direction) {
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

bool ftp_detail::SendRestart(FtpChannel* k) {
    if (k->restartOffset == 0) return true;
    char line[32];
    std::snprintf(line, sizeof line, "REST %lld", static_cast<long long>(k->restartOffset));
    return SendCommand(k, line, '3') == 1;
}

UniqueFd ftp_detail::NewDataSocket(int family) {
    UniqueFd fd = NewTcpSocket(family);
    if (!fd) {
        DebugOutput(u"FTP:: socket");
        return {};
    }
    // Address reuse on, linger off.
    const int on = 1;
    const linger noLinger{0, 0};
    if (setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger) != 0) {
        DebugOutput(u"FTP:: setsockopt");
        return {};
    }
    return fd;
}

DataRecord ftp_detail::NewDataRecord(char transferMode, int direction, FtpChannel* k,
                                     bool passive) {
    DataRecord d;
    // Out of memory is a failed transfer, not the end of the program.
    try {
        d.reset(std::make_unique<FtpChannel>().release());
        if (transferMode == 'A') {
            d->lineStorage.resize(kFtpDataLineBufferSize);
            d->lineBuffer = d->lineStorage.data();
            d->lineBufferSize = kFtpDataLineBufferSize;
        }
    } catch (const std::bad_alloc&) {
        if (passive && !d) SetResponse(k, "PASV Out of memory error\n");
        DebugOutput(u"FTP:: calloc");
        return nullptr;
    }
    d->direction = direction;
    d->owner = k;
    return d;
}

namespace {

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

// A path that a transfer of openType needs and that can go in a command. False (with the
// reason) before any traffic.
bool CheckPath(FtpChannel* k, const char* path, int openType, char transferMode) {
    if (openType >= kFtpOpenDownload && openType <= kFtpOpenUploadFrom && !path) {
        SetResponse(k, "Missing path argument for file transfer\n");
        return false;
    }
    const char modeText[2] = {transferMode, '\0'};
    if (RefuseLineBreak(k, path) || transferMode == '\0' || RefuseLineBreak(k, modeText)) {
        if (transferMode == '\0') SetResponse(k, "%s", kLineBreakRefusal);
        return false;
    }
    return true;
}

// TYPE unless the server has it already (on a kept connection it usually stands from the
// previous transfer), then SIZE when serverSize asks for it.
bool SendTypeAndSize(FtpChannel* k, const char* path, char transferMode, int64_t* serverSize) {
    const std::string type = std::string("TYPE ") + transferMode;
    if (k->transferType != transferMode && !SendCommand(k, type.c_str(), '2')) return false;
    if (!serverSize || !path) return true;
    // Asked after TYPE: some servers refuse SIZE in ASCII mode. A refusal only means that the
    // size is not known; a broken exchange fails the open.
    *serverSize = -1;
    const std::string size = std::string("SIZE ") + path;
    bool replied = false;
    if (SendCommandNoting(k, size.c_str(), '2', &replied)) {
        *serverSize = ParseSizeReply(k->response.c_str());
        return true;
    }
    return replied;
}

}  // namespace

int OpenDataConnection(FtpChannel* k, const char* path, int openType, char transferMode,
                       DataRecord* data, int64_t* serverSize) {
    if (!k || !data) return 0;
    data->reset();
    k->transferAccepted = false;
    if (!CheckPath(k, path, openType, transferMode)) return 0;

    int direction = 0;
    const char* verb = VerbOf(openType, direction);
    std::string command = verb ? verb : "";
    if (path) command.append(" ").append(path);
    // Before any traffic: a transfer that cannot be asked for sends nothing.
    if (command.size() > static_cast<size_t>(kFtpMaxCommandText)) {
        SetResponse(k, "%s", kPathTooLong);
        return 0;
    }
    if (!SendTypeAndSize(k, path, transferMode, serverSize)) return 0;
    if (!verb) {
        SetResponse(k, "Invalid open type %d\n", openType);
        return 0;
    }
    DataRecord opened;
    if (k->connectionMode == kFtpActive) {
        // A record whose accept failed is only dropped: the accept has already dealt with the
        // control connection.
        if (OpenActiveData(k, &opened, transferMode, direction, command.c_str()) != 1 ||
            !AcceptDataConnection(k, opened.get()))
            return 0;
    } else if (OpenPassiveData(k, &opened, transferMode, direction, command.c_str()) != 1) {
        return 0;
    }
    *data = std::move(opened);
    return 1;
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

int CloseDataConnection(DataRecord d) {
    if (!d || (d->direction != kFtpDataRead && d->direction != kFtpDataWrite)) return 0;
    if (HasTls(d.get())) {
        // An upload's end is the close_notify: without it a server may take the file as cut
        // short. The server may also have sent TLS messages (session tickets) that were never
        // read; closing over them would reset the connection and lose what the server has not
        // read yet, so its own close is awaited first.
        EndTls(d.get());
        AwaitPeerClose(d.get());
    }
    if (d->socketFd.valid()) shutdown(d->socketFd.get(), SHUT_RDWR);
    CloseDataSocket(d->owner, d->socketFd);
    FtpChannel* k = d->controlConnection;
    d.reset();
    return k ? ReadReply(k, '2') : 1;
}
