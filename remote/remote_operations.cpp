// One-command operations on the browsing connection, moves and the attribute query: the
// Remote source's server operations.
#include "remote/remote_operations.h"

#include <cstring>
#include <string>

#include "browser/path_forms.h"
#include "ftp/ftp_commands.h"
#include "ftp/ftp_features.h"
#include "platform/device_files.h"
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

int OneCommand(const char16_t* path, FtpResult (FtpConnection::*command)(const std::string&),
               const char16_t* code, size_t limit) {
    ServerPath p(path);
    return RunRemoteOperation([&](RemoteSession& s) {
        if (!Fits(p, limit)) {
            SetPlaceError(*s.place, code, kPathTooLong);
            return 0;
        }
        const FtpResult done = (s.connection()->*command)(p.text);
        if (done) return 1;
        SetPlaceError(*s.place, code, done.message);
        return 0;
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

int RemoteDeleteFile(const char16_t* path) {
    return OneCommand(path, &FtpConnection::DeleteFile, kCodeDeleteFailed, kFtpMaxFilePath);
}

int RemoveRemoteFolder(const char16_t* path) {
    return OneCommand(path, &FtpConnection::RemoveFolder, kCodeRemoveFolderFailed,
                      kFtpMaxFolderPath);
}

int RemoteCreateFolder(const char16_t* path, void*) {
    return OneCommand(path, &FtpConnection::MakeFolder, kCodeCreateOrUploadFailed,
                      kFtpMaxFolderPath);
}

int RemoteMoveFile(const char16_t* source, const char16_t* destination) {
    if (IsServerAbsolute(source) && IsServerAbsolute(destination)) {
        ServerPath from(source);
        ServerPath to(destination);
        return RunRemoteOperation([&](RemoteSession& s) {
            if (!Fits(from, kFtpMaxFilePath) || !Fits(to, kFtpMaxFilePath)) {
                SetPlaceError(*s.place, kCodeMoveFailed, kPathTooLong);
                return 0;
            }
            const FtpResult moved = s.connection()->Rename(from.text, to.text);
            if (moved) return 1;
            SetPlaceError(*s.place, kCodeMoveFailed, moved.message);
            return 0;
        });
    }
    // Between the device and the server: a copy, and the source goes only once it is copied.
    if (!RemoteCopyFile(source, destination, 1)) {
        SetCurrentPlaceErrorCode(kCodeMoveFailed);
        return 0;
    }
    // A source that stays makes this a copy: the move is not reported as done.
    if (const char16_t* devicePath = DevicePathOf(source)) {
        if (!DeviceDeleteFile(devicePath)) {
            SetCurrentPlaceErrorCode(kCodeMoveFailed);
            return 0;
        }
    } else if (!RemoteDeleteFile(source)) {
        return 0;  // the server's reply to the delete is the error
    }
    return 1;
}

int RemoteGetAttributes(const char16_t* path, int level, FindData* data) {
    if (level == kAttributesFileFacts) return data ? FileFacts(path, data) : 0;
    FindData first{};
    FindHandle handle = RemoteFindFirst(path, &first);
    if (handle == kInvalidFindHandle) {
        SetCurrentPlaceErrorCode(kCodeAttributesFailed);
        return 0;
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
