// The main window over a small device tree: start-up, the place list and its keys, opening
// and leaving folders, accelerators, the soft keys and their menus, the context menu, icon
// mode, and the screen services called from another thread.
#include "app/main_window.h"

#include <QAbstractButton>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QtTest>
#include <thread>

#include "app/place_list.h"
#include "app/qt_ui_services.h"
#include "app/row_model.h"
#include "app/soft_key_bar.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "platform/ui_services.h"
#include "tests/support/window_harness.h"

class MainWindowTest : public QObject, public WindowHarness {
    Q_OBJECT

    QString Title() const { return window_->windowTitle(); }

    void Write(const QString& relative) {
        QFile file(root_.filePath(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid() && config_.isValid());
        // One folder per level: folder rows keep the file system's order.
        QVERIFY(QDir(root_.path()).mkpath(QStringLiteral("docs/inner")));
        Write(QStringLiteral("a.txt"));
        Write(QStringLiteral("b.htm"));
        Write(QStringLiteral("c.mp3"));
        Write(QStringLiteral("docs/guide.txt"));

        StartWindow();
    }

    void cleanupTestCase() { StopWindow(); }

    void init() {
        commands_.clear();
        swallowed_.clear();
    }

    void startsAtTheDeviceRoot() {
        QCOMPARE(window_->objectName(), QStringLiteral("FTP_BRISVANE"));
        QCOMPARE(Title(), QStringLiteral("\\ - Ftp Brisvane"));
        QCOMPARE(currentSource.load(), deviceSource);
        // The root has no ".." row; files show without their extension.
        QStringList rows = RowTexts();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.first(), QStringLiteral("docs"));
        for (const char* name : {"a", "b", "c"}) QVERIFY(rows.contains(QString::fromLatin1(name)));
        QVERIFY(List()->hasFocus());
        QCOMPARE(List()->currentIndex().row(), 0);
        QVERIFY(!window_->Model()->index(0).data(Qt::DecorationRole).value<QIcon>().isNull());

        QVERIFY(window_->SoftKeys());
        QCOMPARE(window_->SoftKeys()->LeftText(), QStringLiteral("Remote"));
        QCOMPARE(window_->SoftKeys()->RightText(), QStringLiteral("Menu"));

        // The place list holds the Device source's filters, the current one selected.
        PlaceList* places = window_->Places();
        QCOMPARE(places->Count(), 13);
        for (int i = 0; i < places->Count(); ++i)
            QCOMPARE(places->ItemText(i), QString::fromUtf16(deviceSource->GetPlace(i)));
        QCOMPARE(places->CurrentIndex(), 0);
    }

    void leftAndRightStepThroughTheFilters() {
        deviceSource->titleInfo = 1;  // the title shows the filter
        window_->RunCommand(32855);
        Settle();
        FocusRow(QStringLiteral("docs"));
        QCOMPARE(Title(), QStringLiteral("\\* - Ftp Brisvane"));
        auto expectedTitle = [](int place) {
            return QStringLiteral("\\") + QString::fromUtf16(deviceSource->GetPlaceFilter(place)) +
                   QStringLiteral(" - Ftp Brisvane");
        };
        for (int place = 1; place < 13; ++place) {
            Key(Qt::Key_Right);
            QCOMPARE(int(deviceSource->placeIndex), place);
            QCOMPARE(window_->Places()->CurrentIndex(), place);
            QCOMPARE(Title(), expectedTitle(place));
            if (window_->Places()->ItemText(place) == QStringLiteral("HTML Documents (*.htm)"))
                QCOMPARE(RowTexts(), (QStringList{"docs", "b"}));
        }
        Key(Qt::Key_Right);  // the last place: nothing happens
        QCOMPARE(int(deviceSource->placeIndex), 12);
        QCOMPARE(Title(), expectedTitle(12));
        for (int place = 11; place >= 0; --place) {
            Key(Qt::Key_Left);
            QCOMPARE(int(deviceSource->placeIndex), place);
        }
        Key(Qt::Key_Left);  // the first place: nothing happens
        QCOMPARE(int(deviceSource->placeIndex), 0);
        QCOMPARE(Title(), QStringLiteral("\\* - Ftp Brisvane"));
        QVERIFY(List()->hasFocus());
        deviceSource->titleInfo = 0;
        window_->RunCommand(32855);
        Settle();
    }

    void placeListKeys() {
        FocusRow(QStringLiteral("docs"));
        Key(Qt::Key_Up);  // on the first row: up to the place list
        QVERIFY(window_->Places()->hasFocus());
        Key(Qt::Key_Up);  // swallowed there
        QVERIFY(window_->Places()->hasFocus());
        Key(Qt::Key_Right);  // the spinner steps and the list follows
        QCOMPARE(int(deviceSource->placeIndex), 1);
        Key(Qt::Key_Left);
        QCOMPARE(int(deviceSource->placeIndex), 0);
        Key(Qt::Key_Down);  // back to the list, which has rows
        QVERIFY(List()->hasFocus());
    }

    void returnOpensAFolderAndBackLeavesIt() {
        FocusRow(QStringLiteral("docs"));
        Key(Qt::Key_Return);
        QCOMPARE(Title(), QStringLiteral("\\docs\\ - Ftp Brisvane"));
        QCOMPARE(RowTexts(), (QStringList{"..", "inner", "guide"}));

        Key(Qt::Key_Escape);  // Back goes up and selects the folder it left
        QCOMPARE(Title(), QStringLiteral("\\ - Ftp Brisvane"));
        QCOMPARE(CurrentText(), QStringLiteral("docs"));

        FocusRow(QStringLiteral("docs"));
        Key(Qt::Key_Return);
        FocusRow(QStringLiteral("inner"));
        Key(Qt::Key_Return);
        QCOMPARE(Title(), QStringLiteral("\\docs\\inner\\ - Ftp Brisvane"));
        // An empty folder is no failure: its placeholder says it has no files.
        QCOMPARE(RowTexts(), (QStringList{".. (No Files)"}));
        // A release whose press went elsewhere (the Escape that closed a menu) is no Back.
        QTest::keyRelease(window_->windowHandle(), Qt::Key_Escape);
        Settle();
        QCOMPARE(Title(), QStringLiteral("\\docs\\inner\\ - Ftp Brisvane"));
        Key(Qt::Key_Backspace);  // Backspace is Back too
        QCOMPARE(Title(), QStringLiteral("\\docs\\ - Ftp Brisvane"));
        QCOMPARE(CurrentText(), QStringLiteral("inner"));
        Key(Qt::Key_Escape);
        QCOMPARE(Title(), QStringLiteral("\\ - Ftp Brisvane"));

        commands_.clear();
        Key(Qt::Key_Escape);  // at the root Back does nothing
        QVERIFY(!commands_.contains(32779));
        QCOMPARE(Title(), QStringLiteral("\\ - Ftp Brisvane"));
    }

    void acceleratorsReachTheWindowFromTheList_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("command");
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 45104;
        QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier) << 45100;
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << 45101;
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier) << 45102;
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier) << 40000;
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << 40002;
    }

    void acceleratorsReachTheWindowFromTheList() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, command);
        swallowed_ = {45104, 45100, 45101, 45102, 40000, 40002};  // only that they arrive
        FocusRow(QStringLiteral("a"));
        QVERIFY(List()->hasFocus());
        Key(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(commands_, QList<int>{command});
        QVERIFY(QFileInfo::exists(root_.filePath(QStringLiteral("a.txt"))));
    }

    void rightSoftKeyOpensTheDeviceMenuWithHelp() {
        QStringList items;
        QStringList viewItems;
        PopupWatcher watcher([&](QWidget* popup) {
            items = ActionTexts(popup);
            for (QAction* action : popup->actions())
                if (action->text() == QStringLiteral("View") && action->menu())
                    viewItems = ActionTexts(action->menu());
            popup->close();
        });
        Key(Qt::Key_F2);
        QTRY_VERIFY(watcher.seen);
        QCOMPARE(items,
                 (QStringList{"File", "Edit", "View", "", "My Device", "", "Options", "Help"}));
        QCOMPARE(viewItems,
                 (QStringList{"Refresh", "", "Remote", "Queue", "", "Page Up", "Page Down", "",
                              "Sort By", "", "Small Icons", "Large Icons"}));
    }

    void menuItemsSendTheirCommands() {
        // "Help" from the right key's popup arrives as 45006 (kept from opening the page).
        swallowed_ = {45006};
        PopupWatcher watcher([](QWidget* popup) {
            for (QAction* action : popup->actions())
                if (action->text() == QStringLiteral("Help")) action->trigger();
            popup->close();
        });
        Key(Qt::Key_F2);
        QTRY_VERIFY(watcher.seen);
        Settle();
        QVERIFY(commands_.contains(45006));
    }

    void holdingTheLeftSoftKeyOpensTheContextMenu() {
        FocusRow(QStringLiteral("docs"));
        QStringList items;
        PopupWatcher watcher([&](QWidget* popup) {
            items = ActionTexts(popup);
            popup->close();
        });
        QTest::keyPress(window_->windowHandle(), Qt::Key_F1);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.seen, 20000);
        QTest::keyRelease(window_->windowHandle(), Qt::Key_F1);
        Settle();
        QCOMPARE(items.first(), QStringLiteral("Open"));
        QVERIFY(items.contains(QStringLiteral("Up Folder")));
        // The key's own command (Remote) came and used up the swallowing: the next Open
        // acts.
        QCOMPARE(commands_.mid(0, 2), (QList<int>{34001, 32839}));
        Key(Qt::Key_Return);
        QCOMPARE(Title(), QStringLiteral("\\docs\\ - Ftp Brisvane"));
        Key(Qt::Key_Escape);
        QCOMPARE(Title(), QStringLiteral("\\ - Ftp Brisvane"));
    }

    void shortLeftSoftKeyPressSendsItsCommand() {
        swallowed_ = {34001};  // only that it arrives: the Remote view would ask for a place
        Key(Qt::Key_F1);
        QCOMPARE(commands_, QList<int>{34001});
    }

    void menuKeyOpensTheContextMenu() {
        QStringList items;
        PopupWatcher watcher([&](QWidget* popup) {
            items = ActionTexts(popup);
            popup->close();
        });
        Key(Qt::Key_Menu);
        QTRY_VERIFY(watcher.seen);
        QCOMPARE(items.first(), QStringLiteral("Open"));
    }

    void largeIconsKeepLeftAndRightInTheList() {
        window_->RunCommand(32774);
        Settle();
        QCOMPARE(List()->viewMode(), QListView::IconMode);
        QCOMPARE(int(deviceSource->largeIcons), 1);
        FocusRow(QStringLiteral("docs"));
        Key(Qt::Key_Right);
        QCOMPARE(int(deviceSource->placeIndex), 0);
        QVERIFY(CurrentText() != QStringLiteral("docs"));  // moved among the icons

        window_->RunCommand(32775);
        Settle();
        QCOMPARE(List()->viewMode(), QListView::ListMode);
        QCOMPARE(RowTexts().size(), 4);
    }

    void sortCommandsReachTheBrowser() {
        window_->RunCommand(45106);  // Name
        window_->RunCommand(32836);  // Decending
        Settle();
        QCOMPARE(RowTexts(), (QStringList{"docs", "c", "b", "a"}));
        window_->RunCommand(32835);  // Ascending
        Settle();
        QCOMPARE(RowTexts(), (QStringList{"docs", "a", "b", "c"}));
        window_->RunCommand(32869);  // None
        Settle();
    }

    void servicesFromAnotherThread() {
        // From a known focus: the list's, not whatever the tests before left.
        Activate();
        FocusRow(QStringLiteral("docs"));
        Settle();
        QVERIFY(!Ui().placeListHasFocus());
        int answer = 0;
        bool done = false;
        QString shownText;
        PopupWatcher watcher([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            shownText = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        std::thread asker([&] {
            answer =
                Ui().messageBox(u"Reconnect now?", u"Ftp Brisvane", kBoxYesNo | kBoxIconQuestion);
            Ui().postCommand(32859);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        asker.join();
        Settle();
        QCOMPARE(shownText, QStringLiteral("Reconnect now?"));
        QCOMPARE(answer, kAnswerYes);
        QVERIFY(commands_.contains(32859));
        QVERIFY(Ui().rowsPerPage() >= 1);
        QVERIFY(!Ui().placeListHasFocus());
    }

    void boxesAfterShutdownBeganGetTheirDefaultAnswer() {
        // An asker waiting for a box is released as soon as the window starts to go, and a box
        // asked after that is never shown.
        std::atomic<int> answer{0};
        bool releasedWhileShown = false;
        PopupWatcher watcher([&](QWidget* modal) {
            screen_.SetShuttingDown(true);
            for (int i = 0; i < 500 && answer.load() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            releasedWhileShown = answer.load() != 0 && modal->isVisible();
            modal->close();
        });
        std::thread asker([&] {
            answer = Ui().messageBox(u"Retry?", u"Ftp Error", kBoxYesNo | kBoxIconQuestion);
        });
        QTRY_VERIFY_WITH_TIMEOUT(watcher.seen, 30000);
        asker.join();
        QVERIFY(releasedWhileShown);
        QCOMPARE(answer.load(), kAnswerNo);
        QCOMPARE(Ui().messageBox(u"Gone?", u"Ftp Error", kBoxOk | kBoxIconError), kAnswerOk);
        QVERIFY(!QApplication::activeModalWidget());
        screen_.SetShuttingDown(false);
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    void clipboardRoundTrip() {
        QVERIFY(Ui().setClipboardText(u"\\docs\\guide.txt"));
        char16_t small[4];
        QVERIFY(!Ui().getClipboardText(small, 4));  // does not fit
        char16_t buffer[64];
        QVERIFY(Ui().getClipboardText(buffer, 64));
        QCOMPARE(QString::fromUtf16(buffer), QStringLiteral("\\docs\\guide.txt"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
