// New Folder, Delete, Rename, Cut/Copy/Paste and Paste Shortcut on this computer's files.
#include <unistd.h>

#include "tests/browser/command_fixture.h"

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
        ASSERT_EQ(BeginRenameEdit(IndexOf(path), edit, kEditUnits, &start, &end), 1);
        EXPECT_EQ(std::u16string(edit), path);
        EXPECT_EQ(std::u16string(edit).substr(start, end - start), name);
        EXPECT_TRUE(renaming.load());
        EndRenameEdit(IndexOf(path), u"");  // Discard
        EXPECT_FALSE(renaming.load());
    }
    EXPECT_TRUE(ui.Boxes().empty());

    // Refused: the ".." row, and a path that does not fit the edit field.
    char16_t small[8];
    int start = 0, end = 0;
    EXPECT_EQ(BeginRenameEdit(0, small, kEditUnits, &start, &end), 0);
    EXPECT_EQ(BeginRenameEdit(IndexOf(u"\\A\\report.txt"), small, 8, &start, &end), 0);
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
    ASSERT_EQ(BeginRenameEdit(IndexOf(u"\\A\\one.txt"), edit, kEditUnits, &start, &end), 1);
    EndRenameEdit(IndexOf(u"\\A\\one.txt"), u"uno.txt");
    WaitForListingsToEnd();
    EXPECT_EQ(Read("A/uno.txt"), "1");
    EXPECT_EQ(ui.selectedRow, IndexOf(u"\\A\\uno.txt"));

    // Onto an existing name: the error box, both files as they were.
    ASSERT_EQ(BeginRenameEdit(IndexOf(u"\\A\\uno.txt"), edit, kEditUnits, &start, &end), 1);
    EndRenameEdit(IndexOf(u"\\A\\uno.txt"), u"\\A\\two.txt");
    auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"File System Error");
    EXPECT_NE(boxes[0].text.find(u"Rename Error (183)"), std::u16string::npos);
    EXPECT_EQ(Read("A/uno.txt"), "1");
    EXPECT_EQ(Read("A/two.txt"), "2");

    // The text left as it was: nothing moves and nothing is reported.
    ASSERT_EQ(BeginRenameEdit(IndexOf(u"\\A\\two.txt"), edit, kEditUnits, &start, &end), 1);
    EndRenameEdit(IndexOf(u"\\A\\two.txt"), edit);
    EXPECT_EQ(ui.Boxes().size(), 1u);

    // A full path moves the entry elsewhere.
    ASSERT_EQ(BeginRenameEdit(IndexOf(u"\\A\\two.txt"), edit, kEditUnits, &start, &end), 1);
    EndRenameEdit(IndexOf(u"\\A\\two.txt"), u"\\B\\dos.txt");
    WaitForListingsToEnd();
    EXPECT_EQ(Read("B/dos.txt"), "2");
    EXPECT_FALSE(Exists("A/two.txt"));
    EXPECT_EQ(ui.Boxes().size(), 1u);
}

TEST_F(DeviceCommandsTest, RenameCommandStartsTheShellsEditOnTheFocusedRow) {
    static int started = -2;
    EXPECT_FALSE(RunBrowserCommand(kCmdRename));  // no shell edit: left to the caller
    startRenameHook = [](int index) { started = index; };
    commandFocus = 3;
    EXPECT_TRUE(RunBrowserCommand(kCmdRename));
    EXPECT_EQ(started, 3);
    startRenameHook = nullptr;
}

TEST_F(DeviceCommandsTest, CopyAndPasteCopiesAtOnceBetweenDeviceFolders) {
    root.WriteFile("A/f.txt", "content");
    root.WriteFile("A/tree/in.txt", "in");
    root.MakeFolder("B");
    Enter(u"\\A\\");
    Focus(u"\\A\\f.txt");
    Run(kCmdCopy);
    EXPECT_EQ(ui.clipboard, u"\\A\\f.txt");

    // In the same folder the copy would land on itself: the beep, nothing else.
    Run(kCmdPaste);
    EXPECT_EQ(ui.beeps, (std::vector<uint32_t>{kBoxIconError}));
    EXPECT_EQ(Read("A/f.txt"), "content");

    Focus(u"\\A\\tree");
    Run(kCmdCopy);
    Enter(u"\\B\\");
    Run(kCmdPaste);
    EXPECT_EQ(Read("B/tree/in.txt"), "in");
    EXPECT_EQ(Read("A/tree/in.txt"), "in");
    EXPECT_EQ(ui.selectedRow, IndexOf(u"\\B\\tree"));  // the row is added at once

    // A second paste replaces nothing unless the user says so.
    root.WriteFile("A/tree/in.txt", "changed");
    Run(kCmdPaste);
    EXPECT_EQ(BoxCaptions(), (Strings{u"Replace File?"}));  // answered No
    EXPECT_EQ(Read("B/tree/in.txt"), "in");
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
    propertiesHook = [](const RowRecord* row) { shown = row->path; };
    root.WriteFile("A/p.txt", "p");
    Enter(u"\\A\\");
    commandFocus = 0;  // the ".." row has no properties
    Run(kCmdProperties);
    EXPECT_TRUE(shown.empty());
    Focus(u"\\A\\p.txt");
    Run(kCmdProperties);
    EXPECT_EQ(shown, u"\\A\\p.txt");
    propertiesHook = nullptr;

    // Settings: the options dialog with a request of size 16 and no item; a change lists anew.
    static DialogRequest asked{};
    static int answer;
    answer = 0;
    deviceSource.ShowOptions = [](DialogRequest* request) {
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

    for (int command : {kCmdPageUp, kCmdPageDown, kCmdQuit}) Run(command);
    EXPECT_TRUE(ui.Posted().empty());
    EXPECT_TRUE(ui.Boxes().empty());
}

}  // namespace
