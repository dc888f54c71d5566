// File copies of the Remote source: device to server and server to device on a transfer
// connection of their own, server to server on the browsing connection.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "browser/path_forms.h"
#include "ftp/ftp_client.h"
#include "platform/device_files.h"
#include "queue/operation_queue.h"
#include "queue/transfer_progress.h"
#include "remote/place_table.h"
#include "remote/remote_connections.h"
#include "remote/remote_operations.h"
#include "remote/transfer_connection.h"

namespace {

std::string LastReply(FtpHandle handle) {
    const char* reply = handle ? GetLastReply(handle) : nullptr;
    return reply ? reply : "";
}

// The host file behind a device-marked path (in server form, '/' separators).
bool HostFileOf(const std::u16string& markedPath, std::string* host) {
    const char16_t* devicePath = DevicePathOf(markedPath.c_str());
    return devicePath && DeviceToHostPath(devicePath, host);
}

// Downloads into a new file beside the destination and puts it in place only when the whole
// file arrived: a refused or broken download must not cost the file that was there.
int DownloadReplacing(FtpHandle handle, const std::string& destination, const char* serverPath,
                      std::string* localFailure) {
    if (access(destination.c_str(), F_OK) == 0 && access(destination.c_str(), W_OK) != 0) {
        *localFailure = "unable to write local file.\n";
        return 0;
    }
    static std::atomic<unsigned> counter{0};
    size_t slash = destination.rfind('/');
    std::string folder = slash == std::string::npos ? "." : destination.substr(0, slash);
    std::string part;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        part = folder + "/.brisvane-" + std::to_string(getpid()) + "-" + std::to_string(++counter) +
               ".part";
        fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *localFailure = "unable to create local file.\n";
        return 0;
    }
    close(fd);
    if (!DownloadFile(handle, part.c_str(), serverPath, 'I', 0)) {
        unlink(part.c_str());
        return 0;
    }
    if (rename(part.c_str(), destination.c_str()) != 0) {
        unlink(part.c_str());
        *localFailure = "unable to write local file.\n";
        return 0;
    }
    return 1;
}

// The FTP client's progress hook, on the worker: into the queue's progress.
void ProgressStep(void*, int64_t bytesSoFar, int64_t expectedTotal) {
    if (expectedTotal >= 0) SetTransferTotal(static_cast<uint64_t>(expectedTotal));
    UpdateTransferProgress(static_cast<uint64_t>(bytesSoFar));
}

// One file between the device and the server on a transfer connection (the worker's kept one,
// or one of its own), opened with the place's settings. The place's lock is let go for the
// transfer itself (only its error fields are touched afterwards), so that browsing goes on
// during a long transfer.
int TransferOnOwnConnection(RemoteSession& s, bool upload, const std::string& hostFile,
                            const char* serverPath, uint64_t size, const char16_t* code) {
    PlaceLogin login;
    ReadPlaceLogin(*s.place, &login);
    s.lock.unlock();

    TransferConnection transfer;
    int done = 0;
    std::string failure;
    if (transfer.Open(login, &failure)) {
        const bool showsProgress = OnQueueWorkerThread();
        if (showsProgress) {
            BeginTransferProgress(upload ? size : 0);
            (*transfer.handle())->progressHook = ProgressStep;
        }
        std::string localFailure;
        done = upload ? UploadFile(transfer.handle(), hostFile.c_str(), serverPath, 'I', 0)
                      : DownloadReplacing(transfer.handle(), hostFile, serverPath, &localFailure);
        if (showsProgress) EndTransferProgress();
        if (!done) failure = localFailure.empty() ? LastReply(transfer.handle()) : localFailure;
        transfer.Finish(done != 0);
    }

    s.lock.lock();
    if (!done) SetPlaceError(*s.place, code, failure);
    return done;
}

// Takes the current place and its lock for an upload or a download. These use only the
// place's login and error fields, never its browsing connection, so the browsing connection's
// NOOP check (one round trip per file) is left out. False: no place (the "add a place"
// question when there is none at all); the lock is not held.
bool BeginTransfer(RemoteSession* session) {
    session->place = CurrentPlace();
    if (!session->place) {
        EnsureBrowsingConnection(nullptr, nullptr);
        return false;
    }
    session->lock = PlaceLock(session->place->lock);
    return true;
}

// Server to server. One control connection cannot carry both halves of a transfer at once, so
// the browsing connection sends and a second connection of the same place receives. The
// sending side listens: the receiver is told STOR and connects first, and the data only starts
// with RETR. The other way round a small file can arrive and end before the receiver has seen
// its STOR, and a server that loses that end never sends its final reply (the copy would wait
// for ever).
int CopyOnServer(RemoteSession& s, const char* from, const char* to) {
    PlaceLogin login;
    ReadPlaceLogin(*s.place, &login);
    FtpConnection* slot = nullptr;
    FtpHandle target = CreateFtpConnection(&slot);
    int result = -1;
    if (target && ConnectWithLogin(target, login, nullptr)) {
        result = CopyBetweenServers(s.handle(), target, from, to, 'I', 1);
        QuitServer(target, result == 1 ? 0 : 1);
    }
    FreeFtpConnection(target);
    if (result == 1) return 1;
    SetPlaceError(*s.place, kCodeServerCopyFailed, "Fxp Error");
    return 0;
}

}  // namespace

int RemoteCopyFile(const char16_t* source, const char16_t* destination, int) {
    std::u16string a(source ? source : u"");
    std::u16string b(destination ? destination : u"");
    char from[kServerPathBytes];
    char to[kServerPathBytes];
    ToServerPath(a.data(), from);
    ToServerPath(b.data(), to);
    const bool up = IsDeviceMarked(a.c_str());
    const bool down = IsDeviceMarked(b.c_str());

    RemoteSession s;
    if (!up && !down) {
        // Server to server: the browsing connection sends, so it must work.
        if (!BeginRemoteOperation(&s)) return 0;
        return CopyOnServer(s, from, to);
    }
    if (!BeginTransfer(&s)) return 0;

    if (up && down) {
        // Both ends on the device (no caller makes one): a plain device copy.
        const char16_t* fromDevice = DevicePathOf(a.c_str());
        const char16_t* toDevice = DevicePathOf(b.c_str());
        if (DeviceCopyFile(fromDevice, toDevice, false)) return 1;
        SetPlaceError(*s.place, kCodeCreateOrUploadFailed, "unable to copy local file.\n");
        return 0;
    }

    std::string hostFile;
    if (!HostFileOf(up ? a : b, &hostFile)) {
        SetPlaceError(*s.place, up ? kCodeCreateOrUploadFailed : kCodeDownloadFailed,
                      "invalid local file name.\n");
        return 0;
    }
    if (up) {
        // Only a regular file is sent: reading a pipe or a device could wait forever and hold
        // the queue with it.
        struct stat st;
        if (stat(hostFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            SetPlaceError(*s.place, kCodeCreateOrUploadFailed, "unable to read local file.\n");
            return 0;
        }
        return TransferOnOwnConnection(s, true, hostFile, to, static_cast<uint64_t>(st.st_size),
                                       kCodeCreateOrUploadFailed);
    }
    return TransferOnOwnConnection(s, false, hostFile, from, 0, kCodeDownloadFailed);
}
