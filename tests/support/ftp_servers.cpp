/*
 * Runs one real FTP server process per object and fills the folder it serves. Start makes two
 * temporary folders, then Launch hands them to the launcher for the chosen kind and keeps the
 * process id and port it reports. The port links the calls: it is 0 until a launch reports one and
 * is reused from then on, which lets Restart come back at the same address. A failed launch shows
 * in ok_ and skipReason_.
 */
#include "tests/support/ftp_servers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/ftp_server_launch.h"

namespace fs = std::filesystem;

namespace {

std::string MakeTempFolder(const char* stem) {
    // mkdtemp overwrites the six X in place, so base must be writable and afterwards holds the
    // real folder name. An empty answer means failure.
    std::string base = (fs::temp_directory_path() / stem).string() + "-XXXXXX";
    if (!mkdtemp(base.data())) return {};
    return base;
}

// Gives a new path below the root, and each folder on the way, the root's owner.
void OwnLikeRoot(const std::string& root, const fs::path& path) {
    struct stat st {};
    if (stat(root.c_str(), &st) != 0) return;
    std::error_code ec;
    // With root /tmp/r and path /tmp/r/a/b.txt, rel is a/b.txt: the loop changes /tmp/r/a first
    // and then /tmp/r/a/b.txt, never the root itself.
    fs::path rel = fs::relative(path, root, ec);
    fs::path at = root;
    for (const auto& part : rel) {
        at /= part;
        if (lchown(at.c_str(), st.st_uid, st.st_gid) != 0) return;
    }
}

}  // namespace

using namespace ftp_test_detail;

namespace {

LaunchResult LaunchOnce(FtpServerKind kind, const FtpServerOptions& options,
                        const std::string& root, const std::string& work, int port) {
    switch (kind) {
        case FtpServerKind::Pyftpdlib:
            return LaunchPyftpdlib(options, root, work, port);
        case FtpServerKind::Vsftpd:
            return LaunchVsftpd(options, root, work, port);
        case FtpServerKind::Proftpd:
            return LaunchProftpd(options, root, work, port);
        case FtpServerKind::PureFtpd:
            return LaunchPureFtpd(options, root, work, port);
    }
    return {};
}

}  // namespace

const char* FtpTestServer::KindName(FtpServerKind kind) {
    switch (kind) {
        case FtpServerKind::Pyftpdlib:
            return "pyftpdlib";
        case FtpServerKind::Vsftpd:
            return "vsftpd";
        case FtpServerKind::Proftpd:
            return "proftpd";
        case FtpServerKind::PureFtpd:
            return "pure-ftpd";
    }
    return "unknown";
}

std::string FtpTestServer::hostAndPort() const {
    return (options_.ipv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(port_);
}

std::string FtpTestServer::PutFile(const std::string& relative, const std::string& content) const {
    fs::path p = fs::path(root_) / relative;
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before its owner changes. An existing file is replaced.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
    OwnLikeRoot(root_, p);
    return p.string();
}

std::string FtpTestServer::MakeFolder(const std::string& relative) const {
    fs::path p = fs::path(root_) / relative;
    std::error_code ec;
    fs::create_directories(p, ec);
    OwnLikeRoot(root_, p);
    return p.string();
}

std::unique_ptr<FtpTestServer> FtpTestServer::Start(FtpServerKind kind,
                                                    const FtpServerOptions& options) {
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<FtpTestServer> server(new FtpTestServer());
    server->kind_ = kind;
    server->options_ = options;
    // One unset bound replaces both: a low port of 50000 with a high port of 0 gives the default
    // range, not a mix of the two.
    if (server->options_.passivePortLow <= 0 || server->options_.passivePortHigh <= 0) {
        // Above the kernel's ephemeral range: the servers find a free passive port at once
        // instead of searching, which keeps them fast under connection churn.
        server->options_.passivePortLow = kDefaultPassiveLow;
        server->options_.passivePortHigh = kDefaultPassiveHigh;
    }
    server->root_ = MakeTempFolder("brisvane-ftp-root");
    server->workFolder_ = MakeTempFolder("brisvane-ftp-work");
    // If just one folder was made, the destructor still removes it, as it tests each name
    // separately.
    if (server->root_.empty() || server->workFolder_.empty()) {
        server->skipReason_ = std::string(KindName(kind)) + ": cannot make temporary folders";
        return server;
    }
    server->ok_ = server->Launch();
    return server;
}

FtpTestServer::~FtpTestServer() {
    // The server goes before its folders, since its root, configuration and logs are in them.
    Stop();
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
    if (!workFolder_.empty()) fs::remove_all(workFolder_, ec);
}

void FtpTestServer::Stop() {
    KillGroup(pid_);
    // Without this reset, a second Stop, such as the destructor's, would pass on an old id that
    // may belong to another process by then. The port and folders stay for Restart.
    pid_ = -1;
}

bool FtpTestServer::Restart() {
    Stop();
    ok_ = Launch();
    return ok_;
}

bool FtpTestServer::Launch() {
    // A port picked as free may be taken before the server binds it: pick again. A restart on
    // its old port waits a little between tries: killed session processes of the old server may
    // still be closing their sockets on it.
    const int attempts = port_ == 0 ? 3 : 5;
    LaunchResult r;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0 && port_ != 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // A failed try can leave a process behind, as when it never greeted, so it is ended before
        // r is overwritten and its id lost. port_ does not change inside the loop: on a first
        // start each try passes 0 and gets a newly picked port.
        KillGroup(r.pid);
        r = LaunchOnce(kind_, options_, root_, workFolder_, port_);
        if (r.error.empty()) break;
    }
    pid_ = r.pid;
    // Kept even when every try failed, so a later Restart aims at this port and gets five tries
    // with pauses.
    if (r.port > 0) port_ = r.port;
    if (r.error.empty()) {
        skipReason_.clear();
        return true;
    }
    KillGroup(pid_);
    pid_ = -1;
    skipReason_ = std::string(KindName(kind_)) + " not available: " + r.error;
    return false;
}
