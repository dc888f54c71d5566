/*
 * Shows one entry's icon and text in a page that fills itself when shown. Showing the page, or
 * returning to it after another window was active, leads to Refresh, which asks
 * BuildPropertiesContent for the content and, for a folder, asks a second time with the tree
 * counted. ShowProperties hands over the row's path and listing data; the page copies both but
 * keeps the source as a bare pointer, so the source must outlive it.
 */
#include "app/dialogs/properties_page.h"

#include <QEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "app/dialogs/dialog_owner.h"
#include "app/icon_list.h"
#include "browser/listing_model.h"
#include "shared/help.h"
#include "shared/properties.h"

namespace {

QString Lines(const std::u16string& text) {
    QString lines = QString::fromStdU16String(text);
    lines.replace(u'\r', u'\n');
    return lines;
}

}  // namespace

PropertiesPage::PropertiesPage(QWidget* owner, const char16_t* path, FileSource* source,
                               const ListedEntry* listed)
    : DialogPage(owner, QStringLiteral("File Properties"), kBarDoneCancel, kHelpTopicProperties,
                 Back::ToPlatform),
      path_(path ? path : u""),
      source_(source),
      hasListed_(listed != nullptr),
      listed_(listed ? *listed : ListedEntry{}) {
    icon_ = new QLabel;
    icon_->setObjectName(QStringLiteral("icon"));
    Body()->addWidget(icon_, 0, Qt::AlignLeft);
    text_ = new QLabel;
    text_->setObjectName(QStringLiteral("text"));
    text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text_->setWordWrap(true);
    // Plain text keeps a file name such as "<b>x" from being read as markup.
    text_->setTextFormat(Qt::PlainText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Body()->addWidget(text_);
    Body()->addStretch(1);
}

void PropertiesPage::Refresh() {
    // A call that arrives while a count is still running returns at once instead of starting a
    // second one.
    if (refreshing_) return;
    refreshing_ = true;
    PropertiesContent content =
        BuildPropertiesContent(path_.c_str(), source_, false, hasListed_ ? &listed_ : nullptr);
    int size = style()->pixelMetric(QStyle::PM_LargeIconSize);
    icon_->setPixmap(content.iconIndex >= 0 ? IconAt(content.iconIndex).pixmap(size, size)
                                            : QPixmap());
    text_->setText(Lines(content.text));
    // repaint() draws immediately; update() would wait for the event loop, which gets no turn
    // until the count returns.
    if (content.isFolder) {
        // The user sees the note while the tree is counted.
        text_->repaint();
        content =
            BuildPropertiesContent(path_.c_str(), source_, true, hasListed_ ? &listed_ : nullptr);
        text_->setText(Lines(content.text));
    }
    refreshing_ = false;
}

void PropertiesPage::changeEvent(QEvent* event) {
    DialogPage::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isVisible()) return;
    if (!isActiveWindow()) {
        // The first activation after showing finds covered_ false, so showEvent's count is not
        // repeated; losing and regaining activation counts once more.
        covered_ = true;
    } else if (covered_) {
        covered_ = false;
        Refresh();
    }
}

void PropertiesPage::showEvent(QShowEvent* event) {
    DialogPage::showEvent(event);
    Refresh();
}

int ShowProperties(DialogRequest* request) {
    if (!request || !request->item) return 0;
    // The row record holds the entry's full path and what the listing said.
    const auto* row = static_cast<const RowRecord*>(request->item);
    const ListedEntry listed{row->attributes, RowSize(*row), row->time};
    PropertiesPage page(DialogOwner(), row->path.c_str(), currentSource.load(), &listed);
    return page.Run() == kCommandDone ? 1 : 0;
}
