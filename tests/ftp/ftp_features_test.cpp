// FEAT, UTF8 and MLSD against each real server: what each one offers, and its machine listing
// read into entries (exact sizes, UTC times, types, names taken whole).
#include <gtest/gtest.h>
#include <utime.h>

#include <map>
#include <string>
#include <vector>

#include "ftp/ftp_client.h"
#include "tests/support/ftp_servers.h"
#include "tests/support/ftp_test_session.h"
#include "tests/support/temp_folder.h"

namespace {

class ServerFeatures : public ::testing::TestWithParam<FtpServerKind> {};

TEST_P(ServerFeatures, FeatUtf8AndMachineListing) {
    auto server = FtpTestServer::Start(GetParam());
    if (!server->ok()) GTEST_SKIP() << server->skipReason();
    const std::string odd = "name with; semicolon  and blanks.txt";
    const std::string plain = server->PutFile("plain.txt", "12345");
    server->PutFile(odd, std::string(70000, 'x'));
    server->PutFile("r\xC3\xA9sum\xC3\xA9.txt", "utf8");
    server->MakeFolder("sub");
    const time_t when = 1614834367;  // 2021-03-04 05:06:07 UTC
    const utimbuf times{when, when};
    ASSERT_EQ(utime(plain.c_str(), &times), 0);

    TestFtpSession s(*server);
    ASSERT_TRUE(s.ok()) << s.Reply();
    const std::string welcome = s.Reply();
    ASSERT_EQ(s.Note(s->QueryFeatures()), 1) << s.Reply();
    EXPECT_EQ(s.Reply(), welcome);  // the login's text stays
    EXPECT_TRUE(s->HasFeature("SIZE"));
    // Each server as it is: vsftpd (without utf8_filesystem) does not name UTF8; pyftpdlib and
    // pure-ftpd name it but refuse "OPTS UTF8 ON" (they always speak UTF-8), which is no failure.
    const bool namesUtf8 = GetParam() != FtpServerKind::Vsftpd;
    const bool takesUtf8Option = GetParam() == FtpServerKind::Proftpd;
    EXPECT_EQ(s->HasFeature("UTF8"), namesUtf8);
    EXPECT_EQ(s->utf8On(), takesUtf8Option);
    std::vector<MlsdEntry> entries;
    if (!s->HasFeature("MLST")) {
        // vsftpd has no machine listings: the refusal is the answer, the connection goes on.
        EXPECT_EQ(GetParam(), FtpServerKind::Vsftpd);
        EXPECT_EQ(s.Note(s->ListMachineEntries("", &entries)), 0);
        EXPECT_EQ(s.Reply().substr(0, 1), "5") << s.Reply();
        EXPECT_EQ(s.Note(s->Command("NOOP")), 1);
        return;
    }
    ASSERT_EQ(s.Note(s->ListMachineEntries("/", &entries)), 1) << s.Reply();
    std::map<std::string, MlsdEntry> byName;
    for (const MlsdEntry& e : entries) byName[e.name] = e;
    ASSERT_TRUE(byName.count("plain.txt")) << entries.size();
    EXPECT_EQ(byName["plain.txt"].type, MlsdType::File);
    EXPECT_EQ(byName["plain.txt"].size, 5);
    EXPECT_TRUE(byName["plain.txt"].hasModify);
    EXPECT_EQ(byName["plain.txt"].modifySeconds, when);
    ASSERT_TRUE(byName.count(odd));
    EXPECT_EQ(byName[odd].size, 70000);
    ASSERT_TRUE(byName.count("sub"));
    EXPECT_EQ(byName["sub"].type, MlsdType::Folder);
    EXPECT_TRUE(byName.count("r\xC3\xA9sum\xC3\xA9.txt"));
    // The listing leaves the connection in step for a transfer.
    TempFolder local;
    const std::string copy = local.path() + "/plain.txt";
    ASSERT_EQ(s.Note(s->Download(copy.c_str(), "/plain.txt", 'I', 0)), 1) << s.Reply();
    EXPECT_EQ(TempFolder::ReadFile(copy), "12345");
}

std::string KindLabel(const ::testing::TestParamInfo<FtpServerKind>& info) {
    std::string name = FtpTestServer::KindName(info.param);
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerFeatures,
                         ::testing::Values(FtpServerKind::Pyftpdlib, FtpServerKind::Vsftpd,
                                           FtpServerKind::Proftpd, FtpServerKind::PureFtpd),
                         KindLabel);

}  // namespace
