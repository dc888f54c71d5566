// The properties page, the "Select" chooser, help and About, with the real Device source over
// a temporary device root.
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

#include "app/dialogs/about_page.h"
#include "app/dialogs/dialog_install.h"
#include "app/dialogs/help_viewer.h"
#include "app/dialogs/properties_page.h"
#include "app/dialogs/select_page.h"
#include "app/screen_routines.h"
#include "browser/browser_commands.h"
#include "browser/listing_model.h"
#include "device/device_dialog_hooks.h"
#include "device/device_filters.h"
#include "device/device_source.h"
#include "platform/app_paths.h"
#include "platform/device_files.h"
#include "platform/settings_store.h"
#include "shared/help.h"
#include "tests/dialogs/dialog_driver.h"
#include "tests/support/core_setup.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/window_harness.h"

namespace {

// Filled by the opener that init() installs and emptied there too, so the sizes and indexes
// checked in a test count only that test's own requests.
QList<QUrl> openedUrls;
// Returning true reports the page as taken. The keypad fallback test installs an opener that
// returns false instead, and then the built-in viewer has to show the page.
bool RecordUrl(const QUrl& url) {
    openedUrls << url;
    return true;
}

// Pairs of label and pattern, each closed by a NUL. The literal's own terminator follows the last
// written one and so forms the double NUL that ends the list. The pattern is in upper case while
// the tests expect a.htm to match it, so matching must ignore case.
const char16_t kFilters[] = u"Any File\0*.*\0HTML Documents\0*.HTM\0";

// Gives the row texts in display order, so one comparison checks the pattern, the sorting and the
// absence of extra rows together.
QStringList Rows(SelectPage* page) {
    QStringList rows;
    for (int i = 0; i < page->List()->count(); ++i) rows << page->List()->item(i)->text();
    return rows;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the test
// it is named after, and init() and cleanup() run around each row, so every row gets a new device
// root.
class SharedDialogsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CoreSetup> core;
    std::unique_ptr<ScriptedUi> ui;

private slots:
    void init() {
        ui = std::make_unique<ScriptedUi>();
        core = std::make_unique<CoreSetup>();
        QVERIFY2(core->Error().empty(), core->Error().c_str());
        InstallDialogs();
        SetHelpUrlOpener(RecordUrl);
        // The help page is looked for beside this program path with .htm added: ".../brisvane"
        // leads to ".../brisvane.htm". The missing page test swaps in a path that has no such
        // file.
        SetHelpProgramPath(BRISVANE_BUILD_DIR "/brisvane");
        openedUrls.clear();
        // The PocketPC switch is set outside the fixture objects, so it is put back to keypad
        // here, or a test that turned it on would change the next one.
        UsePocketPC(false);
    }
    void cleanup() {
        // Most checks sit inside OnNextDialog handlers. A handler still pending means its dialog
        // never opened and its checks never ran, which would otherwise look like a pass.
        QCOMPARE(PendingDialogHandlers(), 0);
        ClearDialogHandlers();
        SetHelpUrlOpener(nullptr);
        // Released in the reverse of the order in init(), so the scripted UI exists for as long as
        // the core does.
        core.reset();
        ui.reset();
    }

    void propertiesOfAFolderTreeAndAFile_data() {
        QTest::addColumn<bool>("pocket");
        QTest::newRow("keypad") << false;
        QTest::newRow("PocketPC") << true;
    }
    void propertiesOfAFolderTreeAndAFile() {
        QFETCH(bool, pocket);
        UsePocketPC(pocket);
        // The totals below come from these sizes. Directly in t are one folder and two files, 10 +
        // 10 = 20 bytes. The whole tree has two folders (sub and deeper) and four files, 10 + 10 +
        // 5 + 7 = 32 bytes.
        core->Root().WriteFile("t/a.txt", std::string(10, 'a'));
        core->Root().WriteFile("t/b.txt", std::string(10, 'b'));
        core->Root().WriteFile("t/sub/c.txt", std::string(5, 'c'));
        core->Root().WriteFile("t/sub/deeper/d.txt", std::string(7, 'd'));
        RowRecord row{};
        row.path = u"\\t";
        QString text;
        // The handler has to be registered before the page is shown, because it runs while
        // ShowPropertiesForRow is still waiting. It copies the text out so that it can be checked
        // after the page has closed.
        OnNextDialog([&](DialogPage* page) {
            QCOMPARE(page->windowTitle(), QStringLiteral("File Properties"));
            text = qobject_cast<PropertiesPage*>(page)->Text();
            QTest::keyClick(page->windowHandle(), Qt::Key_F1);
        });
        // The result tells how the page was left: 1 after F1, the left soft key, and 0 after
        // Escape in the second half.
        QCOMPARE(ShowPropertiesForRow(&row), 1);
        QVERIFY2(text.startsWith(QStringLiteral("Folder: t\nType: ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\nFolders: 1, Files: 2 Size: 20 B\n"
                                              "All Folders: 2, Files: 4 Size: 32 B\nCreated: ")),
                 qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral("\n DIR")));

        row.path = u"\\t\\a.txt";
        OnNextDialog([&](DialogPage* page) {
            text = qobject_cast<PropertiesPage*>(page)->Text();
            QTest::keyClick(page->windowHandle(), Qt::Key_Escape);  // Back
        });
        QCOMPARE(ShowPropertiesForRow(&row), 0);
        QVERIFY2(text.startsWith(QStringLiteral("Filename: a.txt\nFile Type: ")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\nFile Size: 10 B\n")));
    }

    void selectTitleNamesTheChosenFilter_data() {
        QTest::addColumn<uint>("index");
        QTest::addColumn<QString>("title");
        // Filter indexes count from 1 and the list has two filters, so 2 names the second. Both 0
        // and 9 lie outside 1 to 2 and fall back to the first.
        QTest::newRow("first by 0") << 0u << "Select [Any File]";
        QTest::newRow("second") << 2u << "Select [HTML Documents]";
        QTest::newRow("past the last") << 9u << "Select [Any File]";
    }
    void selectTitleNamesTheChosenFilter() {
        QFETCH(uint, index);
        QFETCH(QString, title);
        char16_t file[260] = {};
        // The 260 after file is the buffer's length in char16_t units, not bytes, and must match
        // the array.
        OpenFileRecord record{76, nullptr, nullptr, kFilters, index, file, 260, u"\\", nullptr, 0};
        OnNextDialog([&](DialogPage* page) {
            QCOMPARE(page->windowTitle(), title);
            page->Command(kCommandCancel);
        });
        QCOMPARE(ShowOpenFileDialog(&record), 0);
    }

    void selectWalksFoldersThroughThePattern_data() {
        QTest::addColumn<bool>("pocket");
        QTest::newRow("keypad") << false;
        QTest::newRow("PocketPC") << true;
    }
    void selectWalksFoldersThroughThePattern() {
        QFETCH(bool, pocket);
        UsePocketPC(pocket);
        core->Root().WriteFile("Documents/a.htm", "a");
        core->Root().WriteFile("Documents/b.txt", "b");
        core->Root().WriteFile("Documents/sub/c.HTM", "c");
        char16_t file[260] = u"zz";
        OpenFileRecord record{76,   nullptr, nullptr,          kFilters, 2,
                              file, 260,     u"\\Documents\\", nullptr,  0};
        // Only the first character is cleared, so a stray "z" stays behind the terminator. The
        // buffer counts as empty although it is not all zero.
        file[0] = 0;
        OnNextDialog([](DialogPage* dialog) {
            auto* page = qobject_cast<SelectPage*>(dialog);
            QWindow* window = page->windowHandle();
            // Folders are listed whatever the pattern says and come before files. b.txt is left
            // out because it does not match *.HTM.
            QCOMPARE(Rows(page), (QStringList{"sub", "a.htm"}));
            // The left soft key's label follows the current row: Expand on a folder, Select on a
            // file, Up Folder once Up is pressed on the first row. F1 carries out whatever the
            // label says.
            QCOMPARE(page->Keys()->LeftText(), QStringLiteral("Expand"));
            QTest::keyClick(window, Qt::Key_F1);  // into sub
            QCOMPARE(Rows(page), QStringList{"c.HTM"});
            QCOMPARE(page->Keys()->LeftText(), QStringLiteral("Select"));
            QTest::keyClick(window, Qt::Key_Up);  // on the first row: Up Folder
            QCOMPARE(page->Keys()->LeftText(), QStringLiteral("Up Folder"));
            QTest::keyClick(window, Qt::Key_F1);
            // Going up makes the folder just left the current row, so one Down from there reaches
            // a.htm.
            QCOMPARE(page->List()->currentItem()->text(), QStringLiteral("sub"));
            QTest::keyClick(window, Qt::Key_Down);
            QCOMPARE(page->Keys()->LeftText(), QStringLiteral("Select"));
            QCOMPARE(page->NameEdit()->text(), QStringLiteral("\\Documents\\a.htm"));
            QTest::keyClick(window, Qt::Key_F1);
        });
        QCOMPARE(ShowOpenFileDialog(&record), 1);
        QCOMPARE(QString::fromUtf16(file), QStringLiteral("\\Documents\\a.htm"));
    }

    void selectNeverWritesPastTheBuffer() {
        core->Root().WriteFile("Documents/long-name.htm", "a");
        // The folder's 11 characters and the terminator fill all 12 places. The full path of
        // long-name.htm needs 11 + 13 characters plus a terminator, 25 in all, so it cannot be
        // stored.
        char16_t file[12] = u"\\Documents\\";
        file[11] = 0;
        OpenFileRecord record{76, nullptr, nullptr, kFilters, 1, file, 12, nullptr, nullptr, 0};
        OnNextDialog([](DialogPage* dialog) {
            auto* page = qobject_cast<SelectPage*>(dialog);
            QCOMPARE(Rows(page), QStringList{"long-name.htm"});
            page->Command(kCommandDone);  // does not fit: the page stays
            QVERIFY(page->isVisible());
            page->Command(kCommandCancel);
        });
        QCOMPARE(ShowOpenFileDialog(&record), 0);
        QCOMPARE(QString::fromUtf16(file), QStringLiteral("\\Documents\\"));
    }

    void putFromDeviceChoosesFromTheDocumentsFolder() {
        core->Root().WriteFile("Documents/up.bin", "u");
        AppDialogs dialogs;
        char16_t buffer[40];
        // Filling with '?' shows that the call writes its own terminator. Without one, the
        // comparison below would run on into the question marks and fail.
        std::fill(std::begin(buffer), std::end(buffer), u'?');
        OnNextDialog([](DialogPage* dialog) {
            auto* page = qobject_cast<SelectPage*>(dialog);
            QCOMPARE(page->windowTitle(), QStringLiteral("Select [Any File]"));
            QCOMPARE(Rows(page), QStringList{"up.bin"});
            page->Keys()->PressLeft();
        });
        QCOMPARE(
            dialogs.ChooseUploadFile(u"Select file to Upload", u"Any File", 0x1800, buffer, 40), 1);
        QCOMPARE(QString::fromUtf16(buffer), QStringLiteral("\\Documents\\up.bin"));
    }

    void withoutAKeyBarNothingIsChosenOrShown() {
        SetDialogKeyBarsFail(true);
        char16_t file[260] = u"\\Documents\\x.htm";
        OpenFileRecord record{76, nullptr, nullptr, kFilters, 1, file, 260, nullptr, nullptr, 0};
        QCOMPARE(ShowOpenFileDialog(&record), 0);
        RowRecord row{};
        row.path[0] = u'\\';
        QCOMPARE(ShowPropertiesForRow(&row), 0);
        SetDialogKeyBarsFail(false);
        // With no key bar, both calls answer 0 quietly: no message box appears and the caller's
        // file name stays as it was.
        QVERIFY(ui->Boxes().empty());
        QCOMPARE(QString::fromUtf16(file), QStringLiteral("\\Documents\\x.htm"));
    }

    void helpOpensThePageAtTheTopic() {
        ShowHelpTopic(kHelpTopicMain);
        // From a page: Shift+F1 asks for the page's own topic.
        OnNextDialog([](DialogPage* page) {
            QTest::keyClick(page->windowHandle(), Qt::Key_F1, Qt::ShiftModifier);
            page->Command(kCommandCancel);
        });
        QCOMPARE(EditDeviceFilter(WindowDialogs(), 0), 0);
        // One request comes from the direct call and one from Shift+F1 inside the filter page, in
        // that order, which is why the fragments are "main" and then "filter".
        QCOMPARE(openedUrls.size(), 2);
        QUrl page = QUrl::fromLocalFile(QStringLiteral(BRISVANE_BUILD_DIR "/brisvane.htm"));
        QVERIFY(QFile::exists(page.toLocalFile()));
        QCOMPARE(openedUrls[0].adjusted(QUrl::RemoveFragment), page);
        QCOMPARE(openedUrls[0].fragment(), QStringLiteral("main"));
        QCOMPARE(openedUrls[1].fragment(), QStringLiteral("filter"));
    }

    void pocketPCHelpUsesTheBuiltInViewer() {
        UsePocketPC(true);
        ShowHelpTopic(kHelpTopicAdvancedPlace);
        QVERIFY(openedUrls.isEmpty());
        QTextBrowser* browser = OpenHelpViewer();
        QVERIFY(browser);
        QCOMPARE(browser->source().fragment(), QStringLiteral("advanced"));
        QCOMPARE(browser->source().toLocalFile(),
                 QStringLiteral(BRISVANE_BUILD_DIR "/brisvane.htm"));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Advanced place settings")));
        // No Back key on a touch screen: the left soft key "Done" closes the page.
        QPointer<QWidget> viewer = browser->window();
        auto* done = viewer->findChild<QPushButton*>(QStringLiteral("leftSoftKey"));
        QVERIFY(done);
        QVERIFY(done->isVisible());
        QCOMPARE(done->text(), QStringLiteral("Done"));
        done->click();
        QTRY_VERIFY(!viewer);
    }

    void keypadHelpFallsBackToTheViewerWithoutABrowser() {
        SetHelpUrlOpener([](const QUrl& url) {
            // The attempt is recorded even though it is refused, so the count of 1 below proves
            // that the opener was asked before the viewer was used.
            openedUrls << url;
            return false;  // no launcher, or none that takes the page
        });
        ShowHelpTopic(kHelpTopicOptions);
        QCOMPARE(openedUrls.size(), 1);
        QTextBrowser* browser = OpenHelpViewer();
        QVERIFY(browser);
        QCOMPARE(browser->source().fragment(), QStringLiteral("options"));
        QVERIFY(!browser->toPlainText().isEmpty());
        browser->window()->close();
    }

    void aMissingHelpPageIsReportedNotSkipped() {
        SetHelpProgramPath("/nonexistent/brisvane-nowhere");
        QString seen;
        QTimer closer;
        closer.setInterval(10);
        // The message box is modal and holds up ShowHelpTopic until it is closed. The timer fires
        // inside the box's own event loop, every 10 ms, to keep the text and accept the box.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen = box->text();
                box->accept();
            }
        });
        closer.start();
        ShowHelpTopic(kHelpTopicMain);
        // The page is looked for before the opener is asked, so a missing file leads neither to a
        // URL nor to a viewer.
        QVERIFY(openedUrls.isEmpty());
        QVERIFY(!OpenHelpViewer());
        QVERIFY2(seen.contains(QStringLiteral("brisvane-nowhere.htm is not installed")),
                 qPrintable(seen));
    }

    void aboutShowsNameAndVersion() {
        OnNextDialog([](DialogPage* page) {
            // The labels are found by object name, so renaming either one in the page makes
            // findChild return null here.
            QCOMPARE(page->findChild<QLabel*>(QStringLiteral("product"))->text(),
                     QStringLiteral("Ftp Brisvane"));
            QCOMPARE(page->findChild<QLabel*>(QStringLiteral("version"))->text(),
                     QStringLiteral("Version " BRISVANE_VERSION));
            page->Command(kCommandDone);
        });
        ShowAboutBox();
    }
};

// Supplies main() with an application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(SharedDialogsTest)
#include "shared_dialogs_test.moc"
