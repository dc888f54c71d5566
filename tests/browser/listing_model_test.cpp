#include "browser/listing_model.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "browser/filter_match.h"
#include "browser/sort_order.h"
#include "platform/wide_format.h"
#include "queue/queue_source.h"
#include "tests/browser/listing_fixture.h"

namespace {

using Strings = std::vector<std::u16string>;

TEST_F(ListingTest, RootHasNoParentRowAndFolderCountIsNotReduced) {
    Put(u"\\", {Folder(u"Docs"), File(u"a.txt"), Folder(u"Music")});
    source.titleInfo = 2;
    List();
    EXPECT_EQ(Texts(), (Strings{u"Docs", u"Music", u"a"}));
    EXPECT_EQ(Paths(), (Strings{u"\\Docs", u"\\Music", u"\\a.txt"}));
    EXPECT_EQ(ui.title, u"\\ D:2 F:1 - Ftp Brisvane");
    EXPECT_EQ(ui.selectedRow, 0);
    EXPECT_EQ(Memory().patterns.back(), u"\\*");
    EXPECT_EQ(Memory().openEnumerations.load(), 0);
}

TEST_F(ListingTest, ParentRowLeadsTheFoldersOfASubFolder) {
    Put(u"\\A\\", {Folder(u"x"), Folder(u".."), Folder(u"y")});
    Enter(u"\\A\\");
    source.titleInfo = 2;
    List();
    EXPECT_EQ(Texts(), (Strings{u"..", u"x", u"y"}));  // no placeholder, the ".." entry skipped
    EXPECT_EQ(Paths()[0], u"\\A\\..");
    EXPECT_EQ(ui.title, u"\\A\\ D:2 F:0 - Ftp Brisvane");

    // Without showParent the one sub-folder is listed under its own name.
    Put(u"\\A\\", {Folder(u"only")});
    source.showParent = 0;
    List();
    EXPECT_EQ(Texts(), (Strings{u"only"}));
}

TEST_F(ListingTest, PlaceholderRows) {
    enum Content { kMissing, kEmpty, kFilteredOut };
    struct Case {
        const char16_t* folder;
        Content content;
        const char16_t* errorText;
        Strings expected;
        bool placeListFocused;
    };
    const Case cases[] = {
        // An empty folder, or one whose files are all filtered out, is no failure: its
        // placeholder reads so whatever the source's last error text says.
        {u"\\A\\", kFilteredOut, u"", {u".. (No Files)"}, false},
        {u"\\A\\", kEmpty, u"Stale reason", {u".. (No Files)"}, false},
        {u"\\A\\", kMissing, u"Access is denied.", {u".. (No Files Error)"}, false},
        {u"\\", kFilteredOut, u"", {u".. (No Files)"}, true},
        {u"\\", kFilteredOut, u"No reason", {u".. (No Files)"}, true},
        {u"\\", kEmpty, u"Stale reason", {u".. (No Files)"}, true},
        // At a root, with nothing at all, a failure shows the source's reason.
        {u"\\", kMissing, u"", {u".. (No Files Error)"}, true},
        {u"\\", kMissing, u"(QTX-LS-1) Connection closed", {u"(QTX-LS-1) Connection closed"}, true},
    };
    for (const Case& c : cases) {
        Memory().folders.clear();
        if (c.content == kEmpty) Put(c.folder, {});
        if (c.content == kFilteredOut) Put(c.folder, {File(u"hidden.bin", 1, 1, kAttrHidden)});
        source.showFiles = 1;
        Memory().errorText = c.errorText;
        Enter(c.folder);
        ui.placeListFocused = false;
        List();
        const std::u16string reason(c.errorText);
        const std::string label =
            std::to_string(c.content) + " " +
            std::string(reason.begin(), reason.begin() + std::min<size_t>(reason.size(), 6));
        EXPECT_EQ(Texts(), c.expected) << label;
        EXPECT_EQ(FolderCount(), 1) << label;
        EXPECT_EQ(ui.placeListFocused, c.placeListFocused) << label;
        std::lock_guard<std::mutex> lock(RowsLock());
        // The way up, or no path at all: never a path of an earlier listing.
        EXPECT_EQ(std::u16string(RowAt(0)->path), c.folder[1] ? u"\\A\\.." : u"") << label;
    }
}

TEST_F(ListingTest, FolderEndingInParentIsCutBackInTheSourceStorage) {
    Put(u"\\A\\B\\..\\", {File(u"f")});
    Enter(u"\\A\\B\\..\\");
    List();
    EXPECT_EQ(Memory().patterns.back(), u"\\A\\B\\..\\*");
    EXPECT_EQ(std::u16string(Memory().current), u"\\A\\");
    EXPECT_EQ(Paths(), (Strings{u"\\A\\..", u"\\A\\f"}));

    // Only a whole ".." component counts: a folder whose name ends in "." stays.
    Put(u"\\A\\x.\\", {File(u"f")});
    Enter(u"\\A\\x.\\");
    List();
    EXPECT_EQ(std::u16string(Memory().current), u"\\A\\x.\\");
    EXPECT_EQ(Paths().back(), u"\\A\\x.\\f");

    Put(u"\\..\\", {File(u"f")});
    Enter(u"\\..\\");
    List();
    EXPECT_EQ(std::u16string(Memory().current), u"\\");
}

TEST_F(ListingTest, EntriesThatNoPathCanNameAreLeftOutAndLongPathsAreListedWhole) {
    const std::u16string deep = u"\\" + std::u16string(300, u'd') + u"\\";
    const std::u16string longName(255, u'n');
    Put(deep, {File(u"a\\b"), File(u"c/d"), File(longName), File(u"ok")});
    Enter(deep.c_str());
    List();
    EXPECT_EQ(Paths(), (Strings{deep + u"..", deep + longName, deep + u"ok"}));
    ASSERT_EQ(Texts().size(), 3u);
    EXPECT_EQ(Texts()[1], longName);
}

TEST_F(ListingTest, FilterSelectsFilesWithCaseButNeverFolders) {
    Put(u"\\", {File(u"a.htm"), File(u"b.HTM"), File(u"c.txt"), File(u"d"), File(u"e.txt.bak"),
                Folder(u"f.zip")});
    Memory().hasFilter = true;
    Memory().filter = u"*.txt;*.htm";
    source.showExtensions = 1;
    source.titleInfo = 1;
    List();
    EXPECT_EQ(Texts(), (Strings{u"f.zip.zip", u"a.htm", u"c.txt"}));
    EXPECT_EQ(ui.title, u"\\*.txt;*.htm - Ftp Brisvane");
}

TEST(FilterMatches, Elements) {
    struct Case {
        const char16_t* pattern;
        const char16_t* name;
        bool matches;
    };
    const Case cases[] = {
        {nullptr, u"x", true},
        {u"*", u"x", true},
        {u"*.*", u"noext", true},
        {u"*.txt", u"a.txt", true},
        {u"*.txt", u"a.TXT", false},
        {u"*.txt", u".txt", true},
        {u"*.txt", u"txt", false},  // shorter than the tail
        {u"*.txt;*.htm", u"a.htm", true},
        {u"*.txt; *.htm", u"a.htm", false},  // a leading space spoils the element
        {u"a*.txt", u"a.txt", false},
        {u"*.txt;*", u"a.bin", false},  // a lone star among others matches nothing
        {u"*.txt;", u"a.txt", true},
        {u";*.txt", u"a.txt", true},
        {u"", u"a", false},
        // Empty elements count for nothing: the default pattern of a new filter shows all.
        {u"*;", u"a.bin", true},
        {u"*;", u"noext", true},
        {u";*.*;", u"a", true},
        {u"*.txt;;*.htm", u"a.htm", true},
        {u"*.txt;;*.htm", u"a.bin", false},
        {u";", u"a", false},
        {u";;", u"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilterMatches(c.pattern, c.name), c.matches)
            << (c.pattern ? std::string(c.pattern, c.pattern + WideLength(c.pattern)) : "null")
            << " / " << std::string(c.name, c.name + WideLength(c.name));
    }
}

TEST_F(ListingTest, ShowFilesBits) {
    Put(u"\\",
        {File(u"plain"), File(u"hidden", 0, 0, kAttrHidden), File(u"rom", 0, 0, kAttrInRom),
         File(u"system", 0, 0, kAttrSystem), File(u"hiddenrom", 0, 0, kAttrHidden | kAttrInRom)});
    const std::pair<uint32_t, Strings> cases[] = {
        {0, {u"hidden", u"hiddenrom", u"plain", u"rom", u"system"}},
        {1, {u"plain"}},
        {10, {u"hidden", u"hiddenrom", u"rom"}},  // hidden + ROM: no plain file
        {7, {u"hidden", u"plain", u"system"}},
    };
    for (const auto& [showFiles, expected] : cases) {
        source.showFiles = showFiles;
        List();
        EXPECT_EQ(Texts(), expected) << showFiles;
    }
}

TEST_F(ListingTest, SortsFileRowsByEveryKeyKeepingTiesInArrivalOrder) {
    // Arrival order: b, a, c, d, e, f. Folders come first by name whatever the key, in the
    // name sort's direction.
    Put(u"\\",
        {File(u"b.txt", 20, 300), Folder(u"z"), File(u"a.zip", 10, 100), File(u"c.html", 20, 200),
         Folder(u"y"), File(u"d", 0xFFFFFFFF, 100), File(u"e.txt", 10, 500), Folder(u"Y2")});
    source.showExtensions = 1;
    struct Case {
        int key;
        bool ascending;
        Strings expected;
    };
    const Case cases[] = {
        // No key: by name all the same, the file system hands out its entries in any order.
        {0, true, {u"Y2", u"y", u"z", u"a.zip", u"b.txt", u"c.html", u"d", u"e.txt"}},
        {1, true, {u"Y2", u"y", u"z", u"a.zip", u"b.txt", u"c.html", u"d", u"e.txt"}},
        {1, false, {u"z", u"y", u"Y2", u"e.txt", u"d", u"c.html", u"b.txt", u"a.zip"}},
        // A four-letter extension sorts with the names that have none.
        {2, true, {u"Y2", u"y", u"z", u"c.html", u"d", u"b.txt", u"e.txt", u"a.zip"}},
        {2, false, {u"Y2", u"y", u"z", u"a.zip", u"b.txt", u"e.txt", u"c.html", u"d"}},
        // Whole sizes: 0xFFFFFFFF bytes is the largest here.
        {3, true, {u"Y2", u"y", u"z", u"a.zip", u"e.txt", u"b.txt", u"c.html", u"d"}},
        {3, false, {u"Y2", u"y", u"z", u"d", u"b.txt", u"c.html", u"a.zip", u"e.txt"}},
        {4, true, {u"Y2", u"y", u"z", u"a.zip", u"d", u"c.html", u"b.txt", u"e.txt"}},
        {4, false, {u"Y2", u"y", u"z", u"e.txt", u"b.txt", u"c.html", u"a.zip", u"d"}},
    };
    for (const Case& c : cases) {
        source.sortKey = c.key;
        source.ascending = c.ascending;
        List();
        EXPECT_EQ(Texts(), c.expected) << c.key << (c.ascending ? " up" : " down");
    }
}

TEST_F(ListingTest, SizeSortUsesTheWholeSizeAndTheQueueKeepsItsOrder) {
    FindData big{};  // 4 GiB + 1: its low half alone would make it the smallest
    big.sizeHigh = 1;
    big.sizeLow = 1;
    Put(u"\\", {File(u"small", 2), File(u"mid", 0x80000000u)});
    source.sortKey = 3;
    List();
    ASSERT_GE(AddEntryRow(&source, false, u"\\big", big), 0);
    EXPECT_EQ(Texts(), (Strings{u"small", u"mid", u"big"}));

    // The Queue's rows are its operations in queue order, unless the user picks a key.
    FileSource* device = currentSource.load();
    MemorySource queue(kQueueCapabilities);
    SourceStandIn asQueue(queueSource, queue);
    currentSource = queueSource;
    Put(u"\\", {File(u"second"), File(u"first"), Folder(u"zfolder"), Folder(u"afolder")});
    List();
    EXPECT_EQ(Texts(), (Strings{u"zfolder", u"afolder", u"second", u"first"}));
    queueSource->sortKey = 1;
    List();
    EXPECT_EQ(Texts(), (Strings{u"afolder", u"zfolder", u"first", u"second"}));
    currentSource = device;
}

TEST(SortOrder, TypeExtensionComesFromTheLastFourCharacters) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"\\a.txt", u".txt"}, {u"\\a.html", u""}, {u"\\a.b.c", u".b.c"},
        {u"a.", u"."},         {u".c", u".c"},     {u"\\readme", u""},
    };
    for (const auto& [path, extension] : cases)
        EXPECT_EQ(std::u16string(TypeSortExtension(path)), extension);
}

TEST_F(ListingTest, EveryEntryIsListedFoldersByNameThenFiles) {
    // More than 48 folders and 1024 files (the listing's former caps), handed out in no order.
    std::vector<MemoryEntry> entries;
    for (int i = 0; i < 2000; ++i) {
        const int n = (i * 7919) % 2000;  // a permutation of 0..1999
        char16_t name[16];
        FormatWide(name, 16, u"f{}.txt", Padded{n, 4});
        entries.push_back(File(name, static_cast<uint32_t>(n)));
        if (i < 60) {
            FormatWide(name, 16, u"d{}", Padded{(i * 37) % 60, 2});
            entries.push_back(Folder(name));
        }
    }
    Put(u"\\A\\", entries);
    Enter(u"\\A\\");
    source.titleInfo = 3;
    List();
    EXPECT_EQ(FolderCount(), 61);  // the ".." row and 60 folders
    EXPECT_EQ(FileCount(), 2000);
    EXPECT_EQ(ui.itemCount, 2061);
    EXPECT_EQ(ui.title, u"\\A\\* D:60 F:2000 - Ftp Brisvane");
    std::lock_guard<std::mutex> lock(RowsLock());
    EXPECT_EQ(std::u16string(RowAt(0)->path), u"\\A\\..");
    bool inOrder = true;
    for (int i = 0; i < 60; ++i) {
        char16_t path[32];
        FormatWide(path, 32, u"\\A\\d{}", Padded{i, 2});
        inOrder = inOrder && RowAt(1 + i)->path == path && (RowAt(1 + i)->attributes & kAttrFolder);
    }
    for (int i = 0; i < 2000; ++i) {
        char16_t path[32];
        FormatWide(path, 32, u"\\A\\f{}.txt", Padded{i, 4});
        const RowRecord* row = RowAt(61 + i);
        inOrder = inOrder && row->path == path && row->size == static_cast<uint32_t>(i);
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(RowAt(2061), nullptr);
}

TEST_F(ListingTest, RememberedRowIsSelectedOnceAndFollowedWhenSortingMovesIt) {
    Put(u"\\A\\", {Folder(u"x"), Folder(u"B"), File(u"m"), File(u"c"), File(u"a")});
    Enter(u"\\A\\");
    SetRememberedPath(u"\\A\\B");
    List();
    EXPECT_EQ(ui.selectedRow, 1);  // B arrived after x and is followed to its place: "..", B, x
    ui.selectedRow = -1;
    List();
    EXPECT_EQ(ui.selectedRow, 0);  // only the first row now

    // A remembered file row that later rows push down keeps the selection.
    source.sortKey = 1;
    SetRememberedPath(u"\\A\\m");
    List();
    EXPECT_EQ(ui.selectedRow, 5);
    EXPECT_EQ(std::u16string(RowAt(5)->path), u"\\A\\m");
}

TEST_F(ListingTest, ItemCountFollowsEveryRowUntilThePageIsFullThenEvery25) {
    static std::vector<std::pair<int, bool>> counts;
    counts.clear();
    struct CountRecorder : ScriptedUi {
        void setItemCount(int count, bool noInvalidateAll) override {
            counts.push_back({count, noInvalidateAll});
        }
    } recorder;
    std::vector<MemoryEntry> entries = {Folder(u"d")};
    for (int i = 0; i < 59; ++i) entries.push_back(File(u"f" + std::u16string(i + 1, u'x')));
    Put(u"\\", entries);
    recorder.pageRows = 3;
    List();
    const std::vector<std::pair<int, bool>> expected = {
        {0, false}, {1, false}, {2, false}, {3, false}, {25, true}, {50, true}, {60, false}};
    EXPECT_EQ(counts, expected);
}

TEST_F(ListingTest, IconsTakeTwoPlacesPerSystemIcon) {
    Put(u"\\", {Folder(u"d"), File(u"a.txt"), File(u"b.bin")});
    List();
    {
        std::lock_guard<std::mutex> lock(RowsLock());
        EXPECT_EQ(RowAt(0)->icon, 6);
        EXPECT_EQ(RowAt(0)->selectedIcon, 7);
        EXPECT_EQ(RowAt(1)->icon, 10);
        EXPECT_EQ(RowAt(1)->selectedIcon, 11);
        EXPECT_EQ(RowAt(2)->icon, 8);
    }
    EXPECT_TRUE(ImageListExists());
    EXPECT_FALSE(ImageListLarge());
    EXPECT_EQ(ImageListCount(), 12);
    // First the root for the image list; then one question per row (its answer places the
    // selected variant too): folders get the folder marker, files 0; all small.
    const std::vector<uint32_t> flags = Memory().infoFlags;
    const std::vector<uint32_t> attributes = Memory().infoAttributes;
    ASSERT_EQ(flags.size(), 4u);
    EXPECT_EQ(flags[0], kInfoSystemIconIndex | kInfoSmallIcon);
    EXPECT_EQ(flags[1], 0x4301u);
    EXPECT_EQ(attributes[1], kAttrFolderMarker);
    EXPECT_EQ(attributes[2], 0u);

    // The list survives listings until the icon size changes.
    ResetImageList();
    source.largeIcons = 1;
    List();
    EXPECT_TRUE(ImageListLarge());
    EXPECT_EQ(Memory().infoFlags.back(), 0x4300u);
}

TEST_F(ListingTest, TitleVariants) {
    Put(u"\\A\\", {Folder(u"d"), File(u"f")});
    Enter(u"\\A\\");
    const std::pair<uint32_t, const char16_t*> cases[] = {
        {0, u"\\A\\ - Ftp Brisvane"},
        {1, u"\\A\\* - Ftp Brisvane"},
        {2, u"\\A\\ D:1 F:1 - Ftp Brisvane"},
        {3, u"\\A\\* D:1 F:1 - Ftp Brisvane"},
    };
    for (const auto& [titleInfo, title] : cases) {
        source.titleInfo = titleInfo;
        List();
        EXPECT_EQ(ui.title, title);
    }
    Memory().hasFilter = true;
    Memory().filter = u"*.txt";
    source.showParent = 0;  // then the ".." row is not there to subtract
    source.titleInfo = 3;
    List();
    EXPECT_EQ(ui.title, u"\\A\\*.txt D:1 F:0 - Ftp Brisvane");
}

TEST_F(ListingTest, RefreshDuringAListingEndsWithOneCompleteListing) {
    std::vector<MemoryEntry> first, second;
    for (int i = 0; i < 200; ++i) first.push_back(File(u"old" + std::u16string(i + 1, u'x')));
    for (int i = 0; i < 30; ++i) second.push_back(File(u"new" + std::u16string(i + 1, u'x')));
    Put(u"\\A\\", first);
    Put(u"\\B\\", second);
    Enter(u"\\A\\");
    Memory().CloseGate(50);
    RequestListing(currentSource.load());
    Memory().WaitAtGate();  // the first listing is half-way through its folder

    Enter(u"\\B\\");
    RequestListing(currentSource.load());
    Memory().OpenGate();
    WaitForListingsToEnd();

    EXPECT_LT(Memory().findNexts.load(), 200 + 30);  // \A\ was not listed to its end
    EXPECT_EQ(Memory().openEnumerations.load(), 0);
    EXPECT_EQ(Memory().patterns.back(), u"\\B\\*");
    EXPECT_EQ(FileCount(), 30);
    EXPECT_EQ(ui.itemCount, 31);
    const std::vector<std::u16string> paths = Paths();
    EXPECT_EQ(paths.front(), u"\\B\\..");
    EXPECT_EQ(paths.back(), u"\\B\\new" + std::u16string(30, u'x'));
}

}  // namespace
