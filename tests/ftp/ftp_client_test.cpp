// The FTP client against a real pyftpdlib server on 127.0.0.1: transfers in both data connection
// modes and both transfer modes, listings, restarts, folder and file commands, login failures
// and server-to-server copies.
#include "ftp/ftp_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "tests/support/ftp_servers.h"
#include "tests/support/ftp_test_session.h"
#include "tests/support/temp_folder.h"

namespace {

std::string AllBytes(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

class PyftpdlibTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        FtpServerOptions options;
        options.passivePortLow = 61000;
        options.passivePortHigh = 65000;
        server_ = FtpTestServer::Start(FtpServerKind::Pyftpdlib, options).release();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->ok()) GTEST_SKIP() << server_->skipReason();
    }
    // A server folder of the running test's own.
    std::string Area() {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string folder;
        for (char c : name) folder += isalnum(static_cast<unsigned char>(c)) ? c : '_';
        server_->MakeFolder(folder);
        return folder;
    }
    static std::string ServerFile(const std::string& relative) {
        return TempFolder::ReadFile(server_->root() + "/" + relative);
    }

    static FtpTestServer* server_;
    TempFolder local_;
};

FtpTestServer* PyftpdlibTest::server_ = nullptr;

struct TransferCase {
    int connectionMode;
    char transferMode;
};

class PyftpdlibTransfer : public PyftpdlibTest,
                          public ::testing::WithParamInterface<TransferCase> {};

TEST_P(PyftpdlibTransfer, UploadDownloadAndList) {
    const auto [connectionMode, transferMode] = GetParam();
    const std::string area = Area();
    TestFtpSession s;
    ASSERT_TRUE(s.Open(*server_, connectionMode)) << s.Reply();

    // Image mode moves bytes as they are; ASCII mode has LF locally and CR LF on the wire.
    const std::string content =
        transferMode == 'I' ? AllBytes(5000)
                            : std::string("first\nsecond\n") + std::string(3000, 'x') + "\nlast\n";
    const std::string upload = local_.WriteFile("up", content);
    const std::string remote = "/" + area + "/file";
    ASSERT_EQ(s.Note(s->Upload(upload.c_str(), remote.c_str(), transferMode, 0)), 1) << s.Reply();
    EXPECT_EQ(s.Reply().substr(0, 3), "226");
    EXPECT_EQ(ServerFile(area + "/file"), content);

    const std::string download = local_.path() + "/down";
    ASSERT_EQ(s.Note(s->Download(download.c_str(), remote.c_str(), transferMode, 0)), 1)
        << s.Reply();
    EXPECT_EQ(TempFolder::ReadFile(download), content);

    // An empty remote file gives an empty local file.
    server_->PutFile(area + "/empty", "");
    ASSERT_EQ(
        s.Note(s->Download(download.c_str(), ("/" + area + "/empty").c_str(), transferMode, 0)), 1);
    EXPECT_EQ(TempFolder::ReadFile(download), "");

    // The listing is always ASCII, one LF-ended line per entry.
    ASSERT_EQ(s.Note(s->ChangeFolder(("/" + area).c_str())), 1) << s.Reply();
    const std::string listing = local_.path() + "/tmp.dir";
    ASSERT_EQ(s.Note(s->ListToFile(listing.c_str())), 1) << s.Reply();
    const std::string lines = TempFolder::ReadFile(listing);
    EXPECT_EQ(lines.find('\r'), std::string::npos);
    EXPECT_NE(lines.find(" file\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(" empty\n"), std::string::npos) << lines;
    EXPECT_EQ(s.Note(s->Quit()), 1);
    EXPECT_EQ(s.Reply().substr(0, 3), "221");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PyftpdlibTransfer,
    ::testing::Values(TransferCase{kFtpPassive, 'I'}, TransferCase{kFtpPassive, 'A'},
                      TransferCase{kFtpActive, 'I'}, TransferCase{kFtpActive, 'A'}),
    [](const auto& info) {
        return std::string(info.param.connectionMode == kFtpPassive ? "Passive" : "Active") +
               (info.param.transferMode == 'I' ? "Image" : "Ascii");
    });

TEST_F(PyftpdlibTest, RestartOffsets) {
    const std::string area = Area();
    TestFtpSession s;
    ASSERT_TRUE(s.Open(*server_)) << s.Reply();
    server_->PutFile(area + "/whole", "0123456789");

    // A download from offset 4 appends the rest to the local file.
    const std::string local = local_.WriteFile("part", "0123");
    ASSERT_EQ(s.Note(s->Download(local.c_str(), ("/" + area + "/whole").c_str(), 'I', 4)), 1)
        << s.Reply();
    EXPECT_EQ(TempFolder::ReadFile(local), "0123456789");

    // An upload from offset 6 sends the local file from there and the server writes from there.
    server_->PutFile(area + "/half", "012345");
    const std::string source = local_.WriteFile("source", "012345abcd");
    ASSERT_EQ(s.Note(s->Upload(source.c_str(), ("/" + area + "/half").c_str(), 'I', 6)), 1)
        << s.Reply();
    EXPECT_EQ(ServerFile(area + "/half"), "012345abcd");

    // The offset lasts for one transfer only: an entry call with 0 sends no REST.
    ASSERT_EQ(s.Note(s->Download(local.c_str(), ("/" + area + "/whole").c_str(), 'I', 0)), 1);
    EXPECT_EQ(TempFolder::ReadFile(local), "0123456789");
}

TEST_F(PyftpdlibTest, FolderAndFileCommands) {
    const std::string area = "/" + Area();
    TestFtpSession s;
    ASSERT_TRUE(s.Open(*server_)) << s.Reply();
    const std::string folder = area + "/new folder";
    EXPECT_EQ(s.Note(s->MakeFolder(folder.c_str())), 1) << s.Reply();
    EXPECT_EQ(s.Reply().substr(0, 3), "257");
    EXPECT_EQ(s.Note(s->MakeFolder(folder.c_str())), 0);  // exists
    EXPECT_EQ(s.Reply().substr(0, 1), "5");
    EXPECT_EQ(s.Note(s->ChangeFolder(folder.c_str())), 1);
    EXPECT_EQ(s.Note(s->ChangeFolder("/")), 1);
    EXPECT_EQ(s.Note(s->ChangeFolder((area + "/missing").c_str())), 0);
    EXPECT_EQ(s.Reply().substr(0, 3), "550");

    server_->PutFile(area.substr(1) + "/a.txt", "a");
    EXPECT_EQ(s.Note(s->Rename((area + "/a.txt").c_str(), (folder + "/b.txt").c_str())), 1)
        << s.Reply();
    EXPECT_EQ(ServerFile(area.substr(1) + "/new folder/b.txt"), "a");
    EXPECT_EQ(s.Note(s->Rename((area + "/a.txt").c_str(), (area + "/c").c_str())), 0);
    EXPECT_EQ(s.Reply().substr(0, 3), "550");

    EXPECT_EQ(s.Note(s->RemoveFolder(folder.c_str())), 0);  // not empty
    EXPECT_EQ(s.Note(s->DeleteFile((folder + "/b.txt").c_str())), 1) << s.Reply();
    EXPECT_EQ(s.Note(s->DeleteFile((folder + "/b.txt").c_str())), 0);
    EXPECT_EQ(s.Reply().substr(0, 3), "550");
    EXPECT_EQ(s.Note(s->RemoveFolder(folder.c_str())), 1) << s.Reply();
    EXPECT_EQ(s.Note(s->Command("NOOP")), 1);
}

TEST_F(PyftpdlibTest, WrongPasswordAndMissingFile) {
    const std::string area = Area();
    TestFtpSession s;
    ASSERT_EQ(s.Note(s->Connect(server_->hostAndPort().c_str())), 1);
    EXPECT_EQ(s.Reply().substr(0, 3), "220");
    EXPECT_EQ(s.Note(s->Login(server_->user().c_str(), "not-the-password")), 0);
    EXPECT_EQ(s.Reply().substr(0, 3), "530");
    EXPECT_EQ(s.Note(s->Quit()), 1);

    for (int mode : {kFtpPassive, kFtpActive}) {
        SCOPED_TRACE(mode);
        TestFtpSession t;
        ASSERT_TRUE(t.Open(*server_, mode)) << t.Reply();
        const std::string local = local_.WriteFile("stale", "stale");
        EXPECT_EQ(t.Note(t->Download(local.c_str(), ("/" + area + "/none").c_str(), 'I', 0)), 0);
        EXPECT_EQ(t.Reply().substr(0, 3), "550");
        EXPECT_EQ(TempFolder::ReadFile(local), "");
        // The connection stays usable.
        EXPECT_EQ(t.Note(t->Command("NOOP")), 1);
        // A local file that cannot be opened fails before any command.
        EXPECT_EQ(t.Note(t->Upload((local_.path() + "/absent").c_str(), ("/" + area + "/x").c_str(),
                                   'I', 0)),
                  0);
        EXPECT_EQ(t.Reply(), "Unknown Error");
        EXPECT_EQ(t.Note(t->Command("NOOP")), 1);
    }
}

TEST_F(PyftpdlibTest, LocalFileFailuresFailTheTransfer) {
    // The server sends or takes everything and answers 226, but the local side lost data: that
    // is no success.
    const std::string area = Area();
    server_->PutFile(area + "/big", AllBytes(10000));
    server_->PutFile(area + "/small", "small");
    TestFtpSession s;
    ASSERT_TRUE(s.Open(*server_)) << s.Reply();
    if (access("/dev/full", W_OK) == 0) {
        for (const char* name : {"/big", "/small"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(s.Note(s->Download("/dev/full", ("/" + area + name).c_str(), 'I', 0)), 0);
            EXPECT_EQ(s.Reply(), "unable to write local file.\n");
        }
    }
    EXPECT_EQ(s.Note(s->Upload(local_.path().c_str(), ("/" + area + "/up").c_str(), 'I', 0)), 0);
    EXPECT_EQ(s.Reply(), "unable to read local file.\n");
    EXPECT_EQ(s.Note(s->Command("NOOP")), 1);
}

TEST_F(PyftpdlibTest, ServerToServerCopyBetweenTwoConnections) {
    const std::string area = Area();
    const std::string content = AllBytes(70000);
    server_->PutFile(area + "/source", content);
    TestFtpSession source, target;
    ASSERT_TRUE(source.Open(*server_)) << source.Reply();
    ASSERT_TRUE(target.Open(*server_)) << target.Reply();
    // Only the sending server listens here: with the receiver listening, RETR goes out before
    // STOR, and a small file can be sent and closed before the receiver has seen its STOR, after
    // which pyftpdlib never answers. The command order of the other form is checked against the
    // scripted server.
    const std::string copy = area + "/copy";
    ASSERT_EQ(
        source.Copy(target, ("/" + area + "/source").c_str(), ("/" + copy).c_str(), 'I', true), 1)
        << source.Reply() << target.Reply();
    EXPECT_EQ(ServerFile(copy), content);
    EXPECT_EQ(source.Copy(target, ("/" + area + "/none").c_str(), ("/" + area + "/copy").c_str(),
                          'I', false),
              0);
    EXPECT_EQ(source.Reply().substr(0, 3), "550");
}

}  // namespace

// Login fields are sent whole, however long: a 300-byte user name and a 260-byte password log in
// where the server takes them, and a refusal shows the server's own answer.
TEST(PyftpdlibLongLogin, LongUserNameAndPasswordLogIn) {
    FtpServerOptions options;
    options.user = std::string(300, 'u');
    options.password = std::string(260, 'p');
    auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib, options);
    if (!server->ok()) GTEST_SKIP() << server->skipReason();
    TestFtpSession s;
    ASSERT_TRUE(s.Open(*server)) << s.Reply();
    EXPECT_EQ(s.Reply().substr(0, 3), "230");
    EXPECT_EQ(s.Note(s->Command("NOOP")), 1) << s.Reply();

    TestFtpSession t;
    ASSERT_EQ(t.Note(t->Connect(server->hostAndPort().c_str())), 1) << t.Reply();
    const std::string wrongUser(300, 'w');
    EXPECT_EQ(t.Note(t->Login(wrongUser.c_str(), options.password.c_str())), 0);
    EXPECT_EQ(t.Reply().substr(0, 3), "530") << t.Reply();  // the server's, not the greeting
}
