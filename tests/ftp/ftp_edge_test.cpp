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
#include "ftp/ftp_data_active.h"
#include "ftp/ftp_data_passive.h"
#include "platform/diagnostics.h"
#include "tests/support/ftp_test_session.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/temp_folder.h"

namespace {

using Commands = std::vector<std::string>;

// The client's own reasons are compared whole, closing LF included, in the same form as a server
// reply after its CR LF has become LF. Several tests share these two texts, so a reworded message
// in the client has to be changed here too.
const char kRefusal[] = "invalid character (CR, LF or NUL) in command.\n";
const char kOverlong[] = "The server sent a reply line too long to read.\n";

// Bytes a data connection took; the failure's reason is on its control connection.
int WriteTo(FtpDataConnection& data, const char* bytes, int count) {
    // The result of Write is dropped on purpose: the callers judge by the count, and 0 stands for
    // a failed write, which is what ends the loop in WritingToADroppedDataConnectionFailsQuietly.
    int written = 0;
    (void)data.Write(bytes, count, &written);
    return written;
}

// Bytes read, 0 at the end of the data, -1 on failure.
int ReadFrom(FtpDataConnection& data, char* buffer, int size) {
    // Read reports success and amount separately, so the end of the data is a success with a count
    // of 0. Folding both into one int needs -1 to keep a failure apart from that end.
    int count = 0;
    return data.Read(buffer, size, &count) ? count : -1;
}

// GoogleTest builds a new fixture for each test, so session_ starts without a connection. Tests
// that loop over several servers reuse the one session, which is why their rounds end with QuitNow
// before the next server is connected.
class FtpEdge : public ::testing::Test {
protected:
    std::string Reply() { return session_.Reply(); }
    // ASSERT_EQ needs a function returning void, and it leaves this helper alone: the calling test
    // records the failure and still runs on to its next line.
    void Connect(ScriptedFtpServer& server) {
        ASSERT_EQ(session_.Note(session_->Connect(server.address().c_str())), 1) << Reply();
    }

    TestFtpSession session_;
    TempFolder folder_;
};

// --- control connection -------------------------------------------------------------------

struct GreetingCase {
    // The greeting is sent as written, so it carries its own line ends. The result is what Note
    // gives, 1 or 0, and the response is the last line the client keeps, with a closing CR LF
    // turned into LF.
    const char* greeting;
    int result;
    const char* response;
};

TEST_F(FtpEdge, GreetingLinesAndLineEnds) {
    // In the second case "221 not yet" has another code and "220x no" has no blank after the code,
    // so both are passed over until "220 done". A CR with no LF after it is part of the text and
    // stays, as in "220 cr inside".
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
        EXPECT_EQ(session_.Note(session_->Connect(server.address().c_str())), c.result);
        EXPECT_EQ(Reply(), c.response);
        // A refused greeting such as the 421 keeps its text for the user but leaves no open
        // connection, so that round has nothing to quit.
        EXPECT_EQ(session_->connected(), c.result == 1);
        if (c.result) session_.Note(session_->QuitNow());
    }
}

TEST_F(FtpEdge, AddressForms) {
    ScriptedFtpServer server;
    const std::string port = std::to_string(server.port());
    // Only the low 16 bits of the port count; a name is resolved.
    for (const std::string& address :
         {server.address(), "localhost:" + port,
          "127.0.0.1:" + std::to_string(server.port() + 65536), "127.0.0.1:" + port + "abc"}) {
        // With port 50000 the third form asks for 115536, and 115536 - 65536 is 50000 again. In
        // the last form the digits are read and the letters behind them are ignored.
        SCOPED_TRACE(address);
        EXPECT_EQ(session_.Note(session_->Connect(address.c_str())), 1) << Reply();
        session_.Note(session_->QuitNow());
    }
    // Port text with no leading digit does not count as a number, unlike the "abc" behind the
    // digits above, and an empty port is no default either: both end in the same reason.
    EXPECT_EQ(session_.Note(session_->Connect("127.0.0.1:x21")), 0);
    EXPECT_EQ(Reply(), "unable to get port number.\n");
    EXPECT_EQ(session_.Note(session_->Connect("127.0.0.1:")), 0);
    EXPECT_EQ(Reply(), "unable to get port number.\n");
}

TEST_F(FtpEdge, ConnectFailures) {
    // The inner block destroys the server at its end, which leaves a port number that was in use a
    // moment ago but has no listener now, so the connect is refused at once.
    int closedPort;
    {
        ScriptedFtpServer gone;
        closedPort = gone.port();
    }
    std::string diagnostics;
    // The hook holds a reference to the local string, so it has to be taken out again before the
    // string goes out of scope. It is removed right after the two calls whose diagnostics are
    // compared, and the later hang-up is not recorded.
    SetDiagnosticsHook([&](const std::string& text) { diagnostics += text; });
    EXPECT_EQ(session_.Note(session_->Connect(("127.0.0.1:" + std::to_string(closedPort)).c_str())),
              0);
    EXPECT_EQ(Reply(), "unable to connect to server.\n");
    EXPECT_EQ(session_.Note(session_->Connect("127.0.0.1:port")), 0);
    SetDiagnosticsHook({});
    EXPECT_EQ(diagnostics, "FTP:: connect\nFTP:: getservbyname\n");

    // A server that hangs up without a greeting: no stale text, no socket left.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one at bind, and getsockname reads it back for
    // the address given to Connect.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
    // Accepting has to happen on another thread because Connect blocks this one while it waits for
    // a greeting. The thread closes the accepted socket at once, which the client sees as the end
    // of the stream.
    std::thread hangUp([&] { close(accept(listener, nullptr, nullptr)); });
    EXPECT_EQ(session_.Note(
                  session_->Connect(("127.0.0.1:" + std::to_string(ntohs(addr.sin_port))).c_str())),
              0);
    hangUp.join();
    close(listener);
    EXPECT_EQ(Reply(), "error: no anwser from server\n");
    EXPECT_FALSE(session_->connected());
}

TEST_F(FtpEdge, OverlongReplyLineIsDroppedAndKeepsTheConversationInStep) {
    ScriptedFtpServer server;
    // The first answer holds two lines, and the client drops the long one and stops there. From
    // then on it reads one answer behind: the second NOOP reads "200 end ...", the third reads the
    // long 500 line, and the fourth reads "200 next".
    server.Reply("200-" + std::string(kFtpResponseSize, 'x') + "\r\n200 end of the long reply\r\n")
        .Reply("500 " + std::string(kFtpResponseSize + 100, 'y') + "\r\n")
        .Reply("200 next\r\n");
    Connect(server);
    // No continuation lines are awaited even though the line had a hyphen.
    EXPECT_EQ(session_.Note(session_->Command("NOOP")), 0);
    EXPECT_EQ(Reply(), kOverlong);
    EXPECT_EQ(session_.Note(session_->Command("NOOP")), 1);  // reads "200 end of ..."
    EXPECT_EQ(Reply(), "200 end of the long reply\n");
    EXPECT_EQ(session_.Note(session_->Command("NOOP")), 0);
    EXPECT_EQ(Reply(), kOverlong);
    // This reads the line the server sent for the third NOOP. Had the client kept the tail of a
    // long line, that tail would show up here as a reply of its own.
    EXPECT_EQ(session_.Note(session_->Command("NOOP")), 1);
    EXPECT_EQ(Reply(), "200 next\n");
}

TEST_F(FtpEdge, ReadBufferedLineBlanksControlLinesLongerThanTheOutput) {
    ScriptedFtpServer server("220 " + std::string(20, 'g') + "\r\n");
    ASSERT_EQ(session_.Note(session_->Connect(server.address().c_str())), 1);
    server.Reply("200 abcdefghijk\r\n");
    // The command is written straight to the socket because Command would read the reply itself.
    // This way the reply line is still unread when ReadLine is called.
    ASSERT_EQ(send(session_->channel()->socketFd.get(), "NOOP\r\n", 6, MSG_NOSIGNAL), 6);
    // Eight bytes hold seven characters and the closing NUL. The line "200 abcdefghijk" has 15
    // characters, so it is taken as "200 abc", "defghij" and then "k" with its line end.
    char out[8];
    // A size of 0 returns 0 and takes nothing from the connection: the three reads below still
    // account for the whole line.
    EXPECT_EQ(session_.ReadLine(out, 0), 0);
    // The count tells how much was consumed even though the output is blanked, so a caller can
    // tell a piece of a long line from the end of the stream.
    EXPECT_EQ(session_.ReadLine(out, sizeof out), 7);  // too long: empty
    EXPECT_STREQ(out, "");
    EXPECT_EQ(session_.ReadLine(out, sizeof out), 7);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(session_.ReadLine(out, sizeof out), 2);  // "k\r\n" as "k\n"
    EXPECT_STREQ(out, "k\n");
}

// The replies are queued in order, one for each command the client is expected to send, and
// commands lists exactly what should arrive at the server.
struct LoginCase {
    const char* name;
    std::vector<std::string> replies;
    int result;
    Commands commands;
    const char* response;
};

TEST_F(FtpEdge, Login) {
    // The answer to USER decides what follows: 331 leads to PASS, 230 is a finished login, and 530
    // ends the attempt with no PASS sent. The password is therefore sent in the first two cases
    // and withheld in the others.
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
        EXPECT_EQ(session_.Note(session_->Login("u", "p")), c.result);
        EXPECT_EQ(Reply(), c.response);
        // The next command shows that nothing else was sent.
        session_.Note(session_->Command("NOOP"));
        Commands expected = c.commands;
        expected.push_back("NOOP");
        EXPECT_EQ(server.Commands(), expected);
        session_.Note(session_->QuitNow());
    }
}

// A login that cannot be sent fails before any traffic, with its own reason (never the
// greeting); a long one that can be sent goes whole.
TEST_F(FtpEdge, LoginRefusedWithoutTraffic) {
    ScriptedFtpServer server;
    server.Reply("200 noop\r\n").Reply("331 password\r\n").Reply("230 in\r\n");
    Connect(server);
    // This text alone is as long as a whole command may be, so the five characters of "USER " or
    // "PASS " put it over the limit.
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
        EXPECT_EQ(session_.Note(session_->Login(c.user.c_str(), c.password.c_str())), 0);
        EXPECT_EQ(Reply(), c.reason);
    }
    session_.Note(session_->Command("NOOP"));
    // The second and fourth cases have a good user name and a bad password, yet no USER reached
    // the server. Both fields are checked before the first command goes out, so a login cannot
    // stop halfway.
    EXPECT_EQ(server.Commands(), Commands{"NOOP"});
    // With the verb each command is 260 characters long, and the server must see them complete,
    // not cut.
    const std::string user(255, 'u'), password(255, 'p');
    EXPECT_EQ(session_.Note(session_->Login(user.c_str(), password.c_str())), 1) << Reply();
    EXPECT_EQ(server.Commands(), (Commands{"NOOP", "USER " + user, "PASS " + password}));
}

TEST_F(FtpEdge, LoginOnAConnectionThatDropsIsNoSuccess) {
    // After a failed exchange the greeting (2xx) is still the last text; it must not count as a
    // "logged in without password" answer.
    ScriptedFtpServer server;
    server.Close();
    Connect(server);
    EXPECT_EQ(session_.Note(session_->Login("u", "p")), 0);
}

TEST_F(FtpEdge, QuitServer) {
    ScriptedFtpServer server;
    // The two steps answer the two QUITs that reach the server: silence for the immediate one, a
    // refusal for the ordinary one.
    server.Silence().Reply("500 what\r\n");
    Connect(server);
    // Immediate: the server never answers, and the client does not wait.
    EXPECT_EQ(session_.Note(session_->QuitNow()), 1);
    EXPECT_FALSE(session_->connected());
    // QuitNow returns without an answer, so the server may not have read the command yet. Waiting
    // for it here keeps the log and the script in step before the next connection.
    EXPECT_TRUE(server.WaitForCommands(1));
    // With no connection left there is nothing to send. The command list at the end holds two
    // QUITs, although four quit calls were made.
    EXPECT_EQ(session_.Note(session_->QuitNow()), 0);
    EXPECT_EQ(Reply(), "error: no anwser from server\n");

    Connect(server);                                // a quit record connects again
    EXPECT_EQ(session_.Note(session_->Quit()), 0);  // refused, but closed all the same
    EXPECT_EQ(Reply(), "500 what\n");
    EXPECT_FALSE(session_->connected());
    EXPECT_EQ(session_.Note(session_->Quit()), 0);
    EXPECT_EQ(Reply(), "error: no anwser from server\n");
    EXPECT_EQ(server.Commands(), (Commands{"QUIT", "QUIT"}));
}

TEST_F(FtpEdge, LastReplyOfFreshRecordsAndNoRecord) {
    // The call fails before any exchange, and a fresh session has no earlier reply to show, so the
    // text stays empty.
    EXPECT_EQ(session_.Note(session_->Command("NOOP")), 0);  // no socket yet
    EXPECT_EQ(Reply(), "");
}

TEST_F(FtpEdge, ClosedPeerNeverRaisesSigpipe) {
    ScriptedFtpServer server;
    server.Close();
    Connect(server);
    // The first write after the peer has closed can still succeed, and a later one on the reset
    // connection would by default raise SIGPIPE and end the whole test process. Repeating the
    // command gets past that first write.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(session_.Note(session_->Command("NOOP")), 0);
    EXPECT_EQ(session_.Note(session_->Quit()), 0);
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
    EXPECT_EQ(session_.Note(session_->MakeFolder("/d")), 1);
    EXPECT_EQ(session_.Note(session_->ChangeFolder("/d")), 1);
    EXPECT_EQ(session_.Note(session_->DeleteFile("f")), 0);
    EXPECT_EQ(Reply(), "450 busy\n");
    // Rename takes a second reply only when RNFR got a 3xx answer. The 550 here ends it after one
    // command, so the next Rename starts with the following "350 ready" and the script stays
    // aligned.
    EXPECT_EQ(session_.Note(session_->Rename("missing", "b")), 0);
    EXPECT_EQ(Reply(), "550 no such file\n");
    // RNFR is accepted with 350 and RNTO refused with 553. The result and the reply both come from
    // the second command.
    EXPECT_EQ(session_.Note(session_->Rename("a", "b")), 0);
    EXPECT_EQ(Reply(), "553 not allowed\n");
    EXPECT_EQ(session_.Note(session_->Rename("a", "c")), 1);
    EXPECT_EQ(server.Commands(), (Commands{"MKD /d", "CWD /d", "DELE f", "RNFR missing", "RNFR a",
                                           "RNTO b", "RNFR a", "RNTO c"}));
}

TEST_F(FtpEdge, ArgumentLengthLimits) {
    ScriptedFtpServer server;
    // Eight commands go out in this test, so the script does not run dry. The 350 lets RNFR go on
    // to RNTO, but a plain command takes it as a failure, so the results of the calls that fit are
    // not checked.
    for (int i = 0; i < 16; ++i) server.Reply("350 go on\r\n");
    Connect(server);
    // Folder and file commands carry paths as long as the host allows, and no longer.
    const std::string folderFits(kFtpMaxFolderPath, 'b'), folderTooLong(kFtpMaxFolderPath + 1, 'c');
    const std::string fileFits(kFtpMaxFilePath, 'a'), fileTooLong(kFtpMaxFilePath + 1, 'b');
    EXPECT_EQ(session_.Note(session_->Command("PREV")), 0);  // leaves "350 go on"
    // The rows hold references to the strings above, which outlive the table. The member pointers
    // let one loop check four commands whose limits come from two different constants.
    struct {
        FtpResult (FtpConnection::*op)(const std::string&);
        const char* verb;
        const std::string& fits;
        const std::string& tooLong;
    } const table[] = {
        {&FtpConnection::MakeFolder, "MKD", folderFits, folderTooLong},
        {&FtpConnection::ChangeFolder, "CWD", folderFits, folderTooLong},
        {&FtpConnection::RemoveFolder, "RMD", folderFits, folderTooLong},
        {&FtpConnection::DeleteFile, "DELE", fileFits, fileTooLong},
    };
    Commands expected{"PREV"};
    for (const auto& row : table) {
        SCOPED_TRACE(row.verb);
        EXPECT_EQ(session_.Note((session_.connection().*row.op)(row.tooLong)), 0);
        EXPECT_EQ(Reply(), "Path too long.\n");  // its own reason, never the last reply
        (void)(session_.connection().*row.op)(row.fits);
        expected.push_back(std::string(row.verb) + " " + row.fits);
    }
    // Both names are measured before RNFR is sent. If the new name were checked after it, an "RNFR
    // x" would stand in the server's list.
    EXPECT_EQ(session_.Note(session_->Rename(fileTooLong.c_str(), "x")), 0);
    EXPECT_EQ(session_.Note(session_->Rename("x", fileTooLong.c_str())), 0);
    EXPECT_EQ(Reply(), "Path too long.\n");
    (void)session_.Note(session_->Rename(fileFits.c_str(), fileFits.c_str()));
    expected.push_back("RNFR " + fileFits);
    expected.push_back("RNTO " + fileFits);
    // A command is sent whole or not at all: never cut to some shorter command.
    const std::string text300(300, 'z');
    session_.Note(session_->Command(text300.c_str()));
    expected.push_back(text300);
    const std::string tooLong(kFtpMaxCommandText + 1, 'z');
    EXPECT_EQ(session_.Note(session_->Command(tooLong.c_str())), 0);
    EXPECT_EQ(Reply(), "The command is too long to send to the server.\n");
    EXPECT_EQ(server.Commands(), expected);
}

TEST_F(FtpEdge, LineBreaksInArgumentsAreRefusedBeforeAnyTraffic) {
    ScriptedFtpServer server;
    server.Reply("200 noop\r\n");
    Connect(server);
    // The local file has to exist and be readable, so that the remote name is the one thing that
    // can make the upload fail.
    const std::string local = folder_.WriteFile("up.txt", "data");
    const char* bad[] = {"a\r\nDELE b", "a\nDELE b", "a\rb"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        EXPECT_EQ(session_.Note(session_->MakeFolder(name)), 0);
        EXPECT_EQ(Reply(), kRefusal);
        EXPECT_EQ(session_.Note(session_->ChangeFolder(name)), 0);
        EXPECT_EQ(session_.Note(session_->RemoveFolder(name)), 0);
        EXPECT_EQ(session_.Note(session_->DeleteFile(name)), 0);
        EXPECT_EQ(session_.Note(session_->Rename(name, "ok")), 0);
        EXPECT_EQ(session_.Note(session_->Rename("ok", name)), 0);
        EXPECT_EQ(session_.Note(session_->Command(name)), 0);
        EXPECT_EQ(session_.Note(session_->Download((folder_.path() + "/d").c_str(), name, 'I', 0)),
                  0);
        EXPECT_EQ(session_.Note(session_->Upload(local.c_str(), name, 'I', 0)), 0);
        EXPECT_EQ(session_.Note(session_->ListToFile((folder_.path() + "/l").c_str(), name)), 0);
        // The session stands at both ends of the copy. That works because the names are checked
        // before the first TYPE, so one connection is enough and it sees no traffic.
        EXPECT_EQ(session_.Copy(session_, name, "ok", 'I', false), 0);
        EXPECT_EQ(session_.Copy(session_, "ok", name, 'I', false), 0);
        EXPECT_EQ(Reply(), kRefusal);
    }
    EXPECT_EQ(session_.Note(session_->Command("NOOP")), 1);
    // A single NOOP in the list shows that none of the refused calls sent even a first step, such
    // as the TYPE of a transfer or the RNFR of a rename.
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
        FtpDataConnection data;
        // OpenData is called directly, so there is no SIZE as there would be in a Download. The
        // opening stops at the unusable 227, before RETR.
        EXPECT_EQ(session_.Note(session_->OpenData("f", kFtpOpenDownload, 'I', &data)), 0);
        EXPECT_FALSE(data.open());
        // A 227 counts as a positive reply, but it becomes the reason for the failure here. Its CR
        // LF, two characters, is cut off and the LF the client keeps is put in place.
        std::string line = pasv;
        EXPECT_EQ(Reply(), line.substr(0, line.size() - 2) + "\n");
        session_.Note(session_->Command("NOOP"));
        EXPECT_EQ(server.Commands(), (Commands{"TYPE I", "PASV", "NOOP"}));
        session_.Note(session_->QuitNow());
    }
}

TEST_F(FtpEdge, PeerAddressReplacesThePassiveAddress) {
    ScriptedFtpServer server;
    server.Reply("200 type\r\n")
        .Reply("213 7\r\n")
        .Passive("192,168,1,5")
        .SendData("150 here\r\n", "payload", "226 done\r\n");
    Connect(server);
    session_->channel()->usePeerAddress = 1;
    const std::string local = folder_.path() + "/got";
    EXPECT_EQ(session_.Note(session_->Download(local.c_str(), "f", 'I', 0)), 1) << Reply();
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
    EXPECT_EQ(session_.Note(session_->Download(local.c_str(), "a", 'I', 0)), 1) << Reply();
    session_->SetExpectedSize(4);
    EXPECT_EQ(session_.Note(session_->Download(local.c_str(), "b", 'I', 0)), 1) << Reply();
    EXPECT_EQ(TempFolder::ReadFile(local), "four");
    // Zero is a known size and not a sign for "unknown": no SIZE goes out for "c", and an empty
    // transfer is a success.
    session_->SetExpectedSize(0);
    EXPECT_EQ(session_.Note(session_->Download(local.c_str(), "c", 'I', 0)), 1) << Reply();
    // The server sends two bytes and closes with 226. The client compares its own count with the
    // listed 3 and fails the download in spite of the good reply.
    session_->SetExpectedSize(3);
    EXPECT_EQ(session_.Note(session_->Download(local.c_str(), "d", 'I', 0)), 0);
    EXPECT_EQ(Reply(),
              "The server sent 2 bytes, but the file has 3 bytes; the download was not "
              "kept.\n");
    EXPECT_EQ(session_.Note(session_->Download(local.c_str(), "e", 'A', 0)), 0);
    EXPECT_EQ(Reply(), "500 no ascii today\n");
    session_->SetExpectedSize(1);
    EXPECT_EQ(session_.Note(session_->Download(local.c_str(), "f", 'I', 0)), 1) << Reply();
    EXPECT_EQ(server.Commands(),
              (Commands{"TYPE I", "SIZE a", "PASV", "RETR a", "PASV", "RETR b", "PASV", "RETR c",
                        "PASV", "RETR d", "TYPE A", "TYPE I", "PASV", "RETR f"}));
    session_.Note(session_->QuitNow());

    ScriptedFtpServer again;
    again.Reply("200 type\r\n").Passive().SendData("150 here\r\n", "z", "226 done\r\n");
    Connect(again);
    session_->SetExpectedSize(1);
    EXPECT_EQ(session_.Note(session_->Download(local.c_str(), "z", 'I', 0)), 1) << Reply();
    EXPECT_EQ(again.Commands(), (Commands{"TYPE I", "PASV", "RETR z"}));
}

TEST_F(FtpEdge, RetrRefusedInBothModes) {
    for (int mode : {kFtpPassive, kFtpActive}) {
        SCOPED_TRACE(mode);
        ScriptedFtpServer server;
        // The first 550 answers SIZE and does not stop the download. The failure has to come from
        // the answer to RETR, so the script holds the same text again for it.
        server.Reply("200 type\r\n").Reply("550 no such file\r\n");  // SIZE
        if (mode == kFtpPassive)
            server.Passive().AcceptAndDrop("550 no such file\r\n", "");
        else
            server.Reply("200 port\r\n").Reply("550 no such file\r\n");
        server.Reply("200 noop\r\n");
        Connect(server);
        session_->SetMode(mode);
        const std::string local = folder_.WriteFile("old", "old content");
        EXPECT_EQ(session_.Note(session_->Download(local.c_str(), "missing", 'I', 0)), 0);
        EXPECT_EQ(Reply(), "550 no such file\n");
        EXPECT_EQ(TempFolder::ReadFile(local), "");  // created (truncated) before the command
        // A success here means no reply of the failed transfer was left unread. A leftover 550
        // would be taken as the answer to NOOP.
        EXPECT_EQ(session_.Note(session_->Command("NOOP")), 1);
        if (mode == kFtpPassive) {
            // In passive mode the data connection is already open when RETR is refused, so the
            // client has to close it itself.
            EXPECT_EQ(server.DataClosedByClient(), 1);
        }
        session_.Note(session_->QuitNow());
    }
}

TEST_F(FtpEdge, ActiveServerAnswersInsteadOfConnecting) {
    // The 425 comes in the same packet as the 150, and in a packet of its own.
    for (bool together : {true, false}) {
        SCOPED_TRACE(together);
        ScriptedFtpServer server;
        server.Reply("200 type\r\n").Reply("200 port\r\n");
        // When both lines arrive together, the 425 may already have been read along with the 150,
        // and a wait on the control socket alone would not notice it. Sent apart, it arrives while
        // the client is waiting for the data connection.
        if (together)
            server.Reply("150 opening\r\n425 can't open data connection\r\n");
        else
            server.Delayed("150 opening\r\n", "425 can't open data connection\r\n");
        server.Reply("200 noop\r\n");
        Connect(server);
        session_->SetMode(kFtpActive);
        FtpDataConnection data;
        EXPECT_EQ(session_.Note(session_->OpenData("f", kFtpOpenDownload, 'I', &data)), 0);
        EXPECT_FALSE(data.open());
        EXPECT_EQ(Reply(), "425 can't open data connection\n");
        EXPECT_EQ(session_.Note(session_->Command("NOOP")), 1);
        session_.Note(session_->QuitNow());
    }
}

TEST_F(FtpEdge, ActiveModeRefusesDataConnectionsFromOtherHosts) {
    ScriptedFtpServer server;
    // The steps answer TYPE, SIZE, PORT and RETR in that order. The 502 merely leaves the size
    // unknown, and the gate on PORT gives the other host time to connect first.
    server.Reply("200 type\r\n")
        .Reply("502 no SIZE here\r\n")
        .Gated("200 port\r\n")
        .SendData("150 here\r\n", "from the server", "226 done\r\n");
    Connect(server);
    session_->SetMode(kFtpActive);
    // While the PORT reply is held back, another host (127.0.0.2) connects to the announced
    // port; then the server connects from its own address.
    int intruder = -1;
    // Download blocks this thread while the gate is closed, so the second connection needs a
    // thread of its own. That thread writes intruder, and the test reads it only after the join.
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
        // The gate opens on every path through the thread, even when the PORT could not be parsed
        // or the connect failed. Otherwise Download would go on waiting for its reply.
        server.OpenGate();
    });
    const std::string local = folder_.path() + "/got";
    // The result is kept for later instead of being asserted here: leaving the test before the
    // join would destroy a running std::thread, which ends the program.
    const int result = session_.Note(session_->Download(local.c_str(), "f", 'I', 0));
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
    session_->SetMode(kFtpActive);
    // The timeout is in milliseconds, and the message turns 200 into 0.2 seconds. A short value
    // keeps the test quick, because the wait has to run out in full.
    session_->SetTimeout(200);
    FtpDataConnection data;
    EXPECT_EQ(session_.Note(session_->OpenData("f", kFtpOpenDownload, 'I', &data)), 0);
    EXPECT_EQ(Reply(), "The server did not open the data connection for 0.2 seconds.\n");
    const Commands commands = server.Commands();
    ASSERT_EQ(commands.size(), 3u);
    // Just the beginning is compared, because the system chooses the listening port and it differs
    // from run to run.
    EXPECT_EQ(commands[1].rfind("PORT 127,0,0,1,", 0), 0u) << commands[1];
    EXPECT_EQ(commands[2], "RETR f");
}

TEST_F(FtpEdge, OpenArgumentChecks) {
    ScriptedFtpServer server;
    server.Reply("504 not implemented\r\n").Reply("200 type E\r\n").Reply("200 type I\r\n");
    Connect(server);
    FtpDataConnection data;
    EXPECT_EQ(session_.Note(session_->OpenData(nullptr, kFtpOpenDownload, 'I', &data)), 0);
    EXPECT_EQ(Reply(), "Missing path argument for file transfer\n");
    EXPECT_EQ(session_.Note(session_->OpenData("f", kFtpOpenDownload, 'E', &data)), 0);
    EXPECT_EQ(Reply(), "504 not implemented\n");
    EXPECT_EQ(session_.Note(session_->OpenData("f", kFtpOpenDownload, 'E', &data)), 0);
    EXPECT_EQ(Reply(), "Invalid mode E\n");
    EXPECT_EQ(session_.Note(session_->OpenData("f", 9, 'I', &data)), 0);
    EXPECT_EQ(Reply(), "Invalid open type 9\n");
    const std::string path(kFtpMaxCommandText - 4, 'p');  // "RETR " + path is one too long
    EXPECT_EQ(session_.Note(session_->OpenData(path.c_str(), kFtpOpenDownload, 'I', &data)), 0);
    EXPECT_FALSE(data.open());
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
    FtpDataConnection data;
    ASSERT_EQ(session_.Note(session_->OpenData("up", kFtpOpenUpload, 'A', &data)), 1);
    // A lone LF gains a CR, while a CR LF pair passes unchanged. The block ends in a CR whose LF
    // comes with the next write, so the connection must remember the last byte or it would send a
    // second CR.
    const char block1[] = {'a', '\n', 'b', '\r', '\n', 'c', '\r'};
    // The count is in local bytes: seven are reported although eight go over the wire.
    EXPECT_EQ(WriteTo(data, block1, sizeof block1), 7);
    EXPECT_EQ(WriteTo(data, "\nd", 2), 2);  // the CR LF split across two writes
    EXPECT_EQ(session_.Note(data.Close()), 1);
    EXPECT_EQ(server.Received(), "a\r\nb\r\nc\r\nd");

    // The same data object is opened again after Close, and the carried-over CR state of the
    // upload must not touch this transfer.
    ASSERT_EQ(session_.Note(session_->OpenData("down", kFtpOpenDownload, 'A', &data)), 1);
    char line[64];
    // In ASCII mode a read gives one line at a time, even with room for more, and closes it with a
    // NUL that the count leaves out.
    EXPECT_EQ(ReadFrom(data, line, sizeof line), 2);
    EXPECT_STREQ(line, "x\n");
    EXPECT_EQ(ReadFrom(data, line, sizeof line), 2);
    EXPECT_STREQ(line, "y\n");
    // A data line longer than the output comes out in pieces.
    for (const char* piece : {"lon", "ger", "\n"}) {
        // A size of 4 leaves room for three characters and the NUL, so "longer" comes as "lon" and
        // "ger", and the line end follows alone as a single LF.
        EXPECT_EQ(ReadFrom(data, line, 4), static_cast<int>(strlen(piece)));
        EXPECT_STREQ(line, piece);
    }
    EXPECT_EQ(ReadFrom(data, line, sizeof line), 0);
    EXPECT_EQ(session_.Note(data.Close()), 1);
    EXPECT_EQ(Reply(), "226 sent\n");
}

TEST_F(FtpEdge, WritingToADroppedDataConnectionFailsQuietly) {
    ScriptedFtpServer server;
    server.Reply("200 type\r\n").Passive().SendData("150 go\r\n", "", "426 aborted\r\n");
    Connect(server);
    FtpDataConnection data;
    ASSERT_EQ(session_.Note(session_->OpenData("up", kFtpOpenUpload, 'I', &data)), 1);
    const std::string block(64 * 1024, 'b');
    int written = 1;
    // The first writes may succeed because the system buffers them before the close is noticed.
    // The loop allows up to 200 blocks of 64 KiB, 12.5 MiB in all, and stops at the first write
    // that takes nothing.
    for (int i = 0; i < 200 && written > 0; ++i)
        written = WriteTo(data, block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(written, 0);
    // Close still reads the final reply from the control connection after a failed write, so the
    // user sees the server's 426 as the reason.
    EXPECT_EQ(session_.Note(data.Close()), 0);
    EXPECT_EQ(Reply(), "426 aborted\n");
}

TEST_F(FtpEdge, DataRecordChecks) {
    FtpDataConnection none;  // never opened
    EXPECT_FALSE(none.Close());
    // The count starts at 1 so that the checks prove both calls set it to 0 even when they fail.
    int count = 1;
    EXPECT_FALSE(none.Read(nullptr, 0, &count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(none.Write("x", 1, &count));
    EXPECT_EQ(count, 0);
    DataRecord opened;
    // The session has no connection here, so these messages show that direction and mode are
    // checked before the control socket is needed. The text is read from the channel itself
    // because the result does not pass through Note.
    EXPECT_EQ(OpenPassiveData(session_->channel(), &opened, 'I', 3, "RETR f"), -1);
    EXPECT_EQ(session_->channel()->response, std::string("Invalid direction 3\n"));
    EXPECT_EQ(OpenActiveData(session_->channel(), &opened, 'X', 1, "RETR f"), -1);
    EXPECT_EQ(session_->channel()->response, std::string("Invalid mode X\n"));
}

// --- server-to-server copies --------------------------------------------------------------

class FtpServerCopy : public ::testing::Test {
protected:
    // Both servers write to one log with their own prefix. Separate logs would show each side's
    // commands but not their order across the two connections, which is what these tests compare.
    void SetUp() override {
        log_ = std::make_shared<CommandLog>();
        source_ = std::make_unique<ScriptedFtpServer>("220 s\r\n", "S", log_);
        target_ = std::make_unique<ScriptedFtpServer>("220 t\r\n", "T", log_);
    }
    void Open() {
        ASSERT_EQ(s_.Note(s_->Connect(source_->address().c_str())), 1);
        ASSERT_EQ(t_.Note(t_->Connect(target_->address().c_str())), 1);
    }
    std::shared_ptr<CommandLog> log_;
    std::unique_ptr<ScriptedFtpServer> source_, target_;
    TestFtpSession s_;
    TestFtpSession t_;
};

TEST_F(FtpServerCopy, TargetListensCommandOrder) {
    // One step answers RETR with both its replies, the 150 and the final 226. No data flows
    // between the scripted servers: the copy is judged by the control replies.
    source_->Reply("200 type\r\n").Reply("200 port\r\n").Reply("150 sending\r\n226 sent\r\n");
    target_->Reply("200 type\r\n")
        .Reply("227 Entering Passive Mode (127,0,0,9,4,1)\r\n")
        .Reply("150 receiving\r\n226 stored\r\n");
    Open();
    t_->SetUsePeerAddress(
        true);  // the PORT names the target's real address, not the 127.0.0.9 given
    // With false as the last argument the target gets PASV and the source gets PORT, and RETR goes
    // out before STOR. The port part 4,1 is passed on unchanged while the address is replaced.
    EXPECT_EQ(s_.Copy(t_, "/a", "/b", 'I', false), 1);
    EXPECT_EQ(log_->Entries(), (Commands{"T:TYPE I", "S:TYPE I", "T:PASV", "S:PORT 127,0,0,1,4,1",
                                         "S:RETR /a", "T:STOR /b"}));
    EXPECT_TRUE(source_->ScriptDone());
    EXPECT_TRUE(target_->ScriptDone());
}

TEST_F(FtpServerCopy, SourceListensCommandOrder) {
    source_->Reply("200 type\r\n")
        .Reply("227 (127,0,0,9,4,1)\r\n")
        .Reply("150 sending\r\n451 failed\r\n");
    target_->Reply("200 type\r\n").Reply("200 port\r\n").Reply("150 receiving\r\n226 stored\r\n");
    Open();
    // Both final replies are read; one failure fails the copy.
    EXPECT_EQ(s_.Copy(t_, "", "/b", 'A', true), 0);
    // With true the roles swap: the source gets PASV, and STOR precedes RETR. The address
    // 127,0,0,9 is passed on as given because the peer address was not asked for, and an empty
    // source path sends a bare RETR with no blank behind it.
    EXPECT_EQ(log_->Entries(), (Commands{"T:TYPE A", "S:TYPE A", "S:PASV", "T:PORT 127,0,0,9,4,1",
                                         "T:STOR /b", "S:RETR"}));
    EXPECT_TRUE(target_->ScriptDone());
}

TEST_F(FtpServerCopy, RefusedStor) {
    source_->Reply("200 type\r\n").Reply("200 port\r\n").Reply("150 sending\r\n425 aborted\r\n");
    // STOR is refused when the source has already been told to send. The client then sends the
    // target one more PASV and still reads the source's final reply, since otherwise that reply
    // would be taken for the answer to a later command.
    target_->Reply("200 type\r\n")
        .Reply("227 (127,0,0,1,4,1)\r\n")
        .Reply("553 not allowed\r\n")
        .Reply("227 (127,0,0,1,4,2)\r\n");
    Open();
    EXPECT_EQ(s_.Copy(t_, "/a", "/b", 'I', false), 0);
    EXPECT_EQ(log_->Entries(), (Commands{"T:TYPE I", "S:TYPE I", "T:PASV", "S:PORT 127,0,0,1,4,1",
                                         "S:RETR /a", "T:STOR /b", "T:PASV"}));
    EXPECT_EQ(std::string(s_.Reply()), "425 aborted\n");
}

TEST_F(FtpServerCopy, SetUpFailuresAndRefusedRetr) {
    // The first copy ends at the target's TYPE and leaves the source's replies untouched. The
    // second uses them up to the refused PORT. Both give -1, while the third, where the set-up
    // works and RETR is refused, gives 0.
    source_->Reply("200 type\r\n").Reply("500 PORT refused\r\n");
    target_->Reply("500 TYPE refused\r\n").Reply("200 type\r\n").Reply("227 (127,0,0,1,4,1)\r\n");
    Open();
    EXPECT_EQ(s_.Copy(t_, "/a", "/b", 'I', false), -1);
    EXPECT_EQ(s_.Copy(t_, "/a", "/b", 'I', false), -1);
    source_->Reply("200 type\r\n").Reply("200 port\r\n").Reply("550 no file\r\n");
    target_->Reply("200 type\r\n").Reply("227 (127,0,0,1,4,1)\r\n");
    EXPECT_EQ(s_.Copy(t_, "/a", "/b", 'I', false), 0);
    const std::string tooLong(kFtpMaxCommandText - 4, 'x');  // "RETR " + it is one too long
    EXPECT_EQ(s_.Copy(t_, tooLong.c_str(), "/b", 'I', false), 0);
    // This entry also shows that the refused RETR of the third copy was not followed by a STOR to
    // the target.
    EXPECT_EQ(log_->Entries().back(), "S:RETR /a");  // nothing sent for the long path
    EXPECT_EQ(std::string(s_.Reply()), "The command is too long to send to the server.\n");
}

}  // namespace
