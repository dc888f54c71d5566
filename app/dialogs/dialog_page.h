#pragma once
// The program's dialog pattern: a full-screen page over its owner window with a
// soft-key bar of its own (left and right key, F1 and F2), the Back key (Escape) handed to the
// focused control or to Qt, semi-bold labels, and help (kCommandHelp) on the Help
// key and on Shift+F1.
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <string>

#include "app/soft_key_bar.h"
#include "resources/resource_tables.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

// kCommandDone, kCommandCancel and kCommandHelp: resources/command_ids.h.
constexpr int kNoKeyBar = -10;  // a dialog that could not make its soft-key bar

// Tests: while set, no dialog page can make its soft-key bar (the kNoKeyBar path).
void SetDialogKeyBarsFail(bool fail);

class DialogPage : public QDialog {
    Q_OBJECT
public:
    enum class Back { ToPlatform, ToControl };

    DialogPage(QWidget* owner, const QString& caption, int barNumber, int helpTopic, Back back);

    // Runs the page modally: kNoKeyBar at once when its bar could not be made, else the
    // result it ended with (1 Done, 2 Cancel or Back, 0 closed).
    int Run();

    SoftKeyBar* Keys() const { return keys_; }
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
    SoftKeyBar* keys_ = nullptr;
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
// text as a record's string field of at most limit units, cut as TextToUnits cuts.
std::u16string TextToString(const QString& text, size_t limit);
