// Connections of the Remote source: opening a place's browsing connection, login failures,
// the re-connect question after the server dropped it, the "add a place" question, the error
// box and text, and the server form of paths.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "ftp/ftp_client.h"
#include "platform/diagnostics.h"
#include "remote/places.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/test_dialogs.h"

namespace {

TEST(ToServerPath, TurnsSeparatorsAndKeepsALongPathWhole) {
    EXPECT_EQ(ToServerPath(u"\\pub\\a.txt"), "/pub/a.txt");
    EXPECT_EQ(ToServerPath(u"/pub/a.txt"), "/pub/a.txt");
    // Past any fixed field: 1,000 units and a two-byte character, every byte kept.
    const std::u16string longPath = u"/" + std::u16string(999, u'x') + u"\\\u00e9";
    EXPECT_EQ(ToServerPath(longPath.c_str()), "/" + std::string(999, 'x') + "/\xc3\xa9");
}

using RemoteConnections = RemoteFixture;

TEST(PlaceTimeout, CountsSecondsAndGivesOldOrEmptyValuesTheDefault) {
    const struct {
        uint32_t seconds;
        int milliseconds;
    } cases[] = {{0, 30000}, {1, 1000}, {45, 45000}, {600, 600000}, {601, 30000}, {3000, 30000}};
    for (const auto& c : cases)
        EXPECT_EQ(PlaceTimeoutMilliseconds(c.seconds), c.milliseconds) << c.seconds;
}

TEST_F(RemoteConnections, FirstOperationOpensTheBrowsingConnectionWithoutAQuestion) {
    std::string area = Area();
    EXPECT_EQ(remoteSource->CreateFolder(W(area + "/made").c_str(), nullptr), 1);
    EXPECT_TRUE(Exists(server_->root() + area + "/made"));
    EXPECT_TRUE(ui_.Boxes().empty());
    EXPECT_EQ(ErrorText(), "");  // a place that never failed
    ASSERT_NE(place_->browsingConnection, nullptr);
    EXPECT_TRUE(place_->browsingConnection->connected());
}

TEST_F(RemoteConnections, WrongPasswordGivesTheLoginCodeAndQuits) {
    PlaceSettings s = Settings();
    s.password = "wrong";
    place_ = InstallPlace(s);
    EXPECT_EQ(remoteSource->CreateFolder(u"/never", nullptr), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-FC-2)");
    EXPECT_EQ(place_->errorText.rfind("530", 0), 0u) << place_->errorText;
    EXPECT_FALSE(place_->browsingConnection->connected());
    EXPECT_EQ(ErrorText().rfind("(QTX-FC-2) 530", 0), 0u) << ErrorText();
    EXPECT_FALSE(Exists(server_->root() + "/never"));
}

// Neither the diagnostics nor the error texts ever carry a password.
TEST_F(RemoteConnections, PasswordsNeverReachDiagnosticsOrErrorTexts) {
    std::string captured;
    std::mutex capturedLock;
    SetDiagnosticsHook([&](const std::string& text) {
        std::lock_guard<std::mutex> hold(capturedLock);
        captured += text;
    });
    std::string area = Area();
    device_.WriteFile("a.txt", "a");
    EXPECT_EQ(remoteSource->CopyFile(u"file://\\a.txt", W(area + "/a.txt").c_str(), 1), 1);
    PlaceSettings s = Settings();
    s.password = "wrong-Pa55word";
    place_ = InstallPlace(s);
    const SourceResult failed = remoteSource->CreateFolder(W(area + "/x").c_str(), nullptr);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(remoteSource->ReportError(failed, u"New Folder Error"), kAnswerOk);
    SetDiagnosticsHook({});
    EXPECT_NE(captured.find("localfile"), std::string::npos);  // the hook did hear the client

    std::string shown = ErrorText();
    for (const ScriptedBox& box : ui_.Boxes()) shown += Narrow(box.text.c_str());
    for (const std::string& secret : {server_->password(), std::string("wrong-Pa55word")}) {
        EXPECT_EQ(captured.find(secret), std::string::npos) << captured;
        EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
    }
}

TEST_F(RemoteConnections, NoServerListeningGivesTheConnectCode) {
    PlaceSettings s = Settings();
    auto other = FtpTestServer::Start(FtpServerKind::Pyftpdlib);
    ASSERT_TRUE(other->ok());
    s.port = other->port();
    other.reset();  // the port is free again: nothing listens there
    place_ = InstallPlace(s);
    EXPECT_EQ(remoteSource->DeleteFile(u"/x"), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-FC-1)");
    EXPECT_EQ(place_->errorText, "unable to connect to server.\n");
}

TEST_F(RemoteConnections, DroppedConnectionReopensSilentlyWithAutoReconnect) {
    auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib);
    ASSERT_TRUE(server->ok());
    PlaceSettings s = Settings();
    s.port = server->port();
    place_ = InstallPlace(s);
    server->MakeFolder("in");
    ASSERT_EQ(remoteSource->CreateFolder(u"/in/one", nullptr), 1);
    server->Stop();
    ASSERT_TRUE(server->Restart());
    EXPECT_EQ(remoteSource->CreateFolder(u"/in/two", nullptr), 1) << place_->errorText;
    EXPECT_TRUE(Exists(server->root() + "/in/two"));
    EXPECT_TRUE(ui_.Boxes().empty());
}

TEST_F(RemoteConnections, DroppedConnectionAsksFirstWithoutAutoReconnect) {
    auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib);
    ASSERT_TRUE(server->ok());
    PlaceSettings s = Settings();
    s.port = server->port();
    s.autoReconnect = false;
    s.name = u"Home";
    place_ = InstallPlace(s);
    server->MakeFolder("in");
    ASSERT_EQ(remoteSource->CreateFolder(u"/in/one", nullptr), 1);
    ASSERT_TRUE(ui_.Boxes().empty());  // the first opening asks nothing

    server->Stop();
    ASSERT_TRUE(server->Restart());
    SetPlaceError(*place_, kCodeDeleteFailed, "before\n");
    ui_.Answer(kAnswerNo);
    EXPECT_EQ(remoteSource->CreateFolder(u"/in/two", nullptr), 0);
    auto boxes = ui_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              u"The connection to Home has been disconnected would you like to re-connect?"
              u"\r\r127.0.0.1");
    EXPECT_EQ(boxes[0].caption, u"Connect - Ftp Brisvane");
    EXPECT_EQ(boxes[0].type, kBoxYesNo | kBoxIconQuestion);
    EXPECT_FALSE(Exists(server->root() + "/in/two"));
    // Declining leaves the error fields as they were.
    EXPECT_EQ(CodeOf(*place_), "(QTX-DF-1)");
    EXPECT_EQ(place_->errorText, "before\n");

    ui_.Answer(kAnswerYes);
    EXPECT_EQ(remoteSource->CreateFolder(u"/in/two", nullptr), 1) << place_->errorText;
    EXPECT_TRUE(Exists(server->root() + "/in/two"));
    EXPECT_EQ(ui_.Boxes().size(), 2u);
}

// The question is asked with nothing of the place held: while the user thinks, the window
// thread can edit the place without waiting, and the operation goes on with the edited
// settings once the user answers.
TEST_F(RemoteConnections, PlaceCanBeEditedWhileTheReconnectQuestionIsOpen) {
    auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib);
    ASSERT_TRUE(server->ok());
    PlaceSettings s = Settings();
    s.port = server->port();
    s.autoReconnect = false;
    place_ = InstallPlace(s);
    ASSERT_EQ(remoteSource->CreateFolder(u"/a", nullptr), 1);
    server->Stop();
    ASSERT_TRUE(server->Restart());

    static bool edited;
    edited = false;
    Dialogs().placeEditor = [](PlaceEditorRecord* record, int) {
        record->timeout = 45;
        return 1;
    };
    int result;
    {
        struct EditingUi : ScriptedUi {
            int messageBox(const char16_t* text, const char16_t* caption, uint32_t type) override {
                // As the window thread would, on a thread of its own; a wait on the place would
                // never end while the question stays open.
                auto edit =
                    std::async(std::launch::async, [] { return RemoteEditPlace(Dialogs(), 0); });
                edited = edit.wait_for(std::chrono::seconds(20)) == std::future_status::ready &&
                         edit.get() == 1;
                ScriptedUi::messageBox(text, caption, type);
                return kAnswerYes;
            }
        } editing;  // installs itself while it lives
        result = remoteSource->CreateFolder(u"/b", nullptr);
    }
    InstallUiServices(&ui_);
    EXPECT_TRUE(edited);
    EXPECT_EQ(result, 1) << place_->errorText;
    EXPECT_EQ(place_->record.timeout, 45u);
}

// The listing thread and the queue worker share the browsing connection: one operation at a
// time on it, or replies would go to the wrong command.
TEST_F(RemoteConnections, ThreadsTakeTurnsOnTheBrowsingConnection) {
    std::string area = Area();
    for (int i = 0; i < 5; ++i) Put(area + "/list/f" + std::to_string(i), "x");
    std::atomic<int> failures{0};
    std::thread lister([&] {
        for (int round = 0; round < 15; ++round) {
            FindData data{};
            FindHandle h = remoteSource->FindFirst(W(area + "/list/*").c_str(), &data);
            if (h == kInvalidFindHandle) {
                ++failures;
                continue;
            }
            int n = 1;
            while (remoteSource->FindNext(h, &data)) ++n;
            remoteSource->FindClose(h);
            if (n != 5) ++failures;
        }
    });
    for (int round = 0; round < 15; ++round) {
        std::u16string folder = W(area + "/made" + std::to_string(round));
        if (!remoteSource->CreateFolder(folder.c_str(), nullptr)) ++failures;
        if (!remoteSource->RemoveFolder(folder.c_str())) ++failures;
    }
    lister.join();
    EXPECT_EQ(failures.load(), 0) << ErrorText();
}

TEST_F(RemoteConnections, NoPlacesAsksToAddOneAndTheNewPlaceIsSaved) {
    place_.reset();
    while (RemoteDeletePlace(0)) {
    }
    static PlaceSettings wanted;
    wanted = Settings();
    Dialogs().placeEditor = [](PlaceEditorRecord* r, int isNew) {
        EXPECT_EQ(isNew, 1);
        r->connectionName = u"Fresh";
        r->hostName = u"127.0.0.1";
        r->port = static_cast<uint32_t>(wanted.port);
        return 1;
    };
    ui_.Answer(kAnswerYes);
    EXPECT_EQ(remoteSource->DeleteFile(u"/x"), 0);  // the asking operation never goes on
    auto boxes = ui_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"No Ftp Places exist, would you like to add a new Ftp Place?");
    EXPECT_EQ(boxes[0].caption, u"Ftp Brisvane");
    EXPECT_EQ(boxes[0].type, kBoxYesNo | kBoxIconQuestion);
    EXPECT_EQ(Narrow(remoteSource->GetPlace(0)), "Fresh");
    EXPECT_EQ(remoteSource->placeIndex.load(), 0);
    RemoteLoadPlaces();  // saved: it comes back from the store
    EXPECT_EQ(Narrow(remoteSource->GetPlace(0)), "Fresh");

    // The enumeration gives up without a word; so does an index past the places.
    while (RemoteDeletePlace(0)) {
    }
    FindData data{};
    EXPECT_EQ(remoteSource->FindFirst(u"/*", &data), kInvalidFindHandle);
    remoteSource->placeIndex = 3;
    EXPECT_EQ(remoteSource->DeleteFile(u"/x"), 0);
    EXPECT_EQ(ui_.Boxes().size(), 1u);
}

TEST_F(RemoteConnections, ErrorBoxAndErrorText) {
    const SourceResult failed = remoteSource->DeleteFile(u"/no-such-file");
    EXPECT_EQ(failed, 0);
    std::string reply = place_->errorText;
    EXPECT_EQ(reply.rfind("550", 0), 0u) << reply;
    EXPECT_EQ(ErrorText(), "(QTX-DF-1) " + reply);
    EXPECT_EQ(Narrow(remoteSource->GetErrorText(failed).c_str()), "(QTX-DF-1) " + reply);

    EXPECT_EQ(remoteSource->ReportError(failed, u"Delete Error"), kAnswerOk);
    auto boxes = ui_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              u"An error ocured with 'Test Place'.\r\rDelete Error (QTX-DF-1)\r"
              u"Description:\r" +
                  W(reply));
    EXPECT_EQ(boxes[0].caption, u"Ftp Error");
    EXPECT_EQ(boxes[0].type, kBoxOk | kBoxIconError);
    ASSERT_EQ(ui_.beeps.size(), 1u);
    EXPECT_EQ(ui_.beeps[0], kBoxIconError);

    // The box reports on place 0 when the index names an empty slot; with no place at all it
    // shows nothing.
    remoteSource->placeIndex = 5;
    EXPECT_EQ(ErrorText(), "(QTX-DF-1) " + reply);
    place_.reset();
    while (RemoteDeletePlace(0)) {
    }
    EXPECT_EQ(remoteSource->ReportError(failed, u"Delete Error"), -1);
    EXPECT_EQ(ErrorText(), "");
    EXPECT_EQ(ui_.Boxes().size(), 1u);
}

// A failure's box shows that failure, even after another thread's operation on the same place
// failed for another reason in between (the box used to read the place's latest failure).
TEST_F(RemoteConnections, AFailuresBoxShowsItsOwnReasonAfterAnotherThreadFailed) {
    const SourceResult deleted = remoteSource->DeleteFile(u"/no-such-file");
    ASSERT_EQ(deleted, 0);
    const std::string deleteReply = place_->errorText;

    const std::u16string missing = W(Area() + "/missing/*");
    SourceResult listed;
    std::thread other([&] {
        FindData data{};
        listed = remoteSource->FindFirst(missing.c_str(), &data);
    });
    other.join();
    ASSERT_EQ(listed, kInvalidFindHandle);
    EXPECT_EQ(CodeOf(*place_), "(QTX-FFF-1)");  // the place now holds the listing's failure

    EXPECT_EQ(Narrow(remoteSource->GetErrorText(deleted).c_str()), "(QTX-DF-1) " + deleteReply);
    EXPECT_EQ(Narrow(remoteSource->GetErrorText(listed).c_str()),
              "(QTX-FFF-1) " + place_->errorText);
    EXPECT_EQ(remoteSource->ReportError(deleted, u"Delete Error"), kAnswerOk);
    auto boxes = ui_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              u"An error ocured with 'Test Place'.\r\rDelete Error (QTX-DF-1)\r"
              u"Description:\r" +
                  W(deleteReply));
}

}  // namespace

// A place's host may be an IPv6 address with or without brackets: both reach a server on ::1
// (the host and the port are joined with brackets where the address needs them).
TEST_F(RemoteConnections, Ipv6HostsWithAndWithoutBrackets) {
    FtpServerOptions options;
    options.ipv6 = true;
    auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib, options);
    if (!server->ok()) GTEST_SKIP() << server->skipReason();
    for (const char* host : {"::1", "[::1]"}) {
        SCOPED_TRACE(host);
        PlaceSettings s = Settings();
        s.address = host;
        s.port = server->port();
        s.user = server->user();
        s.password = server->password();
        place_ = InstallPlace(s);
        PlaceLogin login;
        ReadPlaceLogin(*place_, &login);
        EXPECT_EQ(login.address, "[::1]:" + std::to_string(server->port()));
        const std::string folder = std::string("/v6-") + (host[0] == '[' ? "bracketed" : "bare");
        EXPECT_EQ(remoteSource->CreateFolder(W(folder).c_str(), nullptr), 1) << ErrorText();
        EXPECT_TRUE(Exists(server->root() + folder));
    }
}

TEST(FtpServerAddress, JoinsHostAndPort) {
    EXPECT_EQ(FtpServerAddress("localhost", 21), "localhost:21");
    EXPECT_EQ(FtpServerAddress("127.0.0.1", 2121), "127.0.0.1:2121");
    EXPECT_EQ(FtpServerAddress("::1", 21), "[::1]:21");
    EXPECT_EQ(FtpServerAddress("[::1]", 2121), "[::1]:2121");
    EXPECT_EQ(FtpServerAddress("::ffff:127.0.0.1", 21), "[::ffff:127.0.0.1]:21");
}
