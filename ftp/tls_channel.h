#pragma once
// Inside the FTP client: the OpenSSL side of TLS connections (not for callers outside ftp/).
#include <openssl/ssl.h>
#include <sys/types.h>

#include <memory>
#include <string>

#include "ftp/ftp_internal.h"
#include "ftp/ftp_tls.h"

struct SslDeleter {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct SslContextDeleter {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using SslPtr = std::unique_ptr<SSL, SslDeleter>;
using SslContextPtr = std::unique_ptr<SSL_CTX, SslContextDeleter>;

struct FtpTls {
    // Control record.
    FtpTlsOptions options;
    FtpTlsResult result = FtpTlsResult::None;
    bool haveCertificate = false;
    FtpCertificateInfo certificate;
    SslContextPtr context;
    bool protectData = false;  // PROT P taken: data connections are TLS too
    // Both: the session on this record's socket; null while the socket is plain.
    SslPtr ssl;
};

namespace ftp_detail {

// The record speaks TLS on its socket now.
bool HasTls(const FtpChannel* record);
// The control record's data connections must be TLS (PROT P was taken).
bool ProtectsData(const FtpChannel* control);
// Bytes the record's TLS session holds already decrypted (a poll on the socket does not see them).
int TlsPending(const FtpChannel* record);

// One receive or send on the record's socket, in TLS where it has it, never blocking. Bytes
// moved; 0 at the end of the stream (receive); -1 with errno EAGAIN when the socket must first
// become ready for *waitFor (POLLIN or POLLOUT), or another errno on failure. Never raises
// SIGPIPE.
ssize_t ChannelReceive(FtpChannel* record, char* buffer, size_t size, short* waitFor);
ssize_t ChannelSend(FtpChannel* record, const char* bytes, size_t count, short* waitFor);

// After the greeting on control: AUTH TLS, the handshake and the certificate check, as the
// control record's options say (nothing for PlainFtp). 1 go on (in TLS, or plain where that is
// allowed), 0 failed: the reason in `response`, the result set, the socket closed. host is what
// the caller connected to (a name or an address literal).
int StartControlTls(FtpChannel* control, const std::string& host);
// After a login in TLS: PBSZ 0 and PROT P. 1 done (or no TLS), 0 failed with the socket closed.
int ProtectDataConnections(FtpChannel* control);
// Data connections of a protected control connection: Begin makes the session on fd (resuming
// the control's) and sends the first handshake message, so that a server that waits for it
// before its 1xx reply is served; Finish completes the handshake within the time-out and gives
// the session to data. Null / false on failure (the reason in control's `response`).
SslPtr BeginDataTls(FtpChannel* control, int fd);
bool FinishDataTls(FtpChannel* control, SslPtr ssl, FtpChannel* data);
// A TLS data connection whose peer has not sent close_notify (so far): after the end of the
// stream, the data may have been cut anywhere. False for a plain connection.
bool EndedWithoutCloseNotify(const FtpChannel* data);
// Sends close_notify where the socket takes it at once and drops the session, before the socket
// closes.
void EndTls(FtpChannel* record);

// SIGPIPE is blocked on this thread while the guard lives (OpenSSL writes without
// MSG_NOSIGNAL); one raised meanwhile is taken off the thread before the old mask comes back.
// Guards nest: one inside another finds SIGPIPE blocked already and leaves the rest to the
// outer one, so a whole transfer holds one and the TLS calls inside it cost one mask query each.
class SigpipeGuard {
public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t pipe_;
    sigset_t old_;
    bool wasPending_ = false;
    bool outermost_ = false;
};

}  // namespace ftp_detail
