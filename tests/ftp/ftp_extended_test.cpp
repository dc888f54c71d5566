// Extended passive and active modes and IPv6: a real pyftpdlib server on ::1 and on 127.0.0.1,
// and a scripted server for the refusals and fallbacks that real servers do not show.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ftp/ftp_client.h"
#include "tests/support/ftp_servers.h"
#include "tests/support/ftp_test_session.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/temp_folder.h"

namespace {

using Commands = std::vector<std::string>;

// Checks which commands open the FTP data connection and how host addresses are read. One
// parameterised test runs whole transfers against a real server, once for each address family, and
// skips when that server cannot start. The scripted tests queue the server's replies in the order
// the client is expected to need them, run the client, and then compare its result, its reply text
// and the commands the server received. The two refusal flags on the channel carry what the client
// has learned about the server from one transfer to the next.
struct Family {
    const char* name;
    bool ipv6;
};

class ExtendedModes : public ::testing::TestWithParam<Family> {
protected:
    void SetUp() override {
        FtpServerOptions options;
        options.ipv6 = GetParam().ipv6;
        server_ = FtpTestServer::Start(FtpServerKind::Pyftpdlib, options);
        // A skip in SetUp keeps the test body from running, so the body can use server_ without
        // checking it again.
        if (!server_->ok()) GTEST_SKIP() << server_->skipReason();
    }
    std::unique_ptr<FtpTestServer> server_;
    TempFolder folder_;
};

// Login, listing, download and upload in both modes: EPSV and EPRT carry every data connection
// (the server log shows them), over IPv6 as over IPv4.
TEST_P(ExtendedModes, ListGetPutInBothModes) {
    // The file is 300003 bytes with the marker; since its tail differs from the rest, a copy of
    // the right length with its end out of place still compares unequal.
    const std::string content(300000, 'x');
    server_->PutFile("in/file.bin", content + "end");
    for (int mode : {kFtpPassive, kFtpActive}) {
        SCOPED_TRACE(mode == kFtpPassive ? "passive" : "active");
        // Each mode gets its own session, so the refusal flags checked below come from this mode's
        // transfers alone.
        TestFtpSession c;
        ASSERT_EQ(c.Note(c->Connect(server_->hostAndPort().c_str())), 1) << c.Reply();
        ASSERT_EQ(c.Note(c->Login(server_->user().c_str(), server_->password().c_str())), 1)
            << c.Reply();
        c->SetMode(mode);
        const std::string listing = folder_.path() + "/listing";
        ASSERT_EQ(c.Note(c->ChangeFolder("/in")), 1) << c.Reply();
        ASSERT_EQ(c.Note(c->ListToFile(listing.c_str())), 1) << c.Reply();
        EXPECT_NE(TempFolder::ReadFile(listing).find("file.bin"), std::string::npos);
        const std::string got = folder_.path() + "/got";
        ASSERT_EQ(c.Note(c->Download(got.c_str(), "/in/file.bin", 'I', 0)), 1) << c.Reply();
        EXPECT_EQ(TempFolder::ReadFile(got), content + "end");
        const std::string up = folder_.WriteFile("up", "uploaded\n");
        // The mode is part of the name, so the second round cannot pass on the file that the first
        // one uploaded.
        const std::string name = std::string("/in/up-") + std::to_string(mode);
        ASSERT_EQ(c.Note(c->Upload(up.c_str(), name.c_str(), 'I', 0)), 1) << c.Reply();
        // Read from the server's own folder on disk, not through FTP; name starts with a slash, so
        // it can be appended to the root as it is.
        EXPECT_EQ(TempFolder::ReadFile(server_->root() + name), "uploaded\n");
        // The transfers could also succeed over PASV or PORT, so their success proves nothing
        // about the extended commands. The flags show that neither was refused.
        EXPECT_FALSE(c->channel()->extendedPassiveRefused);
        EXPECT_FALSE(c->channel()->extendedActiveRefused);
    }
}

// The lambda supplies the suffix of the test names; gtest takes only letters, digits and
// underscores there, which a new Family's name must respect.
INSTANTIATE_TEST_SUITE_P(Families, ExtendedModes,
                         ::testing::Values(Family{"ipv6", true}, Family{"ipv4", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each failing address stops at a different stage, and the text tells which: reading the port,
// resolving the host or connecting. "[::1]:" with a port passes the first two and fails only
// because nothing listens there, which shows that the brackets were read correctly.
TEST(ExtendedAddressForms, BracketedAndBareIpv6Literals) {
    ScriptedFtpServer v4;  // 127.0.0.1 only
    const std::string port = std::to_string(v4.port());
    struct Case {
        std::string address;
        int result;
        const char* reply;
    };
    // The three port failures are a bracket never closed, a character other than a colon after the
    // bracket, and a port that is not a number.
    const Case cases[] = {
        {"127.0.0.1:" + port, 1, "220 scripted server ready\n"},
        // A name with an IPv6 address the server does not listen on goes on to the next.
        {"localhost:" + port, 1, "220 scripted server ready\n"},
        {"[::1]:" + port, 0, "unable to connect to server.\n"},
        {"[::1", 0, "unable to get port number.\n"},
        {"[::1]x", 0, "unable to get port number.\n"},
        {"[::1]:x", 0, "unable to get port number.\n"},
        {"[not an address]:" + port, 0, "unable to resolve host address.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        TestFtpSession client;
        EXPECT_EQ(client.Note(client->Connect(c.address.c_str())), c.result);
        EXPECT_EQ(client.Reply(), c.reply);
    }
}

TEST(ExtendedAddressForms, Ipv6LiteralsReachAServerOnLoopback) {
    FtpServerOptions options;
    options.ipv6 = true;
    auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib, options);
    if (!server->ok()) GTEST_SKIP() << server->skipReason();
    const std::string port = std::to_string(server->port());
    // Both spell the same address, since "::" stands for as many zero groups as are missing; the
    // literal has to be read as an address, not compared as text.
    for (const std::string& address : {"[::1]:" + port, "[0:0::1]:" + port}) {
        SCOPED_TRACE(address);
        TestFtpSession c;
        EXPECT_EQ(c.Note(c->Connect(address.c_str())), 1) << c.Reply();
    }
}

// A server without EPSV is asked once per connection, then PASV serves; one that answers 229
// with no usable port fails the open with that line.
TEST(ExtendedFallback, RefusedEpsvFallsBackToPasvOnce) {
    ScriptedFtpServer server;
    // After ScriptExtended, EPSV takes its answer from the script and is listed in Commands().
    // Without that call a refused extended command is not listed, as the EPRT test below shows.
    server.ScriptExtended()
        .Reply("200 type\r\n")
        .Reply("502 EPSV not implemented\r\n")
        .Passive()
        .SendData("150 here\r\n", "one", "226 done\r\n")
        .Passive()
        .SendData("150 here\r\n", "two", "226 done\r\n");
    TestFtpSession c;
    ASSERT_EQ(c.Note(c->Connect(server.address().c_str())), 1) << c.Reply();
    TempFolder folder;
    const std::string local = folder.path() + "/got";
    // With the size given by the caller no SIZE is sent, so the script needs no 213 reply; 3 is
    // the length of "one" and of "two".
    c->SetExpectedSize(3);
    ASSERT_EQ(c.Note(c->Download(local.c_str(), "a", 'I', 0)), 1) << c.Reply();
    c->SetExpectedSize(3);
    ASSERT_EQ(c.Note(c->Download(local.c_str(), "b", 'I', 0)), 1) << c.Reply();
    EXPECT_EQ(TempFolder::ReadFile(local), "two");
    // TYPE and EPSV appear once for two downloads, while PASV is needed for each because every
    // transfer has its own data connection.
    EXPECT_EQ(server.Commands(), (Commands{"TYPE I", "EPSV", "PASV", "RETR a", "PASV", "RETR b"}));
}

TEST(ExtendedFallback, ExtendedPassiveRepliesAndTransientRefusals) {
    struct Case {
        const char* epsvReply;  // null: a good 229
        int result;
        const char* reply;
        Commands commands;
    };
    // In the four bad 229 replies the port is 0, the first two fields are filled, the port is one
    // above 65535, or the brackets are missing. Their command lists end at EPSV: a malformed 229
    // fails the download and does not lead to PASV.
    const Case cases[] = {
        {nullptr, 1, "226 done\n", {"TYPE I", "EPSV", "RETR a"}},
        // Temporary: PASV this time, and EPSV is not given up.
        {"421 try later\r\n", 1, "226 done\n", {"TYPE I", "EPSV", "PASV", "RETR a"}},
        {"229 no port (|||0|)\r\n", 0, "229 no port (|||0|)\n", {"TYPE I", "EPSV"}},
        {"229 garbled (|1|2|3|)\r\n", 0, "229 garbled (|1|2|3|)\n", {"TYPE I", "EPSV"}},
        {"229 too big (|||65536|)\r\n", 0, "229 too big (|||65536|)\n", {"TYPE I", "EPSV"}},
        {"229 no brackets |||2000|\r\n", 0, "229 no brackets |||2000|\n", {"TYPE I", "EPSV"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.epsvReply ? k.epsvReply : "good");
        ScriptedFtpServer server;
        server.ScriptExtended().Reply("200 type\r\n");
        if (k.epsvReply)
            server.Reply(k.epsvReply);
        else
            server.ExtendedPassive();
        // Only a download that should succeed gets data steps. The good 229 has already opened the
        // port, so a PASV step is added just for the 421 case.
        if (k.result) {
            if (k.epsvReply) server.Passive();
            server.SendData("150 here\r\n", "abc", "226 done\r\n");
        }
        TestFtpSession c;
        ASSERT_EQ(c.Note(c->Connect(server.address().c_str())), 1) << c.Reply();
        TempFolder folder;
        const std::string local = folder.path() + "/got";
        c->SetExpectedSize(3);
        EXPECT_EQ(c.Note(c->Download(local.c_str(), "a", 'I', 0)), k.result);
        EXPECT_EQ(c.Reply(), k.reply);
        EXPECT_FALSE(c->channel()->extendedPassiveRefused);
        EXPECT_EQ(server.Commands(), k.commands);
    }
}

// Active mode on a server without EPRT: PORT after one EPRT, then PORT alone.
TEST(ExtendedFallback, RefusedEprtFallsBackToPortOnce) {
    // No ScriptExtended here, so EPRT uses up no scripted reply and is counted by
    // ExtendedRefused() instead.
    ScriptedFtpServer server;
    server.Reply("200 type\r\n")
        .Reply("200 port\r\n")
        .SendData("150 here\r\n", "one", "226 done\r\n")
        .Reply("200 port\r\n")
        .SendData("150 here\r\n", "two", "226 done\r\n");
    TestFtpSession c;
    ASSERT_EQ(c.Note(c->Connect(server.address().c_str())), 1) << c.Reply();
    c->SetMode(kFtpActive);
    TempFolder folder;
    const std::string local = folder.path() + "/got";
    for (const char* name : {"a", "b"}) {
        c->SetExpectedSize(3);
        ASSERT_EQ(c.Note(c->Download(local.c_str(), name, 'I', 0)), 1) << c.Reply();
    }
    EXPECT_EQ(TempFolder::ReadFile(local), "two");
    EXPECT_EQ(server.ExtendedRefused(), 1);
    const Commands commands = server.Commands();
    // Fatal on purpose of the indexing below, which would read past the end of a shorter list.
    // Five is one TYPE plus PORT and RETR for each of two files.
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[0], "TYPE I");
    // rfind from position 0 is a prefix test. The last two numbers are the port's high and low
    // bytes and change from run to run: 7,208 would be 7 * 256 + 208 = 2000.
    EXPECT_EQ(commands[1].rfind("PORT 127,0,0,1,", 0), 0u) << commands[1];
    EXPECT_EQ(commands[2], "RETR a");
    EXPECT_EQ(commands[3].rfind("PORT 127,0,0,1,", 0), 0u) << commands[3];
}

}  // namespace
