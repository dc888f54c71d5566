// New Folder, Delete, Rename, Cut/Copy/Paste and Paste Shortcut on this computer's files.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <iterator>

#include "device/device_dialog_hooks.h"
#include "tests/browser/command_fixture.h"
#include "tests/support/test_dialogs.h"

namespace {

constexpr int kEditUnits = 1024;  // the rename edit's room

using Strings = std::vector<std::u16string>;

class DeviceCommandsTest : public DeviceCommandsFixture {};

TEST_F(DeviceCommandsTest, NewFolderTakesTheFirstFreeNameThenAsksForItsName) {
    root.MakeFolder("A/New Folder");
    root.WriteFile("A/zz.txt", "z");
    Enter(u"\\A\\");
    ASSERT_EQ(Texts(), (Strings{u"..", u"New Folder", u"zz"}));

    Run(kCmdNewFolder);
    EXPECT_TRUE(Exists("A/New Folder (1)"));
    // The row is added at once after the folder rows, selected, and the rename follows.
    EXPECT_EQ(Texts(), (Strings{u"..", u"New Folder", u"New Folder (1)", u"zz"}));
    EXPECT_EQ(ui.selectedRow, 2);
    EXPECT_EQ(ui.itemCount, 4);
    EXPECT_EQ(ui.Posted(), (std::vector<int>{kCmdRename}));
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(DeviceCommandsTest, NewFolderReportsAnErrorWhenAll32NamesAreTaken) {
    root.MakeFolder("A/New Folder");
    for (int n = 1; n <= 31; ++n) root.MakeFolder("A/New Folder (" + std::to_string(n) + ")");
    Enter(u"\\A\\");
    Run(kCmdNewFolder);
    EXPECT_FALSE(Exists("A/New Folder (32)"));  // no 33rd attempt
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"File System Error");
    EXPECT_NE(boxes[0].text.find(u"New Folder Error (183)"), std::u16string::npos);
    EXPECT_TRUE(ui.Posted().empty());
}

TEST_F(DeviceCommandsTest, DeleteRemovesFilesAndEmptyFoldersAtOnce) {
    root.WriteFile("A/f.txt", "x");
    root.MakeFolder("A/empty");
    Enter(u"\\A\\");
    Focus(u"\\A\\f.txt");
    Run(kCmdDelete);
    Focus(u"\\A\\empty");
    Run(kCmdDelete);
    EXPECT_FALSE(Exists("A/f.txt"));
    EXPECT_FALSE(Exists("A/empty"));
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(Texts(), (Strings{u".. (No Files)"}));  // an empty folder lists nothing

    // The ".." row and placeholder rows name no entry: Delete does nothing on them.
    commandFocus = 0;
    Run(kCmdDelete);
    EXPECT_TRUE(Exists("A"));
    EXPECT_TRUE(ui.Posted().empty());
}

TEST_F(DeviceCommandsTest, DeletingAFolderWithContentsAsksFirst) {
    root.WriteFile("A/full/a.txt", "a");
    root.WriteFile("A/full/sub/b.txt", "b");
    Enter(u"\\A\\");
    Focus(u"\\A\\full");
    Run(kCmdDelete);
    // RemoveFolder failed silently; the tree delete is asked for.
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(ui.Posted(), (std::vector<int>{kCmdDeleteTree}));

    Run(kCmdDeleteTree);  // the scripted screen answers No
    auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Confirm Delete");
    EXPECT_EQ(boxes[0].text,
              u"The folder '\\A\\full' is not empty, would you like to delete all files and "
              u"folders?");
    EXPECT_EQ(boxes[0].type, kBoxYesNo | kBoxIconQuestion);
    EXPECT_EQ(Read("A/full/sub/b.txt"), "b");

    ui.Answer(kAnswerYes);
    Run(kCmdDeleteTree);
    EXPECT_FALSE(Exists("A/full"));
    EXPECT_EQ(ui.Boxes().size(), 2u);  // just the second question
}

TEST_F(DeviceCommandsTest, DeletingNeverReachesThroughASymbolicLink) {
    root.WriteFile("Keep/precious.txt", "keep");
    root.WriteFile("A/doomed/x.txt", "x");
    ASSERT_EQ(symlink(Host("Keep").c_str(), Host("A/doomed/link").c_str()), 0);
    ASSERT_EQ(symlink(Host("Keep").c_str(), Host("A/top").c_str()), 0);
    Enter(u"\\A\\");

    // The tree delete removes the link inside, never the files it leads to.
    Focus(u"\\A\\doomed");
    Run(kCmdDelete);
    ui.Answer(kAnswerYes);
    Run(kCmdDeleteTree);
    EXPECT_FALSE(Exists("A/doomed"));
    EXPECT_EQ(Read("Keep/precious.txt"), "keep");

    // A link listed as a folder row is deleted itself, without the question.
    Focus(u"\\A\\top");
    Run(kCmdDelete);
    EXPECT_FALSE(Exists("A/top"));
    EXPECT_EQ(Read("Keep/precious.txt"), "keep");
    EXPECT_EQ(ui.Boxes().size(), 1u);
}

struct RenameCase {
    const char16_t* text;
    const char* expectGone;    // relative host path that no longer exists ("" none)
    const char* expectThere;   // relative host path that exists afterwards
    const char16_t* selected;  // the row selected after the listing ("" none)
};

TEST_F(DeviceCommandsTest, RenameEditsTheWholePathWithTheNameSelected) {
    root.WriteFile("A/report.txt", "r");
    root.WriteFile("A/.profile", "p");
    root.WriteFile("A/archive.tar.gz", "g");
    root.WriteFile("A/README", "m");
    Enter(u"\\A\\");

    const std::pair<const char16_t*, std::u16string> selections[] = {
        {u"\\A\\report.txt", u"report"},
        {u"\\A\\.profile", u".profile"},  // a leading dot starts no extension
        {u"\\A\\archive.tar.gz", u"archive.tar"},
        {u"\\A\\README", u"README"},
    };
    for (const auto& [path, name] : selections) {
        char16_t edit[kEditUnits];
        int start = -1, end = -1;
        ASSERT_EQ(
            BeginRenameEdit(currentSource.load(), IndexOf(path), edit, kEditUnits, &start, &end),
            1);
        // The name alone, never its folder or a leading separator.
        const std::u16string whole(path);
        EXPECT_EQ(std::u16string(edit), whole.substr(whole.rfind(u'\\') + 1));
        EXPECT_EQ(std::u16string(edit).substr(start, end - start), name);
        EXPECT_TRUE(renaming.load());
        EndRenameEdit(currentSource.load(), IndexOf(path), u"");  // Discard
        EXPECT_FALSE(renaming.load());
    }
    EXPECT_TRUE(ui.Boxes().empty());

    // Refused: the ".." row, and a path that does not fit the edit field.
    char16_t small[8];
    int start = 0, end = 0;
    EXPECT_EQ(BeginRenameEdit(currentSource.load(), 0, small, kEditUnits, &start, &end), 0);
    EXPECT_EQ(
        BeginRenameEdit(currentSource.load(), IndexOf(u"\\A\\report.txt"), small, 8, &start, &end),
        0);
    EXPECT_FALSE(renaming.load());
}

TEST_F(DeviceCommandsTest, RenameMovesWithinTheFolderOrToAFullPathAndNeverReplaces) {
    root.WriteFile("A/one.txt", "1");
    root.WriteFile("A/two.txt", "2");
    root.MakeFolder("B");
    Enter(u"\\A\\");
    char16_t edit[kEditUnits];
    int start = 0, end = 0;

    // Relative text: within the current folder; the new name is selected after the listing.
    ASSERT_EQ(BeginRenameEdit(currentSource.load(), IndexOf(u"\\A\\one.txt"), edit, kEditUnits,
                              &start, &end),
              1);
    EndRenameEdit(currentSource.load(), IndexOf(u"\\A\\one.txt"), u"uno.txt");
    WaitForListingsToEnd();
    EXPECT_EQ(Read("A/uno.txt"), "1");
    EXPECT_EQ(ui.selectedRow, IndexOf(u"\\A\\uno.txt"));

    // Onto an existing name: the error box, both files as they were.
    ASSERT_EQ(BeginRenameEdit(currentSource.load(), IndexOf(u"\\A\\uno.txt"), edit, kEditUnits,
                              &start, &end),
              1);
    EndRenameEdit(currentSource.load(), IndexOf(u"\\A\\uno.txt"), u"\\A\\two.txt");
    auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"File System Error");
    EXPECT_NE(boxes[0].text.find(u"Rename Error (183)"), std::u16string::npos);
    EXPECT_EQ(Read("A/uno.txt"), "1");
    EXPECT_EQ(Read("A/two.txt"), "2");

    // The text left as it was: nothing moves and nothing is reported.
    ASSERT_EQ(BeginRenameEdit(currentSource.load(), IndexOf(u"\\A\\two.txt"), edit, kEditUnits,
                              &start, &end),
              1);
    EndRenameEdit(currentSource.load(), IndexOf(u"\\A\\two.txt"), edit);
    EXPECT_EQ(ui.Boxes().size(), 1u);

    // A full path moves the entry elsewhere.
    ASSERT_EQ(BeginRenameEdit(currentSource.load(), IndexOf(u"\\A\\two.txt"), edit, kEditUnits,
                              &start, &end),
              1);
    EndRenameEdit(currentSource.load(), IndexOf(u"\\A\\two.txt"), u"\\B\\dos.txt");
    WaitForListingsToEnd();
    EXPECT_EQ(Read("B/dos.txt"), "2");
    EXPECT_FALSE(Exists("A/two.txt"));
    EXPECT_EQ(ui.Boxes().size(), 1u);
}

TEST_F(DeviceCommandsTest, RenameCommandStartsTheShellsEditOnTheFocusedRow) {
    static int started = -2;
    EXPECT_FALSE(RunBrowserCommand(kCmdRename, Dialogs()));  // no shell edit: left to the caller
    Dialogs().startRename = [](int index) { started = index; };
    for (const char* name : {"A/a", "A/b", "A/c"}) root.WriteFile(name, "x");
    Enter(u"\\A\\");
    commandFocus = 3;
    EXPECT_TRUE(RunBrowserCommand(kCmdRename, Dialogs()));
    EXPECT_EQ(started, 3);
    Dialogs().startRename = nullptr;
}

TEST_F(DeviceCommandsTest, CopyAndPasteCopiesAtOnceBetweenDeviceFolders) {
    root.WriteFile("A/f.txt", "content");
    root.WriteFile("A/tree/in.txt", "in");
    root.MakeFolder("B");
    Enter(u"\\A\\");
    Focus(u"\\A\\f.txt");
    Run(kCmdCopy);
    EXPECT_EQ(ui.clipboard, u"\\A\\f.txt");

    // In its own folder the copy takes a free name beside the copied file.
    Run(kCmdPaste);
    EXPECT_EQ(Read("A/f (copy).txt"), "content");
    EXPECT_EQ(Read("A/f.txt"), "content");
    EXPECT_EQ(ui.selectedRow, IndexOf(u"\\A\\f (copy).txt"));

    Focus(u"\\A\\tree");
    Run(kCmdCopy);
    Enter(u"\\B\\");
    Run(kCmdPaste);
    EXPECT_EQ(Read("B/tree/in.txt"), "in");
    EXPECT_EQ(Read("A/tree/in.txt"), "in");
    // The empty folder's placeholder gives way to the new row, selected.
    EXPECT_EQ(Texts(), (Strings{u"..", u"tree"}));
    EXPECT_EQ(ui.selectedRow, IndexOf(u"\\B\\tree"));

    // A second paste replaces the files in it, as Copy To does in the default mode, and the
    // folder keeps its one row.
    root.WriteFile("A/tree/in.txt", "changed");
    Run(kCmdPaste);
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(Read("B/tree/in.txt"), "changed");
    EXPECT_EQ(Texts(), (Strings{u"..", u"tree"}));
}

TEST_F(DeviceCommandsTest, PasteIntoItsOwnFolderNamesEachCopyAnew) {
    struct Case {
        const char* name;
        bool folder;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"f.txt", false, "f (copy).txt", "f (copy 2).txt"},
        {"a.tar.gz", false, "a.tar (copy).gz", "a.tar (copy 2).gz"},
        {"README", false, "README (copy)", "README (copy 2)"},
        {".profile", false, ".profile (copy)", ".profile (copy 2)"},
        {"dir.d", true, "dir.d (copy)", "dir.d (copy 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        if (c.folder)
            root.WriteFile("A/" + name + "/in.txt", "in");
        else
            root.WriteFile("A/" + name, "x");
        Enter(u"\\A\\");
        Focus(u"\\A\\" + WideFromNarrow(c.name));
        Run(kCmdCopy);
        Run(kCmdPaste);
        Run(kCmdPaste);
        const std::string inside = c.folder ? "/in.txt" : "";
        EXPECT_EQ(Read("A/" + std::string(c.first) + inside), c.folder ? "in" : "x");
        EXPECT_EQ(Read("A/" + std::string(c.second) + inside), c.folder ? "in" : "x");
        EXPECT_EQ(ui.selectedRow, IndexOf(u"\\A\\" + WideFromNarrow(c.second)));
    }
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_TRUE(ui.beeps.empty());
}

TEST_F(DeviceCommandsTest, AFailedReplaceLeavesTheOldFileWhole) {
    // The new content is larger than the process may write: the copy breaks off midway.
    root.WriteFile("A/big.bin", std::string(256 * 1024, 'n'));
    root.WriteFile("B/big.bin", "old");
    Enter(u"\\A\\");
    Focus(u"\\A\\big.bin");
    Run(kCmdCopy);
    Enter(u"\\B\\");
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_TRUE(RunBrowserCommand(kCmdPaste, Dialogs()));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    WaitForListingsToEnd();
    EXPECT_EQ(BoxCaptions(), (Strings{u"File System Error"}));
    EXPECT_NE(ui.Boxes()[0].text.find(u"Copy File Error"), std::u16string::npos);
    EXPECT_NE(ui.Boxes()[0].text.find(u"(223)"), std::u16string::npos);
    EXPECT_EQ(Read("B/big.bin"), "old");
    EXPECT_EQ(Texts(), (Strings{u"..", u"big"}));  // no temporary file was left
    Run(kCmdRefresh);
    EXPECT_EQ(Texts(), (Strings{u"..", u"big"}));
}

TEST_F(DeviceCommandsTest, PasteNeverPutsAFileOverAFolderOrAFolderOverAFile) {
    root.WriteFile("A/same", "file");
    root.MakeFolder("A/other");
    root.MakeFolder("B/same");
    root.WriteFile("B/other", "file");
    Enter(u"\\A\\");
    for (const char16_t* path : {u"\\A\\same", u"\\A\\other"}) {
        Enter(u"\\A\\");
        Focus(path);
        Run(kCmdCopy);
        Enter(u"\\B\\");
        ui.boxes.clear();
        Run(kCmdPaste);
        ASSERT_EQ(BoxCaptions(), (Strings{u"File System Error"}));
        EXPECT_NE(ui.Boxes()[0].text.find(u"(183)"), std::u16string::npos)
            << NarrowFromWide(ui.Boxes()[0].text.c_str());
    }
    EXPECT_EQ(Read("B/other"), "file");
    EXPECT_FALSE(Exists("B/same/same"));
}

TEST_F(DeviceCommandsTest, CutThenPasteMovesButACopyInBetweenMakesItACopy) {
    root.WriteFile("A/cut.txt", "c");
    root.WriteFile("A/copied.txt", "k");
    root.MakeFolder("B");
    Enter(u"\\A\\");
    Focus(u"\\A\\cut.txt");
    Run(kCmdCut);
    Focus(u"\\A\\copied.txt");
    Run(kCmdCopy);
    Enter(u"\\B\\");
    Run(kCmdPaste);
    EXPECT_EQ(Read("B/copied.txt"), "k");
    EXPECT_EQ(Read("A/copied.txt"), "k");
    EXPECT_EQ(Read("A/cut.txt"), "c");  // not moved

    Enter(u"\\A\\");
    Focus(u"\\A\\cut.txt");
    Run(kCmdCut);
    Enter(u"\\B\\");
    Run(kCmdPaste);
    EXPECT_EQ(Read("B/cut.txt"), "c");
    EXPECT_FALSE(Exists("A/cut.txt"));
    EXPECT_FALSE(ui.clipboardHasText);  // the move empties the clipboard
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_TRUE(ui.beeps.empty());
}

TEST_F(DeviceCommandsTest, CutThenPasteOverAFileReplacesItAsTheModeAllows) {
    deviceSource->confirmMode = 3;  // Overwrite
    root.WriteFile("A/m.txt", "moved");
    root.WriteFile("B/m.txt", "there");
    Enter(u"\\A\\");
    Focus(u"\\A\\m.txt");
    Run(kCmdCut);

    // Back into its own folder: nothing to do, nothing asked.
    Run(kCmdPaste);
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_TRUE(ui.beeps.empty());
    EXPECT_EQ(Read("A/m.txt"), "moved");
    EXPECT_EQ(Texts(), (Strings{u"..", u"m"}));

    Focus(u"\\A\\m.txt");
    Run(kCmdCut);
    Enter(u"\\B\\");
    Run(kCmdPaste);  // Cancel
    EXPECT_EQ(BoxCaptions(), (Strings{u"Confirm Overwrite"}));
    EXPECT_EQ(Read("A/m.txt"), "moved");
    EXPECT_EQ(Read("B/m.txt"), "there");
    ui.Answer(kAnswerYes);  // Replace
    Run(kCmdPaste);
    EXPECT_EQ(Read("B/m.txt"), "moved");
    EXPECT_FALSE(Exists("A/m.txt"));
    EXPECT_FALSE(ui.clipboardHasText);
    EXPECT_EQ(Texts(), (Strings{u"..", u"m"}));
}

TEST_F(DeviceCommandsTest, ACommandWithoutARowSaysSo) {
    static std::vector<std::u16string> notes;
    notes.clear();
    Dialogs().queuedNote = [](const char16_t* text) { notes.push_back(text); };
    Dialogs().startRename = [](int) { ADD_FAILURE() << "rename started"; };
    root.WriteFile("A/f.txt", "f");
    Enter(u"\\A\\");
    const int commands[] = {kCmdCut, kCmdCopy, kCmdCopyTo, kCmdMoveTo, kCmdDelete, kCmdRename};
    for (int focus : {-1, 0}) {  // no row, then the ".." row
        commandFocus = focus;
        notes.clear();
        for (int command : commands) Run(command);
        EXPECT_EQ(notes, Strings(std::size(commands), u"No file or folder is selected."));
    }
    Dialogs().queuedNote = nullptr;
    Dialogs().startRename = nullptr;
    EXPECT_EQ(Read("A/f.txt"), "f");
    EXPECT_FALSE(ui.clipboardHasText);
}

TEST_F(DeviceCommandsTest, PasteOfUnusableClipboardTextOnlyBeeps) {
    root.WriteFile("A/x.txt", "x");
    root.MakeFolder("B");
    Enter(u"\\B\\");
    const char16_t* texts[] = {u"no-separator", u"\\A\\gone.txt", u"\\", u""};
    for (const char16_t* text : texts) {
        ui.clipboard = text;
        ui.clipboardHasText = text[0] != 0;
        ui.beeps.clear();
        Run(kCmdPaste);
        EXPECT_EQ(ui.beeps, (std::vector<uint32_t>{kBoxIconError})) << NarrowFromWide(text);
        Run(kCmdPasteShortcut);
        EXPECT_EQ(ui.beeps.size(), 2u) << NarrowFromWide(text);
    }
    // A cut entry that is gone meanwhile: the move's error box, nothing else.
    Enter(u"\\A\\");
    Focus(u"\\A\\x.txt");
    Run(kCmdCut);
    ASSERT_EQ(unlink(Host("A/x.txt").c_str()), 0);
    Enter(u"\\B\\");
    Run(kCmdPaste);
    EXPECT_EQ(BoxCaptions(), (Strings{u"File System Error"}));
    EXPECT_NE(ui.Boxes()[0].text.find(u"Move File Error (2)"), std::u16string::npos);
    EXPECT_EQ(Texts(), (Strings{u".. (No Files)"}));  // no row was added
}

TEST_F(DeviceCommandsTest, PasteShortcutMakesALinkToTheCopiedPath) {
    root.WriteFile("A/notes.txt", "n");
    root.MakeFolder("B");
    Enter(u"\\A\\");
    Focus(u"\\A\\notes.txt");
    Run(kCmdCopy);
    Enter(u"\\B\\");
    Run(kCmdPasteShortcut);
    char target[4096] = {};
    ASSERT_GT(readlink(Host("B/Shortcut to notes.lnk").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), Host("A/notes.txt"));
    EXPECT_EQ(ui.selectedRow, IndexOf(u"\\B\\Shortcut to notes.lnk"));
    EXPECT_EQ(ui.Posted(), (std::vector<int>{kCmdRename}));

    // A second one would replace the first: the beep, and the link stays.
    Run(kCmdPasteShortcut);
    EXPECT_EQ(ui.beeps, (std::vector<uint32_t>{kBoxIconError}));
    EXPECT_EQ(Read("B/Shortcut to notes.lnk"), "n");
}

TEST_F(DeviceCommandsTest, PropertiesSettingsAndCommandsWithoutBehaviour) {
    static std::u16string shown;
    shown.clear();
    Dialogs().properties = [](const RowRecord* row) { shown = row->path; };
    root.WriteFile("A/p.txt", "p");
    Enter(u"\\A\\");
    commandFocus = 0;  // the ".." row has no properties
    Run(kCmdProperties);
    EXPECT_TRUE(shown.empty());
    Focus(u"\\A\\p.txt");
    Run(kCmdProperties);
    EXPECT_EQ(shown, u"\\A\\p.txt");
    Dialogs().properties = nullptr;

    // Settings: the options dialog with a request of size 16 and no item; a change lists anew.
    static DialogRequest asked{};
    static int answer;
    answer = 0;
    Dialogs().deviceOptions = [](FileSource&, DialogRequest* request) {
        asked = *request;
        return answer;
    };
    ui.title.clear();
    Run(kCmdSettings);
    EXPECT_EQ(asked.size, 16u);
    EXPECT_EQ(asked.item, nullptr);
    EXPECT_TRUE(ui.title.empty());  // unchanged: no listing
    answer = 1;
    Run(kCmdSettings);
    EXPECT_FALSE(ui.title.empty());

    Dialogs().deviceOptions = nullptr;

    for (int command : {kCmdPageUp, kCmdPageDown, kCmdQuit}) Run(command);
    EXPECT_TRUE(ui.Posted().empty());
    EXPECT_TRUE(ui.Boxes().empty());
}

}  // namespace
