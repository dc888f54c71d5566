/*
 * Plays a scripted FTP server against a client under test. One thread accepts control connections
 * and gives each a session thread, which reads command lines, lets the TLS handling take its own
 * commands first, refuses some others by itself and lets each remaining line take the next step
 * from a queue shared by all sessions. Script, record and flags are shared with the test's thread
 * under one mutex, and a condition variable announces changes. A wake pipe that is written once
 * and never read ends the socket waits, so that the destructor can join the threads before it
 * closes anything they use.
 */
#include "tests/support/scripted_ftp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Sends all of text, in TLS when ssl is not null.
bool SendAll(int fd, SSL* ssl, const std::string& text) {
    if (!ssl) {
        size_t sent = 0;
        while (sent < text.size()) {
            // send may take only part of the text, so each round goes on from the first unsent
            // byte. MSG_NOSIGNAL turns writing to a connection the client has closed into an error
            // return; without it SIGPIPE could end the whole test process.
            ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    size_t sent = 0;
    // Empty text skips the loop and counts as sent, so SSL_write is not called with a length of 0.
    while (sent < text.size()) {
        const int n = SSL_write(ssl, text.data() + sent, static_cast<int>(text.size() - sent));
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// One receive, in TLS when ssl is not null: bytes read, 0 at the end, -1 on failure.
ssize_t ReceiveSome(int fd, SSL* ssl, char* buffer, size_t size) {
    if (!ssl) return recv(fd, buffer, size, 0);
    const int n = SSL_read(ssl, buffer, static_cast<int>(size));
    if (n > 0) return n;
    // Only a close_notify from the client counts as the end of the stream. A TCP close without one
    // gives -1, so a receiving step does not count it as a proper close.
    return SSL_get_error(ssl, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

// Waits until fd is readable or the wake pipe fires; false on wake-up or error.
bool WaitReadable(int fd, int wake, int timeoutMs = -1) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    int r;
    do {
        // An interrupted poll starts again with the full timeout. The default of -1 waits without
        // limit.
        r = poll(p, 2, timeoutMs);
    } while (r < 0 && errno == EINTR);
    // A timeout gives false as well. The wake pipe wins even when fd is readable too, and as its
    // byte stays in the pipe, later waits in every session also return at once.
    if (r <= 0 || (p[1].revents & POLLIN)) return false;
    return true;
}

}  // namespace

void CommandLog::Add(std::string entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
}

std::vector<std::string> CommandLog::Entries() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The caller gets a copy made under the lock, so it can walk the entries while sessions go on
    // adding.
    return entries_;
}

ScriptedFtpServer::ScriptedFtpServer(std::string greeting, std::string name,
                                     std::shared_ptr<CommandLog> log)
    : greeting_(std::move(greeting)), name_(std::move(name)), log_(std::move(log)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    // The zero port in addr lets the kernel pick a free one, and getsockname then reads which it
    // was. If one of these calls fails, port_ stays 0 and no thread starts.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        std::perror("scripted server");
        return;
    }
    port_ = ntohs(addr.sin_port);
    if (pipe2(wake_, O_CLOEXEC) != 0) return;
    // The thread starts last because Run uses the listener and the wake pipe at once.
    thread_ = std::thread([this] { Run(); });
}

ScriptedFtpServer::~ScriptedFtpServer() {
    // One byte is enough for all threads, because nobody reads it out of the pipe.
    if (wake_[1] >= 0) {
        char c = 'x';
        (void)!write(wake_[1], &c, 1);
    }
    // Run joins the session threads before it returns, so after this join nothing uses the
    // descriptors or the TLS context, and they can be released.
    if (thread_.joinable()) thread_.join();
    for (int fd : {listener_, wake_[0], wake_[1]})
        if (fd >= 0) close(fd);
    SSL_CTX_free(tlsContext_);
}

ScriptedFtpServer& ScriptedFtpServer::ServeTls(const std::string& certificateFile,
                                               const std::string& keyFile) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // The new context is loaded completely before it is put in place. On failure the server keeps
    // what it had before, and only stderr tells of it.
    if (!context || SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        std::fprintf(stderr, "scripted server: cannot use %s and %s for TLS\n",
                     certificateFile.c_str(), keyFile.c_str());
        SSL_CTX_free(context);
        return *this;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A second call replaces the earlier context. SSL_CTX_free accepts null, so the first call
    // needs no special case.
    SSL_CTX_free(tlsContext_);
    tlsContext_ = context;
    servingTls_ = true;
    return *this;
}

void ScriptedFtpServer::StopServingTls() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The context stays, so sessions already in TLS go on and their PBSZ and PROT are still
    // answered. Only a new "AUTH TLS" falls through to Serve, which refuses it unless ScriptTls()
    // was called.
    servingTls_ = false;
}

std::string ScriptedFtpServer::address() const {
    return "127.0.0.1:" + std::to_string(port_);
}

ScriptedFtpServer& ScriptedFtpServer::Add(ScriptStep step) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Steps may also be added while sessions run. A command that arrives before its step was added
    // gets the 502 reply instead.
    steps_.push_back(std::move(step));
    return *this;
}

ScriptedFtpServer& ScriptedFtpServer::Reply(std::string text) {
    // The braces fill kind, text, data and finalText in that order; fields that a kind does not
    // use stay empty.
    return Add({ScriptStep::Kind::Reply, std::move(text), {}, {}});
}
ScriptedFtpServer& ScriptedFtpServer::Passive(std::string host) {
    return Add({ScriptStep::Kind::Passive, std::move(host), {}, {}});
}
ScriptedFtpServer& ScriptedFtpServer::ExtendedPassive() {
    return Add({ScriptStep::Kind::ExtendedPassive, {}, {}, {}});
}
ScriptedFtpServer& ScriptedFtpServer::ScriptExtended() {
    std::lock_guard<std::mutex> lock(mutex_);
    scriptExtended_ = true;
    return *this;
}

ScriptedFtpServer& ScriptedFtpServer::ScriptTls() {
    std::lock_guard<std::mutex> lock(mutex_);
    scriptTls_ = true;
    return *this;
}
int ScriptedFtpServer::ExtendedRefused() {
    std::lock_guard<std::mutex> lock(mutex_);
    return extendedRefused_;
}
ScriptedFtpServer& ScriptedFtpServer::SendData(std::string text, std::string data,
                                               std::string finalText) {
    return Add(
        {ScriptStep::Kind::SendData, std::move(text), std::move(data), std::move(finalText)});
}
ScriptedFtpServer& ScriptedFtpServer::SendDataUnended(std::string text, std::string data,
                                                      std::string finalText) {
    return Add({ScriptStep::Kind::SendDataUnended, std::move(text), std::move(data),
                std::move(finalText)});
}
ScriptedFtpServer& ScriptedFtpServer::ReceiveData(std::string text, std::string finalText) {
    return Add({ScriptStep::Kind::ReceiveData, std::move(text), {}, std::move(finalText)});
}
ScriptedFtpServer& ScriptedFtpServer::AcceptAndDrop(std::string text, std::string finalText) {
    return Add({ScriptStep::Kind::AcceptAndDrop, std::move(text), {}, std::move(finalText)});
}
ScriptedFtpServer& ScriptedFtpServer::Delayed(std::string text, std::string finalText) {
    return Add({ScriptStep::Kind::Delayed, std::move(text), {}, std::move(finalText)});
}
ScriptedFtpServer& ScriptedFtpServer::Gated(std::string text) {
    return Add({ScriptStep::Kind::Gated, std::move(text), {}, {}});
}
void ScriptedFtpServer::OpenGate() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The gate never closes again: opening it before the Gated step is reached lets that step
        // through without a wait, and later Gated steps as well.
        gateOpen_ = true;
    }
    changed_.notify_all();
}
ScriptedFtpServer& ScriptedFtpServer::Silence() {
    return Add({ScriptStep::Kind::Silence, {}, {}, {}});
}
ScriptedFtpServer& ScriptedFtpServer::Close(std::string text) {
    return Add({ScriptStep::Kind::Close, std::move(text), {}, {}});
}
ScriptedFtpServer& ScriptedFtpServer::ResetData(std::string text, std::string data,
                                                std::string finalText) {
    return Add(
        {ScriptStep::Kind::ResetData, std::move(text), std::move(data), std::move(finalText)});
}
ScriptedFtpServer& ScriptedFtpServer::DropControl(std::string text, std::string data) {
    return Add({ScriptStep::Kind::DropControl, std::move(text), std::move(data), {}});
}
ScriptedFtpServer& ScriptedFtpServer::SendEndless(std::string text, std::string data,
                                                  std::string finalText) {
    return Add(
        {ScriptStep::Kind::SendEndless, std::move(text), std::move(data), std::move(finalText)});
}

ScriptedFtpServer& ScriptedFtpServer::Die(std::string text, std::string data) {
    return Add({ScriptStep::Kind::Die, std::move(text), std::move(data), {}});
}

ScriptedFtpServer& ScriptedFtpServer::AcceptAndIgnore(std::string text) {
    return Add({ScriptStep::Kind::AcceptAndIgnore, std::move(text), {}, {}});
}

ScriptedFtpServer& ScriptedFtpServer::ReplyEndless(std::string text) {
    return Add({ScriptStep::Kind::ReplyEndless, std::move(text), {}, {}});
}

std::vector<std::string> ScriptedFtpServer::Commands() {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

std::string ScriptedFtpServer::Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

int ScriptedFtpServer::DataClosedByClient() {
    std::lock_guard<std::mutex> lock(mutex_);
    return dataClosedByClient_;
}

int ScriptedFtpServer::Connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

bool ScriptedFtpServer::WaitForCommands(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The end of a session cuts the wait short, so the count is checked once more afterwards. With
    // n = 3 and a session that ended after two commands, the result is false without waiting the
    // full 10 s. Commands that Serve refuses by itself do not count.
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
        return commands_.size() >= n || sessionOver_;
    }) && commands_.size() >= n;
}

bool ScriptedFtpServer::ScriptDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A step leaves the queue when its command arrives, so this can be true while the last step is
    // still being carried out.
    return steps_.empty();
}

void ScriptedFtpServer::Run() {
    for (;;) {
        if (!WaitReadable(listener_, wake_[0])) break;
        int control = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept only costs this round; the loop goes back to waiting.
        if (control < 0) continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++connections_;
            // The flag is shared by all connections: each accept clears it and the end of each
            // session sets it, so the latest of these events decides.
            sessionOver_ = false;
        }
        sessions_.emplace_back([this, control] { RunSession(control); });
    }
    // Finished session threads stay in the list until here; none is joined earlier.
    for (std::thread& session : sessions_) session.join();
}

void ScriptedFtpServer::RunSession(int control) {
    Session session;
    session.control.fd = control;
    Serve(session);
    // No close_notify is sent here, so a TLS client sees the control connection end without one.
    // SSL_free accepts null, which covers plain sessions.
    SSL_free(session.control.ssl);
    close(control);
    // Closes a listener that a passive step opened and no transfer used.
    CloseData(session);
    if (session.heldData >= 0) {
        // Held open after the control connection went, until the client gives it up.
        char buffer[4096];
        // The 10 s limit applies to each wait, so a client that keeps sending keeps the connection
        // open longer.
        while (WaitReadable(session.heldData, wake_[0], 10000) &&
               recv(session.heldData, buffer, sizeof buffer, 0) > 0) {
        }
        close(session.heldData);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set only after a held data connection is gone, so WaitForCommands does not take a
        // DropControl session as over while the client still has its data connection.
        sessionOver_ = true;
    }
    changed_.notify_all();
}

bool ScriptedFtpServer::ReadCommand(Link& control, std::string& pending, std::string& line) {
    for (;;) {
        size_t lf = pending.find('\n');
        if (lf != std::string::npos) {
            // What follows the line feed stays in pending for the next call, so commands sent
            // together come out one by one: "USER a\r\nPASS b\r\n" gives "USER a" and leaves "PASS
            // b\r\n". A bare line feed ends a line too.
            line = pending.substr(0, lf);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pending.erase(0, lf + 1);
            return true;
        }
        // Bytes that TLS already decrypted never make the socket readable.
        const bool buffered = control.ssl && SSL_pending(control.ssl) > 0;
        if (!buffered && !WaitReadable(control.fd, wake_[0])) return false;
        char buffer[4096];
        ssize_t n = ReceiveSome(control.fd, control.ssl, buffer, sizeof buffer);
        // An unfinished line left in pending when the connection ends is dropped.
        if (n <= 0) return false;
        pending.append(buffer, static_cast<size_t>(n));
    }
}

bool ScriptedFtpServer::ServeTlsCommand(Session& session, const std::string& line) {
    SSL_CTX* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!tlsContext_ ||
            (line != "AUTH TLS" && line.rfind("PBSZ ", 0) != 0 && line.rfind("PROT ", 0) != 0))
            return false;
        // Returning false records nothing here and leaves the line to Serve.
        if (line == "AUTH TLS" && !servingTls_) return false;
        context = tlsContext_;
        // These lines go into commands_ only; the shared CommandLog gets no entry for them.
        commands_.push_back(line);
    }
    changed_.notify_all();
    Link& control = session.control;
    if (line == "AUTH TLS") {
        // This reply must still go in the clear, as the client starts its handshake only after
        // reading it. control.ssl is set after the handshake has succeeded, and from then on reads
        // and replies use TLS.
        if (!SendAll(control.fd, control.ssl, "234 AUTH TLS successful\r\n")) return true;
        SSL* ssl = SSL_new(context);
        if (!ssl || SSL_set_fd(ssl, control.fd) != 1 || SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            shutdown(control.fd, SHUT_RDWR);  // the session ends at the next read
            return true;
        }
        control.ssl = ssl;
    } else if (line.rfind("PBSZ ", 0) == 0) {
        SendAll(control.fd, control.ssl, "200 PBSZ=0\r\n");
    } else {
        // Any level other than P, such as "PROT C", turns protection off again for the data
        // connections that follow.
        session.protectData = line == "PROT P";
        SendAll(control.fd, control.ssl, "200 Protection level set\r\n");
    }
    return true;
}

int ScriptedFtpServer::OpenDataConnection(Session& session) {
    // A waiting passive listener wins over an address from PORT. It serves one connection and is
    // then closed, so each passive transfer needs its own passive step. When the wait fails, the
    // listener stays open for CloseData.
    if (session.passiveListener >= 0) {
        if (!WaitReadable(session.passiveListener, wake_[0], 10000)) return -1;
        int fd = accept4(session.passiveListener, nullptr, nullptr, SOCK_CLOEXEC);
        close(session.passiveListener);
        session.passiveListener = -1;
        return fd;
    }
    unsigned h1, h2, h3, h4, p1, p2;
    if (std::sscanf(session.portAddress.c_str(), "%u,%u,%u,%u,%u,%u", &h1, &h2, &h3, &h4, &p1,
                    &p2) != 6)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(h1 << 24 | h2 << 16 | h3 << 8 | h4);
    addr.sin_port = htons(static_cast<uint16_t>(p1 << 8 | p2));
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

ScriptedFtpServer::Link ScriptedFtpServer::OpenDataLink(Session& session) {
    Link data;
    data.fd = OpenDataConnection(session);
    if (data.fd < 0 || !session.protectData) return data;
    SSL_CTX* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        context = tlsContext_;
    }
    SSL* ssl = context ? SSL_new(context) : nullptr;
    // The server takes the accepting side of the handshake even when it opened the TCP connection
    // itself after PORT. On failure fd goes back to -1, so callers need to check only that.
    if (!ssl || SSL_set_fd(ssl, data.fd) != 1 || SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        close(data.fd);
        data.fd = -1;
        return data;
    }
    data.ssl = ssl;
    return data;
}

void ScriptedFtpServer::CloseDataLink(Link& data, bool closeNotify) {
    if (data.fd < 0) return;
    // Leaving close_notify out makes the TLS stream look cut off to the client, which is what
    // SendDataUnended is for.
    if (data.ssl && closeNotify) SSL_shutdown(data.ssl);
    // The end of the stream, then the client's close: closing over unread bytes would reset
    // the connection instead.
    shutdown(data.fd, SHUT_WR);
    char buffer[4096];
    // The raw recv is enough even for TLS, since the bytes are thrown away without being
    // decrypted.
    while (WaitReadable(data.fd, wake_[0], 10000) && recv(data.fd, buffer, sizeof buffer, 0) > 0) {
    }
    SSL_free(data.ssl);
    data.ssl = nullptr;
    close(data.fd);
    data.fd = -1;
}

void ScriptedFtpServer::CloseData(Session& session) {
    if (session.passiveListener >= 0) close(session.passiveListener);
    // The -1 makes a second call harmless; both a new passive step and the end of the session come
    // here. A held data connection is not touched.
    session.passiveListener = -1;
}

void ScriptedFtpServer::Serve(Session& session) {
    Link& link = session.control;
    const int control = link.fd;
    // Control replies go in TLS once the session speaks it.
    auto SendText = [&link](int fd, const std::string& text) {
        // link.ssl is read at each call, so replies switch to TLS right after the handshake. Any
        // descriptor other than the control connection's is written in the clear.
        return SendAll(fd, fd == link.fd ? link.ssl : nullptr, text);
    };
    if (!SendText(control, greeting_)) return;
    std::string pending, line;
    while (ReadCommand(link, pending, line)) {
        // TLS commands handled there use up no step of the script.
        if (ServeTlsCommand(session, line)) continue;
        ScriptStep step;
        bool scripted = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!scriptExtended_ && (line == "EPSV" || line.rfind("EPRT ", 0) == 0)) {
                ++extendedRefused_;
                // The lock is released before sending, so a client that does not read cannot block
                // the test's calls into this object.
                lock.unlock();
                SendText(control, "500 Command not understood.\r\n");
                continue;
            }
            // A scripted server offers no TLS: places that use TLS where it is offered go on
            // in plain FTP, and scripts need not spell out the refusal. Likewise a server
            // without FEAT (listings then go by LIST), unless scripted.
            if ((!scriptTls_ && line == "AUTH TLS") || (!scriptExtended_ && line == "FEAT")) {
                lock.unlock();
                SendText(control, "500 Command not understood.\r\n");
                continue;
            }
            // Recording the command and taking its step happen under one lock, so with several
            // connections the order of the record is also the order in which steps were given out.
            commands_.push_back(line);
            if (!steps_.empty()) {
                step = std::move(steps_.front());
                steps_.pop_front();
                scripted = true;
            }
        }
        // Logged before the reply goes out, so a client that has the reply can count on its
        // command being in the log.
        if (log_) log_->Add(name_.empty() ? line : name_ + ":" + line);
        changed_.notify_all();
        // The address is kept whether or not the script has a step for the PORT command.
        if (line.rfind("PORT ", 0) == 0) session.portAddress = line.substr(5);
        if (!scripted) {
            SendText(control, "502 not in the script\r\n");
            continue;
        }
        switch (step.kind) {
            case ScriptStep::Kind::Reply:
                SendText(control, step.text);
                break;
            case ScriptStep::Kind::ExtendedPassive:
            case ScriptStep::Kind::Passive: {
                // Drops the listener of an earlier passive step that no transfer used.
                CloseData(session);
                session.passiveListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in addr{};
                addr.sin_family = AF_INET;
                addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                socklen_t length = sizeof addr;
                bind(session.passiveListener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
                // The socket must listen before its port is announced, because the client may
                // connect right after the reply. The kernel then holds the connection until a
                // transfer step accepts it.
                listen(session.passiveListener, 1);
                getsockname(session.passiveListener, reinterpret_cast<sockaddr*>(&addr), &length);
                const int port = ntohs(addr.sin_port);
                if (step.kind == ScriptStep::Kind::ExtendedPassive) {
                    SendText(control, "229 Entering Extended Passive Mode (|||" +
                                          std::to_string(port) + "|)\r\n");
                    break;
                }
                // The port goes out as two bytes: 50000 becomes 195,80, as 195 * 256 + 80 = 50000.
                SendText(control, "227 Entering Passive Mode (" + step.text + "," +
                                      std::to_string(port >> 8) + "," +
                                      std::to_string(port & 0xFF) + ").\r\n");
                break;
            }
            case ScriptStep::Kind::SendData:
            case ScriptStep::Kind::SendDataUnended:
            case ScriptStep::Kind::ReceiveData:
            case ScriptStep::Kind::AcceptAndDrop: {
                SendText(control, step.text);
                const bool sending = step.kind == ScriptStep::Kind::SendData ||
                                     step.kind == ScriptStep::Kind::SendDataUnended;
                Link data = OpenDataLink(session);
                // Without a data connection finalText is not sent, and the session goes on with
                // the next command.
                if (data.fd < 0) break;
                // In the clear the data connection is closed at once, without waiting for the
                // client, so SendData and SendDataUnended behave the same here.
                if (sending && !data.ssl) {
                    SendText(data.fd, step.data);
                    close(data.fd);
                    SendText(control, step.finalText);
                    break;
                }
                if (sending) {
                    SendAll(data.fd, data.ssl, step.data);
                } else {
                    std::string got;
                    char buffer[4096];
                    // n is 0 after the loop only when the client ended the stream. A timeout or
                    // wake-up leaves -1 or the size of the last read, and the close is then not
                    // counted.
                    ssize_t n = -1;
                    while ((data.ssl && SSL_pending(data.ssl) > 0) ||
                           WaitReadable(data.fd, wake_[0], 10000)) {
                        n = ReceiveSome(data.fd, data.ssl, buffer, sizeof buffer);
                        if (n <= 0) break;
                        got.append(buffer, static_cast<size_t>(n));
                    }
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (n == 0) ++dataClosedByClient_;
                    // AcceptAndDrop reads the bytes too, but does not keep them.
                    if (step.kind == ScriptStep::Kind::ReceiveData) received_ += got;
                }
                if (data.ssl)
                    CloseDataLink(data, step.kind != ScriptStep::Kind::SendDataUnended);
                else
                    close(data.fd);
                SendText(control, step.finalText);
                break;
            }
            case ScriptStep::Kind::ResetData: {
                SendText(control, step.text);
                int data = OpenDataConnection(session);
                if (data < 0) break;
                SendText(data, step.data);
                // Let the bytes reach the client before the reset overtakes them.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // Lingering switched on with a time of 0 makes close send a reset instead of the
                // normal end of the stream.
                const linger reset{1, 0};
                setsockopt(data, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                close(data);
                SendText(control, step.finalText);
                break;
            }
            case ScriptStep::Kind::DropControl: {
                SendText(control, step.text);
                session.heldData = OpenDataConnection(session);
                if (session.heldData >= 0) SendText(session.heldData, step.data);
                // Returning lets RunSession close the control connection first and only then wait
                // on the held data connection.
                return;
            }
            case ScriptStep::Kind::SendEndless: {
                SendText(control, step.text);
                int data = OpenDataConnection(session);
                if (data < 0) break;
                // Ends when a send fails, normally because the client closed. The data must not be
                // empty, since sending nothing succeeds every time; the same holds for the text of
                // ReplyEndless below.
                while (SendText(data, step.data)) {
                }
                close(data);
                SendText(control, step.finalText);
                break;
            }
            case ScriptStep::Kind::AcceptAndIgnore: {
                SendText(control, step.text);
                int data = OpenDataConnection(session);
                // Watches the control connection, not the data connection. A command that ends the
                // wait is left unread, and ReadCommand picks it up for the next step.
                WaitReadable(control, wake_[0], 10000);
                if (data >= 0) close(data);
                break;
            }
            case ScriptStep::Kind::ReplyEndless:
                while (SendText(control, step.text)) {
                }
                return;
            case ScriptStep::Kind::Die: {
                SendText(control, step.text);
                int data = OpenDataConnection(session);
                if (data >= 0) SendText(data, step.data);
                // Gives the client time to receive the text and data before the resets.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const linger reset{1, 0};
                for (int fd : {data, control}) {
                    if (fd < 0) continue;
                    // The option stays with the socket, so the control connection is reset too
                    // when RunSession closes it after the return.
                    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                    shutdown(fd, SHUT_RD);
                }
                if (data >= 0) close(data);
                return;  // the control connection is closed (reset) by the caller
            }
            case ScriptStep::Kind::Delayed:
                SendText(control, step.text);
                // Without the pause TCP could deliver both texts to the client in one read.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                SendText(control, step.finalText);
                break;
            case ScriptStep::Kind::Gated: {
                std::unique_lock<std::mutex> lock(mutex_);
                // Waiting releases mutex_, so OpenGate can set the flag meanwhile. After 10 s the
                // text is sent even if the gate is still shut. The wake pipe does not cut this
                // wait short.
                changed_.wait_for(lock, std::chrono::seconds(10), [&] { return gateOpen_; });
                lock.unlock();
                SendText(control, step.text);
                break;
            }
            case ScriptStep::Kind::Silence:
                // The command is recorded and its step used up; the session then reads on.
                break;
            case ScriptStep::Kind::Close:
                if (!step.text.empty()) SendText(control, step.text);
                return;
        }
    }
}
