// Screen routines: which form runs, the input-panel fit and the label font.
#include "app/screen_routines.h"

#include <QtTest>

#include "app/soft_key_bar.h"

class ScreenRoutinesTest : public QObject {
    Q_OBJECT

private slots:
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
        // The touch form has no Help key: its menus offer Help too.
        QVERIFY(bar->AddHelpItem(45006));

        SetPlatformTypeText("Smartphone");
        DetectPlatform();
        QCOMPARE(int(isPocketPC), 1);
    }
};

QTEST_MAIN(ScreenRoutinesTest)
#include "screen_routines_test.moc"
