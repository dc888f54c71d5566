// The device options, FTP options and filter editor pages in both platform forms, with the
// real Device source over a temporary device root and the real settings store.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "app/dialogs/device_options_dialog.h"
#include "app/dialogs/filter_editor.h"
#include "app/dialogs/ftp_options_dialog.h"
#include "app/dialogs/options_page.h"
#include "app/screen_routines.h"
#include "device/device_dialog_hooks.h"
#include "device/device_filters.h"
#include "device/device_options.h"
#include "device/device_source.h"
#include "device/documents_folder.h"
#include "platform/app_paths.h"
#include "platform/device_files.h"
#include "platform/settings_store.h"
#include "remote/ftp_options.h"
#include "tests/dialogs/dialog_driver.h"
#include "tests/support/core_setup.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_sources.h"
#include "tests/support/window_harness.h"

namespace {

QStringList Labels(QWidget* page) {
    QStringList texts;
    // Labels with an object name are left out, so the result holds the plain captions of the page.
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->objectName().isEmpty()) texts << label->text();
    return texts;
}

// The stored value name -> its number, read as the store holds it.
std::optional<uint32_t> Stored(const char16_t* key, const char16_t* name) {
    StoreKey k = StoreOpenKey(key);
    if (!k) return std::nullopt;
    // The buffer starts at zero, and size goes in as its capacity and comes back as the stored
    // length. A one-byte switch {1} gives 1 and the four bytes {6, 0, 0, 0} give 6.
    uint8_t bytes[4] = {};
    uint32_t type = 0, size = sizeof bytes;
    bool ok = StoreQueryValue(k, name, &type, bytes, &size);
    if (!ok) return std::nullopt;
    uint32_t value = 0;
    for (uint32_t i = 0; i < size; ++i) value |= uint32_t(bytes[i]) << (8 * i);
    return value;
}

// Looked up letter for letter, so these must stay as the store has them; a name changed here would
// be reported as missing.
const char16_t* const kDeviceValues[] = {
    u"Filter",          u"Sort",        u"Ascending",  u"Large Icon", u"Save Folder",
    u"Show Extentions", u"Show Parent", u"Show Files", u"Confirm",    u"Title Info"};

}  // namespace

// init and cleanup surround each row, so a test starts with an empty options key and sources of
// its own. Real pages are opened through the dialog hooks and driven by queued handlers, which run
// while the call that opens the page is still waiting; the checks after that call see the finished
// result.
class OptionsDialogsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CoreSetup> core;
    std::unique_ptr<ScriptedUi> ui;

private slots:
    void init() {
        // ScriptedUi is made before CoreSetup and dropped after it, so it is there for as long as
        // the core can show a message.
        ui = std::make_unique<ScriptedUi>();
        core = std::make_unique<CoreSetup>();
        QVERIFY2(core->Error().empty(), core->Error().c_str());
        // The Remote source as its builder leaves it before loading the options.
        DropRemoteSource();
        // Set before the load, which finds nothing stored and leaves it: the FTP test expects this
        // 1 as "Standard Files".
        remoteSource->showFiles = 1;
        RemoteLoadOptions(*remoteSource);
        WindowDialogs().filterEditor = RunFilterEditor;
        WindowDialogs().deviceOptions = RunDeviceOptionsDialog;
        // The switch is global; noKeyBarNamesTheDialog turns it on, and a test that fails halfway
        // must not pass it on.
        SetDialogKeyBarsFail(false);
    }
    void cleanup() {
        QCOMPARE(PendingDialogHandlers(), 0);
        ClearDialogHandlers();
        SetDialogKeyBarsFail(false);
        core.reset();
        ui.reset();
    }

    void deviceOptionsDoneWritesEveryValue_data() {
        QTest::addColumn<bool>("pocket");
        QTest::newRow("keypad") << false;
        QTest::newRow("PocketPC") << true;
    }
    void deviceOptionsDoneWritesEveryValue() {
        QFETCH(bool, pocket);
        UsePocketPC(pocket);
        FileSource& s = *deviceSource;
        // List 5001 shows showFiles, 5002 titleInfo and 5003 confirmMode; the boxes 5005, 5006 and
        // 5007 show saveFolder, showParent and showExtensions. The values set here are those the
        // handler reads back as texts and ticks.
        s.showFiles = 5;
        s.titleInfo = 3;
        s.confirmMode = 2;
        s.saveFolder = 0;
        s.showParent = 1;
        s.showExtensions = 1;
        s.sortKey = 4;  // a browser choice; Done saves it too

        QStringList labels;
        // The handler runs inside ShowDeviceOptions, so the locals it refers to are alive. The
        // labels are collected now, because the page is gone by the time they are compared.
        OnNextDialog([&](DialogPage* page) {
            auto* options = qobject_cast<OptionsPage*>(page);
            QVERIFY(options);
            QCOMPARE(page->windowTitle(), QStringLiteral("Ftp Options"));
            labels = Labels(page);
            QCOMPARE(options->List(5001)->count(), 15);
            QCOMPARE(options->List(5001)->currentText(), QStringLiteral("Standard, System"));
            QCOMPARE(options->List(5002)->currentText(), QStringLiteral("Path, Filter, and Count"));
            QCOMPARE(options->List(5003)->currentText(), QStringLiteral("Delete Files & Folder"));
            QCOMPARE(options->List(5004)->count(), 0);  // no network prompt on the device
            QVERIFY(!options->Box(5005)->isChecked());
            QVERIFY(options->Box(5006)->isChecked());
            QVERIFY(options->Box(5007)->isChecked());
            QCOMPARE(QApplication::focusWidget(), options->List(5001));
            // Right steps the list; the check box is clicked; F1 is Done.
            QTest::keyClick(options->List(5001), Qt::Key_Right);
            options->Box(5007)->click();
            QTest::keyClick(page->windowHandle(), Qt::Key_F1);
        });
        QCOMPARE(ShowDeviceOptions(WindowDialogs(), *deviceSource, nullptr), 1);

        if (pocket) {
            // Compared letter for letter and in order. The two forms differ in more than wording:
            // this one has six captions and the other five.
            QCOMPARE(labels, (QStringList{"Dislpay Options:", "File Types:", "In Title:",
                                          "Confirmation Promts:", "General:", "Network:"}));
        } else {
            QCOMPARE(
                labels,
                (QStringList{"Dislpay File Types:", "Dislpay in Title:", "Prompt for Confirmation:",
                             "Network Connection Prompt:", "User Interface Options:"}));
        }
        // The item after the one for 5 stands for 6, so one step Right gives 6; the click turned
        // showExtensions from 1 to 0.
        QCOMPARE(s.showFiles.load(), 6u);
        QCOMPARE(s.showExtensions.load(), 0);
        for (const char16_t* name : kDeviceValues)
            QVERIFY2(Stored(kDeviceOptionsKey, name).has_value(),
                     qPrintable(QString::fromUtf16(name)));
        QCOMPARE(*Stored(kDeviceOptionsKey, u"Show Files"), 6u);
        // The 4 was set on the source and not in the page, which shows that Done stores the whole
        // source and not just what the page changed.
        QCOMPARE(*Stored(kDeviceOptionsKey, u"Sort"), 4u);
        QCOMPARE(*Stored(kDeviceOptionsKey, u"Title Info"), 3u);
        QCOMPARE(*Stored(kDeviceOptionsKey, u"Save Folder"), 0u);
    }

    void deviceOptionsCancelAndBackChangeNothing() {
        UsePocketPC(false);
        deviceSource->showFiles = 2;
        // The list is moved first, so there is a change to throw away; without it the checks at
        // the end would hold for a page that did nothing.
        OnNextDialog([](DialogPage* page) {
            auto* options = qobject_cast<OptionsPage*>(page);
            QTest::keyClick(options->List(5001), Qt::Key_Right);
            QTest::keyClick(page->windowHandle(), Qt::Key_F2);  // Cancel
        });
        QCOMPARE(ShowDeviceOptions(WindowDialogs(), *deviceSource, nullptr), 0);
        OnNextDialog([](DialogPage* page) {
            QTest::keyClick(qobject_cast<OptionsPage*>(page)->List(5001), Qt::Key_Right);
            QTest::keyClick(page->windowHandle(), Qt::Key_Escape);  // Back
        });
        QCOMPARE(ShowDeviceOptions(WindowDialogs(), *deviceSource, nullptr), 0);
        QCOMPARE(deviceSource->showFiles.load(), 2u);
        // Not even the key may exist: init gives an empty store, so an open that succeeds would
        // mean that a refused page had saved something.
        QVERIFY(!StoreOpenKey(kDeviceOptionsKey));
    }

    void storedValueWithoutAnItemIsKept() {
        UsePocketPC(false);
        deviceSource->showFiles = 15;  // the one combination the list has no item for
        OnNextDialog([](DialogPage* page) {
            // No item is selected. Done must then leave showFiles alone, since turning index -1
            // into a value would lose the 15.
            QCOMPARE(qobject_cast<OptionsPage*>(page)->List(5001)->currentIndex(), -1);
            page->Command(kCommandDone);
        });
        QCOMPARE(ShowDeviceOptions(WindowDialogs(), *deviceSource, nullptr), 1);
        QCOMPARE(deviceSource->showFiles.load(), 15u);
    }

    void noKeyBarNamesTheDialog() {
        SetDialogKeyBarsFail(true);
        QCOMPARE(ShowDeviceOptions(WindowDialogs(), *deviceSource, nullptr), 0);
        // The FTP call hands the raw result back, while the two device calls turn the same failure
        // into 0, so their callers cannot tell it from Cancel.
        QCOMPARE(RunFtpOptionsDialog(*remoteSource, nullptr), kNoKeyBar);
        QCOMPARE(EditDeviceFilter(WindowDialogs(), FilterCount()), 0);
        auto boxes = ui->Boxes();
        QCOMPARE(int(boxes.size()), 3);
        // In the order of the three calls above; the text and type are shared and the caption
        // tells which dialog failed.
        const char16_t* captions[] = {u"Strandel Options", u"Ftp Options", u"File Filter"};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(boxes[i].text == u"Unable to create Keybar.");
            QVERIFY(boxes[i].caption == captions[i]);
            QCOMPARE(boxes[i].type, 16u);
        }
    }

    void ftpOptionsFillTheNetworkList_data() {
        QTest::addColumn<bool>("pocket");
        QTest::newRow("keypad") << false;
        QTest::newRow("PocketPC") << true;
    }
    void ftpOptionsFillTheNetworkList() {
        QFETCH(bool, pocket);
        UsePocketPC(pocket);
        // First-start defaults: Standard Files, path only, never confirm, never prompt.
        OnNextDialog([](DialogPage* page) {
            auto* options = qobject_cast<OptionsPage*>(page);
            QCOMPARE(options->List(5001)->currentText(), QStringLiteral("Standard Files"));
            QCOMPARE(options->List(5002)->currentText(), QStringLiteral("Path"));
            // Seven items here, against none on the device page, which has a list under the same
            // number.
            QCOMPARE(options->List(5004)->count(), 7);
            QCOMPARE(options->List(5004)->currentText(), QStringLiteral("Never (Automatic)"));
            QVERIFY(options->Box(5005)->isChecked());
            options->List(5004)->setCurrentIndex(6);
            options->Box(5006)->click();
            page->Keys()->PressLeft();
        });
        QCOMPARE(RunFtpOptionsDialog(*remoteSource, nullptr), 1);
        QCOMPARE(remoteSource->networkPrompt.load(), 6);
        QCOMPARE(remoteSource->showParent.load(), 1);
        // Not touched in the page, so Done must write back the 1 it was opened with.
        QCOMPARE(remoteSource->showFiles.load(), 1u);
    }

    void newFilterDefaultsAndLimits_data() {
        QTest::addColumn<bool>("pocket");
        QTest::newRow("keypad") << false;
        QTest::newRow("PocketPC") << true;
    }
    void newFilterDefaultsAndLimits() {
        QFETCH(bool, pocket);
        UsePocketPC(pocket);
        int index = FilterCount();
        OnNextDialog([](DialogPage* page) {
            auto* editor = qobject_cast<FilterEditorPage*>(page);
            QVERIFY(editor);
            QCOMPARE(page->windowTitle(), QStringLiteral("File Filter"));
            QCOMPARE(editor->NameEdit()->text(), QStringLiteral("My Filter"));
            QCOMPARE(editor->PatternEdit()->text(), QStringLiteral("*;"));
            QVERIFY(editor->TrackBox()->isChecked());
            QVERIFY(!editor->IsolatedBox()->isChecked());
            QCOMPARE(QApplication::focusWidget(), editor->NameEdit());
            QCOMPARE(Labels(page).mid(0, 2),
                     (QStringList{"Filter Name:", "Show the following files:"}));
            page->Command(kCommandDone);
        });
        QCOMPARE(EditDeviceFilter(WindowDialogs(), index), 1);
        FilterRecord* made = SharedDeviceFilters().At(index);
        QVERIFY(made);
        QVERIFY(std::u16string(made->name) == u"My Filter");
        QVERIFY(std::u16string(made->pattern) == u"*;");
        QVERIFY(std::u16string(made->folder) == GetDocumentsFolder());
        QCOMPARE(int(made->trackLastFolder), 1);
        QCOMPARE(int(made->isolatedFileSystem), 0);

        // Typed past the limits: 127 characters of name, 63 of pattern are kept.
        OnNextDialog([](DialogPage* page) {
            auto* editor = qobject_cast<FilterEditorPage*>(page);
            editor->NameEdit()->clear();
            editor->PatternEdit()->clear();
            // 140 characters are typed and 127 stay, one less than the name field's 128 units. The
            // pattern is 12 * 6 = 72 characters and 63 stay: ten whole elements and "*.t".
            QTest::keyClicks(editor->NameEdit(), QString(140, u'n'));
            QTest::keyClicks(editor->PatternEdit(), QStringLiteral("*.txt;").repeated(12));
            editor->IsolatedBox()->click();
            page->Command(kCommandDone);
        });
        QCOMPARE(EditDeviceFilter(WindowDialogs(), index), 1);
        made = SharedDeviceFilters().At(index);
        QCOMPARE(int(std::u16string(made->name).size()), 127);
        QCOMPARE(int(std::u16string(made->pattern).size()), 63);
        QCOMPARE(int(made->isolatedFileSystem), 1);
    }

    void editingAnIsolatedFilterKeepsItsFolderAndCancelKeepsAll() {
        UsePocketPC(false);
        // make_unique zeroes the record. copy() writes no terminator, so those zeros are what ends
        // the three texts; the counts 4, 5 and 9 are their lengths without one.
        auto record = std::make_unique<FilterRecord>();
        std::u16string(u"Mine").copy(record->name, 4);
        std::u16string(u"*.log").copy(record->pattern, 5);
        std::u16string(u"\\var\\log\\").copy(record->folder, 9);
        record->isolatedFileSystem = 1;
        int index = FilterCount();
        QVERIFY(InstallFilter(index, std::move(record)));
        OnNextDialog([](DialogPage* page) {
            auto* editor = qobject_cast<FilterEditorPage*>(page);
            QVERIFY(editor->IsolatedBox()->isChecked());
            QVERIFY(!editor->TrackBox()->isChecked());
            editor->PatternEdit()->setText(QStringLiteral("*.txt"));
            page->Command(kCommandDone);
        });
        QCOMPARE(EditDeviceFilter(WindowDialogs(), index), 1);
        FilterRecord* edited = SharedDeviceFilters().At(index);
        // trackLastFolder is 0 here, which on loading would mean the documents folder; an edit is
        // no load and leaves an isolated filter's folder alone.
        QVERIFY(std::u16string(edited->folder) == u"\\var\\log\\");
        QVERIFY(std::u16string(edited->pattern) == u"*.txt");

        OnNextDialog([](DialogPage* page) {
            qobject_cast<FilterEditorPage*>(page)->NameEdit()->setText(QStringLiteral("Other"));
            // The new name is already in the edit field when Cancel comes, so the filter itself
            // must not change before Done.
            page->Command(kCommandCancel);
        });
        QCOMPARE(EditDeviceFilter(WindowDialogs(), index), 0);
        QVERIFY(std::u16string(SharedDeviceFilters().At(index)->name) == u"Mine");
    }
};

QTEST_MAIN(OptionsDialogsTest)
#include "options_dialogs_test.moc"
