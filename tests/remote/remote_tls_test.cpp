// The Remote source over TLS against real servers started with certificates the tests make:
// a self-signed certificate puts the trust question, and each answer does what it says; a
// remembered certificate that changed is refused with a warning; "Require TLS" fails plainly
// against a server without TLS, where "Use TLS if the server offers it" goes on in plain FTP.
#include <gtest/gtest.h>

#include <string>

#include "ftp/ftp_client.h"
#include "remote/place_security.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/tls_test_certificates.h"

namespace {

FtpServerOptions WithCertificate(const TlsCertificatePair& pair) {
    FtpServerOptions options;
    options.passivePortLow = 61000;
    options.passivePortHigh = 65000;
    options.tlsCertificate = pair.certificate;
    options.tlsKey = pair.key;
    options.tlsCombined = pair.combined;
    return options;
}

void SetSecurity(Place& place, uint8_t security) {
    std::lock_guard<std::mutex> hold(place.trustLock);
    place.security = security;
}

std::string Trusted(Place& place) {
    std::lock_guard<std::mutex> hold(place.trustLock);
    return place.trustedFingerprint;
}

std::string StoredFingerprintValue() {
    std::string bytes;
    StoreKey key = StoreOpenKey(kTrustedCertificatesKey);
    if (!key) return bytes;
    uint32_t type = 0, size = 0;
    if (StoreQueryValue(key, u"0", &type, nullptr, &size)) bytes.resize(size);
    return bytes;
}

// The suite's server speaks TLS with a self-signed certificate.
class RemoteTls : public RemoteFixture {
protected:
    static void SetUpTestSuite() {
        const TlsTestCertificates& c = TlsTestCertificates::Get();
        if (!c.ok()) return;
        server_ =
            FtpTestServer::Start(FtpServerKind::Pyftpdlib, WithCertificate(c.selfSigned)).release();
    }
    void SetUp() override {
        if (!TlsTestCertificates::Get().ok()) GTEST_SKIP() << TlsTestCertificates::Get().error;
        RemoteFixture::SetUp();
    }
    // A new connection at the next operation.
    void Reconnect() { ReleaseBrowsingConnection(*place_); }
};

TEST_F(RemoteTls, ASelfSignedCertificateAsksAndEachAnswerDoesWhatItSays) {
    const std::string area = Area();

    // Cancel: no connection, the reason on the place, nothing remembered.
    EXPECT_EQ(remoteSource.CreateFolder(W(area + "/refused").c_str(), nullptr), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-TLS-1)");
    EXPECT_FALSE(Exists(server_->root() + area + "/refused"));
    ASSERT_EQ(ui_.trustQuestions.size(), 1u);
    const auto asked = ui_.trustQuestions[0];
    EXPECT_NE(asked.subject.find("CN="), std::string::npos) << asked.subject;
    EXPECT_FALSE(asked.issuer.empty());
    EXPECT_NE(asked.notAfter.find("UTC"), std::string::npos) << asked.notAfter;
    EXPECT_EQ(asked.fingerprint.size(), 95u) << asked.fingerprint;
    EXPECT_EQ(asked.placeName, u"Test Place");
    EXPECT_NE(place_->errorText.find(asked.fingerprint), std::string::npos);
    EXPECT_EQ(CurrentPlaceLinkState(), kLinkClosed);

    // Accept once: connected in TLS for this run, nothing stored; a copy on a transfer
    // connection of its own trusts the same certificate without a second question.
    ui_.trustAnswers = {kTrustOnce};
    EXPECT_EQ(remoteSource.CreateFolder(W(area + "/once").c_str(), nullptr), 1) << ErrorText();
    EXPECT_TRUE(Exists(server_->root() + area + "/once"));
    EXPECT_EQ(CurrentPlaceLinkState(), kLinkEncrypted);
    EXPECT_EQ(Trusted(*place_), "");
    device_.WriteFile("up.bin", Bytes(300000));
    EXPECT_EQ(remoteSource.CopyFile(u"file://\\up.bin", W(area + "/up.bin").c_str(), 1), 1)
        << ErrorText();
    const std::string uploaded = ServerFile(area + "/up.bin");
    EXPECT_EQ(uploaded.size(), 300000u);
    EXPECT_TRUE(uploaded == Bytes(300000));
    Reconnect();
    EXPECT_EQ(remoteSource.CreateFolder(W(area + "/again").c_str(), nullptr), 1) << ErrorText();
    EXPECT_EQ(ui_.trustQuestions.size(), 2u);
    EXPECT_EQ(StoredFingerprintValue(), "");

    // Always: remembered with the places, so a later run connects without asking.
    place_->acceptedFingerprint.clear();
    Reconnect();
    ui_.trustAnswers = {kTrustAlways};
    EXPECT_EQ(remoteSource.CreateFolder(W(area + "/always").c_str(), nullptr), 1) << ErrorText();
    EXPECT_EQ(ui_.trustQuestions.size(), 3u);
    EXPECT_EQ(Trusted(*place_), asked.fingerprint);
    EXPECT_NE(StoredFingerprintValue(), "");
    place_.reset();
    RemoteLoadPlaces();
    place_ = PlaceAt(0);
    ASSERT_NE(place_, nullptr);
    EXPECT_EQ(Trusted(*place_), asked.fingerprint);
    EXPECT_EQ(remoteSource.CreateFolder(W(area + "/later").c_str(), nullptr), 1) << ErrorText();
    EXPECT_EQ(ui_.trustQuestions.size(), 3u);
    EXPECT_EQ(CurrentPlaceLinkState(), kLinkEncrypted);
}

TEST_F(RemoteTls, ARememberedCertificateThatChangedIsRefusedWithAWarning) {
    const std::string area = Area();
    ui_.trustAnswers = {kTrustAlways};
    ASSERT_EQ(remoteSource.CreateFolder(W(area + "/first").c_str(), nullptr), 1) << ErrorText();
    const std::string remembered = Trusted(*place_);
    ASSERT_FALSE(remembered.empty());

    // The same place now reaches a server with another certificate under the same names.
    auto other = FtpTestServer::Start(FtpServerKind::Pyftpdlib,
                                      WithCertificate(TlsTestCertificates::Get().otherSelfSigned));
    if (!other->ok()) GTEST_SKIP() << other->skipReason();
    Reconnect();
    place_->record.port = static_cast<uint32_t>(other->port());
    ui_.trustAnswers = {kTrustAlways};
    EXPECT_EQ(remoteSource.CreateFolder(u"/changed", nullptr), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-TLS-2)");
    EXPECT_EQ(ui_.trustQuestions.size(), 1u);  // never asked about
    EXPECT_FALSE(Exists(other->root() + "/changed"));
    EXPECT_EQ(Trusted(*place_), remembered);
    auto boxes = ui_.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().type, kBoxOk | kBoxIconWarning);
    const std::string warning = NarrowFromWide(boxes.back().text);
    EXPECT_NE(warning.find("has changed"), std::string::npos) << warning;
    EXPECT_NE(warning.find(remembered), std::string::npos) << warning;
    EXPECT_EQ(CurrentPlaceLinkState(), kLinkClosed);
}

// The plain server of the other Remote tests.
class RemotePlainServer : public RemoteFixture {};

TEST_F(RemotePlainServer, RequireTlsFailsPlainlyAndTlsWhereOfferedFallsBack) {
    SetSecurity(*place_, kSecurityRequireTls);
    EXPECT_EQ(remoteSource.CreateFolder(u"/required", nullptr), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-TLS-3)");
    EXPECT_NE(place_->errorText.find("does not offer TLS"), std::string::npos) << place_->errorText;
    EXPECT_FALSE(Exists(server_->root() + "/required"));

    SetSecurity(*place_, kSecurityTlsIfOffered);
    ReleaseBrowsingConnection(*place_);
    EXPECT_EQ(remoteSource.CreateFolder(u"/offered", nullptr), 1) << ErrorText();
    EXPECT_TRUE(Exists(server_->root() + "/offered"));
    EXPECT_EQ(CurrentPlaceLinkState(), kLinkPlain);
    EXPECT_TRUE(ui_.trustQuestions.empty());
}

}  // namespace
