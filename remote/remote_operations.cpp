// One-command operations on the browsing connection, moves and the attribute query: the
// Remote source's server operations.
#include "remote/remote_operations.h"

#include <cstring>
#include <functional>
#include <string>

#include "browser/path_forms.h"
#include "ftp/ftp_commands.h"
#include "ftp/ftp_features.h"
#include "platform/device_files.h"
#include "remote/place_failure.h"
#include "remote/place_table.h"
#include "remote/remote_connections.h"
#include "remote/remote_enumeration.h"

namespace {

// The 8-bit server form of a path; the caller's text is left as it is.
struct ServerPath {
    explicit ServerPath(const char16_t* path)
        : wide(path ? path : u""), text(ToServerPath(wide.c_str())) {}
    std::u16string wide;
    std::string text;
};

// A path the command cannot carry fails here with a reason of its own: the client would refuse
// it without a reply, and the description would be some earlier, unrelated reply.
bool Fits(const ServerPath& p, size_t limit) {
    return p.text.size() <= limit && (!p.text.empty() || p.wide.empty());
}

constexpr char kPathTooLong[] = "Path too long.\n";

// Runs op on the current place's worker and answers its own result; when it could not
// begin (no place, a refused login, a cancel), the reason that left on the place.
SourceResult RunForResult(const std::function<SourceResult(RemoteSession&)>& op) {
    SourceResult result;
    bool ran = false;
    RunRemoteOperation([&](RemoteSession& s) {
        ran = true;
        result = op(s);
        return result.value ? 1 : 0;
    });
    return ran ? result : CurrentPlaceFailure();
}

SourceResult OneCommand(const char16_t* path,
                        FtpResult (FtpConnection::*command)(const std::string&),
                        const char16_t* code, size_t limit) {
    ServerPath p(path);
    return RunForResult([&](RemoteSession& s) -> SourceResult {
        if (!Fits(p, limit)) return FailPlace(*s.place, code, kPathTooLong);
        const FtpResult done = (s.connection()->*command)(p.text);
        if (done) return 1;
        return FailPlace(*s.place, code, done.message);
    });
}

bool IsServerAbsolute(const char16_t* path) {
    return path && (path[0] == u'/' || path[0] == u'\\');
}

// FileFacts on the place's worker, over its browsing connection c.
int FileFactsOn(FtpConnection& c, const ServerPath& p, FindData* data) {
    if (c.HasFeature("MLST") || !Fits(p, kFtpMaxFilePath)) return 0;
    int learned = 0;
    int64_t size = -1;
    // In image mode: some servers answer SIZE only there.
    if (c.Command("TYPE I") && c.QuerySize(p.text, &size)) {
        data->sizeHigh = static_cast<uint32_t>(static_cast<uint64_t>(size) >> 32);
        data->sizeLow = static_cast<uint32_t>(size);
        learned |= kFileFactSize;
    }
    int64_t seconds = 0;
    if (c.QueryModified(p.text, &seconds)) {
        // One time stands for all three, as the listing's does.
        data->lastWriteTime = FileTimeFromUnix(seconds, 0);
        data->creationTime = data->lastAccessTime = data->lastWriteTime;
        learned |= kFileFactTime;
    }
    return learned;
}

// What a LIST line could only guess at: the exact size, and the time in UTC to the second.
// Nothing is reported: the page falls back to the listed entry.
int FileFacts(const char16_t* path, FindData* data) {
    ServerPath p(path);
    return RunRemoteOperation(
        [&](RemoteSession& s) { return FileFactsOn(*s.connection(), p, data); });
}

}  // namespace

SourceResult RemoteDeleteFile(const char16_t* path) {
    return OneCommand(path, &FtpConnection::DeleteFile, kCodeDeleteFailed, kFtpMaxFilePath);
}

SourceResult RemoveRemoteFolder(const char16_t* path) {
    return OneCommand(path, &FtpConnection::RemoveFolder, kCodeRemoveFolderFailed,
                      kFtpMaxFolderPath);
}

SourceResult RemoteCreateFolder(const char16_t* path, void*) {
    return OneCommand(path, &FtpConnection::MakeFolder, kCodeCreateOrUploadFailed,
                      kFtpMaxFolderPath);
}

SourceResult RemoteMoveFile(const char16_t* source, const char16_t* destination) {
    if (IsServerAbsolute(source) && IsServerAbsolute(destination)) {
        ServerPath from(source);
        ServerPath to(destination);
        return RunForResult([&](RemoteSession& s) -> SourceResult {
            if (!Fits(from, kFtpMaxFilePath) || !Fits(to, kFtpMaxFilePath))
                return FailPlace(*s.place, kCodeMoveFailed, kPathTooLong);
            const FtpResult moved = s.connection()->Rename(from.text, to.text);
            if (moved) return 1;
            return FailPlace(*s.place, kCodeMoveFailed, moved.message);
        });
    }
    // Between the device and the server: a copy, and the source goes only once it is copied.
    if (!RemoteCopyFile(source, destination, 1)) {
        SetCurrentPlaceErrorCode(kCodeMoveFailed);
        return CurrentPlaceFailure();
    }
    // A source that stays makes this a copy: the move is not reported as done.
    if (const char16_t* devicePath = DevicePathOf(source)) {
        if (!DeviceDeleteFile(devicePath)) {
            SetCurrentPlaceErrorCode(kCodeMoveFailed);
            return CurrentPlaceFailure();
        }
        return 1;
    }
    return RemoteDeleteFile(source);  // the server's reply to the delete is the error
}

SourceResult RemoteGetAttributes(const char16_t* path, int level, FindData* data) {
    if (level == kAttributesFileFacts) return data ? FileFacts(path, data) : 0;
    FindData first{};
    const SourceResult found = RemoteFindFirst(path, &first);
    const FindHandle handle = found.value;
    if (handle == kInvalidFindHandle) {
        SetCurrentPlaceErrorCode(kCodeAttributesFailed);
        SourceResult failed = found;
        failed.value = 0;
        failed.code = kCodeAttributesFailed;
        return failed;
    }
    RemoteFindClose(handle);
    if (data) {
        data->attributes = first.attributes;
        data->creationTime = first.creationTime;
        data->lastAccessTime = first.lastAccessTime;
        data->lastWriteTime = first.lastWriteTime;
        data->sizeHigh = first.sizeHigh;
        data->sizeLow = first.sizeLow;
    }
    return 1;
}
