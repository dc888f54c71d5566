// Whole-file transfers between a local file and the server.
#include "ftp/ftp_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ftp/ftp_data.h"
#include "ftp/ftp_data_io.h"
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

// One transfer over an open local descriptor, in its steps: the data connection opens and the
// size to expect is learnt; the bytes move; the connection closes and the result is checked.
class DescriptorTransfer {
public:
    DescriptorTransfer(FtpChannel* control, int fd, const char* remotePath, int openType,
                       char transferMode)
        : k_(control),
          fd_(fd),
          remotePath_(remotePath),
          openType_(openType),
          mode_(transferMode),
          upload_(IsUpload(openType)),
          listing_(IsListing(openType)),
          checkedDownload_(!upload_ && !listing_ && transferMode == 'I'),
          restart_(control->restartOffset),
          expectedTotal_(control->expectedSize) {
        control->expectedSize = -1;
    }

    int Run(bool* overBound) {
        if (!Open()) return 0;
        k_->dataStalled = false;
        // One SIGPIPE guard for the whole transfer, rather than one per TLS call.
        SigpipeGuard quiet;
        if (upload_)
            SendFile();
        else
            ReceiveFile();
        return Finish(overBound);
    }

private:
    bool Open();
    void SendFile();
    void ReceiveFile();
    int FillBlock(int* lastRead);
    bool StoreBlock(int used);
    void Progress() {
        if (k_->progressHook) k_->progressHook(k_->progressContext, moved_, progressTotal_);
    }
    int Finish(bool* overBound);
    int GiveUpControl(bool* overBound);
    int CloseAfterDataFailure();
    bool CheckReceivedSize(bool endedUnsure);
    bool CheckUploadedSize();

    FtpChannel* const k_;
    const int fd_;
    const char* const remotePath_;
    const int openType_;
    const char mode_;
    const bool upload_;
    const bool listing_;
    const bool checkedDownload_;
    const int64_t restart_;
    int64_t expectedTotal_;
    int64_t localSize_ = -1;
    int64_t expectedBytes_ = -1;  // bytes this transfer must move; -1 when unknown
    int64_t progressTotal_ = -1;
    std::vector<char> buffer_;
    DataRecord data_;
    int64_t moved_ = 0;
    uint64_t lines_ = 0;
    // A local read or write that fails must fail the transfer even when the server, having sent
    // or taken everything it was given, answers 2xx: the file would be truncated silently.
    bool localFailed_ = false;
    bool dataFailed_ = false;
    bool tooLong_ = false;
};

// The block buffer, the data connection and the sizes to check against. False (with the
// reason) when the transfer cannot begin.
bool DescriptorTransfer::Open() {
    if (upload_) {
        struct stat st;
        if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) localSize_ = st.st_size;
    }
    try {
        buffer_.resize(kBlockSize);
    } catch (const std::bad_alloc&) {
        SetResponse(k_, "Out of memory.\n");
        return false;
    }
    int64_t serverSize = -1;
    // The listing's size, when the caller knows it, spares a SIZE exchange.
    const bool askSize = checkedDownload_ && expectedTotal_ < 0;
    if (!OpenDataConnection(k_, remotePath_, openType_, mode_, &data_,
                            askSize ? &serverSize : nullptr))
        return false;
    if (serverSize >= 0) expectedTotal_ = serverSize;
    if (checkedDownload_ && expectedTotal_ < 0 && restart_ == 0)
        expectedTotal_ = AnnouncedSize(k_->response.c_str());
    if (checkedDownload_ && expectedTotal_ >= 0) expectedBytes_ = expectedTotal_ - restart_;
    progressTotal_ = upload_ ? (localSize_ >= 0 ? localSize_ - restart_ : -1) : expectedBytes_;
    return true;
}

void DescriptorTransfer::SendFile() {
    for (;;) {
        const ssize_t got = read(fd_, buffer_.data(), kSendBlockSize);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            localFailed_ = got < 0;
            return;
        }
        const int written = WriteData(data_.get(), buffer_.data(), static_cast<int>(got));
        if (written < static_cast<int>(got)) {
            ConsolePrintf("short write: passed %d, wrote %d\n", static_cast<int>(got), written);
            dataFailed_ = true;
            return;
        }
        moved_ += got;
        Progress();
    }
}

void DescriptorTransfer::ReceiveFile() {
    for (;;) {
        int lastRead = 0;
        const int used = FillBlock(&lastRead);
        if (lastRead < 0) dataFailed_ = true;
        if (used > 0 && !StoreBlock(used)) return;
        if (lastRead <= 0) return;
    }
}

// Received bytes in the block: one read in image mode; in ASCII, which reads a line at a time,
// lines until the block is nearly full. *lastRead is the last read's answer.
int DescriptorTransfer::FillBlock(int* lastRead) {
    int used = 0;
    do {
        *lastRead = ReadData(data_.get(), buffer_.data() + used, kBlockSize - used);
        if (*lastRead > 0) used += *lastRead;
    } while (mode_ == 'A' && *lastRead > 0 && kBlockSize - used >= kLineRoom);
    return used;
}

// The block into the local file, counted; false when the transfer must stop (a local failure,
// a listing past its bounds).
bool DescriptorTransfer::StoreBlock(int used) {
    if (!WriteAllLocal(fd_, buffer_.data(), static_cast<size_t>(used))) {
        DebugOutput(u"FTP:: localfile write");
        localFailed_ = true;
        return false;
    }
    moved_ += used;
    if (listing_) {
        lines_ += CountLines(buffer_.data(), static_cast<size_t>(used));
        if (moved_ > kFtpMaxListingBytes || lines_ > kFtpMaxListingLines) {
            tooLong_ = true;
            return false;
        }
    }
    Progress();
    return true;
}

int DescriptorTransfer::Finish(bool* overBound) {
    // Over TLS the end of the stream alone does not mark the end of the file: only close_notify
    // does. A download that ends without it is whole only where its size can be checked.
    const bool endedUnsure =
        !upload_ && !listing_ && !dataFailed_ && EndedWithoutCloseNotify(data_.get());
    if (tooLong_ || (dataFailed_ && k_->dataStalled)) return GiveUpControl(overBound);
    if (dataFailed_) return CloseAfterDataFailure();
    const int closed = CloseDataConnection(std::move(data_));
    // The local cause is the one to show: the server's reply to an aborted transfer does not
    // say that the disk was full.
    if (localFailed_) {
        SetResponse(k_, upload_ ? "unable to read local file.\n" : "unable to write local file.\n");
        return 0;
    }
    if (!closed || !CheckReceivedSize(endedUnsure)) return 0;
    return !upload_ || CheckUploadedSize() ? 1 : 0;
}

// The server is still sending, or silent: its final reply may come at any time or never, so the
// control connection is given up rather than left out of step.
int DescriptorTransfer::GiveUpControl(bool* overBound) {
    data_.reset();
    if (tooLong_) {
        if (overBound) *overBound = true;
        SetResponse(k_,
                    "The listing is too long (more than %d lines or %d MiB); it was not "
                    "read.\n",
                    kFtpMaxListingLines, static_cast<int>(kFtpMaxListingBytes >> 20));
    }
    CloseControlSocket(k_);
    return 0;
}

// A broken data connection: the server's own word on it, when it has one, is the better reason;
// a 2xx after a reset is no success.
int DescriptorTransfer::CloseAfterDataFailure() {
    const std::string reason = k_->response;
    (void)CloseDataConnection(std::move(data_));
    if (k_->response[0] != '4' && k_->response[0] != '5') SetResponse(k_, "%s", reason.c_str());
    return 0;
}

bool DescriptorTransfer::CheckReceivedSize(bool endedUnsure) {
    if (expectedBytes_ >= 0 && moved_ != expectedBytes_) {
        SetResponse(k_,
                    "The server sent %" PRId64 " bytes, but the file has %" PRId64
                    " bytes; the download was not kept.\n",
                    moved_, expectedBytes_);
        return false;
    }
    if (endedUnsure && expectedBytes_ < 0) {
        SetResponse(k_,
                    "The server closed the encrypted data connection without ending it "
                    "properly; the file may be incomplete.\n");
        return false;
    }
    return true;
}

// What the server holds after an image-mode upload must be the whole local file. A server
// without SIZE is taken at its word; the upload's final reply stays the text.
bool DescriptorTransfer::CheckUploadedSize() {
    if (mode_ != 'I' || localSize_ < 0 || !remotePath_) return true;
    const std::string line = std::string("SIZE ") + remotePath_;
    const std::string accepted = k_->response;
    bool replied = false;
    if (SendCommandNoting(k_, line.c_str(), '2', &replied)) {
        const int64_t held = ParseSizeReply(k_->response.c_str());
        if (held >= 0 && held != localSize_) {
            SetResponse(k_, "The server holds %" PRId64 " bytes of the %" PRId64 " bytes sent.\n",
                        held, localSize_);
            return false;
        }
    } else if (!replied) {
        return false;
    }
    SetResponse(k_, "%s", accepted.c_str());
    return true;
}

}  // namespace

int TransferDescriptor(FtpChannel* k, int fd, const char* remotePath, int openType,
                       char transferMode, bool* overBound) {
    if (!k) return 0;
    return DescriptorTransfer(k, fd, remotePath, openType, transferMode).Run(overBound);
}

int TransferFile(FtpChannel* k, const char* localPath, const char* remotePath, int openType,
                 char transferMode) {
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
    if (openType == kFtpOpenUploadFrom &&
        lseek(file.get(), k->restartOffset, SEEK_SET) != k->restartOffset) {
        SetResponse(k, "Unknown Error");
        return 0;
    }
    bool overBound = false;
    int result = TransferDescriptor(k, file.get(), remotePath, openType, transferMode, &overBound);
    // A download's close may be where a full disk shows.
    if (file.Close() != 0 && result && !IsUpload(openType)) {
        SetResponse(k, "unable to write local file.\n");
        result = 0;
    }
    // What was read of an endless listing is no listing; it would only fill the folder.
    if (overBound) unlink(localPath);
    return result;
}

int DownloadFile(FtpChannel* k, const char* localPath, const char* remotePath, char transferMode,
                 int64_t restartOffset) {
    if (!k) return 0;
    k->restartOffset = restartOffset;
    return TransferFile(k, localPath, remotePath,
                        restartOffset != 0 ? kFtpOpenDownloadMore : kFtpOpenDownload, transferMode);
}

int DownloadToDescriptor(FtpChannel* k, int fd, const char* remotePath, char transferMode,
                         int64_t restartOffset) {
    if (!k) return 0;
    k->restartOffset = restartOffset < 0 ? 0 : restartOffset;
    if (fd < 0) {
        SetResponse(k, "Unknown Error");
        return 0;
    }
    const int done = TransferDescriptor(k, fd, remotePath,
                                        k->restartOffset ? kFtpOpenDownloadMore : kFtpOpenDownload,
                                        transferMode);
    k->restartOffset = 0;
    return done;
}

int UploadFile(FtpChannel* k, const char* localPath, const char* remotePath, char transferMode,
               int64_t restartOffset) {
    if (!k) return 0;
    k->restartOffset = restartOffset;
    return TransferFile(k, localPath, remotePath,
                        restartOffset != 0 ? kFtpOpenUploadFrom : kFtpOpenUpload, transferMode);
}
