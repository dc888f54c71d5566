// The password question on the screen: asked from another thread through the UI service, it
// names the user, host and place, hides what is typed, and gives the password and the
// "Remember" choice on Done; Cancel and Back give nothing.
#include "app/dialogs/password_page.h"

#include <QLabel>
#include <QtTest>
#include <atomic>
#include <thread>

#include "app/qt_ui_services.h"
#include "tests/dialogs/dialog_driver.h"

// Each row queues a handler with OnNextDialog, then calls askPassword from a second thread while
// the main thread keeps its event loop running. The handler types into the page there, and the
// result comes back to the test through got and answer.
class PasswordPageTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        // A handler still queued means that a dialog the test expected never opened.
        QCOMPARE(PendingDialogHandlers(), 0);
        ClearDialogHandlers();
    }

    void keysGiveTheAnswer_data() {
        QTest::addColumn<QList<int>>("keys");  // after typing "s3cret"
        QTest::addColumn<bool>("given");
        QTest::addColumn<bool>("remember");
        QTest::newRow("Enter in the field") << QList<int>{Qt::Key_Return} << true << false;
        QTest::newRow("left soft key") << QList<int>{Qt::Key_F1} << true << false;
        QTest::newRow("Remember ticked, then Done")
            << QList<int>{Qt::Key_Tab, Qt::Key_Space, Qt::Key_F1} << true << true;
        QTest::newRow("right soft key cancels") << QList<int>{Qt::Key_F2} << false << false;
        QTest::newRow("Back cancels") << QList<int>{Qt::Key_Escape} << false << false;
    }
    void keysGiveTheAnswer() {
        QFETCH(QList<int>, keys);
        // Queued before the asking thread starts, because the page may open as soon as events are
        // handled.
        OnNextDialog([keys](DialogPage* page) {
            QCOMPARE(page->windowTitle(), QStringLiteral("Password"));
            auto* intro = page->findChild<QLabel*>(QStringLiteral("passwordIntro"));
            QVERIFY(intro);
            // The user name holds markup on purpose: the label's text must carry it unchanged.
            QVERIFY(intro->text().contains(QStringLiteral("bob <b>x</b>")));
            QVERIFY(intro->text().contains(QStringLiteral("127.0.0.1")));
            QVERIFY(intro->text().contains(QStringLiteral("'Work'")));
            auto* field = page->findChild<QLineEdit*>(QStringLiteral("password"));
            QVERIFY(field);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QCOMPARE(QApplication::focusWidget(), field);
            QTest::keyClicks(field, QStringLiteral("s3cret"));
            for (int key : keys) {
                // Focus is looked up again for each key because Tab moves it. In the "Remember
                // ticked" row, Space must reach the check box and not end up in the password.
                QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : page;
                QTest::keyClick(target, Qt::Key(key));
            }
        });
        // -1 means no answer yet, 1 a password given, 0 cancelled. It is atomic because this
        // thread polls it while the other writes; answer is plain and is read only after the join.
        std::atomic<int> got{-1};
        PasswordAnswer answer;
        QtUiServices screen;
        std::thread asker([&] {
            got = screen.askPassword({u"Work", u"127.0.0.1", u"bob <b>x</b>"}, &answer)
                      ? 1
                      : 0;
        });
        // The wait handles events, which lets the page open on this thread. Joining at once would
        // block the thread the page needs.
        QTRY_VERIFY_WITH_TIMEOUT(got.load() != -1, 10000);
        asker.join();
        QFETCH(bool, given);
        QFETCH(bool, remember);
        QCOMPARE(got.load() == 1, given);
        if (given) {
            QCOMPARE(answer.password, std::u16string(u"s3cret"));
            QCOMPARE(answer.remember, remember);
        }
    }
};

QTEST_MAIN(PasswordPageTest)
#include "password_page_test.moc"
