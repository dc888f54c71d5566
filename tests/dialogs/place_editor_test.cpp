// The place editor and its "Advanced" page in both platform forms, run through the Remote
// source's EditPlace with the real place table and settings store.
#include "app/dialogs/place_editor.h"

#include <QLabel>
#include <QMenu>
#include <QtTest>

#include "app/screen_routines.h"
#include "platform/app_paths.h"
#include "platform/credentials.h"
#include "platform/settings_store.h"
#include "remote/ftp_options.h"
#include "remote/place_editor_hook.h"
#include "remote/place_table.h"
#include "remote/places.h"
#include "remote/remote_source.h"
#include "tests/dialogs/dialog_driver.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_sources.h"
#include "tests/support/window_harness.h"

namespace {

// A null from RemoteGetPlace stays null through the cast, and the tests read that as "no such
// place". The cast holds only while the name is the first member of PlaceRecord.
const PlaceRecord* SavedPlace(int index) {
    // The record starts with its name, which GetPlace hands out.
    return reinterpret_cast<const PlaceRecord*>(RemoteGetPlace(index));
}

// No length is passed, so the text must end with a zero unit.
QString Text(const char16_t* units) {
    return QString::fromUtf16(units);
}

// Makes place 0 from the given fields through the editor itself.
void MakePlace(const QString& name, const QString& host, const QString& user) {
    // Queued first, because RemoteEditPlace returns only after the page has closed. Fields are
    // fetched by control number: 1216 is the connection name, 1001 the host, 1002 the user and
    // 1003 the password.
    OnNextDialog([=](DialogPage* page) {
        auto* editor = qobject_cast<PlaceEditorPage*>(page);
        editor->Field(1216)->setText(name);
        editor->Field(1001)->setText(host);
        editor->Field(1002)->setText(user);
        editor->Field(1003)->setText(QStringLiteral("secret"));
        page->Command(kCommandDone);
    });
    // An index with no place behind it makes a new one. The first call passes 0 and makes place 0;
    // with place 0 there, the next call passes 1 and adds place 1. Done gives 1, Cancel gives 0.
    QCOMPARE(RemoteEditPlace(WindowDialogs(), RemoteGetPlace(0) ? 1 : 0), 1);
}

}  // namespace

// Each test queues one handler per page it expects, in opening order, then calls RemoteEditPlace,
// which runs the editor and returns 1 for Done or 0 for Cancel. Checks on the page itself sit in
// the handler; checks on what was saved follow the call. init gives each test an empty store, so
// place indexes start again from 0.
class PlaceEditorTest : public QObject {
    Q_OBJECT
private:
    // Not reset in cleanup: the old folder goes when the next init assigns a new one, and by then
    // the store inside it has been closed.
    std::unique_ptr<TempFolder> config;
    // Records the message boxes shown during a test, which the tests read back with Boxes().
    std::unique_ptr<ScriptedUi> ui;

private slots:
    void init() {
        config = std::make_unique<TempFolder>();
        ui = std::make_unique<ScriptedUi>();
        SetConfigFolder(config->path());
        SetCredentialBackend(CredentialBackend::FileOnly);
        std::string error;
        QVERIFY(StoreOpenDatabase(config->path(), config->path() + "/volatile", &error));
        // The source and its tables outlive a single test, so the old source is dropped first and
        // the options and places are then loaded from the store just opened. In a fresh folder
        // that leaves no places.
        DropRemoteSource();
        RemoteLoadOptions(*remoteSource);
        RemoteLoadPlaces();
        // RemoteEditPlace reaches the page through this pointer, which cleanup sets back to null.
        WindowDialogs().placeEditor = PlaceEditor;
        // Both switches are global, so they are set here whatever an earlier test left behind.
        SetDialogKeyBarsFail(false);
        UsePocketPC(false);
    }
    void cleanup() {
        QCOMPARE(PendingDialogHandlers(), 0);
        ClearDialogHandlers();
        SetDialogKeyBarsFail(false);
        // The source is shut down while the store is still open and the scripted screen still
        // exists; both go only after it.
        ShutdownRemoteSource();
        WindowDialogs().placeEditor = nullptr;
        StoreCloseDatabase();
        ui.reset();
    }

    void newPlaceNameFollowsTheHost_data() {
        QTest::addColumn<bool>("pocket");
        QTest::newRow("keypad") << false;
        QTest::newRow("PocketPC") << true;
    }
    void newPlaceNameFollowsTheHost() {
        QFETCH(bool, pocket);
        UsePocketPC(pocket);
        // Filled inside the handler and compared after the dialog has closed, so the whole
        // sequence is checked in one go.
        QStringList names;
        OnNextDialog([&](DialogPage* page) {
            auto* editor = qobject_cast<PlaceEditorPage*>(page);
            QVERIFY(editor);
            QCOMPARE(page->windowTitle(), QStringLiteral("Ftp Connection"));
            QLineEdit* host = editor->Field(1001);
            QCOMPARE(editor->Field(1216)->text(), QStringLiteral("My ftp.example.com Connection"));
            QCOMPARE(host->text(), QStringLiteral("ftp.example.com"));
            // A new place opens with the middle of the sample host selected, so typing replaces
            // ".example" and keeps "ftp" and ".com".
            QCOMPARE(host->selectedText(), QStringLiteral(".example"));
            QCOMPARE(QApplication::focusWidget(), host);
            QVERIFY(editor->Field(1002)->text().isEmpty());
            QCOMPARE(editor->Field(1003)->echoMode(), QLineEdit::Password);
            QVERIFY(!editor->AnonymousBox()->isChecked());
            // Typing over the selection, one key at a time.
            for (QChar c : QStringLiteral(".gnu")) {
                // The first key, a dot, replaces the selection: "ftp" + "." + ".com" gives
                // "ftp..com". Then g, n and u go in after that dot, giving "ftp.g.com",
                // "ftp.gn.com" and "ftp.gnu.com". The name is read after each key because it must
                // follow every edit, not just the last.
                QTest::keyClick(host, c.toLatin1());
                names << editor->Field(1216)->text();
            }
            // Deleting must be followed too: "ftp.gnu.com" goes back to "ftp.gn.com", and that is
            // the host saved.
            QTest::keyClick(host, Qt::Key_Backspace);
            names << editor->Field(1216)->text();
            // F1 is the left soft key, Done. It is sent to the window and not to a widget, so it
            // takes the same route as a real key press.
            QTest::keyClick(page->windowHandle(), Qt::Key_F1);
        });
        QCOMPARE(RemoteEditPlace(WindowDialogs(), 0), 1);
        QCOMPARE(names, (QStringList{"My ftp..com Connection", "My ftp.g.com Connection",
                                     "My ftp.gn.com Connection", "My ftp.gnu.com Connection",
                                     "My ftp.gn.com Connection"}));
        const PlaceRecord* made = SavedPlace(0);
        QVERIFY(made);
        QCOMPARE(Text(made->connectionName), QStringLiteral("My ftp.gn.com Connection"));
        QCOMPARE(Text(made->hostName), QStringLiteral("ftp.gn.com"));
        // The Advanced page was never opened, so these are the defaults of a new place: port 21,
        // timeout 30, the three switches on and "/" as the start folder.
        QCOMPARE(made->port, 21u);
        QCOMPARE(made->timeout, 30u);
        QCOMPARE(int(made->passiveMode), 1);
        QCOMPARE(int(made->rememberFolder), 1);
        QCOMPARE(int(made->autoReconnect), 1);
        QCOMPARE(Text(made->startFolder.c_str()), QStringLiteral("/"));
    }

    void nameWithoutTheHostIsNeverChanged() {
        MakePlace(QStringLiteral("Work"), QStringLiteral("ftp.a.org"), QStringLiteral("me"));
        // Another place's editor remembered "ftp.a.org"; opening a place whose name holds
        // that text changes nothing until the user types.
        SetRememberedHost(QStringLiteral("ftp.a.org"));
        // This is place 1, since "Work" already holds index 0. Its name mentions the other place's
        // host, not its own.
        MakePlace(QStringLiteral("Mirror of ftp.a.org"), QStringLiteral("ftp.b.org"),
                  QStringLiteral("me"));
        OnNextDialog([](DialogPage* page) {
            auto* editor = qobject_cast<PlaceEditorPage*>(page);
            QCOMPARE(editor->Field(1216)->text(), QStringLiteral("Mirror of ftp.a.org"));
            // End drops any selection and puts the cursor last, so x is added to "ftp.b.org". The
            // name does not contain that host and must stay, even though it does contain the
            // remembered "ftp.a.org".
            QTest::keyClick(editor->Field(1001), Qt::Key_End);
            QTest::keyClick(editor->Field(1001), 'x');
            QCOMPARE(editor->Field(1216)->text(), QStringLiteral("Mirror of ftp.a.org"));
            page->Command(kCommandCancel);
        });
        QCOMPARE(RemoteEditPlace(WindowDialogs(), 1), 0);
        OnNextDialog([](DialogPage* page) {
            auto* editor = qobject_cast<PlaceEditorPage*>(page);
            // Here the whole host is replaced by "z". "Work" never held "ftp.a.org", so there is
            // nothing in it to follow.
            editor->Field(1001)->selectAll();
            QTest::keyClick(editor->Field(1001), 'z');
            QCOMPARE(editor->Field(1216)->text(), QStringLiteral("Work"));
            page->Command(kCommandCancel);
        });
        // Both edits end in Cancel, so neither place is changed by this test.
        QCOMPARE(RemoteEditPlace(WindowDialogs(), 0), 0);
    }

    // A saved place's name follows host edits only while it is derived from the host; once it
    // is the user's own (saved so, or typed by hand) host edits leave it alone, whatever
    // letters the two share.
    void savedNameFollowsTheHostOnlyWhileDerived_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("typeInName");  // the user edits the name before the host
        QTest::addColumn<QString>("result");
        QTest::newRow("own name") << "Mail archive"
                                  << "ftp.m.org" << false << "Mail archive";
        // The host "l" also occurs inside "always". Replacing the host's text wherever it is found
        // would give "vs aloways" once "lo" had been typed, so finding the host in the name is not
        // enough to call the name derived.
        QTest::newRow("own name sharing letters") << "vs always"
                                                  << "l" << false << "vs always";
        // The name has the form given to new places, with the host in the middle, so only that
        // part changes.
        QTest::newRow("new place's form") << "My ftp.m.org Connection"
                                          << "ftp.m.org" << false << "My localhost Connection";
        QTest::newRow("the host itself") << "ftp.m.org"
                                         << "ftp.m.org" << false << "localhost";
        // The name starts out equal to the host, but the added X makes it the user's own. It must
        // stay "ftp.m.orgX" although it still contains the old host.
        QTest::newRow("typed by hand") << "ftp.m.org"
                                       << "ftp.m.org" << true << "ftp.m.orgX";
    }
    void savedNameFollowsTheHostOnlyWhileDerived() {
        QFETCH(QString, name);
        QFETCH(QString, host);
        QFETCH(bool, typeInName);
        QFETCH(QString, result);
        MakePlace(name, host, QStringLiteral("me"));
        OnNextDialog([&](DialogPage* page) {
            auto* editor = qobject_cast<PlaceEditorPage*>(page);
            // Must come before the host edit: the row checks that a name edited by hand stops
            // following.
            if (typeInName) {
                QTest::keyClick(editor->Field(1216), Qt::Key_End);
                QTest::keyClick(editor->Field(1216), 'X');
            }
            // Ctrl+A in Host Name, then "localhost" one key at a time.
            editor->Field(1001)->setFocus();
            editor->Field(1001)->selectAll();
            // The first key replaces the selected host with "l", and each later key adds a letter.
            // A derived name therefore goes through "My l Connection" and "My lo Connection"
            // before it reaches "My localhost Connection", and must not lose track on the way.
            QTest::keyClicks(editor->Field(1001), QStringLiteral("localhost"));
            QCOMPARE(editor->Field(1216)->text(), result);
            page->Command(kCommandDone);
        });
        QCOMPARE(RemoteEditPlace(WindowDialogs(), 0), 1);
        // The name shown on the page must also be the one stored, with no further change made by
        // Done.
        QCOMPARE(Text(SavedPlace(0)->connectionName), result);
        QCOMPARE(Text(SavedPlace(0)->hostName), QStringLiteral("localhost"));
    }

    void anonymousLocksTheLogin_data() {
        QTest::addColumn<bool>("pocket");
        QTest::newRow("keypad") << false;
        QTest::newRow("PocketPC") << true;
    }
    void anonymousLocksTheLogin() {
        QFETCH(bool, pocket);
        UsePocketPC(pocket);
        // Only the user name marks this place as anonymous; MakePlace never touches the check box
        // and gives "secret" as the password.
        MakePlace(QStringLiteral("Public"), QStringLiteral("ftp.p.org"),
                  QStringLiteral("anonymous"));
        OnNextDialog([](DialogPage* page) {
            auto* editor = qobject_cast<PlaceEditorPage*>(page);
            // The box is ticked on opening because the stored user is "anonymous", and a ticked
            // box makes both login fields read-only.
            QVERIFY(editor->AnonymousBox()->isChecked());
            QVERIFY(editor->Field(1002)->isReadOnly());
            QVERIFY(editor->Field(1003)->isReadOnly());
            editor->AnonymousBox()->click();
            QVERIFY(!editor->Field(1002)->isReadOnly());
            QVERIFY(!editor->Field(1003)->isReadOnly());
            // Another user is filled in while the fields are open, so that ticking the box again
            // has something to override.
            editor->Field(1002)->setText(QStringLiteral("bob"));
            editor->AnonymousBox()->click();
            QVERIFY(editor->Field(1002)->isReadOnly());
            page->Command(kCommandDone);
        });
        QCOMPARE(RemoteEditPlace(WindowDialogs(), 0), 1);
        // The ticked box wins over the fields: neither "bob" nor "secret" is saved. The place gets
        // the anonymous user and the password from AnonymousPassword().
        QCOMPARE(Text(SavedPlace(0)->userName.c_str()), QStringLiteral("anonymous"));
        QCOMPARE(Text(SavedPlace(0)->password.c_str()), Text(AnonymousPassword()));
        // By custom, anonymous FTP takes a mail address as the password, hence the check for an at
        // sign.
        QVERIFY(Text(AnonymousPassword()).contains(u'@'));
    }

    void advancedStoresNumbersAsTyped_data() {
        QTest::addColumn<bool>("pocket");
        QTest::newRow("keypad") << false;
        QTest::newRow("PocketPC") << true;
    }
    void advancedStoresNumbersAsTyped() {
        QFETCH(bool, pocket);
        UsePocketPC(pocket);
        MakePlace(QStringLiteral("P"), QStringLiteral("h"), QStringLiteral("u"));
        // Command 45002 opens the Advanced page from the editor. The handlers run in the order
        // they were queued, so this one gets the editor and the next one gets the Advanced page.
        OnNextDialog([](DialogPage* page) { page->Command(45002); });
        OnNextDialog([pocket](DialogPage* page) {
            auto* advanced = qobject_cast<AdvancedPlacePage*>(page);
            QVERIFY(advanced);
            QCOMPARE(page->windowTitle(), QStringLiteral("Ftp Connection"));
            // 1006 is the port, moved by spinner 1007, and 1008 the timeout, with spinner 1009.
            // 1801 is the start folder.
            QCOMPARE(advanced->Field(1006)->text(), QStringLiteral("21"));
            QCOMPARE(advanced->Field(1008)->text(), QStringLiteral("30"));
            // The spinners run over 1 to 32767, bounds reversed on the keypad.
            QCOMPARE(advanced->Spinner(1007)->Lower(), pocket ? 1 : 32767);
            QCOMPARE(advanced->Spinner(1007)->Upper(), pocket ? 32767 : 1);
            QCOMPARE(advanced->Spinner(1009)->Lower(), pocket ? 1 : 32767);
            // StepUp moves towards Upper. On PocketPC that is 32767, so 21 becomes 22; on the
            // keypad Upper is 1, so the same step gives 20.
            advanced->Spinner(1007)->StepUp();
            QCOMPARE(advanced->Field(1006)->text(), QString::fromLatin1(pocket ? "22" : "20"));
            // Digits only; numbers outside the spinners' range are kept as typed.
            advanced->Field(1006)->clear();
            // The letter and the dash are dropped as they are typed, so "7a0-000" leaves 70000.
            // That is above the spinner's 32767 and also too large for 16 bits, so the saved value
            // shows that it is neither clamped nor cut short.
            QTest::keyClicks(advanced->Field(1006), QStringLiteral("7a0-000"));
            QCOMPARE(advanced->Field(1006)->text(), QStringLiteral("70000"));
            // Zero lies below the spinner's lowest value of 1 and must be kept as well.
            advanced->Field(1008)->setText(QStringLiteral("0"));
            advanced->Field(1801)->setText(QStringLiteral("/pub/"));
            advanced->Box(1004)->click();
            advanced->Box(152)->click();
            page->Command(kCommandDone);
            // Back on the editor: Done.
            QTimer::singleShot(0, [] {
                // The editor's own handler has already been used, so nothing else would close it.
                // The timer fires once events are handled again, and the cast gives null, doing
                // nothing, unless the editor is then the active modal page.
                if (auto* editor =
                        qobject_cast<PlaceEditorPage*>(QApplication::activeModalWidget()))
                    editor->Command(kCommandDone);
            });
        });
        QCOMPARE(RemoteEditPlace(WindowDialogs(), 0), 1);
        const PlaceRecord* p = SavedPlace(0);
        QCOMPARE(p->port, 70000u);
        QCOMPARE(p->timeout, 0u);
        QCOMPARE(Text(p->startFolder.c_str()), QStringLiteral("/pub/"));
        QCOMPARE(int(p->passiveMode), 0);
        QCOMPARE(int(p->autoReconnect), 0);
        // The one switch not clicked keeps its default, so the page changes just the boxes the
        // user touched.
        QCOMPARE(int(p->rememberFolder), 1);
    }

    void cancelAfterAdvancedLeavesThePlace() {
        MakePlace(QStringLiteral("Keep"), QStringLiteral("ftp.k.org"), QStringLiteral("kim"));
        OnNextDialog([](DialogPage* page) {
            // The name is changed before Advanced opens, so both pages hold an edit by the time
            // Cancel is chosen.
            qobject_cast<PlaceEditorPage*>(page)->Field(1216)->setText(QStringLiteral("Changed"));
            page->Command(45002);
        });
        OnNextDialog([](DialogPage* page) {
            // The port is accepted with Done on the Advanced page, but that must count only if the
            // editor is also left with Done.
            qobject_cast<AdvancedPlacePage*>(page)->Field(1006)->setText(QStringLiteral("2121"));
            page->Command(kCommandDone);
            QTimer::singleShot(0, [] {
                auto* editor = qobject_cast<PlaceEditorPage*>(QApplication::activeModalWidget());
                if (!editor) return;
                SoftKeyBar* keys = editor->Keys();
                // The action is picked by position, so this depends on the menu order that
                // menuOffersItsCommandsAndHelp checks. Triggering it runs the command without
                // opening the menu.
                keys->PopupFor(keys->RightCommand())->actions().at(2)->trigger();  // Menu > Cancel
            });
        });
        QCOMPARE(RemoteEditPlace(WindowDialogs(), 0), 0);
        // Neither edit reached the saved place: the name is still "Keep" and the port 21, not
        // 2121.
        QCOMPARE(Text(SavedPlace(0)->connectionName), QStringLiteral("Keep"));
        QCOMPARE(SavedPlace(0)->port, 21u);
    }

    // The security choice: a new place offers TLS where the server has it; Left and Right on
    // the list pick another choice, which Done stores beside the place and a reload brings back.
    void securityChoiceIsShownStoredAndReloaded_data() {
        QTest::addColumn<bool>("pocket");
        QTest::newRow("keypad") << false;
        QTest::newRow("PocketPC") << true;
    }
    void securityChoiceIsShownStoredAndReloaded() {
        QFETCH(bool, pocket);
        UsePocketPC(pocket);
        OnNextDialog([](DialogPage* page) {
            auto* editor = qobject_cast<PlaceEditorPage*>(page);
            SpinnerList* list = editor->SecurityList();
            QVERIFY(list);
            QCOMPARE(list->count(), 3);
            QCOMPARE(list->itemText(0), QStringLiteral("Use TLS if the server offers it"));
            QCOMPARE(list->itemText(1), QStringLiteral("Require TLS"));
            QCOMPARE(list->itemText(2), QStringLiteral("Plain FTP (insecure)"));
            QCOMPARE(list->currentIndex(), 0);
            list->setFocus();
            // The index goes 0, 1, 2 and then stays at 2, as the list does not wrap round. Left
            // then brings it back to 1, "Require TLS", which is what Done saves.
            QTest::keyClick(list, Qt::Key_Right);
            QTest::keyClick(list, Qt::Key_Right);
            QTest::keyClick(list, Qt::Key_Right);  // stays on the last choice
            QCOMPARE(list->currentText(), QStringLiteral("Plain FTP (insecure)"));
            QTest::keyClick(list, Qt::Key_Left);
            page->Command(kCommandDone);
        });
        QCOMPARE(RemoteEditPlace(WindowDialogs(), 0), 1);
        QCOMPARE(RemoteSavePlaces(), 1);
        // Loading again replaces the places in memory, so the choice seen below must have come
        // from the store and not from the edit just made.
        RemoteLoadPlaces();
        OnNextDialog([](DialogPage* page) {
            auto* editor = qobject_cast<PlaceEditorPage*>(page);
            QCOMPARE(editor->SecurityList()->currentText(), QStringLiteral("Require TLS"));
            page->Command(kCommandCancel);
        });
        QCOMPARE(RemoteEditPlace(WindowDialogs(), 0), 0);
        // The choice is read through PlaceAt, since it belongs to the place and not to the record
        // SavedPlace returns.
        auto place = PlaceAt(0);
        QVERIFY(place);
        QCOMPARE(int(place->security), int(kSecurityRequireTls));
    }

    // "Forget Certificate" drops the certificate trusted always for the place, once Done says
    // so; Cancel keeps it.
    void forgetCertificateTakesEffectWithDone_data() {
        QTest::addColumn<int>("ending");
        QTest::addColumn<bool>("forgotten");
        QTest::newRow("Done") << int(kCommandDone) << true;
        QTest::newRow("Cancel") << int(kCommandCancel) << false;
    }
    void forgetCertificateTakesEffectWithDone() {
        QFETCH(int, ending);
        QFETCH(bool, forgotten);
        MakePlace(QStringLiteral("Tls"), QStringLiteral("127.0.0.1"), QStringLiteral("tim"));
        auto place = PlaceAt(0);
        QVERIFY(place);
        // Any text will do here: the test looks only at whether the fingerprints are empty
        // afterwards.
        const std::string fingerprint = "AB:CD";
        {
            // trustLock guards both fingerprints. It is let go before the dialog opens, because
            // std::mutex cannot be taken twice by one thread and code that clears them under the
            // lock would hang.
            std::lock_guard<std::mutex> hold(place->trustLock);
            place->trustedFingerprint = fingerprint;
            place->acceptedFingerprint = fingerprint;
        }
        OnNextDialog([ending](DialogPage* page) {
            QMenu* menu = page->Keys()->PopupFor(page->Keys()->RightCommand());
            QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Forget Certificate"));
            // The menu command alone must not clear anything; the ending chosen on the next line
            // decides.
            menu->actions().at(1)->trigger();
            page->Command(ending);
        });
        QCOMPARE(RemoteEditPlace(WindowDialogs(), 0), ending == kCommandDone ? 1 : 0);
        auto boxes = ui->Boxes();
        // One box appears with either ending, so it belongs to choosing the command and not to
        // Done.
        QCOMPARE(int(boxes.size()), 1);
        QVERIFY(boxes[0].caption == u"Edit Ftp Place");
        // The same place object taken before the edit is looked at again, so Done must change it
        // in place. Both fingerprints go together or stay together.
        std::lock_guard<std::mutex> hold(place->trustLock);
        QCOMPARE(place->trustedFingerprint.empty(), forgotten);
        QCOMPARE(place->acceptedFingerprint.empty(), forgotten);
    }

    void keysMoveBetweenFieldsAndBackErasesThenLeaves() {
        OnNextDialog([](DialogPage* page) {
            auto* editor = qobject_cast<PlaceEditorPage*>(page);
            QLineEdit* user = editor->Field(1002);
            // Down and Up step through the controls from the host field.
            QTest::keyClick(page->windowHandle(), Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), editor->AnonymousBox());
            QTest::keyClick(page->windowHandle(), Qt::Key_Up);
            QCOMPARE(QApplication::focusWidget(), editor->Field(1001));
            // Back is tried in a text field with two letters: the first press leaves "a", the
            // second leaves nothing but keeps the page open, and the third closes it.
            user->setFocus();
            user->setText(QStringLiteral("ab"));
            QTest::keyClick(page->windowHandle(), Qt::Key_Escape);
            QCOMPARE(user->text(), QStringLiteral("a"));
            QTest::keyClick(page->windowHandle(), Qt::Key_Escape);
            QVERIFY(user->text().isEmpty());
            QVERIFY(page->isVisible());
            QTest::keyClick(page->windowHandle(), Qt::Key_Escape);  // empty field: Back leaves
        });
        QCOMPARE(RemoteEditPlace(WindowDialogs(), 0), 0);
        // Leaving with Back counts as Cancel, so the new place is not added.
        QVERIFY(!SavedPlace(0));
    }

    void menuOffersItsCommandsAndHelp_data() {
        QTest::addColumn<bool>("pocket");
        QTest::newRow("keypad") << false;
        QTest::newRow("PocketPC") << true;
    }
    void menuOffersItsCommandsAndHelp() {
        QFETCH(bool, pocket);
        UsePocketPC(pocket);
        QStringList items;
        OnNextDialog([&](DialogPage* page) {
            QCOMPARE(page->Keys()->LeftText(), QStringLiteral("Done"));
            QCOMPARE(page->Keys()->RightText(), QStringLiteral("Menu"));
            QMenu* menu = page->Keys()->PopupFor(page->Keys()->RightCommand());
            for (QAction* action : menu->actions()) items << action->text();
            // Cancel closes the page, so the item texts have to be collected before this.
            menu->actions().at(2)->trigger();  // Cancel
        });
        QCOMPARE(RemoteEditPlace(WindowDialogs(), 0), 0);
        // The same four items in the same order are expected in both platform forms; other tests
        // pick actions by these positions.
        QCOMPARE(items, (QStringList{"Advanced", "Forget Certificate", "Cancel", "Help"}));
    }

    void noKeyBarShowsTheBoxAndAddsNoPlace() {
        // No handler is queued, because without a key bar no page may open. cleanup turns the
        // switch off again.
        SetDialogKeyBarsFail(true);
        QCOMPARE(RemoteEditPlace(WindowDialogs(), 0), 0);
        PlaceEditorRecord record{};
        // Called directly, because the editor that normally opens this page has just failed to
        // open.
        QCOMPARE(AdvancedPlaceEditor(&record), 0);
        auto boxes = ui->Boxes();
        // One box from each of the two calls, with the same text and caption.
        QCOMPARE(int(boxes.size()), 2);
        for (const ScriptedBox& box : boxes) {
            QVERIFY(box.text == u"Unable to create Keybar.");
            QVERIFY(box.caption == u"Edit Ftp Place");
            QCOMPARE(box.type, 16u);
        }
        QVERIFY(!SavedPlace(0));
    }
};

QTEST_MAIN(PlaceEditorTest)
#include "place_editor_test.moc"
