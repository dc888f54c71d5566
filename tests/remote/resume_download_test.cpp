// A download that breaks part-way keeps what arrived in a partial file beside its destination;
// Retry on the failed copy goes on from there (REST), or from the start when the server
// refuses REST, and the destination's old content stays until the whole file is in.
#include <fstream>
#include <string>
#include <vector>

#include "remote_fixture.h"

namespace {

constexpr size_t kSize = 3 * 1024 * 1024 + 17;

// The byte counts of the downloads the server's log reports ("RETR ... bytes=N").
std::vector<long long> DownloadBytes(const FtpTestServer& server) {
    std::ifstream log(server.workFolder() + "/pyftpdlib.log");
    std::vector<long long> counts;
    for (std::string line; std::getline(log, line);) {
        const size_t retr = line.find("RETR ");
        const size_t bytes = line.find("bytes=");
        if (retr != std::string::npos && bytes != std::string::npos)
            counts.push_back(std::stoll(line.substr(bytes + 6)));
    }
    return counts;
}

class ResumeDownload : public RemoteFixture {
protected:
    // A server of the test's own whose first download breaks at 40 %.
    void StartCuttingServer(bool refuseRestart) {
        FtpServerOptions options;
        options.cutFirstDownloadAt = 0.4;
        options.refuseRestart = refuseRestart;
        cutting_ = FtpTestServer::Start(FtpServerKind::Pyftpdlib, options);
        ASSERT_TRUE(cutting_->ok()) << cutting_->skipReason();
        PlaceSettings s = Settings();
        s.port = cutting_->port();
        place_ = InstallPlace(s);
        cutting_->PutFile("big.bin", Bytes(kSize));
    }

    // Queues the download, lets it fail, and checks what it left.
    void FailFirstAttempt() {
        ASSERT_EQ(
            EnqueueOperation(kOperationCopyFile, u"/big.bin", u"file://\\big.bin", kListPending),
            1);
        ASSERT_TRUE(WaitForQueueIdle(60000));
        ASSERT_EQ(QueueList(kListFailed).size(), 1u);
        EXPECT_EQ(DeviceFile("big.bin"), "the user's old file");
        const std::string part = DeviceFile(".big.bin.brisvane-part");
        ASSERT_GT(part.size(), 0u);
        ASSERT_LT(part.size(), kSize);
        // What arrived is the file's start, whatever a stale partial file held before.
        EXPECT_EQ(part, Bytes(kSize).substr(0, part.size()));
        partSize_ = part.size();
    }

    void RetryAndFinish() {
        ASSERT_EQ(RetryFailedOperation(u"Queue\\file://\\big.bin"), 1);
        EXPECT_TRUE(QueueList(kListFailed).empty());
        ASSERT_TRUE(WaitForQueueIdle(60000));
        EXPECT_TRUE(QueueList(kListFailed).empty()) << ErrorText();
        ASSERT_EQ(QueueList(kListSuccessful).size(), 1u);
        EXPECT_TRUE(DeviceFile("big.bin") == Bytes(kSize));
        EXPECT_FALSE(Exists(device_.path() + "/.big.bin.brisvane-part"));
    }

    std::unique_ptr<FtpTestServer> cutting_;
    size_t partSize_ = 0;
};

TEST_F(ResumeDownload, RetryGoesOnFromThePartialFile) {
    StartCuttingServer(false);
    device_.WriteFile("big.bin", "the user's old file");
    // Left by some earlier attempt: a plain copy must not build on it.
    device_.WriteFile(".big.bin.brisvane-part", std::string(1000, 'x'));
    FailFirstAttempt();
    RetryAndFinish();
    // The retry fetched only the rest.
    const std::vector<long long> counts = DownloadBytes(*cutting_);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), static_cast<long long>(kSize - partSize_));
}

TEST_F(ResumeDownload, RefusedRestStartsOverIntoAFreshPartialFile) {
    StartCuttingServer(true);
    device_.WriteFile("big.bin", "the user's old file");
    FailFirstAttempt();
    RetryAndFinish();
    const std::vector<long long> counts = DownloadBytes(*cutting_);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), static_cast<long long>(kSize));
}

TEST_F(ResumeDownload, RetryTakesOnlyFailedCopies) {
    EXPECT_EQ(RetryFailedOperation(u"Queue\\file://\\nothing.bin"), 0);
    ASSERT_EQ(EnqueueOperation(kOperationCopyFile, u"/a", u"file://\\a", kListSuccessful), 1);
    ASSERT_EQ(EnqueueOperation(kOperationDelete, u"", u"/b", kListFailed), 1);
    EXPECT_EQ(RetryFailedOperation(u"Queue\\file://\\a"), 0);
    EXPECT_EQ(RetryFailedOperation(u"Queue\\/b"), 0);
    EXPECT_EQ(QueueList(kListFailed).size(), 1u);
}

}  // namespace
