// File copies of the Remote source: device to server and server to device on a transfer
// connection of their own, server to server on the browsing connection.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "browser/path_forms.h"
#include "ftp/ftp_client.h"
#include "platform/device_files.h"
#include "remote/remote_connections.h"
#include "remote/remote_operations.h"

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

// One file between the device and the server on a connection of its own, opened with the
// place's settings. The place's lock is let go for the transfer itself (only its error fields
// are touched afterwards), so that browsing goes on during a long transfer.
int TransferOnOwnConnection(RemoteSession& s, bool upload, const std::string& hostFile,
                            const char* serverPath, const char16_t* code) {
    PlaceLogin login;
    ReadPlaceLogin(*s.place, &login);
    s.lock.unlock();

    FtpConnection* slot = nullptr;
    FtpHandle transfer = CreateFtpConnection(&slot);
    // Exit or a cancel aborts it; the registration ends before the record is freed.
    auto abortable = transfer ? std::make_unique<AbortableUse>(transfer) : nullptr;
    int done = 0;
    std::string failure;
    if (!transfer) {
        failure = "FTP:: Memory Error";
    } else if (!ConnectWithLogin(transfer, login, nullptr)) {
        failure = LastReply(transfer);
    } else {
        SendSimpleCommand(transfer, "NOOP");
        std::string localFailure;
        done = upload ? UploadFile(transfer, hostFile.c_str(), serverPath, 'I', 0)
                      : DownloadReplacing(transfer, hostFile, serverPath, &localFailure);
        if (done) {
            QuitServer(transfer, 0);
        } else {
            failure = localFailure.empty() ? LastReply(transfer) : localFailure;
            QuitServer(transfer, 1);
        }
    }
    abortable.reset();
    FreeFtpConnection(transfer);

    s.lock.lock();
    if (!done) SetPlaceError(*s.place, code, failure);
    return done;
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
    auto abortable = target ? std::make_unique<AbortableUse>(target) : nullptr;
    int result = -1;
    if (target && ConnectWithLogin(target, login, nullptr)) {
        result = CopyBetweenServers(s.handle(), target, from, to, 'I', 1);
        QuitServer(target, result == 1 ? 0 : 1);
    }
    abortable.reset();
    FreeFtpConnection(target);
    if (result == 1) return 1;
    SetPlaceError(*s.place, kCodeServerCopyFailed, "Fxp Error");
    return 0;
}

}  // namespace

int RemoteCopyFile(const char16_t* source, const char16_t* destination, int) {
    RemoteSession s;
    if (!BeginRemoteOperation(&s)) return 0;
    std::u16string a(source ? source : u"");
    std::u16string b(destination ? destination : u"");
    char from[kServerPathBytes];
    char to[kServerPathBytes];
    ToServerPath(a.data(), from);
    ToServerPath(b.data(), to);
    const bool up = IsDeviceMarked(a.c_str());
    const bool down = IsDeviceMarked(b.c_str());

    if (up && down) {
        // Both ends on the device (no caller makes one): a plain device copy.
        const char16_t* fromDevice = DevicePathOf(a.c_str());
        const char16_t* toDevice = DevicePathOf(b.c_str());
        if (DeviceCopyFile(fromDevice, toDevice, false)) return 1;
        SetPlaceError(*s.place, kCodeCreateOrUploadFailed, "unable to copy local file.\n");
        return 0;
    }
    if (!up && !down) return CopyOnServer(s, from, to);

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
        return TransferOnOwnConnection(s, true, hostFile, to, kCodeCreateOrUploadFailed);
    }
    return TransferOnOwnConnection(s, false, hostFile, from, kCodeDownloadFailed);
}
