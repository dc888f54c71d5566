#include "remote/transfer_connection.h"

#include "ftp/ftp_commands.h"
#include "queue/operation_queue.h"

namespace {

void Wipe(std::string& text) {
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

// The connection the worker keeps between copies, and the login it was opened with (a copy
// for another place, or for the same place after an edit, must not use it).
struct KeptConnection {
    FtpChannel* slot = nullptr;
    std::string address;
    std::string user;
    std::string password;
    uint8_t passiveMode = 0;
    uint32_t timeoutSeconds = 0;
    FtpTlsOptions tls;

    bool Matches(const PlaceLogin& login) const {
        return slot && address == login.address && user == login.user &&
               password == login.password && passiveMode == login.passiveMode &&
               timeoutSeconds == login.timeoutSeconds && tls.security == login.tls.security &&
               tls.acceptedFingerprint == login.tls.acceptedFingerprint &&
               tls.rememberedFingerprint == login.tls.rememberedFingerprint;
    }
    void Remember(const PlaceLogin& login) {
        tls = login.tls;
        address = login.address;
        user = login.user;
        password = login.password;
        passiveMode = login.passiveMode;
        timeoutSeconds = login.timeoutSeconds;
    }
    // QUIT without waiting for the answer, and the socket closed.
    void Close() {
        if (slot) {
            QuitServer(&slot, 1);
            FreeFtpConnection(&slot);
        }
        address.clear();
        user.clear();
        Wipe(password);
    }
    ~KeptConnection() { Close(); }
};

thread_local KeptConnection kept;

std::string LastReply(FtpHandle handle) {
    const char* reply = handle ? GetLastReply(handle) : nullptr;
    return reply ? reply : "";
}

// Connects and logs in a new record in *slot. False: the reason in *failure (and a certificate
// that was not trusted in *untrusted), slot freed.
bool Connect(FtpChannel** slot, const PlaceLogin& login, std::string* failure,
             std::optional<FtpCertificateInfo>* untrusted) {
    FtpHandle handle = CreateFtpConnection(slot);
    if (!handle) {
        *failure = "FTP:: Memory Error";
        return false;
    }
    const char16_t* code = nullptr;
    if (ConnectWithLogin(handle, login, &code)) return true;
    *failure = FailureText(code, LastReply(handle));
    if (untrusted && code == kCodeCertificateNotTrusted)
        if (const FtpCertificateInfo* shown = GetFtpCertificate(handle)) *untrusted = *shown;
    FreeFtpConnection(handle);
    return false;
}

}  // namespace

TransferConnection::~TransferConnection() {
    if (handle_) Finish(false);
}

bool TransferConnection::Open(const PlaceLogin& login, std::string* failure,
                              std::optional<FtpCertificateInfo>* untrusted) {
    if (!OnQueueWorkerThread()) {
        if (!Connect(&slot_, login, failure, untrusted)) return false;
        handle_ = &slot_;
        return true;
    }
    if (kept.Matches(login)) {
        // A server may have closed it meanwhile (its idle time-out, a restart): NOOP tells.
        if (SendSimpleCommand(&kept.slot, "NOOP")) {
            handle_ = &kept.slot;
            kept_ = true;
            return true;
        }
    }
    // Another login, or a dead connection: a fresh record (no bytes of the old stream may
    // remain in its buffer).
    kept.Close();
    if (!Connect(&kept.slot, login, failure, untrusted)) return false;
    kept.Remember(login);
    SetQueueIdleHook(ReleaseKeptTransferConnection);
    handle_ = &kept.slot;
    kept_ = true;
    return true;
}

void TransferConnection::Finish(bool succeeded) {
    if (!handle_) return;
    if (kept_) {
        if (!succeeded) kept.Close();
    } else {
        QuitServer(handle_, succeeded ? 0 : 1);
        FreeFtpConnection(handle_);
    }
    handle_ = nullptr;
    kept_ = false;
}

void ReleaseKeptTransferConnection() {
    kept.Close();
}
