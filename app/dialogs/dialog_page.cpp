/*
 * Builds the frame that dialog pages share (title, scrolling body, soft-key bar) and turns keys
 * into commands. F1 and F2 press the bar's buttons, the bar's choices and the help keys go to
 * Command, and Command ends the page through done, whose number Run returns. A page fills the body
 * after this constructor has run. The file also holds a combo box worked with the arrow keys and
 * helpers that convert between QString and UTF-16 text.
 */
#include "app/dialogs/dialog_page.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

#include "app/screen_routines.h"
#include "shared/help.h"

namespace {

// Read while a page is being constructed, so a change does not affect a page that already exists.
std::atomic<bool> keyBarsFail{false};

}  // namespace

void SetDialogKeyBarsFail(bool fail) {
    keyBarsFail = fail;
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
    // Only up and down: a keypad user cannot scroll sideways, so the controls take the
    // window's width and long texts wrap.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(6, 6, 6, 6);
    body_->setSpacing(3);
    // The layout must be on content before this call, or QScrollArea would not show the widget.
    scroll->setWidget(content);
    // Up and Down that no control used reach the scroll area: they move between the
    // controls, as on the keypad, instead of scrolling.
    scroll->installEventFilter(this);
    outer->addWidget(scroll, 1);

    // With the flag set no bar is made. The page is still built, but Run then answers kNoKeyBar
    // without showing it.
    if (!keyBarsFail) keys_ = SoftKeyBar::Make(this, barNumber);
    if (keys_) {
        outer->addWidget(keys_);
        // Command is virtual, so a subclass that overrides it receives the bar's choices through
        // this connection too.
        connect(keys_, &SoftKeyBar::commandChosen, this, &DialogPage::Command);
    }

    auto shortcut = [this](QKeySequence keys, auto slot) {
        auto* s = new QShortcut(keys, this);
        // Window context lets the keys work whichever control of the page has the focus.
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
            // OnDone can refuse: on false the page stays open.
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
            // The control that now has the focus may lie outside the visible part of the body.
            if (QWidget* focus = focusWidget()) scroll_->ensureWidgetVisible(focus);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool DialogPage::event(QEvent* event) {
    // Runs at each activation, so also when the user comes back from a window opened over this
    // one.
    if (event->type() == QEvent::WindowActivate) OnActivated();
    return QDialog::event(event);
}

// Escape is taken here before QDialog would reject the dialog, so that BackKey decides what it
// does. Backspace counts as Back unless a line edit has the focus; with a modifier held, neither
// does.
void DialogPage::keyPressEvent(QKeyEvent* event) {
    bool back = event->key() == Qt::Key_Escape ||
                (event->key() == Qt::Key_Backspace && !qobject_cast<QLineEdit*>(focusWidget()));
    if (back && event->modifiers() == Qt::NoModifier) {
        BackKey();
        return;
    }
    QDialog::keyPressEvent(event);
}

// With Back::ToControl, an editable field that holds "ab" with the cursor at its end loses one
// character on each of two Escapes, and the third closes the page as cancelled. An empty or
// read-only field closes it at once.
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
    // The width comes from eight characters instead of the longest entry, so a long entry does not
    // widen the page.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
}

// Left and Right step through the entries and stop at the ends without wrapping. Up and Down move
// the focus, where a plain combo box would change the entry.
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

// Stops at the first zero or after units, so a full buffer needs no closing zero: 'a', 'b', 0, 'x'
// with units 4 gives "ab".
QString TextFromUnits(const char16_t* text, int units) {
    int length = 0;
    while (length < units && text[length]) ++length;
    return QString::fromUtf16(text, length);
}

// The limit counts UTF-16 units, not characters. If the cut falls inside a surrogate pair, the
// first half is dropped too: "a" plus an emoji is 3 units, and limit 2 gives "a".
std::u16string TextToString(const QString& text, size_t limit) {
    size_t n = std::min<size_t>(size_t(text.size()), limit);
    if (n > 0 && text.at(qsizetype(n - 1)).isHighSurrogate()) --n;
    return text.first(qsizetype(n)).toStdU16String();
}

// One unit is kept for the closing zero, so a capacity of 4 holds at most 3 units of text. A
// capacity of zero or less leaves out untouched.
void TextToUnits(const QString& text, char16_t* out, int capacity) {
    if (capacity <= 0) return;
    int n = std::min<int>(int(text.size()), capacity - 1);
    if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
    for (int i = 0; i < n; ++i) out[i] = text.at(i).unicode();
    out[n] = 0;
}
