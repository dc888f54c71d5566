// The soft-key bar's state: the view's bar or a bar that replaces it (the rename bar), who
// takes the Back key, whether holding the left key opens the context menu, and what Back does.
#include <QVBoxLayout>

#include "app/main_window.h"
#include "app/soft_key_bar.h"
#include "browser/file_source.h"
#include "platform/wide_text.h"
#include "resources/command_ids.h"

void MainWindow::ConnectSoftKeys() {
    softKeys_->AddHelpItem(kCmdHelp);
    connect(softKeys_, &SoftKeyBar::commandChosen, this,
            [this](int command) { PostCommand(command); });
    static_cast<QVBoxLayout*>(layout())->addWidget(softKeys_);
}

void MainWindow::MakeViewBar() {
    delete softKeys_;
    softKeys_ = SoftKeyBar::Make(this, currentSource.load()->menuBarId);
    backTakenOver_ = true;
    leftKeyNotify_ = true;
    if (!softKeys_) return;  // the list works without soft keys
    ConnectSoftKeys();
}

bool MainWindow::SwitchBar(int bar, bool takeOverBack, bool notifySoftKey) {
    delete softKeys_;
    softKeys_ = SoftKeyBar::Make(this, bar);
    if (!softKeys_) {
        MakeViewBar();
        return false;
    }
    backTakenOver_ = takeOverBack;
    leftKeyNotify_ = notifySoftKey;
    ConnectSoftKeys();
    return true;
}

void MainWindow::LeftSoftKeyHeld() {
    // The key's own command is swallowed once.
    swallowNextKey_ = true;
    if (softKeys_) softKeys_->PressLeft();
    PostCommand(kCmdContextMenu);
}

void MainWindow::BackKey() {
    if (!backTakenOver_) return;
    // A listing that waits for its server: Back cancels the wait and stays in the folder.
    if (listingWait_) {
        CancelBusy();
        return;
    }
    FileSource* source = currentSource.load();
    const std::u16string folder = source->GetCurrentFolder();
    // At a root folder Back has nothing to do.
    if (folder.size() > 1) {
        FocusListAfterListing();
        PostCommand(kCmdUpFolder);
    }
}
