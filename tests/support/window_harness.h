#pragma once
// The window harness the UI tests share: the core started over a temporary device root and
// config folder in the keypad form, the real main window shown and active, settling until
// posted work and listings have run, keys, commands and rows of the list, and a watcher that
// answers the popup menus and modal boxes that nested event loops show. Header-only: the core
// tests' support library has no Qt.
#include <QAction>
#include <QApplication>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>

#include "app/app_startup.h"
#include "app/dialogs/app_dialogs.h"
#include "app/main_window.h"
#include "app/qt_ui_services.h"
#include "app/row_model.h"
#include "browser/listing_model.h"
#include "tests/support/test_dialogs.h"

// The window's dialogs in a test: a slot the test set answers, an empty one opens the program's
// own dialog.
using HarnessDialogs = SlotDialogs<AppDialogs>;

inline HarnessDialogs& WindowDialogs() {
    static HarnessDialogs dialogs;
    return dialogs;
}

// False with the reason in *error when the device root or the core cannot be prepared.
inline bool StartKeypadCore(const QString& root, const QString& config, std::string* error) {
    StartOptions options;
    options.deviceRoot = root.toStdString();
    options.configDir = config.toStdString();
    options.platformType = "Smartphone";
    return PrepareDeviceRoot(options, error) && PrepareCore(options, error);
}

// rounds times: run the posted events, then wait for the listing they may have started.
inline void SettleWindow(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        WaitForListingsToEnd();
    }
}

// Watches for a popup menu or a modal box and hands it to a handler once, from a timer, so
// that a test can answer what a nested event loop shows.
class PopupWatcher : public QObject {
public:
    explicit PopupWatcher(std::function<void(QWidget*)> handler) : handler_(std::move(handler)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* shown = QApplication::activePopupWidget();
            if (!shown) shown = QApplication::activeModalWidget();
            if (!shown) return;
            timer_.stop();
            seen = true;
            handler_(shown);
        });
        timer_.start(10);
    }
    bool seen = false;

private:
    QTimer timer_;
    std::function<void(QWidget*)> handler_;
};

inline QStringList ActionTexts(QWidget* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    return texts;
}

// A test class derives from it beside QObject. The device root and the config folder live as
// long as the test object; the window from StartWindow to StopWindow.
class WindowHarness {
protected:
    QTemporaryDir root_;
    QTemporaryDir config_;
    QtUiServices screen_;  // outlives every window the test makes
    std::unique_ptr<MainWindow> window_;
    QList<int> commands_;   // every command the window saw, in order
    QList<int> swallowed_;  // commands kept from running (only that they arrive counts)

    // Starts the core and the window, shown and settled; with activate it is the active
    // window too (keys reach it).
    void StartWindow(bool activate = true) {
        std::string error;
        QVERIFY2(StartKeypadCore(root_.path(), config_.path(), &error), error.c_str());
        ShowWindow(activate);
    }
    // The window over a core the test has started itself.
    void ShowWindow(bool activate = true) {
        window_ = std::make_unique<MainWindow>(screen_, WindowDialogs());
        window_->SetCommandHook([this](int command) {
            commands_ << command;
            return swallowed_.contains(command);
        });
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        if (activate) Activate();
        Settle();
    }
    void StopWindow() {
        window_.reset();
        ReleaseCore();
    }

    // Lets every posted command and listing run to its end.
    void Settle() {
        SettleWindow(20);
        QCoreApplication::processEvents();
    }
    // Without a window manager nothing gives the activation back after a box or a menu.
    void Activate() {
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    void Run(int command) {
        window_->RunCommand(command);
        Settle();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window_->windowHandle(), Qt::Key(key), modifiers);
        Settle();
    }

    QListView* List() const { return window_->ListView(); }
    QStringList RowTexts() const {
        QStringList texts;
        for (int i = 0; i < window_->Model()->rowCount(); ++i)
            texts << window_->Model()->index(i).data().toString();
        return texts;
    }
    int RowOf(const QString& text) const { return RowTexts().indexOf(text); }
    QString CurrentText() const { return List()->currentIndex().data().toString(); }
    // Focuses the list on the row that shows text.
    void FocusRow(const QString& text) {
        int row = RowOf(text);
        QVERIFY2(row >= 0, qPrintable(text + QStringLiteral(" not in ") + RowTexts().join(',')));
        window_->FocusListView();
        List()->setCurrentIndex(window_->Model()->index(row));
    }
};
