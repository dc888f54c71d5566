// Remote listings by MLSD where the server offers it: exact sizes past 4 GiB, exact UTC times
// and whole names; servers without MLSD are listed by LIST as before.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <map>
#include <string>

#include "remote_fixture.h"

namespace {

constexpr uint64_t kBig = 5ull * 1024 * 1024 * 1024 + 3;
constexpr uint64_t kBillionSecondsAsFileTime = 126444736000000000ull;  // 2001-09-09 01:46:40 UTC

struct Listed {
    uint32_t attributes;
    uint64_t size;
    uint64_t time;
};

std::map<std::string, Listed> ListFolder(const char16_t* pattern) {
    std::map<std::string, Listed> rows;
    FindData data{};
    const FindHandle h = remoteSource->FindFirst(pattern, &data);
    if (h == kInvalidFindHandle) return rows;
    do {
        rows[Narrow(data.name)] = {data.attributes,
                                   (static_cast<uint64_t>(data.sizeHigh) << 32) | data.sizeLow,
                                   data.lastWriteTime};
    } while (remoteSource->FindNext(h, &data));
    remoteSource->FindClose(h);
    rows.erase("..");  // LIST hands it out; the browser leaves it out
    return rows;
}

using MachineListing = RemoteFixture;

TEST_F(MachineListing, ExactSizesTimesAndNamesWhereTheServerOffersMlsd) {
    struct Case {
        FtpServerKind kind;
        bool machine;  // offers MLSD
    };
    for (const Case& c :
         {Case{FtpServerKind::Pyftpdlib, true}, Case{FtpServerKind::Proftpd, true},
          Case{FtpServerKind::PureFtpd, true}, Case{FtpServerKind::Vsftpd, false}}) {
        SCOPED_TRACE(FtpTestServer::KindName(c.kind));
        auto server = FtpTestServer::Start(c.kind);
        if (!server->ok()) {
            std::printf("skipped %s: %s\n", FtpTestServer::KindName(c.kind),
                        server->skipReason().c_str());
            continue;
        }
        PlaceSettings s = Settings();
        s.port = server->port();
        s.user = server->user();
        s.password = server->password();
        place_ = InstallPlace(s);
        const std::string big = server->PutFile("area/big.bin", "");
        ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(kBig)), 0);  // sparse: quick
        const utimbuf when{1000000000, 1000000000};
        ASSERT_EQ(utime(big.c_str(), &when), 0);
        server->PutFile("area/a; b.txt", "abc");
        server->MakeFolder("area/sub");

        const std::map<std::string, Listed> rows = ListFolder(u"/area/*");
        ASSERT_EQ(rows.size(), 3u) << ErrorText();
        ASSERT_TRUE(rows.count("big.bin") && rows.count("a; b.txt") && rows.count("sub"));
        EXPECT_EQ(rows.at("big.bin").size, kBig);
        EXPECT_EQ(rows.at("big.bin").attributes, 0u);
        EXPECT_EQ(rows.at("a; b.txt").size, 3u);
        EXPECT_EQ(rows.at("sub").attributes, kAttrFolderMarker | kAttrFolder);
        // LIST gives a file this old only its date; MLSD gives the second, in UTC.
        if (c.machine) {
            EXPECT_EQ(rows.at("big.bin").time, kBillionSecondsAsFileTime);
        }
        place_.reset();
    }
}

}  // namespace
