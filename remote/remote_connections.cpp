#include "remote/remote_connections.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "browser/file_source.h"
#include "browser/path_forms.h"
#include "browser/place_rules.h"
#include "ftp/ftp_commands.h"
#include "platform/text.h"
#include "platform/ui_services.h"
#include "platform/wide_format.h"
#include "platform/wide_text.h"
#include "remote/place_security.h"
#include "remote/place_table.h"
#include "remote/places.h"

namespace {

constexpr size_t kFormattedTextBytes = 1023;  // address, user and password texts
constexpr size_t kErrorTextUnits = 1024;

void Wipe(std::string& text) {
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

std::string Limited(std::string text) {
    if (text.size() > kFormattedTextBytes) text.resize(kFormattedTextBytes);
    return text;
}

// Makes the place's browsing connection when it has none.
void HaveBrowsingConnection(Place& place) {
    if (place.browsingConnection) return;
    auto made = std::make_unique<FtpConnection>(&RemoteConnectionRegistry());
    std::lock_guard<std::mutex> aborting(place.abortLock);
    place.browsingConnection = std::move(made);
}

// The place's name and host, copied: the window thread may edit the place meanwhile.
struct PlaceNames {
    std::u16string name;
    std::u16string host;
};

PlaceNames NamesOf(const Place& place) {
    std::lock_guard<std::mutex> hold(place.trustLock);
    return {place.record.connectionName, place.record.hostName};
}

bool ReconnectsByItself(const Place& place) {
    std::lock_guard<std::mutex> hold(place.trustLock);
    return place.record.autoReconnect != 0;
}

int AskToReconnect(const Place& place) {
    const PlaceNames names = NamesOf(place);
    char16_t text[kErrorTextUnits];
    FormatWide(text, kErrorTextUnits,
               u"The connection to {} has been disconnected would you like to re-connect?\r\r{}",
               names.name.c_str(), names.host.c_str());
    Ui().setWaitCursor(false);
    return Ui().messageBox(text, u"Connect - Ftp Brisvane", kBoxYesNo | kBoxIconQuestion);
}

void AskToAddFirstPlace() {
    if (!AskToAddFirstFtpPlace()) return;
    // The editor is a dialog and the table belongs to the window thread: both run there,
    // whichever thread asked (a listing, the queue's worker).
    auto added = std::make_shared<std::atomic<bool>>(false);
    RunOnWindowThread([added] {
        if (!remoteSource->EditPlace(0)) return;
        remoteSource->SavePlaces();
        *added = true;
    });
    if (!*added) return;
    // The operation that asked does not go on; its error box names the new place, so it
    // says why.
    if (std::shared_ptr<Place> place = PlaceAt(0)) {
        SetPlaceError(*place, nullptr,
                      "No Ftp Place existed when the operation started. The new place is ready: "
                      "start the operation again.");
    }
}

// The TLS reason of a failed connect or login, else fallback.
const char16_t* TlsFailureCode(const FtpConnection& connection, const char16_t* fallback) {
    switch (connection.tlsResult()) {
        case FtpTlsResult::CertificateUntrusted:
            return kCodeCertificateNotTrusted;
        case FtpTlsResult::FingerprintChanged:
            return kCodeCertificateChanged;
        case FtpTlsResult::Failed:
            return kCodeTlsFailed;
        case FtpTlsResult::NotOffered:
            // Only the connect of a place that requires TLS fails for want of it; after a
            // plain login the reason is the login's.
            return fallback == kCodeConnectFailed ? kCodeTlsFailed : fallback;
        default:
            return fallback;
    }
}

void SetNotTrustedError(Place& place, const FtpCertificateInfo& c) {
    SetPlaceError(place, kCodeCertificateNotTrusted,
                  "The server's certificate is not trusted (" + c.problem +
                      "), and it was not accepted: the connection was not opened.\n"
                      "SHA-256 fingerprint: " +
                      c.sha256Fingerprint + "\n");
}

// Asks the user about a certificate that did not verify. The caller has opened the place's
// question (TakeTrustQuestion); the answer closes it. True: trusted (once, or always and saved
// with the places); the caller connects again.
bool AskToTrust(Place& place, const FtpCertificateInfo& c) {
    const PlaceNames names = NamesOf(place);
    CertificateQuestion question{
        names.name.c_str(),  names.host.c_str(), c.subject.c_str(),           c.issuer.c_str(),
        c.notBefore.c_str(), c.notAfter.c_str(), c.sha256Fingerprint.c_str(), c.problem.c_str()};
    Ui().setWaitCursor(false);
    int answer = Ui().askCertificateTrust(question);
    bool trusted = answer == kTrustOnce || answer == kTrustAlways;
    {
        std::lock_guard<std::mutex> hold(place.trustLock);
        if (trusted) {
            place.acceptedFingerprint = c.sha256Fingerprint;
            if (answer == kTrustAlways) place.trustedFingerprint = c.sha256Fingerprint;
        }
        place.trustQuestion.clear();
        ++place.trustAnswers;
    }
    place.trustAnswered.notify_all();
    // The places are stored by the window thread (it owns the table).
    if (answer == kTrustAlways) RunOnWindowThread([] { RemoteSavePlaces(); });
    if (!trusted) SetNotTrustedError(place, c);
    return trusted;
}

enum class TrustTurn { Ask, Accepted, Declined, Cancelled };

// Whose turn it is to ask about an untrusted certificate of the place. With no question open
// the caller's is opened (Ask: it must put it with AskToTrust). While another thread asks
// about the same certificate the caller waits for that answer and takes it (Accepted,
// Declined) rather than showing a second page; a question about another certificate is
// waited out before the caller's own. A cancel of the caller's operation, or the program's
// end, ends the wait (Cancelled).
TrustTurn TakeTrustQuestion(Place& place, const std::string& fingerprint) {
    std::unique_lock<std::mutex> trust(place.trustLock);
    // Answered by another thread between this connect and now.
    if (place.acceptedFingerprint == fingerprint) return TrustTurn::Accepted;
    if (place.trustQuestion.empty()) {
        place.trustQuestion = fingerprint;
        return TrustTurn::Ask;
    }
    trust.unlock();
    // A cancel of this operation, or the program's end, wakes the wait below. The wakes take
    // trustLock before they notify, so neither is missed; they go after the hold ends.
    const std::shared_ptr<CancelToken> closing = ConnectionsClosingToken();
    auto wake = [&place] {
        std::lock_guard<std::mutex> hold(place.trustLock);
        place.trustAnswered.notify_all();
    };
    CancelWake cancelWake(CurrentCancelToken(), wake);
    CancelWake closingWake(closing, wake);
    trust.lock();
    ++place.trustWaiters;
    TrustTurn turn = TrustTurn::Cancelled;
    for (;;) {
        if (place.acceptedFingerprint == fingerprint) {
            turn = TrustTurn::Accepted;
            break;
        }
        if (place.trustQuestion.empty()) {
            place.trustQuestion = fingerprint;
            turn = TrustTurn::Ask;
            break;
        }
        const bool same = place.trustQuestion == fingerprint;
        const uint64_t answers = place.trustAnswers;
        place.trustAnswered.wait(trust, [&] {
            return place.trustAnswers != answers || OperationCancelled() || closing->cancelled;
        });
        if (place.trustAnswers == answers) break;
        if (same) {
            turn = place.acceptedFingerprint == fingerprint ? TrustTurn::Accepted
                                                            : TrustTurn::Declined;
            break;
        }
    }
    --place.trustWaiters;
    return turn;
}

// A remembered certificate that changed: refused, and the user is told at once, plainly.
void WarnCertificateChanged(Place& place, const FtpCertificateInfo& c,
                            const std::string& remembered) {
    std::string text =
        "The server's certificate has changed since you chose to trust it always. Someone may "
        "be intercepting the connection, or the server has a new certificate. The connection "
        "was refused.\n"
        "Remembered SHA-256 fingerprint: " +
        NormaliseFingerprint(remembered) +
        "\n"
        "New SHA-256 fingerprint: " +
        c.sha256Fingerprint + "\nNew certificate: " + c.subject + ", issued by " + c.issuer +
        ", valid " + c.notBefore + " to " + c.notAfter +
        "\nIf the server's administrator confirms a new certificate, choose \"Forget "
        "Certificate\" in the place's editor menu and connect again to check it.\n";
    SetPlaceError(place, kCodeCertificateChanged, text);
    const PlaceNames names = NamesOf(place);
    std::u16string box = u"The certificate of '" + names.name + u"' (" + names.host +
                         u") has changed.\r\r" + WideFromNarrow(text);
    Ui().setWaitCursor(false);
    Ui().beep(kBoxIconWarning);
    Ui().messageBox(box.c_str(), u"Certificate Changed - Ftp Brisvane", kBoxOk | kBoxIconWarning);
}

// A place that used TLS met a server without it: refused, and the user is told at once, as
// for a changed certificate (a listing would only show the code in its placeholder row).
void WarnTlsDropped(Place& place) {
    std::string text;
    {
        std::lock_guard<std::mutex> hold(place.errorLock);
        text = place.errorText;
    }
    const PlaceNames names = NamesOf(place);
    std::u16string box = u"The server of '" + names.name + u"' (" + names.host +
                         u") no longer offers encryption.\r\r" + WideFromNarrow(text);
    Ui().setWaitCursor(false);
    Ui().beep(kBoxIconWarning);
    Ui().messageBox(box.c_str(), u"Encryption Missing - Ftp Brisvane", kBoxOk | kBoxIconWarning);
}

}  // namespace

std::string ToServerPath(const char16_t* path) {
    std::string out = NarrowFromWide(path ? path : u"");
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

int EnsureNetwork(Place*) {
    return 1;
}

PlaceLogin::~PlaceLogin() {
    Wipe(password);
}

void ReadPlaceLogin(const Place& place, PlaceLogin* login) {
    const PlaceRecord& r = place.record;
    std::lock_guard<std::mutex> hold(place.trustLock);
    login->address = Limited(FtpServerAddress(NarrowFromWide(r.hostName), r.port));
    login->user = Limited(NarrowFromWide(r.userName));
    login->passiveMode = r.passiveMode;
    login->timeoutSeconds = r.timeout;
    std::string password = NarrowFromWide(r.password);
    login->password = Limited(password);
    Wipe(password);
    login->tlsPinned = false;
    switch (place.security) {
        case kSecurityRequireTls:
            login->tls.security = FtpSecurity::RequireTls;
            break;
        case kSecurityPlainFtp:
            login->tls.security = FtpSecurity::PlainFtp;
            break;
        default:
            // Trust once given is kept: a place that has a remembered certificate or has
            // logged in over TLS never falls back to plain FTP (a stripped AUTH TLS must not
            // send its password in the clear).
            login->tlsPinned = place.tlsUsed || !place.trustedFingerprint.empty();
            login->tls.security =
                login->tlsPinned ? FtpSecurity::RequireTls : FtpSecurity::UseTlsIfOffered;
            break;
    }
    login->tls.acceptedFingerprint = place.acceptedFingerprint;
    login->tls.rememberedFingerprint = place.trustedFingerprint;
}

int PlaceTimeoutMilliseconds(uint32_t seconds) {
    // Places saved before this field counted seconds hold 3000 (their old default): anything
    // past ten minutes is such a value, and gets the default rather than a wait of an hour.
    constexpr uint32_t kLongestSeconds = 600;
    if (seconds == 0 || seconds > kLongestSeconds) return kFtpDefaultTimeoutMilliseconds;
    return static_cast<int>(seconds * 1000);
}

std::string FailureText(const char16_t* code, const std::string& reply) {
    if (code != kCodeTlsDropped) return reply;
    return "The server no longer offers encryption (AUTH TLS), which this place used before. "
           "Someone may be removing it on the way to the server. The connection was refused: "
           "the user name and password were not sent.\nIf the server's administrator confirms "
           "that TLS was turned off, choose \"Plain FTP (insecure)\" as the place's Security in "
           "its editor.\nThe server said: " +
           reply;
}

FtpResult ConnectWithLogin(FtpConnection& connection, const PlaceLogin& login) {
    connection.SetTimeout(PlaceTimeoutMilliseconds(login.timeoutSeconds));
    connection.SetTlsOptions(login.tls);
    FtpResult result = connection.Connect(login.address);
    if (!result) {
        result.code = TlsFailureCode(connection, kCodeConnectFailed);
        if (login.tlsPinned && connection.tlsResult() == FtpTlsResult::NotOffered)
            result.code = kCodeTlsDropped;
        return result;
    }
    result = connection.Login(login.user, login.password);
    if (!result) {
        result.code = TlsFailureCode(connection, kCodeLoginFailed);
        (void)connection.Quit();
        return result;
    }
    if (login.passiveMode == 1) {
        connection.SetMode(kFtpPassive);
        connection.SetUsePeerAddress(true);
    } else {
        connection.SetMode(kFtpActive);
    }
    return result;
}

namespace {

enum class TrustOutcome { AskedAndTrusted, TrustedByAnother, Refused };

// Users that log in without a password of their own: anonymous FTP, or no user at all.
bool LogsInWithoutPassword(std::u16string u) {
    for (char16_t& c : u)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return u.empty() || u == u"anonymous" || u == u"ftp";
}

// A place with a user but no password (none was stored, or it could not be read back) asks for
// one before it logs in: an empty PASS that the user did not choose is never sent. False: not
// given (or no screen to ask), with the reason on the place; nothing was sent.
bool HavePassword(Place& place) {
    std::u16string name, host, user;
    {
        std::lock_guard<std::mutex> trust(place.trustLock);
        if (place.passwordKnown || !place.record.password.empty() ||
            LogsInWithoutPassword(place.record.userName))
            return true;
        name = place.record.connectionName;
        host = place.record.hostName;
        user = place.record.userName;
    }
    PasswordAnswer answer;
    bool given = false;
    {
        PasswordQuestion question{name.c_str(), host.c_str(), user.c_str()};
        Ui().setWaitCursor(false);
        given = Ui().askPassword(question, &answer);
        if (given) {
            bool taken = false;
            {
                std::lock_guard<std::mutex> trust(place.trustLock);
                // An edit meanwhile may have given the place another login: the answer is
                // for the one asked about.
                taken = user == place.record.userName && host == place.record.hostName;
                if (taken) {
                    place.record.password = answer.password;
                    place.passwordKnown = true;
                    place.rememberAnsweredPassword = answer.remember;
                }
            }
            // The places are stored by the window thread (it owns the table).
            if (taken && answer.remember) RunOnWindowThread([] { RemoteSavePlaces(); });
        }
        std::fill(answer.password.begin(), answer.password.end(), u'\0');
    }
    if (!given)
        SetPlaceError(place, kCodeLoginFailed,
                      "No password is stored for this place and none was given, so the login "
                      "was not tried: nothing was sent.\n");
    return given;
}

// The place has logged in over TLS on its browsing connection: from now on it requires TLS.
// Saved with the places the first time, by the window thread (it owns the table).
void NoteTlsUsed(Place& place) {
    {
        std::lock_guard<std::mutex> trust(place.trustLock);
        if (place.tlsUsed || place.security == kSecurityPlainFtp) return;
        place.tlsUsed = true;
    }
    RunOnWindowThread([] { RemoteSavePlaces(); });
}

// The place's question about a certificate that did not verify: asked here, or answered by
// the thread that asked it. Refused: declined or cancelled, with the reason on the place.
TrustOutcome SettleCertificate(Place& place, const FtpCertificateInfo& certificate) {
    switch (TakeTrustQuestion(place, certificate.sha256Fingerprint)) {
        case TrustTurn::Ask:
            return AskToTrust(place, certificate) ? TrustOutcome::AskedAndTrusted
                                                  : TrustOutcome::Refused;
        case TrustTurn::Accepted:
            return TrustOutcome::TrustedByAnother;
        case TrustTurn::Declined:
            SetNotTrustedError(place, certificate);
            return TrustOutcome::Refused;
        case TrustTurn::Cancelled:
            SetPlaceError(place, nullptr, kCancelledText);
            return TrustOutcome::Refused;
    }
    return TrustOutcome::Refused;
}

}  // namespace

bool SettleUntrustedCertificate(Place& place, const FtpCertificateInfo& certificate) {
    return SettleCertificate(place, certificate) != TrustOutcome::Refused;
}

int OpenPlaceConnection(Place& place) {
    if (!HavePassword(place)) return 0;
    // A second round only after the user accepted the certificate of the first.
    for (int round = 0; round < 2; ++round) {
        PlaceLogin login;
        ReadPlaceLogin(place, &login);
        // No network is a reason only when the connection fails too; its code is replaced then.
        EnsureNetwork(&place);
        if (!place.browsingConnection) return 0;
        FtpConnection& connection = *place.browsingConnection;
        const FtpResult opened = ConnectWithLogin(connection, login);
        if (opened) {
            const bool encrypted = connection.encrypted();
            place.linkState = encrypted ? kLinkEncrypted : kLinkPlain;
            if (encrypted) NoteTlsUsed(place);
            return 1;
        }
        const char16_t* code = opened.code;
        place.linkState = kLinkClosed;
        SetPlaceError(place, code, FailureText(code, opened.message));
        if (code == kCodeTlsDropped) {
            WarnTlsDropped(place);
            return 0;
        }
        const FtpCertificateInfo* shown = connection.certificate();
        if (!shown) return 0;
        FtpCertificateInfo certificate = *shown;
        if (code == kCodeCertificateChanged) {
            WarnCertificateChanged(place, certificate, login.tls.rememberedFingerprint);
            return 0;
        }
        if (code != kCodeCertificateNotTrusted || round > 0) return 0;
        const TrustOutcome outcome = SettleCertificate(place, certificate);
        if (outcome == TrustOutcome::Refused) return 0;
        // Another thread's answer: that asker may have opened this very connection meanwhile.
        if (outcome == TrustOutcome::TrustedByAnother && place.browsingConnection &&
            place.browsingConnection->Command("NOOP")) {
            place.linkState = place.browsingConnection->encrypted() ? kLinkEncrypted : kLinkPlain;
            return 1;
        }
    }
    return 0;
}

int EnsureBrowsingConnection(Place* place) {
    if (!place) {
        // An index past the places says nothing; only with no place at all is the user asked.
        if (remoteSource->placeIndex.load() == 0 && !PlaceAt(0)) AskToAddFirstPlace();
        return 0;
    }
    HaveBrowsingConnection(*place);
    if (place->browsingConnection->Command("NOOP")) return 1;
    // The connection has ended: the title's mark no longer describes it.
    place->linkState = kLinkClosed;

    if (place->browsingConnection->begun()) {
        if (!ReconnectsByItself(*place)) {
            if (AskToReconnect(*place) != kAnswerYes) return 0;
            // An edit while we asked releases the connection only after this operation.
            if (place->browsingConnection->Command("NOOP")) return 1;
        }
        place->browsingConnection->QuitNow();
    }
    // A cancelled operation does not start a new conversation (it would wait again).
    if (OperationCancelled()) {
        SetPlaceError(*place, nullptr, kCancelledText);
        return 0;
    }
    return OpenPlaceConnection(*place);
}

int RunOnBrowsingConnection(Place& place, const std::function<int(RemoteSession&)>& op) {
    int result = 0;
    // The caller waits until the job ends, or leaves before it begins: what the job uses of
    // the caller's lives as long as the job.
    const bool ran = place.worker.Run([&place, &op, &result] {
        // Exit or the caller's cancel aborts the connection while the job lasts.
        AbortableUse abortable(place);
        if (!EnsureBrowsingConnection(&place)) return;
        RemoteSession session{&place};
        result = op(session);
    });
    if (!ran) SetPlaceError(place, nullptr, kCancelledText);
    return result;
}

int RunRemoteOperation(const std::function<int(RemoteSession&)>& op) {
    // Held until the operation ends: an edit or a deletion meanwhile leaves it whole.
    std::shared_ptr<Place> place = CurrentPlace();
    if (!place) {
        EnsureBrowsingConnection(nullptr);
        return 0;
    }
    return RunOnBrowsingConnection(*place, op);
}

void MarkCurrentPlaceCancelled() {
    std::shared_ptr<Place> place = CurrentOrFirstPlace();
    if (!place) return;
    std::lock_guard<std::mutex> hold(place->errorLock);
    place->errorText = kCancelledText;
}

void SetCurrentPlaceError(const char16_t* code, const std::string& text) {
    std::shared_ptr<Place> place = CurrentPlace();
    if (!place) return;
    SetPlaceError(*place, code, text);
}

void SetCurrentPlaceErrorCode(const char16_t* code) {
    std::shared_ptr<Place> place = CurrentPlace();
    if (!place) return;
    std::lock_guard<std::mutex> hold(place->errorLock);
    place->errorCode = code;
}

int CurrentPlaceLinkState() {
    std::shared_ptr<Place> place = CurrentPlace();
    return place ? place->linkState.load() : kLinkClosed;
}
