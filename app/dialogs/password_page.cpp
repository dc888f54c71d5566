/*
 * Asks for a place's password in a modal page and hands back what was typed. The page only holds
 * the controls and has no OnDone of its own: AskPassword reads them after Run returns, while the
 * page object still exists.
 */
#include "app/dialogs/password_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/dialogs/dialog_owner.h"
#include "resources/resource_tables.h"
#include "shared/help.h"

namespace {

// An id without a string gives an empty text instead of passing null on to Qt.
QString Text(int id) {
    const char16_t* text = LoadResourceString(id);
    return text ? QString::fromUtf16(text) : QString();
}

QString Wide(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

}  // namespace

PasswordPage::PasswordPage(QWidget* owner, const PasswordQuestion& q)
    : DialogPage(owner, Text(kStringPasswordCaption), kBarDoneCancel, kHelpTopicPlaceEditor,
                 Back::ToPlatform) {
    // The three names go in with one arg call, so a user name that contains "%2" is not itself
    // replaced by the host.
    auto* intro = new QLabel(
        Text(kStringPasswordIntro).arg(Wide(q.userName), Wide(q.hostName), Wide(q.placeName)));
    intro->setObjectName(QStringLiteral("passwordIntro"));
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::PlainText);  // names are never read as markup
    Body()->addWidget(intro);
    AddLabel(Text(kStringPasswordLabel));
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("password"));
    field_->setEchoMode(QLineEdit::Password);
    Body()->addWidget(field_);
    remember_ = new QCheckBox(Text(kStringPasswordRemember));
    remember_->setObjectName(QStringLiteral("remember"));
    Body()->addWidget(remember_);
    Body()->addStretch(1);
    // Enter takes the same path as the Done soft key, so both end the page with the same result.
    connect(field_, &QLineEdit::returnPressed, this, [this] { Command(kCommandDone); });
    field_->setFocus();
}

bool AskPassword(const PasswordQuestion& question, PasswordAnswer* answer) {
    PasswordPage page(DialogOwner(), question);
    // Cancel, Back, closing and a missing soft-key bar all end here, with the answer left
    // untouched.
    if (page.Run() != kCommandDone) {
        page.Field()->clear();
        return false;
    }
    QString typed = page.Field()->text();
    // Copies by length, not up to a zero; answer must not be null on this path.
    answer->password.assign(reinterpret_cast<const char16_t*>(typed.utf16()),
                            static_cast<size_t>(typed.size()));
    answer->remember = page.RememberBox()->isChecked();
    typed.fill(QChar(0));
    page.Field()->clear();
    return true;
}
