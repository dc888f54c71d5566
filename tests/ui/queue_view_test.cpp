// The Queue view follows the queue by itself while it is shown: new records appear without a
// Refresh, and the running transfer's progress moves in front of its row.
#include <QListView>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>

#include "app/app_startup.h"
#include "app/main_window.h"
#include "app/place_list.h"
#include "app/row_model.h"
#include "browser/browser_commands.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "queue/operation_queue.h"
#include "queue/queue_transfers.h"
#include "queue/transfer_progress.h"
#include "tests/support/window_harness.h"

namespace {

// A copy that holds the worker until the test lets it go.
std::atomic<bool> holdCopy{false};
// Written by the thread that runs the copy and polled by the test, hence atomic.
std::atomic<bool> copyRunning{false};
// Touches neither path: it looks at holdCopy every 5 ms and returns 1 once the flag is cleared.
int HeldCopy(const char16_t*, const char16_t*, int) {
    copyRunning = true;
    while (holdCopy.load()) QThread::msleep(5);
    copyRunning = false;
    return 1;
}

// The window's queue transfers, with every file copy held by HeldCopy.
class HeldTransfers : public QueueTransfers {
public:
    explicit HeldTransfers(QueueTransfers& real) : real_(real) {}
    // The one call that is not passed on to real_, so no file is moved while the rest of the
    // queue's work behaves as usual.
    SourceResult CopyFile(const char16_t* source, const char16_t* destination, int flag) override {
        return HeldCopy(source, destination, flag);
    }
    SourceResult CopyFolder(const char16_t* source, const char16_t* destination, int flag,
                            FolderItemDone itemDone) override {
        return real_.CopyFolder(source, destination, flag, itemDone);
    }
    int ReportError(const SourceResult& failure, const char16_t* operation) override {
        return real_.ReportError(failure, operation);
    }
    FileSource& DeleteSide(bool onDevice) override { return real_.DeleteSide(onDevice); }
    uintptr_t DeviceFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                             uint32_t infoSize, uint32_t flags) override {
        return real_.DeviceFileInfo(path, attributes, info, infoSize, flags);
    }

private:
    // Not owned; the wrapped transfers must outlive this object.
    QueueTransfers& real_;
};

}  // namespace

// Both tests use one window and one queue, started once and stopped after the last test. They add
// operations directly with EnqueueOperation() and then only poll the row texts, so a change can
// reach the list only through the view's own updating.
class QueueViewTest : public QObject, public WindowHarness {
    Q_OBJECT

    void ShowQueuePlace(int place) {
        window_->RunCommand(kCmdViewQueue);
        Settle();
        QVERIFY(window_->Places()->Select(place));
        Settle();
    }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid() && config_.isValid());
        StartWindow(false);
    }

    void cleanupTestCase() {
        // Cleared before the window stops, since a copy still held would otherwise loop on without
        // end.
        holdCopy = false;
        StopWindow();
    }

    void newRecordsAppearWithoutARefresh() {
        ShowQueuePlace(2);
        // The name must be absent first, or the later match would prove nothing.
        QVERIFY(!RowTexts().join(',').contains(QStringLiteral("arrived")));
        EnqueueOperation(kOperationCopyFile, u"file://\\arrived.txt", u"/up/arrived.txt",
                         kListSuccessful);
        QTRY_VERIFY_WITH_TIMEOUT(RowTexts().join(',').contains(QStringLiteral("arrived")), 30000);
    }

    void theRunningTransfersProgressMoves() {
        QueueTransfers* real = CurrentQueueTransfers();
        QVERIFY(real);
        HeldTransfers held(*real);
        SetQueueTransfers(&held);
        // The worker goes back to the window's transfers however the test ends.
        struct Restore {
            QueueTransfers* real;
            ~Restore() {
                // The order matters: release the copy, let the queue run dry, then swap the
                // transfers back. As restore is declared after held, it is destroyed first, so
                // this happens while held still exists, even when a failed check returns early.
                holdCopy = false;
                WaitForQueueIdle(30000);
                SetQueueTransfers(real);
            }
        } restore{real};
        // Set before the operation is queued; otherwise the copy could finish before any progress
        // is shown.
        holdCopy = true;
        ShowQueuePlace(1);
        EnqueueOperation(kOperationCopyFile, u"file://\\big.bin", u"/up/big.bin", kListPending);
        // The progress calls below stand in for those of a real copy, so they wait until the
        // operation is running.
        QTRY_VERIFY_WITH_TIMEOUT(copyRunning.load(), 30000);
        // 4 << 20 is 4 MiB in bytes, so 1 << 20 done reads as 25 % and 1.0 MiB, and 3 << 20 as 75
        // % and 3.0 MiB.
        BeginTransferProgress(4 << 20);
        UpdateTransferProgress(1 << 20);
        QTRY_VERIFY_WITH_TIMEOUT(RowTexts().join(',').startsWith(QStringLiteral("[25 %, 1.0 MiB")),
                                 30000);
        UpdateTransferProgress(3 << 20);
        QTRY_VERIFY_WITH_TIMEOUT(RowTexts().join(',').startsWith(QStringLiteral("[75 %, 3.0 MiB")),
                                 30000);
        // The rows are joined with commas, so matching both start and end ties the progress to the
        // first row and the name, shown without .bin, to the last.
        QVERIFY2(RowTexts().join(',').endsWith(QStringLiteral("] big")),
                 qPrintable(RowTexts().join(',')));
        EndTransferProgress();
        holdCopy = false;
        QVERIFY(WaitForQueueIdle(30000));
        // The finished operation leaves Active Operations by itself too.
        QTRY_VERIFY_WITH_TIMEOUT(!RowTexts().join(',').contains(QStringLiteral("big")), 30000);
    }
};

QTEST_MAIN(QueueViewTest)
#include "queue_view_test.moc"
