// Image-mode uploads straight from the file to the socket with sendfile(2): the kernel moves the
// pages, so a transfer costs no copy through user space and a few system calls per socket buffer.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>

#include <cerrno>

#include "ftp/ftp_internal.h"
#include "ftp/tls_channel.h"

namespace ftp_detail {

namespace {

// Most bytes one sendfile call is asked for: the progress hook runs at least this often.
constexpr size_t kSendFileChunk = 1 << 20;

// The socket does not block while the guard lives, so that every wait goes through the poll
// that knows the time-out and the cancel.
class NonBlocking {
public:
    explicit NonBlocking(int fd) : fd_(fd), flags_(fcntl(fd, F_GETFL)) {
        ok_ = flags_ >= 0 && fcntl(fd, F_SETFL, flags_ | O_NONBLOCK) == 0;
    }
    ~NonBlocking() {
        if (ok_ && !(flags_ & O_NONBLOCK)) fcntl(fd_, F_SETFL, flags_);
    }
    NonBlocking(const NonBlocking&) = delete;
    NonBlocking& operator=(const NonBlocking&) = delete;
    bool ok() const { return ok_; }

private:
    int fd_;
    int flags_;
    bool ok_ = false;
};

}  // namespace

SendFileResult SendFileData(FtpConnection* data, int fd, int64_t* moved,
                            const std::function<void(int64_t)>& progress) {
    const FtpConnection* governor = GovernorOf(data);
    const int socket = data->socketHandle;
    NonBlocking nonBlocking(socket);
    if (!nonBlocking.ok()) return SendFileResult::Unsupported;
    SigpipeGuard guard;
    bool first = true;
    for (;;) {
        if (IsCancelled(governor)) {
            ReportDataFailure(data, WaitResult::Cancelled, kDataNotTakenForm, 0);
            return SendFileResult::Failed;
        }
        // A null offset moves the file's own position, so a fallback or an upload from an
        // offset goes on from where this stopped.
        const ssize_t sent = sendfile(socket, fd, nullptr, kSendFileChunk);
        if (sent > 0) {
            first = false;
            data->bytesTransferred += sent;
            *moved += sent;
            progress(*moved);
            continue;
        }
        if (sent == 0) return SendFileResult::Done;
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            const WaitResult waited =
                WaitForSocket(governor, socket, POLLOUT, DeadlineOf(governor));
            if (waited == WaitResult::Ready) continue;
            ReportDataFailure(data, waited, kDataNotTakenForm, 0);
            return SendFileResult::Failed;
        }
        // A file kind or file system that cannot be mapped: the copying loop does it.
        if ((error == EINVAL || error == ENOSYS) && first) return SendFileResult::Unsupported;
        // An abort shuts the socket down; that is a cancel, not a broken connection.
        ReportDataFailure(data, IsCancelled(governor) ? WaitResult::Cancelled : WaitResult::Failed,
                          kDataNotTakenForm, error);
        return SendFileResult::Failed;
    }
}

}  // namespace ftp_detail
