// FEAT replies and machine listing lines as servers send them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ftp/feat_reply.h"
#include "ftp/mlsd_parser.h"

namespace {

std::string Names(const std::vector<FtpFeature>& features) {
    std::string out;
    for (const FtpFeature& f : features)
        out += f.name + (f.parameters.empty() ? "" : "(" + f.parameters + ")") + ",";
    return out;
}

TEST(FeatReply, Table) {
    struct Case {
        const char* reply;
        const char* features;
    };
    const Case cases[] = {
        // pyftpdlib, as read from one.
        {"211-Features supported:\r\n EPRT\r\n EPSV\r\n MDTM\r\n MFMT\r\n MLST "
         "type*;perm*;size*;modify*;unique*;unix.mode;unix.uid;unix.gid;\r\n REST STREAM\r\n "
         "SIZE\r\n TVFS\r\n UTF8\r\n211 End FEAT.\r\n",
         "EPRT,EPSV,MDTM,MFMT,MLST(type*;perm*;size*;modify*;unique*;unix.mode;unix.uid;unix.gid;),"
         "REST(STREAM),SIZE,TVFS,UTF8,"},
        // vsftpd's form, LF line ends, lower case and blanks at the ends.
        {"211-Features:\n EPRT\n epsv\n PASV\n REST STREAM  \n\n211 End\n",
         "EPRT,EPSV,PASV,REST(STREAM),"},
        // Lines without the leading blank are still features; nothing after the closing line.
        {"211-Extensions supported:\nMLSD\n SIZE\n211 End.\n AFTER\n", "MLSD,SIZE,"},
        {"211 No features\r\n", ""},
        {"500 FEAT not understood\r\n", ""},
        {"", ""},
        // A reply cut short keeps what came.
        {"211-Features:\r\n UTF8\r\n", "UTF8,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(Names(ParseFeatReply(c.reply)), c.features);
    }
    const auto features = ParseFeatReply("211-x\r\n REST STREAM\r\n Mlst size*;\r\n211 End\r\n");
    ASSERT_NE(FindFeature(features, "mlst"), nullptr);
    EXPECT_EQ(FindFeature(features, "MLST")->parameters, "size*;");
    EXPECT_EQ(FindFeature(features, "MLSD"), nullptr);
}

TEST(MlsdLine, Table) {
    struct Case {
        const char* line;
        bool ok;
        MlsdType type;
        int64_t size;      // -1: none
        int64_t modify;    // -1: none
        const char* perm;  // null: none
        const char* name;
    };
    const int64_t none = -1;
    const Case cases[] = {
        // pyftpdlib, as read from one.
        {"modify=20261216125139;perm=radfwMT;size=5;type=file;unique=fe00ga7212b; a.txt\r\n", true,
         MlsdType::File, 5, 1797425499, "radfwMT", "a.txt"},
        {"modify=20261216125139;perm=radfwMT;size=1;type=file;unique=fe00ga72134; name with; semi "
         "and  spaces",
         true, MlsdType::File, 1, 1797425499, "radfwMT", "name with; semi and  spaces"},
        {"modify=20261216125139;perm=eldfmMTcp;size=4096;type=dir;unique=fe00ga72114; sub", true,
         MlsdType::Folder, 4096, 1797425499, "eldfmMTcp", "sub"},
        // proftpd's form: facts in another order, its own facts, links as OS.unix types.
        {"modify=20240229235959;perm=adfr;size=5;type=file;unique=FD01U2A0E3;UNIX.group=1000;"
         "UNIX.groupname=tester;UNIX.mode=0644;UNIX.owner=1000;UNIX.ownername=tester; a b.txt",
         true, MlsdType::File, 5, 1709251199, "adfr", "a b.txt"},
        {"modify=20240101000000;perm=adfr;size=5;type=OS.unix=symlink;unique=FD01U2A0E4; link",
         true, MlsdType::Link, 5, 1704067200, "adfr", "link"},
        {"type=OS.unix=slink:/etc/target;modify=20240101000000; l2", true, MlsdType::Link, none,
         1704067200, nullptr, "l2"},
        {"modify=20240101000000;perm=flcdmpe;type=cdir;unique=FD01U2; .", true,
         MlsdType::CurrentFolder, none, 1704067200, "flcdmpe", "."},
        // pure-ftpd's form: "sizd" for folders (not a file size), fractional seconds elsewhere.
        {"type=pdir;sizd=4096;modify=20240101120000;UNIX.mode=0755;UNIX.uid=0;UNIX.gid=0;"
         "unique=801g2; ..",
         true, MlsdType::ParentFolder, none, 1704110400, nullptr, ".."},
        {"type=file;size=12345678901;modify=19700101000001.250;UNIX.mode=0644; big", true,
         MlsdType::File, 12345678901, 1, nullptr, "big"},
        // UTF-8 names and names with "; " as proftpd and pure-ftpd sent them (vsftpd has no MLSD).
        {"modify=20210304050607;perm=adfrw;size=4;type=file;unique=FE00UA721EC;UNIX.group=0;"
         "UNIX.groupname=root;UNIX.mode=0644;UNIX.owner=0;UNIX.ownername=tester; "
         "r\xC3\xA9sum\xC3\xA9.txt",
         true, MlsdType::File, 4, 1614834367, "adfrw", "r\xC3\xA9sum\xC3\xA9.txt"},
        {"type=file;size=70000;modify=20210304050607;UNIX.mode=0644;UNIX.uid=65534;UNIX.gid=65534;"
         "unique=fe00ga72207; name with; semicolon  and blanks.txt",
         true, MlsdType::File, 70000, 1614834367, nullptr, "name with; semicolon  and blanks.txt"},
        // Case of fact names and types does not matter; unknown types are Other.
        {"Type=DIR;Size=0;Modify=20000229000000; d", true, MlsdType::Folder, 0, 951782400, nullptr,
         "d"},
        {"type=OS.vms=device; dev", true, MlsdType::Other, none, none, nullptr, "dev"},
        // Values that do not read are left out; the entry stays.
        {"type=file;size=12k;modify=20230229000000; f", true, MlsdType::File, none, none, nullptr,
         "f"},
        {"type=file;modify=2024010112; f", true, MlsdType::File, none, none, nullptr, "f"},
        {"type=file;size=1 ;x", true, MlsdType::File, 1, none, nullptr, ";x"},
        // A name that begins or ends with blanks keeps them.
        {"type=file;  lead and trail  ", true, MlsdType::File, none, none, nullptr,
         " lead and trail  "},
        {" nofacts", true, MlsdType::Unknown, none, none, nullptr, "nofacts"},
        {"type=file;size=1;", false, MlsdType::Unknown, none, none, nullptr, ""},
        {"type=file; ", false, MlsdType::Unknown, none, none, nullptr, ""},
        {"type=file;broken; x", false, MlsdType::Unknown, none, none, nullptr, ""},
        {"=file; x", false, MlsdType::Unknown, none, none, nullptr, ""},
        {"", false, MlsdType::Unknown, none, none, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MlsdEntry e;
        ASSERT_EQ(ParseMlsdLine(c.line, &e), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.hasSize ? e.size : -1, c.size);
        EXPECT_EQ(e.hasModify ? e.modifySeconds : -1, c.modify);
        EXPECT_EQ(e.hasPerm, c.perm != nullptr);
        EXPECT_EQ(e.perm, c.perm ? c.perm : "");
        EXPECT_EQ(e.name, c.name);
    }
}

// A name with NUL, CR, LF or '/' is no entry of the listed folder: the line is refused whole
// (never cut at the NUL into another name).
TEST(MlsdLine, NamesWithNulCrLfOrSlashAreRefused) {
    using namespace std::string_literals;
    const std::string refused[] = {
        "type=file;size=5; nul\0name.txt\r\n"s,
        "type=file;size=5; cr\rname\r\n",
        "type=file;size=5; lf\nname",
        "type=dir; a/b",
        "type=file; /etc/passwd",
    };
    for (const std::string& line : refused) {
        MlsdEntry e;
        EXPECT_FALSE(ParseMlsdLine(line, &e)) << line;
    }
    MlsdEntry e;
    ASSERT_TRUE(ParseMlsdLine("type=file;modify=21000101000000; back\\slash.txt\r\n", &e));
    EXPECT_EQ(e.name, "back\\slash.txt");
    EXPECT_EQ(e.modifySeconds, 4102444800);  // 2100 in 64 bits
}

}  // namespace
