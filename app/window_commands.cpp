// The main window's command routing: every command number reaches RunCommand, which runs the
// window's own handler from the table below or hands the command to the browser. The views,
// the place commands and the context menu live here too.
#include <QAction>
#include <QApplication>
#include <QListView>
#include <QMenu>

#include "app/dialogs/dialog_install.h"
#include "app/main_window.h"
#include "app/menu_builder.h"
#include "app/place_list.h"
#include "app/qt_ui_services.h"
#include "app/view_choices.h"
#include "browser/browser_commands.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "browser/place_rules.h"
#include "core/program_core.h"
#include "device/device_source.h"
#include "queue/queue_source.h"
#include "remote/remote_source.h"
#include "resources/resource_tables.h"
#include "shared/help.h"

namespace {

constexpr int kContextMenuAtPoint = 1000;  // the list's context-menu gesture

}  // namespace

MainWindow::CommandHandler MainWindow::HandlerOf(int command) {
    struct Route {
        int command;
        CommandHandler run;
    };
    static const Route routes[] = {
        {kCmdExit, &MainWindow::ExitCommand},
        {kCmdContextMenu, &MainWindow::ContextMenuCommand},
        {kCmdRenameDone, &MainWindow::RenameBarCommand},
        {kCmdDiscard, &MainWindow::RenameBarCommand},
        {kCmdRefresh, &MainWindow::RefreshCommand},
        {kCmdOpen, &MainWindow::OpenCommand},
        {kCmdViewDevice, &MainWindow::ViewCommand},
        {kCmdViewRemote, &MainWindow::ViewCommand},
        {kCmdViewQueue, &MainWindow::ViewCommand},
        {kCmdNewPlace, &MainWindow::PlaceCommand},
        {kCmdDeletePlace, &MainWindow::PlaceCommand},
        {kCmdEditPlace, &MainWindow::PlaceCommand},
        {kCmdSettings, &MainWindow::SettingsCommand},
        {kCmdHelp, &MainWindow::HelpCommand},
        {kCmdAbout, &MainWindow::AboutCommand},
        {kCmdQuit, &MainWindow::NoBehaviour},
        {kCmdPageUp, &MainWindow::NoBehaviour},
        {kCmdPageDown, &MainWindow::NoBehaviour},
    };
    for (const Route& route : routes)
        if (route.command == command) return route.run;
    return nullptr;
}

bool MainWindow::HandlesCommand(int command) {
    return HandlerOf(command) != nullptr;
}

void MainWindow::AddAccelerators() {
    int count = 0;
    const Accelerator* table = AcceleratorTable(kAcceleratorTable, &count);
    for (int i = 0; i < count; ++i) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(QString::fromLatin1(table[i].keys)));
        action->setShortcutContext(Qt::WindowShortcut);
        int command = table[i].command;
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        addAction(action);
    }
}

void MainWindow::PostCommand(int command) {
    // Queued to the window itself: a command still queued when the window goes is dropped.
    QMetaObject::invokeMethod(
        this, [this, command] { RunCommand(command); }, Qt::QueuedConnection);
}

void MainWindow::RunCommand(int command) {
    if (commandHook_ && commandHook_(command)) return;
    if (busy_) {
        // Only what keeps the view current runs while a server call is under way; Exit
        // cancels it and closes once it has ended.
        if (command == kCmdRefresh) {
            RequestListing(currentSource.load());
        } else if (command == kCmdExit && !Renaming()) {
            close();
        } else {
            QApplication::beep();
        }
        return;
    }
    ViewChoicesGuard saveChoices(
        core_->Device(), core_->Remote());  // what the command changes in the view is saved at once
    if (commandDepth_ == 0) commandCancelled_ = false;
    ++commandDepth_;
    if (CommandHandler handler = HandlerOf(command))
        (this->*handler)(command);
    else
        core_->Commands().Run(command, browserDialogs_);
    --commandDepth_;
}

BrowserCommands& MainWindow::FileCommands() {
    return core_->Commands();
}

void MainWindow::ExitCommand(int) {
    if (!Renaming()) close();
}

void MainWindow::ContextMenuCommand(int) {
    OpenContextMenu(BottomCentre());
}

void MainWindow::RenameBarCommand(int command) {
    FinishRename(command == kCmdRenameDone);
}

void MainWindow::RefreshCommand(int) {
    FocusListAfterListing();
    RequestListing(currentSource.load());
}

bool MainWindow::SwallowedSoftKeyCommand() {
    // The left soft key's own command after it was held for the context menu.
    if (!swallowNextKey_) return false;
    swallowNextKey_ = false;
    return true;
}

void MainWindow::OpenCommand(int command) {
    if (!SwallowedSoftKeyCommand()) core_->Commands().Run(command, browserDialogs_);
}

void MainWindow::ViewCommand(int command) {
    if (command == kCmdViewQueue)
        ShowView(&core_->Queue(), kBarQueue);
    else if (SwallowedSoftKeyCommand())
        return;
    else if (command == kCmdViewDevice)
        ShowView(&core_->Device(), kBarDevice);
    else
        ShowView(RemoteView(), kBarRemote);
}

void MainWindow::SettingsCommand(int) {
    if (ShowSettings()) RequestListing(currentSource.load());
}

void MainWindow::HelpCommand(int) {
    ShowHelpTopic(kHelpTopicMain);
}

void MainWindow::AboutCommand(int) {
    ShowAboutBox();
}

void MainWindow::NoBehaviour(int) {}

void MainWindow::ShowView(FileSource* source, int bar) {
    if (Renaming()) FinishRename(false);
    SwitchBar(bar, true, true);
    currentSource = source;
    FillPlaceList();
    if (SourceCan(source, kSourceNeedsPlace) && !KeepPlaceIndexValid(source) &&
        AskToAddFirstFtpPlace())
        PostCommand(kCmdNewPlace);
    FocusListAfterListing();
    PostCommand(kCmdRefresh);
}

void MainWindow::PlaceCommand(int command) {
    if (!RunPlaceCommand(currentSource.load(), command, placeList_->Count())) return;
    FillPlaceList();
    PostCommand(kCmdRefresh);
}

QPoint MainWindow::BottomCentre() const {
    QRect frame = frameGeometry();
    return QPoint(frame.x() + frame.width() / 2, frame.y() + frame.height());
}

void MainWindow::OpenContextMenuAtRow(QPoint viewportPoint) {
    // The gesture's row becomes the focused one, so the menu acts on what was touched.
    QModelIndex index = listView_->indexAt(viewportPoint);
    if (index.isValid())
        listView_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (!commandHook_ || !commandHook_(kContextMenuAtPoint))
        OpenContextMenu(listView_->viewport()->mapToGlobal(viewportPoint));
}

void MainWindow::OpenContextMenu(QPoint globalPoint) {
    if (Renaming() || busy_) return;  // the rename bar's keys end the edit first
    int menuId =
        SourceCan(currentSource.load(), kSourceOnDevice) ? kMenuContextDevice : kMenuContextOther;
    QMenu* menu = BuildFirstPopup(menuId, this);
    if (!menu) return;
    menu->setObjectName(QStringLiteral("contextMenu"));
    QAction* chosen = menu->exec(globalPoint);
    int command = CommandOf(chosen);
    delete menu;
    if (command) PostCommand(command);
}
