/*
 * Builds the two-key bar at the edge of a window and turns key presses and popup choices into one
 * signal, commandChosen. The constructor takes texts, commands and popups from a bar resource. A
 * press either opens the key's popup or emits the key's command; a popup's choice reaches the same
 * signal through the triggered handler. Other code addresses a key by its current command, not by
 * its side.
 */
#include "app/soft_key_bar.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

#include "app/menu_builder.h"
#include "app/screen_routines.h"
#include "resources/resource_tables.h"

namespace {

QPushButton* MakeKey(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Soft keys never take the focus from the list.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    return button;
}

}  // namespace

// Answers null for an unknown bar id; otherwise the new bar is a child of owner, which deletes it.
SoftKeyBar* SoftKeyBar::Make(QWidget* owner, int barId) {
    const SoftKeyBarResource* resource = FindBarResource(barId);
    if (!resource) return nullptr;
    return new SoftKeyBar(owner, *resource);
}

SoftKeyBar::SoftKeyBar(QWidget* owner, const SoftKeyBarResource& resource)
    : QWidget(owner),
      barId_(resource.id),
      leftCommand_(resource.left.command),
      rightCommand_(resource.right.command) {
    setObjectName(QStringLiteral("softKeyBar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    left_ = MakeKey(QString::fromUtf16(resource.left.text), this);
    right_ = MakeKey(QString::fromUtf16(resource.right.text), this);
    left_->setObjectName(QStringLiteral("leftSoftKey"));
    right_->setObjectName(QStringLiteral("rightSoftKey"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(left_);
    // The stretch takes the spare width and keeps the keys at opposite ends.
    layout->addStretch(1);
    layout->addWidget(right_);

    // Both keys draw on the same menu id, and a key without opensPopup keeps a null popup, which
    // is what PressLeft and PressRight test.
    if (resource.left.opensPopup) leftPopup_ = BuildFirstPopup(resource.menuId, this);
    if (resource.right.opensPopup) rightPopup_ = BuildFirstPopup(resource.menuId, this);
    for (QMenu* menu : {leftPopup_.data(), rightPopup_.data()}) {
        if (!menu) continue;
        connect(menu, &QMenu::triggered, this, [this](QAction* action) {
            // An action whose command is 0 sends nothing.
            if (int command = CommandOf(action)) emit commandChosen(command);
        });
    }
    connect(left_, &QPushButton::clicked, this, &SoftKeyBar::PressLeft);
    connect(right_, &QPushButton::clicked, this, &SoftKeyBar::PressRight);
}

void SoftKeyBar::PressLeft() {
    if (leftPopup_)
        ShowPopup(leftPopup_, left_);
    else
        emit commandChosen(leftCommand_);
}

void SoftKeyBar::PressRight() {
    if (rightPopup_)
        ShowPopup(rightPopup_, right_);
    else
        emit commandChosen(rightCommand_);
}

void SoftKeyBar::ShowPopup(QMenu* menu, QPushButton* button) {
    // The popup rises from the key, over the bar, aligned with the key's outer edge.
    QSize size = menu->sizeHint();
    // For a right key ending at x 240 with its top at y 300, a popup of 100 by 80 is asked to open
    // at (140, 220). A left key uses its own left edge as x.
    QPoint corner = button == right_ ? button->mapToGlobal(QPoint(button->width(), 0))
                                     : button->mapToGlobal(QPoint(0, 0));
    int x = button == right_ ? corner.x() - size.width() : corner.x();
    menu->exec(QPoint(x, corner.y() - size.height()));
}

QString SoftKeyBar::LeftText() const {
    return left_->text();
}

QString SoftKeyBar::RightText() const {
    return right_->text();
}

QMenu* SoftKeyBar::PopupFor(int buttonCommand) const {
    if (buttonCommand == rightCommand_) return rightPopup_;
    if (buttonCommand == leftCommand_) return leftPopup_;
    return nullptr;
}

// After a change the key answers to newCommand, so a later call must pass that value. The popup is
// left as it was: a key that has one still opens it and does not emit the new command.
bool SoftKeyBar::SetButton(int buttonCommand, int newCommand, const QString& text) {
    QPushButton* button = nullptr;
    int* command = nullptr;
    if (buttonCommand == leftCommand_) {
        button = left_;
        command = &leftCommand_;
    } else if (buttonCommand == rightCommand_) {
        button = right_;
        command = &rightCommand_;
    }
    if (!button) return false;
    button->setText(text);
    *command = newCommand;
    return true;
}

bool SoftKeyBar::AddHelpItem(int buttonCommand) {
    // Both forms: the touch form has no Help key either.
    QMenu* menu = PopupFor(buttonCommand);
    // A key without a popup, or a command that neither key has, gets no Help item.
    if (!menu) return false;
    const char16_t* text = LoadResourceString(kStringHelp);
    // The popup's triggered connection belongs to the menu, so an item added later needs none of
    // its own.
    QAction* action = menu->addAction(text ? QString::fromUtf16(text) : QStringLiteral("Help"));
    action->setData(kCmdHelp);
    return true;
}

SoftKeyBar* SoftKeyBarOf(QWidget* window) {
    // Direct children only, so a bar inside a nested widget is not taken for this window's own.
    return window ? window->findChild<SoftKeyBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
