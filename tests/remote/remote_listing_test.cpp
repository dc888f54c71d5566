// Server folders through the browser's listing: rows keep what the server's listing said
// (attributes, whole size, time), icons and Properties come from that and never from a local
// entry of the same path, and empty folders are no failures. Against pyftpdlib and vsftpd.
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/listing_model.h"
#include "shared/properties.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/test_dialogs.h"
#include "tests/support/test_sources.h"

namespace {

constexpr uint64_t kBigSize = 50ull * 1024 * 1024;

// What the screen is asked about icons: the host path, the attributes and whether only the
// attributes count.
struct IconQuery {
    std::string hostPath;
    uint32_t attributes;
    bool useGiven;
};
std::mutex iconMutex;
std::vector<IconQuery> iconQueries;

int RecordIcon(const char* hostPath, uint32_t attributes, bool useGiven, bool, char16_t* typeName,
               int cap) {
    {
        std::lock_guard<std::mutex> lock(iconMutex);
        iconQueries.push_back({hostPath ? hostPath : "", attributes, useGiven});
    }
    const bool folder = attributes & kAttrFolder;
    if (typeName && cap > 0) WideCopy(typeName, folder ? u"Folder" : u"File", cap);
    return folder ? 1 : 0;
}

class RemoteListing : public ::testing::TestWithParam<FtpServerKind> {
protected:
    static FtpTestServer* Server(FtpServerKind kind) {
        static std::map<FtpServerKind, std::unique_ptr<FtpTestServer>> servers;
        auto& server = servers[kind];
        if (!server) server = FtpTestServer::Start(kind);
        return server.get();
    }

    void SetUp() override {
        server_ = Server(GetParam());
        if (!server_->ok()) GTEST_SKIP() << server_->skipReason();
        const char* tz = std::getenv("TZ");
        savedTz_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        SetConfigFolder(config_.path());
        SetCredentialBackend(CredentialBackend::FileOnly);
        std::string error;
        ASSERT_TRUE(StoreOpenDatabase(config_.path(), config_.path() + "/volatile", &error))
            << error;
        ASSERT_TRUE(SetDeviceRoot(device_.path(), &error)) << error;
        Dialogs().placeEditor = nullptr;
        RemakeRemoteSource();
        PlaceSettings s;
        s.port = server_->port();
        s.user = server_->user();
        s.password = server_->password();
        place_ = InstallPlace(s);
        remoteSource->showParent = 1;
        saved_ = currentSource.load();
        currentSource = remoteSource;
        ResetImageList();
    }
    void TearDown() override {
        WaitForListingsToEnd();
        currentSource = saved_;
        place_.reset();
        ShutdownRemoteSource();
        StoreCloseDatabase();
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    void List(const char16_t* folder) {
        remoteSource->SetCurrentFolder(folder);
        RequestListing(currentSource.load());
        WaitForListingsToEnd();
    }
    std::vector<RowRecord> Rows() {
        std::lock_guard<std::mutex> lock(RowsLock());
        std::vector<RowRecord> rows;
        for (int i = 0; i < FolderCount() + FileCount(); ++i) rows.push_back(*RowAt(i));
        return rows;
    }
    static std::string Date(uint64_t fileTime) {
        char16_t text[64];
        FormatFileDate(fileTime, text, 64);
        return NarrowFromWide(text);
    }

    FtpTestServer* server_ = nullptr;
    TempFolder config_;
    TempFolder device_;
    // The scripted screen, with the icon questions recorded.
    struct IconRecorder : ScriptedUi {
        int systemIconIndex(const char* hostPath, uint32_t attributes, bool useGiven, bool small,
                            char16_t* typeName, int cap) override {
            return RecordIcon(hostPath, attributes, useGiven, small, typeName, cap);
        }
    } ui_;
    std::shared_ptr<Place> place_;
    FileSource* saved_ = nullptr;
    std::string savedTz_;
    bool hadTz_ = false;
};

TEST_P(RemoteListing, RowsKeepTheListingsAttributesSizeAndTime) {
    server_->MakeFolder("area/notes.txt");
    server_->MakeFolder("area/empty");
    server_->PutFile("area/a.txt", "abc");
    const std::string big = server_->PutFile("area/big.bin", "");
    ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(kBigSize)), 0);  // sparse: quick
    const utimbuf when{1000000000, 1000000000};                         // 2001-09-09 01:46:40 UTC
    ASSERT_EQ(utime(big.c_str(), &when), 0);
    // A local file on the same path must not turn the server's folder into a file.
    device_.WriteFile("area/notes.txt", "local");

    List(u"/area/");
    const std::vector<RowRecord> rows = Rows();
    std::string listed;
    for (const RowRecord& row : rows) listed += NarrowFromWide(row.path) + " ";
    ASSERT_EQ(rows.size(), 5u) << listed;
    const std::vector<std::string> paths = {"/area/..", "/area/empty", "/area/notes.txt",
                                            "/area/a.txt", "/area/big.bin"};
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(NarrowFromWide(rows[i].path), paths[i]);
    EXPECT_EQ(FolderCount(), 3);
    EXPECT_TRUE(rows[2].attributes & kAttrFolder);
    EXPECT_FALSE(rows[4].attributes & kAttrFolder);
    EXPECT_EQ(RowSize(rows[3]), 3u);
    EXPECT_EQ(RowSize(rows[4]), kBigSize);
    EXPECT_EQ(Date(rows[4].time), "2001-09-09");
    {
        std::lock_guard<std::mutex> lock(iconMutex);
        int asked = 0;
        for (const IconQuery& q : iconQueries) {
            if (q.hostPath.find("notes.txt") == std::string::npos) continue;
            ++asked;
            EXPECT_TRUE(q.useGiven) << q.hostPath;
            EXPECT_TRUE(q.attributes & kAttrFolder) << q.hostPath;
        }
        EXPECT_GT(asked, 0);
    }

    // Properties shows what the listing said.
    const ListedEntry bigEntry{rows[4].attributes, RowSize(rows[4]), rows[4].time};
    const std::string file = NarrowFromWide(
        BuildPropertiesContent(rows[4].path.c_str(), remoteSource, false, &bigEntry).text.c_str());
    EXPECT_NE(file.find("File Type: File\r"), std::string::npos) << file;
    EXPECT_NE(file.find("File Size: 50.0 MiB (52,428,800 bytes)\r"), std::string::npos) << file;
    EXPECT_NE(file.find("Modified: 2001-09-09 "), std::string::npos) << file;
    const ListedEntry folderEntry{rows[2].attributes, 0, rows[2].time};
    PropertiesContent folder =
        BuildPropertiesContent(rows[2].path.c_str(), remoteSource, true, &folderEntry);
    const std::string folderText = NarrowFromWide(folder.text.c_str());
    EXPECT_TRUE(folder.isFolder);
    EXPECT_EQ(folderText.rfind("Folder: notes.txt\rType: Folder\r", 0), 0u) << folderText;
}

// A server without MLSD lists by LIST, whose times are guesses to the minute or the day: its
// files' size and time come from SIZE and MDTM. An MLSD listing is exact already and is kept.
TEST_P(RemoteListing, PropertiesAskSizeAndTimeWhereTheListingGuessed) {
    const std::string path = server_->PutFile("facts/exact.bin", std::string(2048, 'x'));
    const utimbuf when{1000000037, 1000000037};  // 2001-09-09 01:47:17 UTC: LIST shows no seconds
    ASSERT_EQ(utime(path.c_str(), &when), 0);
    List(u"/facts/");
    const bool machineListing = GetParam() == FtpServerKind::Pyftpdlib;

    FindData facts{};
    const int learned =
        remoteSource->GetAttributes(u"/facts/exact.bin", kAttributesFileFacts, &facts);
    if (machineListing) {
        EXPECT_EQ(learned, 0);
    } else {
        ASSERT_EQ(learned, kFileFactSize | kFileFactTime);
        EXPECT_EQ(facts.sizeLow, 2048u);
        EXPECT_EQ(facts.lastWriteTime, FileTimeFromUnix(1000000037, 0));
    }

    // A row whose listing said something else: Properties shows the server's answer where the
    // listing guessed, and the listing where it was exact.
    const ListedEntry stale{0, 7, FileTimeFromUnix(86400 * 365, 0)};
    const std::string text = NarrowFromWide(
        BuildPropertiesContent(u"/facts/exact.bin", remoteSource, false, &stale).text.c_str());
    EXPECT_NE(text.find(machineListing ? "File Size: 7 B\r" : "File Size: 2.0 KiB (2,048 bytes)\r"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(machineListing ? "Modified: 1971-01-01 " : "Modified: 2001-09-09 "),
              std::string::npos)
        << text;
    // The server's time to the second (any whole-hour time zone keeps the minutes).
    if (!machineListing) {
        EXPECT_NE(text.find(":47:17\r"), std::string::npos) << text;
    }
    // A missing file: nothing learned, and the listed entry stands.
    EXPECT_EQ(remoteSource->GetAttributes(u"/facts/gone.bin", kAttributesFileFacts, &facts), 0);
}

TEST_P(RemoteListing, AnEmptyFolderHasNoFilesAndAMissingOneFails) {
    server_->MakeFolder("quiet/empty");
    List(u"/quiet/empty/");
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(NarrowFromWide(Rows()[0].text), ".. (No Files)");
    List(u"/quiet/missing/");
    EXPECT_EQ(NarrowFromWide(Rows()[0].text), ".. (No Files Error)");
}

INSTANTIATE_TEST_SUITE_P(Servers, RemoteListing,
                         ::testing::Values(FtpServerKind::Pyftpdlib, FtpServerKind::Vsftpd),
                         [](const ::testing::TestParamInfo<FtpServerKind>& info) {
                             return std::string(FtpTestServer::KindName(info.param));
                         });

}  // namespace
