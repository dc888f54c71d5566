// File copies of the Remote source: device to server and server to device on a transfer
// connection (on the queue's worker, one kept from copy to copy: remote/transfer_connection.h),
// server to server on the browsing connection.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "browser/path_forms.h"
#include "ftp/ftp_client.h"
#include "platform/device_files.h"
#include "platform/unique_fd.h"
#include "queue/operation_queue.h"
#include "queue/transfer_progress.h"
#include "remote/partial_uploads.h"
#include "remote/place_table.h"
#include "remote/remote_connections.h"
#include "remote/remote_operations.h"
#include "remote/transfer_connection.h"

namespace {

std::string LastReply(FtpHandle handle) {
    const char* reply = handle ? GetLastReply(handle) : nullptr;
    return reply ? reply : "";
}

// The Linux file behind a device-marked path (in server form, '/' separators).
bool HostFileOf(const std::u16string& markedPath, std::string* host) {
    const char16_t* devicePath = DevicePathOf(markedPath.c_str());
    return devicePath && DeviceToHostPath(devicePath, host);
}

// A hidden name for a file being made in folder; unique in this process, and the pid keeps
// two runs apart.
std::string PartName(const std::string& folder, const char* kind) {
    static std::atomic<unsigned> counter{0};
    const char* separator = !folder.empty() && folder.back() == '/' ? "" : "/";
    return folder + separator + ".brisvane-" + kind + std::to_string(getpid()) + "-" +
           std::to_string(++counter) + ".part";
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The partial file of a download: hidden, beside the destination and named after it, so that
// a retry finds what a failed attempt left. A name too long for the folder gets a shortened
// one that still stands for this destination alone.
std::string PartialPathOf(const std::string& destination) {
    const size_t slash = destination.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : destination.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? destination : destination.substr(slash + 1);
    static constexpr char kSuffix[] = ".brisvane-part";
    if (base.size() + sizeof kSuffix > NAME_MAX) {
        char hash[24];
        std::snprintf(hash, sizeof hash, "-%016zx", std::hash<std::string>{}(base));
        base = base.substr(0, 160) + hash;
    }
    return folder + "." + base + kSuffix;
}

// "REST offset" asked on its own, so that a refusal can be told from a refused RETR or STOR.
// 1 taken; 0 refused for good (5xx: the transfer starts from the first byte); -1 failed.
int AskRestart(FtpHandle handle, int64_t offset) {
    char line[48];
    std::snprintf(line, sizeof line, "REST %" PRId64, offset);
    if (SendCommand(handle, line, '3', *handle)) return 1;
    return LastReply(handle)[0] == '5' ? 0 : -1;
}

int64_t FileLength(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Empties the partial file for a download from the first byte.
bool StartOver(int fd) {
    return ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0;
}

// Downloads into the partial file beside the destination and renames it over the destination
// only when the whole file arrived and was checked: a refused, broken or short download never
// costs the file that was there. A download that fails after some bytes arrived keeps them in
// the partial file; with mayContinue (a retry) the next attempt asks the server to restart
// there (REST) and appends, and starts over when the server refuses. Without it the download
// starts from the first byte, whatever a partial file holds.
int DownloadReplacing(FtpHandle handle, const std::string& destination, const char* serverPath,
                      bool mayContinue, int64_t listedSize, std::string* localFailure) {
    if (access(destination.c_str(), F_OK) == 0 && access(destination.c_str(), W_OK) != 0) {
        *localFailure = "unable to write local file.\n";
        return 0;
    }
    const std::string partial = PartialPathOf(destination);
    // Never through a link, and never blocking on a pipe someone put there.
    UniqueFd fd(
        open(partial.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *localFailure = "unable to create local file.\n";
        return 0;
    }
    int64_t have = mayContinue ? static_cast<int64_t>(st.st_size) : 0;
    int64_t serverSize = listedSize;
    if (have > 0) {
        // In image mode: some servers take SIZE and REST only there.
        if (!SendSimpleCommand(handle, "TYPE I")) return 0;
        if (serverSize < 0 && QueryServerSize(handle, serverPath, &serverSize))
            (*handle)->expectedSize = serverSize;
        // More than the server's file holds: the partial file is of something else.
        if (serverSize >= 0 && have > serverSize) have = 0;
    }
    if (have > 0) {
        // Refused: the whole file is fetched again.
        const int restart = AskRestart(handle, have);
        if (restart < 0) return 0;
        if (restart == 0) have = 0;
    }
    if ((have == 0 && !StartOver(fd.get())) || (have > 0 && lseek(fd.get(), 0, SEEK_END) != have)) {
        *localFailure = "unable to write local file.\n";
        return 0;
    }
    int done = DownloadToDescriptor(handle, fd.get(), serverPath, 'I', have);
    if (!done && have > 0 && FileLength(fd.get()) == have &&
        LastReply(handle).rfind("554", 0) == 0) {
        // 554: the server cannot start at that offset (its file shrank or changed).
        (*handle)->expectedSize = serverSize;
        done = StartOver(fd.get()) && DownloadToDescriptor(handle, fd.get(), serverPath, 'I');
    }
    const int64_t length = FileLength(fd.get());
    if (fd.Close() != 0 && done) {
        *localFailure = "unable to write local file.\n";
        done = 0;
    }
    if (!done) {
        // Nothing arrived: no partial file is left for nothing.
        if (length == 0) unlink(partial.c_str());
        return 0;
    }
    if (rename(partial.c_str(), destination.c_str()) != 0) {
        *localFailure = "unable to write local file.\n";
        return 0;
    }
    return 1;
}

// Whether the server holds a file at path: 1 yes, 0 no (550 to SIZE), -1 the exchange broke.
// A server that refuses SIZE otherwise is taken as holding one, so that the upload takes the
// safe way. In image mode: some servers refuse SIZE in ASCII mode, and the upload sets it anyway.
int ServerHoldsFile(FtpHandle handle, const char* path) {
    if ((*handle)->transferType != 'I' && !SendSimpleCommand(handle, "TYPE I")) return -1;
    int64_t size = -1;
    if (QueryServerSize(handle, path, &size)) return 1;
    const std::string reply = LastReply(handle);
    if (reply.rfind("550", 0) == 0) return 0;
    return (reply[0] == '4' || reply[0] == '5') && (*handle)->socketHandle > 0 ? 1 : -1;
}

// Puts the complete upload held at temporary over target. A server that refuses to rename onto
// an existing file has the old one deleted first: the new one is complete by now.
bool PutInPlace(FtpHandle handle, const std::string& temporary, const char* target) {
    const std::string from = "RNFR " + temporary;
    if (!SendCommand(handle, from.c_str(), '3', *handle)) return false;
    const std::string to = std::string("RNTO ") + target;
    if (SendCommand(handle, to.c_str(), '2', *handle)) return true;
    if ((*handle)->socketHandle <= 0) return false;
    return DeleteServerFile(handle, target) && RenameOnServer(handle, temporary.c_str(), target);
}

// Sends local to heldAs on the server. A retry (offset from the caller) goes on from what the
// server holds (REST+STOR) only when an earlier attempt's STOR was taken by the server, so that
// its file is the start of this one, the local file is unchanged since, and the server's file is
// shorter. Anything else is sent whole from the first byte, never appended to.
int SendFrom(FtpHandle handle, const LocalFileStamp& local, const char* heldAs, bool resume) {
    int64_t offset = 0;
    if (resume) {
        int64_t held = -1;
        if (QueryServerSize(handle, heldAs, &held) && held > 0 && held < local.size) {
            const int restart = AskRestart(handle, held);
            if (restart < 0) return 0;
            if (restart > 0) offset = held;
        }
    }
    int done = UploadFile(handle, local.path.c_str(), heldAs, 'I', offset);
    const char refusal = LastReply(handle)[0];
    if (!done && offset > 0 && !(*handle)->transferAccepted && (*handle)->socketHandle > 0 &&
        (refusal == '4' || refusal == '5')) {
        // REST was taken but the STOR after it refused (proftpd, unless told to allow it,
        // answers 451): the whole file goes again.
        done = UploadFile(handle, local.path.c_str(), heldAs, 'I', 0);
    }
    return done;
}

// Sends a device file to the server. A new file is stored under its own name. An existing one is
// only replaced once the new one is complete: the upload goes to a hidden name beside it, is
// checked, and is then renamed over it, so that a refused, broken or short upload leaves the
// old file as it was. A retry goes on from what its failed attempt left (SendFrom), under the
// name that attempt used; anything not left by it (a server file this program did not write, a
// local file changed since, a server without SIZE) is sent whole.
int UploadResuming(FtpHandle handle, const LocalFileStamp& local, const char* serverPath,
                   const std::string& server, bool mayContinue, bool newTarget,
                   std::string* localFailure) {
    std::string heldAs = mayContinue ? OwnPartialUpload(server, serverPath, local) : "";
    const bool resume = !heldAs.empty();
    if (resume) {
        // In image mode: some servers take SIZE only there.
        if (!SendSimpleCommand(handle, "TYPE I")) return 0;
    } else {
        ForgetPartialUpload(server, serverPath);
        const std::string temporary = PartName(FolderOf(serverPath), "upload-");
        // RNFR and RNTO carry shorter paths than STOR: a target too long for them is stored
        // directly.
        const bool renamable = temporary.size() <= static_cast<size_t>(kFtpMaxFilePath) &&
                               std::strlen(serverPath) <= static_cast<size_t>(kFtpMaxFilePath);
        const int holds = renamable && !newTarget ? ServerHoldsFile(handle, serverPath) : 0;
        if (holds < 0) return 0;
        heldAs = holds ? temporary : serverPath;
    }
    const bool replacing = heldAs != serverPath;
    int done = SendFrom(handle, local, heldAs.c_str(), resume);
    if (!done) {
        // A refused STOR touched nothing: a record of an earlier attempt still holds.
        if ((*handle)->transferAccepted) RememberPartialUpload(server, serverPath, local, heldAs);
        return 0;
    }
    ForgetPartialUpload(server, serverPath);
    if (replacing && !PutInPlace(handle, heldAs, serverPath)) {
        // The new file stays, complete, under its hidden name; the old one may be gone.
        *localFailure = "The file was sent completely as \"" + heldAs +
                        "\" but could not replace the file on the server: " + LastReply(handle);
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
// sent: the device file of an upload; null for a download (into hostFile).
int TransferOnOwnConnection(RemoteSession& s, const LocalFileStamp* sent,
                            const std::string& hostFile, const char* serverPath,
                            const char16_t* code, int64_t listedSize, int flag) {
    const bool mayContinue = (flag & kCopyContinuePartial) != 0;
    const bool newTarget = (flag & kCopyNewTarget) != 0;
    const bool upload = sent != nullptr;
    PlaceLogin login;
    ReadPlaceLogin(*s.place, &login);
    s.lock.unlock();
    // The server file of an upload, as far as this program can tell: the login's server and user.
    const std::string server = login.address + '\n' + login.user;

    TransferConnection transfer;
    int done = 0;
    std::string failure;
    std::optional<FtpCertificateInfo> untrusted;
    bool open = transfer.Open(login, &failure, &untrusted);
    if (!open && untrusted) {
        // A copy may be the first to meet the server this run: it asks as a listing would.
        s.lock.lock();
        if (!SettleUntrustedCertificate(*s.place, *untrusted, &s.lock)) return 0;
        ReadPlaceLogin(*s.place, &login);
        s.lock.unlock();
        open = transfer.Open(login, &failure);
    }
    if (open) {
        // Exit or a cancel aborts it; the registration ends before the connection is let go.
        auto abortable = std::make_unique<AbortableUse>(transfer.handle());
        const bool showsProgress = OnQueueWorkerThread();
        if (showsProgress) {
            BeginTransferProgress(upload ? static_cast<uint64_t>(sent->size) : 0);
            (*transfer.handle())->progressHook = ProgressStep;
        }
        std::string localFailure;
        if (!upload) (*transfer.handle())->expectedSize = listedSize;
        done = upload ? UploadResuming(transfer.handle(), *sent, serverPath, server, mayContinue,
                                       newTarget, &localFailure)
                      : DownloadReplacing(transfer.handle(), hostFile, serverPath, mayContinue,
                                          listedSize, &localFailure);
        // A download that stopped before asking the server must not pass its size on to the
        // next file of a kept connection.
        (*transfer.handle())->expectedSize = -1;
        if (showsProgress) EndTransferProgress();
        if (!done) failure = localFailure.empty() ? LastReply(transfer.handle()) : localFailure;
        abortable.reset();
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
//
// Since STOR reaches the target before RETR reaches the source, the target is never named in
// the STOR: the copy goes to a hidden name beside it and is renamed over it only when both
// servers reported success (and the sizes agree where SIZE answers). A missing source is found
// by SIZE before anything is stored. A failure leaves the target as it was.
int CopyOnServer(RemoteSession& s, const char* from, const char* to) {
    FtpHandle source = s.handle();
    int64_t sourceSize = -1;
    // TYPE I first: some servers refuse SIZE in ASCII mode. A 550 to SIZE means no such file.
    if (SendSimpleCommand(source, "TYPE I") && !QueryServerSize(source, from, &sourceSize)) {
        const char* reply = GetLastReply(source);
        if (reply && reply[0] == '5' && reply[1] == '5' && reply[2] == '0') {
            SetPlaceError(*s.place, kCodeServerCopyFailed, "Fxp Error");
            return 0;
        }
    }
    const std::string temporary = PartName(FolderOf(to), "copy-");
    // RNFR and RNTO carry shorter paths than STOR: a target too long for them is stored directly
    // (after the source check).
    const bool viaTemporary = temporary.size() <= static_cast<size_t>(kFtpMaxFilePath) &&
                              std::strlen(to) <= static_cast<size_t>(kFtpMaxFilePath);

    PlaceLogin login;
    ReadPlaceLogin(*s.place, &login);
    FtpChannel* slot = nullptr;
    FtpHandle target = CreateFtpConnection(&slot);
    auto abortable = target ? std::make_unique<AbortableUse>(target) : nullptr;
    int result = -1;
    if (target && ConnectWithLogin(target, login, nullptr)) {
        result =
            CopyBetweenServers(source, target, from, viaTemporary ? temporary.c_str() : to, 'I', 1);
        if (result == 1 && viaTemporary) {
            int64_t copied = -1;
            if (sourceSize >= 0 && QueryServerSize(target, temporary.c_str(), &copied) &&
                copied != sourceSize)
                result = 0;
            if (result == 1 && !RenameOnServer(target, temporary.c_str(), to)) result = 0;
        }
        if (result != 1 && viaTemporary) {
            // Whatever part of the copy arrived goes; the target was never touched.
            if (!DeleteServerFile(target, temporary.c_str()) && (*source)->socketHandle > 0)
                DeleteServerFile(source, temporary.c_str());
        }
        QuitServer(target, result == 1 ? 0 : 1);
    }
    abortable.reset();
    FreeFtpConnection(target);
    if (result == 1) return 1;
    SetPlaceError(*s.place, kCodeServerCopyFailed, "Fxp Error");
    return 0;
}

}  // namespace

int RemoteCopyFile(const char16_t* source, const char16_t* destination, int flag) {
    return RemoteCopyFileOfSize(source, destination, flag, -1);
}

int RemoteCopyFileOfSize(const char16_t* source, const char16_t* destination, int flag,
                         int64_t listedSize) {
    std::u16string a(source ? source : u"");
    std::u16string b(destination ? destination : u"");
    const std::string fromText = ToServerPath(a.c_str());
    const std::string toText = ToServerPath(b.c_str());
    const char* from = fromText.c_str();
    const char* to = toText.c_str();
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
        const LocalFileStamp sent{
            hostFile, static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
        return TransferOnOwnConnection(s, &sent, hostFile, to, kCodeCreateOrUploadFailed, -1, flag);
    }
    return TransferOnOwnConnection(s, nullptr, hostFile, from, kCodeDownloadFailed, listedSize,
                                   flag);
}
