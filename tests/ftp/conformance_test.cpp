// The FTP client against real servers: pyftpdlib, vsftpd, proftpd and pure-ftpd, each started on
// a free 127.0.0.1 port. A kind that cannot be started here is skipped with the reason.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "tests/support/ftp_servers.h"

namespace {

// A bare control connection, enough to see that a server greets and accepts the login the
// harness promised, independent of the client under test.
class RawSession {
public:
    explicit RawSession(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RawSession() {
        if (fd_ >= 0) close(fd_);
    }
    bool connected() const { return fd_ >= 0; }

    // Sends one command (or nothing) and answers the final line of the reply, "" on failure.
    std::string Exchange(const std::string& command) {
        if (fd_ < 0) return {};
        if (!command.empty()) {
            std::string line = command + "\r\n";
            if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
                return {};
        }
        std::string line;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) return {};
            char c;
            if (recv(fd_, &c, 1, 0) != 1) return {};
            if (c == '\r') continue;
            if (c != '\n') {
                line.push_back(c);
                continue;
            }
            if (line.size() >= 4 && line[3] == ' ' && isdigit(static_cast<unsigned char>(line[0])))
                return line;
            line.clear();
        }
    }

private:
    int fd_ = -1;
};

class ServerKindTest : public ::testing::TestWithParam<FtpServerKind> {
protected:
    void SetUp() override {
        server_ = FtpTestServer::Start(GetParam());
        if (!server_->ok()) GTEST_SKIP() << server_->skipReason();
    }
    std::unique_ptr<FtpTestServer> server_;
};

std::string KindLabel(const ::testing::TestParamInfo<FtpServerKind>& info) {
    std::string name = FtpTestServer::KindName(info.param);
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

TEST_P(ServerKindTest, HarnessServerGreetsAndAcceptsItsLoginOnly) {
    {
        server_->PutFile("probe.txt", "12345");
        RawSession s(server_->port());
        ASSERT_TRUE(s.connected());
        EXPECT_EQ(s.Exchange("").substr(0, 3), "220");
        EXPECT_EQ(s.Exchange("USER " + server_->user()).substr(0, 3), "331");
        EXPECT_EQ(s.Exchange("PASS " + server_->password()).substr(0, 3), "230");
        // The login sees the harness's root folder as "/".
        EXPECT_EQ(s.Exchange("PWD").substr(0, 8), "257 \"/\" ");
        EXPECT_EQ(s.Exchange("TYPE I").substr(0, 3), "200");
        EXPECT_EQ(s.Exchange("SIZE /probe.txt"), "213 5");
        EXPECT_EQ(s.Exchange("QUIT").substr(0, 3), "221");
    }
    RawSession s(server_->port());
    ASSERT_TRUE(s.connected());
    s.Exchange("");
    s.Exchange("USER " + server_->user());
    EXPECT_EQ(s.Exchange("PASS wrong-" + server_->password()).substr(0, 1), "5");
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerKindTest,
                         ::testing::Values(FtpServerKind::Pyftpdlib, FtpServerKind::Vsftpd,
                                           FtpServerKind::Proftpd, FtpServerKind::PureFtpd),
                         KindLabel);

TEST(FtpTestServerHarness, StopDropsTheServerAndRestartBringsItBackOnTheSamePort) {
    auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib);
    if (!server->ok()) GTEST_SKIP() << server->skipReason();
    const int port = server->port();
    EXPECT_EQ(server->hostAndPort(), "127.0.0.1:" + std::to_string(port));

    server->Stop();
    EXPECT_FALSE(RawSession(port).connected());

    ASSERT_TRUE(server->Restart()) << server->skipReason();
    EXPECT_EQ(server->port(), port);
    RawSession s(port);
    ASSERT_TRUE(s.connected());
    EXPECT_EQ(s.Exchange("").substr(0, 3), "220");
}

}  // namespace
