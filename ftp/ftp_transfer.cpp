// Whole-file and listing transfers between a local file and the server.
#include "ftp/ftp_transfer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/ftp_data.h"
#include "ftp/ftp_features.h"
#include "ftp/ftp_internal.h"
#include "ftp/tls_channel.h"
#include "platform/diagnostics.h"

using namespace ftp_detail;

namespace {

// Large blocks: at 1 KiB a transfer spends a whole core in system calls. Receiving gains up
// to 256 KiB; sending more than 64 KiB at a time only makes the server's reads burstier.
// (sendfile(2) measured slower than this loop over loopback, so uploads copy.)
constexpr int kBlockSize = 256 * 1024;
constexpr int kSendBlockSize = 64 * 1024;
// An ASCII read hands out one line per call: the block is filled with lines until less than
// this is left, then written out.
constexpr int kLineRoom = 4096;

// open flags for an open type; -1 for an unknown type.
int LocalOpenFlags(int openType) {
    switch (openType) {
        case kFtpOpenNameList:
        case kFtpOpenLongListing:
        case kFtpOpenMachineListing:
        case kFtpOpenDownload:
            return O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
        case kFtpOpenDownloadMore:
            return O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
        case kFtpOpenUpload:
        case kFtpOpenUploadFrom:
            return O_RDONLY | O_CLOEXEC;
        default:
            return -1;
    }
}

bool IsUpload(int openType) {
    return openType == kFtpOpenUpload || openType == kFtpOpenUploadFrom;
}

bool IsListing(int openType) {
    return openType == kFtpOpenNameList || openType == kFtpOpenLongListing ||
           openType == kFtpOpenMachineListing;
}

// The "(N bytes)" that many servers put in the 150 reply to RETR; -1 when there is none.
int64_t AnnouncedSize(const char* reply) {
    const char* open = reply ? std::strrchr(reply, '(') : nullptr;
    if (!open) return -1;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(open + 1, &end, 10);
    if (errno != 0 || end == open + 1 || value < 0 || std::strncmp(end, " bytes)", 7) != 0)
        return -1;
    return value;
}

bool WriteAllLocal(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

size_t CountLines(const char* bytes, size_t count) {
    size_t lines = 0;
    for (const char* p = bytes;
         (p = static_cast<const char*>(std::memchr(p, '\n', count - (p - bytes)))); ++p)
        ++lines;
    return lines;
}

// The transfer over an open local descriptor.
int TransferDescriptor(FtpChannel* handle, int fd, const char* remotePath, FtpChannel* k,
                       int openType, char transferMode, bool* overBound = nullptr) {
    FtpChannel* own = handle;
    const int64_t restart = own ? own->restartOffset : 0;
    int64_t expectedTotal = own ? own->expectedSize : -1;
    if (own) own->expectedSize = -1;
    const bool upload = IsUpload(openType);
    const bool listing = IsListing(openType);
    const bool checkedDownload = !upload && !listing && transferMode == 'I';

    int64_t localSize = -1;
    if (upload) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) localSize = st.st_size;
    }

    std::vector<char> buffer;
    try {
        buffer.resize(kBlockSize);
    } catch (const std::bad_alloc&) {
        SetResponse(k, "Out of memory.\n");
        return 0;
    }

    FtpChannel* opened = nullptr;
    int64_t serverSize = -1;
    // The listing's size, when the caller knows it, spares a SIZE exchange.
    const bool askSize = checkedDownload && expectedTotal < 0;
    if (!OpenDataConnectionSized(handle, remotePath, openType, transferMode, k, &opened,
                                 askSize ? &serverSize : nullptr))
        return 0;
    // Discarded on any way out that does not close it and read the final reply.
    DataRecordPtr data(opened);
    if (serverSize >= 0) expectedTotal = serverSize;
    if (checkedDownload && expectedTotal < 0 && restart == 0)
        expectedTotal = AnnouncedSize(k->response);
    // Bytes this transfer must move; -1 when unknown.
    int64_t expectedBytes = -1;
    if (checkedDownload && expectedTotal >= 0) expectedBytes = expectedTotal - restart;
    const int64_t progressTotal =
        upload ? (localSize >= 0 ? localSize - restart : -1) : expectedBytes;

    // A local read or write that fails must fail the transfer even when the server, having sent
    // or taken everything it was given, answers 2xx: the file would be truncated silently.
    bool localFailed = false;
    bool dataFailed = false;
    bool tooLong = false;
    int64_t moved = 0;
    uint64_t lines = 0;
    k->dataStalled = false;
    // One SIGPIPE guard for the whole loop, rather than one per TLS call.
    SigpipeGuard quiet;
    if (upload) {
        for (;;) {
            const ssize_t got = read(fd, buffer.data(), kSendBlockSize);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                localFailed = got < 0;
                break;
            }
            const int written = WriteData(handle, buffer.data(), static_cast<int>(got), data.get());
            if (written < static_cast<int>(got)) {
                ConsolePrintf("short write: passed %d, wrote %d\n", static_cast<int>(got), written);
                dataFailed = true;
                break;
            }
            moved += got;
            if (k->progressHook) k->progressHook(k->progressContext, moved, progressTotal);
        }
    } else {
        const bool ascii = transferMode == 'A';
        for (;;) {
            int used = 0;
            int got = 0;
            // ASCII: one line per read, so lines are gathered into the block first.
            do {
                got = ReadData(handle, buffer.data() + used, kBlockSize - used, data.get());
                if (got > 0) used += got;
            } while (ascii && got > 0 && kBlockSize - used >= kLineRoom);
            if (got < 0) dataFailed = true;
            if (used > 0) {
                if (!WriteAllLocal(fd, buffer.data(), static_cast<size_t>(used))) {
                    DebugOutput(u"FTP:: localfile write");
                    localFailed = true;
                    break;
                }
                moved += used;
                if (listing) {
                    lines += CountLines(buffer.data(), static_cast<size_t>(used));
                    if (moved > kFtpMaxListingBytes || lines > kFtpMaxListingLines) {
                        tooLong = true;
                        break;
                    }
                }
                if (k->progressHook) k->progressHook(k->progressContext, moved, progressTotal);
            }
            if (got <= 0) break;
        }
    }

    // Over TLS the end of the stream alone does not mark the end of the file: only close_notify
    // does. A download that ends without it is whole only where its size can be checked.
    const bool endedUnsure =
        !upload && !listing && !dataFailed && EndedWithoutCloseNotify(data.get());
    if (tooLong || (dataFailed && k->dataStalled)) {
        // The server is still sending, or silent: its final reply may come at any time or never,
        // so the control connection is given up rather than left out of step.
        data.reset();
        if (tooLong) {
            if (overBound) *overBound = true;
            SetResponse(k,
                        "The listing is too long (more than %d lines or %d MiB); it was not "
                        "read.\n",
                        kFtpMaxListingLines, static_cast<int>(kFtpMaxListingBytes >> 20));
        }
        CloseControlSocket(k);
        return 0;
    }
    if (dataFailed) {
        // A broken data connection: the server's own word on it, when it has one, is the better
        // reason; a 2xx after a reset is no success.
        const std::string reason = k->response;
        (void)CloseDataConnection(handle, data.release());
        if (k->response[0] != '4' && k->response[0] != '5') SetResponse(k, "%s", reason.c_str());
        return 0;
    }
    const int result = CloseDataConnection(handle, data.release());
    // The local cause is the one to show: the server's reply to an aborted transfer does not
    // say that the disk was full.
    if (localFailed) {
        SetResponse(k, upload ? "unable to read local file.\n" : "unable to write local file.\n");
        return 0;
    }
    if (!result) return 0;
    if (expectedBytes >= 0 && moved != expectedBytes) {
        SetResponse(k,
                    "The server sent %" PRId64 " bytes, but the file has %" PRId64
                    " bytes; the download was not kept.\n",
                    moved, expectedBytes);
        return 0;
    }
    if (endedUnsure && expectedBytes < 0) {
        SetResponse(k,
                    "The server closed the encrypted data connection without ending it "
                    "properly; the file may be incomplete.\n");
        return 0;
    }
    if (upload && transferMode == 'I' && localSize >= 0 && remotePath) {
        // What the server holds now must be the whole local file. A server without SIZE is
        // taken at its word.
        const std::string line = std::string("SIZE ") + remotePath;
        const std::string accepted = k->response;
        bool replied = false;
        if (SendCommandNoting(k, line.c_str(), '2', &replied)) {
            const int64_t held = ParseSizeReply(k->response);
            if (held >= 0 && held != localSize) {
                SetResponse(k,
                            "The server holds %" PRId64 " bytes of the %" PRId64 " bytes sent.\n",
                            held, localSize);
                return 0;
            }
        } else if (!replied) {
            return 0;
        }
        SetResponse(k, "%s", accepted.c_str());
    }
    return 1;
}

}  // namespace

int TransferFile(FtpChannel* handle, const char* localPath, const char* remotePath, FtpChannel* k,
                 int openType, char transferMode) {
    if (!k) return 0;
    // Also when the local file cannot be opened: no STOR is sent then.
    k->transferAccepted = false;
    ConsolePrintf("localfile: -%s-", localPath ? localPath : "");
    const int flags = LocalOpenFlags(openType);
    if (flags < 0) {
        SetResponse(k, "Invalid open type %d\n", openType);
        return 0;
    }
    UniqueFd file(localPath ? open(localPath, flags, 0666) : -1);
    if (!file) {
        SetResponse(k, "Unknown Error");
        return 0;
    }
    FtpChannel* own = handle;
    if (openType == kFtpOpenUploadFrom && own &&
        lseek(file.get(), own->restartOffset, SEEK_SET) != own->restartOffset) {
        SetResponse(k, "Unknown Error");
        return 0;
    }
    bool overBound = false;
    int result =
        TransferDescriptor(handle, file.get(), remotePath, k, openType, transferMode, &overBound);
    // A download's close may be where a full disk shows.
    if (file.Close() != 0 && result && !IsUpload(openType)) {
        SetResponse(k, "unable to write local file.\n");
        result = 0;
    }
    // What was read of an endless listing is no listing; it would only fill the folder.
    if (overBound) unlink(localPath);
    return result;
}

int ListToFile(FtpChannel* handle, const char* localPath, const char* remotePath) {
    FtpChannel* r = handle;
    if (!r) return 0;
    r->restartOffset = 0;
    return TransferFile(handle, localPath, remotePath, r, kFtpOpenLongListing, 'A');
}

int MachineListToFile(FtpChannel* handle, const char* localPath, const char* remotePath) {
    FtpChannel* r = handle;
    if (!r) return 0;
    r->restartOffset = 0;
    return TransferFile(handle, localPath, remotePath, r, kFtpOpenMachineListing, 'A');
}

int ListMachineEntries(FtpChannel* handle, const char* remotePath,
                       std::vector<MlsdEntry>* entries) {
    FtpChannel* r = handle;
    if (!r || !entries) return 0;
    entries->clear();
    r->restartOffset = 0;
    // The listing goes through an anonymous file, bounded like every listing.
    UniqueFd file(memfd_create("mlsd", MFD_CLOEXEC));
    if (!file) {
        SetResponse(r, "Unknown Error");
        return 0;
    }
    if (!TransferDescriptor(handle, file.get(), remotePath, r, kFtpOpenMachineListing, 'A'))
        return 0;
    std::string text;
    char block[64 * 1024];
    for (off_t at = 0;;) {
        const ssize_t got = pread(file.get(), block, sizeof block, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            SetResponse(r, "unable to read local file.\n");
            return 0;
        }
        if (got == 0) break;
        text.append(block, static_cast<size_t>(got));
        at += got;
    }
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        MlsdEntry entry;
        if (ParseMlsdLine(std::string_view(text).substr(start, end - start), &entry))
            entries->push_back(std::move(entry));
        start = end + 1;
    }
    return 1;
}

int DownloadFile(FtpChannel* handle, const char* localPath, const char* remotePath,
                 char transferMode, int64_t restartOffset) {
    FtpChannel* r = handle;
    if (!r) return 0;
    r->restartOffset = restartOffset;
    return TransferFile(handle, localPath, remotePath, r,
                        restartOffset != 0 ? kFtpOpenDownloadMore : kFtpOpenDownload, transferMode);
}

int DownloadToDescriptor(FtpChannel* handle, int fd, const char* remotePath, char transferMode,
                         int64_t restartOffset) {
    FtpChannel* r = handle;
    if (!r) return 0;
    r->restartOffset = restartOffset < 0 ? 0 : restartOffset;
    if (fd < 0) {
        SetResponse(r, "Unknown Error");
        return 0;
    }
    const int done = TransferDescriptor(handle, fd, remotePath, r,
                                        r->restartOffset ? kFtpOpenDownloadMore : kFtpOpenDownload,
                                        transferMode);
    r->restartOffset = 0;
    return done;
}

int UploadFile(FtpChannel* handle, const char* localPath, const char* remotePath, char transferMode,
               int64_t restartOffset) {
    FtpChannel* r = handle;
    if (!r) return 0;
    r->restartOffset = restartOffset;
    return TransferFile(handle, localPath, remotePath, r,
                        restartOffset != 0 ? kFtpOpenUploadFrom : kFtpOpenUpload, transferMode);
}
