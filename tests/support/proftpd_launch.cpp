/*
 * Writes a complete proftpd setup into the work folder and starts the server on it. The binary,
 * the root rights and the password hash are checked first, so those failures return before a port
 * is picked or a file written. The user file, group file and configuration are built as text,
 * written together, and then read by the spawned server. An empty r.error means success, and
 * r.port and r.pid tell the caller what to connect to and what to end.
 */
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/ftp_server_launch.h"

namespace ftp_test_detail {

// proftpd in the foreground (-n) from a private configuration: a private user file, no PAM,
// no system log, scoreboard and pid file in the work folder, the login chrooted to the root.
LaunchResult LaunchProftpd(const FtpServerOptions& options, const std::string& root,
                           const std::string& work, int port) {
    LaunchResult r;
    const std::string binary = InstallFolder() + "/proftpd/usr/sbin/proftpd";
    if (access(binary.c_str(), X_OK) != 0) {
        r.error = binary + " is missing (run scripts/setup-ftp-servers as root)";
        return r;
    }
    if (getuid() != 0) {
        r.error = "proftpd needs root here to switch to the login user and chroot to its folder";
        return r;
    }
    const std::string log = work + "/proftpd.log";
    const std::string hash = PasswordHash(options.password, log);
    if (hash.empty()) {
        r.error = "cannot hash the test password (" + LogTail(log) + ")";
        return r;
    }
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const passwd* pw = getpwuid(uid);
    const group* gr = getgrgid(gid);
    // The lookup results point into storage owned by the C library, so the names are copied at
    // once. An id without an entry falls back to root.
    const std::string userName = pw ? pw->pw_name : "root";
    const std::string groupName = gr ? gr->gr_name : "root";
    std::string ids = std::to_string(uid) + ":" + std::to_string(gid);

    // Fields are name, hash, uid, gid, an empty comment, home and shell, as in
    // tester:HASH:0:0::ROOT:/bin/false. The home field matters most: DefaultRoot ~ below locks the
    // login into it.
    std::string passwdLines = options.user + ":" + hash + ":" + ids + "::" + root + ":/bin/false\n";
    std::string groupLines = groupName + ":x:" + std::to_string(gid) + ":" + options.user + "\n";
    // No password hashes to *, so this entry cannot be used for a password login; the Anonymous
    // section needs it to find the user ftp.
    if (options.allowAnonymous) passwdLines += "ftp:*:" + ids + "::" + root + ":/bin/false\n";

    // Another process can take the port before proftpd binds it. The launch then fails, and a
    // caller that passes 0 again gets a new pick.
    if (port == 0) port = FreeLocalPort();
    r.port = port;
    std::string conf;
    conf += "ServerName \"proftpd test server\"\n";
    conf += "ServerType standalone\n";
    conf += "DefaultServer on\n";
    conf += "UseIPv6 off\n";
    conf += "DefaultAddress 127.0.0.1\n";
    conf += "SocketBindTight on\n";
    conf += "Port " + std::to_string(port) + "\n";
    conf += "PassivePorts " + std::to_string(options.passivePortLow) + " " +
            std::to_string(options.passivePortHigh) + "\n";
    conf += "User " + userName + "\nGroup " + groupName + "\n";
    conf += "Umask 022\n";
    conf += "MaxInstances 200\n";
    conf += "UseReverseDNS off\n";
    conf += "ScoreboardFile " + work + "/proftpd.scoreboard\n";
    conf += "PidFile " + work + "/proftpd.pid\n";
    conf += "SystemLog " + log + "\n";
    conf += "TransferLog none\n";
    conf += "WtmpLog off\n";
    conf += "DelayEngine off\n";
    conf += "ControlsEngine off\n";
    // Makes the private user file the sole source of logins, so accounts of the host do not count.
    conf += "AuthOrder mod_auth_file.c\n";
    conf += "AuthUserFile " + work + "/passwd\n";
    conf += "AuthGroupFile " + work + "/group\n";
    conf += "RequireValidShell off\n";
    // The test login carries uid 0, and proftpd turns such logins away unless this is on.
    if (uid == 0) conf += "RootLogin on\n";
    conf += "DefaultRoot ~\n";
    conf += "<Directory />\n  AllowOverwrite on\n</Directory>\n";
    if (options.allowAnonymous) {
        // A login as anonymous is mapped to ftp, the name in the user file, and every write
        // command is denied to it.
        conf += "<Anonymous " + root + ">\n  User ftp\n  Group " + groupName +
                "\n  UserAlias anonymous ftp\n  RequireValidShell off\n"
                "  <Limit WRITE>\n    DenyAll\n  </Limit>\n</Anonymous>\n";
    }
    if (!options.tlsCertificate.empty()) {
        // Explicit TLS from mod_tls, unpacked beside the server (scripts/setup-ftp-servers).
        const std::string modules = InstallFolder() + "/proftpd/usr/lib/proftpd";
        // Checked here so that the skip reason names the missing module, instead of the server
        // failing on LoadModule.
        if (access((modules + "/mod_tls.so").c_str(), R_OK) != 0) {
            r.error = "proftpd's mod_tls is missing (run scripts/setup-ftp-servers as root)";
            return r;
        }
        conf += "ModulePath " + modules + "\nLoadModule mod_tls.c\n";
        // TLSRequired off lets plain logins work beside AUTH TLS. The TLSEC directives below take
        // an elliptic curve certificate and key, not an RSA pair.
        conf += "<IfModule mod_tls.c>\n  TLSEngine on\n  TLSRequired off\n";
        conf += "  TLSECCertificateFile " + options.tlsCertificate + "\n";
        conf += "  TLSECCertificateKeyFile " + options.tlsKey + "\n";
        conf += "  TLSLog " + work + "/tls.log\n  TLSVerifyClient off\n</IfModule>\n";
    }
    const std::string confPath = work + "/proftpd.conf";
    if (!WriteTextFile(work + "/passwd", passwdLines) ||
        !WriteTextFile(work + "/group", groupLines) || !WriteTextFile(confPath, conf)) {
        r.error = "cannot write its configuration in " + work;
        return r;
    }
    // proftpd refuses user files that others may write or read.
    chmod((work + "/passwd").c_str(), 0600);
    chmod((work + "/group").c_str(), 0600);

    // The files must be complete and their modes set by now, because the server reads them as it
    // starts.
    r.pid = Spawn({binary, "-n", "-q", "-c", confPath}, log, nullptr, &r.error);
    if (r.pid < 0) return r;
    // When no greeting comes, r.pid stays set beside the error, so ending that process is left to
    // the caller.
    if (!WaitForGreeting(r.pid, port, &r.error)) r.error += ": " + LogTail(log);
    return r;
}

}  // namespace ftp_test_detail
