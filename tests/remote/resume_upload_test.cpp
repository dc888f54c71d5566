// An upload that breaks after the server took its STOR leaves the start of the file on the
// server; Retry on the failed copy sends only the rest (REST+STOR), or the whole file when the
// server refuses REST. A server file this program did not write, or a local file changed since
// the failure, gets the whole file from the first byte: nothing is ever appended to it.
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "remote_fixture.h"
#include "tests/support/tls_test_certificates.h"

namespace {

constexpr size_t kSize = 3 * 1024 * 1024 + 17;
constexpr long long kCutAt = kSize * 2 / 5;

// The byte counts of the uploads the server's log reports ("STOR ... bytes=N").
std::vector<long long> UploadBytes(const FtpTestServer& server) {
    std::ifstream log(server.workFolder() + "/pyftpdlib.log");
    std::vector<long long> counts;
    for (std::string line; std::getline(log, line);) {
        const size_t stor = line.find("STOR ");
        const size_t bytes = line.find("bytes=");
        if (stor != std::string::npos && bytes != std::string::npos)
            counts.push_back(std::stoll(line.substr(bytes + 6)));
    }
    return counts;
}

// The same length as Bytes(kSize), other bytes.
std::string OtherBytes() {
    std::string s = Bytes(kSize);
    for (char& c : s) c = static_cast<char>(~c);
    return s;
}

class ResumeUpload : public RemoteFixture {
protected:
    // A server of the test's own with the given faults; the device holds big.bin.
    void StartFaultyServer(const FtpServerOptions& faults, uint32_t timeoutSeconds = 0) {
        faulty_ = FtpTestServer::Start(FtpServerKind::Pyftpdlib, faults);
        ASSERT_TRUE(faulty_->ok()) << faulty_->skipReason();
        PlaceSettings s = Settings();
        s.port = faulty_->port();
        if (timeoutSeconds) s.timeoutSeconds = timeoutSeconds;
        place_ = InstallPlace(s);
        device_.WriteFile("big.bin", Bytes(kSize));
    }
    static FtpServerOptions CutAt40Percent() {
        FtpServerOptions options;
        options.cutFirstUploadAfter = kCutAt;
        return options;
    }

    std::string ServerBig() const { return TempFolder::ReadFile(faulty_->root() + "/big.bin"); }

    void FailFirstAttempt() {
        ASSERT_EQ(
            EnqueueOperation(kOperationCopyFile, u"file://\\big.bin", u"/big.bin", kListPending),
            1);
        ASSERT_TRUE(WaitForQueueIdle(60000));
        ASSERT_EQ(QueueList(kListFailed).size(), 1u);
    }

    // Retries the failed upload; the server then holds exactly the device's file, and the
    // retry sent `sent` bytes.
    void RetryAndFinish(long long sent) {
        ASSERT_EQ(RetryFailedOperation(u"Queue\\/big.bin"), 1);
        ASSERT_TRUE(WaitForQueueIdle(60000));
        EXPECT_TRUE(QueueList(kListFailed).empty()) << ErrorText();
        ASSERT_EQ(QueueList(kListSuccessful).size(), 1u);
        EXPECT_TRUE(ServerBig() == DeviceFile("big.bin"));
        const std::vector<long long> counts = UploadBytes(*faulty_);
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(counts.back(), sent);
    }

    std::unique_ptr<FtpTestServer> faulty_;
};

TEST_F(ResumeUpload, RetrySendsOnlyWhatTheServerLacks) {
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "over TLS" : "plain FTP");
        FtpServerOptions faults = CutAt40Percent();
        if (tls) {
            const TlsTestCertificates& certificates = TlsTestCertificates::Get();
            ASSERT_TRUE(certificates.ok()) << certificates.error;
            faults.tlsCertificate = certificates.selfSigned.certificate;
            faults.tlsKey = certificates.selfSigned.key;
        }
        // Over TLS pyftpdlib answers nothing after the cut: the client gives up after the
        // place's time-out.
        StartFaultyServer(faults, tls ? 3 : 0);
        if (tls) {
            {
                std::lock_guard<std::mutex> hold(place_->trustLock);
                place_->security = kSecurityRequireTls;
            }
            // The certificate is trusted on the browsing connection; the queue's transfer
            // connections then take it without asking.
            ui_.trustAnswers = {kTrustAlways};
            ASSERT_EQ(remoteSource->CreateFolder(u"/trusted", nullptr), 1) << ErrorText();
        }
        FailFirstAttempt();
        EXPECT_TRUE(ServerBig() == Bytes(kCutAt));
        RetryAndFinish(static_cast<long long>(kSize) - kCutAt);
        ClearFinishedOperations();
    }
}

TEST_F(ResumeUpload, RefusedRestSendsTheWholeFileAgain) {
    {
        SCOPED_TRACE("REST refused (502)");
        FtpServerOptions faults = CutAt40Percent();
        faults.refuseRestart = true;
        StartFaultyServer(faults);
        FailFirstAttempt();
        RetryAndFinish(kSize);
    }
    ClearFinishedOperations();
    {
        SCOPED_TRACE("REST taken, the STOR after it refused (451)");
        FtpServerOptions faults = CutAt40Percent();
        faults.refuseRestartedUpload = true;
        StartFaultyServer(faults);
        FailFirstAttempt();
        RetryAndFinish(kSize);
    }
}

// The server's file is not what the failed attempt left of this local file: the retry must
// replace it whole, never append the local file's tail to it.
TEST_F(ResumeUpload, FileNotLeftByTheFailedAttemptIsReplacedWhole) {
    {
        SCOPED_TRACE("STOR refused: the user's own shorter file stays and is then replaced");
        FtpServerOptions faults;
        faults.refuseFirstUpload = true;
        StartFaultyServer(faults);
        const std::string users = Bytes(kCutAt) + "the user's own ending";
        faulty_->PutFile("big.bin", users);
        FailFirstAttempt();
        EXPECT_TRUE(ServerBig() == users);
        RetryAndFinish(kSize);
    }
    ClearFinishedOperations();
    {
        SCOPED_TRACE("the local file changed after the cut (same size, new time)");
        StartFaultyServer(CutAt40Percent());
        FailFirstAttempt();
        const std::string changed = device_.WriteFile("big.bin", OtherBytes());
        const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, changed.c_str(), times, 0), 0);
        RetryAndFinish(kSize);
    }
}

}  // namespace
