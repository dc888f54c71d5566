#pragma once
// The Remote source's connections: the network check, opening a control connection with a
// place's settings, the check of the place's browsing connection before every operation (with
// the re-connect question), the per-place error fields and their two readers, and the server
// form of paths.
//
// Threads: a place's browsing connection belongs to the place's worker (remote/place_worker.h):
// every Remote operation that uses it runs there as one job, and the caller waits for it. No
// lock is held across the network, nor around a question, which the window thread shows while
// the worker waits for the answer. The error fields are guarded by the place's errorLock.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ftp/ftp_connection.h"
#include "ftp/ftp_tls.h"
#include "remote/connection_abort.h"
#include "remote/place_record.h"

// Reference codes: the short code of the last failure of a place.
inline constexpr char16_t kCodeNetworkNotReady[] = u"(QTX-CTN-1)";
inline constexpr char16_t kCodeNetworkFailed[] = u"(QTX-CTN-2)";
inline constexpr char16_t kCodeConnectFailed[] = u"(QTX-FC-1)";
inline constexpr char16_t kCodeLoginFailed[] = u"(QTX-FC-2)";
inline constexpr char16_t kCodeListFailed[] = u"(QTX-FFF-1)";
inline constexpr char16_t kCodeAttributesFailed[] = u"(QTX-FAE-1)";
inline constexpr char16_t kCodeMoveFailed[] = u"(QTX-MF-1)";
inline constexpr char16_t kCodeDeleteFailed[] = u"(QTX-DF-1)";
inline constexpr char16_t kCodeRemoveFolderFailed[] = u"(QTX-RF-1)";
inline constexpr char16_t kCodeCreateOrUploadFailed[] = u"(QTX-CF-1)";
inline constexpr char16_t kCodeDownloadFailed[] = u"(QTX-CF-2)";
inline constexpr char16_t kCodeServerCopyFailed[] = u"(QTX-CF-3)";
inline constexpr char16_t kCodeFolderCopyDeviceFolder[] = u"(QTX-CP-1)";
inline constexpr char16_t kCodeFolderCopyServerFolder[] = u"(QTX-CP-2)";
inline constexpr char16_t kCodeFolderCopyNothingFound[] = u"(QTX-CP-3)";
inline constexpr char16_t kCodeFolderCopyFileFailed[] = u"(QTX-CP-4)";
// TLS: the certificate did not verify and was not accepted; a remembered certificate changed;
// TLS required but not offered, or the handshake or the data protection failed.
inline constexpr char16_t kCodeCertificateNotTrusted[] = u"(QTX-TLS-1)";
inline constexpr char16_t kCodeCertificateChanged[] = u"(QTX-TLS-2)";
inline constexpr char16_t kCodeTlsFailed[] = u"(QTX-TLS-3)";
// A place that has used TLS (or has a remembered certificate) met a server that no longer
// offers it: refused before the login.
inline constexpr char16_t kCodeTlsDropped[] = u"(QTX-TLS-4)";

// The 8-bit server form of path: every '\' becomes '/'.
std::string ToServerPath(const char16_t* path);

// The network for place: no connection manager is asked, so it is always there. Answers 1.
int EnsureNetwork(Place* place);

// Connects the place's browsing connection to its server and logs in with its user and
// password, then sets its data-connection mode. On the place's worker. 1 connected; 0 failed with
// "(QTX-FC-1)" (connect or greeting) or "(QTX-FC-2)" (login refused; the connection is quit)
// and the connection's last reply on the place.
// In TLS as the place's security choice says. A certificate that does not verify is put to
// the user (Ui().askCertificateTrust): an accepted certificate is trusted by its fingerprint
// for this run ("once") or remembered with the places ("always"), and the connection is opened
// again. When the user declines, "(QTX-TLS-1)". A certificate that is not the remembered one is
// refused with "(QTX-TLS-2)" and a warning box, never asked about.
int OpenPlaceConnection(Place& place);

// The connection of a copy met a certificate that does not verify: the place's question, put
// as OpenPlaceConnection puts it, one per place at a time. True: trusted now, so the place's
// login trusts it; false: declined or cancelled, with the reason on the place.
bool SettleUntrustedCertificate(Place& place, const FtpCertificateInfo& certificate);

// What opening a connection needs of a place, copied under its trustLock (the window thread
// may edit the place meanwhile). The password is wiped when it goes.
struct PlaceLogin {
    std::string address;  // "host:port"
    std::string user;
    std::string password;
    uint8_t passiveMode = 1;
    uint32_t timeoutSeconds = 0;  // the place's "Timeout:" (see PlaceTimeoutMilliseconds)
    FtpTlsOptions tls;            // the security choice and the trusted fingerprints
    // TLS is required because the place used it before (a refusal then gets its own code).
    bool tlsPinned = false;
    PlaceLogin() = default;
    PlaceLogin(const PlaceLogin&) = delete;
    PlaceLogin& operator=(const PlaceLogin&) = delete;
    ~PlaceLogin();
};
void ReadPlaceLogin(const Place& place, PlaceLogin* login);
// The connection time-out for a place's "Timeout:" value, which counts seconds: 0 means the
// default of 30 s, and so do values above 600 (places saved with the old default of 3000).
int PlaceTimeoutMilliseconds(uint32_t seconds);
// OpenPlaceConnection without the place and without questions (the connection takes the
// login's time-out and TLS options). A failure's result carries the server's reply (a refused
// login's, not the quit's after it) and the code OpenPlaceConnection would set.
FtpResult ConnectWithLogin(FtpConnection& connection, const PlaceLogin& login);
// The description of a failed ConnectWithLogin: the server's last reply, except where the
// code has a text of its own (a server that dropped the TLS the place used).
std::string FailureText(const char16_t* code, const std::string& reply);

// Makes sure that place's browsing connection works ("NOOP"), opening it or opening it again
// when it does not (the re-connect question first, unless the place reconnects by itself). On
// the place's worker. With no place (place null), on the caller's thread: when the current
// place index is 0 the user is asked whether to add the first place. 1 the connection works;
// 0 the calling operation gives up.
int EnsureBrowsingConnection(Place* place);

// One Remote operation's use of a place's browsing connection, on the place's worker.
struct RemoteSession {
    Place* place = nullptr;
    FtpConnection* connection() const { return place ? place->browsingConnection.get() : nullptr; }
};
// Runs op on place's worker once the browsing connection works, and waits for it; the
// browsing connection can be aborted from another thread meanwhile (the caller's cancel,
// Exit). op's answer; 0 when the connection could not be made, or when the caller's operation
// was cancelled before op began (the place's description says so).
int RunOnBrowsingConnection(Place& place, const std::function<int(RemoteSession&)>& op);
// The same on the current place. With none, 0 (and the "add a place" question when there is
// no place at all).
int RunRemoteOperation(const std::function<int(RemoteSession&)>& op);

// Sets both error fields of the current place; nothing without a place.
void SetCurrentPlaceError(const char16_t* code, const std::string& text);
// Sets only the code; the description stays.
void SetCurrentPlaceErrorCode(const char16_t* code);

// How the current place's browsing connection stands (PlaceLinkState): the lock or
// "insecure" mark of the Remote view.
int CurrentPlaceLinkState();

// The description of an operation the user cancelled.
inline constexpr char kCancelledText[] = "The operation was cancelled.\n";
// After a cancelled operation: its description says so (the code stays).
void MarkCurrentPlaceCancelled();
