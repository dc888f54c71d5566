/*
 * Fills the body supplied by DialogPage with an icon, the product name, the version, a short
 * description and the Qt version. There is nothing to edit or save; the keys and closing are left
 * to the base class.
 */
#include "app/dialogs/about_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shared/help.h"

#ifndef BRISVANE_VERSION
// Used when the build defines no version. A build that does must pass a quoted string, since
// QStringLiteral needs a literal.
#define BRISVANE_VERSION "0.0.0"
#endif

QString AboutVersionText() {
    return QStringLiteral("Version %1").arg(QStringLiteral(BRISVANE_VERSION));
}

AboutPage::AboutPage(QWidget* owner)
    : DialogPage(owner, QStringLiteral("About"), kBarDoneCancel, kHelpTopicMain, Back::ToPlatform) {
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(QPixmap(QStringLiteral(":/icons/brisvane.png"))
                        .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Body()->addSpacing(12);
    Body()->addWidget(icon, 0, Qt::AlignHCenter);

    auto* name = new QLabel(QStringLiteral("Ftp Brisvane"));
    name->setObjectName(QStringLiteral("product"));
    QFont large = LabelFont();
    // Relative to the label font, so 10 points become 14.
    large.setPointSizeF(large.pointSizeF() * 1.4);
    name->setFont(large);
    Body()->addWidget(name, 0, Qt::AlignHCenter);

    auto* version = new QLabel(AboutVersionText());
    version->setObjectName(QStringLiteral("version"));
    Body()->addWidget(version, 0, Qt::AlignHCenter);

    auto* about = new QLabel(QStringLiteral(
        "An FTP client and file manager.\nBrowse this computer and FTP servers, copy and move "
        "files between them in the background."));
    about->setWordWrap(true);
    about->setAlignment(Qt::AlignHCenter);
    Body()->addSpacing(8);
    Body()->addWidget(about);

    // qVersion names the Qt library in use at run time, which can differ from the one compiled
    // against.
    auto* qt = new QLabel(QStringLiteral("Built with Qt %1").arg(QLatin1String(qVersion())));
    qt->setAlignment(Qt::AlignHCenter);
    Body()->addWidget(qt);
    // Takes the spare height, so the widgets stay together at the top.
    Body()->addStretch(1);
}
