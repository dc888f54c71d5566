// Whole-file and listing transfers between a local file and the server.
#include "ftp/ftp_transfer.h"

#include <cerrno>
#include <cstdio>

#include "ftp/ftp_data.h"
#include "ftp/ftp_internal.h"
#include "platform/diagnostics.h"

using namespace ftp_detail;

namespace {

constexpr int kBlockSize = 1024;

// fopen mode for an open type; null for an unknown type.
const char* LocalOpenMode(int openType) {
    switch (openType) {
        case kFtpOpenNameList:
        case kFtpOpenLongListing:
        case kFtpOpenDownload:
            return "wbe";
        case kFtpOpenDownloadMore:
            return "abe";
        case kFtpOpenUpload:
        case kFtpOpenUploadFrom:
            return "rbe";
        default:
            return nullptr;
    }
}

bool IsUpload(int openType) {
    return openType == kFtpOpenUpload || openType == kFtpOpenUploadFrom;
}

}  // namespace

int TransferFile(FtpHandle handle, const char* localPath, const char* remotePath, FtpConnection* k,
                 int openType, char transferMode) {
    if (!k) return 0;
    ConsolePrintf("localfile: -%s-", localPath ? localPath : "");
    const char* openMode = LocalOpenMode(openType);
    if (!openMode) {
        SetResponse(k, "Invalid open type %d\n", openType);
        return 0;
    }
    FILE* file = localPath ? std::fopen(localPath, openMode) : nullptr;
    if (!file) {
        SetResponse(k, "Unknown Error");
        return 0;
    }
    FtpConnection* own = RecordOf(handle);
    if (openType == kFtpOpenUploadFrom && own &&
        std::fseek(file, own->restartOffset, SEEK_SET) != 0) {
        SetResponse(k, "Unknown Error");
        std::fclose(file);
        return 0;
    }

    FtpConnection* data = nullptr;
    if (!OpenDataConnection(handle, remotePath, openType, transferMode, k, &data)) {
        std::fclose(file);
        return 0;
    }

    // A local read or write that fails must fail the transfer even when the server, having sent
    // or taken everything it was given, answers 2xx: the file would be truncated silently.
    bool localFailed = false;
    char buffer[kBlockSize];
    if (IsUpload(openType)) {
        for (;;) {
            const size_t got = std::fread(buffer, 1, sizeof buffer, file);
            if (got == 0) {
                localFailed = std::ferror(file) != 0;
                break;
            }
            const int written = WriteData(handle, buffer, static_cast<int>(got), data);
            if (written < static_cast<int>(got)) {
                ConsolePrintf("short write: passed %d, wrote %d\n", static_cast<int>(got), written);
                break;
            }
        }
    } else {
        for (;;) {
            const int got = ReadData(handle, buffer, sizeof buffer, data);
            if (got <= 0) break;
            if (std::fwrite(buffer, 1, static_cast<size_t>(got), file) !=
                static_cast<size_t>(got)) {
                DebugOutput(u"FTP:: localfile write");
                localFailed = true;
                break;
            }
        }
    }
    if (std::fflush(file) != 0) localFailed = true;
    if (std::fclose(file) != 0) localFailed = true;

    const int result = CloseDataConnection(handle, data);
    // The local cause is the one to show: the server's reply to an aborted transfer does not
    // say that the disk was full.
    if (localFailed) {
        SetResponse(k, IsUpload(openType) ? "unable to read local file.\n"
                                          : "unable to write local file.\n");
        return 0;
    }
    return result;
}

int ListToFile(FtpHandle handle, const char* localPath, const char* remotePath) {
    FtpConnection* r = RecordOf(handle);
    if (!r) return 0;
    r->restartOffset = 0;
    return TransferFile(handle, localPath, remotePath, r, kFtpOpenLongListing, 'A');
}

int DownloadFile(FtpHandle handle, const char* localPath, const char* remotePath, char transferMode,
                 int32_t restartOffset) {
    FtpConnection* r = RecordOf(handle);
    if (!r) return 0;
    r->restartOffset = restartOffset;
    return TransferFile(handle, localPath, remotePath, r,
                        restartOffset != 0 ? kFtpOpenDownloadMore : kFtpOpenDownload, transferMode);
}

int UploadFile(FtpHandle handle, const char* localPath, const char* remotePath, char transferMode,
               int32_t restartOffset) {
    FtpConnection* r = RecordOf(handle);
    if (!r) return 0;
    r->restartOffset = restartOffset;
    return TransferFile(handle, localPath, remotePath, r,
                        restartOffset != 0 ? kFtpOpenUploadFrom : kFtpOpenUpload, transferMode);
}
