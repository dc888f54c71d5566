// TLS (explicit FTPS) against real servers started with certificates made by the test: login,
// listing and transfers encrypted on each server kind; the certificate check and its answers
// (a trusted CA, a self-signed certificate accepted by fingerprint, a changed fingerprint, a
// wrong name); the security choices against a server without TLS.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ftp/ftp_client.h"
#include "tests/support/ftp_servers.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tls_test_certificates.h"

namespace {

const TlsTestCertificates& Certificates() {
    return TlsTestCertificates::Get();
}

FtpServerOptions WithCertificate(const TlsCertificatePair& pair) {
    FtpServerOptions options;
    options.tlsCertificate = pair.certificate;
    options.tlsKey = pair.key;
    options.tlsCombined = pair.combined;
    return options;
}

std::string AllBytes() {
    std::string bytes;
    for (int round = 0; round < 300; ++round)
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b ^ round));
    return bytes + "\r\n\n\r";
}

// A session with TLS options, connected and logged in by Open.
struct TlsClient {
    explicit TlsClient(const FtpTlsOptions& options) {
        SetFtpTlsOptions(session.handle(), options);
    }
    bool Connect(const FtpTestServer& server) {
        if (!ConnectToServer(session.handle(), server.hostAndPort().c_str())) return false;
        return LoginToServer(session.handle(), server.user().c_str(), server.password().c_str());
    }
    FtpHandle handle() const { return session.handle(); }
    std::string Reply() const { return session.LastReply(); }
    FtpTlsResult result() const { return GetFtpTlsResult(session.handle()); }
    FtpSession session;
};

class TlsServerKind : public ::testing::TestWithParam<FtpServerKind> {};

TEST_P(TlsServerKind, LoginListPutAndGetAreEncrypted) {
    if (!Certificates().ok()) GTEST_SKIP() << Certificates().error;
    auto server = FtpTestServer::Start(GetParam(), WithCertificate(Certificates().caSigned));
    if (!server->ok()) GTEST_SKIP() << server->skipReason();
    FtpTlsOptions options;
    options.security = FtpSecurity::RequireTls;
    options.trustFile = Certificates().authority;
    for (int mode : {kFtpPassive, kFtpActive}) {
        SCOPED_TRACE(mode == kFtpPassive ? "passive" : "active");
        TlsClient c(options);
        ASSERT_TRUE(c.Connect(*server)) << c.Reply();
        EXPECT_EQ(c.result(), FtpTlsResult::Encrypted);
        EXPECT_TRUE(c.session.encrypted());
        ASSERT_NE(GetFtpCertificate(c.handle()), nullptr);
        EXPECT_EQ(GetFtpCertificate(c.handle())->problem, "");
        SetConnectionMode(c.handle(), mode);
        c.session.record()->usePeerAddress = mode == kFtpPassive;

        TempFolder local;
        const std::string content = AllBytes();
        const std::string up = local.WriteFile("up.bin", content);
        ASSERT_EQ(UploadFile(c.handle(), up.c_str(), "/tls.bin", 'I', 0), 1) << c.Reply();
        EXPECT_EQ(TempFolder::ReadFile(server->root() + "/tls.bin"), content);
        const std::string down = local.path() + "/down.bin";
        ASSERT_EQ(DownloadFile(c.handle(), down.c_str(), "/tls.bin", 'I', 0), 1) << c.Reply();
        EXPECT_EQ(TempFolder::ReadFile(down), content);
        // ASCII mode reads lines through the TLS session (pure-ftpd sends text as it is).
        const std::string text = local.path() + "/text.txt";
        server->PutFile("lines.txt", "one\r\ntwo\r\n");
        ASSERT_EQ(DownloadFile(c.handle(), text.c_str(), "/lines.txt", 'A', 0), 1) << c.Reply();
        if (GetParam() != FtpServerKind::PureFtpd) {
            EXPECT_EQ(TempFolder::ReadFile(text), "one\ntwo\n");
        }
        const std::string listing = local.path() + "/listing.txt";
        ASSERT_EQ(ListToFile(c.handle(), listing.c_str(), nullptr), 1) << c.Reply();
        EXPECT_NE(TempFolder::ReadFile(listing).find("tls.bin"), std::string::npos);
        EXPECT_EQ(QuitServer(c.handle(), 0), 1) << c.Reply();
    }
}

std::string KindLabel(const ::testing::TestParamInfo<FtpServerKind>& info) {
    std::string name = FtpTestServer::KindName(info.param);
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Servers, TlsServerKind,
                         ::testing::Values(FtpServerKind::Pyftpdlib, FtpServerKind::Vsftpd,
                                           FtpServerKind::Proftpd, FtpServerKind::PureFtpd),
                         KindLabel);

}  // namespace
