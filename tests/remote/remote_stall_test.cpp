// The Remote source against servers that stall, reset, send short, list without end or die
// part-way: each copy or listing fails within the place's time-out with its code and a text that
// says what went wrong, the device file that was there stays byte for byte, and nothing is left
// beside it or in the listing folder. In-server copies never touch their target on failure.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "remote/listing_folders.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/test_dialogs.h"
#include "tests/support/test_sources.h"

namespace {

// The Remote source with one place on a scripted server, whose time-out is 1 s.
class RemoteStall : public ::testing::Test {
protected:
    void SetUp() override {
        SetConfigFolder(config_.path());
        SetCredentialBackend(CredentialBackend::FileOnly);
        std::string error;
        ASSERT_TRUE(StoreOpenDatabase(config_.path(), config_.path() + "/volatile", &error));
        ASSERT_TRUE(SetDeviceRoot(device_.path(), &error)) << error;
        Dialogs().placeEditor = nullptr;
        RemakeRemoteSource();
        RemakeQueueSource();
        ASSERT_TRUE(WaitForQueueIdle(60000));
        ClearFinishedOperations();
        device_.WriteFile("keep.bin", "precious");
    }
    void TearDown() override {
        WaitForQueueIdle(60000);
        ClearFinishedOperations();
        DropQueueSource();
        place_.reset();
        ShutdownRemoteSource();
        StoreCloseDatabase();
    }
    // A place on server.
    void UsePlace(ScriptedFtpServer& server) {
        PlaceSettings s;
        s.port = server.port();
        s.user = "u";
        s.password = "p";
        s.timeoutSeconds = 1;
        place_ = InstallPlace(s);
    }
    // The transfer connection's login, then TYPE I.
    static void TransferLogin(ScriptedFtpServer& server) {
        Login(server);
        server.Reply("200 type\r\n");
    }
    // A connection's login (the browsing connection's or a transfer connection's).
    static void Login(ScriptedFtpServer& server) {
        server.Reply("331 password\r\n").Reply("230 in\r\n");
    }
    // The current place's failure as its box and placeholder show it.
    std::string ErrorText() const {
        return Narrow(remoteSource->GetErrorText(CurrentPlaceFailure()).c_str());
    }
    std::string DeviceFile(const std::string& relative) const {
        return TempFolder::ReadFile(device_.path() + "/" + relative);
    }

    TempFolder config_;
    TempFolder device_;
    ScriptedUi ui_;
    std::shared_ptr<Place> place_;
};

struct CopyCase {
    const char* name;
    std::function<void(ScriptedFtpServer&)> script;  // from SIZE on
    const char* text;
};

TEST_F(RemoteStall, FailedDownloadsKeepTheDeviceFileAndOnlyWhatArrived) {
    const std::string thousand(1000, 'd');
    const CopyCase cases[] = {
        {"150 and no data",
         [](ScriptedFtpServer& s) {
             s.Reply("213 5\r\n").Passive().AcceptAndDrop("150 go\r\n", "");
         },
         "The server sent no data for 1 second.\n"},
        {"reset, then 226",
         [&](ScriptedFtpServer& s) {
             s.Reply("213 100000\r\n").Passive().ResetData("150 go\r\n", thousand, "226 ok\r\n");
         },
         "The data connection failed: Connection reset by peer.\n"},
        {"short, then 226",
         [&](ScriptedFtpServer& s) {
             s.Reply("213 100000\r\n").Passive().SendData("150 go\r\n", thousand, "226 ok\r\n");
         },
         "The server sent 1000 bytes, but the file has 100000 bytes; the download was not kept.\n"},
        {"control closed while the data stays open",
         [&](ScriptedFtpServer& s) {
             s.Reply("213 100000\r\n").Passive().DropControl("150 go\r\n", thousand);
         },
         "The server sent no data for 1 second.\n"},
        {"no final reply",
         [&](ScriptedFtpServer& s) {
             s.Reply("213 1000\r\n").Passive().SendData("150 go\r\n", thousand, "");
         },
         "The server did not answer for 1 second.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtpServer server;
        UsePlace(server);
        TransferLogin(server);
        c.script(server);
        EXPECT_EQ(remoteSource->CopyFile(u"/f", u"file://\\keep.bin", 1), 0);
        EXPECT_EQ(ErrorText(), std::string("(QTX-CF-2) ") + c.text);
        EXPECT_EQ(DeviceFile("keep.bin"), "precious");
        // What arrived waits in the partial file for a retry; nothing else is left.
        std::vector<std::string> names = Names(device_.path());
        if (std::erase(names, ".keep.bin.brisvane-part")) {
            const std::string part = DeviceFile(".keep.bin.brisvane-part");
            EXPECT_FALSE(part.empty());
            EXPECT_EQ(part, thousand.substr(0, part.size()));
        }
        EXPECT_EQ(names, std::vector<std::string>{"keep.bin"});
        place_.reset();
    }
}

TEST_F(RemoteStall, ListingsThatStallOrNeverEndLeaveNoFile) {
    std::string lines;
    for (int i = 0; i < 1000; ++i) lines += "-rw-r--r-- 1 u g 1 Jan 01 2001 f\r\n";
    const CopyCase cases[] = {
        {"150 and no data",
         [](ScriptedFtpServer& s) { s.Passive().AcceptAndDrop("150 here\r\n", ""); },
         "The server sent no data for 1 second.\n"},
        {"no end",
         [&](ScriptedFtpServer& s) {
             s.Passive().SendEndless("150 here\r\n", lines, "426 cut\r\n");
         },
         "The listing is too long (more than 1000000 lines or 256 MiB); it was not read.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtpServer server;
        UsePlace(server);
        Login(server);
        server.Reply("250 changed\r\n").Reply("200 type\r\n");
        c.script(server);
        FindData data{};
        EXPECT_EQ(remoteSource->FindFirst(u"/pub/*", &data), kInvalidFindHandle);
        EXPECT_EQ(ErrorText(), std::string("(QTX-FFF-1) ") + c.text);
        EXPECT_EQ(Names(RemoteListingFolder()), std::vector<std::string>{});
        place_.reset();
    }
}

// A copy within the server goes to a hidden name and is renamed over the target only at the
// end: a source the server will not send leaves the target untouched, and the part goes.
TEST_F(RemoteStall, AnInServerCopyThatFailsNeverNamesItsTarget) {
    ScriptedFtpServer server;
    UsePlace(server);
    Login(server);
    server
        .Reply("200 type\r\n")                                   // browsing: TYPE I
        .Reply("213 5\r\n")                                      // browsing: SIZE /a
        .Reply("331 password\r\n")                               // target connection
        .Reply("230 in\r\n")                                     //
        .Reply("200 type\r\n")                                   // target: TYPE I
        .Reply("200 type\r\n")                                   // source: TYPE I
        .Reply("227 Entering Passive Mode (127,0,0,1,4,1)\r\n")  // source: PASV
        .Reply("200 port\r\n")                                   // target: PORT
        .Reply("150 receiving\r\n426 aborted\r\n")               // target: STOR
        .Reply("550 cannot read\r\n")                            // source: RETR
        .Reply("227 Entering Passive Mode (127,0,0,1,4,2)\r\n")  // source: PASV again
        .Reply("250 deleted\r\n");                               // target: DELE of the part
    EXPECT_EQ(remoteSource->CopyFile(u"/a", u"/pub/b", 1), 0);
    EXPECT_EQ(ErrorText(), "(QTX-CF-3) Fxp Error");
    ASSERT_TRUE(server.ScriptDone());
    std::string stored;
    for (const std::string& command : server.Commands()) {
        EXPECT_NE(command, "STOR /pub/b");
        EXPECT_NE(command.rfind("RN", 0), 0u) << command;
        if (command.rfind("STOR ", 0) == 0) stored = command.substr(5);
    }
    EXPECT_EQ(stored.rfind("/pub/.brisvane-copy-", 0), 0u) << stored;
    const std::vector<std::string> commands = server.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "DELE " + stored), commands.end());
}

// A queued download from a server that dies part-way: the item ends in the Failed list, the box
// says what happened, and the device file of that name is as it was.
TEST_F(RemoteStall, AQueuedDownloadFromAServerThatDiesFails) {
    ScriptedFtpServer server;
    UsePlace(server);
    TransferLogin(server);
    server.Reply("213 100000\r\n").Passive().Die("150 go\r\n", std::string(1000, 'x'));
    ASSERT_EQ(EnqueueOperation(kOperationCopyFile, u"/big.bin", u"file://\\keep.bin", kListPending),
              1);
    ASSERT_TRUE(WaitForQueueIdle(60000));
    const std::vector<QueueLine> failed = QueueList(kListFailed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].destination, u"file://\\keep.bin");
    const auto boxes = ui_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"Copy File Error (QTX-CF-2)\rDescription:\rThe data connection "
                                 u"failed: Connection reset by peer."),
              std::u16string::npos)
        << Narrow(boxes[0].text.c_str());
    EXPECT_EQ(DeviceFile("keep.bin"), "precious");
    EXPECT_EQ(DeviceFile(".keep.bin.brisvane-part"), std::string(1000, 'x'));
    EXPECT_EQ(Names(device_.path()),
              (std::vector<std::string>{".keep.bin.brisvane-part", "keep.bin"}));
}

// Listing folders that killed runs left are removed at the next start; those of live processes
// and anything else stay.
TEST(ListingFolders, OnlyThoseOfGoneProcessesAreRemoved) {
    TempFolder base;
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);  // its pid now names no process
    const std::string gone = "brisvane-listing-" + std::to_string(child) + "-abc123";
    const std::string live = "brisvane-listing-" + std::to_string(getppid()) + "-def456";
    base.WriteFile(gone + "/tmp1.dir", "stale listing");
    base.WriteFile(live + "/tmp1.dir", "in use");
    base.WriteFile("brisvane-listing-notapid/keep", "x");
    base.WriteFile("other", "x");
    RemoveStaleListingFolders(base.path());
    EXPECT_EQ(Names(base.path()),
              (std::vector<std::string>{live, "brisvane-listing-notapid", "other"}));
    EXPECT_EQ(ListingFolderPattern(base.path()),
              base.path() + "/brisvane-listing-" + std::to_string(getpid()) + "-XXXXXX");
}

}  // namespace

// In-server copies on a real server: onto an existing target, and from a missing source.
using RemoteServerCopy = RemoteFixture;

TEST_F(RemoteServerCopy, ReplacesItsTargetOnlyWhenTheCopyIsWhole) {
    const std::string area = Area();
    Put(area + "/a", "new content");
    Put(area + "/b", "old");
    ASSERT_EQ(remoteSource->CopyFile(W(area + "/a").c_str(), W(area + "/b").c_str(), 1), 1)
        << ErrorText();
    EXPECT_EQ(ServerFile(area + "/b"), "new content");
    EXPECT_EQ(remoteSource->CopyFile(W(area + "/missing").c_str(), W(area + "/b").c_str(), 1), 0);
    EXPECT_EQ(ErrorText(), "(QTX-CF-3) Fxp Error");
    EXPECT_EQ(ServerFile(area + "/b"), "new content");
    EXPECT_EQ(Names(server_->root() + area), (std::vector<std::string>{"a", "b"}));
}
