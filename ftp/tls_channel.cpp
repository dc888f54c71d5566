// TLS for the control and data connections over OpenSSL.
#include "ftp/tls_channel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ftp/ftp_data_io.h"
#include "platform/diagnostics.h"

// Frees with the default deleter, which matches the make_unique in NewTls.
void FtpTlsDeleter::operator()(FtpTls* tls) const {
    std::default_delete<FtpTls>()(tls);
}

namespace {

FtpTlsPtr NewTls() {
    return FtpTlsPtr(std::make_unique<FtpTls>().release());
}

}  // namespace

namespace ftp_detail {

// OpenSSL writes to the socket without MSG_NOSIGNAL, so a peer that has gone would raise SIGPIPE,
// which by default ends the process. The guard blocks the signal in this thread while it lives.
// Guards may nest: an inner one finds the signal blocked and leaves mask and cleanup to the outer
// one.
SigpipeGuard::SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    // Blocked already: a guard further out (or the thread's own mask) owns it and its restore.
    outermost_ = sigismember(&old_, SIGPIPE) != 1;
    if (!outermost_) return;
    sigset_t pending;
    sigemptyset(&pending);
    // One that was pending already belongs to someone else and stays.
    wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

SigpipeGuard::~SigpipeGuard() {
    if (!outermost_) return;
    sigset_t pending;
    sigemptyset(&pending);
    // A SIGPIPE raised under the guard must be taken out before the mask is restored, or it would
    // be delivered at that moment. The zero timeout makes sigtimedwait a poll, repeated only when
    // another signal interrupts it.
    if (!wasPending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        const timespec none{0, 0};
        while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

namespace {

// The newest OpenSSL error as text, for a failure the user sees.
std::string OpenSslError(const char* fallback) {
    // Peeking leaves the error in the queue. The text belongs to the call that failed because the
    // SSL calls here are preceded by ERR_clear_error.
    const unsigned long code = ERR_peek_last_error();
    if (!code) return fallback;
    const char* reason = ERR_reason_error_string(code);
    return reason ? reason : fallback;
}

// The SSL calls must return with a WANT code instead of blocking, so that waiting happens in
// WaitForSocket, where the deadline and cancellation apply.
bool SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

SslContextPtr NewContext(const FtpTlsOptions& options, std::string* error) {
    SslContextPtr context(SSL_CTX_new(TLS_client_method()));
    if (!context) {
        *error = OpenSslError("no TLS context");
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    // A data connection's end is told by the final reply and the size checks; servers often
    // close data connections without close_notify.
    SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Partial writes let SSL_write return a short count once a record is out, much as send does.
    // The moving buffer mode lets a retry after WANT_WRITE pass the same bytes from another
    // address, which OpenSSL otherwise rejects.
    SSL_CTX_set_mode(context.get(),
                     SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // The handshake always completes; the verification result is judged afterwards, so that an
    // untrusted certificate can be shown to the user.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_default_verify_paths(context.get());
    // The file adds to the default trust paths loaded above and does not replace them. One that
    // cannot be read fails the whole context, so the user learns of it here and not through an
    // unexplained untrusted certificate.
    if (!options.trustFile.empty() &&
        SSL_CTX_load_verify_locations(context.get(), options.trustFile.c_str(), nullptr) != 1) {
        *error = "cannot read the trusted certificate file " + options.trustFile;
        return nullptr;
    }
    return context;
}

// Runs the client handshake on ssl to its end, waiting within deadline. 1 done; 0 failed, -1
// timed out or cancelled (*why says which).
int Handshake(const FtpChannel* governor, SSL* ssl, int fd, Deadline deadline, WaitResult* why) {
    SigpipeGuard guard;
    for (;;) {
        // Checked on each round, so a cancellation is seen even when the handshake moves on
        // without a long wait.
        if (IsCancelled(governor)) {
            *why = WaitResult::Cancelled;
            return -1;
        }
        // SSL_get_error also looks at this thread's error queue; an old entry left there could
        // turn a plain WANT_READ into a failure.
        ERR_clear_error();
        const int done = SSL_connect(ssl);
        if (done == 1) return 1;
        const int error = SSL_get_error(ssl, done);
        short events = 0;
        if (error == SSL_ERROR_WANT_READ)
            events = POLLIN;
        else if (error == SSL_ERROR_WANT_WRITE)
            events = POLLOUT;
        else
            return 0;
        const WaitResult waited = WaitForSocket(governor, fd, events, deadline);
        if (waited == WaitResult::TimedOut || waited == WaitResult::Cancelled) {
            *why = waited;
            return -1;
        }
        // Any other wait result is an ordinary failure: 0 is returned and *why stays as the caller
        // set it.
        if (waited != WaitResult::Ready) return 0;
    }
}

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Deleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

std::string NameText(X509_NAME* name) {
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    if (!bio) return {};
    // Clearing the MSB escape flag keeps non-ASCII letters in a name as they are, instead of as
    // backslash sequences.
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* bytes = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &bytes);
    // The bytes belong to the BIO, so they are copied out before it is freed on return.
    return std::string(bytes ? bytes : "", length > 0 ? static_cast<size_t>(length) : 0);
}

std::string TimeText(const ASN1_TIME* time) {
    std::tm t{};
    // A missing or unreadable time gives an empty string. ASN1_TIME_to_tm yields GMT, hence the
    // fixed "UTC" in the format.
    if (!time || ASN1_TIME_to_tm(time, &t) != 1) return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &t);
    return text;
}

// Writes upper-case pairs joined by colons, 95 characters for the 32 bytes of SHA-256.
// NormaliseFingerprint produces the same form, which lets JudgeCertificate compare plain strings.
std::string Fingerprint(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) return {};
    std::string text;
    char hex[4];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, i ? ":%02X" : "%02X", digest[i]);
        text += hex;
    }
    return text;
}

// Judges the finished handshake's certificate: 1 trusted, 0 refused (result and text set).
int JudgeCertificate(FtpChannel* k, FtpTls& tls) {
    const std::unique_ptr<X509, X509Deleter> certificate(SSL_get1_peer_certificate(tls.ssl.get()));
    // This case has to be settled first, since SSL_get_verify_result also answers X509_V_OK when
    // the peer presented no certificate.
    if (!certificate) {
        tls.result = FtpTlsResult::Failed;
        SetResponse(k, "The server sent no TLS certificate.\n");
        return 0;
    }
    FtpCertificateInfo& info = tls.certificate;
    info = {};
    info.subject = NameText(X509_get_subject_name(certificate.get()));
    info.issuer = NameText(X509_get_issuer_name(certificate.get()));
    info.notBefore = TimeText(X509_get0_notBefore(certificate.get()));
    info.notAfter = TimeText(X509_get0_notAfter(certificate.get()));
    info.sha256Fingerprint = Fingerprint(certificate.get());
    tls.haveCertificate = true;

    // The result covers the host name as well as the chain, because StartControlTls sets the
    // expected name or address before the handshake.
    const long verified = SSL_get_verify_result(tls.ssl.get());
    if (verified == X509_V_OK) {
        tls.result = FtpTlsResult::Encrypted;
        return 1;
    }
    info.problem = X509_verify_cert_error_string(verified);
    const std::string accepted = NormaliseFingerprint(tls.options.acceptedFingerprint);
    const std::string remembered = NormaliseFingerprint(tls.options.rememberedFingerprint);
    // NormaliseFingerprint gives an empty string for an unset or malformed option. Without the
    // empty test, a digest that failed would match such an option and be accepted.
    if (!info.sha256Fingerprint.empty() &&
        (info.sha256Fingerprint == accepted || info.sha256Fingerprint == remembered)) {
        // The problem text stays set, so a certificate accepted by its fingerprint can still be
        // told from one that verified.
        tls.result = FtpTlsResult::Encrypted;
        return 1;
    }
    // Reached only when neither fingerprint matched. A match with the accepted one therefore wins
    // even where the remembered one differs.
    if (!remembered.empty()) {
        tls.result = FtpTlsResult::FingerprintChanged;
        SetResponse(k,
                    "The server's certificate has changed and is not trusted (%s); it was "
                    "refused. New SHA-256 fingerprint: %s\n",
                    info.problem.c_str(), info.sha256Fingerprint.c_str());
        return 0;
    }
    tls.result = FtpTlsResult::CertificateUntrusted;
    SetResponse(k, "The server's certificate is not trusted (%s). SHA-256 fingerprint: %s\n",
                info.problem.c_str(), info.sha256Fingerprint.c_str());
    return 0;
}

// Fails the TLS start: result, text (unless already set), socket closed.
int FailControlTls(FtpChannel* k, FtpTlsResult result, const std::string& text) {
    k->tls->result = result;
    // The text may quote the server's reply, so it goes through "%s"; a percent sign in it would
    // otherwise be read as a format. An empty text leaves the present response standing.
    if (!text.empty()) SetResponse(k, "%s", text.c_str());
    CloseControlSocket(k);
    return 0;
}

}  // namespace

bool HasTls(const FtpChannel* record) {
    // A channel can have a tls record that holds only options and results. The ssl member is
    // filled after a completed handshake, and until then the channel sends and receives in the
    // clear.
    return record && record->tls && record->tls->ssl;
}

bool ProtectsData(const FtpChannel* control) {
    return HasTls(control) && control->tls->protectData;
}

int TlsPending(const FtpChannel* record) {
    // Counts bytes OpenSSL has already decrypted and holds. Polling the socket does not show them,
    // so a wait for readability could stall while data is at hand.
    return HasTls(record) ? SSL_pending(record->tls->ssl.get()) : 0;
}

namespace {

// What a failed SSL_read (reading) or SSL_write answers, as recv and send would: 0 for the
// peer's end while reading, else -1 with errno EAGAIN (and what to wait for), EPIPE or EPROTO.
ssize_t SslFailure(SSL* ssl, int result, bool reading, short* waitFor) {
    // Puts OpenSSL's answers in the terms of recv and send, so callers need one kind of loop for
    // both. A read may have to wait for POLLOUT and a write for POLLIN, which is why the WANT
    // cases replace the default in *waitFor.
    switch (SSL_get_error(ssl, result)) {
        case SSL_ERROR_ZERO_RETURN:
            if (reading) return 0;
            // For a write, the peer's close is an error: an answer of 0 would look like a send
            // that merely took no bytes.
            errno = EPROTO;
            return -1;
        case SSL_ERROR_WANT_READ:
            *waitFor = POLLIN;
            errno = EAGAIN;
            return -1;
        case SSL_ERROR_WANT_WRITE:
            *waitFor = POLLOUT;
            errno = EAGAIN;
            return -1;
        case SSL_ERROR_SYSCALL:
            if (errno == 0) {
                if (reading) return 0;
                errno = EPIPE;
            }
            return -1;
        default:
            errno = EPROTO;
            return -1;
    }
}

// The info callback of a data session: the peer's close_notify leaves a mark in the session's
// app data. With SSL_OP_IGNORE_UNEXPECTED_EOF a bare end of the stream reads as the same clean
// end as close_notify, so the mark is what tells them apart.
void NoteCloseNotify(const SSL* ssl, int where, int value) {
    // The whole mask is compared because alerts sent by this side share the alert bit. The low
    // byte of value is the alert's description and the byte above it the level.
    if ((where & SSL_CB_READ_ALERT) == SSL_CB_READ_ALERT && (value & 0xFF) == SSL_AD_CLOSE_NOTIFY)
        SSL_set_app_data(const_cast<SSL*>(ssl), const_cast<char*>("close_notify"));
}

}  // namespace

ssize_t ChannelReceive(FtpChannel* r, char* buffer, size_t size, short* waitFor) {
    *waitFor = POLLIN;
    if (!HasTls(r)) return recv(r->socketFd.get(), buffer, size, MSG_DONTWAIT);
    // With no room SSL_read could return 0, which would go on to SslFailure as if the read had
    // failed.
    if (size == 0) return 0;
    SSL* ssl = r->tls->ssl.get();
    SigpipeGuard guard;  // a read may have to write (a key update)
    ERR_clear_error();
    // SSL_read takes an int, so a larger request is cut to 2^30 bytes; the caller sees a short
    // count, as it may from recv.
    const int got = SSL_read(ssl, buffer, static_cast<int>(std::min<size_t>(size, 1 << 30)));
    if (got > 0) return got;
    return SslFailure(ssl, got, true, waitFor);
}

ssize_t ChannelSend(FtpChannel* r, const char* bytes, size_t count, short* waitFor) {
    *waitFor = POLLOUT;
    if (!HasTls(r)) return send(r->socketFd.get(), bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count == 0) return 0;
    SSL* ssl = r->tls->ssl.get();
    SigpipeGuard guard;
    ERR_clear_error();
    const int sent = SSL_write(ssl, bytes, static_cast<int>(std::min<size_t>(count, 1 << 30)));
    if (sent > 0) return sent;
    return SslFailure(ssl, sent, false, waitFor);
}

// Returns 1 when the connection may go on, encrypted or in the clear as the options allow, and 0
// when it must not. What an earlier connection left is reset first, so the result and certificate
// describe this attempt alone.
int StartControlTls(FtpChannel* k, const std::string& host) {
    if (!k->tls) return 1;  // no options given: plain FTP, as callers before TLS expect
    FtpTls& tls = *k->tls;
    tls.result = FtpTlsResult::None;
    tls.haveCertificate = false;
    tls.certificate = {};
    tls.protectData = false;
    tls.ssl.reset();
    const FtpSecurity security = tls.options.security;
    if (security == FtpSecurity::PlainFtp) return 1;

    bool replied = false;
    if (!SendCommandNoting(k, "AUTH TLS", '2', &replied)) {
        // No reply at all is a broken connection and not a refusal, so even UseTlsIfOffered does
        // not carry on in the clear here.
        if (!replied) return FailControlTls(k, FtpTlsResult::Failed, {});
        tls.result = FtpTlsResult::NotOffered;
        if (security == FtpSecurity::UseTlsIfOffered) return 1;
        // The reply's line end is trimmed so that it can stand inside the parentheses of the
        // message.
        std::string reply = k->response;
        while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
        return FailControlTls(
            k, FtpTlsResult::NotOffered,
            "The server does not offer TLS (" + reply + "), and this connection requires it.\n");
    }
    std::string error;
    // The context is kept for later connections until SetFtpTlsOptions drops it, so the trust
    // files are not read again each time.
    if (!tls.context) tls.context = NewContext(tls.options, &error);
    if (!tls.context) return FailControlTls(k, FtpTlsResult::Failed, error + ".\n");
    SslPtr ssl(SSL_new(tls.context.get()));
    // SSL_set_fd does not take over the descriptor: the channel still owns the socket and closes
    // it.
    if (!ssl || SSL_set_fd(ssl.get(), k->socketFd.get()) != 1 || !SetNonBlocking(k->socketFd.get()))
        return FailControlTls(k, FtpTlsResult::Failed, "TLS could not be set up.\n");
    // The certificate must name what was connected to: an address literal as an address.
    in6_addr scratch{};
    const bool literal = inet_pton(AF_INET, host.c_str(), &scratch) == 1 ||
                         inet_pton(AF_INET6, host.c_str(), &scratch) == 1;
    // This must precede the handshake, during which the certificate is checked against it. A
    // mismatch does not stop the handshake but shows in the verification result that
    // JudgeCertificate reads.
    const int named = literal
                          ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), host.c_str())
                          : SSL_set1_host(ssl.get(), host.c_str());
    if (named != 1) return FailControlTls(k, FtpTlsResult::Failed, "TLS could not be set up.\n");
    // The server name extension carries DNS names only, so nothing is sent for an address literal.
    if (!literal) SSL_set_tlsext_host_name(ssl.get(), host.c_str());

    WaitResult why = WaitResult::Failed;
    const int shaken = Handshake(k, ssl.get(), k->socketFd.get(), DeadlineOf(k), &why);
    if (shaken < 0) {
        k->tls->result = FtpTlsResult::Failed;
        BreakControl(k, why, kNoAnswerForm);
        return 0;
    }
    if (shaken == 0)
        return FailControlTls(k, FtpTlsResult::Failed,
                              "The TLS handshake with the server failed: " +
                                  OpenSslError("connection closed") + ".\n");
    // The session moves into the channel only now, since HasTls takes its presence as the sign
    // that traffic is encrypted. JudgeCertificate reads it from there, so the move cannot come
    // later.
    tls.ssl = std::move(ssl);
    if (!JudgeCertificate(k, tls)) {
        // EndTls comes before the socket is closed, because its close_notify still has to travel
        // over it.
        EndTls(k);
        CloseControlSocket(k);
        return 0;
    }
    return 1;
}

int ProtectDataConnections(FtpChannel* k) {
    if (!HasTls(k)) return 1;
    bool replied = false;
    // RFC 4217 requires PBSZ before PROT. If PBSZ fails, PROT is not sent, and replied then speaks
    // of PBSZ.
    if (SendCommandNoting(k, "PBSZ 0", '2', &replied) &&
        SendCommandNoting(k, "PROT P", '2', &replied)) {
        k->tls->protectData = true;
        return 1;
    }
    // Data in the clear beside an encrypted control connection would be TLS in name only.
    if (replied) {
        std::string reply = k->response;
        while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
        SetResponse(k, "The server refused to encrypt data connections (%s).\n", reply.c_str());
    }
    // Both a refusal and a missing reply end the connection. Only the refusal gets a new text, as
    // there is no server reply to quote otherwise.
    k->tls->result = FtpTlsResult::Failed;
    EndTls(k);
    CloseControlSocket(k);
    return 0;
}

// Needs a control connection that is already encrypted, as it uses that one's context and session.
// It only starts the handshake and does not wait; FinishDataTls carries it to the end.
SslPtr BeginDataTls(FtpChannel* k, int fd) {
    FtpTls& tls = *k->tls;
    SslPtr ssl(SSL_new(tls.context.get()));
    if (!ssl || SSL_set_fd(ssl.get(), fd) != 1 || !SetNonBlocking(fd)) {
        SetResponse(k, "TLS could not be set up for the data connection.\n");
        return nullptr;
    }
    SSL_set_info_callback(ssl.get(), NoteCloseNotify);
    // The data connection is the same server: the session of the control connection is
    // resumed, which is also what proves that to the server.
    if (SSL_SESSION* session = SSL_get1_session(tls.ssl.get())) {
        // SSL_set_session takes its own reference, so the one from SSL_get1_session is given back
        // at once.
        SSL_set_session(ssl.get(), session);
        SSL_SESSION_free(session);
    }
    SigpipeGuard guard;
    ERR_clear_error();
    const int done = SSL_connect(ssl.get());
    const int error = done == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl.get(), done);
    // WANT_READ is the usual outcome: the first message is out and the server's answer has yet to
    // come.
    if (done != 1 && error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
        SetResponse(k, "The TLS handshake on the data connection failed: %s.\n",
                    OpenSslError("connection closed").c_str());
        return nullptr;
    }
    return ssl;
}

// Takes over ssl. On failure it is freed on return and data stays without a session, so
// HasTls(data) does not report encryption that never came about.
bool FinishDataTls(FtpChannel* k, SslPtr ssl, FtpChannel* data) {
    WaitResult why = WaitResult::Failed;
    const int shaken = Handshake(k, ssl.get(), data->socketFd.get(), DeadlineOf(k), &why);
    if (shaken != 1) {
        if (shaken < 0)
            ReportDataFailure(data, why, kNoDataConnectionForm, 0);
        else
            SetResponse(k, "The TLS handshake on the data connection failed: %s.\n",
                        OpenSslError("connection closed").c_str());
        return false;
    }
    if (!data->tls) data->tls = NewTls();
    data->tls->ssl = std::move(ssl);
    return true;
}

bool EndedWithoutCloseNotify(const FtpChannel* data) {
    // Means something only once reading has reached the end, since the mark is also absent while
    // data still flows. A plain connection gives false, having no close_notify to miss.
    return HasTls(data) && SSL_get_app_data(data->tls->ssl.get()) == nullptr;
}

void EndTls(FtpChannel* r) {
    if (!HasTls(r)) return;
    {
        SigpipeGuard guard;
        ERR_clear_error();
        // One try, never a wait: the socket is about to close anyway.
        if (!IsCancelled(GovernorOf(r))) SSL_shutdown(r->tls->ssl.get());
    }
    // Only the session goes. The result and certificate stay in the record, so they can still be
    // asked for after the connection has closed.
    r->tls->ssl.reset();
}

}  // namespace ftp_detail

using namespace ftp_detail;

// Having a tls record is what makes StartControlTls consider TLS at all; a channel never given
// options stays plain.
void SetFtpTlsOptions(FtpChannel* handle, const FtpTlsOptions& options) {
    FtpChannel* r = handle;
    if (!r) return;
    if (!r->tls) r->tls = NewTls();
    r->tls->options = options;
    r->tls->context.reset();  // the trust may have changed
}

FtpTlsResult GetFtpTlsResult(FtpChannel* handle) {
    FtpChannel* r = handle;
    return r && r->tls ? r->tls->result : FtpTlsResult::None;
}

bool IsFtpEncrypted(FtpChannel* handle) {
    FtpChannel* r = handle;
    return r && r->socketFd.valid() && HasTls(r);
}

const FtpCertificateInfo* GetFtpCertificate(FtpChannel* handle) {
    FtpChannel* r = handle;
    // The pointer leads into the channel's own record, and the next StartControlTls overwrites
    // what it points to.
    return r && r->tls && r->tls->haveCertificate ? &r->tls->certificate : nullptr;
}

// Accepts upper or lower case with colons, blanks or no separators, so "ab cd" at the start
// becomes "AB:CD". Any other character, or a count other than 64 digits, gives an empty string,
// which JudgeCertificate takes as no fingerprint.
std::string NormaliseFingerprint(const std::string& text) {
    std::string hex;
    for (char c : text) {
        if (c == ':' || c == ' ') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
        hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (hex.size() != 64) return {};
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        if (i) out += ':';
        out.append(hex, i, 2);
    }
    return out;
}
