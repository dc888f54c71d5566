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
    std::unique_ptr<FtpConnection> connection;
    std::string address;
    std::string user;
    std::string password;
    uint8_t passiveMode = 0;
    uint32_t timeoutSeconds = 0;
    FtpTlsOptions tls;

    bool Matches(const PlaceLogin& login) const {
        return connection && address == login.address && user == login.user &&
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
        connection.reset();
        address.clear();
        user.clear();
        Wipe(password);
    }
    ~KeptConnection() { Close(); }
};

thread_local KeptConnection kept;

// A new connection, connected and logged in for login. Null: the reason in *failure (and a
// certificate that was not trusted in *untrusted).
std::unique_ptr<FtpConnection> Connect(const PlaceLogin& login, std::string* failure,
                                       std::optional<FtpCertificateInfo>* untrusted) {
    auto connection = std::make_unique<FtpConnection>(&RemoteConnectionRegistry());
    const FtpResult opened = ConnectWithLogin(*connection, login);
    if (opened) return connection;
    *failure = FailureText(opened.code, opened.message);
    if (untrusted && opened.code == kCodeCertificateNotTrusted)
        if (const FtpCertificateInfo* shown = connection->certificate()) *untrusted = *shown;
    return nullptr;
}

}  // namespace

TransferConnection::~TransferConnection() {
    if (connection_) Finish(false);
}

bool TransferConnection::Open(const PlaceLogin& login, std::string* failure,
                              std::optional<FtpCertificateInfo>* untrusted) {
    if (!OnQueueWorkerThread()) {
        own_ = Connect(login, failure, untrusted);
        connection_ = own_.get();
        return connection_ != nullptr;
    }
    if (kept.Matches(login)) {
        // A server may have closed it meanwhile (its idle time-out, a restart): NOOP tells.
        if (kept.connection->Command("NOOP")) {
            connection_ = kept.connection.get();
            return true;
        }
    }
    // Another login, or a dead connection: a fresh one (no bytes of the old stream may remain
    // in its buffer).
    kept.Close();
    kept.connection = Connect(login, failure, untrusted);
    if (!kept.connection) return false;
    kept.Remember(login);
    SetQueueIdleHook(ReleaseKeptTransferConnection);
    connection_ = kept.connection.get();
    return true;
}

void TransferConnection::Finish(bool succeeded) {
    if (!connection_) return;
    if (!own_) {
        if (!succeeded) kept.Close();
    } else {
        if (succeeded)
            (void)own_->Quit();
        else
            own_->QuitNow();
        own_.reset();
    }
    connection_ = nullptr;
}

void ReleaseKeptTransferConnection() {
    kept.Close();
}
