// The Queue source: its construction, its four places and the snapshots it lists.
#include "fake_sides.h"
#include "platform/device_files.h"
#include "platform/wide_text.h"
#include "queue/transfer_progress.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_sources.h"

namespace {

using QueueSourceTest = QueueFixture;

// The two fields are dirtied first, so the defaults checked after the rebuild must come from
// construction and not from values left over.
TEST_F(QueueSourceTest, BuildsTheQueueView) {
    queueSource->placeIndex = 3;
    queueSource->showParent = 1;
    RemakeQueueSource();
    EXPECT_EQ(queueSource->menuBarId, 503);
    EXPECT_EQ(queueSource->placeIndex, 0);
    EXPECT_EQ(queueSource->sortKey, 0);
    EXPECT_EQ(queueSource->ascending, 1);
    EXPECT_EQ(queueSource->saveFolder, 1);
    EXPECT_EQ(queueSource->showParent, 0);
    EXPECT_EQ(queueSource->showFiles, 0u);
    EXPECT_EQ(
        queueSource->ReportError(SourceResult::Failed(kErrorAccessDenied), u"Copy File Error"), 0);
    EXPECT_EQ(queueSource->GetErrorText(SourceResult::Failed(kErrorAccessDenied)), u"");

    const char* places[] = {"Pending Operations", "Active Operations", "Successful Operations",
                            "Failed Operations"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fake::Narrow(queueSource->GetPlace(i)), places[i]);
    // Indexes 4 and -1 lie one step outside the four places at either end, so GetPlace has to
    // check both bounds before it reads its table.
    EXPECT_EQ(queueSource->GetPlace(4), nullptr);
    EXPECT_EQ(queueSource->GetPlace(-1), nullptr);
    // The filter does not depend on the place: even index 9, which has no place, gets "*", where
    // GetPlace would answer null.
    EXPECT_EQ(fake::Narrow(queueSource->GetPlaceFilter(9)), "*");

    EXPECT_EQ(queueSource->GetCurrentFolder(), u"Queue");
}

TEST_F(QueueSourceTest, SlotsThatDoNoWorkAnswerAsTheBrowserExpects) {
    FindData data{};
    EXPECT_EQ(queueSource->RemoveFolder(u"/x"), 0);
    EXPECT_EQ(queueSource->GetAttributes(u"/x", 0, &data), 0);
    EXPECT_EQ(queueSource->CreateFolder(u"/x", nullptr), 0);
    EXPECT_EQ(queueSource->SetCurrentFolder(u"\\"), 0);
    EXPECT_EQ(queueSource->DeletePlace(0), 0);
    EXPECT_EQ(queueSource->LoadPlaces(), 1);
    EXPECT_EQ(queueSource->SavePlaces(), 1);
    EXPECT_EQ(queueSource->EditPlace(0), 1);
    EXPECT_EQ(queueSource->ShowOptions(nullptr), 1);
    EXPECT_EQ(queueSource->LoadOptions(), 1);
    // An empty call log shows that the slots above answered by themselves and passed nothing on to
    // a fake side.
    EXPECT_TRUE(world.calls.empty());
}

TEST_F(QueueSourceTest, EmptyListsAndUnknownPlacesGiveNoEnumeration) {
    FindData data{};
    // Places 0 to 3 exist but hold no records, while 4 and -1 name no list. Both cases give the
    // same invalid handle, so a caller need not tell them apart.
    for (int place : {0, 1, 2, 3, 4, -1}) {
        queueSource->placeIndex = place;
        EXPECT_EQ(queueSource->FindFirst(u"*", &data), kInvalidFindHandle) << place;
    }
}

TEST_F(QueueSourceTest, ARowIsTheOperationsDestinationWithItsTimes) {
    // Filing straight into the failed list keeps the worker out of it, so the record cannot change
    // between the listing and the comparison below.
    EnqueueOperation(kOperationCopyFile, u"file://\\a.txt", u"/up/a.txt", kListFailed);
    queueSource->placeIndex = 3;
    FindData row{};
    // The pattern matches no row name, yet the row comes back: the place chosen in placeIndex
    // selects the rows, not the pattern.
    FindHandle handle = queueSource->FindFirst(u"ignored", &row);
    ASSERT_NE(handle, kInvalidFindHandle);
    QueueOperation op = Records(kListFailed)[0];
    EXPECT_EQ(row.attributes, 0u);
    EXPECT_EQ(row.creationTime, op.queuedTime);
    // Access and write time both carry the start time; the queued time is found only in
    // creationTime.
    EXPECT_EQ(row.lastAccessTime, op.startedTime);
    EXPECT_EQ(row.lastWriteTime, op.startedTime);
    EXPECT_EQ(row.sizeLow, 0u);
    EXPECT_EQ(fake::Narrow(row.name), "/up/a.txt");
    // The end of a listing is a 0 with its own error code, which sets it apart from a refused
    // handle. The handle stays open after it and still has to be closed.
    const SourceResult end = queueSource->FindNext(handle, &row);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(end.error, kErrorNoMoreFiles);
    EXPECT_EQ(queueSource->FindClose(handle), 1);
}

TEST_F(QueueSourceTest, AListingKeepsItsSnapshotWhenTheListIsCleared) {
    for (const char16_t* name : {u"/up/1", u"/up/2", u"/up/3"})
        EnqueueOperation(kOperationCopyFile, u"file://\\x", name, kListSuccessful);
    queueSource->placeIndex = 2;
    FindData row{};
    FindHandle handle = queueSource->FindFirst(u"*", &row);
    ASSERT_NE(handle, kInvalidFindHandle);
    // The list is emptied between the first row and the second, so rows two and three can come
    // only from what FindFirst kept.
    ClearFinishedOperations();
    std::vector<std::string> names{fake::Narrow(row.name)};
    while (queueSource->FindNext(handle, &row)) names.push_back(fake::Narrow(row.name));
    queueSource->FindClose(handle);
    EXPECT_EQ(names, (std::vector<std::string>{"/up/1", "/up/2", "/up/3"}));
    // The live list is empty by now, which proves the three names were not read from it.
    EXPECT_TRUE(Names(2).empty());
}

// Handles are table keys: a closed handle, a made-up number or another source's handle is
// refused with "invalid handle" instead of being read as a snapshot.
TEST_F(QueueSourceTest, UnknownAndClosedHandlesAreRefused) {
    EnqueueOperation(kOperationCopyFile, u"file://\\x", u"/up/1", kListSuccessful);
    queueSource->placeIndex = 2;
    FindData row{};
    const FindHandle closed = queueSource->FindFirst(u"*", &row);
    ASSERT_NE(closed, kInvalidFindHandle);
    ASSERT_EQ(queueSource->FindClose(closed), 1);

    std::string error;
    TempFolder root;
    root.WriteFile("f.txt", "f");
    ASSERT_TRUE(SetDeviceRoot(root.path(), &error)) << error;
    // This handle is open and valid for the device, so a refusal must rest on whose table holds
    // it, not on whether it is open.
    FindHandle deviceHandle = kInvalidFindHandle;
    ASSERT_TRUE(DeviceFindFirst(u"\\*", &row, &deviceHandle));

    for (const FindHandle handle : {closed, deviceHandle, FindHandle{0x7777}, kInvalidFindHandle}) {
        const SourceResult next = queueSource->FindNext(handle, &row);
        EXPECT_EQ(next, 0) << handle;
        EXPECT_EQ(next.error, kErrorInvalidHandle) << handle;
        EXPECT_EQ(queueSource->FindClose(handle), 0) << handle;
    }
    // The device can still close its handle, so the refused FindClose above did not reach into the
    // other source's table.
    EXPECT_TRUE(DeviceFindClose(deviceHandle).ok());
    // The root is set for the whole process, so it goes back to "/" before the temporary folder
    // disappears and later tests run.
    EXPECT_TRUE(SetDeviceRoot("/", &error)) << error;
}

TEST_F(QueueSourceTest, RowsTakeTheirIconsFromTheDeviceWithoutOpeningAnything) {
    FileInfo info{};
    queueSource->GetFileInfo(u"/up/a.txt", 0, &info, kFileInfoSize, kInfoSystemIconIndex);
    ASSERT_EQ(world.infoFlags.size(), 1u);
    // The caller asked only for the icon index. The queue adds the flag that makes the lookup use
    // the given attributes, since a row's path need not exist on the device.
    EXPECT_EQ(world.infoFlags[0], kInfoSystemIconIndex | kInfoUseGivenAttributes);
}

// The operation that runs now carries its transfer's progress in front of its name, in
// Active Operations only; once it ended the name stands alone again.
TEST_F(QueueSourceTest, TheRunningOperationShowsItsProgress) {
    // The fake answers "big" for whatever path it gets, so any text around that name was added by
    // the queue source.
    fake::deviceSide.slots.GetFileInfo = [](const char16_t*, uint32_t, FileInfo* info, uint32_t,
                                            uint32_t) -> uintptr_t {
        info->displayName = u"big";
        return 1;
    };
    // GetFileInfo takes no place argument; it goes by placeIndex at the time of the call, so the
    // helper sets that first.
    auto shown = [](int place, const char16_t* path) {
        queueSource->placeIndex = place;
        FileInfo info{};
        queueSource->GetFileInfo(path, 0, &info, kFileInfoSize, kInfoDisplayName);
        return fake::Narrow(info.displayName.c_str());
    };
    fake::WriteFile(world.Device("big.bin"), "x");
    world.Block("big");
    EnqueueOperation(kOperationCopyFile, u"file://\\big.bin", u"/up/big.bin", kListPending);
    // The progress may be set only once the copy is held in the fake side; before that the
    // operation might still be pending.
    ASSERT_TRUE(world.WaitBlocked());
    // 1 MiB done out of 4 MiB gives the 25 % expected below.
    BeginTransferProgress(4 << 20);
    UpdateTransferProgress(1 << 20);

    // The path is the current folder "Queue" followed by the operation's destination
    // "/up/big.bin".
    const std::string active = shown(1, u"Queue/up/big.bin");
    // The rate depends on the clock, so only the text before it and the seven characters "/s] big"
    // at the end are compared.
    EXPECT_EQ(active.rfind("[25 %, 1.0 MiB of 4.0 MiB, ", 0), 0u) << active;
    EXPECT_EQ(active.substr(active.size() - 7), "/s] big") << active;
    // The same path in another place, then another path in the same place: both must match the
    // running operation before the progress is shown.
    EXPECT_EQ(shown(0, u"Queue/up/big.bin"), "big");
    EXPECT_EQ(shown(1, u"Queue/up/other.bin"), "big");

    world.Release();
    ASSERT_TRUE(WaitForQueueIdle(60000));
    EXPECT_EQ(shown(1, u"Queue/up/big.bin"), "big");
}

}  // namespace
