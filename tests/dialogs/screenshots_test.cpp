// Every dialog page in both platform forms, from the smallest window (240x320) through the
// default size to a desktop one: no caption, check box or list is narrower than its text
// needs, nothing reaches past the page's right edge, and a screenshot of each goes to
// $BRISVANE_SCREENSHOT_DIR (default /tmp/brisvane-shots) for a look by eye.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QTextBrowser>
#include <QtTest>

#include "app/dialogs/about_page.h"
#include "app/dialogs/filter_editor.h"
#include "app/dialogs/help_viewer.h"
#include "app/dialogs/options_page.h"
#include "app/dialogs/place_editor.h"
#include "app/dialogs/properties_page.h"
#include "app/dialogs/select_page.h"
#include "app/qt_ui_services.h"
#include "app/screen_routines.h"
#include "browser/file_source.h"
#include "device/device_filters.h"
#include "device/device_source.h"
#include "platform/app_paths.h"
#include "platform/device_files.h"
#include "platform/settings_store.h"
#include "shared/help.h"
#include "tests/dialogs/dialog_driver.h"
#include "tests/support/core_setup.h"

namespace {

// An empty variable counts as unset. The folder is made with its parents when needed; the result
// is not looked at here, so a folder that cannot be made shows up as a failed save.
QString ShotFolder() {
    QString folder = qEnvironmentVariable("BRISVANE_SCREENSHOT_DIR");
    if (folder.isEmpty()) folder = QStringLiteral("/tmp/brisvane-shots");
    QDir().mkpath(folder);
    return folder;
}

// Controls whose text does not fit their width.
QStringList Clipped(QWidget* page) {
    QStringList clipped;
    // The search goes through all levels of the page, not just its direct children.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // Nothing counts as visible until the page has been shown, so calling this earlier would
        // find no faults at all.
        if (!w->isVisible()) continue;
        // Labels that wrap are left out, since they can break their text over more lines instead
        // of needing the full width.
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap()) {
            if (label->width() < label->sizeHint().width()) clipped << label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // Buttons without text have nothing to cut off.
            if (!button->text().isEmpty() && button->width() < button->sizeHint().width())
                clipped << button->text();
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            // A list is measured against its minimum size hint, and is reported by object name
            // because it has no single caption.
            if (list->width() < list->minimumSizeHint().width()) clipped << list->objectName();
        }
    }
    return clipped;
}

}  // namespace

// pages() runs every page through Check() in each form and size, with owner as the parent that
// sets the size. The help viewer has a test of its own.
class ScreenshotsTest : public QObject {
    Q_OBJECT
private:
    // Declared first so that it is destroyed last, after the core and the owner window.
    QtUiServices screen;
    std::unique_ptr<CoreSetup> core;
    std::unique_ptr<QWidget> owner;

    void Check(DialogPage* page, const QString& name) {
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        // A page takes the size of its owner, so resizing owner before the page is made sets the
        // size under test.
        QCOMPARE(page->size(), owner->size());
        QString form = isPocketPC ? QStringLiteral("pocketpc") : QStringLiteral("keypad");
        // Form and size are part of the name, as in "select-keypad-240x320.png", so the rows do
        // not overwrite each other.
        QString file = ShotFolder() + QStringLiteral("/%1-%2-%3x%4.png")
                                          .arg(name, form)
                                          .arg(owner->width())
                                          .arg(owner->height());
        // Saved before the width checks, so a page that fails them still leaves a picture to look
        // at.
        QVERIFY(page->grab().save(file));
        // No sideways scrolling: the controls end inside the page.
        if (auto* scroll = page->findChild<QScrollArea*>()) {
            const int width = scroll->viewport()->width();
            // Content wider than the viewport would have to be scrolled sideways.
            QVERIFY2(scroll->widget()->width() <= width, qPrintable(name));
        }
        QStringList clipped = Clipped(page);
        QVERIFY2(clipped.isEmpty(), qPrintable(name + ": " + clipped.join(QStringLiteral(", "))));
        page->close();
    }

private slots:
    void initTestCase() {
        InstallUiServices(&screen);
        core = std::make_unique<CoreSetup>();
        QVERIFY2(core->Error().empty(), core->Error().c_str());
        const TempFolder& root = core->Root();
        // These files give the properties and select pages something real to show: a file of 2500
        // bytes and a folder with files and subfolders.
        root.WriteFile("Documents/report.htm", std::string(2500, 'r'));
        root.WriteFile("Documents/notes.txt", "n");
        root.WriteFile("Documents/Pictures/p.png", std::string(100, 'p'));
        root.WriteFile("Documents/Music/a.mp3", std::string(300, 'm'));
        remoteSource->showFiles = 1;
        remoteSource->saveFolder = 1;
        owner = std::make_unique<QWidget>();
        owner->resize(420, 560);
    }
    void cleanupTestCase() {
        // The core goes while the UI services are still installed, the reverse of the order in
        // initTestCase.
        core.reset();
        InstallUiServices(nullptr);
    }

    void pages_data() {
        QTest::addColumn<bool>("pocket");
        QTest::addColumn<QSize>("size");
        // Three sizes in two forms give six rows, named like "keypad 240x320".
        for (QSize size : {QSize(240, 320), QSize(420, 560), QSize(1280, 800)}) {
            const QByteArray at =
                QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
            QTest::newRow("keypad " + at) << false << size;
            QTest::newRow("PocketPC " + at) << true << size;
        }
    }
    void pages() {
        QFETCH(bool, pocket);
        QFETCH(QSize, size);
        // Form and size are set before any page is built. Each page then lives in its own block
        // and is gone before the next one opens.
        UsePocketPC(pocket);
        owner->resize(size);
        {
            OptionsPage page(owner.get(), deviceSource, false);
            Check(&page, QStringLiteral("device-options"));
        }
        {
            OptionsPage page(owner.get(), remoteSource, true);
            Check(&page, QStringLiteral("ftp-options"));
        }
        {
            // The record is declared before the page that points to it, so it outlives the page.
            FilterEditorRecord record{};
            record.name = u"My Filter";
            record.pattern = u"*;";
            record.trackLastFolder = 1;
            FilterEditorPage page(owner.get(), &record);
            Check(&page, QStringLiteral("filter-editor"));
        }
        // Kept outside the blocks because the editor and the Advanced page both work on it.
        PlaceEditorRecord place{};
        FillNewPlaceDefaults(&place);
        {
            PlaceEditorPage page(owner.get(), &place);
            Check(&page, QStringLiteral("place-editor"));
        }
        {
            AdvancedPlacePage page(owner.get(), &place);
            Check(&page, QStringLiteral("place-advanced"));
        }
        {
            PropertiesPage page(owner.get(), u"\\Documents\\report.htm", deviceSource);
            Check(&page, QStringLiteral("properties-file"));
        }
        {
            PropertiesPage page(owner.get(), u"\\Documents", deviceSource);
            Check(&page, QStringLiteral("properties-folder"));
        }
        {
            char16_t file[260] = {};
            // The filter is a list of zero-separated pairs, a label and a pattern. The literal's
            // own closing zero follows the written one, and the two together end the list. 260 is
            // the length of the buffer above.
            OpenFileRecord record{76,      nullptr, nullptr, u"All Files\0*.*\0",
                                  1,       file,    260,     u"\\Documents\\",
                                  nullptr, 0};
            SelectPage page(owner.get(), &record);
            Check(&page, QStringLiteral("select"));
        }
        {
            AboutPage page(owner.get());
            Check(&page, QStringLiteral("about"));
        }
    }

    void helpViewer() {
        UsePocketPC(true);
        SetHelpProgramPath(BRISVANE_BUILD_DIR "/brisvane");
        // The opener must be installed before ShowHelp, which goes through it to reach the viewer.
        InstallHelpOpener();
        ShowHelp(nullptr, kHelpTopicPlaceEditor);
        QTextBrowser* browser = OpenHelpViewer();
        QVERIFY(browser);
        // The viewer is found through its text browser and handled as a plain window, so it skips
        // Check() with its size and clipping tests and only has its picture saved.
        QWidget* viewer = browser->window();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        QVERIFY(viewer->grab().save(ShotFolder() + QStringLiteral("/help-pocketpc.png")));
        viewer->close();
    }
};

QTEST_MAIN(ScreenshotsTest)
#include "screenshots_test.moc"
