// A place is listed while a queued download from the same place stalls on the server: the
// listing goes over the place's browsing connection and ends while the download still waits
// for its answer; the download then ends on its own. The listing thread, the queue's worker and
// the test share the place, so this runs under ThreadSanitizer with the other remote tests.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/listing_model.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/test_dialogs.h"

namespace {

class ListingBesideTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        SetConfigFolder(config_.path());
        SetCredentialBackend(CredentialBackend::FileOnly);
        std::string error;
        ASSERT_TRUE(StoreOpenDatabase(config_.path(), config_.path() + "/volatile", &error));
        ASSERT_TRUE(SetDeviceRoot(device_.path(), &error)) << error;
        Dialogs().placeEditor = nullptr;
        RemakeRemoteSource();
        // Queued work runs through the Queue source's transfers, over the Remote source.
        RemakeQueueSource();
        ASSERT_TRUE(WaitForQueueIdle(60000));
        ClearFinishedOperations();
        saved_ = currentSource.load();
        currentSource = remoteSource;
    }
    void TearDown() override {
        server_.OpenGate();
        WaitForListingsToEnd();
        WaitForQueueIdle(60000);
        ClearFinishedOperations();
        DropQueueSource();
        currentSource = saved_;
        place_.reset();
        ShutdownRemoteSource();
        StoreCloseDatabase();
    }

    std::vector<std::string> RowPaths() {
        std::lock_guard<std::mutex> lock(RowsLock());
        std::vector<std::string> paths;
        for (int i = 0; i < FolderCount() + FileCount(); ++i)
            paths.push_back(Narrow(RowAt(i)->path.c_str()));
        return paths;
    }

    ScriptedFtpServer server_;
    TempFolder config_;
    TempFolder device_;
    ScriptedUi ui_;
    std::shared_ptr<Place> place_;
    FileSource* saved_ = nullptr;
};

TEST_F(ListingBesideTransfer, AListingDoesNotWaitForAStalledDownload) {
    PlaceSettings s;
    s.port = server_.port();
    s.user = "u";
    s.password = "p";
    s.timeoutSeconds = 30;
    place_ = InstallPlace(s);

    // The worker's transfer connection: login, TYPE I, SIZE, PASV; its RETR is answered only
    // when the test opens the gate (or after 10 s).
    server_.Reply("331 password\r\n").Reply("230 in\r\n").Reply("200 type\r\n");
    server_.Reply("213 5\r\n").Passive().Gated("451 Transfer given up.\r\n");
    ASSERT_EQ(
        EnqueueOperation(kOperationCopyFile, u"/pub/big.bin", u"file://\\big.bin", kListPending),
        1);
    ASSERT_TRUE(server_.WaitForCommands(6));
    ASSERT_EQ(server_.Commands().back(), "RETR /pub/big.bin");

    // The browsing connection, opened by the listing while the download waits.
    server_.Reply("331 password\r\n").Reply("230 in\r\n").Reply("250 changed\r\n");
    server_.Reply("200 type\r\n").Passive();
    server_.SendData("150 here\r\n", "-rw-r--r-- 1 u g 3 Jan 01 2001 a.txt\r\n", "226 done\r\n");
    remoteSource->SetCurrentFolder(u"/pub/");
    RequestListing(currentSource.load());
    WaitForListingsToEnd();

    EXPECT_EQ(RowPaths(), std::vector<std::string>{"/pub/a.txt"});
    // The download has had no answer yet: the listing did not wait for it.
    EXPECT_EQ(QueueList(kListActive).size(), 1u);
    EXPECT_TRUE(QueueList(kListFailed).empty());

    server_.OpenGate();
    ASSERT_TRUE(WaitForQueueIdle(60000));
    const std::vector<QueueLine> failed = QueueList(kListFailed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].destination, u"file://\\big.bin");
    EXPECT_TRUE(server_.ScriptDone());
}

}  // namespace
