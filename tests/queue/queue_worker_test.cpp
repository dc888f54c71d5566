// The worker: order, states and times, failures, per-item records, Clear, shutdown, idle end.
#include <thread>

#include "fake_sides.h"

namespace {

using fake::Exists;
using fake::WriteFile;

// These are values for placeIndex, as ListPlace and Names take them. Records takes the kList
// constants instead, so the two sets must not be mixed up.
constexpr int kPending = 0, kActive = 1, kSuccessful = 2, kFailed = 3;  // Queue places

using WorkerTest = QueueFixture;

TEST_F(WorkerTest, RunsCopiesInOrderOfArrivalAndFilesThemWithTheirTimes) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(world.Device(name), name);
    // Holding the first copy freezes the queue in a known state: one operation active, two
    // pending. Without it all three could finish before the lists are read.
    world.Block("a.txt");
    uint64_t before = CurrentFileTime();
    queueSource->CopyFile(u"file://\\a.txt", u"/up/a.txt", 0);
    // The source does not exist, so this operation fails between two good ones and shows that a
    // failure does not stop those behind it.
    queueSource->CopyFolder(u"file://\\none", u"/up/none", 0, nullptr);  // fails, keeps its place
    queueSource->CopyFile(u"file://\\c.txt", u"/up/c.txt", 0);
    ASSERT_TRUE(world.WaitBlocked());

    // While the first runs: it is active, the others wait in order with no start time.
    EXPECT_EQ(Names(kActive), std::vector<std::string>{"/up/a.txt"});
    std::vector<FindData> pending = ListPlace(kPending);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(fake::Narrow(pending[0].name), "/up/none");
    EXPECT_EQ(fake::Narrow(pending[1].name), "/up/c.txt");
    // A start time of zero marks an operation the worker has not taken up, while its queued time
    // is already set.
    EXPECT_EQ(pending[0].lastWriteTime, 0u);
    EXPECT_GE(pending[0].creationTime, before);
    EXPECT_EQ(ListPlace(kActive)[0].lastWriteTime, Records(kListActive)[0].startedTime);
    EXPECT_EQ(Records(kListActive)[0].state, kOperationActive);

    // The release has to come before Settle, since the worker cannot go on while the fake side
    // holds its copy.
    world.Release();
    ASSERT_TRUE(Settle());
    uint64_t after = CurrentFileTime();

    std::vector<fake::Call> copies = world.Calls("CopyFile");
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].first, "file://\\a.txt");
    EXPECT_EQ(copies[1].first, "file://\\c.txt");
    // Both copies were queued with flag 0, yet the side receives 1: the worker passes a value of
    // its own, and the same holds for the folder copy.
    EXPECT_EQ(copies[0].flag, 1);
    EXPECT_EQ(world.Calls("CopyFolder").at(0).flag, 1);
    EXPECT_EQ(fake::ReadFile(world.Server("up/c.txt")), "c.txt");

    EXPECT_EQ(Names(kSuccessful), (std::vector<std::string>{"/up/a.txt", "/up/c.txt"}));
    EXPECT_EQ(Names(kFailed), std::vector<std::string>{"/up/none"});
    EXPECT_TRUE(Names(kPending).empty());
    EXPECT_TRUE(Names(kActive).empty());
    // The times must rise from before through queued, started and finished to after. Equal
    // neighbours are allowed, because two clock readings may fall on the same tick.
    for (int list : {kListSuccessful, kListFailed}) {
        for (const QueueOperation& op : Records(list)) {
            EXPECT_EQ(op.state, list == kListSuccessful ? kOperationSucceeded : kOperationFailed);
            EXPECT_LE(before, op.queuedTime);
            EXPECT_LE(op.queuedTime, op.startedTime);
            EXPECT_LE(op.startedTime, op.finishedTime);
            EXPECT_LE(op.finishedTime, after);
        }
    }
    // A finished row shows when the worker took it up.
    EXPECT_EQ(ListPlace(kSuccessful)[1].lastWriteTime, Records(kListSuccessful)[1].startedTime);
}

TEST_F(WorkerTest, TheWorkerRunsOneStepBelowTheCallersPriority) {
    // On Linux the nice value belongs to a thread, so the caller's thread id is asked for. A
    // higher value means a lower priority: a caller at 0 expects the worker at 1, and one at 19
    // expects 19, the highest there is.
    int own = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    WriteFile(world.Device("a.txt"), "a");
    queueSource->CopyFile(u"file://\\a.txt", u"/up/a.txt", 0);
    ASSERT_TRUE(Settle());
    // The worker's side writes copyNice on another thread, so it is read under the lock.
    std::lock_guard<std::mutex> guard(world.mutex);
    EXPECT_EQ(world.copyNice, std::min(own + 1, 19));
}

TEST_F(WorkerTest, FailedCopiesAreReportedFromTheWorkerThread) {
    // CopyFile and CopyFolder differ in their parameters. Lambdas without captures turn into plain
    // function pointers, which gives both one signature for the table.
    struct Case {
        SourceResult (*slot)(const char16_t*, const char16_t*, int);
        const char16_t* operation;
    };
    const Case cases[] = {{[](const char16_t* from, const char16_t* to, int flag) {
                               return queueSource->CopyFile(from, to, flag);
                           },
                           u"Copy File Error"},
                          {[](const char16_t* from, const char16_t* to, int flag) {
                               return queueSource->CopyFolder(from, to, flag, nullptr);
                           },
                           u"Copy Folder Error"}};
    for (const Case& c : cases) c.slot(u"file://\\missing", u"/up/missing", 0);
    ASSERT_TRUE(Settle());

    std::vector<fake::Report> reports = world.RemoteReports();
    ASSERT_EQ(reports.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Operations run in the order they were queued, so report i belongs to case i.
        EXPECT_EQ(reports[i].operation, cases[i].operation);
        // A thread id other than the test's own shows that the report was made while the worker
        // ran the copy, not while the caller queued it.
        EXPECT_NE(reports[i].thread, std::this_thread::get_id());
    }
    EXPECT_EQ(Names(kFailed).size(), 2u);
    EXPECT_TRUE(Names(kSuccessful).empty());
}

TEST_F(WorkerTest, TheWorkerFilesAFolderCopysItemsStraightIntoTheFinishedLists) {
    WriteFile(world.Device("f/a.txt"), "a");
    // The file exists, so its failure is staged by the fake side and does not come from a missing
    // source.
    WriteFile(world.Device("f/bad.txt"), "b");
    WriteFile(world.Device("f/c.txt"), "c");
    queueSource->CopyFolder(u"file://\\f", u"/up/f", 0, nullptr);
    ASSERT_TRUE(Settle());

    EXPECT_EQ(Names(kSuccessful), (std::vector<std::string>{"/up/f/a.txt", "/up/f/c.txt"}));
    // One queued folder copy leaves four records: two items that succeeded, one that failed, and
    // the folder itself. The folder comes last because its own result is known only after its
    // items.
    EXPECT_EQ(Names(kFailed), (std::vector<std::string>{"/up/f/bad.txt", "/up/f"}));
    std::vector<QueueOperation> failed = Records(kListFailed);
    EXPECT_EQ(failed[0].kind, kOperationCopyFile);
    EXPECT_EQ(failed[0].state, kOperationFailed);
    EXPECT_EQ(failed[1].kind, kOperationCopyFolder);
    // Two records failed but only one report was made, so a failed item adds a record without a
    // report of its own.
    EXPECT_EQ(world.RemoteReports().size(), 1u);
}

TEST_F(WorkerTest, RecordsFiledStraightIntoAFinishedListAreNeverRun) {
    // The counter runs on from earlier starts, so the test compares it with its value here and not
    // with zero.
    uint64_t starts = QueueWorkerStarts();
    ASSERT_EQ(EnqueueOperation(kOperationCopyFile, u"file://\\x", u"/up/x", kListSuccessful), 1);
    ASSERT_EQ(EnqueueOperation(kOperationCopyFile, u"file://\\y", u"/up/y", kListFailed), 1);
    EXPECT_EQ(Names(kSuccessful), std::vector<std::string>{"/up/x"});
    EXPECT_EQ(Names(kFailed), std::vector<std::string>{"/up/y"});
    EXPECT_EQ(Records(kListSuccessful)[0].state, kOperationSucceeded);
    EXPECT_EQ(QueueWorkerStarts(), starts);
    EXPECT_TRUE(world.Calls("CopyFile").empty());
}

TEST_F(WorkerTest, ClearDuringATransferKeepsTheRunningAndPendingOnes) {
    WriteFile(world.Device("a.txt"), "a");
    WriteFile(world.Device("b.txt"), "b");
    // One finished record goes into each finished list, so the clearing below has something to
    // remove from both.
    EnqueueOperation(kOperationCopyFile, u"file://\\old", u"/up/old", kListSuccessful);
    EnqueueOperation(kOperationCopyFile, u"file://\\old", u"/up/old", kListFailed);
    world.Block("a.txt");
    queueSource->CopyFile(u"file://\\a.txt", u"/up/a.txt", 0);
    queueSource->CopyFile(u"file://\\b.txt", u"/up/b.txt", 0);
    // Until the first copy is held, it could still be pending and the checks on the active and
    // pending lists would depend on timing.
    ASSERT_TRUE(world.WaitBlocked());

    EXPECT_EQ(ClearFinishedOperations(), 1);
    EXPECT_TRUE(Names(kSuccessful).empty());
    EXPECT_TRUE(Names(kFailed).empty());
    EXPECT_EQ(Names(kActive), std::vector<std::string>{"/up/a.txt"});
    EXPECT_EQ(Names(kPending), std::vector<std::string>{"/up/b.txt"});

    world.Release();
    ASSERT_TRUE(Settle());
    // The copy that ran through the clearing is still filed when it ends, and the pending one
    // still runs. The old records do not come back.
    EXPECT_EQ(Names(kSuccessful), (std::vector<std::string>{"/up/a.txt", "/up/b.txt"}));
}

TEST_F(WorkerTest, ShutdownDuringATransferWaitsForItAndDropsThePendingOnes) {
    WriteFile(world.Device("a.txt"), "a");
    world.Block("a.txt");
    queueSource->CopyFile(u"file://\\a.txt", u"/up/a.txt", 0);
    // This file is never created on the device, which does not matter: the operation is dropped
    // before the worker reaches it, as the single CopyFile call below confirms.
    queueSource->CopyFile(u"file://\\b.txt", u"/up/b.txt", 0);
    EnqueueOperation(kOperationCopyFile, u"file://\\old", u"/up/old", kListSuccessful);
    ASSERT_TRUE(world.WaitBlocked());

    // Shutdown waits for the running copy, and that copy waits for the release further down.
    // Called on this thread, it would hold up the very line that lets it finish.
    std::thread shutdown(ShutdownQueue);
    // The pending and finished records go at once; the running one is left to the worker.
    while (!Names(kPending).empty() || !Names(kSuccessful).empty()) std::this_thread::yield();
    EXPECT_EQ(Names(kActive), std::vector<std::string>{"/up/a.txt"});
    world.Release();
    shutdown.join();

    EXPECT_FALSE(QueueWorkerRunning());
    EXPECT_EQ(world.Calls("CopyFile").size(), 1u);
    // The running copy is filed after the lists were emptied, so it is the one record left; the
    // old one is gone.
    EXPECT_EQ(Names(kSuccessful), std::vector<std::string>{"/up/a.txt"});
}

TEST_F(WorkerTest, ShutdownDoesNotWaitForEverOnAStuckTransfer) {
    QueueTiming timing;
    // A limit of 10 ms makes the wait run out while the copy is still held, so the test need not
    // sit through a longer one.
    timing.shutdownWaitMs = 10;
    SetQueueTiming(timing);
    WriteFile(world.Device("a.txt"), "a");
    world.Block("a.txt");
    queueSource->CopyFile(u"file://\\a.txt", u"/up/a.txt", 0);
    ASSERT_TRUE(world.WaitBlocked());

    ShutdownQueue();  // returns with the transfer still running
    EXPECT_TRUE(QueueWorkerRunning());
    EXPECT_EQ(Names(kActive), std::vector<std::string>{"/up/a.txt"});

    world.Release();
    // Shutdown gave up waiting but did not stop the worker. It has to end here, because it still
    // works on the fake sides this test uses.
    ASSERT_TRUE(WaitForQueueWorkerEnd(60000));
    EXPECT_EQ(Names(kSuccessful), std::vector<std::string>{"/up/a.txt"});
}

TEST_F(WorkerTest, AnIdleWorkerEndsAndTheNextOperationStartsANewOne) {
    QueueTiming timing;
    // Steps of 1 ms and an idle limit of 5 ms make the worker end soon after its last operation,
    // without a call to shut it down.
    timing.firstWaitMs = 1;
    timing.waitStepMs = 1;
    timing.idleLimitMs = 5;
    timing.shutdownWaitMs = 60000;
    SetQueueTiming(timing);
    WriteFile(world.Device("a.txt"), "a");
    WriteFile(world.Device("b.txt"), "b");

    queueSource->CopyFile(u"file://\\a.txt", u"/up/a.txt", 0);
    ASSERT_TRUE(WaitForQueueWorkerEnd(60000));
    // The count is taken once the first worker has ended, so a rise by one can come only from the
    // next operation.
    uint64_t starts = QueueWorkerStarts();
    EXPECT_EQ(Names(kSuccessful), std::vector<std::string>{"/up/a.txt"});

    queueSource->CopyFile(u"file://\\b.txt", u"/up/b.txt", 0);
    // Nothing is waited for before this check, so the start must already be counted when CopyFile
    // returns.
    EXPECT_EQ(QueueWorkerStarts(), starts + 1);
    ASSERT_TRUE(WaitForQueueWorkerEnd(60000));
    EXPECT_EQ(Names(kSuccessful), (std::vector<std::string>{"/up/a.txt", "/up/b.txt"}));
    EXPECT_TRUE(Exists(world.Server("up/b.txt")));
}

}  // namespace
