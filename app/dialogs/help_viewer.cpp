#include "app/dialogs/help_viewer.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/dialogs/dialog_owner.h"
#include "app/dialogs/dialog_page.h"
#include "app/screen_routines.h"
#include "app/soft_key_bar.h"
#include "resources/command_ids.h"
#include "shared/help.h"

namespace {

bool DesktopOpen(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

HelpUrlOpener urlOpener = DesktopOpen;
QPointer<QDialog> viewer;

// The built-in viewer: one window that shows the page; Back (Escape), F1 or its "Done" soft
// key close it.
QTextBrowser* ShowInViewer(const QUrl& url) {
    if (!viewer) {
        viewer = new QDialog(DialogOwner());
        viewer->setObjectName(QStringLiteral("helpViewer"));
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setWindowTitle(QStringLiteral("Help"));
        auto* layout = new QVBoxLayout(viewer);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* browser = new QTextBrowser(viewer);
        browser->setObjectName(QStringLiteral("helpBrowser"));
        browser->setOpenExternalLinks(true);
        layout->addWidget(browser);
        auto* done = new QShortcut(QKeySequence(Qt::Key_F1), viewer);
        QObject::connect(done, &QShortcut::activated, viewer, &QDialog::accept);
        // A touch user has no Back key: the left soft key closes the page. It has nothing
        // to cancel, so the right key is not shown.
        if (SoftKeyBar* keys = SoftKeyBar::Make(viewer, kBarDoneCancel)) {
            if (auto* right = keys->findChild<QWidget*>(QStringLiteral("rightSoftKey")))
                right->hide();
            QObject::connect(keys, &SoftKeyBar::commandChosen, viewer, [](int command) {
                if (command == kCommandDone && viewer) viewer->accept();
            });
            layout->addWidget(keys);
        }
        if (QWidget* owner = viewer->parentWidget())
            viewer->setGeometry(owner->window()->geometry());
        else
            viewer->resize(420, 560);
    }
    auto* browser = viewer->findChild<QTextBrowser*>();
    browser->setSource(url);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return browser;
}

void OpenHelp(void*, const HelpLocation& location) {
    DetectPlatform();
    if (!location.found) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Help"),
                        QStringLiteral("The help page %1 is not installed.")
                            .arg(QFile::decodeName(location.pagePath.c_str())),
                        QMessageBox::Ok, DialogOwner());
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    QUrl url = HelpPageUrl(location.pagePath, location.anchor);
    // Without a web browser (no launcher, or none that takes the page) the built-in viewer
    // shows the page instead.
    if (isPocketPC || !urlOpener(url)) ShowInViewer(url);
}

}  // namespace

void InstallHelpOpener() {
    SetHelpOpener(OpenHelp);
}

void SetHelpUrlOpener(HelpUrlOpener opener) {
    urlOpener = opener ? opener : DesktopOpen;
}

QUrl HelpPageUrl(const std::string& pagePath, const std::string& anchor) {
    QUrl url = QUrl::fromLocalFile(QFile::decodeName(pagePath.c_str()));
    if (!anchor.empty()) url.setFragment(QString::fromStdString(anchor));
    return url;
}

QTextBrowser* OpenHelpViewer() {
    return viewer ? viewer->findChild<QTextBrowser*>() : nullptr;
}
