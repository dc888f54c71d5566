// The Remote source over TLS against real servers started with certificates the tests make:
// a self-signed certificate puts the trust question, and each answer does what it says; a
// remembered certificate that changed is refused with a warning; "Require TLS" fails plainly
// against a server without TLS, where "Use TLS if the server offers it" goes on in plain FTP.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "ftp/ftp_client.h"
#include "platform/cancel_token.h"
#include "remote/place_security.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/test_dialogs.h"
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

int TrustWaiters(Place& place) {
    std::lock_guard<std::mutex> hold(place.trustLock);
    return place.trustWaiters;
}

bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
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
    EXPECT_EQ(remoteSource->CreateFolder(W(area + "/refused").c_str(), nullptr), 0);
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
    EXPECT_EQ(remoteSource->CreateFolder(W(area + "/once").c_str(), nullptr), 1) << ErrorText();
    EXPECT_TRUE(Exists(server_->root() + area + "/once"));
    EXPECT_EQ(CurrentPlaceLinkState(), kLinkEncrypted);
    EXPECT_EQ(Trusted(*place_), "");
    device_.WriteFile("up.bin", Bytes(300000));
    EXPECT_EQ(remoteSource->CopyFile(u"file://\\up.bin", W(area + "/up.bin").c_str(), 1), 1)
        << ErrorText();
    const std::string uploaded = ServerFile(area + "/up.bin");
    EXPECT_EQ(uploaded.size(), 300000u);
    EXPECT_TRUE(uploaded == Bytes(300000));
    Reconnect();
    EXPECT_EQ(remoteSource->CreateFolder(W(area + "/again").c_str(), nullptr), 1) << ErrorText();
    EXPECT_EQ(ui_.trustQuestions.size(), 2u);
    EXPECT_EQ(StoredFingerprintValue(), "");

    // Always: remembered with the places, so a later run connects without asking.
    place_->acceptedFingerprint.clear();
    Reconnect();
    ui_.trustAnswers = {kTrustAlways};
    EXPECT_EQ(remoteSource->CreateFolder(W(area + "/always").c_str(), nullptr), 1) << ErrorText();
    EXPECT_EQ(ui_.trustQuestions.size(), 3u);
    EXPECT_EQ(Trusted(*place_), asked.fingerprint);
    EXPECT_NE(StoredFingerprintValue(), "");
    place_.reset();
    RemoteLoadPlaces();
    place_ = PlaceAt(0);
    ASSERT_NE(place_, nullptr);
    EXPECT_EQ(Trusted(*place_), asked.fingerprint);
    EXPECT_EQ(remoteSource->CreateFolder(W(area + "/later").c_str(), nullptr), 1) << ErrorText();
    EXPECT_EQ(ui_.trustQuestions.size(), 3u);
    EXPECT_EQ(CurrentPlaceLinkState(), kLinkEncrypted);
}

TEST_F(RemoteTls, ARememberedCertificateThatChangedIsRefusedWithAWarning) {
    const std::string area = Area();
    ui_.trustAnswers = {kTrustAlways};
    ASSERT_EQ(remoteSource->CreateFolder(W(area + "/first").c_str(), nullptr), 1) << ErrorText();
    const std::string remembered = Trusted(*place_);
    ASSERT_FALSE(remembered.empty());

    // The same place now reaches a server with another certificate under the same names.
    auto other = FtpTestServer::Start(FtpServerKind::Pyftpdlib,
                                      WithCertificate(TlsTestCertificates::Get().otherSelfSigned));
    if (!other->ok()) GTEST_SKIP() << other->skipReason();
    Reconnect();
    place_->record.port = static_cast<uint32_t>(other->port());
    ui_.trustAnswers = {kTrustAlways};
    EXPECT_EQ(remoteSource->CreateFolder(u"/changed", nullptr), 0);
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
    EXPECT_NE(warning.find("Forget Certificate"), std::string::npos) << warning;
    EXPECT_EQ(CurrentPlaceLinkState(), kLinkClosed);

    // The way out for a renewed certificate: "Forget Certificate" in the editor, and the next
    // connection asks about the new one.
    Dialogs().placeEditor = [](PlaceEditorRecord* record, int) {
        record->forgetCertificate = 1;
        return 1;
    };
    ASSERT_EQ(remoteSource->EditPlace(0), 1);
    Dialogs().placeEditor = nullptr;
    EXPECT_EQ(Trusted(*place_), "");
    ui_.trustAnswers = {kTrustAlways};
    EXPECT_EQ(remoteSource->CreateFolder(u"/renewed", nullptr), 1) << ErrorText();
    ASSERT_EQ(ui_.trustQuestions.size(), 2u);
    EXPECT_EQ(Trusted(*place_), ui_.trustQuestions[1].fingerprint);
    EXPECT_NE(Trusted(*place_), remembered);
    EXPECT_TRUE(Exists(other->root() + "/renewed"));
}

// Two operations on one place meet the new certificate at once, each on a connection of its
// own: a browsing operation (on the place's worker) and an upload (on the caller's transfer
// connection). One question, and its answer holds for both. A cancel ends the wait of the one
// that did not ask, and leaves the question to its asker.
TEST_F(RemoteTls, ThreadsConnectingAtOnceShareOneQuestion) {
    const std::string area = Area();
    const struct {
        int answer;
        bool cancelWaiter;
    } cases[] = {{kTrustOnce, false}, {kTrustCancel, false}, {kTrustOnce, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        Reconnect();
        {
            std::lock_guard<std::mutex> hold(place_->trustLock);
            place_->acceptedFingerprint.clear();
        }
        ui_.trustQuestions.clear();
        ui_.trustAnswers = {c.answer};
        struct Racer {
            std::shared_ptr<CancelToken> token = std::make_shared<CancelToken>();
            std::string folder;
            int result = -1;
        } racers[2];
        racers[0].folder = area + "/a" + std::to_string(n);
        racers[1].folder = area + "/b" + std::to_string(n);
        const CancelToken* asker = nullptr;
        ui_.whileTrustAsked = [&] {
            asker = CurrentCancelToken().get();
            EXPECT_TRUE(Eventually([&] { return TrustWaiters(*place_) == 1; }))
                << "the other thread does not wait for this question";
            if (!c.cancelWaiter) return;
            for (Racer& r : racers)
                if (r.token.get() != asker) Cancel(*r.token);
            EXPECT_TRUE(Eventually([&] { return TrustWaiters(*place_) == 0; }));
        };
        device_.WriteFile("racer.bin", Bytes(1000));
        auto makeFolder = [](Racer* r) {
            CancelScope scope(r->token);
            r->result = remoteSource->CreateFolder(W(r->folder).c_str(), nullptr);
        };
        auto upload = [](Racer* r) {
            CancelScope scope(r->token);
            r->result = remoteSource->CopyFile(u"file://\\racer.bin", W(r->folder).c_str(), 1);
        };
        std::thread first(makeFolder, &racers[0]);
        std::thread second(upload, &racers[1]);
        first.join();
        second.join();
        ui_.whileTrustAsked = nullptr;

        EXPECT_EQ(ui_.trustQuestions.size(), 1u);
        const int accepted = c.answer == kTrustOnce ? 1 : 0;
        for (const Racer& r : racers) {
            const bool asked = r.token.get() == asker;
            const int expected = asked || !c.cancelWaiter ? accepted : 0;
            EXPECT_EQ(r.result, expected) << r.folder << (asked ? " (asked)" : " (waited)");
            EXPECT_EQ(Exists(server_->root() + r.folder), expected == 1) << r.folder;
        }
        if (!accepted) {
            EXPECT_EQ(CodeOf(*place_), "(QTX-TLS-1)");
        }
        ++n;
    }
}

// A copy may be the first to meet the server: its own connection asks, as a listing would, and
// the answer holds for the browsing connection too. Declined, nothing is sent.
TEST_F(RemoteTls, ACopyBeforeAnyListingAsksTheQuestion) {
    const std::string area = Area();
    Reconnect();
    {
        std::lock_guard<std::mutex> hold(place_->trustLock);
        place_->acceptedFingerprint.clear();
    }
    ui_.trustQuestions.clear();
    device_.WriteFile("first.bin", Bytes(70000));

    ui_.trustAnswers = {kTrustCancel};
    EXPECT_EQ(remoteSource->CopyFile(u"file://\\first.bin", W(area + "/no.bin").c_str(), 1), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-TLS-1)");
    EXPECT_FALSE(Exists(server_->root() + area + "/no.bin"));
    EXPECT_EQ(ui_.trustQuestions.size(), 1u);

    ui_.trustAnswers = {kTrustOnce};
    EXPECT_EQ(remoteSource->CopyFile(u"file://\\first.bin", W(area + "/yes.bin").c_str(), 1), 1)
        << ErrorText();
    EXPECT_TRUE(ServerFile(area + "/yes.bin") == Bytes(70000));
    EXPECT_EQ(remoteSource->CreateFolder(W(area + "/then").c_str(), nullptr), 1) << ErrorText();
    EXPECT_EQ(ui_.trustQuestions.size(), 2u);
    EXPECT_EQ(CurrentPlaceLinkState(), kLinkEncrypted);
}

bool TlsUsed(Place& place) {
    std::lock_guard<std::mutex> hold(place.trustLock);
    return place.tlsUsed;
}

// Trust once given is kept: a place that logged in over TLS (accepted once), or that remembers
// its certificate, meets a server that no longer offers AUTH TLS. It is refused with its own
// code and says what changed, before USER or PASS; after a restart too. Only "Plain FTP
// (insecure)" in the editor goes back, and it forgets the place's TLS history.
TEST_F(RemoteTls, APlaceThatUsedTlsIsRefusedWhenTheServerDropsIt) {
    const std::string area = Area();
    const struct {
        const char* what;
        int answer;
    } cases[] = {{"used TLS (accepted once)", kTrustOnce},
                 {"remembers its certificate", kTrustAlways}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        place_.reset();
        place_ = InstallPlace(Settings());
        ui_.trustAnswers = {c.answer};
        ASSERT_EQ(
            remoteSource->CreateFolder(W(area + "/tls" + std::to_string(n++)).c_str(), nullptr), 1)
            << ErrorText();
        ASSERT_EQ(CurrentPlaceLinkState(), kLinkEncrypted);
        EXPECT_TRUE(TlsUsed(*place_));
        if (c.answer == kTrustAlways) {
            // The certificate alone pins the place as well.
            std::lock_guard<std::mutex> hold(place_->trustLock);
            place_->tlsUsed = false;
        }
        ASSERT_EQ(RemoteSavePlaces(), 1);

        // The server, as an attacker who strips AUTH TLS would make it: the scripted server
        // refuses AUTH TLS (500) and would take any login.
        for (bool restarted : {false, true}) {
            SCOPED_TRACE(restarted ? "after a restart" : "same run");
            ScriptedFtpServer stripped;
            stripped.Reply("331 send the password\r\n").Reply("230 in\r\n");
            if (restarted) {
                place_.reset();
                RemoteLoadPlaces();
                place_ = PlaceAt(0);
                ASSERT_NE(place_, nullptr);
            }
            ReleaseBrowsingConnection(*place_);
            place_->record.port = static_cast<uint32_t>(stripped.port());
            EXPECT_EQ(remoteSource->CreateFolder(u"/stripped", nullptr), 0);
            EXPECT_EQ(CodeOf(*place_), "(QTX-TLS-4)");
            EXPECT_NE(place_->errorText.find("no longer offers encryption"), std::string::npos)
                << place_->errorText;
            EXPECT_NE(place_->errorText.find("were not sent"), std::string::npos);
            EXPECT_TRUE(stripped.Commands().empty()) << stripped.Commands()[0];
            auto boxes = ui_.Boxes();
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back().caption, u"Encryption Missing - Ftp Brisvane");
            EXPECT_NE(NarrowFromWide(boxes.back().text).find("no longer offers encryption"),
                      std::string::npos);
            EXPECT_EQ(CurrentPlaceLinkState(), kLinkClosed);
            place_->record.port = static_cast<uint32_t>(server_->port());
            ASSERT_EQ(RemoteSavePlaces(), 1);
        }
    }

    // The editor's "Use TLS if the server offers it" keeps the pin; "Plain FTP (insecure)"
    // drops it and the remembered certificate, so the plain server gets the login.
    for (uint8_t choice : {uint8_t{kSecurityTlsIfOffered}, uint8_t{kSecurityPlainFtp}}) {
        static uint8_t chosen;
        chosen = choice;
        Dialogs().placeEditor = [](PlaceEditorRecord* record, int) {
            record->security = chosen;
            return 1;
        };
        ASSERT_EQ(remoteSource->EditPlace(0), 1);
        Dialogs().placeEditor = nullptr;
        PlaceLogin login;
        ReadPlaceLogin(*place_, &login);
        const bool plain = choice == kSecurityPlainFtp;
        EXPECT_EQ(login.tls.security, plain ? FtpSecurity::PlainFtp : FtpSecurity::RequireTls);
        EXPECT_EQ(Trusted(*place_).empty(), plain);
    }
    ScriptedFtpServer plainServer;
    plainServer.Reply("331 send the password\r\n").Reply("230 in\r\n").Close();
    ReleaseBrowsingConnection(*place_);
    place_->record.port = static_cast<uint32_t>(plainServer.port());
    EXPECT_EQ(remoteSource->CreateFolder(u"/plain", nullptr), 0);
    ASSERT_TRUE(plainServer.WaitForCommands(2));
    EXPECT_EQ(plainServer.Commands()[0], "USER " + server_->user());
    EXPECT_FALSE(TlsUsed(*place_));
}

// The plain server of the other Remote tests.
class RemotePlainServer : public RemoteFixture {};

TEST_F(RemotePlainServer, RequireTlsFailsPlainlyAndTlsWhereOfferedFallsBack) {
    SetSecurity(*place_, kSecurityRequireTls);
    EXPECT_EQ(remoteSource->CreateFolder(u"/required", nullptr), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-TLS-3)");
    EXPECT_NE(place_->errorText.find("does not offer TLS"), std::string::npos) << place_->errorText;
    EXPECT_FALSE(Exists(server_->root() + "/required"));

    SetSecurity(*place_, kSecurityTlsIfOffered);
    ReleaseBrowsingConnection(*place_);
    EXPECT_EQ(remoteSource->CreateFolder(u"/offered", nullptr), 1) << ErrorText();
    EXPECT_TRUE(Exists(server_->root() + "/offered"));
    EXPECT_EQ(CurrentPlaceLinkState(), kLinkPlain);
    EXPECT_TRUE(ui_.trustQuestions.empty());
}

}  // namespace
