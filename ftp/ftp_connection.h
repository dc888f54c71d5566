#pragma once
// An FTP control connection (RFC 959 over TCP, IPv4 and IPv6; explicit TLS, RFC 4217): one
// conversation with one server, owned by one object. Going away ends the conversation (QUIT
// without waiting) and closes its sockets and TLS.
//
// One thread at a time uses a connection; only Abort may come from another thread. Every call
// answers an FtpResult: whether it worked, and the server's reply or the local reason.
//
// Every network wait is bounded by the connection's time-out: connecting, each whole reply, each
// data block (no byte moved for that long) and the active-mode accept. A wait that runs out fails
// with "The server did not answer for N seconds." (or the data form of it) and closes the control
// socket, so that a late reply can never be read as the answer to a later command. Abort lets
// another thread end every wait at once.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/feat_reply.h"
#include "ftp/ftp_channel.h"
#include "ftp/ftp_limits.h"
#include "ftp/ftp_result.h"
#include "ftp/ftp_tls.h"
#include "ftp/mlsd_parser.h"

class FtpAbortRegistry;
class FtpDataConnection;

class FtpConnection {
public:
    // registry (may be null) can abort this connection with all the others; it must outlive
    // the connection.
    explicit FtpConnection(FtpAbortRegistry* registry = nullptr);
    ~FtpConnection();
    // The state stays where it is, so a move never disturbs an Abort from another thread that
    // reached the state before the move.
    FtpConnection(FtpConnection&& other) noexcept;
    FtpConnection& operator=(FtpConnection&& other) noexcept;
    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    // ---- settings, in effect from the next call ----
    // The longest wait without progress (0 or less: the default of 30 s).
    void SetTimeout(int milliseconds);
    [[nodiscard]] int timeoutMilliseconds() const;
    // kFtpPassive or kFtpActive.
    void SetMode(int mode);
    // A passive transfer connects to the control connection's peer, whatever PASV names.
    void SetUsePeerAddress(bool on);
    // From the next Connect. A connection never given options speaks plain FTP.
    void SetTlsOptions(const FtpTlsOptions& options);
    // The size the caller expects the next download to have (from a listing), -1 when it does
    // not know: the server's SIZE answer, or else the "(N bytes)" of its 150 reply, is taken
    // then. Every download resets it to -1.
    void SetExpectedSize(int64_t bytes);
    // Called after every block of a transfer; null: none.
    void SetProgressHook(FtpProgressHook hook, void* context);

    // ---- state ----
    // The control connection is open (the server may still have broken it).
    [[nodiscard]] bool connected() const;
    // A conversation was begun on it (Connect was called), whatever became of it.
    [[nodiscard]] bool begun() const;
    // Open and in TLS (after a login, the data connections are too).
    [[nodiscard]] bool encrypted() const;
    // How TLS went on the last Connect and Login.
    [[nodiscard]] FtpTlsResult tlsResult() const;
    // The certificate of the last TLS handshake; null when there was none.
    [[nodiscard]] const FtpCertificateInfo* certificate() const;
    // What the last QueryFeatures learnt; empty before one.
    [[nodiscard]] const std::vector<FtpFeature>& features() const;
    [[nodiscard]] bool HasFeature(std::string_view name) const;
    // The server took "OPTS UTF8 ON".
    [[nodiscard]] bool utf8On() const;
    // The server took the last transfer command (1xx): after a failed STOR its file may hold
    // part of the upload. Cleared when the next transfer begins.
    [[nodiscard]] bool transferAccepted() const;
    // The transfer type the server last took ('A', 'I'), 0 when unknown.
    [[nodiscard]] char transferType() const;

    // ---- the conversation ----
    // address: "host" or "host:port", where host is a dotted IPv4 address, a name, or an IPv6
    // address in brackets ("[::1]", "[::1]:2121"; a bare IPv6 address without port is taken
    // too); port 21 by default. A name's IPv6 and IPv4 addresses are tried in turn, all within
    // the time-out. Succeeds when connected and greeted with 2xx (and in TLS as the options
    // say). A new conversation forgets what the last one learnt.
    FtpResult Connect(const std::string& address);
    // USER, then PASS when USER asks for it (3xx); over TLS then PBSZ 0 and PROT P. The result
    // holds the login's reply. A name or password that holds CR, LF or NUL, or is too long for a
    // command, fails without traffic with its own text.
    FtpResult Login(const std::string& user, const std::string& password);
    // Connect, then Login (a refused login leaves the connection open for another try).
    FtpResult Open(const std::string& address, const std::string& user,
                   const std::string& password);
    // QUIT, waiting for its 2xx reply; the socket is closed either way.
    FtpResult Quit();
    // QUIT without waiting for the reply, and the socket closed: for a connection that is
    // broken or being discarded. Fails without a socket ("error: no anwser from server").
    FtpResult QuitNow();

    // Sends text with CR LF and reads the whole reply; succeeds when it begins with expected
    // ('1' to '5'). Text with CR, LF or NUL, or longer than kFtpMaxCommandText bytes, is refused
    // before any traffic with its own text.
    FtpResult Command(std::string_view text, char expected = '2');
    // Reads one more reply (all its lines); succeeds when it begins with expected.
    FtpResult ReadReply(char expected);

    // FEAT, keeping the features named; where it names UTF8, "OPTS UTF8 ON" too. Succeeds when
    // the exchanges went through (a server that refuses FEAT simply has no features).
    FtpResult QueryFeatures();

    // One-exchange commands expecting 2xx. A path over its limit fails before any traffic with
    // "Path too long.".
    FtpResult MakeFolder(const std::string& path);    // MKD
    FtpResult ChangeFolder(const std::string& path);  // CWD
    FtpResult RemoveFolder(const std::string& path);  // RMD
    FtpResult DeleteFile(const std::string& path);    // DELE
    // RNFR expecting 3xx, then RNTO expecting 2xx; both names are checked before RNFR.
    FtpResult Rename(const std::string& from, const std::string& to);
    // SIZE (RFC 3659): succeeds with *bytes on a "213 N" reply (*bytes is -1 otherwise).
    FtpResult QuerySize(const std::string& path, int64_t* bytes);
    // MDTM (RFC 3659): succeeds with *seconds (UTC, since 1970) on a "213 YYYYMMDDHHMMSS" reply
    // (*seconds is 0 otherwise).
    FtpResult QueryModified(const std::string& path, int64_t* seconds);

    // Listings in ASCII, bounded (kFtpMaxListingLines, kFtpMaxListingBytes: past either the
    // listing fails and its local file goes). remotePath empty: the current folder.
    // "LIST -aL" into localPath (created or truncated), each line ending in LF.
    FtpResult ListToFile(const std::string& localPath, const std::string& remotePath = {});
    // "MLSD" into localPath the same way.
    FtpResult MachineListToFile(const std::string& localPath, const std::string& remotePath = {});
    // MLSD into *entries (cleared first), in the server's order with its "cdir" and "pdir"
    // lines; lines that do not read are left out. For servers with the MLST feature.
    FtpResult ListMachineEntries(const std::string& remotePath, std::vector<MlsdEntry>* entries);

    // Whole-file transfers, run to the end in the calling thread (ftp/ftp_transfer.h tells the
    // checks). transferMode 'A' or 'I'. A restartOffset other than 0 sends "REST offset" first.
    // RETR into localPath: created or truncated when restartOffset is 0, else appended.
    FtpResult Download(const std::string& localPath, const std::string& remotePath,
                       char transferMode, int64_t restartOffset = 0);
    // RETR into an open descriptor, from its current position, left open.
    FtpResult DownloadTo(int fd, const std::string& remotePath, char transferMode,
                         int64_t restartOffset = 0);
    // STOR from localPath, from restartOffset on; the final size check is against the whole
    // file. After a failure transferAccepted tells whether the server had taken the STOR.
    FtpResult Upload(const std::string& localPath, const std::string& remotePath, char transferMode,
                     int64_t restartOffset = 0);

    // A data connection for one transfer command (openType as in ftp/ftp_data.h) in
    // transferMode ('A' or 'I'), passive or active as SetMode says; *data holds it on success.
    // remotePath null: none (a listing of the current folder).
    FtpResult OpenData(const char* remotePath, int openType, char transferMode,
                       FtpDataConnection* data);

    // Tells this connection's server and target's to move a file between themselves (FXP): the
    // listener (this side when sourceListens, else target) gets PASV, the other side PORT. The
    // final replies may take kFtpServerCopyWaitFactor time-outs. *setUp (when given) is false
    // when TYPE, PASV or PORT already failed.
    FtpResult CopyFileTo(FtpConnection& target, const std::string& sourcePath,
                         const std::string& targetPath, char transferMode, bool sourceListens,
                         bool* setUp = nullptr);

    // Any thread: ends every wait of this connection and its open data connection at once, and
    // every later call fails with "The operation was cancelled."; a later Connect starts a new,
    // uncancelled conversation (one that comes before Connect begins is forgotten by it).
    void Abort();

    // The channel behind the connection, for the inside of the FTP client and its tests.
    [[nodiscard]] FtpChannel* channel() const;

private:
    struct State;
    FtpResult Answer(bool ok) const;
    std::unique_ptr<State> state_;
};

// One data connection of an FtpConnection, open between OpenData and Close. Going away without
// Close drops it without reading the transfer's final reply (the control connection is then
// out of step and should be quit).
class FtpDataConnection {
public:
    FtpDataConnection();
    ~FtpDataConnection();
    FtpDataConnection(FtpDataConnection&& other) noexcept;
    // The connection held before is discarded.
    FtpDataConnection& operator=(FtpDataConnection&& other) noexcept;
    FtpDataConnection(const FtpDataConnection&) = delete;
    FtpDataConnection& operator=(const FtpDataConnection&) = delete;

    [[nodiscard]] bool open() const { return channel_ != nullptr; }
    // Bytes read into buffer (ASCII: at most one line, CR LF as LF, terminated, so at most
    // size - 1) in *count; 0 at the end of the data. Fails on a receive error, a reset, no byte
    // for the time-out or a cancel: an error is never taken for the end.
    FtpResult Read(char* buffer, int size, int* count);
    // All count bytes (ASCII: LF goes out as CR LF); *written (when given) tells how many went.
    FtpResult Write(const char* bytes, int count, int* written = nullptr);
    // Closes the data connection and reads the transfer's final reply (2xx succeeds).
    FtpResult Close();

private:
    friend class FtpConnection;
    DataRecord channel_;  // closed by Close, else discarded when this goes
    FtpChannel* control_ = nullptr;
};

// "host:port" for Connect: an IPv6 address, bare ("::1") or in brackets ("[::1]"), comes out in
// brackets, so that its colons are never read as the port's.
std::string FtpServerAddress(std::string_view host, unsigned port);
