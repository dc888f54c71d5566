// An upload onto an existing server file goes to a hidden name beside it and is renamed over it
// only once complete: a cut or refused upload leaves the old file byte for byte, and a retry
// resumes the hidden file. A new file is stored under its own name with no rename.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "remote_fixture.h"

namespace {

constexpr size_t kSize = 2 * 1024 * 1024 + 5;
constexpr long long kCutAt = kSize / 3;

const std::string kOld = "the old server file, which a failed upload must keep\n";

// The lines of pyftpdlib's log that hold text (commands name server paths, transfers host
// paths).
std::vector<std::string> LogLines(const FtpTestServer& server, const std::string& text) {
    std::ifstream log(server.workFolder() + "/pyftpdlib.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        if (line.find(text) != std::string::npos) lines.push_back(line);
    return lines;
}

class ReplacingUpload : public RemoteFixture {
protected:
    // A server of the test's own (pyftpdlib with faults, or another kind); false: skipped.
    bool StartOwnServer(FtpServerKind kind, const FtpServerOptions& options = {}) {
        own_ = FtpTestServer::Start(kind, options);
        if (!own_->ok()) return false;
        PlaceSettings s = Settings();
        s.port = own_->port();
        place_ = InstallPlace(s);
        return true;
    }

    // Queues the upload of device file name to "/name" and waits for the queue; true when it
    // succeeded.
    bool Upload(const std::string& name) {
        const std::u16string from = u"file://\\" + W(name);
        EXPECT_EQ(
            EnqueueOperation(kOperationCopyFile, from.c_str(), W("/" + name).c_str(), kListPending),
            1);
        EXPECT_TRUE(WaitForQueueIdle(60000));
        return QueueList(kListFailed).empty();
    }

    std::string OwnFile(const std::string& name) const {
        return TempFolder::ReadFile(own_->root() + "/" + name);
    }

    std::unique_ptr<FtpTestServer> own_;
};

TEST_F(ReplacingUpload, ReplacesByteExactAndStoresNewFilesDirectly) {
    for (const FtpServerKind kind : {FtpServerKind::Pyftpdlib, FtpServerKind::Vsftpd}) {
        SCOPED_TRACE(kind == FtpServerKind::Pyftpdlib ? "pyftpdlib" : "vsftpd");
        if (!StartOwnServer(kind)) {
            ASSERT_NE(kind, FtpServerKind::Pyftpdlib) << own_->skipReason();
            std::cerr << "vsftpd left out: " << own_->skipReason() << "\n";
            continue;  // vsftpd is not on every machine
        }
        own_->PutFile("old.bin", kOld);
        device_.WriteFile("old.bin", Bytes(kSize));
        device_.WriteFile("new.bin", Bytes(1000));
        ASSERT_TRUE(Upload("old.bin")) << ErrorText();
        ASSERT_TRUE(Upload("new.bin")) << ErrorText();
        EXPECT_TRUE(OwnFile("old.bin") == Bytes(kSize));
        EXPECT_TRUE(OwnFile("new.bin") == Bytes(1000));
        // No hidden file is left behind.
        EXPECT_EQ(Names(own_->root()), (std::vector<std::string>{"new.bin", "old.bin"}));
        if (kind == FtpServerKind::Pyftpdlib) {
            // The one rename is the replace's (the log names host paths); the new file went
            // straight.
            const std::vector<std::string> renames = LogLines(*own_, "RNTO ");
            ASSERT_EQ(renames.size(), 1u);
            EXPECT_NE(renames[0].find("RNTO " + own_->root() + "/old.bin 250"), std::string::npos)
                << renames[0];
            EXPECT_TRUE(LogLines(*own_, "RNFR " + own_->root() + "/new.bin").empty());
        }
        ClearFinishedOperations();
    }
}

// A folder upload replaces the files an existing server folder holds the same way; into a
// folder it has just made, every file goes straight.
TEST_F(ReplacingUpload, FolderUploadsReplaceThroughHiddenNames) {
    ASSERT_TRUE(StartOwnServer(FtpServerKind::Pyftpdlib)) << own_->skipReason();
    own_->PutFile("kept/a.bin", kOld);
    for (const char* folder : {"kept", "made"}) {
        device_.WriteFile(std::string(folder) + "/a.bin", Bytes(kSize));
        device_.WriteFile(std::string(folder) + "/b.bin", Bytes(10));
        const std::u16string from = u"file://\\" + W(folder);
        ASSERT_EQ(EnqueueOperation(kOperationCopyFolder, from.c_str(),
                                   W(std::string("/") + folder).c_str(), kListPending),
                  1);
    }
    ASSERT_TRUE(WaitForQueueIdle(60000));
    EXPECT_TRUE(QueueList(kListFailed).empty()) << ErrorText();
    for (const std::string folder : {"kept", "made"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(OwnFile(folder + "/a.bin") == Bytes(kSize));
        EXPECT_TRUE(OwnFile(folder + "/b.bin") == Bytes(10));
        EXPECT_EQ(Names(own_->root() + "/" + folder), (std::vector<std::string>{"a.bin", "b.bin"}));
    }
    const std::vector<std::string> renames = LogLines(*own_, "RNTO ");
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_NE(renames[0].find("RNTO " + own_->root() + "/kept/a.bin 250"), std::string::npos)
        << renames[0];
}

TEST_F(ReplacingUpload, CutUploadKeepsTheOldFileAndItsRetryResumes) {
    FtpServerOptions faults;
    faults.cutFirstUploadAfter = kCutAt;
    ASSERT_TRUE(StartOwnServer(FtpServerKind::Pyftpdlib, faults)) << own_->skipReason();
    own_->PutFile("big.bin", kOld);
    device_.WriteFile("big.bin", Bytes(kSize));
    ASSERT_FALSE(Upload("big.bin"));
    EXPECT_EQ(CodeOf(*place_), "(QTX-CF-1)");
    EXPECT_EQ(OwnFile("big.bin"), kOld);
    // The cut part waits under its hidden name for the retry.
    const std::vector<std::string> names = Names(own_->root());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".brisvane-upload-", 0), 0u) << names[0];
    EXPECT_TRUE(OwnFile(names[0]) == Bytes(kCutAt));

    ASSERT_EQ(RetryFailedOperation(u"Queue\\/big.bin"), 1);
    ASSERT_TRUE(WaitForQueueIdle(60000));
    EXPECT_TRUE(QueueList(kListFailed).empty()) << ErrorText();
    EXPECT_TRUE(OwnFile("big.bin") == Bytes(kSize));
    EXPECT_EQ(Names(own_->root()), std::vector<std::string>{"big.bin"});
    const std::vector<std::string> stored =
        LogLines(*own_, "STOR " + own_->root() + "/" + names[0]);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NE(stored[1].find("bytes=" + std::to_string(kSize - kCutAt)), std::string::npos)
        << stored[1];
}

TEST_F(ReplacingUpload, RefusedStorKeepsTheOldFile) {
    FtpServerOptions faults;
    faults.refuseFirstUpload = true;
    ASSERT_TRUE(StartOwnServer(FtpServerKind::Pyftpdlib, faults)) << own_->skipReason();
    own_->PutFile("f.bin", kOld);
    device_.WriteFile("f.bin", Bytes(5000));
    ASSERT_FALSE(Upload("f.bin"));
    EXPECT_EQ(OwnFile("f.bin"), kOld);
    EXPECT_EQ(Names(own_->root()), std::vector<std::string>{"f.bin"});
    EXPECT_NE(ErrorText().find("Upload refused for the test."), std::string::npos) << ErrorText();
}

// A server that will not rename onto an existing file gets the old file deleted once the new
// one is complete; one that renames nothing keeps the complete new file under its hidden name,
// and the failure says so.
TEST_F(ReplacingUpload, ServerThatRefusesTheRename) {
    {
        SCOPED_TRACE("onto an existing file only");
        FtpServerOptions faults;
        faults.refuseRename = "existing";
        ASSERT_TRUE(StartOwnServer(FtpServerKind::Pyftpdlib, faults)) << own_->skipReason();
        own_->PutFile("f.bin", kOld);
        device_.WriteFile("f.bin", Bytes(kSize));
        ASSERT_TRUE(Upload("f.bin")) << ErrorText();
        EXPECT_TRUE(OwnFile("f.bin") == Bytes(kSize));
        EXPECT_EQ(Names(own_->root()), std::vector<std::string>{"f.bin"});
        ClearFinishedOperations();
    }
    {
        SCOPED_TRACE("no rename at all");
        FtpServerOptions faults;
        faults.refuseRename = "all";
        ASSERT_TRUE(StartOwnServer(FtpServerKind::Pyftpdlib, faults)) << own_->skipReason();
        own_->PutFile("f.bin", kOld);
        ASSERT_FALSE(Upload("f.bin"));
        EXPECT_EQ(CodeOf(*place_), "(QTX-CF-1)");
        const std::vector<std::string> names = Names(own_->root());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].rfind(".brisvane-upload-", 0), 0u) << names[0];
        EXPECT_TRUE(OwnFile(names[0]) == Bytes(kSize));
        EXPECT_NE(ErrorText().find("could not replace"), std::string::npos) << ErrorText();
        EXPECT_NE(ErrorText().find("\"/" + names[0] + "\""), std::string::npos) << ErrorText();
    }
}

}  // namespace
