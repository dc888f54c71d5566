// What other threads ask of the window: the queue's worker meeting "no place" gets the
// question and the place editor made and shown on the window thread, and every box shows
// outside text as it is.
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/app_startup.h"
#include "app/dialogs/dialog_install.h"
#include "app/dialogs/place_editor.h"
#include "app/main_window.h"
#include "app/row_model.h"
#include "browser/browser_commands.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "queue/operation_queue.h"
#include "remote/place_editor_hook.h"
#include "remote/place_failure.h"
#include "remote/place_table.h"
#include "remote/places.h"
#include "remote/remote_connections.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/window_harness.h"

namespace {

// Qt's complaints about objects used across threads, caught while a test runs.
QStringList threadWarnings;
QtMessageHandler previousHandler = nullptr;

void CatchThreadWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("different thread")) ||
        text.contains(QLatin1String("Timers cannot")) ||
        text.contains(QLatin1String("another thread")))
        threadWarnings << text;
    if (previousHandler) previousHandler(type, context, text);
}

// Answers each modal widget as it comes up, in order, from the window's own event loop.
class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget*)>;
    explicit ModalScript(QList<Step> steps) : steps_(std::move(steps)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* shown = QApplication::activeModalWidget();
            if (!shown || shown == last_ || steps_.isEmpty()) return;
            last_ = shown;
            ++done;
            steps_.takeFirst()(shown);
        });
        timer_.start(10);
    }
    int done = 0;

private:
    QTimer timer_;
    QList<Step> steps_;
    QPointer<QWidget> last_;
};

}  // namespace

class WindowThreadTest : public QObject, public WindowHarness {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid() && config_.isValid());
        std::string error;
        QVERIFY2(StartKeypadCore(root_.path(), config_.path(), &error), error.c_str());
        QFile file(root_.filePath("up.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("to the server\n");
        file.close();
        InstallDialogs();
        previousHandler = qInstallMessageHandler(CatchThreadWarnings);

        ShowWindow(false);
    }

    void cleanupTestCase() {
        window_.reset();
        qInstallMessageHandler(previousHandler);
        ReleaseCore();
    }

    void theWorkersPlaceEditorIsMadeOnTheWindowThread() {
        threadWarnings.clear();
        QCOMPARE(currentSource.load(), deviceSource);
        QTRY_COMPARE(window_->Model()->rowCount(), 1);
        window_->ListView()->setCurrentIndex(window_->Model()->index(0));

        bool editorOnWindowThread = false;
        QString question, errorBox;
        ModalScript script({
            [&](QWidget* shown) {
                auto* box = qobject_cast<QMessageBox*>(shown);
                QVERIFY(box);
                question = box->text();
                box->button(QMessageBox::Yes)->click();
            },
            [&](QWidget* shown) {
                auto* page = qobject_cast<PlaceEditorPage*>(shown);
                QVERIFY(page);
                editorOnWindowThread = page->thread() == qApp->thread();
                page->Field(1216)->setText(QStringLiteral("Loopback"));
                page->Field(1001)->setText(QStringLiteral("127.0.0.1"));
                page->Command(kCommandDone);
            },
            [&](QWidget* shown) {
                auto* box = qobject_cast<QMessageBox*>(shown);
                QVERIFY(box);
                errorBox = box->text();
                box->button(QMessageBox::Ok)->click();
            },
        });
        window_->RunCommand(kCmdCopyTo);  // the Device view's Copy To Remote
        QTRY_VERIFY_WITH_TIMEOUT(script.done == 3 && WaitForQueueIdle(0), 20000);
        Settle();

        QCOMPARE(question,
                 QStringLiteral("No Ftp Places exist, would you like to add a new Ftp Place?"));
        QVERIFY(editorOnWindowThread);
        QCOMPARE(QString::fromUtf16(remoteSource->GetPlace(0)), QStringLiteral("Loopback"));
        // The copy did not go on, and its box says why.
        QVERIFY2(errorBox.startsWith(QStringLiteral("An error ocured with 'Loopback'.")),
                 qPrintable(errorBox));
        const QString description = errorBox.section(QStringLiteral("Description:\r"), 1);
        QVERIFY2(!description.trimmed().isEmpty(), qPrintable(errorBox));
        QVERIFY2(threadWarnings.isEmpty(), qPrintable(threadWarnings.join('\n')));
    }

    void aServerReplyIsShownAsPlainText() {
        QVERIFY(remoteSource->GetPlace(0));
        SetCurrentPlaceError(kCodeDeleteFailed, "550 <b>x</b> refused\n");
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        ModalScript script({[&](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            QVERIFY(box);
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            shown = label->text();
            format = label->textFormat();
            box->button(QMessageBox::Ok)->click();
        }});
        remoteSource->ReportError(CurrentPlaceFailure(), u"Delete Error");
        QCOMPARE(script.done, 1);
        QVERIFY2(shown.contains(QStringLiteral("550 <b>x</b> refused")), qPrintable(shown));
        QCOMPARE(format, Qt::PlainText);
    }

    // A server that stops answering: the Remote listing waits on it, New Folder waits for the
    // place without holding up the window (busy strip, keys answered), Back cancels it with a
    // box that says so, and the Device view lists its rows although the Remote listing waits.
    void theWindowNeverWaitsOnTheServer() {
        ScriptedFtpServer server;
        server.Reply("331 password\r\n").Reply("230 in\r\n").Silence();
        std::shared_ptr<Place> place = PlaceAt(0);
        QVERIFY(place);
        ReleaseBrowsingConnection(*place);
        {
            std::lock_guard<std::mutex> hold(place->trustLock);
            place->record.port = uint32_t(server.port());
            place->record.timeout = 600;
        }
        window_->RunCommand(kCmdViewRemote);
        // The listing's login and its unanswered command.
        QTRY_VERIFY_WITH_TIMEOUT(server.Commands().size() >= 3, 10000);

        QString box;
        ModalScript script({[&](QWidget* shown) {
            auto* answer = qobject_cast<QMessageBox*>(shown);
            QVERIFY(answer);
            box = answer->text();
            answer->button(QMessageBox::Ok)->click();
        }});
        // The command returns once its server call ended; meanwhile the window's own loop
        // runs this timer: other commands are refused, Back cancels.
        bool sawBusy = false, stripShown = false, refused = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (sawBusy || !window_->Busy()) return;
            sawBusy = true;
            stripShown = window_->BusyStrip()->isVisible();
            window_->RunCommand(kCmdViewQueue);
            refused = currentSource.load() == remoteSource;
            QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
        });
        poll.start(20);
        window_->RunCommand(kCmdNewFolder);
        poll.stop();
        QVERIFY(sawBusy);
        QVERIFY(stripShown);
        QVERIFY(refused);
        QVERIFY(!window_->Busy());
        QTRY_COMPARE(script.done, 1);
        QVERIFY2(box.contains(QStringLiteral("The operation was cancelled.")), qPrintable(box));
        // The listing still waits: the strip stays for it.
        QVERIFY(window_->ListingWaitShown());
        QVERIFY(window_->BusyStrip()->isVisible());

        window_->RunCommand(kCmdViewDevice);
        QTRY_VERIFY_WITH_TIMEOUT(WaitForListingsToEnd(0), 3000);
        Settle();
        QCOMPARE(window_->Model()->index(0).data().toString(), QStringLiteral("up"));
        QVERIFY(!window_->BusyStrip()->isVisible());
    }
};

QTEST_MAIN(WindowThreadTest)
#include "window_thread_test.moc"
