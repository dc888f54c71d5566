#pragma once
// The main window's keys and touches. It sees every key of the window's widgets first: the
// soft keys (F1, F2) and holding the left one, Back (Escape, Backspace) and its release rule,
// the Help and Menu keys, Left and Right among the places, the keys of a running rename, and
// the keys that cancel a busy server call. In the touch form a tap on the selected row opens
// it and holding a row opens the context menu.
#include <QObject>
#include <QPoint>
#include <QTimer>

class MainWindow;
class QKeyEvent;
class QWidget;

class InputFilter : public QObject {
    Q_OBJECT
public:
    // Watches every widget of the application from now until it is destroyed.
    explicit InputFilter(MainWindow* window);
    ~InputFilter() override;

    // A press of the left soft key in progress is forgotten (a rename took the key over).
    void ForgetLeftKey();
    // The same for the left soft key and Back (the window was left).
    void ForgetKeys();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKey(QWidget* target, QKeyEvent* key, bool press);
    // The steps of HandleKey, one per key group; each answers whether the key was used.
    bool LeftSoftKey(QKeyEvent* key, bool press);
    bool RightSoftKey(QKeyEvent* key, bool press);
    bool BackKey(QWidget* target, QKeyEvent* key, bool press);
    bool ListKey(QWidget* target, QKeyEvent* key, bool press);
    // The key's modifiers without the keypad's.
    static Qt::KeyboardModifiers PlainModifiers(const QKeyEvent* key);
    // target is the open rename editor.
    bool InRenameEditor(const QWidget* target) const;
    bool HandleTouch(QEvent* event);
    void LeftKeyHeld();
    void TapHeld();

    MainWindow* window_;
    QTimer holdTimer_;  // holding the left soft key
    bool leftKeyDown_ = false;
    bool backKeyDown_ = false;
    // Tap and hold on the list (touch form): the touched point, whether the row was already
    // the selected one (a tap on it opens it), and whether the hold opened the menu.
    QTimer tapHoldTimer_;
    QPoint tapPoint_;
    int tapRow_ = -1;
    bool tapOnSelected_ = false;
    bool tapHeld_ = false;
};
