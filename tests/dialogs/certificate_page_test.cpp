// The certificate trust question on the screen: asked from another thread through the UI
// service while the window thread keeps its event loop, it shows the certificate and takes
// each answer from the keyboard; a stray Enter or Back never trusts anything.
#include "app/dialogs/certificate_page.h"

#include <QLabel>
#include <QScrollArea>
#include <QtTest>
#include <atomic>
#include <thread>

#include "app/qt_ui_services.h"
#include "tests/dialogs/dialog_driver.h"

namespace {

// Subject and issuer carry tags, as the names in a certificate might; the checks below expect them
// unchanged in the labels, neither dropped nor escaped.
const CertificateQuestion kQuestion{u"Work",
                                    u"127.0.0.1",
                                    "CN=127.0.0.1,O=Test <b>Server</b>",
                                    "CN=127.0.0.1,O=Test <b>Server</b>",
                                    "2026-12-16 14:00:00 UTC",
                                    "2027-12-16 14:00:00 UTC",
                                    "AB:CD:EF",
                                    "self-signed certificate"};

// The label's text as read: without the zero-width breaks that let long words wrap.
QString LabelText(QWidget* page, const char* name) {
    // A missing label gives "(none)", so the comparison fails with a readable text instead of
    // going through a null pointer.
    auto* label = page->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text().remove(QChar(0x200B)) : QStringLiteral("(none)");
}

}  // namespace

// Covers the page in two ways: built directly over an owner of a given size to check the layout,
// and opened through QtUiServices to check the keys and the answers.
class CertificatePageTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        QCOMPARE(PendingDialogHandlers(), 0);
        ClearDialogHandlers();
    }

    // From the smallest window (240x320) up, the page fits its window: nothing reaches past its
    // right edge (there is no sideways scrolling), and the whole fingerprint is shown, wrapped.
    void pageFitsItsWindow_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("240x320") << QSize(240, 320);
        QTest::newRow("420x560") << QSize(420, 560);
        QTest::newRow("1280x800") << QSize(1280, 800);
    }
    void pageFitsItsWindow() {
        QFETCH(QSize, size);
        QWidget owner;
        owner.resize(size);
        // 32 byte pairs and 31 colons make 95 characters without a space, so the text fits a 240
        // pixel window by breaking inside it.
        const std::string fingerprint =
            "3F:A9:0B:77:C1:52:E4:08:9D:6A:21:BE:F0:43:88:1C:"
            "5E:D2:7B:90:0A:C6:34:EF:12:85:A3:4B:69:D7:0E:F1";
        const std::string subject =
            "CN=a-rather-long-host-name.example.internal.test,O=Brisvane Test Servers,C=AU";
        CertificateQuestion question = kQuestion;
        question.fingerprint = fingerprint.c_str();
        question.subject = subject.c_str();
        question.issuer = subject.c_str();
        CertificatePage page(&owner, question);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.size(), size);
        auto* scroll = page.findChild<QScrollArea*>();
        QVERIFY(scroll);
        // The viewport's width and not the scroll area's, since a vertical scroll bar takes its
        // room from the viewport.
        const int width = scroll->viewport()->width();
        QVERIFY2(scroll->widget()->width() <= width,
                 qPrintable(
                     QStringLiteral("content %1 > %2").arg(scroll->widget()->width()).arg(width)));
        for (QWidget* child : scroll->widget()->findChildren<QWidget*>()) {
            if (!child->isVisible()) continue;
            // QRect::right() is left + width - 1, so in a viewport 240 wide the last permitted
            // column is 239 and the comparison is strict.
            QVERIFY2(child->geometry().right() < width, qPrintable(child->objectName()));
        }
        auto* shown = page.findChild<QLabel*>(QStringLiteral("fingerprint"));
        QCOMPARE(LabelText(&page, "fingerprint").remove(QLatin1Char(' ')),
                 QString::fromStdString(fingerprint));
        // Tall enough for every line it wraps into.
        QVERIFY(shown->height() >= shown->heightForWidth(shown->width()));
        // The size is in the name so that one row does not overwrite another's picture. A failed
        // save fails the test, so /tmp must be writable.
        QVERIFY(page.grab().save(QStringLiteral("/tmp/brisvane-certificate-%1x%2.png")
                                     .arg(size.width())
                                     .arg(size.height())));
        page.close();
    }

    void keysGiveEachAnswer_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("answer");
        QTest::newRow("left soft key accepts once") << QList<int>{Qt::Key_F1} << int(kTrustOnce);
        QTest::newRow("right soft key cancels") << QList<int>{Qt::Key_F2} << int(kTrustCancel);
        QTest::newRow("Back cancels") << QList<int>{Qt::Key_Escape} << int(kTrustCancel);
        // The focus starts on the answer that cancels. One Up reaches always and a second reaches
        // once, so these rows fix the order of the answers as well as their results.
        QTest::newRow("Enter on the first focus cancels")
            << QList<int>{Qt::Key_Return} << int(kTrustCancel);
        QTest::newRow("Up, Enter: always")
            << QList<int>{Qt::Key_Up, Qt::Key_Return} << int(kTrustAlways);
        QTest::newRow("Up, Up, Enter: once")
            << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Return} << int(kTrustOnce);
    }
    void keysGiveEachAnswer() {
        QFETCH(QList<int>, keys);
        QFETCH(int, answer);
        // Queued before the question is asked, and keys is captured by value, since the handler
        // runs later, from the page's event loop.
        OnNextDialog([keys](DialogPage* page) {
            QCOMPARE(page->windowTitle(), QStringLiteral("Certificate Check"));
            QCOMPARE(LabelText(page, "subject"),
                     QStringLiteral("CN=127.0.0.1,O=Test <b>Server</b>"));
            QCOMPARE(LabelText(page, "issuer"),
                     QStringLiteral("CN=127.0.0.1,O=Test <b>Server</b>"));
            QCOMPARE(LabelText(page, "notBefore"), QStringLiteral("2026-12-16 14:00:00 UTC"));
            QCOMPARE(LabelText(page, "notAfter"), QStringLiteral("2027-12-16 14:00:00 UTC"));
            QCOMPARE(LabelText(page, "fingerprint"), QStringLiteral("AB:CD:EF"));
            QVERIFY(LabelText(page, "certificateIntro").contains(QStringLiteral("'Work'")));
            QVERIFY(LabelText(page, "certificateIntro").contains(QStringLiteral("self-signed")));
            QCOMPARE(page->Keys()->LeftText(), QStringLiteral("Accept Once"));
            QCOMPARE(page->Keys()->RightText(), QStringLiteral("Cancel"));
            for (int key : keys) {
                // Looked up again for each key, because Up moves the focus: an Enter sent to the
                // earlier widget would give the wrong answer.
                QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : page;
                QTest::keyClick(target, Qt::Key(key));
            }
        });
        // -1 is none of the answers and stands for no answer yet; atomic because the asker writes
        // it while this thread reads it.
        std::atomic<int> got{-1};
        // The network side asks from a thread of its own and waits for the answer.
        QtUiServices screen;
        std::thread asker([&] { got = screen.askCertificateTrust(kQuestion); });
        // This wait runs the event loop, which the page needs to open and take its keys. Joining
        // first would block the window thread while the asker waits for it, and neither would go
        // on.
        QTRY_VERIFY_WITH_TIMEOUT(got.load() != -1, 10000);
        asker.join();
        QCOMPARE(got.load(), answer);
    }
};

QTEST_MAIN(CertificatePageTest)
#include "certificate_page_test.moc"
