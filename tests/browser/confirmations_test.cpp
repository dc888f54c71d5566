// "Prompt for Confirmation": each of its six modes against a single Delete of a file and of an
// empty folder, and against an overwrite, on the real Device source.
#include "browser/confirmations.h"

#include <unistd.h>

#include "tests/browser/command_fixture.h"

namespace {

// One mode and the questions it should raise. The flags are independent, so the tests add them up
// to get the number of boxes expected.
struct ModeCase {
    int32_t mode;
    bool asksFileDelete;
    bool asksFolderDelete;
    bool asksOverwrite;
};

// The lines of the options' list, in order.
constexpr ModeCase kModes[] = {
    {0, false, false, false},  // Never (Automatic)
    {1, true, true, true},     // Any Overwrite & Delete
    {2, true, true, false},    // Delete Files & Folder
    {3, false, false, true},   // Overwrite
    {4, true, false, false},   // Delete File
    {5, false, true, false},   // Delete Folder
    {6, false, false, false},  // not a line of the list: as the default
};

class ConfirmationsTest : public DeviceCommandsFixture {};

TEST_F(ConfirmationsTest, SingleDeleteAsksAsTheModeSaysAndNoKeepsTheEntry) {
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE(c.mode);
        deviceSource->confirmMode = c.mode;
        // Written again for each mode, because the round before ended with both entries deleted.
        root.WriteFile("A/f.txt", "x");
        root.MakeFolder("A/empty");
        root.WriteFile("A/keep.txt", "k");  // the folder never empties
        Enter(u"\\A\\");
        // Boxes pile up over the modes, so this round's begin at this index. Mode 1 adds two, mode
        // 4 one and mode 0 none.
        const size_t before = ui.Boxes().size();

        // The scripted screen answers No: what asks keeps its entry.
        Focus(u"\\A\\f.txt");
        Run(kCmdDelete);
        // With No as the answer, the file survives exactly when the mode asks; without a question
        // it is deleted at once.
        EXPECT_EQ(Exists("A/f.txt"), c.asksFileDelete);
        // Focused by path again, since the rows may have moved after the first delete.
        Focus(u"\\A\\empty");
        Run(kCmdDelete);
        EXPECT_EQ(Exists("A/empty"), c.asksFolderDelete);

        const auto boxes = ui.Boxes();
        ASSERT_EQ(boxes.size() - before, size_t(c.asksFileDelete) + size_t(c.asksFolderDelete));
        for (size_t i = before; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].caption, u"Confirm Delete");
            EXPECT_EQ(boxes[i].type, kBoxYesNo | kBoxIconQuestion);
        }
        if (c.asksFileDelete) {
            EXPECT_EQ(boxes[before].text, u"Are you sure you want to delete '\\A\\f.txt'?");
        }
        if (c.asksFolderDelete) {
            // The folder's question is the last box whether or not the file's came before it:
            // second in mode 1, the only one in mode 5.
            EXPECT_EQ(boxes.back().text,
                      u"Are you sure you want to delete the folder '\\A\\empty'?");
        }

        // Yes deletes.
        for (const char16_t* path : {u"\\A\\f.txt", u"\\A\\empty"}) {
            // An entry whose mode did not ask is already gone, and Focus would fail the test for
            // it.
            if (IndexOf(path) < 0) continue;
            ui.Answer(kAnswerYes);
            Focus(path);
            Run(kCmdDelete);
        }
        EXPECT_FALSE(Exists("A/f.txt"));
        EXPECT_FALSE(Exists("A/empty"));
        ui.answers.clear();
    }
}

TEST_F(ConfirmationsTest, AFolderWithContentsIsStillAskedForAsATreeAfterTheFolderQuestion) {
    // Mode 5 asks about folders, so the single Yes below is used up by the folder question.
    deviceSource->confirmMode = 5;
    root.WriteFile("A/full/a.txt", "a");
    Enter(u"\\A\\");
    Focus(u"\\A\\full");
    ui.Answer(kAnswerYes);
    Run(kCmdDelete);
    // The folder is not empty, so the command posts kCmdDeleteTree instead of deleting. The
    // scripted screen only records the post; the test runs that command itself.
    EXPECT_EQ(ui.Posted(), (std::vector<int>{kCmdDeleteTree}));
    Run(kCmdDeleteTree);  // No to the tree question
    EXPECT_EQ(TempFolder::ReadFile(Host("A/full/a.txt")), "a");
    EXPECT_EQ(BoxCaptions(), (std::vector<std::u16string>{u"Confirm Delete", u"Confirm Delete"}));
}

TEST_F(ConfirmationsTest, OverwriteAsksOnlyWhenAnEntryHoldsTheDestination) {
    root.WriteFile("D/there.txt", "old");
    root.MakeFolder("D/sub");
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE(c.mode);
        deviceSource->confirmMode = c.mode;
        ui.boxes.clear();
        // Cancel: go on only where nothing was asked.
        EXPECT_EQ(ConfirmOverwrite(deviceSource, deviceSource, u"\\D\\there.txt", false),
                  !c.asksOverwrite);
        EXPECT_EQ(ConfirmOverwrite(deviceSource, deviceSource, u"\\D\\sub", true),
                  !c.asksOverwrite);
        // Nothing holds this destination, so even modes 1 and 3 go on without a box. That leaves
        // two boxes at most, for the file and the folder.
        EXPECT_TRUE(ConfirmOverwrite(deviceSource, deviceSource, u"\\D\\new.txt", false));
        ASSERT_EQ(ui.Boxes().size(), c.asksOverwrite ? 2u : 0u);
        if (c.asksOverwrite) {
            EXPECT_EQ(ui.Boxes()[0].caption, u"Confirm Overwrite");
            EXPECT_EQ(ui.Boxes()[0].text,
                      u"'\\D\\there.txt' already exists. Would you like to replace it?");
        }
        ui.Answer(kAnswerYes);
        EXPECT_TRUE(ConfirmOverwrite(deviceSource, deviceSource, u"\\D\\there.txt", false));
        // In a mode that does not ask, the Yes is still waiting. Left from mode 0, it would answer
        // mode 1's first question, where Cancel is expected.
        ui.answers.clear();
    }
    // Either side's mode asks: the view the command came from, or the side being written.
    FileSource other{};
    // Only the first side asks here, and one box shows that one side's mode is enough.
    other.confirmMode = 3;
    deviceSource->confirmMode = 0;
    ui.boxes.clear();
    EXPECT_FALSE(ConfirmOverwrite(&other, deviceSource, u"\\D\\there.txt", false));
    EXPECT_EQ(ui.Boxes().size(), 1u);
}

TEST_F(ConfirmationsTest, PasteOverAnExistingFileAsksAsTheModeSays) {
    root.WriteFile("A/f.txt", "new");
    root.WriteFile("B/keep.txt", "k");
    Enter(u"\\A\\");
    Focus(u"\\A\\f.txt");
    // Copied once for all the rounds: a paste leaves the copied entry in place for the next one.
    Run(kCmdCopy);
    Enter(u"\\B\\");
    for (const ModeCase& c : kModes) {
        for (bool exists : {false, true}) {
            for (int answer : {kAnswerYes, kAnswerCancel}) {
                SCOPED_TRACE(testing::Message()
                             << "mode " << c.mode << " exists " << exists << " answer " << answer);
                deviceSource->confirmMode = c.mode;
                if (exists)
                    root.WriteFile("B/f.txt", "old");
                else
                    unlink(Host("B/f.txt").c_str());
                // The file was just written or removed behind the program's back, so the folder is
                // listed again before the paste.
                Enter(u"\\B\\");
                ui.boxes.clear();
                ui.answers.clear();
                ui.Answer(answer);
                Run(kCmdPaste);
                // Of the 28 rounds only four ask: modes 1 and 3 with the file there, once for each
                // answer.
                const bool asked = exists && c.asksOverwrite;
                ASSERT_EQ(ui.Boxes().size(), asked ? 1u : 0u);
                if (asked) {
                    EXPECT_EQ(ui.Boxes()[0].caption, u"Confirm Overwrite");
                    EXPECT_EQ(ui.Boxes()[0].text,
                              u"'\\B\\f.txt' already exists. Would you like to replace it?");
                    EXPECT_EQ(ui.Boxes()[0].type, kBoxReplaceCancel | kBoxIconQuestion);
                }
                // Without a question the paste simply goes through. "old" survives in two rounds
                // only, modes 1 and 3 with the file there and Cancel.
                const bool replaced = !asked || answer == kAnswerYes;
                EXPECT_EQ(Read("B/f.txt"), replaced ? "new" : "old");
                EXPECT_EQ(Read("A/f.txt"), "new");
                // The rows are the same in each round, because B holds an f.txt whether it was
                // pasted, replaced or kept.
                EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"..", u"f", u"keep"}));
            }
        }
    }
    ui.answers.clear();
}

}  // namespace
