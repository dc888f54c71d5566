// The three views end to end: the real main window over a temporary device root and config
// folder, and a real pyftpdlib server on loopback. First run in the Remote view, copies both
// ways through the queue, rename in place, New Folder, the folder-tree delete, cut and copy
// with paste on both sides, sorting, holding the left soft key, Back, and the touch gestures.
#include <QAbstractButton>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/main_window.h"
#include "app/place_list.h"
#include "app/row_model.h"
#include "app/screen_routines.h"
#include "app/soft_key_bar.h"
#include "browser/browser_commands.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "platform/ui_services.h"
#include "platform/wide_text.h"
#include "queue/operation_queue.h"
#include "remote/place_editor_hook.h"
#include "tests/support/ftp_servers.h"
#include "tests/support/window_harness.h"

namespace {

// Clicks a button of the next message box and keeps its caption and text.
struct BoxAnswer {
    QString caption;
    QString text;
    std::unique_ptr<PopupWatcher> watcher;

    // The popup callback writes through this, so the object must stay where it was built;
    // renameInPlace therefore holds it by pointer. Build it before the action that opens the box,
    // because a modal box can run its own event loop inside that action and would then wait for an
    // answer.
    explicit BoxAnswer(QMessageBox::StandardButton button) {
        watcher = std::make_unique<PopupWatcher>([this, button](QWidget* shown) {
            auto* box = qobject_cast<QMessageBox*>(shown);
            // A popup that is not a message box is closed and leaves caption and text empty, so a
            // test that compares them fails instead of hanging on an open popup.
            if (!box) {
                shown->close();
                return;
            }
            // Both strings are read before the click, because the click ends the box. The box must
            // offer the requested button: button() gives null for one it does not have.
            caption = box->windowTitle();
            text = box->text();
            box->button(button)->click();
        });
    }
    bool Seen() const { return watcher->seen; }
};

// Every file below a folder, by relative path, with its bytes.
QMap<QString, QByteArray> Tree(const QString& folder) {
    // Keyed by relative path, so two trees under different roots can be compared directly and the
    // order of the directory walk does not matter. Folders get no entry of their own: an empty
    // folder leaves no trace in the map.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString path = it.next();
        QFile file(path);
        // A file that cannot be opened is left out, so an unreadable copy shows up as a missing
        // key against its readable source.
        if (file.open(QIODevice::ReadOnly))
            files[QDir(folder).relativeFilePath(path)] = file.readAll();
    }
    return files;
}

// Kept at file scope because TestPlaceEditor is a free function and cannot reach the fixture.
// initTestCase fills them before it installs the hook.
int serverPort = 0;
QByteArray serverUser, serverPassword;

// Answers in place of a dialog, at once and without user input. The second argument is ignored, so
// repeated calls fill in the same loopback place; placeCommandsOnTheRemoteView relies on this to
// add a second place without any typing.
int TestPlaceEditor(PlaceEditorRecord* record, int) {
    record->connectionName = u"Loopback";
    record->hostName = u"127.0.0.1";
    QString user = QString::fromUtf8(serverUser), password = QString::fromUtf8(serverPassword);
    // utf16() returns zero-terminated UTF-16 as unsigned short, hence the cast to char16_t.
    record->userName = reinterpret_cast<const char16_t*>(user.utf16());
    record->password = reinterpret_cast<const char16_t*>(password.utf16());
    record->startFolder = u"/";
    record->port = uint32_t(serverPort);
    record->passiveMode = 1;
    record->autoReconnect = 1;
    return 1;
}

}  // namespace

// The tests share one window, one server and one device root, and Qt Test runs them in the order
// they are declared. Later tests use what earlier ones leave: the place and the "tree" folder come
// from firstRunInTheRemoteView, and touchGestures focuses the "elsewhere" row that
// deleteANonEmptyFolder made. Keep this in mind before moving, removing or running one alone.
class ViewsTest : public QObject, public WindowHarness {
    Q_OBJECT

    std::unique_ptr<FtpTestServer> server_;

    SoftKeyBar* Keys() const { return window_->SoftKeys(); }
    QString Device(const QString& relative) const { return root_.filePath(relative); }
    // Gives the path on disk inside the server's own root, so the tests check what really arrived
    // there without going through the FTP client under test.
    QString Server(const QString& relative) const {
        return QString::fromStdString(server_->root()) + QLatin1Char('/') + relative;
    }

    // The queue's worker may ask the window for a box: the window keeps running meanwhile.
    bool QueueDone() {
        QElapsedTimer clock;
        clock.start();
        // The zero wait makes each check return without holding this thread, and the 20 ms qWait
        // between checks is where window events, including those of a box, get handled. A single
        // long blocking wait here could leave the worker waiting for a box that the window has no
        // chance to show. After 60 seconds the result is false and the caller's QVERIFY fails.
        while (clock.elapsed() < 60000) {
            if (WaitForQueueIdle(0)) {
                Settle();
                return true;
            }
            QTest::qWait(20);
        }
        return false;
    }

    // Creates the parent folders as needed and replaces old content, since WriteOnly truncates. A
    // failing QVERIFY returns from this helper alone: the test is marked as failed, but its caller
    // goes on with the next statement.
    void Write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The refresh is needed because tests write files straight to the device root or the server,
    // behind the window's back, and the view may already be the current one.
    void ShowView(int command) {
        Run(command);
        Run(kCmdRefresh);
    }

    // Looked up by object name at each call, so the result is null while no editor exists. An
    // editor can also still exist but be hidden after a rename, which is why the tests check for
    // both null and visibility.
    QLineEdit* RenameEditor() const { return List()->findChild<QLineEdit*>("renameEdit"); }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid() && config_.isValid());
        server_ = FtpTestServer::Start(FtpServerKind::Pyftpdlib);
        // A skip in initTestCase skips all the tests of this class, so a machine without the
        // server reports a skip and not a row of failures.
        if (!server_->ok()) QSKIP(server_->skipReason().c_str());
        serverPort = server_->port();
        serverUser = QByteArray::fromStdString(server_->user());
        serverPassword = QByteArray::fromStdString(server_->password());
        // Installed before the window is shown, and after the port and login are known, because
        // the hook copies those into the record when it is called.
        WindowDialogs().placeEditor = TestPlaceEditor;

        std::string error;
        QVERIFY2(StartKeypadCore(root_.path(), config_.path(), &error), error.c_str());
        QueueTiming timing;
        timing.idleLimitMs = 2000;
        timing.shutdownWaitMs = 5000;
        // Applied after the core has started and before the window is shown, so it is in force
        // before a test queues its first operation.
        SetQueueTiming(timing);
        ShowWindow();
    }

    // The window stops first, while the server can still answer its connection. The hook is
    // cleared next and the server goes last.
    void cleanupTestCase() {
        StopWindow();
        WindowDialogs().placeEditor = nullptr;
        server_.reset();
    }

    // Runs before each test function and again before each data row. It drops the recorded
    // commands, ends a rename left open (the editor would take the keys and block Exit), and lets
    // queued work finish so that it cannot change files under the next test.
    void init() {
        commands_.clear();
        if (RenameEditor() && RenameEditor()->isVisible()) Run(kCmdDiscard);  // a failed test
        QTRY_VERIFY(WaitForQueueIdle(0));
        Activate();
    }

    void firstRunInTheRemoteView() {
        server_->PutFile("hello.txt", "hello from the server\n");
        server_->PutFile("tree/top.txt", "top\n");
        // The explicit length of 8 keeps the leading zero byte: four control bytes and the four
        // letters of "deep". Built from the literal alone, the string would end at the zero and be
        // empty.
        server_->PutFile("tree/sub/deep.bin", std::string("\0\1\2\3deep", 8));
        QCOMPARE(currentSource.load(), deviceSource);

        // The left soft key of the Device view is "Remote"; with no place the question comes.
        BoxAnswer answer(QMessageBox::Yes);
        // The answer object above must exist before this key is sent, since the question may open
        // while the key is still being handled.
        Key(Qt::Key_F1);
        QTRY_VERIFY(answer.Seen());
        Settle();
        QCOMPARE(answer.caption, QStringLiteral("Ftp Brisvane"));
        QCOMPARE(answer.text,
                 QStringLiteral("No Ftp Places exist, would you like to add a new Ftp Place?"));
        // Yes ran New Ftp Place: the place is stored, selected and listed.
        QCOMPARE(currentSource.load(), remoteSource);
        QCOMPARE(Keys()->LeftText(), QStringLiteral("Device"));
        QCOMPARE(window_->Places()->Count(), 1);
        QCOMPARE(window_->Places()->ItemText(0), QStringLiteral("Loopback"));
        // placeIndex is atomic, so it is converted to a plain int for QCOMPARE, which wants both
        // sides of the same type.
        QCOMPARE(int(remoteSource->placeIndex), 0);
        QTRY_VERIFY(RowTexts().contains(QStringLiteral("tree")));
        QVERIFY(RowTexts().contains(QStringLiteral("hello")));
        // The test server offers no TLS: the title marks the connection as plain FTP.
        QCOMPARE(window_->windowTitle(), QStringLiteral("(insecure) / - Ftp Brisvane"));
    }

    // The view column is the command id handed to Run(), as the row names tell: 45112 shows the
    // Device view, 34001 the Remote view and 34002 the Queue view. Empty strings in the menu
    // column are its separators, so the order and the grouping are both checked.
    void eachViewHasItsBarAndMenu_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("Device") << 45112 << "Remote"
                                << QStringList{"File",      "Edit", "View",    "",
                                               "My Device", "",     "Options", "Help"};
        QTest::newRow("Remote") << 34001 << "Device"
                                << QStringList{"File",       "Edit", "View",    "",
                                               "Ftp Places", "",     "Options", "Help"};
        QTest::newRow("Queue") << 34002 << "Refresh"
                               << QStringList{"Retry", "Clear", "Refresh", "Properties", "",
                                              "View",  "",      "Options", "Help"};
    }

    void eachViewHasItsBarAndMenu() {
        QFETCH(int, view);
        QFETCH(QString, left);
        QFETCH(QStringList, menu);
        Run(view);
        QCOMPARE(Keys()->LeftText(), left);
        QCOMPARE(Keys()->RightText(), QStringLiteral("Menu"));
        QStringList items;
        // The callback notes the item texts and closes the menu at once. The comparison waits
        // until after the loop below, because a QCOMPARE inside the callback would return from the
        // lambda and not from the test.
        PopupWatcher watcher([&](QWidget* popup) {
            items = ActionTexts(popup);
            popup->close();
        });
        Key(Qt::Key_F2);
        QTRY_VERIFY(watcher.seen);
        QCOMPARE(items, menu);
        // In the Queue view the place list holds the four queue lists in place of folders or FTP
        // places. Index 2 is the one copyToTheOtherSide selects.
        if (view == 34002) {
            QCOMPARE(window_->Places()->Count(), 4);
            QCOMPARE(window_->Places()->ItemText(2), QStringLiteral("Successful Operations"));
        }
    }

    // The row column is the text shown in the list, without extension, while from is the real
    // name: "up" stands for up.bin. The queued text is searched for within the joined rows and
    // need not be a whole row.
    void copyToTheOtherSide_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("from");    // relative to the side the copy leaves
        QTest::addColumn<QString>("queued");  // the Successful Operations row
        QTest::newRow("file to the server") << 45112 << "up"
                                            << "up.bin"
                                            << "up";
        QTest::newRow("tree to the server") << 45112 << "uptree"
                                            << "uptree"
                                            << "uptree";
        QTest::newRow("file to the device") << 34001 << "hello"
                                            << "hello.txt"
                                            << "hello";
        QTest::newRow("tree to the device") << 34001 << "tree"
                                            << "tree"
                                            << "tree";
    }

    void copyToTheOtherSide() {
        QFETCH(int, view);
        QFETCH(QString, row);
        QFETCH(QString, from);
        QFETCH(QString, queued);
        // A zero byte, 0xff and a CRLF are bytes that a text-mode transfer or string handling
        // would change or cut. The length of 11 is needed because the literal starts with a zero:
        // 2 bytes, a space, 6 letters, then CR and LF.
        Write(Device("up.bin"), QByteArray("\0\xff upload\r\n", 11));
        Write(Device("uptree/a.txt"), "a\n");
        Write(Device("uptree/inner/b.dat"), QByteArray(3000, 'b'));

        const bool toServer = view == 45112;
        ShowView(view);
        FocusRow(row);
        Run(kCmdCopyTo);
        QVERIFY(QueueDone());
        // The same relative name is used on both sides, so one column serves both directions: for
        // "up.bin" to the server, source is the device file and target the server file, and for
        // "hello.txt" to the device it is the other way round.
        const QString source = toServer ? Device(from) : Server(from);
        const QString target = toServer ? Server(from) : Device(from);
        if (QFileInfo(source).isDir()) {
            QCOMPARE(Tree(target), Tree(source));
        } else {
            QFile a(source), b(target);
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QCOMPARE(b.readAll(), a.readAll());
        }

        // The Queue view lists the copy under "Successful Operations" after a refresh.
        Run(kCmdViewQueue);
        QVERIFY(window_->Places()->Select(2));
        Settle();
        Key(Qt::Key_F1);  // Refresh
        int listed = 0;
        // The visitor has no captures; the counter travels through the void pointer and goes up by
        // one for each operation in the list.
        VisitQueueList(
            kListSuccessful,
            [](const QueueOperation&, void* count) { ++*static_cast<int*>(count); }, &listed);
        // More than zero is enough, as the number of operations a folder tree produces is not
        // fixed here. The Clear below is what gives this check its worth: the list is empty again
        // before the next data row, so an entry left by an earlier copy cannot satisfy it.
        QVERIFY(listed > 0);
        QVERIFY2(RowTexts().join(',').contains(queued), qPrintable(RowTexts().join(',')));
        Run(kCmdClear);
        // The visitor adds to the counter, so it must start from zero again before the second
        // count.
        listed = 0;
        VisitQueueList(
            kListSuccessful,
            [](const QueueOperation&, void* count) { ++*static_cast<int*>(count); }, &listed);
        QCOMPARE(listed, 0);
    }

    void moveToThatFailsKeepsTheSource() {
        Write(Device("keep.txt"), "keep me\n");
        ShowView(kCmdViewDevice);
        // The Remote view's folder is gone from the server: the upload cannot be stored.
        remoteSource->SetCurrentFolder(u"/no such folder/");
        FocusRow(QStringLiteral("keep"));
        BoxAnswer answer(QMessageBox::Ok);
        // A move is a copy followed by a delete of the source. The copy fails here, so the delete
        // must not happen, and the file has to be there at the end.
        Run(kCmdMoveTo);
        QVERIFY(QueueDone());
        QTRY_VERIFY(answer.Seen());
        QCOMPARE(answer.caption, QStringLiteral("Ftp Error"));
        QVERIFY(answer.text.contains(QStringLiteral("Copy File Error")));
        // Waits a second time, now that the box has been answered, so that work which continued
        // after the answer is finished before the source file is looked for.
        QVERIFY(QueueDone());
        QVERIFY(QFile::exists(Device("keep.txt")));
        // The source object is shared with the tests that follow, so its folder goes back to the
        // root.
        remoteSource->SetCurrentFolder(u"/");
    }

    // A typed name without a leading backslash stays in the shown folder; one with it counts from
    // the device root, so "\docs\moved.txt" moves r.txt into docs. In the last two rows the result
    // is r.txt itself: a discarded or refused rename leaves the file under its old name.
    void renameInPlace_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("keep");       // the "Rename" key, else "Discard"
        QTest::addColumn<QString>("result");  // the file afterwards, relative to the root
        QTest::addColumn<QString>("box");     // caption of the error box, if any
        QTest::newRow("relative") << "renamed.txt" << true << "renamed.txt"
                                  << "";
        QTest::newRow("absolute") << "\\docs\\moved.txt" << true << "docs/moved.txt"
                                  << "";
        QTest::newRow("discard") << "other.txt" << false << "r.txt"
                                 << "";
        QTest::newRow("onto an existing name") << "exists.txt" << true << "r.txt"
                                               << "File System Error";
    }

    void renameInPlace() {
        QFETCH(QString, typed);
        QFETCH(bool, keep);
        QFETCH(QString, result);
        QFETCH(QString, box);
        // Earlier data rows leave their results behind. A leftover renamed.txt would make the
        // "relative" row collide with an existing name, so all the possible names are cleared
        // before r.txt and exists.txt are written afresh.
        for (const char* name : {"renamed.txt", "docs/moved.txt", "r.txt", "exists.txt"})
            QFile::remove(Device(QString::fromLatin1(name)));
        QDir().mkpath(Device("docs"));
        Write(Device("r.txt"), "rename me");
        Write(Device("exists.txt"), "already here");
        ShowView(kCmdViewDevice);
        FocusRow(QStringLiteral("r"));
        Run(kCmdRename);

        // The name alone is edited, without its extension selected.
        QLineEdit* editor = RenameEditor();
        QVERIFY(editor);
        QVERIFY(editor->hasFocus());
        QCOMPARE(editor->text(), QStringLiteral("r.txt"));
        QCOMPARE(editor->selectedText(), QStringLiteral("r"));
        QCOMPARE(Keys()->LeftText(), QStringLiteral("Rename"));
        QCOMPARE(Keys()->RightText(), QStringLiteral("Discard"));
        // Exit and Left/Right do nothing to the view while the label is edited.
        Run(kCmdExit);
        QVERIFY(window_->isVisible());
        Key(Qt::Key_Right);  // moves within the text
        QCOMPARE(int(deviceSource->placeIndex), 0);
        QVERIFY(editor->hasFocus());

        editor->selectAll();
        // Typing replaces the selected text. The extra "x" gives Escape something to delete: for
        // the first row the editor holds "renamed.txtx", then "renamed.txt".
        QTest::keyClicks(editor, typed + QStringLiteral("x"));
        Key(Qt::Key_Escape);  // Back deletes the last character
        QCOMPARE(editor->text(), typed);

        std::unique_ptr<BoxAnswer> answer;
        // Held by pointer so that it lives past this statement and exists just for rows that
        // expect a box. In the other rows nothing answers, so an unexpected box is not clicked
        // away unnoticed.
        if (!box.isEmpty()) answer = std::make_unique<BoxAnswer>(QMessageBox::Ok);
        Key(keep ? Qt::Key_F1 : Qt::Key_F2);
        if (answer) {
            QTRY_VERIFY(answer->Seen());
            QCOMPARE(answer->caption, box);
        }
        Settle();
        QVERIFY(!RenameEditor() || !RenameEditor()->isVisible());
        QCOMPARE(Keys()->LeftText(), QStringLiteral("Remote"));
        // The content is checked as well as the name. In the "onto an existing name" row both
        // files must come through unchanged, which a bare existence check would miss if one had
        // overwritten the other.
        QVERIFY(QFile::exists(Device(result)));
        QFile kept(Device(result));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("rename me"));
        QFile other(Device("exists.txt"));
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("already here"));
        // Checked for this row alone: its file stays in the shown folder under a new name, and the
        // selection must follow it there. The "absolute" row moves its file out of this listing.
        if (result == QStringLiteral("renamed.txt"))
            QCOMPARE(List()->currentIndex().data().toString(), QStringLiteral("renamed"));
    }

    // However the editor goes, the rename ends: the bar, the menus and Exit come back.
    // Leaving the row keeps the typed name like Return; a listing under it drops it.
    void renameEndsWhenTheEditorGoes_data() {
        QTest::addColumn<int>("key");  // 0: a refresh of the listing instead of a key
        QTest::addColumn<QString>("result");
        QTest::newRow("Up") << int(Qt::Key_Up) << "left.txt";
        QTest::newRow("Down") << int(Qt::Key_Down) << "left.txt";
        QTest::newRow("PgUp") << int(Qt::Key_PageUp) << "left.txt";
        QTest::newRow("PgDn") << int(Qt::Key_PageDown) << "left.txt";
        QTest::newRow("listing refreshed") << 0 << "r.txt";
    }

    void renameEndsWhenTheEditorGoes() {
        QFETCH(int, key);
        QFETCH(QString, result);
        for (const char* name : {"left.txt", "r.txt"}) QFile::remove(Device(QLatin1String(name)));
        Write(Device("r.txt"), "rename me");
        // Gives the arrow and page keys another row to go to, so that they really leave the row
        // being edited.
        Write(Device("s.txt"), "a second row");
        ShowView(kCmdViewDevice);
        FocusRow(QStringLiteral("r"));
        Run(kCmdRename);
        QLineEdit* editor = RenameEditor();
        QVERIFY(editor && editor->hasFocus());
        // Sets the text without sending keys, so the name is still uncommitted when the key or the
        // refresh below ends the editor.
        editor->setText(QStringLiteral("left.txt"));

        if (key)
            Key(key);
        else
            Run(kCmdRefresh);
        QTRY_VERIFY(!RenameEditor() || !RenameEditor()->isVisible());
        Settle();
        QVERIFY(!window_->Renaming());
        QCOMPARE(Keys()->LeftText(), QStringLiteral("Remote"));
        QVERIFY(QFile::exists(Device(result)));
        // Exactly one of the two names may exist. After Up the result is left.txt and r.txt must
        // be gone; after a refresh the result is r.txt and it must still be there.
        QCOMPARE(QFile::exists(Device("r.txt")), result == QStringLiteral("r.txt"));
        // The soft keys and the menus answer again: Rename opens a new editor, Discard ends it.
        FocusRow(result.chopped(4));
        Run(kCmdRename);
        QVERIFY(RenameEditor() && RenameEditor()->isVisible());
        Run(kCmdDiscard);
        QTRY_VERIFY(!RenameEditor() || !RenameEditor()->isVisible());
        QVERIFY(!window_->Renaming());
        QFile::remove(Device(result));
        QFile::remove(Device("s.txt"));
    }

    void newFolderThenRename_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("onServer");
        QTest::newRow("device") << 45112 << false;
        QTest::newRow("server") << 34001 << true;
    }

    // The two sides reach the editor differently. On the device New Folder opens it by itself; on
    // the server the test has to send Rename first. From there the steps are the same.
    void newFolderThenRename() {
        QFETCH(int, view);
        QFETCH(bool, onServer);
        ShowView(view);
        Run(kCmdNewFolder);
        if (onServer) {
            // A server gives an empty folder no attributes: the listing shows it selected.
            QVERIFY(!RenameEditor() || !RenameEditor()->isVisible());
            QCOMPARE(List()->currentIndex().data().toString(), QStringLiteral("New Folder"));
            Run(kCmdRename);
        }
        QLineEdit* editor = RenameEditor();
        QVERIFY(editor);
        // A folder name has no extension, so all of it is selected and the typed "made" replaces
        // it completely.
        QCOMPARE(editor->selectedText(), QStringLiteral("New Folder"));
        QTest::keyClicks(editor, QStringLiteral("made"));
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
        auto at = [&](const QString& name) { return onServer ? Server(name) : Device(name); };
        QVERIFY(QFileInfo(at("made")).isDir());
        QVERIFY(!QFileInfo::exists(at("New Folder")));
        QCOMPARE(List()->currentIndex().data().toString(), QStringLiteral("made"));
        QCOMPARE(Keys()->LeftText(),
                 onServer ? QStringLiteral("Device") : QStringLiteral("Remote"));
    }

    void deleteANonEmptyFolder() {
        // The folder holds a link to another folder: the tree delete removes the link only.
        Write(Device("full/a.txt"), "a");
        Write(Device("elsewhere/keep.txt"), "keep");
        // Makes full/link a link to the elsewhere folder. If the delete followed it,
        // elsewhere/keep.txt would disappear, which the last check of this test would show.
        QVERIFY(QFile::link(Device("elsewhere"), Device("full/link")));
        ShowView(kCmdViewDevice);
        // The order matters: No must leave the folder whole, and the second pass then deletes that
        // same folder with Yes. Nothing is written again in between.
        for (auto button : {QMessageBox::No, QMessageBox::Yes}) {
            FocusRow(QStringLiteral("full"));
            BoxAnswer answer(button);
            Key(Qt::Key_Delete);
            QTRY_VERIFY(answer.Seen());
            Settle();
            QCOMPARE(answer.caption, QStringLiteral("Confirm Delete"));
            QCOMPARE(answer.text, QStringLiteral("The folder '\\full' is not empty, would you "
                                                 "like to delete all files and folders?"));
            QCOMPARE(QFileInfo::exists(Device("full/a.txt")), button == QMessageBox::No);
            // The window is activated again after the box, so that the next pass sends its Delete
            // key to the window.
            Activate();
        }
        QVERIFY(!QFileInfo::exists(Device("full")));
        QVERIFY(QFile::exists(Device("elsewhere/keep.txt")));
    }

    void cutAndCopyThenPaste_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("onServer");
        QTest::newRow("device") << 45112 << false;
        QTest::newRow("server") << 34001 << true;
    }

    void cutAndCopyThenPaste() {
        QFETCH(int, view);
        QFETCH(bool, onServer);
        auto at = [&](const QString& name) { return onServer ? Server(name) : Device(name); };
        if (onServer) {
            server_->PutFile("cp.txt", "paste me\n");
            server_->MakeFolder("into");
        } else {
            Write(Device("cp.txt"), "paste me\n");
            QDir().mkpath(Device("into"));
        }
        ShowView(view);
        // Cut, then Paste inside "into": the file moves.
        FocusRow(QStringLiteral("cp"));
        Key(Qt::Key_X, Qt::ControlModifier);
        FocusRow(QStringLiteral("into"));
        Key(Qt::Key_Return);
        Key(Qt::Key_V, Qt::ControlModifier);
        // Checked with no QueueDone() before it: a cut and paste on one side has to be complete
        // when the key call returns. The copy further down does go through a wait for the queue.
        QVERIFY2(QFile::exists(at("into/cp.txt")),
                 qPrintable(window_->windowTitle() + RowTexts().join(',')));
        QVERIFY(!QFile::exists(at("cp.txt")));
        QVERIFY(RowTexts().contains(QStringLiteral("cp")));

        // Copy, then Paste one folder up: a copy, the copied folder stays.
        FocusRow(QStringLiteral("cp"));
        Key(Qt::Key_C, Qt::ControlModifier);
        // Escape is Back here: it leaves "into" for its parent, which is where the copy is to be
        // pasted.
        Key(Qt::Key_Escape);
        Key(Qt::Key_V, Qt::ControlModifier);
        QVERIFY(QueueDone());
        Run(kCmdRefresh);
        QVERIFY(RowTexts().contains(QStringLiteral("cp")));
        // Both files are read, since the first must now be a real copy and the second must have
        // survived being copied.
        for (const QString& path : {at("cp.txt"), at("into/cp.txt")}) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QCOMPARE(file.readAll(), QByteArray("paste me\n"));
        }
    }

    void pasteOverAFileOffersReplaceAndCancel() {
        Write(Device("pa.txt"), "pasted\n");
        Write(Device("over/pa.txt"), "old\n");
        // The mode sits on the shared source and outlives this test, so it is set again at the
        // end.
        deviceSource->confirmMode = 3;  // Overwrite
        ShowView(kCmdViewDevice);
        FocusRow(QStringLiteral("pa"));
        Key(Qt::Key_C, Qt::ControlModifier);
        FocusRow(QStringLiteral("over"));
        Key(Qt::Key_Return);
        // Cancel goes first, while the old file is still in place: it must read "old" afterwards,
        // and Yes then turns it into "pasted". In the other order the Cancel pass could not tell a
        // kept file from a replaced one.
        for (auto button : {QMessageBox::Cancel, QMessageBox::Yes}) {
            QStringList buttons;
            PopupWatcher watcher([&](QWidget* shown) {
                auto* box = qobject_cast<QMessageBox*>(shown);
                // On failure this returns from the callback alone; the test itself goes on to the
                // checks below.
                QVERIFY(box);
                for (QAbstractButton* b : box->buttons()) buttons << b->text();
                box->button(button)->click();
            });
            Key(Qt::Key_V, Qt::ControlModifier);
            QTRY_VERIFY(watcher.seen);
            Settle();
            // The order of buttons in a message box depends on the platform's style, so the texts
            // are sorted before comparing. The button with the Yes role is the one labelled
            // "Replace".
            buttons.sort();
            QCOMPARE(buttons, (QStringList{"Cancel", "Replace"}));
            QFile file(Device("over/pa.txt"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), button == QMessageBox::Yes ? "pasted\n" : "old\n");
            // One row, not two: replacing a file must not leave a second entry for it in the
            // listing.
            QCOMPARE(RowTexts().count(QStringLiteral("pa")), 1);
            Activate();
        }
        deviceSource->confirmMode = 4;
        // Leaves the "over" folder, so that the next test starts from the parent.
        Key(Qt::Key_Escape);
    }

    void aCommandWithoutARowSaysSoInTheStatusLine() {
        ShowView(kCmdViewDevice);
        window_->FocusListView();
        // An invalid index takes away the current row while the list keeps the focus, which leaves
        // Copy To with nothing to work on.
        List()->setCurrentIndex(QModelIndex());
        Run(kCmdCopyTo);
        auto* note = List()->findChild<QLabel*>(QStringLiteral("queuedNote"));
        QVERIFY(note);
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("No file or folder is selected."));
    }

    void moveToEmptiesTheSourceViewByItself_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("name");
        QTest::newRow("file to the server") << 45112 << "gone"
                                            << "gone.txt";
        QTest::newRow("file to the device") << 34001 << "away"
                                            << "away.txt";
        QTest::newRow("folder to the device") << 34001 << "awaydir"
                                              << "awaydir";
    }

    void moveToEmptiesTheSourceViewByItself() {
        QFETCH(int, view);
        QFETCH(QString, row);
        QFETCH(QString, name);
        const bool fromDevice = view == 45112;
        // Sets up the item on the side it leaves. On the server a name without ".txt" becomes an
        // empty folder, so "awaydir" tests moving a folder with no files in it.
        if (fromDevice)
            Write(Device(name), "moving\n");
        else if (name.endsWith(QLatin1String(".txt")))
            server_->PutFile(name.toStdString(), "moving\n");
        else
            server_->MakeFolder(name.toStdString());
        deviceSource->SetCurrentFolder(u"\\");
        remoteSource->SetCurrentFolder(u"/");
        ShowView(view);
        // The row has to be there first; otherwise its absence after the move would prove nothing.
        QVERIFY(RowTexts().contains(row));
        FocusRow(row);
        QString box;
        // No box is expected. If one comes it is closed, so that it does not hold up the queue,
        // and its caption and text are kept for the failure message below.
        PopupWatcher watcher([&](QWidget* shown) {
            box = shown->windowTitle();
            if (auto* b = qobject_cast<QMessageBox*>(shown)) box += QLatin1Char(':') + b->text();
            shown->close();
        });
        Run(kCmdMoveTo);
        QVERIFY(QueueDone());
        QVERIFY2(!watcher.seen, qPrintable(box));
        // No Refresh: the view lists again once the move's delete has run.
        QTRY_VERIFY2(!RowTexts().contains(row), qPrintable(RowTexts().join(',')));
        QVERIFY(QFileInfo::exists(fromDevice ? Server(name) : Device(name)));
        QVERIFY(!QFileInfo::exists(fromDevice ? Device(name) : Server(name)));
    }

    void pasteOfAPathThatIsGone() {
        ShowView(kCmdViewDevice);
        const QStringList before = RowTexts();
        // Puts the path on the clipboard directly, as text, so that Paste meets a source that does
        // not exist.
        QVERIFY(Ui().setClipboardText(u"\\gone\\missing.txt"));
        BoxAnswer answer(QMessageBox::Ok);  // a box is allowed, a beep is enough
        Key(Qt::Key_V, Qt::ControlModifier);
        QVERIFY(QueueDone());
        QVERIFY(!QFileInfo::exists(Device("missing.txt")));
        Run(kCmdRefresh);
        QCOMPARE(RowTexts(), before);
    }

    // The expected orders follow from the files the test writes. By size c has 1 byte, a 20 and b
    // 300, giving c, a, b. By date b is 30 days old, c 10 and a 1, giving b, c, a, so ascending
    // means oldest first.
    void sortingByEachKey_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("ascending");  // empty: only the reverse is checked
        QTest::newRow("Name") << 45106 << QStringList{"a", "b", "c"};
        QTest::newRow("Size") << 45108 << QStringList{"c", "a", "b"};
        QTest::newRow("Date") << 45107 << QStringList{"b", "c", "a"};
        QTest::newRow("Type") << 32819 << QStringList{};
    }

    void sortingByEachKey() {
        QFETCH(int, key);
        QFETCH(QStringList, ascending);
        const QDateTime now = QDateTime::currentDateTime();
        struct Entry {
            const char* name;
            int size;
            int daysAgo;
        };
        for (Entry e : {Entry{"sort/a.zip", 20, 1}, Entry{"sort/b.txt", 300, 30},
                        Entry{"sort/c.png", 1, 10}}) {
            Write(Device(e.name), QByteArray(e.size, 'x'));
            QFile file(Device(e.name));
            // Setting a file time needs an open file. ReadWrite is used because, unlike WriteOnly,
            // it does not truncate the bytes just written, and the size sort depends on them.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(now.addDays(-e.daysAgo), QFileDevice::FileModificationTime));
        }
        ShowView(kCmdViewDevice);
        remoteSource->SetCurrentFolder(u"/");
        deviceSource->SetCurrentFolder(u"\\sort\\");
        Run(key);
        Run(kCmdAscending);
        QStringList up = RowTexts().mid(1);  // after ".."
        if (!ascending.isEmpty()) QCOMPARE(up, ascending);
        Run(kCmdDescending);
        QStringList down = RowTexts().mid(1);
        // The three files differ in size, date and extension, so no two are equal and descending
        // must be the exact reverse. The ".." row stays on top in both directions, which is why it
        // is cut off before reversing and not after.
        std::reverse(down.begin(), down.end());
        QCOMPARE(down, up);
        // Sort key, direction and folder belong to the shared source, so they are put back for the
        // tests that follow.
        Run(kCmdSortNone);
        Run(kCmdAscending);
        Run(kCmdRootFolder);
    }

    void holdingTheLeftSoftKey_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("firstItem");
        QTest::addColumn<int>("release");  // the command the key's release sends
        // Each release value is the command of that view's left soft key: Remote, 34001, in the
        // Device view and Refresh, 32855, in the Queue view.
        QTest::newRow("Device") << 45112 << "Open" << 34001;
        QTest::newRow("Queue") << 34002 << "Copy To Device" << 32855;
    }

    void holdingTheLeftSoftKey() {
        QFETCH(int, view);
        QFETCH(QString, firstItem);
        QFETCH(int, release);
        ShowView(view);
        FileSource* shown = currentSource.load();
        // Cleared after the view has been shown, because Run() was already used to get there and
        // the checks below are about the hold alone.
        commands_.clear();
        QStringList items;
        PopupWatcher watcher([&](QWidget* popup) {
            items = ActionTexts(popup);
            popup->close();
        });
        // Press and release are sent separately. The key stays down until the menu has been seen,
        // and the release then still sends the key's normal command, which the view has to
        // swallow.
        QTest::keyPress(window_->windowHandle(), Qt::Key_F1);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.seen, 20000);
        QTest::keyRelease(window_->windowHandle(), Qt::Key_F1);
        Settle();
        QCOMPARE(items.value(0), firstItem);
        QVERIFY(commands_.contains(release));
        QVERIFY(commands_.contains(32839));
        // The view stays; in the Queue view Refresh does not use up the swallowing, so the
        // next Device command is the one swallowed.
        QCOMPARE(currentSource.load(), shown);
        // In the Device view the release sent a view command, which used up the swallowing, so the
        // flag is false and the next Device command runs. In the Queue view the release sent
        // Refresh and the flag is still set: the first Device command below is lost, the shown
        // source stays, and the second one gets through.
        QCOMPARE(window_->SwallowNextKey(), view == 34002);
        Run(kCmdViewDevice);
        QCOMPARE(currentSource.load(), view == 34002 ? shown : deviceSource);
        QVERIFY(!window_->SwallowNextKey());
        Run(kCmdViewDevice);
        QCOMPARE(currentSource.load(), deviceSource);
    }

    // Walks down from / to /tree/ and /tree/sub/ and back up again. The title shows the folder
    // reached, and the current row shows which folder was just left.
    void backInTheRemoteView() {
        ShowView(kCmdViewRemote);
        FocusRow(QStringLiteral("tree"));
        Key(Qt::Key_Return);
        QCOMPARE(window_->windowTitle(), QStringLiteral("(insecure) /tree/ - Ftp Brisvane"));
        FocusRow(QStringLiteral("sub"));
        Key(Qt::Key_Return);
        Key(Qt::Key_Escape);  // a sub-folder: up, and the folder left is selected
        QCOMPARE(window_->windowTitle(), QStringLiteral("(insecure) /tree/ - Ftp Brisvane"));
        QCOMPARE(List()->currentIndex().data().toString(), QStringLiteral("sub"));
        Key(Qt::Key_Escape);
        QCOMPARE(List()->currentIndex().data().toString(), QStringLiteral("tree"));
        // Forgets the commands of the two Escapes above, so that an Up Folder found below could
        // come only from the Escape at the root.
        commands_.clear();
        Key(Qt::Key_Escape);  // the root: Back has nothing to do
        QVERIFY(!commands_.contains(kCmdUpFolder));
        QCOMPARE(window_->windowTitle(), QStringLiteral("(insecure) / - Ftp Brisvane"));
    }

    void placeCommandsOnTheRemoteView() {
        ShowView(kCmdViewRemote);
        Run(kCmdNewPlace);  // a second place
        QCOMPARE(window_->Places()->Count(), 2);
        // A new place is appended and selected, so the index goes from 0 to 1. Editing keeps the
        // count at 2, and deleting it selects place 0 again, which must also list the server's
        // root once more.
        QCOMPARE(int(remoteSource->placeIndex), 1);
        Run(kCmdEditPlace);
        QCOMPARE(window_->Places()->Count(), 2);
        Run(kCmdDeletePlace);
        QCOMPARE(window_->Places()->Count(), 1);
        QCOMPARE(int(remoteSource->placeIndex), 0);
        QCOMPARE(window_->Places()->CurrentIndex(), 0);
        QVERIFY(RowTexts().contains(QStringLiteral("tree")));
    }

    // Last: the PocketPC platform stays detected once it is.
    void touchGestures() {
        ShowView(kCmdViewDevice);
        QDir().mkpath(Device("docs"));
        Run(kCmdRefresh);
        {
            // A right click (the desktop's context-menu gesture) on a row focuses it and opens
            // the view's context menu there.
            FocusRow(QStringLiteral("elsewhere"));
            const int docs = RowTexts().indexOf(QStringLiteral("docs"));
            QRect rect = List()->visualRect(window_->Model()->index(docs));
            QStringList items;
            PopupWatcher watcher([&](QWidget* popup) {
                items = ActionTexts(popup);
                popup->close();
            });
            QContextMenuEvent gesture(QContextMenuEvent::Mouse, rect.center(),
                                      List()->viewport()->mapToGlobal(rect.center()));
            // visualRect() is in viewport coordinates, so the event goes to the viewport and not
            // to the list. sendEvent() delivers it directly, and the watcher closes the menu that
            // opens.
            QApplication::sendEvent(List()->viewport(), &gesture);
            QTRY_VERIFY(watcher.seen);
            Settle();
            QCOMPARE(items.value(0), QStringLiteral("Open"));
            QVERIFY(commands_.contains(1000));
            QCOMPARE(List()->currentIndex().data().toString(), QStringLiteral("docs"));
            Activate();
        }

        SetPlatformTypeText("PocketPC");
        DetectPlatform();
        QVERIFY(isPocketPC);
        FocusRow(QStringLiteral("docs"));
        QWidget* viewport = List()->viewport();
        // Taken once and used for the hold and for the later tap, so the "docs" row must stay
        // where it is between the two.
        QPoint point = List()->visualRect(List()->currentIndex()).center();

        // Holding the stylus on a row opens the context menu of the view.
        QStringList items;
        PopupWatcher watcher([&](QWidget* popup) {
            items = ActionTexts(popup);
            popup->close();
        });
        // The button stays down until the menu is seen, and the release comes after that. The
        // title checked below is still the root: letting go after a hold must not count as a tap
        // and open the folder.
        QTest::mousePress(viewport, Qt::LeftButton, {}, point);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.seen, 20000);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
        Settle();
        QCOMPARE(items.value(0), QStringLiteral("Open"));
        QCOMPARE(window_->windowTitle(), QStringLiteral("\\ - Ftp Brisvane"));

        // A tap on the selected row opens it.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
        Settle();
        QCOMPARE(window_->windowTitle(), QStringLiteral("\\docs\\ - Ftp Brisvane"));

        // No Help key on a touch screen: the view's menu offers Help.
        Run(kCmdViewRemote);
        // Asks the soft-key bar for the menu behind the right key without opening it, so no
        // watcher is needed here.
        QMenu* menu = Keys()->PopupFor(Keys()->RightCommand());
        QVERIFY(menu);
        QCOMPARE(ActionTexts(menu).value(ActionTexts(menu).size() - 1), QStringLiteral("Help"));
    }
};

// Creates the QApplication that widgets need and runs the slots in order. The .moc include below
// belongs to it: a class with Q_OBJECT defined in a .cpp file needs its generated code in the same
// file.
QTEST_MAIN(ViewsTest)
#include "views_test.moc"
