#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/ftp_server_launch.h"

namespace ftp_test_detail {

namespace {

// pure-ftpd never lets uid 0 log in: when the tests run as root the login is nobody, and
// the root folder becomes nobody's (FtpTestServer::PutFile gives test files the same owner).
constexpr uid_t kUnprivilegedId = 65534;

}  // namespace

// pure-ftpd in the foreground with a private puredb user database (made with the unpacked
// pure-pw), no PAM, no syslog, every login chrooted to the root folder.
LaunchResult LaunchPureFtpd(const FtpServerOptions& options, const std::string& root,
                            const std::string& work, int port) {
    LaunchResult r;
    const std::string base = InstallFolder() + "/pure-ftpd/usr";
    const std::string binary = base + "/sbin/pure-ftpd";
    const std::string purePw = base + "/bin/pure-pw";
    if (access(binary.c_str(), X_OK) != 0 || access(purePw.c_str(), X_OK) != 0) {
        r.error = binary + " or pure-pw is missing (run scripts/setup-ftp-servers as root)";
        return r;
    }
    if (getuid() != 0) {
        r.error = "pure-ftpd needs root to switch to the login user and chroot to its folder";
        return r;
    }
    const std::string log = work + "/pure-ftpd.log";
    const std::string hash = PasswordHash(options.password, log);
    if (hash.empty()) {
        r.error = "cannot hash the test password (" + LogTail(log) + ")";
        return r;
    }
    if (chown(root.c_str(), kUnprivilegedId, kUnprivilegedId) != 0) {
        r.error = "cannot give the root folder to the login user";
        return r;
    }
    const std::string ids = std::to_string(kUnprivilegedId) + ":" + std::to_string(kUnprivilegedId);
    // account:hash:uid:gid:gecos:home (the "/./" marks the chroot point):, then limits.
    const std::string line =
        options.user + ":" + hash + ":" + ids + "::" + root + "/./" + "::::::::::::\n";
    const std::string passwdPath = work + "/pureftpd.passwd";
    const std::string dbPath = work + "/pureftpd.pdb";
    if (!WriteTextFile(passwdPath, line)) {
        r.error = "cannot write its user file in " + work;
        return r;
    }
    chmod(passwdPath.c_str(), 0600);
    bool made = false;
    RunCapture({purePw, "mkdb", dbPath, "-f", passwdPath}, log, &made);
    if (!made) {
        r.error = "pure-pw mkdb failed: " + LogTail(log);
        return r;
    }

    if (port == 0) port = FreeLocalPort();
    r.port = port;
    // Anonymous logins (read-only: -i refuses their uploads) use the account "ftp", whose
    // home is the root in a private copy of the password file.
    const std::string access = options.allowAnonymous ? " -i" : " -E";
    std::string command =
        "'" + binary + "' -S 127.0.0.1," + std::to_string(port) + " -l 'puredb:" + dbPath + "'" +
        access + " -A -H -f none -c 200 -C 200 -p " + std::to_string(options.passivePortLow) + ":" +
        std::to_string(options.passivePortHigh);
    // TLS offered, not forced (-Y 1), with the test's certificate and key in one file.
    if (!options.tlsCombined.empty()) command += " -Y 1 -2 '" + options.tlsCombined + "'";
    // Its per-session scoreboard files go to /run/pure-ftpd; a private mount namespace keeps
    // those of a killed server out of the system's folder.
    const std::string runFolder = work + "/run";
    mkdir(runFolder.c_str(), 0755);
    std::string script =
        "mkdir -p /run/pure-ftpd && mount --bind '" + runFolder + "' /run/pure-ftpd && ";
    if (options.allowAnonymous) {
        const std::string accounts = work + "/passwd";
        if (!WriteTextFile(accounts, SystemAccountsWithout({"ftp"}) + "ftp:x:" + ids + "::" + root +
                                         ":/usr/sbin/nologin\n")) {
            r.error = "cannot write its account file in " + work;
            return r;
        }
        chmod(accounts.c_str(), 0644);
        script += "mount --bind '" + accounts + "' /etc/passwd && ";
    }
    script += "exec " + command;
    r.pid = Spawn({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script},
                  log, nullptr, &r.error);
    if (r.pid < 0) return r;
    if (!WaitForGreeting(r.pid, port, &r.error)) r.error += ": " + LogTail(log);
    return r;
}

}  // namespace ftp_test_detail
