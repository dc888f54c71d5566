// The FTP client against a scripted server: the exact replies that real servers do not give.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ftp/ftp_client.h"
#include "platform/diagnostics.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/temp_folder.h"

namespace {

using Commands = std::vector<std::string>;

const char kRefusal[] = "invalid character (CR, LF or NUL) in command.\n";
const char kOverlong[] = "The server sent a reply line too long to read.\n";

class FtpEdge : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(CreateFtpConnection(&slot_), nullptr); }
    void TearDown() override {
        if (slot_ && slot_->socketHandle > 0) QuitServer(&slot_, 1);
        FreeFtpConnection(&slot_);
    }
    FtpHandle handle() { return &slot_; }
    std::string Reply() {
        const char* r = GetLastReply(&slot_);
        return r ? r : "(null)";
    }
    void Connect(ScriptedFtpServer& server) {
        ASSERT_EQ(ConnectToServer(handle(), server.address().c_str()), 1) << Reply();
    }

    FtpChannel* slot_ = nullptr;
    TempFolder folder_;
};

// --- control connection -------------------------------------------------------------------

struct GreetingCase {
    const char* greeting;
    int result;
    const char* response;
};

TEST_F(FtpEdge, GreetingLinesAndLineEnds) {
    const GreetingCase cases[] = {
        {"220-first\r\n220-second\r\n220 last\r\n", 1, "220 last\n"},
        // Only the same code with a blank ends a multi-line reply.
        {"220-open\r\n221 not yet\r\n220x no\r\n220 done\n", 1, "220 done\n"},
        {"220 lf only\n", 1, "220 lf only\n"},
        {"220 crlf\r\n", 1, "220 crlf\n"},
        {"220 cr inside\rx\r\n", 1, "220 cr inside\rx\n"},
        {"421 too many users\r\n", 0, "421 too many users\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.greeting);
        ScriptedFtpServer server(c.greeting);
        EXPECT_EQ(ConnectToServer(handle(), server.address().c_str()), c.result);
        EXPECT_EQ(Reply(), c.response);
        EXPECT_EQ(slot_->socketHandle > 0, c.result == 1);
        if (c.result) QuitServer(handle(), 1);
    }
}

TEST_F(FtpEdge, AddressForms) {
    ScriptedFtpServer server;
    const std::string port = std::to_string(server.port());
    // Only the low 16 bits of the port count; a name is resolved.
    for (const std::string& address :
         {server.address(), "localhost:" + port,
          "127.0.0.1:" + std::to_string(server.port() + 65536), "127.0.0.1:" + port + "abc"}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(ConnectToServer(handle(), address.c_str()), 1) << Reply();
        QuitServer(handle(), 1);
    }
    EXPECT_EQ(ConnectToServer(handle(), "127.0.0.1:x21"), 0);
    EXPECT_EQ(Reply(), "unable to get port number.\n");
    EXPECT_EQ(ConnectToServer(handle(), "127.0.0.1:"), 0);
    EXPECT_EQ(Reply(), "unable to get port number.\n");
}

TEST_F(FtpEdge, ConnectFailures) {
    int closedPort;
    {
        ScriptedFtpServer gone;
        closedPort = gone.port();
    }
    std::string diagnostics;
    SetDiagnosticsHook([&](const std::string& text) { diagnostics += text; });
    EXPECT_EQ(ConnectToServer(handle(), ("127.0.0.1:" + std::to_string(closedPort)).c_str()), 0);
    EXPECT_EQ(Reply(), "unable to connect to server.\n");
    EXPECT_EQ(ConnectToServer(handle(), "127.0.0.1:port"), 0);
    SetDiagnosticsHook({});
    EXPECT_EQ(diagnostics, "FTP:: connect\nFTP:: getservbyname\n");

    // A server that hangs up without a greeting: no stale text, no socket left.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
    std::thread hangUp([&] { close(accept(listener, nullptr, nullptr)); });
    EXPECT_EQ(
        ConnectToServer(handle(), ("127.0.0.1:" + std::to_string(ntohs(addr.sin_port))).c_str()),
        0);
    hangUp.join();
    close(listener);
    EXPECT_EQ(Reply(), "error: no anwser from server\n");
    EXPECT_EQ(slot_->socketHandle, 0);
}

TEST_F(FtpEdge, OverlongReplyLineIsDroppedAndKeepsTheConversationInStep) {
    ScriptedFtpServer server;
    server.Reply("200-" + std::string(kFtpResponseSize, 'x') + "\r\n200 end of the long reply\r\n")
        .Reply("500 " + std::string(kFtpResponseSize + 100, 'y') + "\r\n")
        .Reply("200 next\r\n");
    Connect(server);
    // No continuation lines are awaited even though the line had a hyphen.
    EXPECT_EQ(SendSimpleCommand(handle(), "NOOP"), 0);
    EXPECT_EQ(Reply(), kOverlong);
    EXPECT_EQ(SendSimpleCommand(handle(), "NOOP"), 1);  // reads "200 end of ..."
    EXPECT_EQ(Reply(), "200 end of the long reply\n");
    EXPECT_EQ(SendSimpleCommand(handle(), "NOOP"), 0);
    EXPECT_EQ(Reply(), kOverlong);
    EXPECT_EQ(SendSimpleCommand(handle(), "NOOP"), 1);
    EXPECT_EQ(Reply(), "200 next\n");
}

TEST_F(FtpEdge, ReadBufferedLineBlanksControlLinesLongerThanTheOutput) {
    ScriptedFtpServer server("220 " + std::string(20, 'g') + "\r\n");
    ASSERT_EQ(ConnectToServer(handle(), server.address().c_str()), 1);
    server.Reply("200 abcdefghijk\r\n");
    ASSERT_EQ(send(slot_->socketHandle, "NOOP\r\n", 6, MSG_NOSIGNAL), 6);
    char out[8];
    EXPECT_EQ(ReadBufferedLine(handle(), out, 0, slot_), 0);
    EXPECT_EQ(ReadBufferedLine(handle(), out, sizeof out, slot_), 7);  // too long: empty
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ReadBufferedLine(handle(), out, sizeof out, slot_), 7);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ReadBufferedLine(handle(), out, sizeof out, slot_), 2);  // "k\r\n" as "k\n"
    EXPECT_STREQ(out, "k\n");
}

struct LoginCase {
    const char* name;
    std::vector<std::string> replies;
    int result;
    Commands commands;
    const char* response;
};

TEST_F(FtpEdge, Login) {
    const LoginCase cases[] = {
        {"password asked", {"331 pass\r\n", "230 in\r\n"}, 1, {"USER u", "PASS p"}, "230 in\n"},
        {"wrong password", {"331 pass\r\n", "530 no\r\n"}, 0, {"USER u", "PASS p"}, "530 no\n"},
        {"no password needed", {"230 welcome\r\n"}, 1, {"USER u"}, "230 welcome\n"},
        {"user refused", {"530 go away\r\n"}, 0, {"USER u"}, "530 go away\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtpServer server;
        for (const auto& r : c.replies) server.Reply(r);
        server.Reply("200 noop\r\n");
        Connect(server);
        EXPECT_EQ(LoginToServer(handle(), "u", "p"), c.result);
        EXPECT_EQ(Reply(), c.response);
        // The next command shows that nothing else was sent.
        SendSimpleCommand(handle(), "NOOP");
        Commands expected = c.commands;
        expected.push_back("NOOP");
        EXPECT_EQ(server.Commands(), expected);
        QuitServer(handle(), 1);
    }
}

// A login that cannot be sent fails before any traffic, with its own reason (never the
// greeting); a long one that can be sent goes whole.
TEST_F(FtpEdge, LoginRefusedWithoutTraffic) {
    ScriptedFtpServer server;
    server.Reply("200 noop\r\n").Reply("331 password\r\n").Reply("230 in\r\n");
    Connect(server);
    const std::string tooLong(kFtpMaxCommandText, 'n');
    const struct {
        std::string user, password;
        const char* reason;
    } refused[] = {
        {tooLong, "p", "The command is too long to send to the server.\n"},
        {"u", tooLong, "The command is too long to send to the server.\n"},
        {"u\r\nDELE x", "p", kRefusal},
        {"u", "p\nSITE x", kRefusal},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.user.substr(0, 20));
        EXPECT_EQ(LoginToServer(handle(), c.user.c_str(), c.password.c_str()), 0);
        EXPECT_EQ(Reply(), c.reason);
    }
    SendSimpleCommand(handle(), "NOOP");
    EXPECT_EQ(server.Commands(), Commands{"NOOP"});
    const std::string user(255, 'u'), password(255, 'p');
    EXPECT_EQ(LoginToServer(handle(), user.c_str(), password.c_str()), 1) << Reply();
    EXPECT_EQ(server.Commands(), (Commands{"NOOP", "USER " + user, "PASS " + password}));
}

TEST_F(FtpEdge, LoginOnAConnectionThatDropsIsNoSuccess) {
    // After a failed exchange the greeting (2xx) is still the last text; it must not count as a
    // "logged in without password" answer.
    ScriptedFtpServer server;
    server.Close();
    Connect(server);
    EXPECT_EQ(LoginToServer(handle(), "u", "p"), 0);
}

TEST_F(FtpEdge, QuitServer) {
    ScriptedFtpServer server;
    server.Silence().Reply("500 what\r\n");
    Connect(server);
    // Immediate: the server never answers, and the client does not wait.
    EXPECT_EQ(QuitServer(handle(), 1), 1);
    EXPECT_EQ(slot_->socketHandle, 0);
    EXPECT_TRUE(server.WaitForCommands(1));
    EXPECT_EQ(QuitServer(handle(), 1), 0);
    EXPECT_EQ(Reply(), "error: no anwser from server\n");

    Connect(server);                        // a quit record connects again
    EXPECT_EQ(QuitServer(handle(), 0), 0);  // refused, but closed all the same
    EXPECT_EQ(Reply(), "500 what\n");
    EXPECT_EQ(slot_->socketHandle, 0);
    EXPECT_EQ(QuitServer(handle(), 0), 0);
    EXPECT_EQ(Reply(), "error: no anwser from server\n");
    EXPECT_EQ(server.Commands(), (Commands{"QUIT", "QUIT"}));
}

TEST_F(FtpEdge, LastReplyOfFreshRecordsAndNoRecord) {
    EXPECT_EQ(Reply(), "");
    EXPECT_EQ(GetLastReply(nullptr), nullptr);
    FtpChannel* empty = nullptr;
    EXPECT_EQ(GetLastReply(&empty), nullptr);
    EXPECT_EQ(SendSimpleCommand(&empty, "NOOP"), 0);
    EXPECT_EQ(SendSimpleCommand(handle(), "NOOP"), 0);  // no socket yet
}

TEST_F(FtpEdge, ClosedPeerNeverRaisesSigpipe) {
    ScriptedFtpServer server;
    server.Close();
    Connect(server);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SendSimpleCommand(handle(), "NOOP"), 0);
    EXPECT_EQ(QuitServer(handle(), 0), 0);
}

// --- one-exchange commands ----------------------------------------------------------------

TEST_F(FtpEdge, CommandReplies) {
    ScriptedFtpServer server;
    server.Reply("257 \"/d\" created\r\n")
        .Reply("250 ok\r\n")
        .Reply("450 busy\r\n")
        .Reply("550 no such file\r\n")
        .Reply("350 ready\r\n")
        .Reply("553 not allowed\r\n")
        .Reply("350 ready\r\n")
        .Reply("250 renamed\r\n");
    Connect(server);
    EXPECT_EQ(MakeServerFolder(handle(), "/d"), 1);
    EXPECT_EQ(ChangeServerFolder(handle(), "/d"), 1);
    EXPECT_EQ(DeleteServerFile(handle(), "f"), 0);
    EXPECT_EQ(Reply(), "450 busy\n");
    EXPECT_EQ(RenameOnServer(handle(), "missing", "b"), 0);
    EXPECT_EQ(Reply(), "550 no such file\n");
    EXPECT_EQ(RenameOnServer(handle(), "a", "b"), 0);
    EXPECT_EQ(Reply(), "553 not allowed\n");
    EXPECT_EQ(RenameOnServer(handle(), "a", "c"), 1);
    EXPECT_EQ(server.Commands(), (Commands{"MKD /d", "CWD /d", "DELE f", "RNFR missing", "RNFR a",
                                           "RNTO b", "RNFR a", "RNTO c"}));
}

TEST_F(FtpEdge, ArgumentLengthLimits) {
    ScriptedFtpServer server;
    for (int i = 0; i < 16; ++i) server.Reply("350 go on\r\n");
    Connect(server);
    // Folder and file commands carry paths as long as the host allows, and no longer.
    const std::string folderFits(kFtpMaxFolderPath, 'b'), folderTooLong(kFtpMaxFolderPath + 1, 'c');
    const std::string fileFits(kFtpMaxFilePath, 'a'), fileTooLong(kFtpMaxFilePath + 1, 'b');
    EXPECT_EQ(SendSimpleCommand(handle(), "PREV"), 0);  // leaves "350 go on"
    struct {
        int (*op)(FtpHandle, const char*);
        const char* verb;
        const std::string& fits;
        const std::string& tooLong;
    } const table[] = {
        {MakeServerFolder, "MKD", folderFits, folderTooLong},
        {ChangeServerFolder, "CWD", folderFits, folderTooLong},
        {RemoveServerFolder, "RMD", folderFits, folderTooLong},
        {DeleteServerFile, "DELE", fileFits, fileTooLong},
    };
    Commands expected{"PREV"};
    for (const auto& row : table) {
        SCOPED_TRACE(row.verb);
        EXPECT_EQ(row.op(handle(), row.tooLong.c_str()), 0);
        EXPECT_EQ(Reply(), "Path too long.\n");  // its own reason, never the last reply
        row.op(handle(), row.fits.c_str());
        expected.push_back(std::string(row.verb) + " " + row.fits);
    }
    EXPECT_EQ(RenameOnServer(handle(), fileTooLong.c_str(), "x"), 0);
    EXPECT_EQ(RenameOnServer(handle(), "x", fileTooLong.c_str()), 0);
    EXPECT_EQ(Reply(), "Path too long.\n");
    (void)RenameOnServer(handle(), fileFits.c_str(), fileFits.c_str());
    expected.push_back("RNFR " + fileFits);
    expected.push_back("RNTO " + fileFits);
    // A command is sent whole or not at all: never cut to some shorter command.
    const std::string text300(300, 'z');
    SendSimpleCommand(handle(), text300.c_str());
    expected.push_back(text300);
    const std::string tooLong(kFtpMaxCommandText + 1, 'z');
    EXPECT_EQ(SendSimpleCommand(handle(), tooLong.c_str()), 0);
    EXPECT_EQ(Reply(), "The command is too long to send to the server.\n");
    EXPECT_EQ(server.Commands(), expected);
}

TEST_F(FtpEdge, LineBreaksInArgumentsAreRefusedBeforeAnyTraffic) {
    ScriptedFtpServer server;
    server.Reply("200 noop\r\n");
    Connect(server);
    const std::string local = folder_.WriteFile("up.txt", "data");
    const char* bad[] = {"a\r\nDELE b", "a\nDELE b", "a\rb"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        EXPECT_EQ(MakeServerFolder(handle(), name), 0);
        EXPECT_EQ(Reply(), kRefusal);
        EXPECT_EQ(ChangeServerFolder(handle(), name), 0);
        EXPECT_EQ(RemoveServerFolder(handle(), name), 0);
        EXPECT_EQ(DeleteServerFile(handle(), name), 0);
        EXPECT_EQ(RenameOnServer(handle(), name, "ok"), 0);
        EXPECT_EQ(RenameOnServer(handle(), "ok", name), 0);
        EXPECT_EQ(SendSimpleCommand(handle(), name), 0);
        EXPECT_EQ(DownloadFile(handle(), (folder_.path() + "/d").c_str(), name, 'I', 0), 0);
        EXPECT_EQ(UploadFile(handle(), local.c_str(), name, 'I', 0), 0);
        EXPECT_EQ(ListToFile(handle(), (folder_.path() + "/l").c_str(), name), 0);
        EXPECT_EQ(CopyBetweenServers(handle(), handle(), name, "ok", 'I', 0), 0);
        EXPECT_EQ(CopyBetweenServers(handle(), handle(), "ok", name, 'I', 0), 0);
        EXPECT_EQ(Reply(), kRefusal);
    }
    EXPECT_EQ(SendSimpleCommand(handle(), "NOOP"), 1);
    EXPECT_EQ(server.Commands(), Commands{"NOOP"});
}

// --- data connections ---------------------------------------------------------------------

TEST_F(FtpEdge, BadPassiveRepliesFailTheOpen) {
    const char* replies[] = {
        "227 Entering Passive Mode 127,0,0,1,4,1\r\n",      // no parenthesis
        "227 Entering Passive Mode (127,0,0,1,4)\r\n",      // five numbers
        "227 Entering Passive Mode (127,0,0,1,256,1)\r\n",  // above 255
        "227 Entering Passive Mode (127,0,0,1,4,x)\r\n",
    };
    for (const char* pasv : replies) {
        SCOPED_TRACE(pasv);
        ScriptedFtpServer server;
        server.Reply("200 type\r\n").Reply(pasv).Reply("200 noop\r\n");
        Connect(server);
        FtpChannel* data = nullptr;
        EXPECT_EQ(OpenDataConnection(handle(), "f", kFtpOpenDownload, 'I', slot_, &data), 0);
        EXPECT_EQ(data, nullptr);
        std::string line = pasv;
        EXPECT_EQ(Reply(), line.substr(0, line.size() - 2) + "\n");
        SendSimpleCommand(handle(), "NOOP");
        EXPECT_EQ(server.Commands(), (Commands{"TYPE I", "PASV", "NOOP"}));
        QuitServer(handle(), 1);
    }
}

TEST_F(FtpEdge, PeerAddressReplacesThePassiveAddress) {
    ScriptedFtpServer server;
    server.Reply("200 type\r\n")
        .Reply("213 7\r\n")
        .Passive("192,168,1,5")
        .SendData("150 here\r\n", "payload", "226 done\r\n");
    Connect(server);
    slot_->usePeerAddress = 1;
    const std::string local = folder_.path() + "/got";
    EXPECT_EQ(DownloadFile(handle(), local.c_str(), "f", 'I', 0), 1) << Reply();
    EXPECT_EQ(TempFolder::ReadFile(local), "payload");
}

// Consecutive downloads on one connection: TYPE only when it changes (and again after a new
// connection or a refused TYPE), SIZE only when the caller does not know the size.
TEST_F(FtpEdge, KeptConnectionSkipsKnownTypeAndSize) {
    ScriptedFtpServer server;
    server.Reply("200 type\r\n")
        .Reply("213 3\r\n")
        .Passive()
        .SendData("150 here\r\n", "one", "226 done\r\n")
        .Passive()
        .SendData("150 here\r\n", "four", "226 done\r\n")
        .Passive()
        .SendData("150 here\r\n", "", "226 done\r\n")  // a listed size of 0
        .Passive()
        .SendData("150 here\r\n", "xx", "226 done\r\n")  // short of the listed size
        .Reply("500 no ascii today\r\n")
        .Reply("200 type\r\n")
        .Passive()
        .SendData("150 here\r\n", "a", "226 done\r\n");
    Connect(server);
    const std::string local = folder_.path() + "/got";
    EXPECT_EQ(DownloadFile(handle(), local.c_str(), "a", 'I', 0), 1) << Reply();
    slot_->expectedSize = 4;
    EXPECT_EQ(DownloadFile(handle(), local.c_str(), "b", 'I', 0), 1) << Reply();
    EXPECT_EQ(TempFolder::ReadFile(local), "four");
    slot_->expectedSize = 0;
    EXPECT_EQ(DownloadFile(handle(), local.c_str(), "c", 'I', 0), 1) << Reply();
    slot_->expectedSize = 3;
    EXPECT_EQ(DownloadFile(handle(), local.c_str(), "d", 'I', 0), 0);
    EXPECT_EQ(Reply(),
              "The server sent 2 bytes, but the file has 3 bytes; the download was not "
              "kept.\n");
    EXPECT_EQ(DownloadFile(handle(), local.c_str(), "e", 'A', 0), 0);
    EXPECT_EQ(Reply(), "500 no ascii today\n");
    slot_->expectedSize = 1;
    EXPECT_EQ(DownloadFile(handle(), local.c_str(), "f", 'I', 0), 1) << Reply();
    EXPECT_EQ(server.Commands(),
              (Commands{"TYPE I", "SIZE a", "PASV", "RETR a", "PASV", "RETR b", "PASV", "RETR c",
                        "PASV", "RETR d", "TYPE A", "TYPE I", "PASV", "RETR f"}));
    QuitServer(handle(), 1);

    ScriptedFtpServer again;
    again.Reply("200 type\r\n").Passive().SendData("150 here\r\n", "z", "226 done\r\n");
    Connect(again);
    slot_->expectedSize = 1;
    EXPECT_EQ(DownloadFile(handle(), local.c_str(), "z", 'I', 0), 1) << Reply();
    EXPECT_EQ(again.Commands(), (Commands{"TYPE I", "PASV", "RETR z"}));
}

TEST_F(FtpEdge, RetrRefusedInBothModes) {
    for (int mode : {kFtpPassive, kFtpActive}) {
        SCOPED_TRACE(mode);
        ScriptedFtpServer server;
        server.Reply("200 type\r\n").Reply("550 no such file\r\n");  // SIZE
        if (mode == kFtpPassive)
            server.Passive().AcceptAndDrop("550 no such file\r\n", "");
        else
            server.Reply("200 port\r\n").Reply("550 no such file\r\n");
        server.Reply("200 noop\r\n");
        Connect(server);
        SetConnectionMode(handle(), mode);
        const std::string local = folder_.WriteFile("old", "old content");
        EXPECT_EQ(DownloadFile(handle(), local.c_str(), "missing", 'I', 0), 0);
        EXPECT_EQ(Reply(), "550 no such file\n");
        EXPECT_EQ(TempFolder::ReadFile(local), "");  // created (truncated) before the command
        EXPECT_EQ(SendSimpleCommand(handle(), "NOOP"), 1);
        if (mode == kFtpPassive) {
            EXPECT_EQ(server.DataClosedByClient(), 1);
        }
        QuitServer(handle(), 1);
    }
}

TEST_F(FtpEdge, ActiveServerAnswersInsteadOfConnecting) {
    // The 425 comes in the same packet as the 150, and in a packet of its own.
    for (bool together : {true, false}) {
        SCOPED_TRACE(together);
        ScriptedFtpServer server;
        server.Reply("200 type\r\n").Reply("200 port\r\n");
        if (together)
            server.Reply("150 opening\r\n425 can't open data connection\r\n");
        else
            server.Delayed("150 opening\r\n", "425 can't open data connection\r\n");
        server.Reply("200 noop\r\n");
        Connect(server);
        SetConnectionMode(handle(), kFtpActive);
        FtpChannel* data = reinterpret_cast<FtpChannel*>(&server);
        EXPECT_EQ(OpenDataConnection(handle(), "f", kFtpOpenDownload, 'I', slot_, &data), 0);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(Reply(), "425 can't open data connection\n");
        EXPECT_EQ(SendSimpleCommand(handle(), "NOOP"), 1);
        QuitServer(handle(), 1);
    }
}

TEST_F(FtpEdge, ActiveModeRefusesDataConnectionsFromOtherHosts) {
    ScriptedFtpServer server;
    server.Reply("200 type\r\n")
        .Reply("502 no SIZE here\r\n")
        .Gated("200 port\r\n")
        .SendData("150 here\r\n", "from the server", "226 done\r\n");
    Connect(server);
    SetConnectionMode(handle(), kFtpActive);
    // While the PORT reply is held back, another host (127.0.0.2) connects to the announced
    // port; then the server connects from its own address.
    int intruder = -1;
    std::thread other([&] {
        if (server.WaitForCommands(3)) {
            unsigned h1, h2, h3, h4, p1, p2;
            if (sscanf(server.Commands()[2].c_str(), "PORT %u,%u,%u,%u,%u,%u", &h1, &h2, &h3, &h4,
                       &p1, &p2) == 6) {
                intruder = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in from{};
                from.sin_family = AF_INET;
                from.sin_addr.s_addr = htonl(0x7F000002);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(h1 << 24 | h2 << 16 | h3 << 8 | h4);
                to.sin_port = htons(static_cast<uint16_t>(p1 << 8 | p2));
                if (bind(intruder, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
                    connect(intruder, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                    close(intruder);
                    intruder = -1;
                }
                // A client that took this connection would read an empty file.
                if (intruder >= 0) shutdown(intruder, SHUT_WR);
            }
        }
        server.OpenGate();
    });
    const std::string local = folder_.path() + "/got";
    const int result = DownloadFile(handle(), local.c_str(), "f", 'I', 0);
    other.join();
    ASSERT_GE(intruder, 0);
    EXPECT_EQ(result, 1) << Reply();
    EXPECT_EQ(TempFolder::ReadFile(local), "from the server");
    char c;
    EXPECT_EQ(recv(intruder, &c, 1, 0), 0);  // refused: closed by the client
    close(intruder);
}

TEST_F(FtpEdge, ActiveAcceptTimesOut) {
    ScriptedFtpServer server;
    server.Reply("200 type\r\n").Reply("200 port\r\n").Reply("150 opening\r\n");
    Connect(server);
    SetConnectionMode(handle(), kFtpActive);
    slot_->timeoutMilliseconds = 200;
    FtpChannel* data = nullptr;
    EXPECT_EQ(OpenDataConnection(handle(), "f", kFtpOpenDownload, 'I', slot_, &data), 0);
    EXPECT_EQ(Reply(), "The server did not open the data connection for 0.2 seconds.\n");
    const Commands commands = server.Commands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[1].rfind("PORT 127,0,0,1,", 0), 0u) << commands[1];
    EXPECT_EQ(commands[2], "RETR f");
}

TEST_F(FtpEdge, OpenArgumentChecks) {
    ScriptedFtpServer server;
    server.Reply("504 not implemented\r\n").Reply("200 type E\r\n").Reply("200 type I\r\n");
    Connect(server);
    FtpChannel* data = nullptr;
    EXPECT_EQ(OpenDataConnection(handle(), nullptr, kFtpOpenDownload, 'I', slot_, &data), 0);
    EXPECT_EQ(Reply(), "Missing path argument for file transfer\n");
    EXPECT_EQ(OpenDataConnection(handle(), "f", kFtpOpenDownload, 'E', slot_, &data), 0);
    EXPECT_EQ(Reply(), "504 not implemented\n");
    EXPECT_EQ(OpenDataConnection(handle(), "f", kFtpOpenDownload, 'E', slot_, &data), 0);
    EXPECT_EQ(Reply(), "Invalid mode E\n");
    EXPECT_EQ(OpenDataConnection(handle(), "f", 9, 'I', slot_, &data), 0);
    EXPECT_EQ(Reply(), "Invalid open type 9\n");
    const std::string path(kFtpMaxCommandText - 4, 'p');  // "RETR " + path is one too long
    EXPECT_EQ(OpenDataConnection(handle(), path.c_str(), kFtpOpenDownload, 'I', slot_, &data), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(Reply(), "Path too long.\n");  // never the previous reply
    // The type taken by the server stands: the last open needs no TYPE.
    EXPECT_EQ(server.Commands(), (Commands{"TYPE E", "TYPE E", "TYPE I"}));
}

TEST_F(FtpEdge, AsciiLineEnds) {
    ScriptedFtpServer server;
    server.Reply("200 type\r\n")
        .Passive()
        .ReceiveData("150 send\r\n", "226 stored\r\n")
        .Passive()  // the type stands
        .SendData("150 here\r\n", "x\r\ny\r\nlonger\r\n", "226 sent\r\n");
    Connect(server);
    FtpChannel* data = nullptr;
    ASSERT_EQ(OpenDataConnection(handle(), "up", kFtpOpenUpload, 'A', slot_, &data), 1);
    const char block1[] = {'a', '\n', 'b', '\r', '\n', 'c', '\r'};
    EXPECT_EQ(WriteData(handle(), block1, sizeof block1, data), 7);
    EXPECT_EQ(WriteData(handle(), "\nd", 2, data), 2);  // the CR LF split across two writes
    EXPECT_EQ(CloseDataConnection(handle(), data), 1);
    EXPECT_EQ(server.Received(), "a\r\nb\r\nc\r\nd");

    ASSERT_EQ(OpenDataConnection(handle(), "down", kFtpOpenDownload, 'A', slot_, &data), 1);
    char line[64];
    EXPECT_EQ(ReadData(handle(), line, sizeof line, data), 2);
    EXPECT_STREQ(line, "x\n");
    EXPECT_EQ(ReadData(handle(), line, sizeof line, data), 2);
    EXPECT_STREQ(line, "y\n");
    // A data line longer than the output comes out in pieces.
    for (const char* piece : {"lon", "ger", "\n"}) {
        EXPECT_EQ(ReadData(handle(), line, 4, data), static_cast<int>(strlen(piece)));
        EXPECT_STREQ(line, piece);
    }
    EXPECT_EQ(ReadData(handle(), line, sizeof line, data), 0);
    EXPECT_EQ(CloseDataConnection(handle(), data), 1);
    EXPECT_EQ(Reply(), "226 sent\n");
}

TEST_F(FtpEdge, WritingToADroppedDataConnectionFailsQuietly) {
    ScriptedFtpServer server;
    server.Reply("200 type\r\n").Passive().SendData("150 go\r\n", "", "426 aborted\r\n");
    Connect(server);
    FtpChannel* data = nullptr;
    ASSERT_EQ(OpenDataConnection(handle(), "up", kFtpOpenUpload, 'I', slot_, &data), 1);
    const std::string block(64 * 1024, 'b');
    int written = 1;
    for (int i = 0; i < 200 && written > 0; ++i)
        written = WriteData(handle(), block.data(), static_cast<int>(block.size()), data);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(CloseDataConnection(handle(), data), 0);
    EXPECT_EQ(Reply(), "426 aborted\n");
}

TEST_F(FtpEdge, DataRecordChecks) {
    FtpChannel control;
    EXPECT_EQ(CloseDataConnection(handle(), &control), 0);  // a control record is left alone
    EXPECT_EQ(ReadData(handle(), nullptr, 0, &control), 0);
    EXPECT_EQ(WriteData(handle(), "x", 1, &control), 0);
    FtpChannel* none = nullptr;
    EXPECT_EQ(OpenPassiveData(handle(), slot_, &none, 'I', 3, "RETR f"), -1);
    EXPECT_EQ(Reply(), "Invalid direction 3\n");
    EXPECT_EQ(OpenActiveData(handle(), slot_, &none, 'X', 1, "RETR f"), -1);
    EXPECT_EQ(Reply(), "Invalid mode X\n");
}

// --- server-to-server copies --------------------------------------------------------------

class FtpServerCopy : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = std::make_shared<CommandLog>();
        source_ = std::make_unique<ScriptedFtpServer>("220 s\r\n", "S", log_);
        target_ = std::make_unique<ScriptedFtpServer>("220 t\r\n", "T", log_);
        CreateFtpConnection(&s_);
        CreateFtpConnection(&t_);
    }
    void Open() {
        ASSERT_EQ(ConnectToServer(&s_, source_->address().c_str()), 1);
        ASSERT_EQ(ConnectToServer(&t_, target_->address().c_str()), 1);
    }
    void TearDown() override {
        QuitServer(&s_, 1);
        QuitServer(&t_, 1);
        FreeFtpConnection(&s_);
        FreeFtpConnection(&t_);
    }
    std::shared_ptr<CommandLog> log_;
    std::unique_ptr<ScriptedFtpServer> source_, target_;
    FtpChannel* s_ = nullptr;
    FtpChannel* t_ = nullptr;
};

TEST_F(FtpServerCopy, TargetListensCommandOrder) {
    source_->Reply("200 type\r\n").Reply("200 port\r\n").Reply("150 sending\r\n226 sent\r\n");
    target_->Reply("200 type\r\n")
        .Reply("227 Entering Passive Mode (10,0,0,9,4,1)\r\n")
        .Reply("150 receiving\r\n226 stored\r\n");
    Open();
    t_->usePeerAddress = 1;  // the PORT names the target's real address, not the 10.0.0.9 given
    EXPECT_EQ(CopyBetweenServers(&s_, &t_, "/a", "/b", 'I', 0), 1);
    EXPECT_EQ(log_->Entries(), (Commands{"T:TYPE I", "S:TYPE I", "T:PASV", "S:PORT 127,0,0,1,4,1",
                                         "S:RETR /a", "T:STOR /b"}));
    EXPECT_TRUE(source_->ScriptDone());
    EXPECT_TRUE(target_->ScriptDone());
}

TEST_F(FtpServerCopy, SourceListensCommandOrder) {
    source_->Reply("200 type\r\n")
        .Reply("227 (10,0,0,9,4,1)\r\n")
        .Reply("150 sending\r\n451 failed\r\n");
    target_->Reply("200 type\r\n").Reply("200 port\r\n").Reply("150 receiving\r\n226 stored\r\n");
    Open();
    // Both final replies are read; one failure fails the copy.
    EXPECT_EQ(CopyBetweenServers(&s_, &t_, nullptr, "/b", 'A', 1), 0);
    EXPECT_EQ(log_->Entries(), (Commands{"T:TYPE A", "S:TYPE A", "S:PASV", "T:PORT 10,0,0,9,4,1",
                                         "T:STOR /b", "S:RETR"}));
    EXPECT_TRUE(target_->ScriptDone());
}

TEST_F(FtpServerCopy, RefusedStor) {
    source_->Reply("200 type\r\n").Reply("200 port\r\n").Reply("150 sending\r\n425 aborted\r\n");
    target_->Reply("200 type\r\n")
        .Reply("227 (127,0,0,1,4,1)\r\n")
        .Reply("553 not allowed\r\n")
        .Reply("227 (127,0,0,1,4,2)\r\n");
    Open();
    EXPECT_EQ(CopyBetweenServers(&s_, &t_, "/a", "/b", 'I', 0), 0);
    EXPECT_EQ(log_->Entries(), (Commands{"T:TYPE I", "S:TYPE I", "T:PASV", "S:PORT 127,0,0,1,4,1",
                                         "S:RETR /a", "T:STOR /b", "T:PASV"}));
    EXPECT_EQ(std::string(GetLastReply(&s_)), "425 aborted\n");
}

TEST_F(FtpServerCopy, SetUpFailuresAndRefusedRetr) {
    source_->Reply("200 type\r\n").Reply("500 PORT refused\r\n");
    target_->Reply("500 TYPE refused\r\n").Reply("200 type\r\n").Reply("227 (127,0,0,1,4,1)\r\n");
    Open();
    EXPECT_EQ(CopyBetweenServers(&s_, &t_, "/a", "/b", 'I', 0), -1);
    EXPECT_EQ(CopyBetweenServers(&s_, &t_, "/a", "/b", 'I', 0), -1);
    source_->Reply("200 type\r\n").Reply("200 port\r\n").Reply("550 no file\r\n");
    target_->Reply("200 type\r\n").Reply("227 (127,0,0,1,4,1)\r\n");
    EXPECT_EQ(CopyBetweenServers(&s_, &t_, "/a", "/b", 'I', 0), 0);
    const std::string tooLong(kFtpMaxCommandText - 4, 'x');  // "RETR " + it is one too long
    EXPECT_EQ(CopyBetweenServers(&s_, &t_, tooLong.c_str(), "/b", 'I', 0), 0);
    EXPECT_EQ(log_->Entries().back(), "S:RETR /a");  // nothing sent for the long path
    EXPECT_EQ(std::string(GetLastReply(&s_)), "The command is too long to send to the server.\n");
}

}  // namespace
