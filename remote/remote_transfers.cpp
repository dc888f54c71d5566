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

// A failure of this program's own, not the server's.
FtpResult LocalFailure(std::string text) {
    FtpResult result;
    result.message = std::move(text);
    return result;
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
// 1 taken; 0 refused for good (5xx: the transfer starts from the first byte); -1 failed, with
// the reason in *failure.
int AskRestart(FtpConnection& c, int64_t offset, FtpResult* failure) {
    char line[48];
    std::snprintf(line, sizeof line, "REST %" PRId64, offset);
    FtpResult asked = c.Command(line, '3');
    if (asked) return 1;
    if (asked.message[0] == '5') return 0;
    *failure = std::move(asked);
    return -1;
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
FtpResult DownloadReplacing(FtpConnection& c, const std::string& destination,
                            const char* serverPath, bool mayContinue, int64_t listedSize) {
    if (access(destination.c_str(), F_OK) == 0 && access(destination.c_str(), W_OK) != 0)
        return LocalFailure("unable to write local file.\n");
    const std::string partial = PartialPathOf(destination);
    // Never through a link, and never blocking on a pipe someone put there.
    UniqueFd fd(
        open(partial.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return LocalFailure("unable to create local file.\n");
    int64_t have = mayContinue ? static_cast<int64_t>(st.st_size) : 0;
    int64_t serverSize = listedSize;
    if (have > 0) {
        // In image mode: some servers take SIZE and REST only there.
        if (FtpResult typed = c.Command("TYPE I"); !typed) return typed;
        if (serverSize < 0 && c.QuerySize(serverPath, &serverSize)) c.SetExpectedSize(serverSize);
        // More than the server's file holds: the partial file is of something else.
        if (serverSize >= 0 && have > serverSize) have = 0;
    }
    if (have > 0) {
        // Refused: the whole file is fetched again.
        FtpResult failure;
        const int restart = AskRestart(c, have, &failure);
        if (restart < 0) return failure;
        if (restart == 0) have = 0;
    }
    if ((have == 0 && !StartOver(fd.get())) || (have > 0 && lseek(fd.get(), 0, SEEK_END) != have))
        return LocalFailure("unable to write local file.\n");
    FtpResult done = c.DownloadTo(fd.get(), serverPath, 'I', have);
    if (!done && have > 0 && FileLength(fd.get()) == have && done.ReplyCodeIs("554") &&
        StartOver(fd.get())) {
        // 554: the server cannot start at that offset (its file shrank or changed).
        c.SetExpectedSize(serverSize);
        done = c.DownloadTo(fd.get(), serverPath, 'I');
    }
    const int64_t length = FileLength(fd.get());
    if (fd.Close() != 0 && done) return LocalFailure("unable to write local file.\n");
    if (!done) {
        // Nothing arrived: no partial file is left for nothing.
        if (length == 0) unlink(partial.c_str());
        return done;
    }
    if (rename(partial.c_str(), destination.c_str()) != 0)
        return LocalFailure("unable to write local file.\n");
    return done;
}

// Whether the server holds a file at path: 1 yes, 0 no (550 to SIZE), -1 the exchange broke
// (the reason in *failure). A server that refuses SIZE otherwise is taken as holding one, so
// that the upload takes the safe way. In image mode: some servers refuse SIZE in ASCII mode, and
// the upload sets it anyway.
int ServerHoldsFile(FtpConnection& c, const char* path, FtpResult* failure) {
    if (c.transferType() != 'I') {
        if (FtpResult typed = c.Command("TYPE I"); !typed) {
            *failure = std::move(typed);
            return -1;
        }
    }
    int64_t size = -1;
    FtpResult asked = c.QuerySize(path, &size);
    if (asked) return 1;
    if (asked.ReplyCodeIs("550")) return 0;
    const char first = asked.message[0];
    if ((first == '4' || first == '5') && c.connected()) return 1;
    *failure = std::move(asked);
    return -1;
}

// Puts the complete upload held at temporary over target. A server that refuses to rename onto
// an existing file has the old one deleted first: the new one is complete by now.
FtpResult PutInPlace(FtpConnection& c, const std::string& temporary, const char* target) {
    FtpResult step = c.Command("RNFR " + temporary, '3');
    if (!step) return step;
    step = c.Command(std::string("RNTO ") + target);
    if (step || !c.connected()) return step;
    step = c.DeleteFile(target);
    if (!step) return step;
    return c.Rename(temporary, target);
}

// Sends local to heldAs on the server. A retry (offset from the caller) goes on from what the
// server holds (REST+STOR) only when an earlier attempt's STOR was taken by the server, so that
// its file is the start of this one, the local file is unchanged since, and the server's file is
// shorter. Anything else is sent whole from the first byte, never appended to.
FtpResult SendFrom(FtpConnection& c, const LocalFileStamp& local, const char* heldAs, bool resume) {
    int64_t offset = 0;
    if (resume) {
        int64_t held = -1;
        if (c.QuerySize(heldAs, &held) && held > 0 && held < local.size) {
            FtpResult failure;
            const int restart = AskRestart(c, held, &failure);
            if (restart < 0) return failure;
            if (restart > 0) offset = held;
        }
    }
    FtpResult done = c.Upload(local.path, heldAs, 'I', offset);
    const char refusal = done.message[0];
    if (!done && offset > 0 && !c.transferAccepted() && c.connected() &&
        (refusal == '4' || refusal == '5')) {
        // REST was taken but the STOR after it refused (proftpd, unless told to allow it,
        // answers 451): the whole file goes again.
        done = c.Upload(local.path, heldAs, 'I', 0);
    }
    return done;
}

// Sends a device file to the server. A new file is stored under its own name. An existing one is
// only replaced once the new one is complete: the upload goes to a hidden name beside it, is
// checked, and is then renamed over it, so that a refused, broken or short upload leaves the
// old file as it was. A retry goes on from what its failed attempt left (SendFrom), under the
// name that attempt used; anything not left by it (a server file this program did not write, a
// local file changed since, a server without SIZE) is sent whole.
FtpResult UploadResuming(FtpConnection& c, PartialUploads& partials, const LocalFileStamp& local,
                         const char* serverPath, const std::string& server, bool mayContinue,
                         bool newTarget) {
    std::string heldAs = mayContinue ? partials.Own(server, serverPath, local) : "";
    const bool resume = !heldAs.empty();
    if (resume) {
        // In image mode: some servers take SIZE only there.
        if (FtpResult typed = c.Command("TYPE I"); !typed) return typed;
    } else {
        partials.Forget(server, serverPath);
        const std::string temporary = PartName(FolderOf(serverPath), "upload-");
        // RNFR and RNTO carry shorter paths than STOR: a target too long for them is stored
        // directly.
        const bool renamable = temporary.size() <= static_cast<size_t>(kFtpMaxFilePath) &&
                               std::strlen(serverPath) <= static_cast<size_t>(kFtpMaxFilePath);
        FtpResult failure;
        const int holds = renamable && !newTarget ? ServerHoldsFile(c, serverPath, &failure) : 0;
        if (holds < 0) return failure;
        heldAs = holds ? temporary : serverPath;
    }
    const bool replacing = heldAs != serverPath;
    FtpResult done = SendFrom(c, local, heldAs.c_str(), resume);
    if (!done) {
        // A refused STOR touched nothing: a record of an earlier attempt still holds.
        if (c.transferAccepted()) partials.Remember(server, serverPath, local, heldAs);
        return done;
    }
    partials.Forget(server, serverPath);
    if (replacing) {
        const FtpResult put = PutInPlace(c, heldAs, serverPath);
        // The new file stays, complete, under its hidden name; the old one may be gone.
        if (!put)
            return LocalFailure("The file was sent completely as \"" + heldAs +
                                "\" but could not replace the file on the server: " + put.message);
    }
    return done;
}

// The FTP client's progress hook, on the worker: into the queue's progress.
void ProgressStep(void*, int64_t bytesSoFar, int64_t expectedTotal) {
    if (expectedTotal >= 0) SetTransferTotal(static_cast<uint64_t>(expectedTotal));
    UpdateTransferProgress(static_cast<uint64_t>(bytesSoFar));
}

// One file between the device and the server on a transfer connection (the worker's kept one,
// or one of its own), opened with the place's settings, on the calling thread: the place's
// browsing connection and its worker are left alone, so that browsing goes on during a long
// transfer.
// sent: the device file of an upload; null for a download (into hostFile).
int TransferOnOwnConnection(Place& place, const LocalFileStamp* sent, const std::string& hostFile,
                            const char* serverPath, const char16_t* code, int64_t listedSize,
                            int flag) {
    const bool mayContinue = (flag & kCopyContinuePartial) != 0;
    const bool newTarget = (flag & kCopyNewTarget) != 0;
    const bool upload = sent != nullptr;
    PlaceLogin login;
    ReadPlaceLogin(place, &login);
    // The server file of an upload, as far as this program can tell: the login's server and user.
    const std::string server = login.address + '\n' + login.user;

    TransferConnection transfer;
    int done = 0;
    std::string failure;
    std::optional<FtpCertificateInfo> untrusted;
    bool open = transfer.Open(login, &failure, &untrusted);
    if (!open && untrusted) {
        // A copy may be the first to meet the server this run: it asks as a listing would.
        if (!SettleUntrustedCertificate(place, *untrusted)) return 0;
        ReadPlaceLogin(place, &login);
        open = transfer.Open(login, &failure);
    }
    if (open) {
        // Exit or a cancel aborts it; the registration ends before the connection is let go.
        FtpConnection& c = *transfer.connection();
        auto abortable = std::make_unique<AbortableUse>(c);
        const bool showsProgress = OnQueueWorkerThread();
        if (showsProgress) {
            BeginTransferProgress(upload ? static_cast<uint64_t>(sent->size) : 0);
            c.SetProgressHook(ProgressStep, nullptr);
        }
        if (!upload) c.SetExpectedSize(listedSize);
        const FtpResult moved =
            upload ? UploadResuming(c, place.partialUploads, *sent, serverPath, server, mayContinue,
                                    newTarget)
                   : DownloadReplacing(c, hostFile, serverPath, mayContinue, listedSize);
        done = moved ? 1 : 0;
        // A download that stopped before asking the server must not pass its size on to the
        // next file of a kept connection.
        c.SetExpectedSize(-1);
        if (showsProgress) EndTransferProgress();
        if (!done) failure = moved.message;
        abortable.reset();
        transfer.Finish(done != 0);
    }

    if (!done) SetPlaceError(place, code, failure);
    return done;
}

// The current place for an upload or a download. These use only the place's login and error
// fields (each under its own lock), never its browsing connection, so they neither wait for
// the place's worker nor check the browsing connection (one round trip per file). Null: no
// place (the "add a place" question when there is none at all).
std::shared_ptr<Place> BeginTransfer() {
    std::shared_ptr<Place> place = CurrentPlace();
    if (!place) EnsureBrowsingConnection(nullptr);
    return place;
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
    FtpConnection& source = *s.connection();
    int64_t sourceSize = -1;
    // TYPE I first: some servers refuse SIZE in ASCII mode. A 550 to SIZE means no such file.
    if (source.Command("TYPE I")) {
        if (FtpResult asked = source.QuerySize(from, &sourceSize);
            !asked && asked.ReplyCodeIs("550")) {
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
    FtpConnection target(&RemoteConnectionRegistry());
    auto abortable = std::make_unique<AbortableUse>(target);
    bool copiedWhole = false;
    if (ConnectWithLogin(target, login)) {
        copiedWhole =
            source.CopyFileTo(target, from, viaTemporary ? temporary : std::string(to), 'I', true)
                .ok;
        if (copiedWhole && viaTemporary) {
            int64_t copied = -1;
            if (sourceSize >= 0 && target.QuerySize(temporary, &copied) && copied != sourceSize)
                copiedWhole = false;
            if (copiedWhole && !target.Rename(temporary, to)) copiedWhole = false;
        }
        if (!copiedWhole && viaTemporary) {
            // Whatever part of the copy arrived goes; the target was never touched.
            if (!target.DeleteFile(temporary) && source.connected())
                (void)source.DeleteFile(temporary);
        }
        if (copiedWhole)
            (void)target.Quit();
        else
            target.QuitNow();
    }
    abortable.reset();
    if (copiedWhole) return 1;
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

    if (!up && !down) {
        // Server to server: the browsing connection sends, so it must work.
        return RunRemoteOperation(
            [from, to](RemoteSession& s) { return CopyOnServer(s, from, to); });
    }
    const std::shared_ptr<Place> place = BeginTransfer();
    if (!place) return 0;

    if (up && down) {
        // Both ends on the device (no caller makes one): a plain device copy.
        const char16_t* fromDevice = DevicePathOf(a.c_str());
        const char16_t* toDevice = DevicePathOf(b.c_str());
        if (DeviceCopyFile(fromDevice, toDevice, false)) return 1;
        SetPlaceError(*place, kCodeCreateOrUploadFailed, "unable to copy local file.\n");
        return 0;
    }

    std::string hostFile;
    if (!HostFileOf(up ? a : b, &hostFile)) {
        SetPlaceError(*place, up ? kCodeCreateOrUploadFailed : kCodeDownloadFailed,
                      "invalid local file name.\n");
        return 0;
    }
    if (up) {
        // Only a regular file is sent: reading a pipe or a device could wait forever and hold
        // the queue with it.
        struct stat st;
        if (stat(hostFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            SetPlaceError(*place, kCodeCreateOrUploadFailed, "unable to read local file.\n");
            return 0;
        }
        const LocalFileStamp sent{
            hostFile, static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
        return TransferOnOwnConnection(*place, &sent, hostFile, to, kCodeCreateOrUploadFailed, -1,
                                       flag);
    }
    return TransferOnOwnConnection(*place, nullptr, hostFile, from, kCodeDownloadFailed, listedSize,
                                   flag);
}
