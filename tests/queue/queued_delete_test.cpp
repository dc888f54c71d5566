// Moves: the delete behind a copy runs only after that copy fully succeeded, on the side
// that carries the device marker at its start, and never through a symbolic link.
#include <unistd.h>

#include "fake_sides.h"
#include "platform/device_files.h"

namespace {

using fake::Exists;
using fake::WriteFile;

// Places as Names takes them; Records uses the kList constants instead.
constexpr int kSuccessful = 2, kFailed = 3;  // Queue places

using MoveTest = QueueFixture;

TEST_F(MoveTest, MovingADeviceFileDeletesItAfterTheUpload) {
    WriteFile(world.Device("m.txt"), "m");
    // One move becomes two operations, the copy and then a delete of its source, which is why two
    // records are expected below.
    queueSource->MoveFile(u"file://\\m.txt", u"/up/m.txt");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Exists(world.Server("up/m.txt")));
    EXPECT_FALSE(Exists(world.Device("m.txt")));
    std::vector<QueueOperation> done = Records(kListSuccessful);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1].kind, kOperationDelete);
    // A delete keeps its target in destinationPath and leaves sourcePath empty. The row name comes
    // from the destination, so the lists show the path that was to be deleted.
    EXPECT_EQ(done[1].destinationPath, u"file://\\m.txt");
    EXPECT_TRUE(done[1].sourcePath.empty());
}

TEST_F(MoveTest, AFailedCopyKeepsTheSourceAndReportsOnlyTheCopy) {
    WriteFile(world.Device("bad.txt"), "only copy");
    queueSource->MoveFile(u"file://\\bad.txt", u"/up/bad.txt");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(fake::ReadFile(world.Device("bad.txt")), "only copy");
    EXPECT_TRUE(world.Calls("DeviceDelete").empty());
    // The delete behind the failed copy is filed as failed too, after the copy and without having
    // run: the side saw no delete call.
    EXPECT_EQ(Names(kFailed), (std::vector<std::string>{"/up/bad.txt", "file://\\bad.txt"}));
    // Only the copy is reported, so the user hears of the cause once and not again for the delete
    // that was held back.
    ASSERT_EQ(world.RemoteReports().size(), 1u);
    EXPECT_EQ(world.RemoteReports()[0].operation, u"Copy File Error");
    EXPECT_TRUE(world.DeviceReports().empty());
}

TEST_F(MoveTest, MovingAFolderDeletesTheTreeButNotWhatALinkPointsTo) {
    WriteFile(world.Device("f/a.txt"), "a");
    WriteFile(world.Device("f/sub/b.txt"), "b");
    WriteFile(world.Device("outside/keep.txt"), "keep");
    // The link sits inside the tree that is moved and points to a folder outside it. A delete that
    // followed it would take keep.txt along.
    ASSERT_EQ(symlink(world.Device("outside").c_str(), world.Device("f/link").c_str()), 0);
    ASSERT_EQ(EnqueueMoveOperation(kOperationCopyFolder, u"file://\\f", u"/up/f"), 1);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Exists(world.Server("up/f/sub/b.txt")));
    // The folder can vanish only if everything in it went first, so this also shows that the link
    // itself was removed.
    EXPECT_FALSE(Exists(world.Device("f")));
    EXPECT_EQ(fake::ReadFile(world.Device("outside/keep.txt")), "keep");
    EXPECT_TRUE(Names(kFailed).empty());
}

TEST_F(MoveTest, AFolderCopyWithAFailedItemKeepsTheSourceFolder) {
    // The folder copy itself succeeds (a declined overwrite does not fail it), yet one file
    // was not copied: deleting the source would lose it.
    WriteFile(world.Device("f/a.txt"), "a");
    WriteFile(world.Device("f/declined.txt"), "d");
    EnqueueMoveOperation(kOperationCopyFolder, u"file://\\f", u"/up/f");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Exists(world.Device("f/declined.txt")));
    // This file was copied, yet it stays as well: one failed item holds back the delete of the
    // whole folder.
    EXPECT_TRUE(Exists(world.Device("f/a.txt")));
    // The folder copy is listed as successful, so its state alone cannot allow the delete; the
    // results of its items have to count too.
    EXPECT_EQ(Names(kSuccessful), (std::vector<std::string>{"/up/f/a.txt", "/up/f"}));
    EXPECT_EQ(Names(kFailed), (std::vector<std::string>{"/up/f/declined.txt", "file://\\f"}));
}

TEST_F(MoveTest, TheDeviceTreeDeleteHoldsWithThePlatformsOwnFileCalls) {
    std::string error;
    // The root is set to the fake device's folder, so paths given to the real calls reach the same
    // files that world.Device names.
    ASSERT_TRUE(SetDeviceRoot(world.root + "/device", &error)) << error;
    // From here on the fake's slots are replaced by the platform's calls, so links and hidden
    // files are handled as on a real device. Each lambda turns the result into the 1 or 0 a slot
    // answers.
    fake::deviceSide.slots.DeleteFile = [](const char16_t* p) {
        return DeviceDeleteFile(p) ? 1 : 0;
    };
    fake::deviceSide.slots.RemoveFolder = [](const char16_t* p) {
        return DeviceRemoveFolder(p) ? 1 : 0;
    };
    fake::deviceSide.slots.GetAttributes = [](const char16_t* p, int, FindData* d) {
        return DeviceGetAttributes(p, d) ? 1 : 0;
    };
    fake::deviceSide.slots.FindFirst = [](const char16_t* p, FindData* d) {
        // The handle starts out invalid, so a failed search hands back the value that means no
        // enumeration, and the result itself can be dropped.
        FindHandle h = kInvalidFindHandle;
        (void)DeviceFindFirst(p, d, &h);
        return h;
    };
    fake::deviceSide.slots.FindNext = [](FindHandle h, FindData* d) {
        return DeviceFindNext(h, d) ? 1 : 0;
    };
    fake::deviceSide.slots.FindClose = [](FindHandle h) { return DeviceFindClose(h) ? 1 : 0; };

    // The listing must include dot files: one left behind would keep its folder from being
    // removed.
    WriteFile(world.Device("f/.hidden"), "h");
    WriteFile(world.Device("f/sub/deeper/b.txt"), "b");
    WriteFile(world.Device("outside/keep.txt"), "keep");
    ASSERT_EQ(symlink(world.Device("outside").c_str(), world.Device("f/sub/link").c_str()), 0);
    // The second link points to a file and the first to a folder, because a tree delete could go
    // wrong on either in its own way.
    ASSERT_EQ(
        symlink(world.Device("outside/keep.txt").c_str(), world.Device("f/file-link").c_str()), 0);
    EnqueueMoveOperation(kOperationCopyFolder, u"file://\\f", u"/up/f");
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(Exists(world.Device("f")));
    EXPECT_EQ(fake::ReadFile(world.Device("outside/keep.txt")), "keep");
    EXPECT_TRUE(Names(kFailed).empty());
}

TEST_F(MoveTest, MovingFromTheServerDeletesOnTheServer) {
    WriteFile(world.Server("pub/x.txt"), "x");
    WriteFile(world.Server("pub/d/a.txt"), "a");
    WriteFile(world.Server("pub/d/sub/b.txt"), "b");
    WriteFile(world.Server("keep/k.txt"), "k");
    ASSERT_EQ(symlink(world.Server("keep").c_str(), world.Server("pub/d/link").c_str()), 0);
    queueSource->MoveFile(u"/pub/x.txt", u"file://\\x.txt");
    // The source ends in a slash, which must not keep the delete from finding the folder pub/d.
    EnqueueMoveOperation(kOperationCopyFolder, u"/pub/d/", u"file://\\d");
    ASSERT_TRUE(Settle());

    EXPECT_EQ(fake::ReadFile(world.Device("x.txt")), "x");
    EXPECT_TRUE(Exists(world.Device("d/sub/b.txt")));
    EXPECT_FALSE(Exists(world.Server("pub/x.txt")));
    EXPECT_FALSE(Exists(world.Server("pub/d")));
    EXPECT_TRUE(Exists(world.Server("keep/k.txt")));  // the link went, not its target
    // Both sources lie on the server, so no delete may reach the device, even though the device
    // was the target of the copies.
    EXPECT_TRUE(world.Calls("DeviceDelete").empty());
    EXPECT_TRUE(Names(kFailed).empty());
}

TEST_F(MoveTest, OnlyALeadingMarkerMeansTheDevice) {
    WriteFile(world.Server("a/file:/b"), "server");
    // This file is the bait: if a marker in the middle of a path counted, the delete would go to
    // the device and remove it.
    WriteFile(world.Device("b"), "device");
    queueSource->DeleteFile(u"/a/file://b");
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(Exists(world.Server("a/file:/b")));
    EXPECT_EQ(fake::ReadFile(world.Device("b")), "device");
}

TEST_F(MoveTest, AFailedDeleteIsReportedByItsSide) {
    struct Case {
        const char16_t* path;
        bool device;
    };
    for (Case c : {Case{u"file://\\missing.txt", true}, Case{u"/missing.txt", false}}) {
        queueSource->DeleteFile(c.path);
        ASSERT_TRUE(Settle());
        std::vector<fake::Report> reports =
            c.device ? world.DeviceReports() : world.RemoteReports();
        // Each side keeps its own reports, so one is expected in both rounds; a report sent to the
        // wrong side would leave this list empty.
        ASSERT_EQ(reports.size(), 1u) << fake::Narrow(c.path);
        EXPECT_EQ(reports[0].operation, u"Delete Error");
        EXPECT_NE(reports[0].thread, std::this_thread::get_id());
    }
    // The failed list is shared by both sides and not cleared between the rounds, so it holds both
    // deletes.
    EXPECT_EQ(Names(kFailed).size(), 2u);
}

TEST_F(MoveTest, TheRootOfASideIsNeverDeleted) {
    WriteFile(world.Device("keep.txt"), "k");
    WriteFile(world.Server("keep.txt"), "k");
    // With the marker taken off, only the root is left, just as in the server path "/". Both are
    // refused and filed as failed, and the files directly beneath stay.
    queueSource->DeleteFile(u"file://\\");
    queueSource->DeleteFile(u"/");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Exists(world.Device("keep.txt")));
    EXPECT_TRUE(Exists(world.Server("keep.txt")));
    EXPECT_EQ(Names(kFailed).size(), 2u);
}

}  // namespace
