#include "app/dialogs/dialog_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

#include "app/main_window.h"
#include "app/screen_routines.h"
#include "resources/resource_tables.h"
#include "shared/help.h"

namespace {

std::atomic<bool> keyBarsFail{false};

struct DialogStringEntry {
    int id;
    const char16_t* text;
};

const DialogStringEntry kDialogStrings[] = {
    {1000, u"Menu"}, {1005, u"Help"}, {1008, u"Expand"}, {1009, u"Select"}, {1107, u"Up Folder"},
};

struct BarItem {
    int command;
    const char16_t* text;  // null: separator
};

struct DialogBar {
    int number;
    int leftCommand;
    int leftString;
    const char16_t* leftText;
    int rightCommand;
    const char16_t* rightText;
    const BarItem* popup;  // null: the right key is a plain key
    int popupCount;
};

const BarItem kPlaceEditorMenu[] = {{kCommandAdvanced, u"Advanced"}, {kCommandCancel, u"Cancel"}};
// The Select dialog's menu.
const BarItem kSelectMenu[] = {
    {kCommandSelect, u"Select"}, {kCommandUpFolder, u"Up Folder"}, {0, nullptr}, {kCommandCancel, u"Cancel"}};

const DialogBar kBars[] = {
    {kBarDoneCancel, kCommandDone, 0, u"Done", kCommandCancel, u"Cancel", nullptr, 0},
    {kBarPlaceEditor, kCommandDone, 0, u"Done", kCmdHelp, u"Menu", kPlaceEditorMenu, 2},
    {kBarSelect, kCommandDone, 1107, u"Up Folder", kCmdHelp, u"Menu", kSelectMenu, 4},
};

QPushButton* MakeKey(const QString& text, QWidget* parent, const char* name) {
    auto* button = new QPushButton(text, parent);
    // Soft keys never take the focus from the page's controls.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setObjectName(QLatin1String(name));
    return button;
}

QString Text(const char16_t* text) {
    return QString::fromUtf16(text);
}

}  // namespace

const char16_t* DialogString(int id) {
    if (const char16_t* text = LoadResourceString(id)) return text;
    for (const DialogStringEntry& entry : kDialogStrings)
        if (entry.id == id) return entry.text;
    return nullptr;
}

void SetDialogKeyBarsFail(bool fail) {
    keyBarsFail = fail;
}

DialogKeyBar* DialogKeyBar::Make(QWidget* owner, int barNumber) {
    if (keyBarsFail) return nullptr;
    for (const DialogBar& bar : kBars)
        if (bar.number == barNumber) return new DialogKeyBar(owner, barNumber);
    return nullptr;
}

DialogKeyBar::DialogKeyBar(QWidget* owner, int barNumber) : QWidget(owner), barNumber_(barNumber) {
    const DialogBar* bar = nullptr;
    for (const DialogBar& entry : kBars)
        if (entry.number == barNumber) bar = &entry;
    setObjectName(QStringLiteral("softKeyBar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    leftCommand_ = bar->leftCommand;
    rightCommand_ = bar->rightCommand;
    const char16_t* leftText = bar->leftString ? DialogString(bar->leftString) : nullptr;
    left_ = MakeKey(Text(leftText ? leftText : bar->leftText), this, "leftSoftKey");
    right_ = MakeKey(Text(bar->rightText), this, "rightSoftKey");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(left_);
    layout->addStretch(1);
    layout->addWidget(right_);
    if (bar->popup) {
        popup_ = new QMenu(this);
        for (int i = 0; i < bar->popupCount; ++i) {
            const BarItem& item = bar->popup[i];
            if (!item.text) {
                popup_->addSeparator();
                continue;
            }
            QAction* action = popup_->addAction(Text(item.text));
            action->setData(item.command);
        }
        connect(popup_, &QMenu::triggered, this, [this](QAction* action) {
            if (int command = action->data().toInt()) emit commandChosen(command);
        });
    }
    connect(left_, &QPushButton::clicked, this, &DialogKeyBar::PressLeft);
    connect(right_, &QPushButton::clicked, this, &DialogKeyBar::PressRight);
}

void DialogKeyBar::PressLeft() {
    emit commandChosen(leftCommand_);
}

void DialogKeyBar::PressRight() {
    if (!popup_) {
        emit commandChosen(rightCommand_);
        return;
    }
    // The popup rises from the key, like the phone's soft-key menus.
    QSize size = popup_->sizeHint();
    QPoint corner = right_->mapToGlobal(QPoint(right_->width(), 0));
    popup_->exec(QPoint(corner.x() - size.width(), corner.y() - size.height()));
}

QString DialogKeyBar::LeftText() const {
    return left_->text();
}

QString DialogKeyBar::RightText() const {
    return right_->text();
}

bool DialogKeyBar::SetButton(int buttonCommand, int newCommand, const QString& text) {
    if (buttonCommand == leftCommand_) {
        left_->setText(text);
        leftCommand_ = newCommand;
        return true;
    }
    if (buttonCommand == rightCommand_) {
        right_->setText(text);
        rightCommand_ = newCommand;
        return true;
    }
    return false;
}

int AddHelpMenuItem(QWidget* window, int command) {
    DetectPlatform();
    if (isPocketPC || !window) return 0;
    auto* keys = window->findChild<DialogKeyBar*>();
    if (!keys || !keys->Popup() || keys->RightCommand() != command) return 0;
    const char16_t* label = DialogString(1005);
    QAction* action = keys->Popup()->addAction(Text(label ? label : u"Help"));
    action->setData(kCmdHelp);
    return 1;
}

int SetDialogSoftKeyText(QWidget* dialog, int newCommand, int buttonCommand, int stringNumber) {
    auto* keys = dialog ? dialog->findChild<DialogKeyBar*>() : nullptr;
    const char16_t* text = DialogString(stringNumber);
    if (keys) keys->SetButton(buttonCommand, newCommand, text ? Text(text).left(259) : QString());
    return 1;
}

DialogPage::DialogPage(QWidget* owner, const QString& caption, int barNumber, int helpTopic,
                       Back back)
    : QDialog(owner), helpTopic_(helpTopic), back_(back), labelFont_(MakeBoldFont()) {
    DetectPlatform();
    setWindowTitle(caption);
    setObjectName(QStringLiteral("dialogPage"));
    setSizeGripEnabled(false);
    // A full-screen page: it covers its owner window.
    if (owner)
        setGeometry(owner->window()->geometry());
    else
        resize(420, 560);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setFont(labelFont_);
    title->setContentsMargins(6, 4, 6, 4);
    title->setAutoFillBackground(true);
    title->setBackgroundRole(QPalette::AlternateBase);
    outer->addWidget(title);

    // The controls scroll when the window is too small for them, instead of being clipped.
    scroll_ = new QScrollArea(this);
    auto* scroll = scroll_;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(6, 6, 6, 6);
    body_->setSpacing(3);
    scroll->setWidget(content);
    // Up and Down that no control used reach the scroll area: they move between the
    // controls, as on the keypad, instead of scrolling.
    scroll->installEventFilter(this);
    outer->addWidget(scroll, 1);

    keys_ = DialogKeyBar::Make(this, barNumber);
    if (keys_) {
        outer->addWidget(keys_);
        connect(keys_, &DialogKeyBar::commandChosen, this, &DialogPage::Command);
    }

    auto shortcut = [this](QKeySequence keys, auto slot) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_F1), [this] {
        if (keys_) keys_->PressLeft();
    });
    shortcut(QKeySequence(Qt::Key_F2), [this] {
        if (keys_) keys_->PressRight();
    });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), [this] { Command(kCommandHelp); });
    shortcut(QKeySequence(Qt::Key_Help), [this] { Command(kCommandHelp); });
}

int DialogPage::Run() {
    if (!keys_) return kNoKeyBar;
    return exec();
}

QLabel* DialogPage::AddLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(labelFont_);
    label->setWordWrap(true);
    body_->addWidget(label);
    return label;
}

void DialogPage::Command(int command) {
    switch (command) {
        case kCommandDone:
            if (OnDone()) done(kCommandDone);
            return;
        case kCommandCancel:
            done(kCommandCancel);
            return;
        case kCommandHelp:
        case kCmdHelp:
            ShowHelp(this, helpTopic_);
            return;
        default:
            return;
    }
}

bool DialogPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
            key->modifiers() == Qt::NoModifier) {
            focusNextPrevChild(key->key() == Qt::Key_Down);
            if (QWidget* focus = focusWidget()) scroll_->ensureWidgetVisible(focus);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool DialogPage::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) OnActivated();
    return QDialog::event(event);
}

void DialogPage::keyPressEvent(QKeyEvent* event) {
    bool back = event->key() == Qt::Key_Escape ||
                (event->key() == Qt::Key_Backspace && !qobject_cast<QLineEdit*>(focusWidget()));
    if (back && event->modifiers() == Qt::NoModifier) {
        BackKey();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogPage::BackKey() {
    if (back_ == Back::ToControl) {
        // In a text field Back erases a character; elsewhere it leaves the page.
        auto* edit = qobject_cast<QLineEdit*>(focusWidget());
        if (edit && !edit->isReadOnly() && !edit->text().isEmpty()) {
            edit->backspace();
            return;
        }
    }
    done(kCommandCancel);
}

SpinnerList::SpinnerList(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
}

void SpinnerList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            if (currentIndex() > 0) setCurrentIndex(currentIndex() - 1);
            return;
        case Qt::Key_Right:
            if (currentIndex() + 1 < count()) setCurrentIndex(currentIndex() + 1);
            return;
        case Qt::Key_Up:
            focusNextPrevChild(false);
            return;
        case Qt::Key_Down:
            focusNextPrevChild(true);
            return;
        default:
            QComboBox::keyPressEvent(event);
    }
}

QWidget* DialogOwner() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    return MainWindow::Instance();
}

QString TextFromUnits(const char16_t* text, int units) {
    int length = 0;
    while (length < units && text[length]) ++length;
    return QString::fromUtf16(text, length);
}

void TextToUnits(const QString& text, char16_t* out, int capacity) {
    if (capacity <= 0) return;
    int n = std::min<int>(int(text.size()), capacity - 1);
    if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
    for (int i = 0; i < n; ++i) out[i] = text.at(i).unicode();
    out[n] = 0;
}
