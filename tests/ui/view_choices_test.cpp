// View choices made with commands alone (sort, icon size, filter, a tracked folder) come back
// at the next start: the window is closed and made again over the same settings store.
#include <QListView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/app_startup.h"
#include "app/main_window.h"
#include "app/place_list.h"
#include "app/row_model.h"
#include "browser/browser_commands.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "device/device_filters.h"
#include "tests/support/window_harness.h"

class ViewChoicesTest : public QObject, public WindowHarness {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir(root_.path()).mkpath(QStringLiteral("docs/deep"))); }

    void choicesMadeByCommandsComeBackAtTheNextStart() {
        StartWindow(false);
        QCOMPARE(deviceSource->sortKey.load(), 0);
        window_->RunCommand(kCmdSortDate);
        window_->RunCommand(kCmdDescending);
        window_->RunCommand(kCmdLargeIcons);
        // The second filter keeps its own folder and tracks it.
        FilterRecord* filter = SharedDeviceFilters().At(1);
        QVERIFY(filter);
        filter->isolatedFileSystem = 1;
        filter->trackLastFolder = 1;
        window_->Places()->Select(1);  // as Right on the place list does
        Settle();
        QCOMPARE(deviceSource->placeIndex.load(), 1);
        deviceSource->SetCurrentFolder(u"\\docs\\");
        window_->RunCommand(kCmdRefresh);
        Settle();
        window_->ListView()->setCurrentIndex(
            window_->Model()->index(RowOf(QStringLiteral("deep"))));
        window_->RunCommand(kCmdOpen);
        Settle();
        QCOMPARE(QString::fromStdU16String(deviceSource->GetCurrentFolder()),
                 QStringLiteral("\\docs\\deep\\"));
        StopWindow();

        StartWindow(false);
        QCOMPARE(deviceSource->sortKey.load(), 4);
        QCOMPARE(deviceSource->ascending.load(), 0);
        QCOMPARE(deviceSource->largeIcons.load(), 1);
        QCOMPARE(window_->ListView()->viewMode(), QListView::IconMode);
        QCOMPARE(deviceSource->placeIndex.load(), 1);
        QCOMPARE(window_->Places()->CurrentIndex(), 1);
        QCOMPARE(QString::fromStdU16String(deviceSource->GetCurrentFolder()),
                 QStringLiteral("\\docs\\deep\\"));
        window_->RunCommand(kCmdSmallIcons);
        StopWindow();

        StartWindow(false);
        QCOMPARE(window_->ListView()->viewMode(), QListView::ListMode);
        StopWindow();
    }
};

QTEST_MAIN(ViewChoicesTest)
#include "view_choices_test.moc"
