// TLS (explicit FTPS) against real servers started with certificates made by the test: login,
// listing and transfers encrypted on each server kind; the certificate check and its answers
// (a trusted CA, a self-signed certificate accepted by fingerprint, a changed fingerprint, a
// wrong name); the security choices against a server without TLS.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <thread>

#include "ftp/ftp_client.h"
#include "tests/support/ftp_servers.h"
#include "tests/support/ftp_test_session.h"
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
    for (int round = 0; round < 12000; ++round)
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b ^ round));
    return bytes + "\r\n\n\r";
}

// A session with TLS options, connected and logged in by Connect.
struct TlsClient : TestFtpSession {
    explicit TlsClient(const FtpTlsOptions& options) { connection().SetTlsOptions(options); }
    bool Connect(const FtpTestServer& server) {
        if (!Note(connection().Connect(server.hostAndPort()))) return false;
        return Note(connection().Login(server.user(), server.password()));
    }
    FtpTlsResult result() { return connection().tlsResult(); }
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
        EXPECT_TRUE(c->encrypted());
        ASSERT_NE(c->certificate(), nullptr);
        EXPECT_EQ(c->certificate()->problem, "");
        c->SetMode(mode);
        c->channel()->usePeerAddress = mode == kFtpPassive;

        TempFolder local;
        const std::string content = AllBytes();
        const std::string up = local.WriteFile("up.bin", content);
        ASSERT_EQ(c.Note(c->Upload(up.c_str(), "/tls.bin", 'I', 0)), 1) << c.Reply();
        EXPECT_EQ(TempFolder::ReadFile(server->root() + "/tls.bin"), content);
        const std::string down = local.path() + "/down.bin";
        ASSERT_EQ(c.Note(c->Download(down.c_str(), "/tls.bin", 'I', 0)), 1) << c.Reply();
        EXPECT_EQ(TempFolder::ReadFile(down), content);
        // ASCII mode reads lines through the TLS session (pure-ftpd sends text as it is).
        const std::string text = local.path() + "/text.txt";
        server->PutFile("lines.txt", "one\r\ntwo\r\n");
        ASSERT_EQ(c.Note(c->Download(text.c_str(), "/lines.txt", 'A', 0)), 1) << c.Reply();
        if (GetParam() != FtpServerKind::PureFtpd) {
            EXPECT_EQ(TempFolder::ReadFile(text), "one\ntwo\n");
        }
        const std::string listing = local.path() + "/listing.txt";
        ASSERT_EQ(c.Note(c->ListToFile(listing.c_str())), 1) << c.Reply();
        EXPECT_NE(TempFolder::ReadFile(listing).find("tls.bin"), std::string::npos);
        EXPECT_EQ(c.Note(c->Quit()), 1) << c.Reply();
    }
}

// Each certificate meets the check as it should: the answer (result and text) and what the
// trust question would show.
TEST(FtpTls, CertificateChecksAndTheirAnswers) {
    const TlsTestCertificates& certs = Certificates();
    if (!certs.ok()) GTEST_SKIP() << certs.error;
    struct Case {
        const char* name;
        const TlsCertificatePair* served;
        bool trustCa;
        FtpTlsResult result;
        const char* problem;  // part of the verification problem shown
    };
    const Case cases[] = {
        {"CA trusted", &certs.caSigned, true, FtpTlsResult::Encrypted, ""},
        {"CA not trusted", &certs.caSigned, false, FtpTlsResult::CertificateUntrusted,
         "local issuer"},
        {"self-signed", &certs.selfSigned, true, FtpTlsResult::CertificateUntrusted, "self-signed"},
        {"wrong name", &certs.wrongName, true, FtpTlsResult::CertificateUntrusted, "mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib, WithCertificate(*c.served));
        if (!server->ok()) GTEST_SKIP() << server->skipReason();
        FtpTlsOptions options;
        if (c.trustCa) options.trustFile = certs.authority;
        TlsClient client(options);
        const bool connected = client.Connect(*server);
        EXPECT_EQ(connected, c.result == FtpTlsResult::Encrypted) << client.Reply();
        EXPECT_EQ(client.result(), c.result);
        const FtpCertificateInfo* info = client->certificate();
        ASSERT_NE(info, nullptr);
        EXPECT_NE(info->problem.find(c.problem), std::string::npos) << info->problem;
        EXPECT_NE(info->subject.find("CN="), std::string::npos) << info->subject;
        EXPECT_FALSE(info->issuer.empty());
        EXPECT_EQ(info->notBefore.size(), 23u) << info->notBefore;  // "2026-12-16 14:00:00 UTC"
        EXPECT_LT(info->notBefore, info->notAfter);
        EXPECT_EQ(info->sha256Fingerprint.size(), 95u);
        if (!connected) {
            // The refusal names the fingerprint, and nothing stays open.
            EXPECT_NE(client.Reply().find(info->sha256Fingerprint), std::string::npos);
            EXPECT_FALSE(client->connected());
        }
    }
}

// An IPv6 literal is checked as an address, as 127.0.0.1 is.
TEST(FtpTls, AnIpv6AddressIsCheckedAgainstTheCertificate) {
    const TlsTestCertificates& certs = Certificates();
    if (!certs.ok()) GTEST_SKIP() << certs.error;
    FtpServerOptions serverOptions = WithCertificate(certs.caSigned);
    serverOptions.ipv6 = true;
    auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib, serverOptions);
    if (!server->ok()) GTEST_SKIP() << server->skipReason();
    ASSERT_EQ(server->hostAndPort().substr(0, 5), "[::1]");
    FtpTlsOptions options;
    options.security = FtpSecurity::RequireTls;
    options.trustFile = certs.authority;
    TlsClient c(options);
    ASSERT_TRUE(c.Connect(*server)) << c.Reply();
    EXPECT_EQ(c.result(), FtpTlsResult::Encrypted);
    TempFolder local;
    const std::string listing = local.path() + "/listing.txt";
    EXPECT_EQ(c.Note(c->ListToFile(listing.c_str())), 1) << c.Reply();
}

// An abort in the middle of a TLS transfer ends it at once, in both directions.
TEST(FtpTls, AnAbortEndsATlsTransfer) {
    const TlsTestCertificates& certs = Certificates();
    if (!certs.ok()) GTEST_SKIP() << certs.error;
    auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib, WithCertificate(certs.caSigned));
    if (!server->ok()) GTEST_SKIP() << server->skipReason();
    const std::string big(24 << 20, 'b');
    server->PutFile("big.bin", big);
    TempFolder local;
    const std::string up = local.WriteFile("up.bin", big);
    FtpTlsOptions options;
    options.trustFile = certs.authority;
    for (const bool upload : {false, true}) {
        SCOPED_TRACE(upload ? "upload" : "download");
        TlsClient c(options);
        ASSERT_TRUE(c.Connect(*server)) << c.Reply();
        c->SetTimeout(60000);  // only the abort can end it early
        // The first block's progress call aborts, as another thread's Cancel would.
        c->SetProgressHook([](void* connection, int64_t,
                              int64_t) { static_cast<FtpConnection*>(connection)->Abort(); },
                           &c.connection());
        const int result =
            upload ? c.Note(c->Upload(up.c_str(), "/up.bin", 'I', 0))
                   : c.Note(c->Download((local.path() + "/down.bin").c_str(), "/big.bin", 'I', 0));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(c.Reply(), "The operation was cancelled.\n");
        EXPECT_FALSE(c->connected());
    }
}

// Two servers cannot move a file between themselves over TLS data connections: the copy is
// refused before any traffic, and both connections go on.
TEST(FtpTls, ServerToServerCopiesAreRefusedOverTls) {
    const TlsTestCertificates& certs = Certificates();
    if (!certs.ok()) GTEST_SKIP() << certs.error;
    auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib, WithCertificate(certs.caSigned));
    if (!server->ok()) GTEST_SKIP() << server->skipReason();
    server->PutFile("from.bin", "data");
    FtpTlsOptions options;
    options.trustFile = certs.authority;
    TlsClient source(options), target(options);
    ASSERT_TRUE(source.Connect(*server) && target.Connect(*server)) << source.Reply();
    EXPECT_EQ(source.Copy(target, "/from.bin", "/to.bin", 'I', true), -1);
    EXPECT_EQ(source.Reply(), "Copies between servers are not possible over TLS connections.\n");
    EXPECT_EQ(source.Note(source->Command("NOOP")), 1);
    EXPECT_EQ(target.Note(target->Command("NOOP")), 1);
}

// The trust question's answers: accepted once or remembered, the fingerprint lets the connect
// through; a remembered one that no longer matches is refused, even when the new certificate
// is accepted by no one.
TEST(FtpTls, AcceptedAndRememberedFingerprints) {
    const TlsTestCertificates& certs = Certificates();
    if (!certs.ok()) GTEST_SKIP() << certs.error;
    auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib, WithCertificate(certs.selfSigned));
    if (!server->ok()) GTEST_SKIP() << server->skipReason();
    FtpTlsOptions options;
    options.security = FtpSecurity::RequireTls;
    std::string fingerprint;
    {
        TlsClient first(options);
        ASSERT_FALSE(first.Connect(*server));
        ASSERT_EQ(first.result(), FtpTlsResult::CertificateUntrusted);
        fingerprint = first->certificate()->sha256Fingerprint;
        EXPECT_NE(first->certificate()->subject.find("Brisvane Self-Signed"), std::string::npos);
        // The caller asks and connects again on the same record.
        FtpTlsOptions once = options;
        once.acceptedFingerprint = fingerprint;
        first->SetTlsOptions(once);
        ASSERT_TRUE(first.Connect(*server)) << first.Reply();
        EXPECT_TRUE(first->encrypted());
        TempFolder local;
        const std::string listing = local.path() + "/listing.txt";
        EXPECT_EQ(first.Note(first->ListToFile(listing.c_str())), 1) << first.Reply();
    }
    {
        // Remembered, written in another case and without colons.
        FtpTlsOptions always = options;
        for (char ch : fingerprint)
            if (ch != ':') always.rememberedFingerprint += static_cast<char>(std::tolower(ch));
        TlsClient again(always);
        ASSERT_TRUE(again.Connect(*server)) << again.Reply();
        EXPECT_EQ(again.result(), FtpTlsResult::Encrypted);
    }
    auto changed =
        FtpTestServer::Start(FtpServerKind::Pyftpdlib, WithCertificate(certs.otherSelfSigned));
    if (!changed->ok()) GTEST_SKIP() << changed->skipReason();
    FtpTlsOptions remembered = options;
    remembered.rememberedFingerprint = fingerprint;
    TlsClient refused(remembered);
    EXPECT_FALSE(refused.Connect(*changed));
    EXPECT_EQ(refused.result(), FtpTlsResult::FingerprintChanged);
    EXPECT_NE(refused.Reply().find("has changed"), std::string::npos) << refused.Reply();
    EXPECT_NE(refused->certificate()->sha256Fingerprint, fingerprint);
    EXPECT_FALSE(refused->connected());
}

// A server without TLS: "Require TLS" fails and says why, "Use TLS if offered" goes on in plain
// FTP, and "Plain FTP" never asks.
TEST(FtpTls, SecurityChoicesAgainstAServerWithoutTls) {
    auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib);
    if (!server->ok()) GTEST_SKIP() << server->skipReason();
    FtpTlsOptions options;
    options.security = FtpSecurity::RequireTls;
    TlsClient required(options);
    EXPECT_FALSE(required.Connect(*server));
    EXPECT_EQ(required.result(), FtpTlsResult::NotOffered);
    EXPECT_NE(required.Reply().find("does not offer TLS"), std::string::npos) << required.Reply();
    EXPECT_FALSE(required->connected());

    for (FtpSecurity security : {FtpSecurity::UseTlsIfOffered, FtpSecurity::PlainFtp}) {
        options.security = security;
        TlsClient c(options);
        ASSERT_TRUE(c.Connect(*server)) << c.Reply();
        EXPECT_FALSE(c->encrypted());
        EXPECT_EQ(c.result(), security == FtpSecurity::PlainFtp ? FtpTlsResult::None
                                                                : FtpTlsResult::NotOffered);
        TempFolder local;
        const std::string listing = local.path() + "/listing.txt";
        EXPECT_EQ(c.Note(c->ListToFile(listing.c_str())), 1) << c.Reply();
    }
}

// A server that takes AUTH TLS and then never answers the handshake: the time-out ends the
// connect, and an abort from another thread ends it sooner.
TEST(FtpTls, ASilentHandshakeTimesOutOrIsAborted) {
    FtpTlsOptions options;
    options.security = FtpSecurity::RequireTls;
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "abort" : "time-out");
        ScriptedFtpServer server;
        server.ScriptTls().Reply("234 go ahead\r\n").Gated("");
        TestFtpSession session;
        session->SetTlsOptions(options);
        session->SetTimeout(abort ? 60000 : 300);
        std::thread canceller;
        if (abort)
            canceller = std::thread([&] {
                server.WaitForCommands(1);
                session->Abort();
            });
        EXPECT_EQ(session.Note(session->Connect(server.address().c_str())), 0);
        if (canceller.joinable()) canceller.join();
        server.OpenGate();
        EXPECT_EQ(session.Reply(), abort ? "The operation was cancelled.\n"
                                         : "The server did not answer for 0.3 seconds.\n");
        EXPECT_EQ(session->tlsResult(), FtpTlsResult::Failed);
        EXPECT_FALSE(session->connected());
    }
}

TEST(FtpTls, FingerprintForms) {
    const std::string canonical =
        "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:"
        "45:67:89";
    std::string bare;
    for (char c : canonical)
        if (c != ':') bare += static_cast<char>(std::tolower(c));
    EXPECT_EQ(NormaliseFingerprint(canonical), canonical);
    EXPECT_EQ(NormaliseFingerprint(bare), canonical);
    EXPECT_EQ(NormaliseFingerprint(bare.substr(2)), "");         // too short
    EXPECT_EQ(NormaliseFingerprint(bare + "00"), "");            // too long
    EXPECT_EQ(NormaliseFingerprint("zz" + bare.substr(2)), "");  // not hex
    EXPECT_EQ(NormaliseFingerprint(""), "");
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

// Over TLS only close_notify tells the end of a file from a cut connection: a download whose
// data connection ends without it counts only where a size (SIZE or the 150 reply) was met.
TEST(FtpTls, ADataConnectionEndedWithoutCloseNotifyCountsOnlyWithAKnownSize) {
    const TlsTestCertificates& certs = Certificates();
    if (!certs.ok()) GTEST_SKIP() << certs.error;
    const std::string data(50000, 'd');
    const std::string unclean =
        "The server closed the encrypted data connection without ending it properly; the file "
        "may be incomplete.\n";
    struct Case {
        const char* name;
        const char* sizeReply;
        const char* opening;
        bool closeNotify;
        const char* failure;  // null: the download succeeds
    };
    const Case cases[] = {
        {"no size, no close_notify", "550 no size\r\n", "150 here\r\n", false, unclean.c_str()},
        {"SIZE met, no close_notify", "213 50000\r\n", "150 here\r\n", false, nullptr},
        {"150 size met, no close_notify", "550 no size\r\n", "150 here (50000 bytes)\r\n", false,
         nullptr},
        {"SIZE not met, no close_notify", "213 60000\r\n", "150 here\r\n", false,
         "The server sent 50000 bytes, but the file has 60000 bytes; the download was not "
         "kept.\n"},
        {"no size, close_notify", "550 no size\r\n", "150 here\r\n", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtpServer server;
        server.ServeTls(certs.caSigned.certificate, certs.caSigned.key);
        server.Reply("331 password\r\n")
            .Reply("230 in\r\n")
            .Reply("200 type I\r\n")
            .Reply(c.sizeReply)
            .Passive();
        if (c.closeNotify)
            server.SendData(c.opening, data, "226 done\r\n");
        else
            server.SendDataUnended(c.opening, data, "226 done\r\n");
        FtpTlsOptions options;
        options.security = FtpSecurity::RequireTls;
        options.trustFile = certs.authority;
        TlsClient client(options);
        ASSERT_TRUE(client->Open(server.address().c_str(), "u", "p")) << client.Reply();
        ASSERT_TRUE(client->encrypted());
        TempFolder local;
        const std::string down = local.path() + "/down.bin";
        const int result = client.Note(client->Download(down.c_str(), "/f.bin", 'I', 0));
        EXPECT_EQ(result, c.failure ? 0 : 1) << client.Reply();
        if (c.failure) {
            EXPECT_EQ(client.Reply(), c.failure);
        }
        // Every byte that came is kept for a later restart.
        EXPECT_EQ(TempFolder::ReadFile(down), data);
        EXPECT_TRUE(client->connected());  // the conversation is still in step
    }
}
