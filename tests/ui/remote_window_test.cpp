// The window around the Remote view's listings, with the real main window and real servers on
// loopback: the list takes the focus after Back, a view switch and a refresh (on the folder
// just left, else the first row); a listing whose server does not answer shows the waiting
// strip and Back cancels it; the title's mark goes as soon as the connection it describes
// has ended.
#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QtTest>
#include <memory>

#include "app/main_window.h"
#include "app/place_list.h"
#include "app/row_model.h"
#include "browser/browser_commands.h"
#include "browser/file_source.h"
#include "platform/wide_text.h"
#include "remote/place_editor_hook.h"
#include "tests/support/ftp_servers.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/window_harness.h"

namespace {

int serverPort = 0;
uint8_t autoReconnect = 1;

int TestPlaceEditor(PlaceEditorRecord* record, int) {
    record->connectionName = u"Loopback";
    record->hostName = u"127.0.0.1";
    record->userName = u"tester";
    record->password = u"secret-pass";
    record->startFolder = u"/";
    record->port = uint32_t(serverPort);
    record->passiveMode = 1;
    record->autoReconnect = autoReconnect;
    return 1;
}

}  // namespace

class RemoteWindowTest : public QObject, public WindowHarness {
    Q_OBJECT

    std::unique_ptr<FtpTestServer> server_;

    bool ListFocused() const { return QApplication::focusWidget() == List(); }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid() && config_.isValid());
        server_ = FtpTestServer::Start(FtpServerKind::Pyftpdlib);
        if (!server_->ok()) QSKIP(server_->skipReason().c_str());
        for (const char* folder : {"alpha", "beta", "gamma"})
            server_->PutFile(std::string(folder) + "/inside.txt", "x");
        QDir().mkpath(root_.filePath(QStringLiteral("one")));
        QDir().mkpath(root_.filePath(QStringLiteral("two")));
        serverPort = server_->port();
        WindowDialogs().placeEditor = TestPlaceEditor;
        StartWindow();
        // No place yet: the question's Yes makes the loopback place.
        PopupWatcher yes([](QWidget* shown) {
            if (auto* box = qobject_cast<QMessageBox*>(shown))
                box->button(QMessageBox::Yes)->click();
            else
                shown->close();
        });
        Run(kCmdViewRemote);
        QVERIFY(yes.seen);
        QTRY_VERIFY(RowTexts().contains(QStringLiteral("gamma")));
    }
    void cleanupTestCase() {
        StopWindow();
        WindowDialogs().placeEditor = nullptr;
        server_.reset();
    }
    void init() { Activate(); }

    // Open a folder, Back: the folder just left is focused, so Down and Return open the next.
    void backFocusesTheFolderJustLeft() {
        Run(kCmdViewRemote);
        FocusRow(QStringLiteral("alpha"));
        Key(Qt::Key_Return);
        QCOMPARE(window_->windowTitle(), QStringLiteral("(insecure) /alpha/ - Ftp Brisvane"));
        Key(Qt::Key_Escape);
        QCOMPARE(window_->windowTitle(), QStringLiteral("(insecure) / - Ftp Brisvane"));
        QVERIFY(ListFocused());
        QCOMPARE(CurrentText(), QStringLiteral("alpha"));
        Key(Qt::Key_Down);
        Key(Qt::Key_Return);
        QCOMPARE(window_->windowTitle(), QStringLiteral("(insecure) /beta/ - Ftp Brisvane"));
        Key(Qt::Key_Escape);
        QCOMPARE(CurrentText(), QStringLiteral("beta"));
    }

    // Whatever had the focus (here the place list), a view switch and a refresh give it to
    // the list, on its first row: End and Down act at once.
    void viewSwitchAndRefreshFocusTheList_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("first");
        QTest::newRow("Queue to Device") << int(kCmdViewDevice) << "one";
        QTest::newRow("Queue to Remote") << int(kCmdViewRemote) << "alpha";
        QTest::newRow("refresh") << int(kCmdRefresh) << "one";
    }
    void viewSwitchAndRefreshFocusTheList() {
        QFETCH(int, command);
        QFETCH(QString, first);
        Run(command == kCmdRefresh ? int(kCmdViewDevice) : int(kCmdViewQueue));
        window_->FocusPlaceList();
        QVERIFY(!ListFocused());
        // As the menu sends it: posted, then run from the event loop.
        window_->PostCommand(command);
        Settle();
        QVERIFY(ListFocused());
        QCOMPARE(CurrentText(), first);
        const int rows = window_->Model()->rowCount();
        QVERIFY(rows > 1);
        Key(Qt::Key_End);
        QCOMPARE(List()->currentIndex().row(), rows - 1);
    }

    // A server that greets and logs in, then says nothing more: the listing waits. After a
    // moment the strip says so, while the window still takes commands; Back cancels the
    // listing, which ends at once, and the view stays where it was.
    void waitingListingShowsTheStripAndBackCancelsIt() {
        ScriptedFtpServer silent;
        silent.Reply("331 password please\r\n").Reply("230 logged in\r\n");
        for (int i = 0; i < 8; ++i) silent.Silence();
        serverPort = silent.port();
        Run(kCmdViewRemote);
        window_->RunCommand(kCmdNewPlace);  // the new place is listed: it waits
        QTRY_VERIFY(window_->BusyStrip()->isVisible());
        QVERIFY(window_->ListingWaitShown());
        QVERIFY(!window_->Busy());
        QCOMPARE(window_->BusyStrip()->findChild<QLabel*>()->text(),
                 QStringLiteral("Waiting for the server..."));
        QVERIFY(!WaitForListingsToEnd(0));
        // The title's connection mark comes and goes with the connection's state (checked a
        // few times a second): the folder part is what Back must leave alone.
        const auto folderTitle = [this] {
            QString title = window_->windowTitle();
            for (const QString& mark :
                 {QStringLiteral("(insecure) "), QStringLiteral("\U0001F512 ")})
                if (title.startsWith(mark)) title.remove(0, mark.size());
            return title;
        };
        const QString title = folderTitle();

        QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
        QVERIFY(WaitForListingsToEnd(5000));
        QCoreApplication::processEvents();
        QTRY_VERIFY(!window_->BusyStrip()->isVisible());
        QCOMPARE(folderTitle(), title);  // Back did not leave the folder

        // The place goes; the loopback place lists again.
        serverPort = server_->port();
        Run(kCmdDeletePlace);
        QCOMPARE(window_->Places()->Count(), 1);
        QTRY_VERIFY(RowTexts().contains(QStringLiteral("gamma")));
        QVERIFY(!window_->BusyStrip()->isVisible());
    }

    // A listing that fails at the root shows the server's reason in a row of its own: a row
    // that names no entry, so its details columns are empty (no "folder" type).
    void errorRowShowsNoDetails() {
        ScriptedFtpServer refusing;
        refusing.Reply("331 password please\r\n").Reply("530 Login incorrect.\r\n");
        serverPort = refusing.port();
        Run(kCmdViewRemote);
        PopupWatcher closeBoxes([](QWidget* shown) { shown->close(); });
        Run(kCmdNewPlace);
        QTRY_COMPARE(window_->Model()->rowCount(), 1);
        Settle();
        const QModelIndex row = window_->Model()->index(0);
        QVERIFY2(row.data().toString().contains(QStringLiteral("530")),
                 qPrintable(row.data().toString()));
        for (int role : {kRowSizeTextRole, kRowTypeTextRole, kRowDateTextRole})
            QCOMPARE(row.data(role).toString(), QString());

        serverPort = server_->port();
        Run(kCmdDeletePlace);
        QTRY_VERIFY(RowTexts().contains(QStringLiteral("gamma")));
    }

    // The server goes away under a plain connection: while the question about reconnecting is
    // open, the title no longer carries the "insecure" mark of the connection that ended.
    void titleDropsTheMarkOfAnEndedConnection() {
        autoReconnect = 0;
        Run(kCmdEditPlace);
        autoReconnect = 1;
        Run(kCmdRefresh);
        QCOMPARE(window_->windowTitle(), QStringLiteral("(insecure) / - Ftp Brisvane"));
        server_->Stop();
        QVERIFY(server_->Restart());

        QString titleDuringQuestion, question;
        PopupWatcher watcher([&](QWidget* shown) {
            titleDuringQuestion = window_->windowTitle();
            auto* box = qobject_cast<QMessageBox*>(shown);
            if (!box) {
                shown->close();
                return;
            }
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        window_->RunCommand(kCmdRefresh);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.seen, 20000);
        Settle();
        QVERIFY2(question.contains(QStringLiteral("disconnected")), qPrintable(question));
        QCOMPARE(titleDuringQuestion, QStringLiteral("/ - Ftp Brisvane"));
        // Connected again: the mark comes back.
        QTRY_COMPARE(window_->windowTitle(), QStringLiteral("(insecure) / - Ftp Brisvane"));
    }
};

QTEST_MAIN(RemoteWindowTest)
#include "remote_window_test.moc"
