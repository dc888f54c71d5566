// Feedback for background transfers in the real window against pyftpdlib on loopback: a
// queued Copy To says so in a brief note (no box), and the busy mark shows while the queue
// works and goes once it is done.
#include "app/transfer_status.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/app_startup.h"
#include "app/main_window.h"
#include "app/row_model.h"
#include "browser/browser_commands.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "platform/text.h"
#include "platform/wide_text.h"
#include "queue/operation_queue.h"
#include "remote/place_editor_hook.h"
#include "tests/support/ftp_servers.h"
#include "tests/support/window_harness.h"

namespace {

int serverPort = 0;
std::string serverUser, serverPassword;

int LoopbackPlace(PlaceEditorRecord* record, int) {
    record->connectionName = u"Loopback";
    record->hostName = u"127.0.0.1";
    const std::u16string user = WideFromNarrow(serverUser);
    const std::u16string password = WideFromNarrow(serverPassword);
    record->userName = user.c_str();
    record->password = password.c_str();
    record->startFolder = u"/";
    record->port = uint32_t(serverPort);
    record->passiveMode = 1;
    record->autoReconnect = 1;
    return 1;
}

}  // namespace

class TransferStatusTest : public QObject, public WindowHarness {
    Q_OBJECT

    std::unique_ptr<FtpTestServer> server_;

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid() && config_.isValid());
        server_ = FtpTestServer::Start(FtpServerKind::Pyftpdlib);
        if (!server_->ok()) QSKIP(server_->skipReason().c_str());
        serverPort = server_->port();
        serverUser = server_->user();
        serverPassword = server_->password();
        WindowDialogs().placeEditor = LoopbackPlace;
        std::string error;
        QVERIFY2(StartKeypadCore(root_.path(), config_.path(), &error), error.c_str());
        ShowWindow(false);
    }

    void cleanupTestCase() {
        StopWindow();
        WindowDialogs().placeEditor = nullptr;
        server_.reset();
    }

    void aQueuedCopySaysSoAndTheBusyMarkFollowsTheQueue() {
        // Large enough that the download is still queued or running when the command returns.
        server_->PutFile("big.bin", std::string(48 << 20, 'b'));
        // No place yet: the Remote view asks to add one, and Yes makes the loopback place.
        QTimer yes;
        QObject::connect(&yes, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        yes.start(10);
        window_->RunCommand(kCmdViewRemote);
        Settle();
        yes.stop();
        QTRY_VERIFY(RowOf(QStringLiteral("big")) >= 0);
        TransferStatus* status = window_->Status();
        QVERIFY(status);
        QVERIFY(!status->BusyMark()->isVisible());
        QVERIFY(!status->Note()->isVisible());

        window_->ListView()->setCurrentIndex(window_->Model()->index(RowOf(QStringLiteral("big"))));
        window_->RunCommand(kCmdCopyTo);
        QVERIFY(status->Note()->isVisible());
        QCOMPARE(status->Note()->text(), QStringLiteral("Copy queued: big.bin"));
        QVERIFY(status->BusyMark()->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        // Both lie over the list, inside it.
        QVERIFY(window_->ListView()->rect().contains(status->Note()->geometry()));

        QVERIFY(WaitForQueueIdle(60000));
        QTRY_VERIFY(!status->BusyMark()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!status->Note()->isVisible(),
                                 TransferStatus::kNoteMilliseconds + 2000);
        QCOMPARE(QFileInfo(root_.filePath(QStringLiteral("big.bin"))).size(), qint64(48 << 20));
    }
};

QTEST_MAIN(TransferStatusTest)
#include "transfer_status_test.moc"
