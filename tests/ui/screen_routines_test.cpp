// Screen routines: platform detection, the input-panel fit, dialog pages, soft-key texts,
// stretching dialog controls and the label font.
#include "app/screen_routines.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

#include "app/soft_key_bar.h"

class ScreenRoutinesTest : public QObject {
    Q_OBJECT

private slots:
    void stretchDialogControls_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        QTest::newRow("label 2 from the edge") << 2 << 172;
        QTest::newRow("control at 40") << 40 << 133;
        QTest::newRow("at the edge") << 0 << 176;
        QTest::newRow("last of the narrow rule") << 10 << 156;
        QTest::newRow("first of the wide rule") << 11 << 162;
    }

    void stretchDialogControls() {
        QFETCH(int, left);
        QFETCH(int, width);
        QWidget dialog;
        dialog.resize(176, 200);
        auto* control = new QWidget(&dialog);
        control->setGeometry(left, 30, 50, 18);
        StretchDialogControls(&dialog, nullptr);
        QCOMPARE(control->geometry(), QRect(left, 30, width, 18));
    }

    void stretchGivesTheFontToUnnamedLabelsOnly() {
        QWidget dialog;
        dialog.resize(176, 200);
        auto* caption = new QLabel(QStringLiteral("Host"), &dialog);
        auto* named = new QLabel(QStringLiteral("value"), &dialog);
        named->setObjectName(QStringLiteral("status"));
        QFont bold = MakeBoldFont();
        StretchDialogControls(&dialog, &bold);
        QCOMPARE(caption->font().weight(), QFont::DemiBold);
        QVERIFY(named->font().weight() != QFont::DemiBold);
    }

    void boldFontIsWeight600() {
        QCOMPARE(static_cast<int>(MakeBoldFont().weight()), 600);
        QCOMPARE(MakeBoldFont().family(), QGuiApplication::font().family());
    }

    void fitToInputPanel_data() {
        QTest::addColumn<int>("setting");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("docked");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QSize>("size");
        // The visible desktop is 240 x 200 with the panel up and 240 x 300 without it; the
        // window's soft-key bar is 30 high.
        QTest::newRow("other setting") << 0x1A << true << false << false << 0 << QSize(100, 100);
        QTest::newRow("no panel information")
            << 0xE0 << false << false << false << 0 << QSize(100, 100);
        QTest::newRow("undocked panel shown")
            << 0xE0 << true << true << false << 1 << QSize(240, 170);
        QTest::newRow("panel hidden") << 0xE0 << true << false << false << 1 << QSize(240, 270);
        QTest::newRow("docked panel shown") << 0xE0 << true << true << true << 1 << QSize(240, 200);
    }

    void fitToInputPanel() {
        QFETCH(int, setting);
        QFETCH(bool, available);
        QFETCH(bool, shown);
        QFETCH(bool, docked);
        QFETCH(int, answer);
        QFETCH(QSize, size);
        QWidget window;
        window.resize(100, 100);
        SoftKeyBar* bar = SoftKeyBar::Make(&window, 501);
        QVERIFY(bar);
        bar->setFixedHeight(30);
        InputPanelInfo panel;
        panel.available = available;
        panel.shown = shown;
        panel.docked = docked;
        panel.visibleDesktop = QRect(0, 0, 240, shown ? 200 : 300);
        QCOMPARE(FitToInputPanel(&window, setting, &panel), answer);
        QCOMPARE(window.size(), size);
    }

    void setSoftKeyTextReplacesTheKeyThatCarriesTheCommand() {
        QWidget window;
        SoftKeyBar* bar = SoftKeyBar::Make(&window, 501);
        QVERIFY(bar);
        QCOMPARE(bar->LeftText(), QStringLiteral("Remote"));
        QCOMPARE(SetSoftKeyText(&window, 32855, 34001, 1005), 1);
        QCOMPARE(bar->LeftText(), QStringLiteral("Help"));
        QCOMPARE(bar->LeftCommand(), 32855);
        QCOMPARE(bar->RightText(), QStringLiteral("Menu"));
        // The key is now found by its new command only.
        QCOMPARE(SetSoftKeyText(&window, 34001, 34001, 1), 1);
        QCOMPARE(bar->LeftText(), QStringLiteral("Help"));
    }

    void setupDialogPageMakesTheBar() {
        QWidget owner;
        owner.resize(240, 320);
        auto* dialog = new QWidget(&owner);
        new QVBoxLayout(dialog);
        QCOMPARE(SetupDialogPage(dialog, 501, 0x1, true), 1);
        QVERIFY(SoftKeyBarOf(dialog));
        QCOMPARE(dialog->size(), owner.size());
        QCOMPARE(dialog->property("takesBackKey").toBool(), true);

        QWidget other;
        QCOMPARE(SetupDialogPage(&other, 999, 0x1, false), 0);
        QVERIFY(!SoftKeyBarOf(&other));
    }

    // Last: once the PocketPC platform has been seen, it is never reset.
    void detectPlatform() {
        SetPlatformTypeText("Smartphone");
        DetectPlatform();
        QCOMPARE(int(isPocketPC), 0);
        QCOMPARE(osMajorVersion, 4);

        QWidget window;
        SoftKeyBar* bar = SoftKeyBar::Make(&window, 501);
        QVERIFY(bar->AddHelpItem(45006));

        SetPlatformTypeText("PocketPC");
        DetectPlatform();
        QCOMPARE(int(isPocketPC), 1);
        // No help item on the PocketPC platform.
        QVERIFY(!bar->AddHelpItem(45006));

        SetPlatformTypeText("Smartphone");
        DetectPlatform();
        QCOMPARE(int(isPocketPC), 1);
    }
};

QTEST_MAIN(ScreenRoutinesTest)
#include "screen_routines_test.moc"
