// A place with a user but no stored password asks for one before it logs in, against the real
// server: a cancel sends nothing at all, an answer logs in, "Remember" keeps it for the next
// run, and anonymous places are never asked. A password that can be stored nowhere is said so
// when the places are saved.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/credentials.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/test_dialogs.h"

namespace {

class PasswordQuestion : public RemoteFixture {
protected:
    // The suite's place as it comes back from a run that finds no password stored.
    void ForgetPassword() {
        ReleaseBrowsingConnection(*place_);
        const PlaceRecord& r = place_->record;
        ASSERT_TRUE(ForgetCredential({r.connectionName, r.hostName, r.port, r.userName}));
        std::lock_guard<std::mutex> hold(place_->trustLock);
        place_->record.password.clear();
        place_->passwordKnown = false;
    }
};

TEST_F(PasswordQuestion, AskedBeforeTheLoginAndRememberedWhenChosen) {
    const std::string area = Area();
    ASSERT_EQ(RemoteSavePlaces(), 1);
    ForgetPassword();

    // Cancelled: not a byte to the server (a scripted one records every command).
    {
        ScriptedFtpServer recorder;
        place_->record.port = static_cast<uint32_t>(recorder.port());
        EXPECT_EQ(remoteSource->CreateFolder(W(area + "/none").c_str(), nullptr), 0);
        EXPECT_EQ(recorder.Connections(), 0);
        EXPECT_EQ(CodeOf(*place_), "(QTX-FC-2)");
        EXPECT_NE(place_->errorText.find("nothing was sent"), std::string::npos)
            << place_->errorText;
        ASSERT_EQ(ui_.passwordQuestions.size(), 1u);
        EXPECT_EQ(ui_.passwordQuestions[0].placeName, u"Test Place");
        EXPECT_EQ(ui_.passwordQuestions[0].userName, W(server_->user()));
        place_->record.port = static_cast<uint32_t>(server_->port());
    }

    // Answered without "Remember": used for this run, asked once, not stored.
    ui_.passwordAnswers = {{W(server_->password()), false}};
    EXPECT_EQ(remoteSource->CreateFolder(W(area + "/once").c_str(), nullptr), 1) << ErrorText();
    ReleaseBrowsingConnection(*place_);
    EXPECT_EQ(remoteSource->CreateFolder(W(area + "/again").c_str(), nullptr), 1) << ErrorText();
    EXPECT_EQ(ui_.passwordQuestions.size(), 2u);
    place_.reset();
    RemoteLoadPlaces();
    place_ = PlaceAt(0);
    ASSERT_NE(place_, nullptr);
    EXPECT_EQ(place_->record.password[0], 0);

    // With "Remember": stored with the place, so the next run logs in without asking.
    ui_.passwordAnswers = {{W(server_->password()), true}};
    EXPECT_EQ(remoteSource->CreateFolder(W(area + "/kept").c_str(), nullptr), 1) << ErrorText();
    EXPECT_EQ(ui_.passwordQuestions.size(), 3u);
    place_.reset();
    RemoteLoadPlaces();
    place_ = PlaceAt(0);
    ASSERT_NE(place_, nullptr);
    EXPECT_EQ(std::u16string(place_->record.password), W(server_->password()));
    EXPECT_EQ(remoteSource->CreateFolder(W(area + "/later").c_str(), nullptr), 1) << ErrorText();
    EXPECT_EQ(ui_.passwordQuestions.size(), 3u);
    EXPECT_TRUE(Exists(server_->root() + area + "/later"));
}

TEST_F(PasswordQuestion, AnonymousAndUserlessPlacesAreNotAsked) {
    for (const char16_t* user : {u"anonymous", u"Anonymous", u"ftp", u""}) {
        ScriptedFtpServer recorder;
        recorder.Reply("331 any password\r\n").Reply("530 no\r\n");
        ForgetPassword();
        place_->record.userName = user;
        place_->record.port = static_cast<uint32_t>(recorder.port());
        EXPECT_EQ(remoteSource->CreateFolder(u"/x", nullptr), 0);
        EXPECT_TRUE(ui_.passwordQuestions.empty());
        if (*user) {
            ASSERT_TRUE(recorder.WaitForCommands(2));
            EXPECT_EQ(recorder.Commands()[1], "PASS ");
        }
    }
}

// The file is the last resort; when it cannot be written either (a folder stands in its
// place), saving says so once, and keeps the password for the run.
TEST_F(PasswordQuestion, APasswordStoredNowhereIsSaidSoAtSave) {
    ASSERT_EQ(RemoteSavePlaces(), 1);
    Dialogs().placeEditor = [](PlaceEditorRecord* r, int) {
        r->password = u"new-secret";
        return 1;
    };
    ASSERT_EQ(remoteSource->EditPlace(0), 1);
    Dialogs().placeEditor = nullptr;
    unlink(CredentialFilePath().c_str());
    ASSERT_EQ(mkdir(CredentialFilePath().c_str(), 0700), 0);
    EXPECT_EQ(RemoteSavePlaces(), 1);
    EXPECT_EQ(RemoteSavePlaces(), 1);
    rmdir(CredentialFilePath().c_str());
    auto boxes = ui_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(NarrowFromWide(boxes[0].text).find("could not be stored"), std::string::npos);
    EXPECT_NE(NarrowFromWide(boxes[0].text).find("'Test Place'"), std::string::npos);
    EXPECT_EQ(std::u16string(place_->record.password), u"new-secret");
    // Once the file can be written again, the next save keeps it.
    EXPECT_EQ(RemoteSavePlaces(), 1);
    std::u16string found;
    EXPECT_TRUE(LookupCredential(
        {u"Test Place", u"127.0.0.1", static_cast<uint32_t>(server_->port()), W(server_->user())},
        &found));
    EXPECT_EQ(found, u"new-secret");
}

}  // namespace
