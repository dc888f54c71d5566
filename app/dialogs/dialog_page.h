#pragma once
// The program's dialog pattern on the host: a full-screen page over its owner window with a
// soft-key bar of its own (left and right key, F1 and F2), the Back key (Escape) handed to the
// focused control or to the platform, semi-bold labels, and help on command 9, on the Help
// key and on Shift+F1.
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QPointer>

#include "resources/command_ids.h"

class QLabel;
#include <QMenu>
class QPushButton;
class QScrollArea;
class QVBoxLayout;

constexpr int kNoKeyBar = -10;           // a dialog that could not make its soft-key bar


// The texts of the dialogs' string numbers (1000 "Menu", 1005 "Help", 1008 "Expand",
// 1009 "Select", 1107 "Up Folder"); null for a number that has none.
const char16_t* DialogString(int id);

class DialogKeyBar : public QWidget {
    Q_OBJECT
public:
    // Null when the bar resource does not exist (or bars are made to fail, see below).
    static DialogKeyBar* Make(QWidget* owner, int barNumber);

    int BarNumber() const { return barNumber_; }
    void PressLeft();
    void PressRight();
    int LeftCommand() const { return leftCommand_; }
    int RightCommand() const { return rightCommand_; }
    QString LeftText() const;
    QString RightText() const;
    // The right key's popup; null when the right key is a plain key.
    QMenu* Popup() const { return popup_; }
    // Sets the text and command of the key that now carries buttonCommand.
    bool SetButton(int buttonCommand, int newCommand, const QString& text);

signals:
    void commandChosen(int command);

private:
    DialogKeyBar(QWidget* owner, int barNumber);

    int barNumber_;
    int leftCommand_ = 0;
    int rightCommand_ = 0;
    QPushButton* left_ = nullptr;
    QPushButton* right_ = nullptr;
    QPointer<QMenu> popup_;
};

// Tests: while set, no dialog key bar can be made (the -10 path).
void SetDialogKeyBarsFail(bool fail);

// Appends "Help" (kCmdHelp) to the popup of the key that carries command in window's
// dialog key bar. Answers 0 on the PocketPC platform (its dialogs have no Help item) and when
// there is no such popup.
int AddHelpMenuItem(QWidget* window, int command);

// Sets the text of string stringNumber and the command newCommand on the dialog key that now
// carries buttonCommand. Answers 1.
int SetDialogSoftKeyText(QWidget* dialog, int newCommand, int buttonCommand, int stringNumber);

class DialogPage : public QDialog {
    Q_OBJECT
public:
    enum class Back { ToPlatform, ToControl };

    DialogPage(QWidget* owner, const QString& caption, int barNumber, int helpTopic, Back back);

    // Runs the page modally: kNoKeyBar at once when its bar could not be made, else the
    // result it ended with (1 Done, 2 Cancel or Back, 0 closed).
    int Run();

    DialogKeyBar* Keys() const { return keys_; }
    const QFont& LabelFont() const { return labelFont_; }
    // The column the controls go into, top to bottom.
    QVBoxLayout* Body() const { return body_; }
    // An unnamed caption label in the semi-bold font.
    QLabel* AddLabel(const QString& text);

    // Runs a command as the soft keys and menus send it.
    virtual void Command(int command);

protected:
    // Done: read the controls; false keeps the page open.
    virtual bool OnDone() { return true; }
    // The page became active.
    virtual void OnActivated() {}

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void BackKey();

private:
    int helpTopic_;
    Back back_;
    QFont labelFont_;
    DialogKeyBar* keys_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

// A one-line list with a spinner: Left and Right step through the items, Up and Down move to
// the previous and next control as on the keypad.
class SpinnerList : public QComboBox {
    Q_OBJECT
public:
    explicit SpinnerList(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A text field of a record: at most units units, up to its zero.
QString TextFromUnits(const char16_t* text, int units);
// Writes text into a record's field of capacity units, cut to fit and always ended by a zero
// (never after the first half of a surrogate pair).
void TextToUnits(const QString& text, char16_t* out, int capacity);

// The owner of a new dialog: the active window, else the main window, else none.
QWidget* DialogOwner();
