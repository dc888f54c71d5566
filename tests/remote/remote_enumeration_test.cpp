// The Remote enumeration: server folders listed through FindFirst/FindNext/FindClose, the
// listing file's life, nested enumerations, failures, and the record filled from each line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "ftp/ftp_client.h"
#include "ftp/ftp_commands.h"
#include "ftp/listing_parser.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/test_sources.h"

namespace {

using RemoteEnumeration = RemoteFixture;

// Reads one folder to its end and checks the listing file at each stage: there while entries
// remain, gone once FindNext answers 0, with FindClose still answering 1 afterwards.
TEST_F(RemoteEnumeration, ListsAFolderAndReturnsToTheRoot) {
    std::string area = Area();
    Put(area + "/pub/a.txt", "abc");
    Put(area + "/pub/b.bin", Bytes(5000));
    Mkdir(area + "/pub/sub");

    // The pattern goes in with backslashes, so a successful listing also shows that they are
    // turned into the server's slashes.
    std::u16string pattern = W(area + "/pub/*");
    for (char16_t& c : pattern)
        if (c == u'/') c = u'\\';
    FindData data{};
    FindHandle handle = remoteSource->FindFirst(pattern.c_str(), &data);
    ASSERT_NE(handle, kInvalidFindHandle)
        << Narrow(remoteSource->GetErrorText(CurrentPlaceFailure()));

    // The connection is back in the server's root after the listing.
    const FtpResult where = place_->browsingConnection->Command("PWD");
    // The quotes belong to the searched text: a reply naming "/area/pub" holds a quote and a
    // slash, but not the root's quoted "/".
    ASSERT_TRUE(where) << where.message;
    EXPECT_NE(where.message.find("\"/\""), std::string::npos) << where.message;

    std::string listing = RemoteListingFile(handle);
    EXPECT_EQ(listing.rfind(RemoteListingFolder() + "/", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(RemoteListingFolder().c_str(), &st), 0);
    // The mask drops the file type bits; 0700 leaves the folder to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::map<std::string, FindData> seen;
    // FindFirst has already filled data with the first entry, so the body must run once before
    // FindNext overwrites it.
    do {
        EXPECT_TRUE(Exists(listing));  // there until the last entry was read
        seen[Narrow(data.name)] = data;
    } while (remoteSource->FindNext(handle, &data));
    // The FindNext that answered 0 removed the file, before any FindClose. The handle stays valid,
    // and asking it again gives 0 again.
    EXPECT_FALSE(Exists(listing));
    EXPECT_EQ(remoteSource->FindNext(handle, &data), 0);
    EXPECT_EQ(remoteSource->FindClose(handle), 1);

    // count() is used because seen["."] would insert an entry and upset the size checked next.
    EXPECT_EQ(seen.count("."), 0u);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen["sub"].attributes, kAttrFolderMarker | kAttrFolder);
    EXPECT_EQ(seen["a.txt"].attributes, 0u);
    EXPECT_EQ(seen["a.txt"].sizeLow, 3u);
    EXPECT_EQ(seen["b.bin"].sizeLow, 5000u);
    EXPECT_EQ(seen["b.bin"].sizeHigh, 0u);
}

// Keeps two enumerations open at once and finishes the inner one before the outer one goes on, as
// a walk through subfolders would.
TEST_F(RemoteEnumeration, NestedEnumerationsKeepTheirLinesApartAndCloseRemovesTheRest) {
    std::string area = Area();
    for (const char* name : {"1", "2", "3"}) {
        Put(area + "/outer/o" + name, name);
        Put(area + "/inner/i" + name, name);
    }
    FindData outerData{};
    FindData innerData{};
    FindHandle outer = remoteSource->FindFirst(W(area + "/outer/*").c_str(), &outerData);
    ASSERT_NE(outer, kInvalidFindHandle);
    FindHandle inner = remoteSource->FindFirst(W(area + "/inner/*").c_str(), &innerData);
    ASSERT_NE(inner, kInvalidFindHandle);
    // Separate files are what keep the two apart: each handle reads its own remaining lines.
    EXPECT_NE(RemoteListingFile(outer), RemoteListingFile(inner));

    std::vector<std::string> outerNames{Narrow(outerData.name)};
    std::vector<std::string> innerNames{Narrow(innerData.name)};
    while (remoteSource->FindNext(inner, &innerData)) innerNames.push_back(Narrow(innerData.name));
    // The outer handle still has unread lines here, so closing the inner one must leave the outer
    // listing file alone.
    remoteSource->FindClose(inner);
    while (remoteSource->FindNext(outer, &outerData)) outerNames.push_back(Narrow(outerData.name));
    remoteSource->FindClose(outer);
    std::sort(outerNames.begin(), outerNames.end());
    std::sort(innerNames.begin(), innerNames.end());
    EXPECT_EQ(outerNames, (std::vector<std::string>{"o1", "o2", "o3"}));
    EXPECT_EQ(innerNames, (std::vector<std::string>{"i1", "i2", "i3"}));

    // Stopping early: FindClose takes the unread rest away.
    FindHandle early = remoteSource->FindFirst(W(area + "/outer/*").c_str(), &outerData);
    ASSERT_NE(early, kInvalidFindHandle);
    // The path is copied out now, since it is needed after FindClose has ended the handle.
    std::string listing = RemoteListingFile(early);
    EXPECT_TRUE(Exists(listing));
    EXPECT_EQ(remoteSource->FindClose(early), 1);
    EXPECT_FALSE(Exists(listing));
}

// Both cases return kInvalidFindHandle, so a caller has to look at the error to tell an empty
// folder from a failed listing.
TEST_F(RemoteEnumeration, AnEmptyFolderHasNoMoreFilesAndAMissingOneFails) {
    std::string area = Area();
    Mkdir(area + "/empty");
    FindData data{};
    const SourceResult empty = remoteSource->FindFirst(W(area + "/empty/*").c_str(), &data);
    EXPECT_EQ(empty, kInvalidFindHandle);
    EXPECT_EQ(empty.error, kErrorNoMoreFiles);
    EXPECT_EQ(CodeOf(*place_), "");  // no failure to describe
    EXPECT_EQ(ErrorText(), "");

    const SourceResult missing = remoteSource->FindFirst(W(area + "/missing/*").c_str(), &data);
    EXPECT_EQ(missing, kInvalidFindHandle);
    EXPECT_NE(missing.error, kErrorNoMoreFiles);
    // The code and the server's reply are kept apart in the place: errorCode says which step
    // failed, errorText starts with the reply's number, and the displayed text joins them with a
    // space.
    EXPECT_EQ(CodeOf(*place_), "(QTX-FFF-1)");
    EXPECT_EQ(place_->errorText.rfind("550", 0), 0u) << place_->errorText;
    EXPECT_EQ(ErrorText(), "(QTX-FFF-1) " + place_->errorText);

    // A folder the server cannot change to is never listed as some other folder; one longer
    // than any path of this host is refused before it is sent.
    std::u16string deep = u"/" + std::u16string(300, u'd') + u"/*";
    EXPECT_EQ(remoteSource->FindFirst(deep.c_str(), &data), kInvalidFindHandle);
    EXPECT_EQ(place_->errorText.rfind("550", 0), 0u) << place_->errorText;
    std::u16string past = u"/" + std::u16string(kFtpMaxFolderPath, u'd') + u"/*";
    EXPECT_EQ(remoteSource->FindFirst(past.c_str(), &data), kInvalidFindHandle);
    // There is no "550" in this text, unlike in the case before: the refusal came from the client,
    // not from a server reply.
    EXPECT_EQ(ErrorText(), "(QTX-FFF-1) Path too long.\n");
}

// Runs the source against a scripted server, so that a test chooses the listing byte for byte. The
// time zone is pinned to UTC because listed dates become absolute file times that the tests
// compare exactly.
class ScriptedListing : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // The value is copied before setenv, which may invalidate the pointer from getenv. hadTz_
        // tells an unset variable from an empty one, so TearDown can restore either.
        savedTz_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        SetConfigFolder(config_.path());
        SetCredentialBackend(CredentialBackend::FileOnly);
        std::string error;
        ASSERT_TRUE(StoreOpenDatabase(config_.path(), config_.path() + "/volatile", &error));
        RemakeRemoteSource();
    }
    void TearDown() override {
        // The source goes before the store, the reverse of SetUp, so it never outlives the
        // database it was built over.
        ShutdownRemoteSource();
        StoreCloseDatabase();
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
    }
    // The server answers one listing of one folder (login, CWD, TYPE, PASV, LIST, CWD /) with
    // these lines, and the current place points at it.
    static void ServeOneListing(ScriptedFtpServer& server, const std::string& listing) {
        // The replies stand in the order of the client's commands: USER, PASS, CWD, TYPE, PASV,
        // LIST, CWD. A command added to the listing sequence needs its reply added here too.
        server.Reply("331 password\r\n")
            .Reply("230 in\r\n")
            .Reply("250 changed\r\n")
            .Reply("200 type\r\n")
            .Passive()
            .SendData("150 here\r\n", listing, "226 done\r\n")
            .Reply("250 root\r\n");
        // InstallPlace writes to remoteSource, so the source must have been made before this is
        // called.
        PlaceSettings s;
        s.port = server.port();
        s.user = "u";
        s.password = "p";
        InstallPlace(s);
    }
    std::string savedTz_;
    bool hadTz_ = false;
    TempFolder config_;
    ScriptedUi ui_;
};

// Seven lines go in and five entries come out: the "total" line and "." are dropped, while ".." is
// handed on.
TEST_F(ScriptedListing, RecordsFromListingLines) {
    ScriptedFtpServer server;
    // Two formats are mixed on purpose of the check: "ls -l" lines, and EPLF lines starting with
    // "+", where m is the time in Unix seconds, s the size and "/" marks a folder.
    const std::string listing =
        "total 12\r\n"
        "drwxr-xr-x   2 u g 4096 Jan 01  2001 .\r\n"
        "+m0,s7,\tepoch.txt\r\n"
        "+m1000000000,/,\tbillion\r\n"
        "lrwxrwxrwx   1 u g    6 Jan 01  2001 link -> target\r\n"
        "-rw-r--r--   1 u g 5368709120 Jan 01  2001 huge.iso\r\n"
        "drwxr-xr-x   2 u g 4096 Jan 01  2001 ..\r\n";
    ServeOneListing(server, listing);

    FindData data{};
    FindHandle handle = remoteSource->FindFirst(u"\\pub\\*", &data);
    ASSERT_NE(handle, kInvalidFindHandle)
        << Narrow(remoteSource->GetErrorText(CurrentPlaceFailure()));
    std::vector<FindData> entries{data};
    while (remoteSource->FindNext(handle, &data)) entries.push_back(data);
    remoteSource->FindClose(handle);

    auto commands = server.Commands();
    // At least seven, as further commands may follow; fewer would make the indexes below run past
    // the end.
    ASSERT_GE(commands.size(), 7u);
    EXPECT_EQ(commands[2], "CWD /pub/");
    EXPECT_EQ(commands[5], "LIST -aL");
    EXPECT_EQ(commands[6], "CWD /");

    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(Narrow(entries[0].name), "epoch.txt");
    // Unix second 0 as a file time: 11644473600 seconds lie between 1601 and 1970, times 10000000
    // ticks of 100 ns.
    EXPECT_EQ(entries[0].lastWriteTime, 116444736000000000ULL);
    EXPECT_EQ(entries[0].sizeLow, 7u);
    EXPECT_EQ(entries[0].attributes, 0u);
    EXPECT_EQ(Narrow(entries[1].name), "billion");
    // 1000000000 seconds add 10000000000000000 ticks to the value for the epoch.
    EXPECT_EQ(entries[1].lastWriteTime, 126444736000000000ULL);
    EXPECT_EQ(entries[1].attributes, kAttrFolderMarker | kAttrFolder);
    EXPECT_EQ(Narrow(entries[2].name), "link");  // without the arrow and the target
    EXPECT_EQ(Narrow(entries[3].name), "huge.iso");
    // 5368709120 is 4294967296 + 1073741824, that is 1 in the high half and 1 << 30 in the low
    // half.
    EXPECT_EQ(entries[3].sizeHigh, 1u);
    EXPECT_EQ(entries[3].sizeLow, 1u << 30);
    EXPECT_EQ(Narrow(entries[4].name), "..");  // handed out; the browser leaves it out
}

// A long listing is read once from start to end: every entry, in the server's order. (Were the
// unread rest rewritten per entry, these 50,000 lines would move some 1.5 GB.)
TEST_F(ScriptedListing, LongListingComesOutWholeAndInOrder) {
    ScriptedFtpServer server;
    std::string listing;
    const int count = 50000;
    for (int i = 0; i < count; ++i)
        listing += "-rw-r--r--   1 user group 123 Jan 01  2001 entry-" + std::to_string(i) + "\r\n";
    ServeOneListing(server, listing);

    FindData data{};
    FindHandle handle = remoteSource->FindFirst(u"/big/*", &data);
    ASSERT_NE(handle, kInvalidFindHandle)
        << Narrow(remoteSource->GetErrorText(CurrentPlaceFailure()));
    int n = 0;
    // One flag gathers the order, so an early shift gives a single failure instead of one for each
    // later entry.
    bool inOrder = true;
    do {
        inOrder = inOrder && Narrow(data.name) == "entry-" + std::to_string(n);
        ++n;
    } while (remoteSource->FindNext(handle, &data));
    remoteSource->FindClose(handle);
    // The count is needed beside the flag: a listing cut off after 100 entries would still be in
    // order.
    EXPECT_EQ(n, count);
    EXPECT_TRUE(inOrder);
}

// A listed name with NUL, CR or '/' is left out whole: "nul\0name.txt" never turns into a
// file "nul", and the entries around it are all there.
TEST_F(ScriptedListing, NamesWithNulCrOrSlashAreLeftOutNeverCut) {
    using namespace std::string_literals;
    ScriptedFtpServer server;
    // The s suffix covers the whole joined literal and keeps its full length; without it the
    // string would end at the embedded NUL and the later lines would be lost.
    const std::string listing =
        "-rw-r--r--   1 u g 1 Jan 01  2001 before.txt\r\n"
        "-rw-r--r--   1 u g 2 Jan 01  2001 nul\0name.txt\r\n"s
        "-rw-r--r--   1 u g 3 Jan 01  2001 cr\rname.txt\r\n"
        "-rw-r--r--   1 u g 4 Jan 01  2001 ../../etc/passwd\r\n"
        "-rw-r--r--   1 u g 5 Jan 01  2040 after.txt\r\n";
    ServeOneListing(server, listing);

    FindData data{};
    FindHandle handle = remoteSource->FindFirst(u"/pub/*", &data);
    ASSERT_NE(handle, kInvalidFindHandle)
        << Narrow(remoteSource->GetErrorText(CurrentPlaceFailure()));
    std::vector<std::string> names{Narrow(data.name)};
    std::vector<uint64_t> times{data.lastWriteTime};
    while (remoteSource->FindNext(handle, &data)) {
        names.push_back(Narrow(data.name));
        times.push_back(data.lastWriteTime);
    }
    remoteSource->FindClose(handle);
    EXPECT_EQ(names, (std::vector<std::string>{"before.txt", "after.txt"}));
    // 2040-01-01 00:00:00 UTC as a file time, past the 32-bit range.
    ASSERT_EQ(times.size(), 2u);
    // 2208988800 is above 2147483647, the largest signed 32-bit value, so a time held in 32 bits
    // on the way would come out wrong.
    EXPECT_EQ(times[1], (2208988800ULL + 11644473600ULL) * 10000000ULL);
}

// No server or place is set up: the answer comes from the path and the attributes passed in. A
// file loses its extension in the display name, and a folder is known by its attribute bits.
TEST(RemoteFileInfo, DecidesByNameAndGivenAttributes) {
    ScriptedUi ui;
    FileInfo info{};
    uint32_t flags = kInfoDisplayName | kInfoTypeName | kInfoSmallIcon;
    RemoteGetFileInfo(u"/pub/readme.txt", 0, &info, sizeof info, flags);
    EXPECT_EQ(Narrow(info.displayName.c_str()), "readme");
    EXPECT_EQ(Narrow(info.typeName.c_str()), "File");
    RemoteGetFileInfo(u"/pub/sub", kAttrFolderMarker | kAttrFolder, &info, sizeof info, flags);
    EXPECT_EQ(Narrow(info.displayName.c_str()), "sub");
    EXPECT_EQ(Narrow(info.typeName.c_str()), "Folder");
}

}  // namespace
