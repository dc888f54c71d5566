// Runs one whole transfer through the FTP client, for timing from outside (bench/ftp_vs_curl.sh).
//
//   ftp_transfer_driver [OPTIONS] HOST:PORT USER PASSWORD get  REMOTE LOCAL
//   ftp_transfer_driver [OPTIONS] HOST:PORT USER PASSWORD put  LOCAL  REMOTE
//   ftp_transfer_driver [OPTIONS] HOST:PORT USER PASSWORD list REMOTE LOCAL
//
// --timeout SECONDS: how long the server may stay silent (connect, a reply, a data block); 30 s
// by default.
// --tls: require TLS (explicit FTPS); without it the connection is plain FTP.
// --ca FILE: a PEM file of certificates (a CA or the server's own) trusted besides the system's
// store. A certificate that does not verify fails the run.
//
// Passive mode with the data address taken from the control connection's peer, image mode for
// files, "CWD" and "LIST -aL" in ASCII for listings: what the Remote source does. Exit status 0 on
// success; otherwise 1 with the server's last reply on standard error.
//
// get writes into a hidden temporary file beside LOCAL and renames it over LOCAL only once the
// download succeeded: a failed get leaves an existing LOCAL as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ftp/ftp_client.h"

namespace {

// Downloads remote into local through a temporary file in local's folder. 1 done; 0 failed,
// with the reason in *failure; -1 failed here, said on standard error already.
int GetReplacing(FtpConnection& connection, const char* remote, const std::string& local,
                 FtpResult* failure) {
    const size_t slash = local.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : local.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? local : local.substr(slash + 1);
    std::string temporary = folder + "." + base.substr(0, 200) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        std::fprintf(stderr, "ftp_transfer_driver: cannot create a file beside %s: %s\n",
                     local.c_str(), std::strerror(errno));
        return -1;
    }
    // mkstemp makes it owner-only; the finished file gets the usual mode.
    const mode_t mask = umask(0);
    umask(mask);
    int done = -1;
    if (fchmod(fd, 0666 & ~mask) != 0)
        std::fprintf(stderr, "ftp_transfer_driver: cannot set the mode of %s: %s\n",
                     temporary.c_str(), std::strerror(errno));
    else if ((*failure = connection.DownloadTo(fd, remote, 'I')))
        done = 1;
    else
        done = 0;
    if (close(fd) != 0 && done == 1) {
        std::fprintf(stderr, "ftp_transfer_driver: cannot write %s: %s\n", temporary.c_str(),
                     std::strerror(errno));
        done = -1;
    }
    if (done == 1 && rename(temporary.c_str(), local.c_str()) != 0) {
        std::fprintf(stderr, "ftp_transfer_driver: cannot rename %s to %s: %s\n", temporary.c_str(),
                     local.c_str(), std::strerror(errno));
        done = -1;
    }
    if (done != 1) unlink(temporary.c_str());
    return done;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: ftp_transfer_driver [OPTIONS] HOST:PORT USER PASSWORD get REMOTE LOCAL\n"
                 "       ftp_transfer_driver [OPTIONS] HOST:PORT USER PASSWORD put LOCAL REMOTE\n"
                 "       ftp_transfer_driver [OPTIONS] HOST:PORT USER PASSWORD list REMOTE LOCAL\n"
                 "options: --timeout SECONDS, --tls (require TLS), --ca FILE (trust it)\n");
    return 2;
}

int Fail(const FtpResult& result, const char* what) {
    std::fprintf(stderr, "ftp_transfer_driver: %s failed: %s", what,
                 result.message.empty() ? "\n" : result.message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int timeoutMilliseconds = kFtpDefaultTimeoutMilliseconds;
    FtpTlsOptions tls;
    tls.security = FtpSecurity::PlainFtp;
    while (argc > 1 && std::strncmp(argv[1], "--", 2) == 0) {
        if (std::strcmp(argv[1], "--tls") == 0) {
            tls.security = FtpSecurity::RequireTls;
            argv += 1;
            argc -= 1;
            continue;
        }
        if (argc < 3) return Usage();
        if (std::strcmp(argv[1], "--ca") == 0) {
            tls.trustFile = argv[2];
        } else if (std::strcmp(argv[1], "--timeout") == 0) {
            char* end = nullptr;
            const double seconds = std::strtod(argv[2], &end);
            if (end == argv[2] || *end != '\0' || !(seconds > 0) || seconds > 86400) return Usage();
            timeoutMilliseconds = static_cast<int>(seconds * 1000);
            if (timeoutMilliseconds < 1) timeoutMilliseconds = 1;
        } else {
            return Usage();
        }
        argv += 2;
        argc -= 2;
    }
    if (argc != 7) return Usage();
    const char* address = argv[1];
    const char* user = argv[2];
    const char* password = argv[3];
    const char* operation = argv[4];
    const char* first = argv[5];
    const char* second = argv[6];
    if (std::strcmp(operation, "get") != 0 && std::strcmp(operation, "put") != 0 &&
        std::strcmp(operation, "list") != 0)
        return Usage();

    FtpConnection connection;
    connection.SetTimeout(timeoutMilliseconds);
    connection.SetTlsOptions(tls);
    FtpResult step = connection.Connect(address);
    if (!step) return Fail(step, "connecting");
    int status = 0;
    if (!(step = connection.Login(user, password))) {
        status = Fail(step, "logging in");
    } else {
        connection.SetMode(kFtpPassive);
        connection.SetUsePeerAddress(true);
        if (std::strcmp(operation, "get") == 0) {
            const int got = GetReplacing(connection, first, second, &step);
            if (got == 0) status = Fail(step, "get");
            if (got < 0) status = 1;
        } else if (std::strcmp(operation, "put") == 0) {
            if (!(step = connection.Upload(first, second, 'I'))) status = Fail(step, "put");
        } else {
            // Like the Remote view: change to the folder, list it, go back to the top.
            if (!(step = connection.ChangeFolder(first)))
                status = Fail(step, "changing folder");
            else if (!(step = connection.ListToFile(second)))
                status = Fail(step, "list");
        }
    }
    if (status == 0) (void)connection.Quit();
    return status;
}
