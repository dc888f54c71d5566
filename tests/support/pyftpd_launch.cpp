/*
 * Starts a Python FTP server script as a child process and hands back its pid and port. The
 * options become command-line switches, the line the script prints tells the port it took, and a
 * greeting check then confirms that it answers. Failures are reported through the result's error
 * text, with the tail of a log added where there is one. The pid stays in the result when a step
 * after the start fails.
 */
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/ftp_server_launch.h"

namespace ftp_test_detail {

LaunchResult LaunchPyftpdlib(const FtpServerOptions& options, const std::string& root,
                             const std::string& work, int port) {
    LaunchResult r;
    // Debian's interpreter: the python3 on PATH may be another one without pyftpdlib.
    const std::string python = "/usr/bin/python3";
    if (access(python.c_str(), X_OK) != 0) {
        r.error = python + " is missing";
        return r;
    }
    std::string log = work + "/pyftpdlib.log";
    std::vector<std::string> argv = {
        python,           BRISVANE_SOURCE_DIR "/tests/support/pyftpd_server.py",
        "--root",         root,
        "--user",         options.user,
        "--password",     options.password,
        "--port",         std::to_string(port),
        "--passive-low",  std::to_string(options.passivePortLow),
        "--passive-high", std::to_string(options.passivePortHigh),
        "--log",          log};
    // The switch is passed only for a value above 0, so 0 leaves the download whole.
    if (options.cutFirstDownloadAt > 0)
        argv.insert(argv.end(),
                    {"--cut-first-download", std::to_string(options.cutFirstDownloadAt)});
    if (options.refuseRestart) argv.push_back("--refuse-rest");
    if (options.cutFirstUploadAfter > 0)
        argv.insert(argv.end(),
                    {"--cut-first-upload", std::to_string(options.cutFirstUploadAfter)});
    if (options.refuseFirstUpload) argv.push_back("--refuse-first-upload");
    if (options.refuseRestartedUpload) argv.push_back("--refuse-restarted-upload");
    if (!options.refuseRename.empty())
        argv.insert(argv.end(), {"--refuse-rename", options.refuseRename});
    if (options.allowAnonymous) argv.push_back("--anonymous");
    if (options.ipv6) argv.insert(argv.end(), {"--host", "::1"});
    if (!options.tlsCertificate.empty())
        argv.insert(argv.end(),
                    {"--tls-cert", options.tlsCertificate, "--tls-key", options.tlsKey});
    int out = -1;
    r.pid = Spawn(argv, work + "/pyftpdlib.out", &out, &r.error);
    if (r.pid < 0) return r;
    std::string line = ReadLineWithin(out, std::chrono::seconds(10));
    close(out);
    // A line of another form becomes the error text itself, so the caller sees what the launcher
    // printed in place of a port.
    if (line.rfind("PORT ", 0) != 0) {
        std::string tail = LogTail(work + "/pyftpdlib.out");
        r.error = line.empty() ? "no port line from the launcher" : line;
        if (!tail.empty()) r.error += " (" + tail + ")";
        return r;
    }
    // The number starts after the five characters of "PORT ": "PORT 2121" gives 2121. Callers must
    // use r.port, since the port argument is only what was asked for.
    r.port = std::atoi(line.c_str() + 5);
    if (!WaitForGreeting(r.pid, r.port, &r.error, options.ipv6)) r.error += " " + LogTail(log);
    return r;
}

}  // namespace ftp_test_detail
