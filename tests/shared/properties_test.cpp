// The properties text: size and date forms, folder totals, attribute tags, through the real
// Device source over a temporary device root and through a small tree source.
#include "shared/properties.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <map>
#include <string>
#include <vector>

#include "browser/size_text.h"
#include "device/device_filters.h"
#include "device/device_source.h"
#include "platform/app_paths.h"
#include "platform/device_files.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/slot_source.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_sources.h"

namespace {

std::string Size(uint32_t low, uint32_t high = 0) {
    char16_t text[32];
    FormatSize(low, high, text, 32);
    return NarrowFromWide(text);
}

TEST(FormatSizeTest, Boundaries) {
    struct Case {
        uint32_t low, high;
        const char* text;
    };
    // The two words make one 64-bit count: 1 * 4294967296 + 705032827 is 5000000123, which divided
    // by 1073741824 gives 4.66 and shows as 4.7. The last KiB value lies below 1023.95: 1048524 /
    // 1024 stays just under that, 1048525 / 1024 is just over it.
    const Case cases[] = {
        {0, 0, "0 B"},
        {1023, 0, "1023 B"},
        {1024, 0, "1.0 KiB"},
        {1536, 0, "1.5 KiB"},
        {1048524, 0, "1023.9 KiB"},
        {1048525, 0, "1.0 MiB"},  // would round to "1024.0 KiB": the next unit takes it
        {1048576, 0, "1.0 MiB"},
        {314572800, 0, "300.0 MiB"},
        {1073741824, 0, "1.0 GiB"},
        {705032827, 1, "4.7 GiB"},  // 5,000,000,123 bytes
        {0, 256, "1.0 TiB"},
        {0xFFFFFFFF, 0xFFFFFFFF, "16.0 EiB"},
        {0, 1, "4.0 GiB"},  // a high word alone is never "B"
    };
    for (const Case& c : cases) EXPECT_EQ(Size(c.low, c.high), c.text) << c.low << " " << c.high;
}

TEST(FormatSizeTest, CutsToCapacity) {
    // Room for three characters and the terminator, so "1.5 KiB" loses its unit.
    char16_t text[4];
    FormatSize(1536, 0, text, 4);
    EXPECT_EQ(NarrowFromWide(text), "1.5");
}

TEST(FormatSizeTest, ExactCountIsGrouped) {
    EXPECT_EQ(GroupedByteCount(0), "0");
    EXPECT_EQ(GroupedByteCount(999), "999");
    EXPECT_EQ(GroupedByteCount(1000), "1,000");
    EXPECT_EQ(GroupedByteCount(5000000123ULL), "5,000,000,123");
    EXPECT_EQ(GroupedByteCount(UINT64_MAX), "18,446,744,073,709,551,615");
}

TEST(AttributeTagsTest, PlatformOrderAndSharedBit) {
    std::u16string text;
    AppendAttributeTags(0x1 | 0x2, &text);
    EXPECT_EQ(NarrowFromWide(text), " HIDDEN R/O");
    text.clear();
    // Five bits give six tags, because 0x40 yields both ENC and INROM. The tags follow the
    // alphabet, not the bit values or the order in which the bits were combined.
    AppendAttributeTags(0x40 | 0x20 | 0x10 | 0x400 | 0x4, &text);
    EXPECT_EQ(NarrowFromWide(text), " ARC DIR ENC INROM REP SYS");
    text.clear();
    AppendAttributeTags(0, &text);
    EXPECT_TRUE(text.empty());
}

// The bars differ from the dashes of the default form, so the result shows which formatter ran. It
// copies at most size - 1 units and terminates them; size must be at least 1, since 0 would wrap
// around.
void RecordingFormatter(int year, int month, int day, char16_t* out, size_t size) {
    char text[32];
    snprintf(text, sizeof text, "%d|%d|%d", year, month, day);
    std::u16string wide = WideFromNarrow(text);
    size_t n = std::min(wide.size(), size - 1);
    wide.copy(out, n);
    out[n] = 0;
}

TEST(FormatFileDateTest, LocalDateThroughTheFormatter) {
    // The file time is turned into a local date, so the zone is fixed first; tzset makes the C
    // library read the new value.
    setenv("TZ", "UTC", 1);
    tzset();
    struct RecordingScreen : SilentUi {
        void formatDate(int year, int month, int day, char16_t* out, size_t size) override {
            RecordingFormatter(year, month, day, out, size);
        }
    } screen;
    InstallUiServices(&screen);
    char16_t text[64];
    // 2024-02-29 12:00 UTC in 100-ns units since 1601.
    uint64_t fileTime = FileTimeFromUnix(1709208000, 0);
    FormatFileDate(fileTime, text, 64);
    EXPECT_EQ(NarrowFromWide(text), "2024|2|29");
    // screen is a local of this test, so its pointer must be withdrawn before the test ends.
    // Without services the date takes the year-month-day default.
    InstallUiServices(nullptr);
    FormatFileDate(fileTime, text, 64);
    EXPECT_EQ(NarrowFromWide(text), "2024-02-29");
    // The default form cut to a small buffer stays terminated.
    FormatFileDate(fileTime, text, 5);
    EXPECT_EQ(NarrowFromWide(text), "2024");
}

// A tree in memory: folder path (ending in its separator) -> entries.
struct TreeEntry {
    std::u16string name;
    uint32_t attributes;
    uint32_t size;
    uint32_t sizeHigh = 0;
};
std::map<std::u16string, std::vector<TreeEntry>> tree;
// The patterns TreeFindFirst was asked for, in order, so a test can tell which folders were
// entered.
std::vector<std::u16string> patterns;

// One running listing. It holds its own copy of the entries, and next is the index of the entry
// TreeFindNext hands out.
struct TreeEnumeration {
    std::vector<TreeEntry> entries;
    size_t next;
};

void FillTree(const TreeEntry& e, FindData* data) {
    *data = FindData{};
    data->attributes = e.attributes;
    data->sizeLow = e.size;
    data->sizeHigh = e.sizeHigh;
    data->name = e.name;
}

FindHandle TreeFindFirst(const char16_t* pattern, FindData* data) {
    std::u16string folder = pattern;
    patterns.push_back(folder);
    folder.resize(folder.size() - 3);  // "*.*"
    auto found = tree.find(folder);
    // An unknown folder and an empty one look alike to the caller, and neither leaves a handle to
    // close.
    if (found == tree.end() || found->second.empty()) return kInvalidFindHandle;
    // Entry 0 goes out with this call, so the next one is 1. The handle is the object's address,
    // and TreeFindClose must get it once to free it.
    auto* e = new TreeEnumeration{found->second, 1};
    FillTree(e->entries[0], data);
    return reinterpret_cast<FindHandle>(e);
}
int TreeFindNext(FindHandle handle, FindData* data) {
    auto* e = reinterpret_cast<TreeEnumeration*>(handle);
    if (e->next >= e->entries.size()) return 0;
    FillTree(e->entries[e->next++], data);
    return 1;
}
int TreeFindClose(FindHandle handle) {
    delete reinterpret_cast<TreeEnumeration*>(handle);
    return 1;
}

class TreeSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The slots not set below stay empty. The tree and the patterns are shared by the tests,
        // so what an earlier one left is cleared.
        source.slots = {};
        source.slots.FindFirst = TreeFindFirst;
        source.slots.FindNext = TreeFindNext;
        source.slots.FindClose = TreeFindClose;
        tree.clear();
        patterns.clear();
    }
    SlotSource source;
};

TEST_F(TreeSourceTest, ServerTreeSkipsDotEntriesAndLinksAndKeepsItsSeparator) {
    // The sizes add up as f (3) in the folder itself and g (4) in "a", so 3 and 7. The pattern
    // list at the end shows that neither "loop" nor a dot entry was ever listed.
    tree[u"/pub/"] = {{u".", kAttrFolder, 0},
                      {u"..", kAttrFolder, 0},
                      {u"a", kAttrFolder, 0},
                      {u"loop", kAttrFolder | kAttrReparsePoint, 0},
                      {u"f", 0, 3}};
    tree[u"/pub/a/"] = {{u"..", kAttrFolder, 0}, {u"g", 0, 4}};
    FolderTally tally;
    tally.path = u"/pub";
    ASSERT_EQ(CountFolder(&tally, &source), 1);
    EXPECT_EQ(tally.folders, 2u);  // a and the link, which is not entered
    EXPECT_EQ(tally.files, 1u);
    EXPECT_EQ(tally.allFolders, 2u);
    EXPECT_EQ(tally.allFiles, 2u);
    EXPECT_EQ(tally.size, 3u);
    EXPECT_EQ(tally.allSize, 7u);
    std::vector<std::u16string> expected = {u"/pub/*.*", u"/pub/a/*.*"};
    EXPECT_EQ(patterns, expected);
}

TEST_F(TreeSourceTest, FolderThatCannotBeListedCountsNothing) {
    FolderTally tally;
    tally.path = u"\\gone\\";
    // A leftover count, to show that a failed CountFolder clears the tally and does not leave it
    // as it was.
    tally.files = 9;
    EXPECT_EQ(CountFolder(&tally, &source), 0);
    EXPECT_EQ(tally.files, 0u);
    EXPECT_EQ(tally.allSize, 0u);
    EXPECT_EQ(patterns.at(0), u"\\gone\\*.*");
}

TEST_F(TreeSourceTest, TreeTotalsPastFourGibibytesAreShownWhole) {
    // x has the high word 1, so 4 GiB; y has 2 GiB in its low word. The sum, 6442450944, does not
    // fit in 32 bits.
    tree[u"\\big\\"] = {{u"x", 0, 0, 1}, {u"y", 0, 0x80000000, 0}};
    source.slots = {};
    source.slots.FindFirst = TreeFindFirst;
    source.slots.FindNext = TreeFindNext;
    source.slots.FindClose = TreeFindClose;
    source.slots.GetAttributes = [](const char16_t*, int, FindData* data) {
        *data = FindData{};
        data->attributes = kAttrFolder;
        return 1;
    };
    PropertiesContent content = BuildPropertiesContent(u"\\big", &source, true);
    EXPECT_NE(NarrowFromWide(content.text)
                  .find("Folders: 0, Files: 2 Size: 6.0 GiB (6,442,450,944 bytes)\r"),
              std::string::npos)
        << NarrowFromWide(content.text);
}

// The Device source over a temporary device root.
class DevicePropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(SetDeviceRoot(root.path(), &error)) << error;
        SetHostDocumentsFolder(root.MakeFolder("Documents"));
        ASSERT_TRUE(StoreOpenDatabase(config.path(), config.MakeFolder("volatile"), &error));
        // Comes last because the source is built over the root and the store set up before it. A
        // failed ASSERT leaves SetUp at once, so the source is not made over half a setup.
        RemakeDeviceSource();
    }
    // Runs after a failed SetUp too, and before the temporary folders go as members of the
    // fixture, so the root is back at "/" while the old one still exists.
    void TearDown() override {
        DropDeviceSource();
        UnloadDeviceFilters();
        StoreCloseDatabase();
        std::string error;
        EXPECT_TRUE(SetDeviceRoot("/", &error)) << error;
    }
    std::string Text(const char16_t* path, bool count = true) {
        return NarrowFromWide(BuildPropertiesContent(path, deviceSource, count).text);
    }

    ScriptedUi ui;
    TempFolder root;
    TempFolder config;
};

TEST_F(DevicePropertiesTest, FolderTreeTotals) {
    // "t" itself holds one folder and two files, 10 + 10 = 20 bytes; the whole tree adds the files
    // in sub and deeper, 20 + 5 + 7 = 32 bytes.
    root.WriteFile("t/a.txt", std::string(10, 'a'));
    root.WriteFile("t/b.txt", std::string(10, 'b'));
    root.WriteFile("t/sub/c.txt", std::string(5, 'c'));
    root.WriteFile("t/sub/deeper/d.txt", std::string(7, 'd'));
    FolderTally tally;
    tally.path = u"\\t";
    ASSERT_EQ(CountFolder(&tally, deviceSource), 1);
    EXPECT_EQ(tally.folders, 1u);
    EXPECT_EQ(tally.files, 2u);
    EXPECT_EQ(tally.size, 20u);
    EXPECT_EQ(tally.allFolders, 2u);
    EXPECT_EQ(tally.allFiles, 4u);
    EXPECT_EQ(tally.allSize, 32u);

    std::string text = Text(u"\\t");
    EXPECT_EQ(text.rfind("Folder: t\rType: ", 0), 0u) << text;
    EXPECT_NE(text.find("\rFolders: 1, Files: 2 Size: 20 B\rAll Folders: 2, Files: 4 Size: 32 B\r"
                        "Created: "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\rModified: "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 5), "\r DIR") << text;
    // Before the count the page says it is counting.
    std::string before = Text(u"\\t", false);
    EXPECT_EQ(before.substr(before.size() - 25), "\r\rDetermining Folder Size");
}

TEST_F(DevicePropertiesTest, LinkLoopIsNotFollowed) {
    root.WriteFile("loop/a.txt", "abc");
    // The link's ".." is taken from the folder that holds it, so loop/up is the device root, which
    // holds loop again: following it would go round in circles. The link itself still counts as
    // one folder.
    ASSERT_EQ(symlink("..", (root.path() + "/loop/up").c_str()), 0);
    FolderTally tally;
    tally.path = u"\\loop\\";
    ASSERT_EQ(CountFolder(&tally, deviceSource), 1);
    EXPECT_EQ(tally.folders, 1u);
    EXPECT_EQ(tally.allFolders, 1u);
    EXPECT_EQ(tally.allFiles, 1u);
    EXPECT_EQ(tally.allSize, 3u);
}

TEST_F(DevicePropertiesTest, FileLines) {
    root.WriteFile("notes.txt", std::string(1536, 'x'));
    root.WriteFile("a", std::string(1023, 'x'));
    setenv("TZ", "UTC", 1);
    tzset();
    const utimbuf when{1709208037, 1709208037};
    ASSERT_EQ(utime((root.path() + "/notes.txt").c_str(), &when), 0);
    std::string text = Text(u"\\notes.txt");
    // The date with its time to the second.
    EXPECT_NE(text.find("\rModified: 2024-02-29 12:00:37\r"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("Filename: notes.txt\rFile Type: ", 0), 0u) << text;
    EXPECT_NE(text.find("\rFile Size: 1.5 KiB (1,536 bytes)\rCreated: "), std::string::npos)
        << text;
    EXPECT_EQ(text.substr(text.size() - 5), "\r ARC") << text;
    // No extension: the name line ends in the dot.
    std::string bare = Text(u"\\a");
    EXPECT_EQ(bare.rfind("Filename: a.\r", 0), 0u) << bare;
    // Under 1 KiB the size is already exact, so no count in brackets follows.
    EXPECT_NE(bare.find("File Size: 1023 B\r"), std::string::npos);
}

TEST_F(DevicePropertiesTest, MissingEntryShowsZeroesAndNoTags) {
    std::string text = Text(u"\\nothing.bin");
    EXPECT_NE(text.find("File Size: 0 B\r"), std::string::npos) << text;
    // The tags are the last thing on the page; with none, the text ends at the line break before
    // them.
    EXPECT_EQ(text.back(), '\r');
}

}  // namespace
