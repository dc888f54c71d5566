#pragma once
// Real FTP servers for tests, started as the current user on a free 127.0.0.1 port with a
// private configuration and a fresh root folder, and stopped when the object goes away.
// Nothing of the system's configuration is touched.
#include <sys/types.h>

#include <memory>
#include <string>

enum class FtpServerKind { Pyftpdlib, Vsftpd, Proftpd, PureFtpd };

struct FtpServerOptions {
    std::string user = "tester";
    std::string password = "secret-pass";
    // pyftpdlib only: the run's first download breaks after this fraction of its file (0:
    // never), and REST is refused (502).
    double cutFirstDownloadAt = 0;
    bool refuseRestart = false;
    // pyftpdlib only: the run's first upload breaks once this many bytes reached its file (0:
    // never); the run's first STOR is refused (550); a STOR after REST is refused (451).
    long long cutFirstUploadAfter = 0;
    bool refuseFirstUpload = false;
    bool refuseRestartedUpload = false;
    // pyftpdlib only: RNTO is refused (553) onto an existing file ("existing"), or always
    // ("all"); empty: never.
    std::string refuseRename;
    bool allowAnonymous = false;  // "anonymous" may also log in, to look but not to change
    int passivePortLow = 0;       // 0: the harness's range, 61000-65000 (above the kernel's
    int passivePortHigh = 0;      // ephemeral ports, so the servers never search long for one)
    bool ipv6 = false;            // listen on ::1 instead of 127.0.0.1 (pyftpdlib only)
    // Explicit TLS (AUTH TLS) with this certificate (see tls_test_certificates.h); none: plain.
    // Logins may still stay plain.
    std::string tlsCertificate;
    std::string tlsKey;
    std::string tlsCombined;  // the two in one file, for pure-ftpd
};

class FtpTestServer {
public:
    // Starts a server; when it cannot be started here, ok() is false and skipReason() says why
    // (tests then call GTEST_SKIP() << skipReason()).
    static std::unique_ptr<FtpTestServer> Start(FtpServerKind kind,
                                                const FtpServerOptions& options = {});
    ~FtpTestServer();

    bool ok() const { return ok_; }
    const std::string& skipReason() const { return skipReason_; }
    int port() const { return port_; }
    std::string hostAndPort() const;                   // "127.0.0.1:PORT" or "[::1]:PORT"
    const std::string& root() const { return root_; }  // host folder the login sees as "/"
    const std::string& user() const { return options_.user; }
    const std::string& password() const { return options_.password; }
    FtpServerKind kind() const { return kind_; }
    // The server's configuration and logs (pyftpdlib logs into pyftpdlib.log there).
    const std::string& workFolder() const { return workFolder_; }
    static const char* KindName(FtpServerKind kind);

    // Writes a file or makes a folder below root() (folders on the way are made), owned like
    // root() so that the login may change it: pure-ftpd's login is never root, and when the
    // tests run as root its files belong to nobody. Answers the full host path.
    std::string PutFile(const std::string& relative, const std::string& content) const;
    std::string MakeFolder(const std::string& relative) const;

    // Stops the server at once (tests of a dropped connection); Restart starts it again on
    // the same port and root.
    void Stop();
    bool Restart();

private:
    FtpTestServer() = default;
    bool Launch();

    FtpServerKind kind_ = FtpServerKind::Pyftpdlib;
    FtpServerOptions options_;
    bool ok_ = false;
    std::string skipReason_;
    int port_ = 0;
    std::string root_;
    std::string workFolder_;  // configuration, logs, pid files
    pid_t pid_ = -1;
};
