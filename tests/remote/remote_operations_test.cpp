// The Remote source's file operations against pyftpdlib: one-command operations and their
// reference codes, attributes, copies in every direction (passive and active places), moves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ftp/ftp_client.h"
#include "tests/remote/remote_fixture.h"

namespace {

using RemoteOperations = RemoteFixture;

TEST_F(RemoteOperations, OneCommandOperationsAndTheirCodesOnRefusal) {
    std::string area = Area();
    Put(area + "/a.txt", "a");
    EXPECT_EQ(remoteSource->CreateFolder(W(area + "/new").c_str(), nullptr), 1);
    // Both paths are on the server, so this is a rename there; the next two checks look at the
    // server's disk to see that the content went along and the old name is gone.
    EXPECT_EQ(remoteSource->MoveFile(W(area + "/a.txt").c_str(), W(area + "/new/b.txt").c_str()),
              1);
    EXPECT_EQ(ServerFile(area + "/new/b.txt"), "a");
    EXPECT_FALSE(Exists(server_->root() + area + "/a.txt"));
    EXPECT_EQ(remoteSource->DeleteFile(W(area + "/new/b.txt").c_str()), 1);
    EXPECT_EQ(remoteSource->RemoveFolder(W(area + "/new").c_str()), 1);
    EXPECT_FALSE(Exists(server_->root() + area + "/new"));

    // The lambdas below capture nothing, so they convert to plain function pointers; the test's
    // area therefore has to come in as an argument.
    struct Refusal {
        const char* code;
        SourceResult (*run)(const std::u16string& area);
    };
    const Refusal refusals[] = {
        {"(QTX-DF-1)",
         [](const std::u16string& a) { return remoteSource->DeleteFile((a + u"/none").c_str()); }},
        {"(QTX-RF-1)",
         [](const std::u16string& a) {
             return remoteSource->RemoveFolder((a + u"/none").c_str());
         }},
        // An existing folder.
        {"(QTX-CF-1)",
         [](const std::u16string& a) { return remoteSource->CreateFolder(a.c_str(), nullptr); }},
        {"(QTX-MF-1)",
         [](const std::u16string& a) {
             return remoteSource->MoveFile((a + u"/none").c_str(), (a + u"/x").c_str());
         }},
        // Backslashes are server separators too.
        {"(QTX-DF-1)",
         [](const std::u16string& a) { return remoteSource->DeleteFile((a + u"\\none").c_str()); }},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.code);
        // Cleared for each row, so that a matching code must come from this call and not from an
        // earlier row; (QTX-DF-1) is expected twice.
        place_->errorCode = nullptr;
        EXPECT_EQ(r.run(W(area)), 0);
        EXPECT_EQ(CodeOf(*place_), r.code);
        // rfind with position 0 can match only at the start: it gives 0 when the text begins with
        // the server's 550 reply and npos otherwise.
        EXPECT_EQ(place_->errorText.rfind("550", 0), 0u) << place_->errorText;
    }
}

TEST_F(RemoteOperations, AttributesComeFromTheFirstEntryOfAFolder) {
    std::string area = Area();
    Put(area + "/one/only.txt", "12345");
    FindData data{};
    // Asking about the folder "one" fills data from only.txt inside it: attributes 0, without the
    // folder bit, and size 5. With flags 0 the result is plain 1 or 0, unlike the mask of learned
    // facts that kAttributesFileFacts gives.
    ASSERT_EQ(remoteSource->GetAttributes(W(area + "/one").c_str(), 0, &data), 1);
    EXPECT_EQ(data.attributes, 0u);
    EXPECT_EQ(data.sizeLow, 5u);

    // A file cannot be entered.
    EXPECT_EQ(remoteSource->GetAttributes(W(area + "/one/only.txt").c_str(), 0, &data), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-FAE-1)");
    EXPECT_EQ(place_->errorText.rfind("550", 0), 0u) << place_->errorText;
}

// Runs each copy test once per kind of data connection: the parameter is the place's passive
// setting, true for passive and false for active.
class RemoteCopies : public RemoteFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        RemoteFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the server's settings are used.
        if (IsSkipped() || HasFatalFailure()) return;
        PlaceSettings s = Settings();
        s.passive = GetParam();
        // Takes over from the fixture's place, with the same settings except for the connection
        // mode.
        place_ = InstallPlace(s);
    }
};

TEST_P(RemoteCopies, UploadDownloadAndServerCopyKeepEveryByte) {
    std::string area = Area();
    const std::string content = Bytes(70000) + "\r\n\n\r\0end";
    device_.WriteFile("My Documents/a.bin", content);

    std::u16string up = u"file://\\My Documents\\a.bin";
    ASSERT_EQ(remoteSource->CopyFile(up.c_str(), W(area + "/a.bin").c_str(), 1), 1) << ErrorText();
    EXPECT_EQ(ServerFile(area + "/a.bin"), content);

    ASSERT_EQ(remoteSource->CopyFile(W(area + "/a.bin").c_str(), W(area + "/b.bin").c_str(), 1), 1)
        << ErrorText();
    EXPECT_EQ(ServerFile(area + "/b.bin"), content);

    // The target folder has to exist first: a transfer to the device does not create it, as the
    // failing move to \no\stay.txt in the moves test shows.
    device_.MakeFolder("Temp");
    ASSERT_EQ(remoteSource->CopyFile(W(area + "/b.bin").c_str(), u"file://\\Temp\\b.bin", 1), 1)
        << ErrorText();
    EXPECT_EQ(DeviceFile("Temp/b.bin"), content);

    // An existing destination is replaced, on either side.
    Put(area + "/small", "s");
    // One byte goes over a much longer file, so comparing the whole content also shows that no
    // tail of the old file survives.
    ASSERT_EQ(remoteSource->CopyFile(W(area + "/small").c_str(), u"file://\\Temp\\b.bin", 1), 1);
    EXPECT_EQ(DeviceFile("Temp/b.bin"), "s");
    ASSERT_EQ(remoteSource->CopyFile(u"file://\\Temp\\b.bin", W(area + "/a.bin").c_str(), 1), 1);
    EXPECT_EQ(ServerFile(area + "/a.bin"), "s");
    // None of the copies put up a box, not even the two that replaced an existing file.
    EXPECT_TRUE(ui_.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(DataConnections, RemoteCopies, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

// The code tells the direction of the copy, not the cause: CF-1 for device to server, CF-2 for
// server to device, CF-3 for server to server. The cause is in the error text, except for CF-3,
// whose text is fixed.
TEST_F(RemoteOperations, FailedCopiesSetTheirCodesAndLoseNothing) {
    std::string area = Area();
    device_.WriteFile("keep.txt", "precious");

    // A refused download leaves the device file as it was.
    EXPECT_EQ(remoteSource->CopyFile(W(area + "/none").c_str(), u"file://\\keep.txt", 1), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-CF-2)");
    EXPECT_EQ(place_->errorText.rfind("550", 0), 0u) << place_->errorText;
    EXPECT_EQ(DeviceFile("keep.txt"), "precious");

    // Upload into a missing server folder; upload of a missing device file.
    EXPECT_EQ(remoteSource->CopyFile(u"file://\\keep.txt", W(area + "/no/x").c_str(), 1), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-CF-1)");
    EXPECT_EQ(place_->errorText.rfind("550", 0), 0u) << place_->errorText;
    EXPECT_EQ(remoteSource->CopyFile(u"file://\\missing.txt", W(area + "/x").c_str(), 1), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-CF-1)");
    // The missing source must not leave an empty file under the target name on the server.
    EXPECT_FALSE(Exists(server_->root() + area + "/x"));
    // A pipe is never read: nothing would ever come, and the queue would wait with it.
    ASSERT_EQ(mkfifo((device_.path() + "/pipe").c_str(), 0600), 0);
    EXPECT_EQ(remoteSource->CopyFile(u"file://\\pipe", W(area + "/pipe").c_str(), 1), 0);
    EXPECT_EQ(ErrorText(), "(QTX-CF-1) unable to read local file.\n");
    // The pipe has to go before the walk at the end of this test, which expects keep.txt to be the
    // only entry on the device.
    unlink((device_.path() + "/pipe").c_str());

    // Server to server: any failure is the one code and text.
    EXPECT_EQ(remoteSource->CopyFile(W(area + "/none").c_str(), W(area + "/y").c_str(), 1), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-CF-3)");
    EXPECT_EQ(place_->errorText, "Fxp Error");

    // A login the server refuses: the transfer's own connection fails with the copy's code.
    place_->record.password[0] = u'X';
    // The wrong password stays in the place's record from here on, so this case comes after all
    // those that need a working login; what follows looks only at the device.
    EXPECT_EQ(remoteSource->CopyFile(u"file://\\keep.txt", W(area + "/z").c_str(), 1), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-CF-1)");
    EXPECT_EQ(place_->errorText.rfind("530", 0), 0u) << place_->errorText;
    EXPECT_EQ(DeviceFile("keep.txt"), "precious");
    // Nothing of the failed download stays on the device.
    FindData entry{};
    intptr_t walk = -1;
    ASSERT_TRUE(DeviceFindFirst(u"\\*", &entry, &walk));
    // DeviceFindFirst already delivers the first entry, so the list starts with it and the loop
    // adds the rest.
    std::vector<std::string> names{Narrow(entry.name)};
    while (DeviceFindNext(walk, &entry)) names.push_back(Narrow(entry.name));
    (void)DeviceFindClose(walk);
    // The refused download got no data, so there is no partial file beside keep.txt either.
    EXPECT_EQ(names, std::vector<std::string>{"keep.txt"});
}

TEST_F(RemoteOperations, MovesDeleteTheSourceOnlyAfterACopy) {
    std::string area = Area();
    device_.WriteFile("up.txt", "up");
    // The two paths are on different sides, so no rename can do this: the content is transferred
    // and the source removed afterwards.
    ASSERT_EQ(remoteSource->MoveFile(u"file://\\up.txt", W(area + "/up.txt").c_str()), 1);
    EXPECT_EQ(ServerFile(area + "/up.txt"), "up");
    EXPECT_FALSE(Exists(device_.path() + "/up.txt"));

    ASSERT_EQ(remoteSource->MoveFile(W(area + "/up.txt").c_str(), u"file://\\down.txt"), 1);
    EXPECT_EQ(DeviceFile("down.txt"), "up");
    EXPECT_FALSE(Exists(server_->root() + area + "/up.txt"));

    // Failing moves keep their source.
    EXPECT_EQ(remoteSource->MoveFile(u"file://\\down.txt", W(area + "/no/down.txt").c_str()), 0);
    // A failed move reports its own MF-1, even where the same transfer as a plain copy would give
    // CF-1 or CF-2.
    EXPECT_EQ(CodeOf(*place_), "(QTX-MF-1)");
    EXPECT_EQ(place_->errorText.rfind("550", 0), 0u) << place_->errorText;
    EXPECT_EQ(DeviceFile("down.txt"), "up");
    Put(area + "/stay.txt", "stay");
    // Here the device side fails, since it has no folder "no". The server file must still be
    // there, because it may be deleted only once the copy is complete.
    EXPECT_EQ(remoteSource->MoveFile(W(area + "/stay.txt").c_str(), u"file://\\no\\stay.txt"), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-MF-1)");
    EXPECT_EQ(ServerFile(area + "/stay.txt"), "stay");
}

// The device marker counts only at the start: a server name that contains it is a server name.
TEST_F(RemoteOperations, DeviceMarkerInsideAServerPathMarksNothing) {
    std::string area = Area();
    Put(area + "/file:/x.txt", "server");
    device_.WriteFile("x.txt", "device");
    ASSERT_EQ(
        remoteSource->CopyFile(W(area + "/file://x.txt").c_str(), W(area + "/copy.txt").c_str(), 1),
        1)
        << ErrorText();
    EXPECT_EQ(ServerFile(area + "/copy.txt"), "server");
    EXPECT_EQ(DeviceFile("x.txt"), "device");
}

}  // namespace
