#pragma once
// Inside the FTP test-server harness: one launcher per server kind and the process and
// socket helpers they share. Tests use tests/support/ftp_servers.h only.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/ftp_servers.h"

namespace ftp_test_detail {

constexpr int kDefaultPassiveLow = 61000;
constexpr int kDefaultPassiveHigh = 65000;

struct LaunchResult {
    pid_t pid = -1;
    int port = 0;
    std::string error;  // empty when the server answers with its greeting
};

// Each starts its server on `port` (0: a free one), serving `root` to options.user, with
// configuration and logs in `work`.
LaunchResult LaunchPyftpdlib(const FtpServerOptions& options, const std::string& root,
                             const std::string& work, int port);
LaunchResult LaunchVsftpd(const FtpServerOptions& options, const std::string& root,
                          const std::string& work, int port);
LaunchResult LaunchProftpd(const FtpServerOptions& options, const std::string& root,
                           const std::string& work, int port);
LaunchResult LaunchPureFtpd(const FtpServerOptions& options, const std::string& root,
                            const std::string& work, int port);

int FreeLocalPort();
// Starts argv[0] (a full path) in a process group of its own, stdin from /dev/null, stderr
// (and stdout unless stdoutRead is given) appended to logPath.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& logPath, int* stdoutRead,
            std::string* error);
void KillGroup(pid_t pid);
bool HasExited(pid_t pid, std::string* how);
std::string ReadLineWithin(int fd, std::chrono::milliseconds limit);
// Waits (bounded) until the server at 127.0.0.1:port sends its "220" greeting.
bool WaitForGreeting(pid_t pid, int port, std::string* error, bool ipv6 = false);
std::string LogTail(const std::string& path);
bool WriteTextFile(const std::string& path, const std::string& text);
// Runs a program to its end (bounded) and answers its standard output; ok false on failure.
std::string RunCapture(const std::vector<std::string>& argv, const std::string& logPath, bool* ok);
// A crypt(3) SHA-512 hash of the password, for the servers' private user files.
std::string PasswordHash(const std::string& password, const std::string& logPath);
// /etc/passwd less the lines of the given account names, for a private copy that a server in
// its own mount namespace sees in place of the system's.
std::string SystemAccountsWithout(const std::vector<std::string>& names);
// Where scripts/setup-ftp-servers unpacks vsftpd, proftpd and pure-ftpd.
std::string InstallFolder();

}  // namespace ftp_test_detail
