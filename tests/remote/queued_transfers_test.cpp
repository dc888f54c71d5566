// Queued copies between the device and a real pyftpdlib server: the worker keeps its transfer
// connection from one copy to the next, checks it before use and never lets one item's
// failure reach the next.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "queue/transfer_progress.h"
#include "remote_fixture.h"

namespace {

// Lines of the server's log that contain text.
int LogLines(const FtpTestServer& server, const char* text) {
    std::ifstream log(server.workFolder() + "/pyftpdlib.log");
    int count = 0;
    for (std::string line; std::getline(log, line);)
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

// Logins the server has accepted so far (its log says "USER '...' logged in.").
int Logins(const FtpTestServer& server) {
    return LogLines(server, "logged in");
}

void Enqueue(const std::u16string& from, const std::u16string& to) {
    ASSERT_EQ(EnqueueOperation(kOperationCopyFile, from.c_str(), to.c_str(), kListPending), 1);
}

std::vector<std::string> Destinations(int list) {
    std::vector<std::string> out;
    for (const QueueLine& line : QueueList(list)) out.push_back(Narrow(line.destination.c_str()));
    return out;
}

using QueuedTransfers = RemoteFixture;

TEST_F(QueuedTransfers, ConsecutiveCopiesShareOneLogin) {
    const std::string area = Area();
    for (int i = 0; i < 8; ++i) device_.WriteFile("up/" + std::to_string(i), Bytes(4096 + i));
    for (int i = 0; i < 6; ++i) Put(area + "/tree/" + std::to_string(i), Bytes(100 * i));
    for (int i = 0; i < 5; ++i) device_.WriteFile("out/" + std::to_string(i), Bytes(7 * i));
    const int before = Logins(*server_);

    for (int i = 0; i < 8; ++i)
        Enqueue(u"file://\\up\\" + W(std::to_string(i)), W(area + "/" + std::to_string(i)));
    ASSERT_EQ(EnqueueOperation(kOperationCopyFolder, W(area + "/tree").c_str(), u"file://\\tree",
                               kListPending),
              1);
    ASSERT_EQ(EnqueueOperation(kOperationCopyFolder, u"file://\\out", W(area + "/out").c_str(),
                               kListPending),
              1);
    ASSERT_TRUE(WaitForQueueIdle(120000));

    EXPECT_TRUE(QueueList(kListFailed).empty()) << ErrorText();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ServerFile(area + "/out/" + std::to_string(i)), Bytes(7 * i)) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ServerFile(area + "/" + std::to_string(i)), Bytes(4096 + i)) << i;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(DeviceFile("tree/" + std::to_string(i)), Bytes(100 * i)) << i;
    // One transfer connection for all nineteen files, and the browsing connection that lists
    // the server folder and makes the other.
    EXPECT_LE(Logins(*server_) - before, 2);
    EXPECT_TRUE(ui_.Boxes().empty());
}

TEST_F(QueuedTransfers, ADroppedOrFailedConnectionIsReplacedForTheNextItem) {
    // A server of this test's own: it is restarted in the middle.
    auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib);
    ASSERT_TRUE(server->ok()) << server->skipReason();
    PlaceSettings s = Settings();
    s.port = server->port();
    place_ = InstallPlace(s);
    device_.WriteFile("one.txt", "one");
    device_.WriteFile("two.txt", "two");
    // The second item fails before it reaches the server; while its error box is up the server
    // goes away and comes back, so the kept connection is dead when the third item runs.
    bool restarted = false;
    ui_.whileBoxShown = [&] {
        if (restarted) return;
        restarted = true;
        server->Stop();
        server->Restart();
    };

    Enqueue(u"file://\\one.txt", u"/one.txt");
    Enqueue(u"file://\\missing.txt", u"/missing.txt");
    Enqueue(u"file://\\two.txt", u"/two.txt");
    Enqueue(u"/none", u"file://\\none.txt");  // refused by the server
    Enqueue(u"/one.txt", u"file://\\back.txt");
    ASSERT_TRUE(WaitForQueueIdle(120000));
    ui_.whileBoxShown = nullptr;

    ASSERT_TRUE(restarted);
    EXPECT_EQ(Destinations(kListSuccessful),
              (std::vector<std::string>{"/one.txt", "/two.txt", "file://\\back.txt"}));
    EXPECT_EQ(Destinations(kListFailed),
              (std::vector<std::string>{"/missing.txt", "file://\\none.txt"}));
    EXPECT_EQ(TempFolder::ReadFile(server->root() + "/two.txt"), "two");
    EXPECT_EQ(DeviceFile("back.txt"), "one");
    EXPECT_FALSE(Exists(device_.path() + "/none.txt"));

    // Each failure keeps its own code and text.
    auto boxes = ui_.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find(u"Copy File Error (QTX-CF-1)\rDescription:\runable to read"),
              std::u16string::npos)
        << Narrow(boxes[0].text.c_str());
    EXPECT_NE(boxes[1].text.find(u"Copy File Error (QTX-CF-2)\rDescription:\r550"),
              std::u16string::npos)
        << Narrow(boxes[1].text.c_str());
    // Logins: the first connection; a new one after the restart (its NOOP failed), which also
    // carries the refused download; a new one after that failure.
    EXPECT_EQ(Logins(*server), 3);
}

// Once the queue has run dry the kept connection is quit: the server sees every session end
// (uploads never use the browsing connection, so the sessions here are the one transfer
// session and the harness's greeting probe).
TEST_F(QueuedTransfers, TheKeptConnectionIsQuitWhenTheQueueRunsDry) {
    auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib);
    ASSERT_TRUE(server->ok()) << server->skipReason();
    PlaceSettings s = Settings();
    s.port = server->port();
    place_ = InstallPlace(s);
    for (int i = 0; i < 3; ++i) {
        device_.WriteFile(std::to_string(i), "x");
        Enqueue(u"file://\\" + W(std::to_string(i)), W("/" + std::to_string(i)));
    }
    ASSERT_TRUE(WaitForQueueIdle(120000));
    EXPECT_EQ(Logins(*server), 1);
    // No time limit is asserted: the wait only bounds a hang.
    for (int i = 0;
         i < 600 && LogLines(*server, "session closed") < LogLines(*server, "session opened"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(LogLines(*server, "session closed"), LogLines(*server, "session opened"));
}

// The worker's transfers feed the queue's progress block by block; the figures of the last
// file stay after it ended.
TEST_F(QueuedTransfers, ProgressFollowsARealTransfer) {
    const std::string area = Area();
    const std::string content = Bytes(3 << 20);
    device_.WriteFile("big.bin", content);
    for (bool upload : {true, false}) {
        SCOPED_TRACE(upload ? "upload" : "download");
        if (upload)
            Enqueue(u"file://\\big.bin", W(area + "/big.bin"));
        else
            Enqueue(W(area + "/big.bin"), u"file://\\back.bin");
        ASSERT_TRUE(WaitForQueueIdle(120000));
        ASSERT_TRUE(QueueList(kListFailed).empty()) << ErrorText();
        const TransferProgress p = CurrentTransferProgress();
        EXPECT_FALSE(p.running);
        EXPECT_EQ(p.done, content.size());
        EXPECT_EQ(p.total, content.size());
        EXPECT_GE(p.updates, 2u);
        EXPECT_GT(p.bytesPerSecond, 0u);
    }
    EXPECT_EQ(DeviceFile("back.bin"), content);
}

}  // namespace
