#include "app/input_filter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextEdit>

#include "app/main_window.h"
#include "app/rename_editor.h"
#include "app/screen_routines.h"
#include "app/soft_key_bar.h"
#include "browser/file_source.h"
#include "resources/command_ids.h"

namespace {

constexpr int kHoldMilliseconds = 600;

bool IsTextField(QWidget* widget) {
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
           qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget);
}

}  // namespace

InputFilter::InputFilter(MainWindow* window) : QObject(window), window_(window) {
    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(kHoldMilliseconds);
    connect(&holdTimer_, &QTimer::timeout, this, &InputFilter::LeftKeyHeld);
    tapHoldTimer_.setSingleShot(true);
    tapHoldTimer_.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&tapHoldTimer_, &QTimer::timeout, this, &InputFilter::TapHeld);
    qApp->installEventFilter(this);  // keys of every widget and the list's touches
}

InputFilter::~InputFilter() {
    qApp->removeEventFilter(this);
}

void InputFilter::ForgetLeftKey() {
    leftKeyDown_ = false;
    holdTimer_.stop();
}

void InputFilter::ForgetKeys() {
    ForgetLeftKey();
    backKeyDown_ = false;
}

void InputFilter::LeftKeyHeld() {
    if (!leftKeyDown_) return;
    // The key counts as released now.
    leftKeyDown_ = false;
    window_->LeftSoftKeyHeld();
}

void InputFilter::TapHeld() {
    tapHeld_ = true;
    window_->OpenContextMenuAtRow(tapPoint_);
}

bool InputFilter::HandleTouch(QEvent* event) {
    // In the touch form a tap on the selected row opens it and holding the stylus on a row
    // opens the context menu; in the keypad form the desktop's own clicks serve.
    if (!isPocketPC) return false;
    QListView* list = window_->listView_;
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (mouse->button() != Qt::LeftButton || window_->Renaming()) return false;
            tapPoint_ = mouse->position().toPoint();
            QModelIndex index = list->indexAt(tapPoint_);
            tapRow_ = index.isValid() ? index.row() : -1;
            tapOnSelected_ = index.isValid() && index == list->currentIndex();
            tapHeld_ = false;
            tapHoldTimer_.start();
            // A double tap is two taps: the second one opens the row on its release.
            return event->type() == QEvent::MouseButtonDblClick;
        }
        case QEvent::MouseMove:
            if (tapHoldTimer_.isActive() &&
                (mouse->position().toPoint() - tapPoint_).manhattanLength() >=
                    QApplication::startDragDistance())
                tapHoldTimer_.stop();
            return false;
        case QEvent::MouseButtonRelease: {
            if (mouse->button() != Qt::LeftButton) return false;
            tapHoldTimer_.stop();
            if (tapHeld_) {
                tapHeld_ = false;
                return true;  // the hold was the menu; its release opens nothing
            }
            QModelIndex index = list->indexAt(mouse->position().toPoint());
            if (tapOnSelected_ && index.isValid() && index.row() == tapRow_)
                window_->PostCommand(kCmdOpen);
            tapOnSelected_ = false;
            return false;
        }
        default:
            return false;
    }
}

bool InputFilter::eventFilter(QObject* watched, QEvent* event) {
    QEvent::Type type = event->type();
    QListView* list = window_->listView_;
    if (list && watched == list->viewport() &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
         type == QEvent::MouseMove || type == QEvent::MouseButtonRelease))
        return HandleTouch(event);
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    if (target->window() != window_ || QApplication::activePopupWidget() ||
        QApplication::activeModalWidget())
        return false;
    if (window_->Busy()) {
        // Busy with a server: Back and the soft keys cancel, every other key waits.
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = key->key();
        if (type == QEvent::KeyPress && !key->isAutoRepeat() &&
            (code == Qt::Key_Escape || code == Qt::Key_Backspace || code == Qt::Key_F1 ||
             code == Qt::Key_F2))
            window_->CancelBusy();
        return true;
    }
    QWidget* focus = QApplication::focusWidget();
    if (target != (focus ? focus : window_)) return false;
    return HandleKey(target, static_cast<QKeyEvent*>(event), type == QEvent::KeyPress);
}

bool InputFilter::HandleKey(QWidget* target, QKeyEvent* key, bool press) {
    switch (key->key()) {
        case Qt::Key_F1:
            return LeftSoftKey(key, press);
        case Qt::Key_Help:
            if (press && !key->isAutoRepeat()) window_->PostCommand(kCmdHelp);
            return true;
        case Qt::Key_F2:
            return RightSoftKey(key, press);
        case Qt::Key_Menu:
        case Qt::Key_F10:  // Shift+F10, as the desktop's context-menu key
            if (key->key() == Qt::Key_F10 && PlainModifiers(key) != Qt::ShiftModifier) return false;
            if (press && !key->isAutoRepeat()) window_->PostCommand(kCmdContextMenu);
            return true;
        case Qt::Key_Escape:
        case Qt::Key_Backspace:
            return BackKey(target, key, press);
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Leaving the row while renaming keeps the typed name, as Return does; the key
            // itself does not move (the edited row stays the focused one).
            if (InRenameEditor(target)) {
                if (press) window_->FinishRename(true);
                return true;
            }
            break;
        default:
            break;
    }
    return ListKey(target, key, press);
}

Qt::KeyboardModifiers InputFilter::PlainModifiers(const QKeyEvent* key) {
    return key->modifiers() & ~Qt::KeypadModifier;
}

bool InputFilter::InRenameEditor(const QWidget* target) const {
    QLineEdit* editor = window_->Renaming() ? window_->renamer_->Editor() : nullptr;
    return editor && target == editor;
}

bool InputFilter::LeftSoftKey(QKeyEvent* key, bool press) {
    const Qt::KeyboardModifiers modifiers = PlainModifiers(key);
    if (modifiers == Qt::ShiftModifier) {  // Shift+F1 is help, as on the dialog pages
        if (press) window_->PostCommand(kCmdHelp);
        return true;
    }
    if (modifiers != Qt::NoModifier) return false;
    if (key->isAutoRepeat()) return true;
    if (press) {
        leftKeyDown_ = true;
        if (window_->leftKeyNotify_) holdTimer_.start();
    } else if (leftKeyDown_) {
        leftKeyDown_ = false;
        holdTimer_.stop();
        if (SoftKeyBar* keys = window_->SoftKeys()) keys->PressLeft();
    }
    return true;
}

bool InputFilter::RightSoftKey(QKeyEvent* key, bool press) {
    if (PlainModifiers(key) != Qt::NoModifier) return false;
    if (press && !key->isAutoRepeat() && window_->SoftKeys())
        QTimer::singleShot(0, window_, [window = window_] {
            if (SoftKeyBar* keys = window->SoftKeys()) keys->PressRight();
        });
    return true;
}

bool InputFilter::BackKey(QWidget* target, QKeyEvent* key, bool press) {
    if (InRenameEditor(target) && key->key() == Qt::Key_Escape) {
        // The rename bar took Back over: it deletes a character of the new name.
        if (press) {
            QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &erase);
        }
        return true;
    }
    // In a text field Back edits the text.
    if (IsTextField(target) || PlainModifiers(key) != Qt::NoModifier) return false;
    // Back acts on release, but only for a press seen here: the release of the Escape that
    // closed a menu or a box is not a Back.
    if (press) {
        backKeyDown_ = true;
    } else if (!key->isAutoRepeat() && backKeyDown_) {
        backKeyDown_ = false;
        window_->BackKey();
    }
    return true;
}

bool InputFilter::ListKey(QWidget* target, QKeyEvent* key, bool press) {
    QListView* list = window_->listView_;
    if (!press || target != list || PlainModifiers(key) != Qt::NoModifier) return false;
    switch (key->key()) {
        case Qt::Key_Up:
            // Up on the first row moves to the place list; the list still sees the key.
            if (list->currentIndex().row() == 0) window_->FocusPlaceList();
            return false;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (window_->Renaming() || currentSource.load()->largeIcons != 0)
                return false;  // in the large-icon view the arrows move among the icons
            window_->StepPlace(key->key() == Qt::Key_Left ? -1 : 1);
            return true;
        default:
            return false;
    }
}
