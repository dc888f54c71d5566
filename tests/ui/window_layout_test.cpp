// The window and its list fitted to the room they have: the start size on small and large
// screens, a 240x320 window that still shows its soft keys and place arrows, and
// large-icon names that get the list's whole width.
#include <QListView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/app_startup.h"
#include "app/main_window.h"
#include "app/place_list.h"
#include "app/row_model.h"
#include "app/soft_key_bar.h"
#include "app/window_fit.h"
#include "browser/browser_commands.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "tests/support/window_harness.h"

// Checks the sizing arithmetic on its own, then the same rules on a live window. The two
// data-driven tests call FittedWindowSize and IconGridSize directly and need no window. The other
// two resize the one window started in initTestCase, so a size or view mode set by one slot is
// still there for the next.
class WindowLayoutTest : public QObject, public WindowHarness {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid() && config_.isValid());
        for (const char* name : {"holiday-photo.jpg", "a.txt", "index.html"}) {
            // Opening for writing is enough to create the file; it stays empty and is closed when
            // the QFile goes out of scope.
            QFile file(root_.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        StartWindow(false);
    }

    void cleanupTestCase() { StopWindow(); }

    void startSizeFitsTheScreen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("240x320 portrait") << QRect(0, 0, 240, 320) << QSize(240, 320);
        QTest::newRow("320x240 landscape") << QRect(0, 0, 320, 240) << QSize(320, 240);
        QTest::newRow("480x640") << QRect(0, 0, 480, 640) << QSize(420, 560);
        QTest::newRow("desktop") << QRect(0, 24, 1280, 776) << QSize(420, 560);
        // A null rectangle has no size to cap by, so the preferred 420x560 must come back
        // unchanged instead of 0x0.
        QTest::newRow("no screen known") << QRect() << QSize(420, 560);
    }
    void startSizeFitsTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QSize, expected);
        QCOMPARE(FittedWindowSize(QSize(420, 560), available), expected);
    }

    void iconCellsShareTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("cell");
        QTest::newRow("narrower than one cell") << 60 << kMinIconCell;
        QTest::newRow("one cell") << 96 << 96;
        QTest::newRow("narrow: two cells") << 236 << 118;
        // 1270 pixels hold 13 columns: 1270 / 13 is 97.69, rounded down to 97.
        QTest::newRow("desktop") << 1270 << 97;
    }
    void iconCellsShareTheWidth() {
        QFETCH(int, width);
        QFETCH(int, cell);
        QCOMPARE(IconGridSize(width), QSize(cell, kIconCellHeight));
    }

    void aSmallWindowKeepsItsKeysInView() {
        window_->resize(240, 320);
        Settle();
        QCOMPARE(window_->size(), QSize(240, 320));
        // rect() starts at 0,0, as child geometry is measured from the parent, not from the
        // screen.
        const QRect inside = window_->rect();
        QVERIFY(inside.contains(window_->SoftKeys()->geometry()));
        QVERIFY(inside.contains(window_->Places()->geometry()));
        QVERIFY(List()->height() > 0);
    }

    void largeIconNamesUseTheWidthTheyHave() {
        window_->resize(240, 320);
        window_->FileCommands().Run(kCmdLargeIcons, WindowDialogs());
        Settle();
        QCOMPARE(List()->viewMode(), QListView::IconMode);
        // The viewport leaves out the frame and any visible scroll bar, so the expected cell must
        // be worked out from it, not from the 240 of the window.
        const int width = List()->viewport()->width();
        QCOMPARE(List()->gridSize(), IconGridSize(width));
        QVERIFY(List()->gridSize().width() > kMinIconCell);
        // Wider again: more columns, each at least the minimum.
        window_->resize(600, 320);
        Settle();
        QCOMPARE(List()->gridSize(), IconGridSize(List()->viewport()->width()));
        // Puts the shared window back in list mode.
        window_->FileCommands().Run(kCmdSmallIcons, WindowDialogs());
        Settle();
        QCOMPARE(List()->viewMode(), QListView::ListMode);
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
