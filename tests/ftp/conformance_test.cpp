// The FTP client against real servers: pyftpdlib, vsftpd, proftpd and pure-ftpd, each started on
// a free 127.0.0.1 port. A kind that cannot be started here is skipped with the reason.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ftp/ftp_client.h"
#include "ftp/listing_parser.h"
#include "tests/support/ftp_servers.h"
#include "tests/support/ftp_test_session.h"
#include "tests/support/temp_folder.h"

namespace {

// A bare control connection, enough to see that a server greets and accepts the login the
// harness promised, independent of the client under test.
class RawSession {
public:
    // A failed connect leaves fd_ at -1, which connected(), Exchange() and the destructor all
    // test. The restart test uses this to see that nothing listens on the port any more.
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
        // An empty command sends nothing and only reads, which is how the greeting is fetched,
        // since the server sends it unasked.
        if (!command.empty()) {
            std::string line = command + "\r\n";
            // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it
            // SIGPIPE would end the whole test program.
            if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
                return {};
        }
        std::string line;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            // Waits up to 10 seconds for each byte, not for the whole reply, so a silent server
            // gives "" instead of a hang.
            if (poll(&p, 1, 10000) <= 0) return {};
            char c;
            // Reading single bytes stops exactly at the end of the reply, so nothing that belongs
            // to the next Exchange() is taken and lost.
            if (recv(fd_, &c, 1, 0) != 1) return {};
            if (c == '\r') continue;
            if (c != '\n') {
                line.push_back(c);
                continue;
            }
            // A final line has a digit first and a blank after the three-digit code. "230-Welcome"
            // is passed over because of its hyphen, while "230 Logged in" ends the reply.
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
    // Each test starts its own server, so files left by one test are not seen by the next.
    // Skipping here also keeps the test body from running, so the tests can use server_ without
    // checking it again.
    void SetUp() override {
        server_ = FtpTestServer::Start(GetParam());
        if (!server_->ok()) GTEST_SKIP() << server_->skipReason();
    }
    std::unique_ptr<FtpTestServer> server_;
};

// GoogleTest accepts only letters, digits and underscores in parameter names, so a name such as
// "pure-ftpd" becomes "pure_ftpd".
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
        // Image type is set before SIZE because the size a server reports depends on the transfer
        // type, and some servers refuse SIZE in ASCII mode.
        EXPECT_EQ(s.Exchange("TYPE I").substr(0, 3), "200");
        EXPECT_EQ(s.Exchange("SIZE /probe.txt"), "213 5");
        EXPECT_EQ(s.Exchange("QUIT").substr(0, 3), "221");
    }
    RawSession s(server_->port());
    ASSERT_TRUE(s.connected());
    // The greeting must be read first. Otherwise it would be taken as the answer to USER, and each
    // later reply would be matched to the wrong command.
    s.Exchange("");
    s.Exchange("USER " + server_->user());
    // The prefix makes the password differ from the real one whatever that is. A refusal must be a
    // permanent 5xx reply.
    EXPECT_EQ(s.Exchange("PASS wrong-" + server_->password()).substr(0, 1), "5");
}

struct Listed {
    std::string name;
    bool folder = false;
    bool file = false;
    // -1 means that the listing gave no size, which keeps it apart from an empty file's 0.
    int64_t size = -1;
};

// Lists a server folder through the client and the listing parser, as the Remote view does.
std::vector<Listed> List(TestFtpSession& c, const TempFolder& local,
                         const std::string& remotePath) {
    std::vector<Listed> entries;
    const std::string path = local.path() + "/listing.txt";
    // A failed listing gives an empty result, which the callers notice when Find() returns null.
    // Note() takes the client's result first, so that Reply() can show what the server said.
    if (!c.Note(c->ListToFile(path.c_str(), remotePath))) return entries;
    std::istringstream lines(TempFolder::ReadFile(path));
    std::string line;
    // One clock reading serves all lines, so every entry is judged against the same moment.
    const ListingClock clock = CurrentListingClock();
    while (std::getline(lines, line)) {
        // getline removes the line end, but the parser is given lines as they stand in the file.
        // The name can then include that newline, so it is taken off again below.
        line += '\n';
        ListingEntry e;
        // A line the parser does not accept as an entry is skipped and does not fail the listing.
        if (!ParseListingLine(&e, line.data(), static_cast<int>(line.size()), clock)) continue;
        std::string name(e.nameText, e.nameLength);
        if (!name.empty() && name.back() == '\n') name.pop_back();
        entries.push_back({name, e.isFolder != 0, e.isFile != 0, e.sizeKind ? e.sizeWide : -1});
    }
    return entries;
}

// The pointer leads into the caller's vector, so the vector must be kept in a variable while the
// result is used. Callers check for null before they read through it.
const Listed* Find(const std::vector<Listed>& entries, const std::string& name) {
    for (const Listed& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

// Gives 40 rounds of all 256 byte values plus 4 line end bytes, 10244 in all. NUL and 0xFF are
// among them, so a transfer that treats data as text shows up as a difference.
std::string AllBytes() {
    std::string bytes;
    for (int round = 0; round < 40; ++round)
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes + "\r\n\n\r";  // line ends must pass untouched in image mode
}

TEST_P(ServerKindTest, LoginListPutGetFoldersRenameDeleteAndQuit) {
    TempFolder local;
    TestFtpSession c(*server_);
    ASSERT_TRUE(c.ok()) << c.Reply();

    const std::string content = AllBytes();
    const std::string upload = local.WriteFile("up.bin", content);
    ASSERT_TRUE(c.Note(c->Upload(upload.c_str(), "/put.bin", 'I', 0))) << c.Reply();
    // The file is read from the server's folder on disk and not through the client. An upload
    // error that the download happened to reverse would otherwise go unseen.
    EXPECT_EQ(TempFolder::ReadFile(server_->root() + "/put.bin"), content);

    ASSERT_TRUE(c.Note(c->MakeFolder("/made"))) << c.Reply();
    // The blank in the name checks that the listing parser keeps the whole name and does not stop
    // at the first word.
    server_->PutFile("made/inner name.txt", "inner");
    ASSERT_TRUE(c.Note(c->ChangeFolder("/made"))) << c.Reply();
    auto inner = List(c, local, "");
    ASSERT_NE(Find(inner, "inner name.txt"), nullptr);
    EXPECT_EQ(Find(inner, "inner name.txt")->size, 5);
    ASSERT_TRUE(c.Note(c->ChangeFolder("/"))) << c.Reply();

    auto top = List(c, local, "");
    const Listed* put = Find(top, "put.bin");
    ASSERT_NE(put, nullptr);
    EXPECT_TRUE(put->file);
    EXPECT_FALSE(put->folder);
    EXPECT_EQ(put->size, static_cast<int64_t>(content.size()));
    const Listed* made = Find(top, "made");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->folder);

    const std::string download = local.path() + "/down.bin";
    ASSERT_TRUE(c.Note(c->Download(download.c_str(), "/put.bin", 'I', 0))) << c.Reply();
    EXPECT_EQ(TempFolder::ReadFile(download), content);

    // The target lies in another folder, so this checks a move and not only a new name.
    ASSERT_TRUE(c.Note(c->Rename("/put.bin", "/made/moved.bin"))) << c.Reply();
    EXPECT_FALSE(std::filesystem::exists(server_->root() + "/put.bin"));
    EXPECT_EQ(TempFolder::ReadFile(server_->root() + "/made/moved.bin"), content);

    // A folder that still holds files cannot go; emptied, it can.
    EXPECT_FALSE(c.Note(c->RemoveFolder("/made")));
    EXPECT_EQ(c.Reply().substr(0, 1), "5");
    ASSERT_TRUE(c.Note(c->DeleteFile("/made/moved.bin"))) << c.Reply();
    ASSERT_TRUE(c.Note(c->DeleteFile("/made/inner name.txt"))) << c.Reply();
    ASSERT_TRUE(c.Note(c->RemoveFolder("/made"))) << c.Reply();
    EXPECT_FALSE(std::filesystem::exists(server_->root() + "/made"));

    // Quit() must report success and also leave the client disconnected.
    EXPECT_EQ(c.Note(c->Quit()), 1) << c.Reply();
    EXPECT_FALSE(c->connected());
}

TEST_P(ServerKindTest, FailuresCarryTheServersReply) {
    TempFolder local;
    {
        // TestFtpSession logs in by itself with the harness's own login, so a refused password
        // needs a plain FtpConnection.
        FtpConnection h;
        const FtpResult greeted = h.Connect(server_->hostAndPort());
        ASSERT_TRUE(greeted) << greeted.message;
        const FtpResult refused = h.Login(server_->user(), "not-the-password");
        EXPECT_FALSE(refused);
        // The message has to begin with the server's own reply, code included, and not with a text
        // made up by the client.
        EXPECT_EQ(refused.message.substr(0, 1), "5");
        (void)h.Quit();
    }
    TestFtpSession c(*server_);
    ASSERT_TRUE(c.ok()) << c.Reply();
    const std::string target = local.path() + "/never.bin";
    EXPECT_FALSE(c.Note(c->Download(target.c_str(), "/no-such-file", 'I', 0)));
    EXPECT_EQ(c.Reply().substr(0, 1), "5");
    EXPECT_FALSE(c.Note(c->ChangeFolder("/no-such-folder")));
    EXPECT_EQ(c.Reply().substr(0, 1), "5");
    EXPECT_FALSE(c.Note(c->DeleteFile("/no-such-file")));
    // The connection stays usable after refusals.
    EXPECT_TRUE(c.Note(c->Command("NOOP"))) << c.Reply();
}

TEST_P(ServerKindTest, ActiveModeTransfersAndListing) {
    TempFolder local;
    // In active mode the server opens the data connection to the client, so the upload, the
    // download and the listing here each need the client to listen.
    TestFtpSession c(*server_, kFtpActive);
    ASSERT_TRUE(c.ok()) << c.Reply();
    const std::string content = AllBytes();
    const std::string upload = local.WriteFile("up.bin", content);
    ASSERT_TRUE(c.Note(c->Upload(upload.c_str(), "/active.bin", 'I', 0))) << c.Reply();
    const std::string download = local.path() + "/down.bin";
    ASSERT_TRUE(c.Note(c->Download(download.c_str(), "/active.bin", 'I', 0))) << c.Reply();
    EXPECT_EQ(TempFolder::ReadFile(download), content);
    auto top = List(c, local, "");
    ASSERT_NE(Find(top, "active.bin"), nullptr);
    EXPECT_EQ(Find(top, "active.bin")->size, static_cast<int64_t>(content.size()));
}

TEST_P(ServerKindTest, ResumedDownloadAppendsTheRest) {
    TempFolder local;
    TestFtpSession c(*server_);
    ASSERT_TRUE(c.ok()) << c.Reply();
    server_->PutFile("whole.txt", "0123456789abcdef");
    const std::string part = local.WriteFile("part.txt", "0123456");
    // The offset equals the 7 bytes already in part.txt. The server sends "789abcdef" from there,
    // and those 9 bytes are appended to make the full 16. A client that truncated the file first
    // would leave only the tail.
    ASSERT_TRUE(c.Note(c->Download(part.c_str(), "/whole.txt", 'I', 7))) << c.Reply();
    EXPECT_EQ(TempFolder::ReadFile(part), "0123456789abcdef");
}

// Copies within one server go between two control connections (one listens, one connects).
TEST_P(ServerKindTest, CopyBetweenTwoConnectionsOfOneServer) {
    server_->PutFile("source.bin", AllBytes());
    TestFtpSession from(*server_), to(*server_);
    // Both sessions must be logged in before the copy. Both replies are printed because either
    // side may be the one that refused.
    ASSERT_TRUE(from.ok() && to.ok()) << from.Reply() << to.Reply();
    const int result = from.Copy(to, "/source.bin", "/copy.bin", 'I', true);
    ASSERT_EQ(result, 1) << from.Reply() << to.Reply();
    EXPECT_EQ(TempFolder::ReadFile(server_->root() + "/copy.bin"), AllBytes());
}

// allowAnonymous lets "anonymous" look at the root but change nothing.
TEST_P(ServerKindTest, AnonymousLoginsMayLookButNotChange) {
    FtpServerOptions options;
    options.allowAnonymous = true;
    // This server runs beside the fixture's own, which does not have the anonymous option. SetUp()
    // checked only that other one, so this one needs its own skip.
    auto server = FtpTestServer::Start(GetParam(), options);
    if (!server->ok()) GTEST_SKIP() << server->skipReason();
    server->PutFile("public.txt", "public");
    RawSession s(server->port());
    ASSERT_TRUE(s.connected());
    EXPECT_EQ(s.Exchange("").substr(0, 3), "220");
    const std::string user = s.Exchange("USER anonymous");
    // A server may ask for a password with 331 or let the anonymous user in at once, so PASS is
    // sent only when asked for.
    if (user.compare(0, 3, "331") == 0) {
        EXPECT_EQ(s.Exchange("PASS guest@").substr(0, 3), "230");
    }
    EXPECT_EQ(s.Exchange("TYPE I").substr(0, 3), "200");
    EXPECT_EQ(s.Exchange("SIZE /public.txt"), "213 6");
    EXPECT_EQ(s.Exchange("MKD /not-allowed").substr(0, 1), "5");
    // The refusal is checked on disk as well as in the reply, so a server that answers 5xx but
    // still makes the folder would fail.
    EXPECT_FALSE(std::filesystem::exists(server->root() + "/not-allowed"));
}

// Stop drops open sessions too (tests of a broken connection rely on it); Restart serves the
// same root on the same port.
TEST_P(ServerKindTest, StopDropsSessionsAndRestartComesBackOnTheSamePort) {
    const int port = server_->port();
    EXPECT_EQ(server_->hostAndPort(), "127.0.0.1:" + std::to_string(port));
    server_->PutFile("kept.txt", "kept");
    TestFtpSession c(*server_);
    ASSERT_TRUE(c.ok()) << c.Reply();

    server_->Stop();
    // The session opened before Stop() must now fail, and the new connection tried next must be
    // refused.
    EXPECT_FALSE(c.Note(c->Command("NOOP")));
    EXPECT_FALSE(RawSession(port).connected());

    ASSERT_TRUE(server_->Restart()) << server_->skipReason();
    EXPECT_EQ(server_->port(), port);
    // A new session is needed because the old one's connection does not come back with the server.
    // The file written before Stop() is still there, since the root folder is kept.
    TestFtpSession again(*server_);
    ASSERT_TRUE(again.ok()) << again.Reply();
    TempFolder local;
    const std::string copy = local.path() + "/kept.txt";
    ASSERT_TRUE(again.Note(again->Download(copy.c_str(), "/kept.txt", 'I', 0))) << again.Reply();
    EXPECT_EQ(TempFolder::ReadFile(copy), "kept");
}

// Runs each test above once per server kind, with KindLabel supplying the last part of the test
// name.
INSTANTIATE_TEST_SUITE_P(Servers, ServerKindTest,
                         ::testing::Values(FtpServerKind::Pyftpdlib, FtpServerKind::Vsftpd,
                                           FtpServerKind::Proftpd, FtpServerKind::PureFtpd),
                         KindLabel);

}  // namespace
