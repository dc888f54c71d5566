#pragma once
// The soft-key bar at the bottom of the main window and of every dialog page: the left and
// the right key, clickable, made from a bar resource. A key that opens a popup shows the
// first popup of the bar's menu.
#include <QMenu>
#include <QPointer>
#include <QWidget>

class QPushButton;
struct SoftKeyBarResource;

class SoftKeyBar : public QWidget {
    Q_OBJECT
public:
    // Null when the bar resource does not exist.
    static SoftKeyBar* Make(QWidget* owner, int barId);

    int BarId() const { return barId_; }
    // F1 and F2: what clicking the left and the right key does.
    void PressLeft();
    void PressRight();

    int LeftCommand() const { return leftCommand_; }
    int RightCommand() const { return rightCommand_; }
    QString LeftText() const;
    QString RightText() const;
    // The popup menu of the key that carries buttonCommand; null when it has none.
    QMenu* PopupFor(int buttonCommand) const;
    // Sets the text and the command of the key that now carries buttonCommand.
    bool SetButton(int buttonCommand, int newCommand, const QString& text);
    // Appends "Help" (kCmdHelp) to the popup of the key that carries buttonCommand.
    bool AddHelpItem(int buttonCommand);

signals:
    // A key or a popup item was chosen.
    void commandChosen(int command);

private:
    SoftKeyBar(QWidget* owner, const SoftKeyBarResource& resource);
    void ShowPopup(QMenu* menu, QPushButton* button);

    int barId_;
    int leftCommand_;
    int rightCommand_;
    QPushButton* left_;
    QPushButton* right_;
    QPointer<QMenu> leftPopup_;
    QPointer<QMenu> rightPopup_;
};

// The soft-key bar of a window (a direct child), or null.
SoftKeyBar* SoftKeyBarOf(QWidget* window);
