#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/ftp_server_launch.h"

namespace ftp_test_detail {

// vsftpd in the foreground from a private configuration. Its local logins go through PAM, so
// it runs in a private mount namespace where a private PAM service (pam_unix) and a private
// copy of the password file with the test login are bound over /etc/pam.d and /etc/passwd:
// only that process sees them, the system's files stay as they are. The login is chrooted to
// the root folder, which needs root.
LaunchResult LaunchVsftpd(const FtpServerOptions& options, const std::string& root,
                          const std::string& work, int port) {
    LaunchResult r;
    const std::string binary = InstallFolder() + "/vsftpd/usr/sbin/vsftpd";
    if (access(binary.c_str(), X_OK) != 0) {
        r.error = binary + " is missing (run scripts/setup-ftp-servers as root)";
        return r;
    }
    if (getuid() != 0) {
        r.error = "vsftpd needs root for its chroot and its private PAM namespace";
        return r;
    }
    for (const char* tool : {"/usr/bin/unshare", "/bin/mount", "/bin/sh"}) {
        if (access(tool, X_OK) != 0) {
            r.error = std::string(tool) + " is missing";
            return r;
        }
    }
    const std::string log = work + "/vsftpd.log";
    const std::string hash = PasswordHash(options.password, log);
    if (hash.empty()) {
        r.error = "cannot hash the test password (" + LogTail(log) + ")";
        return r;
    }
    std::string passwd = SystemAccountsWithout({options.user, "ftp"});
    // vsftpd enters the anonymous account's home before its anon_root.
    if (options.allowAnonymous) passwd += "ftp:x:65534:65534::" + root + ":/usr/sbin/nologin\n";
    passwd += options.user + ":" + hash + ":0:0::" + root + ":/bin/false\n";

    const std::string pamFolder = work + "/pam.d";
    const std::string emptyFolder = work + "/empty";
    mkdir(pamFolder.c_str(), 0755);
    mkdir(emptyFolder.c_str(), 0755);

    if (port == 0) port = FreeLocalPort();
    r.port = port;
    std::string conf;
    conf += "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n";
    conf += "listen_port=" + std::to_string(port) + "\n";
    conf += "background=NO\n";
    conf += "local_enable=YES\nwrite_enable=YES\nlocal_umask=022\n";
    conf += "chroot_local_user=YES\nallow_writeable_chroot=YES\n";
    conf += "local_root=" + root + "\n";
    conf += "secure_chroot_dir=" + emptyFolder + "\n";
    conf += "pam_service_name=brisvane-vsftpd\n";
    conf += "pasv_enable=YES\n";
    conf += "pasv_min_port=" + std::to_string(options.passivePortLow) + "\n";
    conf += "pasv_max_port=" + std::to_string(options.passivePortHigh) + "\n";
    conf += "xferlog_enable=NO\nsyslog_enable=NO\n";
    conf += "vsftpd_log_file=" + log + "\n";
    conf += "seccomp_sandbox=NO\n";
    conf += "delay_failed_login=0\ndelay_successful_login=0\n";
    conf += "userlist_enable=NO\ntcp_wrappers=NO\n";
    conf += "nopriv_user=nobody\n";
    conf += "max_clients=0\nmax_per_ip=0\n";
    if (options.allowAnonymous) {
        // Anonymous logins may look but not change anything.
        conf += "anonymous_enable=YES\nno_anon_password=YES\nftp_username=ftp\n";
        // The anonymous session runs as nobody's id, which must be able to enter the root.
        chmod(root.c_str(), 0755);
        conf += "anon_root=" + root + "\n";
        conf += "anon_upload_enable=NO\nanon_mkdir_write_enable=NO\nanon_other_write_enable=NO\n";
    } else {
        conf += "anonymous_enable=NO\n";
    }
    if (!options.tlsCertificate.empty()) {
        // Explicit TLS, offered but not forced; data connections must resume the control
        // connection's session (vsftpd's default, named here to be sure).
        conf += "ssl_enable=YES\nrsa_cert_file=" + options.tlsCertificate + "\n";
        conf += "rsa_private_key_file=" + options.tlsKey + "\n";
        conf += "force_local_logins_ssl=NO\nforce_local_data_ssl=NO\n";
        conf += "require_ssl_reuse=YES\nssl_ciphers=HIGH\n";
    }
    const std::string confPath = work + "/vsftpd.conf";
    const std::string pam =
        "auth required pam_unix.so nodelay\naccount required pam_permit.so\n"
        "session required pam_permit.so\n";
    if (!WriteTextFile(work + "/passwd", passwd) ||
        !WriteTextFile(pamFolder + "/brisvane-vsftpd", pam) || !WriteTextFile(confPath, conf)) {
        r.error = "cannot write its configuration in " + work;
        return r;
    }
    chmod((work + "/passwd").c_str(), 0644);
    // vsftpd refuses a configuration file that others may write.
    chmod(confPath.c_str(), 0600);

    const std::string script = "mount --bind '" + pamFolder + "' /etc/pam.d && mount --bind '" +
                               work + "/passwd' /etc/passwd && exec '" + binary + "' '" + confPath +
                               "'";
    r.pid = Spawn({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script},
                  log, nullptr, &r.error);
    if (r.pid < 0) return r;
    if (!WaitForGreeting(r.pid, port, &r.error)) r.error += ": " + LogTail(log);
    return r;
}

}  // namespace ftp_test_detail
