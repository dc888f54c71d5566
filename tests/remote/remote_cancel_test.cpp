// Cutting short an operation on a server that stopped answering, from another thread: a
// cancel ends its network wait and its wait for a busy place at once (the place's own time-out
// is long), it reports that it was cancelled, and cancelling a waiter leaves the operation
// that holds the place alone. Exit's abort ends every connection in use.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "remote/connection_abort.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/test_dialogs.h"
#include "tests/support/test_sources.h"

namespace {

using namespace std::chrono_literals;

class RemoteCancel : public PlaceFixture {
protected:
    void SetUp() override {
        PlaceFixture::SetUp();
        // The login, then nothing more: every later command waits for ever (60 s here).
        server_.Reply("331 password\r\n").Reply("230 in\r\n").Silence();
        UseScriptedPlace(server_.port(), 60);
    }
    void TearDown() override {
        AllowConnections();
        PlaceFixture::TearDown();
    }

    // Runs a listing of "/" on a thread of its own under token.
    std::future<SourceResult> StartListing(std::shared_ptr<CancelToken> token) {
        return std::async(std::launch::async, [token] {
            CancelScope scope(token);
            FindData data{};
            return remoteSource->FindFirst(u"/*", &data);
        });
    }

    ScriptedFtpServer server_;
};

TEST_F(RemoteCancel, ACancelEndsTheNetworkWaitAndSaysSo) {
    auto token = std::make_shared<CancelToken>();
    auto listing = StartListing(token);
    ASSERT_TRUE(server_.WaitForCommands(3));  // USER, PASS, and the one left unanswered
    ASSERT_EQ(listing.wait_for(200ms), std::future_status::timeout);

    Cancel(*token);
    ASSERT_EQ(listing.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(listing.get(), kInvalidFindHandle);
    const std::string text = Narrow(remoteSource->GetErrorText(CurrentPlaceFailure()));
    EXPECT_NE(text.find("cancelled"), std::string::npos) << text;
    // Only the one conversation: the cancelled operation did not connect again.
    EXPECT_EQ(server_.Connections(), 1);
}

TEST_F(RemoteCancel, ACancelledWaiterLeavesTheOperationThatHoldsThePlace) {
    auto holderToken = std::make_shared<CancelToken>();
    auto holder = StartListing(holderToken);
    ASSERT_TRUE(server_.WaitForCommands(3));

    auto waiterToken = std::make_shared<CancelToken>();
    auto waiter = std::async(std::launch::async, [waiterToken] {
        CancelScope scope(waiterToken);
        return remoteSource->CreateFolder(u"/new/", nullptr);
    });
    ASSERT_EQ(waiter.wait_for(200ms), std::future_status::timeout);
    Cancel(*waiterToken);
    ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(waiter.get(), 0);
    EXPECT_EQ(holder.wait_for(300ms), std::future_status::timeout);

    // Exit's abort: the holder ends too, and nothing new connects.
    AbortAllConnections();
    ASSERT_EQ(holder.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(holder.get(), kInvalidFindHandle);
    EXPECT_EQ(server_.Connections(), 1);
}

}  // namespace
