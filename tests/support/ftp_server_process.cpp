// Process and socket helpers of the FTP test-server harness.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/ftp_server_launch.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);

}  // namespace

namespace ftp_test_detail {

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The port is not
// held after the return, so it is meant for use straight away. 0 means failure.
int FreeLocalPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& logPath, int* stdoutRead,
            std::string* error) {
    // On success the caller owns the read end put in *stdoutRead and has to reap the pid. A
    // program that cannot be run is no error here: the child exits with 127, which shows only when
    // its exit status is read.
    int pipeFds[2] = {-1, -1};
    if (stdoutRead && pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (logFd < 0) {
        *error = "cannot open " + logPath + ": " + std::strerror(errno);
        if (stdoutRead) close(pipeFds[0]), close(pipeFds[1]);
        return -1;
    }
    std::vector<char*> args;
    // Built before the fork, because the child may not allocate memory. The pointers borrow argv's
    // strings, so argv must stay unchanged until the exec.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t parent = getpid();

    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        setpgid(0, 0);
        // The server goes when the test program goes, even when it crashes.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Covers a parent that died before prctl took effect: no signal would come for that, but
        // the child has a new parent by then.
        if (getppid() != parent) _exit(127);
        int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, 0);
        // The copies made by dup2 do not carry the close-on-exec flag, so descriptors 1 and 2
        // survive the exec while the originals close.
        dup2(stdoutRead ? pipeFds[1] : logFd, 1);
        dup2(logFd, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    // The close calls may overwrite errno, which the fork message needs.
    int saved = errno;
    close(logFd);
    // With this write end left open, a reader would never see the end of the child's output.
    if (stdoutRead) close(pipeFds[1]);
    if (pid < 0) {
        *error = std::string("fork: ") + std::strerror(saved);
        if (stdoutRead) close(pipeFds[0]);
        return -1;
    }
    setpgid(pid, pid);  // also from here, so Stop never races the child's own call
    if (stdoutRead) *stdoutRead = pipeFds[0];
    return pid;
}

namespace {

// Parent of every process, from /proc.
std::vector<std::pair<pid_t, pid_t>> ProcessParents() {
    std::vector<std::pair<pid_t, pid_t>> parents;
    DIR* proc = opendir("/proc");
    if (!proc) return parents;
    while (dirent* d = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(d->d_name, &end, 10);
        if (pid <= 0 || *end) continue;
        std::string path = std::string("/proc/") + d->d_name + "/stat";
        FILE* f = fopen(path.c_str(), "r");
        // A process may end between the listing and the open; it is simply left out.
        if (!f) continue;
        char buf[512];
        size_t n = fread(buf, 1, sizeof buf - 1, f);
        fclose(f);
        buf[n] = 0;
        // "pid (command) state ppid ...": the command may hold blanks and brackets.
        const char* close = std::strrchr(buf, ')');
        char state = 0;
        int ppid = 0;
        // Reading starts after the last closing bracket: "12 (a) b) S 7" gives the state S and the
        // parent 7, where starting after the first one would fail.
        if (close && std::sscanf(close + 1, " %c %d", &state, &ppid) == 2)
            parents.emplace_back(static_cast<pid_t>(pid), static_cast<pid_t>(ppid));
    }
    closedir(proc);
    return parents;
}

// Alive and not a zombie (a zombie has let go of its sockets).
bool IsAlive(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return false;
    char buf[512];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    const char* close = std::strrchr(buf, ')');
    char state = 0;
    return close && std::sscanf(close + 1, " %c", &state) == 1 && state != 'Z' && state != 'X';
}

// The process and all its descendants.
std::vector<pid_t> ProcessTree(pid_t root) {
    std::vector<pid_t> tree = {root};
    const auto parents = ProcessParents();
    // The list grows while it is walked, so children of children are found too: with 11 under 10
    // and 12 under 11, root 10 gives 10, 11, 12. An index stays valid when push_back moves the
    // storage.
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, ppid] : parents)
            if (ppid == tree[i] && std::find(tree.begin(), tree.end(), pid) == tree.end())
                tree.push_back(pid);
    return tree;
}

}  // namespace

void KillGroup(pid_t pid) {
    // pid must be an unreaped child that leads its own group, as Spawn makes it. With 0 the group
    // kill below would hit the caller's own group.
    if (pid <= 0) return;
    // Session processes may leave the group (and keep the listening socket open): stop the
    // whole tree first, so that nothing forks or is orphaned while it is collected, then kill.
    std::vector<pid_t> tree;
    // Ends when two rounds in a row count the same number of processes. A tree that does not grow
    // takes two rounds, since the first compares with an empty list.
    for (int round = 0; round < 5; ++round) {
        std::vector<pid_t> now = ProcessTree(pid);
        for (pid_t p : now) kill(p, SIGSTOP);
        if (now.size() == tree.size()) break;
        tree = std::move(now);
    }
    // The group call reaches members that the list missed, the loop those that left the group.
    // SIGKILL also ends a stopped process.
    kill(-pid, SIGKILL);
    for (pid_t p : tree) kill(p, SIGKILL);
    int status = 0;
    // Reaps the server itself, trying again when a signal interrupts the wait. Its descendants are
    // not children of this program, so they are watched through /proc instead.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Orphaned session processes die on their own time and hold the listening socket until
    // then: wait (bounded) until each is gone or a zombie, so that a restart can bind the port.
    auto deadline = Clock::now() + std::chrono::seconds(5);
    for (pid_t p : tree) {
        // pid has been reaped, so its number may already belong to another process. One deadline
        // serves the whole tree.
        while (p != pid && IsAlive(p) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool HasExited(pid_t pid, std::string* how) {
    int status = 0;
    // WNOHANG answers 0 while the process runs. An exit is also reaped here, so only the first
    // call after it returns true; later ones get an error from waitpid and return false.
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r != pid) return false;
    if (WIFEXITED(status))
        *how = "exited with status " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        *how = "was killed by signal " + std::to_string(WTERMSIG(status));
    else
        *how = "stopped";
    return true;
}

std::string ReadLineWithin(int fd, std::chrono::milliseconds limit) {
    std::string line;
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, POLLIN, 0};
        // The cut to whole milliseconds would turn the last fraction into 0 and make the loop
        // spin; the extra one prevents that.
        int r = poll(&p, 1, static_cast<int>(left.count()) + 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char c;
        // One byte at a time, so that nothing behind the line break is taken from the descriptor.
        // At the limit or the end of input the part read so far is returned.
        ssize_t n = read(fd, &c, 1);
        if (n <= 0) break;
        if (c == '\n') return line;
        line.push_back(c);
    }
    return line;
}

namespace {

// Reads one whole reply (a "220-" continuation runs until "220 ") within the deadline.
bool ReadGreeting(int fd, Clock::time_point deadline, std::string* reply) {
    // Kept across reads, since a line may arrive in pieces.
    std::string line;
    while (Clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left.count()) + 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buf[512];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                reply->append(line + "\n");
                // "220-Welcome" has a dash in the fourth place, so the loop reads on; "220 Ready"
                // has a blank there and ends the reply.
                if (line.size() >= 4 && line[3] == ' ' && line.compare(0, 3, "220") == 0)
                    return true;
                if (line.size() >= 4 && line[3] == ' ') return false;  // 421 and friends
                line.clear();
            } else if (buf[i] != '\r') {
                line.push_back(buf[i]);
            }
        }
    }
    return false;
}

}  // namespace

bool WaitForGreeting(pid_t pid, int port, std::string* error, bool ipv6) {
    auto deadline = Clock::now() + kStartTimeout;
    std::string lastProblem = "no answer";
    while (Clock::now() < deadline) {
        std::string how;
        // Asked in each round, so that a server that stops during its start is reported at once
        // and not after the full time-out. This also reaps it, and the pid is then no longer the
        // caller's to kill.
        if (HasExited(pid, &how)) {
            *error = "the server " + how;
            return false;
        }
        int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            *error = std::string("socket: ") + std::strerror(errno);
            return false;
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in6 addr6{};
        addr6.sin6_family = AF_INET6;
        addr6.sin6_port = htons(static_cast<uint16_t>(port));
        addr6.sin6_addr = in6addr_loopback;
        const int connected = ipv6 ? connect(fd, reinterpret_cast<sockaddr*>(&addr6), sizeof addr6)
                                   : connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        if (connected == 0) {
            std::string reply;
            bool good = ReadGreeting(fd, deadline, &reply);
            static const char kQuit[] = "QUIT\r\n";
            // MSG_NOSIGNAL keeps a server that has already hung up from raising SIGPIPE, which by
            // default would end the test program.
            send(fd, kQuit, sizeof kQuit - 1, MSG_NOSIGNAL);
            close(fd);
            if (good) return true;
            lastProblem = reply.empty() ? "connected but no greeting" : "greeting: " + reply;
        } else {
            // A refused connection is normal while the server is still starting. It is kept only
            // as the reason to show if the time runs out.
            lastProblem = std::string("connect: ") + std::strerror(errno);
            close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *error = std::string("no FTP greeting on ") + (ipv6 ? "[::1]:" : "127.0.0.1:") +
             std::to_string(port) + " within " + std::to_string(kStartTimeout.count()) + " s (" +
             lastProblem + ")";
    return false;
}

std::string LogTail(const std::string& path) {
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        fclose(f);
    }
    if (text.size() > 600) text = "..." + text.substr(text.size() - 600);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool good = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose writes out what is still buffered and can fail on its own, so it runs whatever fwrite
    // gave, and both must succeed.
    return fclose(f) == 0 && good;
}

std::string RunCapture(const std::vector<std::string>& argv, const std::string& logPath, bool* ok) {
    *ok = false;
    std::string error;
    int out = -1;
    pid_t pid = Spawn(argv, logPath, &out, &error);
    if (pid < 0) return {};
    std::string text;
    auto deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        pollfd p{out, POLLIN, 0};
        int r = poll(&p, 1, 100);
        if (r < 0 && errno != EINTR) break;
        if (r <= 0) continue;
        char buf[1024];
        ssize_t n = read(out, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    close(out);
    // Bounds the wait below: a program still running at the deadline dies by the signal, and ok
    // stays false.
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return text;
}

std::string PasswordHash(const std::string& password, const std::string& logPath) {
    bool ok = false;
    // The password goes in as an argument of its own, so no character in it needs quoting. The
    // fixed salt gives the same hash for the same password.
    std::string hash = RunCapture(
        {"/usr/bin/python3", "-W", "ignore", "-c",
         "import crypt, sys; print(crypt.crypt(sys.argv[1], '$6$brisvanetest'))", password},
        logPath, &ok);
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
    // A failed run and any output that is not a SHA-512 hash both become the empty string.
    return ok && hash.rfind("$6$", 0) == 0 ? hash : std::string();
}

std::string SystemAccountsWithout(const std::vector<std::string>& names) {
    std::string system;
    if (FILE* f = fopen("/etc/passwd", "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) system.append(buf, n);
        fclose(f);
    }
    std::string kept;
    for (size_t at = 0; at < system.size();) {
        size_t end = system.find('\n', at);
        // A last line without a line break is read too, and gets one if it is kept.
        if (end == std::string::npos) end = system.size();
        const std::string line = system.substr(at, end - at);
        at = end + 1;
        bool drop = false;
        // The colon makes the whole name match: "ftp" drops the line "ftp:x:..." but keeps
        // "ftpuser:x:...".
        for (const std::string& name : names) drop = drop || line.rfind(name + ":", 0) == 0;
        if (!drop) kept += line + "\n";
    }
    return kept;
}

std::string InstallFolder() {
    const char* env = std::getenv("BRISVANE_FTP_SERVERS_DIR");
    // A variable set to nothing counts as not set.
    return env && *env ? env : "/opt/brisvane-ftp-servers";
}

}  // namespace ftp_test_detail
