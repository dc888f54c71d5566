// Copy To, Move To, Paste and Put From Device between the Device source and a real FTP
// server (pyftpdlib on 127.0.0.1), through the real queue and Remote source.
#include <unistd.h>

#include "browser/browser_commands.h"
#include "browser/listing_model.h"
#include "device/device_filters.h"
#include "device/device_source.h"
#include "queue/queue_source.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/test_dialogs.h"

namespace {

constexpr int kEditUnits = 1024;  // the rename edit's room

// The row that the provider set in SetUp reports as focused, or -1 when Focus found none. It lives
// outside the fixture because the provider's lambda captures nothing.
int remoteFocus = -1;

// Runs browser commands against two views, the device's temporary folder and a folder on the
// server. A test usually goes View, Focus, Run, Drain and then reads the real files on both sides.
// Copy To and Move To send to the current folder of the other view's source, so tests set that
// folder as well as the view they show.
class RemoteCommandsTest : public RemoteFixture {
protected:
    void SetUp() override {
        RemoteFixture::SetUp();
        // TearDown still runs after a skipped or failed SetUp, so it has to cope with saved_ and
        // deviceOwned_ being null.
        if (IsSkipped() || HasFatalFailure()) return;
        saved_ = currentSource.load();
        deviceOwned_ = std::make_unique<DeviceSource>(Dialogs());
        remoteFocus = -1;
        SetFocusedRowProvider([] { return remoteFocus; });
        ResetImageList();
        SetRememberedPath(u"");
        // Starts with "/" and has no "/" at its end; tests add one when they mean the folder
        // itself.
        area_ = Area();
        remoteSource->SetCurrentFolder(W(area_ + "/").c_str());
    }
    void TearDown() override {
        // Listings have to end first: one still running could be using the Device source that is
        // destroyed below, or the currentSource that is about to change.
        WaitForListingsToEnd();
        if (saved_) currentSource = saved_;
        SetFocusedRowProvider(nullptr);
        deviceOwned_.reset();
        UnloadDeviceFilters();
        RemoteFixture::TearDown();
    }

    // Waits for listings only. Transfers that the command has queued may still be running when
    // this returns, so a test calls Drain before it looks at their results.
    void Run(int command) {
        EXPECT_TRUE(RunBrowserCommand(command, Dialogs())) << command;
        WaitForListingsToEnd();
    }
    // Shows folder in the view of source.
    void View(FileSource* source, const std::u16string& folder) {
        currentSource = source;
        source->SetCurrentFolder(folder.c_str());
        // The listing reads the folder set just above, so the source and its folder must be in
        // place before the request.
        RequestListing(currentSource.load());
        WaitForListingsToEnd();
    }
    // Finds a row by its full path, so the folder must have been listed already. The rows are held
    // under their lock during the search, and the old focus is dropped first so that a missing
    // path fails here instead of leaving an earlier row focused.
    void Focus(const std::u16string& path) {
        std::lock_guard<std::mutex> lock(RowsLock());
        remoteFocus = -1;
        // Folders and files share one run of row numbers, so with 2 folders and 3 files the rows
        // are 0 to 4.
        for (int i = 0; i < FolderCount() + FileCount(); ++i)
            if (RowAt(i)->path == path) remoteFocus = i;
        ASSERT_GE(remoteFocus, 0) << Narrow(path.c_str());
    }
    void Drain() { ASSERT_TRUE(WaitForQueueIdle(60000)); }
    bool OnDevice(const std::string& relative) const {
        return Exists(device_.path() + "/" + relative);
    }
    bool OnServer(const std::string& serverPath) const {
        return Exists(server_->root() + serverPath);
    }
    // Both ends must match on the same line; a source from one line and a destination from another
    // do not count.
    static bool Holds(const std::vector<QueueLine>& lines, const std::u16string& source,
                      const std::u16string& destination) {
        for (const QueueLine& line : lines)
            if (line.source == source && line.destination == destination) return true;
        return false;
    }

    std::string area_;
    // Stays null when SetUp stopped early, and TearDown then leaves currentSource alone.
    FileSource* saved_ = nullptr;
    std::unique_ptr<DeviceSource> deviceOwned_;
};

TEST_F(RemoteCommandsTest, CopyToRemoteAndBackCopiesFilesAndFolderTrees) {
    const std::string data = Bytes(70000);
    device_.WriteFile("up/data.bin", data);
    device_.WriteFile("up/README", "no extension");
    // "a." splits into the name "a" and an empty extension, just like "a", so a destination
    // rebuilt from those parts would lose the dot.
    device_.WriteFile("up/a.", "trailing dot");
    device_.WriteFile("up/tree/a.txt", "a");
    device_.WriteFile("up/tree/sub/b.txt", "b");
    device_.MakeFolder("down");

    // The uploads go to area_ because SetUp made it the Remote source's current folder.
    View(deviceSource, u"\\up\\");
    for (const char16_t* path : {u"\\up\\data.bin", u"\\up\\README", u"\\up\\a.", u"\\up\\tree"}) {
        Focus(path);
        Run(kCmdCopyTo);
    }
    Drain();
    const auto done = QueueList(kListSuccessful);
    // A name without an extension gets no trailing ".".
    EXPECT_TRUE(Holds(done, u"file://\\up\\README", W(area_ + "/README")));
    EXPECT_TRUE(Holds(done, u"file://\\up\\tree", W(area_ + "/tree")));
    EXPECT_TRUE(QueueList(kListFailed).empty());
    EXPECT_EQ(ServerFile(area_ + "/data.bin"), data);
    EXPECT_EQ(ServerFile(area_ + "/README"), "no extension");
    EXPECT_EQ(ServerFile(area_ + "/a."), "trailing dot");  // the dot is kept, not "a"
    EXPECT_EQ(ServerFile(area_ + "/tree/sub/b.txt"), "b");
    EXPECT_TRUE(OnDevice("up/data.bin"));  // a copy keeps its source

    // Only the destination is set here. The device folder needs no listing, since the rows to copy
    // are those of the Remote view.
    deviceSource->SetCurrentFolder(u"\\down\\");
    View(remoteSource, W(area_ + "/"));
    for (const char* name : {"/data.bin", "/tree"}) {
        Focus(W(area_ + name));
        Run(kCmdCopyTo);
    }
    Drain();
    // A download's source is listed with "\" separators, so the leading "/" of area_ is cut off
    // and replaced. The destination of an upload, checked earlier, keeps its "/".
    EXPECT_TRUE(Holds(QueueList(kListSuccessful), W("\\" + area_.substr(1) + "\\data.bin"),
                      u"file://\\down\\data.bin"));
    EXPECT_EQ(DeviceFile("down/data.bin"), data);
    EXPECT_EQ(DeviceFile("down/tree/a.txt"), "a");
    EXPECT_EQ(DeviceFile("down/tree/sub/b.txt"), "b");
    EXPECT_TRUE(ui_.Boxes().empty());

    Run(kCmdClear);
    EXPECT_TRUE(QueueList(kListSuccessful).empty());
}

TEST_F(RemoteCommandsTest, MoveToDeletesOnlyAfterTheCopySucceeded) {
    device_.WriteFile("mv/keep.txt", "keep");
    device_.WriteFile("mv/go.txt", "go");
    device_.WriteFile("mv/dir/x.txt", "x");
    View(deviceSource, u"\\mv\\");

    // The server folder is missing: the copy fails, and the source stays.
    remoteSource->SetCurrentFolder(W(area_ + "/missing/").c_str());
    Focus(u"\\mv\\keep.txt");
    Run(kCmdMoveTo);
    Drain();
    EXPECT_EQ(DeviceFile("mv/keep.txt"), "keep");
    // The error box shows that the copy was tried and failed, so the file was not kept merely
    // because nothing ran.
    ASSERT_FALSE(ui_.Boxes().empty());
    EXPECT_EQ(ui_.Boxes()[0].caption, u"Ftp Error");

    remoteSource->SetCurrentFolder(W(area_ + "/").c_str());
    Focus(u"\\mv\\go.txt");
    Run(kCmdMoveTo);
    Drain();
    EXPECT_EQ(ServerFile(area_ + "/go.txt"), "go");
    // The source is removed only once its queued copy is done, so this holds after Drain and not
    // necessarily right after Run.
    EXPECT_FALSE(OnDevice("mv/go.txt"));

    // A folder with contents is confirmed first; No queues nothing at all.
    const size_t boxes = ui_.Boxes().size();
    Focus(u"\\mv\\dir");
    // No answer has been scripted, and the box then counts as answered with No.
    Run(kCmdMoveTo);
    ASSERT_EQ(ui_.Boxes().size(), boxes + 1);
    EXPECT_EQ(ui_.Boxes().back().caption, u"Confirm Delete");
    Drain();
    EXPECT_FALSE(OnServer(area_ + "/dir"));
    EXPECT_TRUE(OnDevice("mv/dir/x.txt"));

    ui_.Answer(kAnswerYes);
    // The refused move left the focus on the same row, so the command can simply be run again.
    Run(kCmdMoveTo);
    Drain();
    EXPECT_EQ(ServerFile(area_ + "/dir/x.txt"), "x");
    EXPECT_FALSE(OnDevice("mv/dir"));
}

TEST_F(RemoteCommandsTest, PasteCopiesOnTheServerMovesAfterCutAndTransfersAcrossViews) {
    Put(area_ + "/src/f.txt", "f");
    Put(area_ + "/src/g.txt", "g");
    Mkdir(area_ + "/dst");
    device_.WriteFile("x/up.txt", "up");
    const std::u16string src = W(area_ + "/src/");
    const std::u16string dst = W(area_ + "/dst/");

    // Cut, then Copy of another entry, then Paste: a copy, not a move.
    View(remoteSource, src);
    Focus(src + u"g.txt");
    // The Copy below replaces both the entry and the wish to move it. If the cut were still in
    // force, the paste would take f.txt away from src, or move g.txt.
    Run(kCmdCut);
    Focus(src + u"f.txt");
    Run(kCmdCopy);
    View(remoteSource, dst);
    Run(kCmdPaste);
    Drain();
    EXPECT_EQ(ServerFile(area_ + "/dst/f.txt"), "f");
    EXPECT_EQ(ServerFile(area_ + "/src/f.txt"), "f");
    EXPECT_TRUE(OnServer(area_ + "/src/g.txt"));

    View(remoteSource, src);
    Focus(src + u"g.txt");
    Run(kCmdCut);
    View(remoteSource, dst);
    Run(kCmdPaste);
    // Checked without Drain: a move within the server is complete when the command returns, unlike
    // the queued copy above.
    EXPECT_EQ(ServerFile(area_ + "/dst/g.txt"), "g");
    EXPECT_FALSE(OnServer(area_ + "/src/g.txt"));

    // A moved empty folder, whose attributes a server cannot give, is listed selected.
    Mkdir(area_ + "/src/empty");
    View(remoteSource, src);
    Focus(src + u"empty");
    Run(kCmdCut);
    View(remoteSource, dst);
    // Earlier commands may have beeped, so only a change in the count matters.
    const size_t beeps = ui_.beeps.size();
    Run(kCmdPaste);
    EXPECT_TRUE(OnServer(area_ + "/dst/empty"));
    EXPECT_EQ(ui_.beeps.size(), beeps);
    Focus(dst + u"empty");
    // Focus has just looked up the row of the pasted folder, so this compares the selection with
    // its place in the new listing.
    EXPECT_EQ(ui_.selectedRow, remoteFocus);

    // Copied in one view, pasted in the other: an upload and a download.
    View(deviceSource, u"\\x\\");
    Focus(u"\\x\\up.txt");
    Run(kCmdCopy);
    View(remoteSource, dst);
    Run(kCmdPaste);
    Focus(dst + u"f.txt");
    Run(kCmdCopy);
    View(deviceSource, u"\\x\\");
    Run(kCmdPaste);
    // One wait covers both the upload and the download, since they go through the same queue.
    Drain();
    EXPECT_EQ(ServerFile(area_ + "/dst/up.txt"), "up");
    EXPECT_EQ(DeviceFile("x/f.txt"), "f");
    EXPECT_EQ(DeviceFile("x/up.txt"), "up");
    EXPECT_TRUE(ui_.Boxes().empty());
}

TEST_F(RemoteCommandsTest, PutFromDeviceUploadsTheChosenFile) {
    device_.WriteFile("pick/one.txt", "1");
    device_.WriteFile("pick/two.txt", "2");
    View(remoteSource, W(area_ + "/"));

    ui_.chosenFile = u"\\pick\\one.txt";  // no dialog hook: the screen's file chooser
    Run(kCmdPutFromDevice);

    // Static because the hook's lambda captures nothing and can only pass on what it was given
    // this way.
    static std::u16string title, filter;
    static uint32_t flags = 0;
    Dialogs().chooseUploadFile = [](const char16_t* t, const char16_t* f, uint32_t fl,
                                    char16_t* buffer, int capacity) {
        title = t;
        filter = f;
        flags = fl;
        WideCopy(buffer, u"\\pick\\two.txt", capacity);
        return 1;
    };
    Run(kCmdPutFromDevice);
    // Without the hook the screen's chooser is used again. Its chosenFile is still one.txt, and
    // the overwrite check below relies on that.
    Dialogs().chooseUploadFile = nullptr;
    Drain();
    EXPECT_EQ(title, u"Select file to Upload");
    EXPECT_EQ(filter, u"Any File");
    EXPECT_EQ(flags, 0x1800u);
    EXPECT_EQ(ServerFile(area_ + "/one.txt"), "1");
    EXPECT_EQ(ServerFile(area_ + "/two.txt"), "2");
    EXPECT_TRUE(ui_.Boxes().empty());

    // Onto a file the server has, with "Overwrite" chosen: asked first, and No keeps it.
    remoteSource->confirmMode = 3;
    device_.WriteFile("pick/one.txt", "newer");
    Run(kCmdPutFromDevice);
    Drain();
    // No answer is scripted, so the question counts as refused and the server keeps "1" instead of
    // "newer".
    ASSERT_EQ(ui_.Boxes().size(), 1u);
    EXPECT_EQ(ui_.Boxes()[0].caption, u"Confirm Overwrite");
    EXPECT_EQ(ServerFile(area_ + "/one.txt"), "1");
}

TEST_F(RemoteCommandsTest, ServerFoldersAreMadeRenamedAndDeletedWithTheirContents) {
    Put(area_ + "/full/a.txt", "a");
    Put(area_ + "/full/sub/b.txt", "b");
    const std::u16string folder = W(area_ + "/");
    View(remoteSource, folder);

    // The new folder is selected (a server gives no attributes of an empty folder, so the
    // listing shows it rather than a row added at once).
    Run(kCmdNewFolder);
    EXPECT_TRUE(OnServer(area_ + "/New Folder"));
    Focus(folder + u"New Folder");
    ASSERT_EQ(ui_.selectedRow, remoteFocus);
    char16_t edit[kEditUnits];
    int start = 0, end = 0;
    // The result 1 means that editing may begin, with the row's present name already in the
    // buffer.
    ASSERT_EQ(
        BeginRenameEdit(currentSource.load(), ui_.selectedRow, edit, kEditUnits, &start, &end), 1);
    EXPECT_EQ(std::u16string(edit), u"New Folder");
    EndRenameEdit(currentSource.load(), ui_.selectedRow, u"named");
    // The rename is followed by a new listing, and it has to end before the rows are used again.
    WaitForListingsToEnd();
    EXPECT_TRUE(OnServer(area_ + "/named"));
    EXPECT_FALSE(OnServer(area_ + "/New Folder"));

    // A server would replace an existing entry on rename: the program never asks it to.
    Put(area_ + "/mine.txt", "mine");
    Put(area_ + "/taken.txt", "taken");
    // The two files were put on the server behind the browser's back, so the folder must be listed
    // again before Focus can find them.
    View(remoteSource, folder);
    Focus(folder + u"mine.txt");
    ASSERT_EQ(BeginRenameEdit(currentSource.load(), remoteFocus, edit, kEditUnits, &start, &end),
              1);
    EndRenameEdit(currentSource.load(), remoteFocus, u"taken.txt");
    ASSERT_EQ(ui_.Boxes().size(), 1u);
    EXPECT_EQ(ui_.Boxes()[0].caption, u"File System Error");
    // 183 is the Windows code for a name that already exists. Both files must keep their contents,
    // which shows that neither was replaced.
    EXPECT_NE(ui_.Boxes()[0].text.find(u"Rename Error (183)"), std::u16string::npos);
    EXPECT_EQ(ServerFile(area_ + "/mine.txt"), "mine");
    EXPECT_EQ(ServerFile(area_ + "/taken.txt"), "taken");

    Focus(folder + u"full");
    Run(kCmdDelete);
    ui_.Answer(kAnswerYes);
    Run(kCmdDeleteTree);
    EXPECT_FALSE(OnServer(area_ + "/full"));
    // A neighbour in the same folder survives, so the delete reached only the focused tree.
    EXPECT_TRUE(OnServer(area_ + "/named"));

    // Move To Device of a server folder with contents: asked first, removed after the copy.
    Put(area_ + "/tree/c.txt", "c");
    device_.MakeFolder("in");
    deviceSource->SetCurrentFolder(u"\\in\\");
    View(remoteSource, folder);
    Focus(folder + u"tree");
    ui_.Answer(kAnswerYes);
    Run(kCmdMoveTo);
    Drain();
    EXPECT_EQ(DeviceFile("in/tree/c.txt"), "c");
    EXPECT_FALSE(OnServer(area_ + "/tree"));
    std::vector<std::u16string> captions;
    for (const ScriptedBox& box : ui_.Boxes()) captions.push_back(box.caption);
    // Three boxes in the whole test: the refused rename, the deletion of "full" and the move of
    // "tree". Making and renaming the new folder asked nothing.
    EXPECT_EQ(captions, (std::vector<std::u16string>{u"File System Error", u"Confirm Delete",
                                                     u"Confirm Delete"}));
}

TEST_F(RemoteCommandsTest, CopyToAsksBeforeReplacingAnEntryWhenTheModeSaysSo) {
    Put(area_ + "/notes.txt", "server copy");
    device_.WriteFile("down/notes.txt", "local edits");
    deviceSource->SetCurrentFolder(u"\\down\\");
    View(remoteSource, W(area_ + "/"));

    // The default mode replaces without a question.
    Focus(W(area_ + "/notes.txt"));
    Run(kCmdCopyTo);
    Drain();
    EXPECT_EQ(DeviceFile("down/notes.txt"), "server copy");
    EXPECT_TRUE(ui_.Boxes().empty());

    // "Overwrite": No keeps the device file and queues nothing; Yes replaces it.
    device_.WriteFile("down/notes.txt", "local edits");
    remoteSource->confirmMode = 3;
    // The focus is still on notes.txt from the first copy, here and in the run after the Yes.
    Run(kCmdCopyTo);
    Drain();
    ASSERT_EQ(ui_.Boxes().size(), 1u);
    EXPECT_EQ(ui_.Boxes()[0].caption, u"Confirm Overwrite");
    EXPECT_EQ(DeviceFile("down/notes.txt"), "local edits");
    ui_.Answer(kAnswerYes);
    Run(kCmdCopyTo);
    Drain();
    EXPECT_EQ(DeviceFile("down/notes.txt"), "server copy");

    // An upload onto an existing server file asks as well, by the Device view's own mode.
    remoteSource->confirmMode = 0;
    deviceSource->confirmMode = 1;
    device_.WriteFile("down/notes.txt", "newer");
    View(deviceSource, u"\\down\\");
    remoteSource->SetCurrentFolder(W(area_ + "/").c_str());
    Focus(u"\\down\\notes.txt");
    Run(kCmdMoveTo);
    Drain();
    // The third box: one was refused and one accepted for the downloads, and this one, with no
    // answer scripted, counts as No.
    ASSERT_EQ(ui_.Boxes().size(), 3u);
    EXPECT_EQ(ui_.Boxes()[2].caption, u"Confirm Overwrite");
    EXPECT_EQ(ServerFile(area_ + "/notes.txt"), "server copy");
    EXPECT_TRUE(OnDevice("down/notes.txt"));  // the move went no further

    // A paste from the other view asks the same before its queued copy replaces a file.
    Run(kCmdCopy);  // the device's notes.txt
    View(remoteSource, W(area_ + "/"));
    // The view now shown has mode 0, so the question comes from the mode of the Device source,
    // where the file was copied.
    Run(kCmdPaste);
    Drain();
    ASSERT_EQ(ui_.Boxes().size(), 4u);
    EXPECT_EQ(ui_.Boxes()[3].caption, u"Confirm Overwrite");
    EXPECT_EQ(ServerFile(area_ + "/notes.txt"), "server copy");
}

TEST_F(RemoteCommandsTest, PasteAcrossViewsAsksAsTheModeSays) {
    struct ModeCase {
        int32_t mode;
        bool asks;
    };
    // Only modes 1 and 3 ask before a queued paste replaces a file. With both directions, the
    // target present or missing, and two answers, the table gives 48 pastes.
    const ModeCase modes[] = {{0, false}, {1, true}, {2, false}, {3, true}, {4, false}, {5, false}};
    device_.WriteFile("d/up.txt", "new up");
    Put(area_ + "/down.txt", "new down");
    const std::u16string folder = W(area_ + "/");
    for (bool toServer : {true, false}) {
        // Copied in one view, pasted in the other over its "old" file.
        if (toServer) {
            View(deviceSource, u"\\d\\");
            Focus(u"\\d\\up.txt");
        } else {
            View(remoteSource, folder);
            Focus(folder + u"down.txt");
        }
        // Copied once for each direction and pasted 24 times, so a paste must leave a copied entry
        // ready for the next one.
        Run(kCmdCopy);
        const std::string name = toServer ? "up.txt" : "down.txt";
        // The real file behind the paste's destination, used both to remove it and to read the
        // result.
        const std::string there =
            toServer ? server_->root() + area_ + "/up.txt" : device_.path() + "/d/down.txt";
        for (const ModeCase& c : modes) {
            for (bool exists : {false, true}) {
                for (int answer : {kAnswerYes, kAnswerCancel}) {
                    SCOPED_TRACE(testing::Message() << name << " mode " << c.mode << " exists "
                                                    << exists << " answer " << answer);
                    // Both sources get the same mode, so a case does not depend on whose mode the
                    // paste follows.
                    deviceSource->confirmMode = c.mode;
                    remoteSource->confirmMode = c.mode;
                    if (exists && toServer)
                        Put(area_ + "/up.txt", "old");
                    else if (exists)
                        device_.WriteFile("d/down.txt", "old");
                    else
                        unlink(there.c_str());
                    View(toServer ? remoteSource : deviceSource, toServer ? folder : u"\\d\\");
                    ui_.boxes.clear();
                    // A round that asks nothing leaves its scripted answer unused, and the next
                    // question would take that one instead of its own.
                    ui_.answers.clear();
                    ui_.Answer(answer);
                    Run(kCmdPaste);
                    Drain();
                    const bool asked = exists && c.asks;
                    ASSERT_EQ(ui_.Boxes().size(), asked ? 1u : 0u);
                    if (asked) {
                        EXPECT_EQ(ui_.Boxes()[0].caption, u"Confirm Overwrite");
                        EXPECT_EQ(ui_.Boxes()[0].type, kBoxReplaceCancel | kBoxIconQuestion);
                    }
                    // In mode 1 with Cancel, an existing target is asked about and stays "old". A
                    // missing one raises no question, so the new text arrives although Cancel was
                    // scripted.
                    const bool replaced = !asked || answer == kAnswerYes;
                    EXPECT_EQ(TempFolder::ReadFile(there),
                              replaced ? (toServer ? "new up" : "new down") : "old");
                }
            }
        }
    }
    // The last round has mode 5, which does not ask, so its answer is still waiting.
    ui_.answers.clear();
}

TEST_F(RemoteCommandsTest, CutPasteOntoATakenServerNameAsksThenReplaces) {
    Mkdir(area_ + "/src");
    Mkdir(area_ + "/dst");
    const std::u16string src = W(area_ + "/src/");
    const std::u16string dst = W(area_ + "/dst/");
    remoteSource->confirmMode = 1;  // asks before any overwrite
    for (int answer : {kAnswerCancel, kAnswerYes}) {
        SCOPED_TRACE(answer);
        // Both files are written again in each round, because the Yes round takes the source away
        // and replaces the target.
        Put(area_ + "/src/m.txt", "moved");
        Put(area_ + "/dst/m.txt", "old");
        View(remoteSource, src);
        Focus(src + u"m.txt");
        Run(kCmdCut);
        View(remoteSource, dst);
        ui_.boxes.clear();
        ui_.answers.clear();
        ui_.Answer(answer);
        Run(kCmdPaste);
        Drain();
        ASSERT_EQ(ui_.Boxes().size(), 1u);
        EXPECT_EQ(ui_.Boxes()[0].caption, u"Confirm Overwrite");
        const bool replaced = answer == kAnswerYes;
        EXPECT_EQ(ServerFile(area_ + "/dst/m.txt"), replaced ? "moved" : "old");
        // The source must be gone exactly when the target was replaced; a cancelled move may not
        // lose the only copy of "moved".
        EXPECT_EQ(OnServer(area_ + "/src/m.txt"), !replaced);
    }
    ui_.answers.clear();
}

TEST_F(RemoteCommandsTest, PasteIntoTheServerFoldersOwnFolderMakesNamedCopies) {
    Put(area_ + "/f.txt", "f");
    Put(area_ + "/f (copy).txt", "taken");
    const std::u16string folder = W(area_ + "/");
    View(remoteSource, folder);
    Focus(folder + u"f.txt");
    Run(kCmdCopy);
    // The view has not changed since the Copy, so the entry is pasted into its own folder. A new
    // name is made instead of asking to overwrite: "f (copy).txt" is taken, so the next one is "f
    // (copy 2).txt".
    Run(kCmdPaste);
    Drain();
    EXPECT_EQ(ServerFile(area_ + "/f (copy 2).txt"), "f");
    EXPECT_EQ(ServerFile(area_ + "/f (copy).txt"), "taken");
    EXPECT_EQ(ServerFile(area_ + "/f.txt"), "f");
    EXPECT_TRUE(ui_.Boxes().empty());
}

}  // namespace
