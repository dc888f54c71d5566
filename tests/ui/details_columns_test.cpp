// Details where there is room: a wide list in the one-line view shows Size, Type and Date
// beside each name under a header that sorts; a keypad-sized list, the icon view and the
// Queue keep the single column.
#include "app/details_columns.h"

#include <QHeaderView>
#include <QListView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/app_startup.h"
#include "app/main_window.h"
#include "app/row_model.h"
#include "browser/browser_commands.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "tests/support/window_harness.h"

// Drives one real main window over a small device folder and checks the details columns, their
// header and the device source's sort fields. initTestCase makes the files and brings the list to
// a wide, name-sorted state; the tests then run in declaration order on that same window, each
// starting from the view and sort order the one before left. Settle has to come before the checks,
// because listings start from posted work. QObject stays the first base, as moc requires.
class DetailsColumnsTest : public QObject, public WindowHarness {
    Q_OBJECT

    QHeaderView* Header() const { return window_->Columns()->Header(); }
    QStringList Column(int role) const {
        QStringList texts;
        for (int i = 0; i < window_->Model()->rowCount(); ++i)
            texts << window_->Model()->index(i).data(role).toString();
        return texts;
    }
    void Write(const QString& name, int size) {
        QFile file(root_.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }
    void ClickSection(int column) {
        // Aims at the middle of the section, away from the edges where a press can start a resize:
        // a section at 300 that is 80 wide is clicked at 340.
        const int x = Header()->sectionViewportPosition(column) + Header()->sectionSize(column) / 2;
        QTest::mouseClick(Header()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        Settle();
    }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid() && config_.isValid());
        QVERIFY(QDir(root_.path()).mkpath(QStringLiteral("docs")));
        // Sizes 2048, 10 and 300 put the files in the order a, c, b, unlike the name order a, b,
        // c, so a sort by size cannot pass for one by name.
        Write(QStringLiteral("b.html"), 2048);
        Write(QStringLiteral("a.jpg"), 10);
        Write(QStringLiteral("c.txt"), 300);
        StartWindow(false);
        window_->resize(800, 500);
        window_->RunCommand(kCmdSortName);
        Settle();
    }

    void cleanupTestCase() { StopWindow(); }

    void aWideListShowsSizeTypeAndDate() {
        QVERIFY(window_->Columns()->Active());
        QVERIFY(Header()->isVisible());
        QCOMPARE(Header()->height(), Header()->sizeHint().height());  // one line, no more
        QCOMPARE(Column(Qt::DisplayRole), (QStringList{"docs", "a", "b", "c"}));
        QCOMPARE(Column(kRowSizeTextRole), (QStringList{"", "10 B", "2.0 KiB", "300 B"}));
        QCOMPARE(Column(kRowTypeTextRole),
                 (QStringList{"folder", "JPEG image", "HTML document", "plain text document"}));
        // Dates depend on when the test runs, so only their presence is checked, for the folder
        // and the first file.
        const QStringList dates = Column(kRowDateTextRole);
        QVERIFY(!dates[0].isEmpty() && !dates[1].isEmpty());
        // A row spans the list, so its columns lie inside it.
        QCOMPARE(List()->visualRect(window_->Model()->index(1)).width(),
                 List()->viewport()->width());
        if (qEnvironmentVariableIsSet("BRISVANE_SHOTS"))
            window_->grab().save(qEnvironmentVariable("BRISVANE_SHOTS") + "/details.png");
    }

    void clickingAHeaderSortsByItAndAgainTurnsTheOrder() {
        ClickSection(kColumnSize);
        QCOMPARE(deviceSource->sortKey.load(), 3);
        QCOMPARE(Column(Qt::DisplayRole), (QStringList{"docs", "a", "c", "b"}));
        QCOMPARE(Header()->sortIndicatorSection(), int(kColumnSize));
        QCOMPARE(Header()->sortIndicatorOrder(), Qt::AscendingOrder);
        // The second click turns the direction: 2048, 300, 10 gives b, c, a, while docs stays on
        // top both ways.
        ClickSection(kColumnSize);
        QCOMPARE(deviceSource->ascending.load(), 0);
        QCOMPARE(Column(Qt::DisplayRole), (QStringList{"docs", "b", "c", "a"}));
        QCOMPARE(Header()->sortIndicatorOrder(), Qt::DescendingOrder);
        ClickSection(kColumnType);
        QCOMPARE(deviceSource->sortKey.load(), 2);
        ClickSection(kColumnName);
        QCOMPARE(deviceSource->sortKey.load(), 1);
        // The direction now comes from a command instead of a click, and the header's indicator
        // must follow it.
        window_->RunCommand(kCmdAscending);
        Settle();
        QCOMPARE(Header()->sortIndicatorOrder(), Qt::AscendingOrder);
    }

    void narrowListsIconsAndTheQueueKeepOneColumn() {
        window_->resize(240, 320);
        Settle();
        QVERIFY(!Header()->isVisible());
        QVERIFY(!window_->Columns()->Active());
        // Bringing the header back between the cases ties each hiding to one cause: the width, the
        // icon view, then the Queue.
        window_->resize(800, 500);
        Settle();
        QVERIFY(Header()->isVisible());
        window_->RunCommand(kCmdLargeIcons);
        Settle();
        QVERIFY(!Header()->isVisible());
        window_->RunCommand(kCmdSmallIcons);
        Settle();
        QVERIFY(Header()->isVisible());
        // The Queue stays current afterwards, so a test added below would not start on the device
        // list.
        window_->RunCommand(kCmdViewQueue);
        Settle();
        QVERIFY(!Header()->isVisible());
    }
};

QTEST_MAIN(DetailsColumnsTest)
#include "details_columns_test.moc"
