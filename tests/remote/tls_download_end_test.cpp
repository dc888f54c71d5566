// A download over a TLS data connection that the server ends without close_notify (a scripted
// TLS server on 127.0.0.1): with no size to check it fails with its own reason, the device file
// stays as it was and what came is kept for Retry; the retry, whose size is known, completes.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "ftp/ftp_tls.h"
#include "queue/operation_queue.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/tls_test_certificates.h"

namespace {

// The SHA-256 fingerprint of a PEM certificate file, as the place remembers one.
std::string Fingerprint(const std::string& pemFile) {
    FILE* file = std::fopen(pemFile.c_str(), "r");
    if (!file) return {};
    X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!certificate) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool made = X509_digest(certificate, EVP_sha256(), digest, &length) == 1;
    X509_free(certificate);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; made && i < length; ++i) {
        std::snprintf(two, sizeof two, "%02X", digest[i]);
        hex += two;
    }
    return NormaliseFingerprint(hex);
}

using TlsDownloadEnd = RemoteFixture;

TEST_F(TlsDownloadEnd, CutWithoutCloseNotifyFailsKeepsTheTargetAndRetryFinishes) {
    const TlsTestCertificates& certs = TlsTestCertificates::Get();
    if (!certs.ok()) GTEST_SKIP() << certs.error;
    const std::string whole = Bytes(100000);
    ScriptedFtpServer server;
    server.ServeTls(certs.caSigned.certificate, certs.caSigned.key);
    // The first attempt: no SIZE, no size in the 150 reply, half the file, no close_notify.
    server.Reply("331 password\r\n")
        .Reply("230 in\r\n")
        .Reply("200 type I\r\n")
        .Reply("550 SIZE not allowed\r\n")
        .Passive()
        .SendDataUnended("150 here\r\n", whole.substr(0, 50000), "226 done\r\n")
        .Reply("221 bye\r\n");
    // The retry: the size is known now, and the rest ends the same way.
    server.Reply("331 password\r\n")
        .Reply("230 in\r\n")
        .Reply("200 type I\r\n")
        .Reply("213 100000\r\n")
        .Reply("350 restarting\r\n")
        .Passive()
        .Reply("350 restarting\r\n")
        .SendDataUnended("150 here\r\n", whole.substr(50000), "226 done\r\n");
    PlaceSettings s;
    s.port = server.port();
    s.user = "u";
    s.password = "p";
    place_ = InstallPlace(s);
    {
        std::lock_guard<std::mutex> hold(place_->trustLock);
        place_->trustedFingerprint = Fingerprint(certs.caSigned.certificate);
        ASSERT_FALSE(place_->trustedFingerprint.empty());
    }
    device_.WriteFile("f.bin", "the user's old file");

    EXPECT_EQ(remoteSource->CopyFile(u"/f.bin", u"file://\\f.bin", 0), 0);
    EXPECT_EQ(ErrorText(),
              "(QTX-CF-2) The server closed the encrypted data connection without ending it "
              "properly; the file may be incomplete.\n");
    EXPECT_EQ(DeviceFile("f.bin"), "the user's old file");
    EXPECT_TRUE(DeviceFile(".f.bin.brisvane-part") == whole.substr(0, 50000));
    // The failed attempt's QUIT takes its step before the retry begins.
    ASSERT_TRUE(server.WaitForCommands(10));
    EXPECT_EQ(server.Commands().back(), "QUIT");

    EXPECT_EQ(remoteSource->CopyFile(u"/f.bin", u"file://\\f.bin", kCopyContinuePartial), 1)
        << ErrorText();
    EXPECT_TRUE(DeviceFile("f.bin") == whole);
    EXPECT_FALSE(Exists(device_.path() + "/.f.bin.brisvane-part"));
    const auto commands = server.Commands();
    const std::vector<std::string> retry(commands.begin() + 10, commands.end());
    EXPECT_EQ(retry, (std::vector<std::string>{"AUTH TLS", "USER u", "PASS p", "PBSZ 0", "PROT P",
                                               "TYPE I", "SIZE /f.bin", "REST 50000", "PASV",
                                               "REST 50000", "RETR /f.bin", "QUIT"}));
}

}  // namespace
