/*
 * Runs browser commands against the listing fixture's source and checks the current folder, the
 * rows and the screen state they leave. A test fills folders with Put, makes one current with
 * Enter, points focusedRow at a row and calls Run, which waits for listings so that the rows can
 * be compared at once. Opening a file also needs a settings store and a device root, so that test
 * sets up both in a temporary folder.
 */
#include "browser/browser_commands.h"

#include <gtest/gtest.h>

#include "browser/recent_files.h"
#include "platform/device_files.h"
#include "platform/settings_store.h"
#include "remote/remote_source.h"
#include "tests/browser/listing_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_dialogs.h"

namespace {

using Strings = std::vector<std::u16string>;

// The row the commands act on, -1 for none. It stands at namespace scope so that the lambda given
// to commands_ can read it without a capture.
int focusedRow = -1;

class CommandsTest : public ListingTest {
protected:
    BrowserCommands commands_{[] { return focusedRow; }};

    void SetUp() override {
        ListingTest::SetUp();
        // The variable outlives each test object, so a row left by one test would otherwise be
        // focused in the next.
        focusedRow = -1;
    }
    void TearDown() override { ListingTest::TearDown(); }
    void Run(int command) {
        // Run answers false for a command the browser does not handle, which fails the test here.
        EXPECT_TRUE(commands_.Run(command, Dialogs())) << command;
        WaitForListingsToEnd();
    }
    std::u16string Current() { return Memory().current; }
};

TEST_F(CommandsTest, OpenEntersFoldersAndLeadsUpFromParentAndPlaceholderRows) {
    // Given with x before B, so the expected order has to come from sorting.
    Put(u"\\A\\", {Folder(u"x"), Folder(u"B")});
    Put(u"\\A\\B\\", {File(u".skipped", 0, 0, kAttrHidden)});
    source.showFiles = 1;
    Enter(u"\\A\\");
    List();
    EXPECT_EQ(Texts(), (Strings{u"..", u"B", u"x"}));  // folders by name

    focusedRow = 1;
    Run(kCmdOpen);
    EXPECT_EQ(Memory().setFolders.back(), u"\\A\\B\\");
    EXPECT_EQ(Texts(), (Strings{u".. (No Files)"}));

    focusedRow = 0;  // the placeholder leads up, and B is selected in its parent
    // Cleared first, so that the 1 checked below can come only from this command: B is row 1 of
    // "..", B, x.
    ui.selectedRow = -1;
    Run(kCmdOpen);
    EXPECT_EQ(Current(), u"\\A\\");
    EXPECT_EQ(ui.selectedRow, 1);

    focusedRow = 0;  // the ".." row
    Run(kCmdOpen);
    EXPECT_EQ(Current(), u"\\");

    focusedRow = 7;  // no such row: nothing happens
    const size_t calls = Memory().setFolders.size();
    Run(kCmdOpen);
    EXPECT_EQ(Memory().setFolders.size(), calls);
}

TEST_F(CommandsTest, UpFolderCutsTheCurrentFolderToItsParent) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"\\A\\B\\", u"\\A\\"}, {u"\\A\\", u"\\"},
        {u"\\", u"\\"},  // the root stays the root
        {u"/pub/x/", u"/pub/"},  {u"\\A\\B", u"\\A\\"},
        {u"pub\\", u"pub\\"},  // a relative folder has no parent to go to
    };
    // The final separator does not count as a level: "\A\B\" and "\A\B" both give "\A\". A path
    // written with "/" keeps it.
    for (const auto& [folder, parent] : cases) {
        Enter(folder);
        Run(kCmdUpFolder);
        EXPECT_EQ(Current(), parent) << std::string(folder, folder + WideLength(folder));
    }
    Put(u"\\", {Folder(u"A"), Folder(u"Z")});
    Enter(u"\\Z\\");
    Run(kCmdUpFolder);
    EXPECT_EQ(ui.selectedRow, 1);               // the folder just left
    EXPECT_EQ(Texts(), (Strings{u"A", u"Z"}));  // the root's listing has no ".." row

    Enter(u"\\A\\B\\");
    Run(kCmdRootFolder);
    EXPECT_EQ(Current(), u"\\");
}

TEST_F(CommandsTest, SortAndIconSizeCommandsChangeTheViewStateAndList) {
    // The sizes run against the names, so each key gives its own order: by size upward b (1), c
    // (2), a (3). The cases build on each other: kCmdSortSize comes after kCmdDescending, so it
    // lists a, c, b.
    Put(u"\\", {File(u"b", 1), File(u"a", 3), File(u"c", 2)});
    const std::pair<int, Strings> cases[] = {
        {kCmdSortName, {u"a", u"b", u"c"}}, {kCmdDescending, {u"c", u"b", u"a"}},
        {kCmdSortSize, {u"a", u"c", u"b"}}, {kCmdAscending, {u"b", u"c", u"a"}},
        {kCmdSortNone, {u"a", u"b", u"c"}},  // no key: by name, the file system hands out any order
    };
    for (const auto& [command, order] : cases) {
        Run(command);
        EXPECT_EQ(Texts(), order) << command;
    }
    Run(kCmdSortType);
    EXPECT_EQ(source.sortKey.load(), 2);
    Run(kCmdSortDate);
    EXPECT_EQ(source.sortKey.load(), 4);

    Run(kCmdLargeIcons);
    EXPECT_EQ(source.largeIcons.load(), 1);
    EXPECT_TRUE(ui.largeIconMode);
    EXPECT_TRUE(ImageListLarge());
    Run(kCmdSmallIcons);
    EXPECT_EQ(source.largeIcons.load(), 0);
    EXPECT_FALSE(ui.largeIconMode);
    EXPECT_FALSE(ImageListLarge());

    EXPECT_FALSE(commands_.Run(kCmdViewDevice, Dialogs()));  // the shell's, not the browser's
}

// Reads the recent files back from the store, in stored order; a missing key or a value of another
// type gives an empty list.
Strings RecentFiles() {
    Strings strings;
    StoreKey key = StoreOpenKey(kRecentFilesKey);
    if (!key) return strings;
    char16_t units[1024];
    uint32_t type = 0, size = sizeof units;
    if (StoreQueryValue(key, kRecentFilesValue, &type, units, &size) && type == kStoreMultiString) {
        std::u16string all(units, size / 2);
        EXPECT_EQ(all.substr(all.size() - 2), std::u16string(2, u'\0'));  // well-formed
        // Each string ends in a zero and an empty string ends the list. With "ab", 0, "c", 0, 0
        // the starts are 0 and 3, and the zero at 5 stops the loop.
        for (size_t start = 0; start < all.size() && all[start];) {
            const size_t end = all.find(u'\0', start);
            strings.push_back(all.substr(start, end - start));
            start = end + 1;
        }
    }
    return strings;
}

TEST_F(CommandsTest, OpeningAFileRecordsItAndOpensItsHostFile) {
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(StoreOpenDatabase(temp.MakeFolder("config"), temp.MakeFolder("run"), &error))
        << error;
    ASSERT_TRUE(SetDeviceRoot(temp.MakeFolder("root"), &error)) << error;

    Put(u"\\A\\", {File(u"one.txt"), File(u"two.txt")});
    Enter(u"\\A\\");
    List();
    // Row 0 is "..", so these are one.txt, two.txt and one.txt again. The repeat shows that a file
    // opened twice is recorded twice, not moved.
    for (int row : {1, 2, 1}) {
        focusedRow = row;
        Run(kCmdOpen);
    }
    EXPECT_EQ(RecentFiles(), (Strings{u"\\A\\one.txt", u"\\A\\two.txt", u"\\A\\one.txt"}));
    EXPECT_EQ(ui.openedFiles, (std::vector<std::string>{temp.path() + "/root/A/one.txt",
                                                        temp.path() + "/root/A/two.txt",
                                                        temp.path() + "/root/A/one.txt"}));
    EXPECT_TRUE(ui.Boxes().empty());

    // No launcher takes the file: a box says so.
    ui.openSucceeds = false;
    focusedRow = 2;
    Run(kCmdOpen);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].caption, u"Open");
    EXPECT_EQ(ui.Boxes()[0].text, u"No program is set up to open '\\A\\two.txt' on this computer.");
    EXPECT_EQ(ui.Boxes()[0].type, kBoxOk | kBoxIconWarning);

    // A server file is recorded, but nothing on this computer is opened for it.
    MemorySource remote(kRemoteCapabilities);
    currentSource = &remote;
    Run(kCmdOpen);
    // Three opens, the one no launcher took and the server file make five records. The screen was
    // asked for four, since the failed open counts there and the server file does not.
    EXPECT_EQ(RecentFiles().size(), 5u);
    EXPECT_EQ(ui.openedFiles.size(), 4u);
    EXPECT_EQ(ui.Boxes().size(), 1u);
    // Closed while temp still exists, because the store's folders lie inside it.
    StoreCloseDatabase();
}

}  // namespace
