#pragma once
// The main window "FTP_BRISVANE": the place list on top, the list view below, the soft-key
// bar at the bottom. Every user action reaches it as a command number; the commands it does
// not handle itself go to the browser.
//
// Its jobs, one file each: app/main_window.cpp (the controls, the list view, busy and the
// window's events), app/window_commands.cpp (command routing, views, places, context menu),
// app/window_rename.cpp (the label edit), app/window_display_mode.cpp (list or icons),
// app/window_soft_keys.cpp (the soft-key bar's state) and app/input_filter.* (keys and
// touches). The core's start and end are core/program_core.h.
#include <QPoint>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

#include "app/dialogs/app_dialogs.h"
#include "app/qt_ui_services.h"
#include "app/window_browser_dialogs.h"

class BrowserCommands;
class FileSource;
class OffWindowSource;
class ProgramCore;

class DetailsColumns;
class InputFilter;
class QListView;
class QTimer;
class QVBoxLayout;
class PlaceList;
class RenameDelegate;
class RowModel;
class SoftKeyBar;
class TransferStatus;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Builds the Device, Remote and Queue sources, the soft-key bar and the controls, and
    // asks for the first listing.
    // The program's Qt dialogs serve the core. The window drives screen, which outlives it
    // (the core's threads may still ask it while the window goes).
    explicit MainWindow(QtUiServices& screen);
    // dialogs serve the core instead (tests); it outlives the window.
    MainWindow(QtUiServices& screen, ProgramDialogs& dialogs);
    ~MainWindow() override;

    // The queued note and the busy mark over the list, and the Details columns.
    TransferStatus* Status() const { return transferStatus_; }
    DetailsColumns* Columns() const { return columns_; }
    // What the browser's commands ask of this window.
    BrowserDialogs& CommandDialogs() { return browserDialogs_; }
    // The core's file commands, which this window routes the commands it does not handle to.
    BrowserCommands& FileCommands();
    // A row's label is being edited in place.
    bool Renaming() const;

    // The screen's services this window drives.
    QtUiServices& Screen() const { return screen_; }

    // Runs a command now (window thread). PostCommand queues it to run from the event loop.
    void RunCommand(int command);
    void PostCommand(int command);
    // The window runs command itself (the rest goes to the browser).
    static bool HandlesCommand(int command);

    // The list view as the listing drives it (window thread).
    void SetItemCount(int count, bool noInvalidateAll);
    void SelectRow(int index);
    void FocusPlaceList();
    void FocusListView();
    // After Back, a view switch or a refresh: the list takes the focus, and keeps it when the
    // listing's rows arrive.
    void FocusListAfterListing();
    void SetLargeIconMode(bool large);
    void FillPlaceList();

    // The soft-key bar of currentSource (its menuBarId), with the Help item; the Back key and
    // the left soft key's hold are the window's.
    void MakeViewBar();
    // Replaces the bar; when the bar cannot be made the view's own bar comes back (false).
    bool SwitchBar(int bar, bool takeOverBack, bool notifySoftKey);
    // Starts the label edit of a row (kCmdRename); refused for rows the browser refuses.
    void StartRename(int row);
    bool SwallowNextKey() const { return swallowNextKey_; }

    // Answers for other threads, kept up to date by the window thread.
    int CachedRowsPerPage() const { return rowsPerPage_.load(); }
    bool CachedPlaceListFocus() const { return placeListFocus_.load(); }
    int CachedFocusedRow() const { return focusedRow_.load(); }

    QListView* ListView() const { return listView_; }
    PlaceList* Places() const { return placeList_; }
    SoftKeyBar* SoftKeys() const { return softKeys_; }
    RowModel* Model() const { return model_; }
    // A server operation runs off the window thread (see off_window_calls.h): while it runs
    // the window shows that it is busy, takes no commands, and Back or Cancel calls cancel.
    bool Busy() const { return busy_; }
    void BeginBusy(std::function<void()> cancel);
    void EndBusy();
    void CancelBusy();
    // The running command's server call was cancelled: its further server calls fail at once.
    bool CommandCancelled() const { return commandCancelled_; }
    void SetCommandCancelled() { commandCancelled_ = true; }
    QWidget* BusyStrip() const { return busyStrip_; }
    // The source the Remote view shows: the core's Remote source behind the off-window calls.
    FileSource* RemoteView() const;
    // A listing began (true) or ended its wait: a Remote listing that waits longer than a
    // moment shows the strip too, without taking the commands; Cancel or Back cancels it.
    void ListingWaitChanged(bool waiting);
    bool ListingWaitShown() const { return listingWait_; }

    // Sees every command first; answering true keeps it from running (tests watch with it).
    void SetCommandHook(std::function<bool(int)> hook) { commandHook_ = std::move(hook); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class InputFilter;
    using CommandHandler = void (MainWindow::*)(int command);
    // The window's handler of command; null for the browser's commands.
    static CommandHandler HandlerOf(int command);
    // The steps of the constructor, in their order.
    void StartCore();
    void MakeListView(QVBoxLayout* layout);
    void MakeBusyStrip(QVBoxLayout* layout);
    void StartTitleMarkTimer();
    void ShowFirstView();  // the icon size and the place of the first view
    void ConnectControls();
    void AddAccelerators();
    // The window's command handlers (app/window_commands.cpp).
    void ExitCommand(int command);
    void ContextMenuCommand(int command);
    void RenameBarCommand(int command);
    void RefreshCommand(int command);
    void OpenCommand(int command);
    void ViewCommand(int command);
    void PlaceCommand(int command);
    void SettingsCommand(int command);
    void HelpCommand(int command);
    void AboutCommand(int command);
    void NoBehaviour(int command);
    bool SwallowedSoftKeyCommand();

    void ShowView(FileSource* source, int bar);
    // Ends the label edit as the rename bar's keys do: keep the typed text ("Rename") or
    // empty it ("Discard").
    void FinishRename(bool keepText);
    void RenameEditorClosed(const QString& text, bool discard);
    void ConnectSoftKeys();
    void OpenContextMenu(QPoint globalPoint);
    void OpenContextMenuAtRow(QPoint viewportPoint);
    QPoint BottomCentre() const;
    void FocusByRows();
    void Layout();
    void UpdateRowsPerPage();
    void StepPlace(int delta);
    void PlaceSelected(int index);
    void BackKey();
    // The left soft key was held: its own command is swallowed once and the context menu
    // opens.
    void LeftSoftKeyHeld();

    PlaceList* placeList_ = nullptr;
    QListView* listView_ = nullptr;
    RowModel* model_ = nullptr;
    SoftKeyBar* softKeys_ = nullptr;
    RenameDelegate* renamer_ = nullptr;
    TransferStatus* transferStatus_ = nullptr;  // owned by the list
    DetailsColumns* columns_ = nullptr;         // owned by the list
    InputFilter* input_ = nullptr;
    bool backTakenOver_ = true;  // the bar hands Back to the window
    bool leftKeyNotify_ = true;  // the bar reports the left soft key's press (hold timer)
    bool swallowNextKey_ = false;
    int pendingSelection_ = -1;  // a row selected before the item count reached it
    bool focusListWhenRows_ = false;
    std::atomic<int> rowsPerPage_{1};
    std::atomic<bool> placeListFocus_{false};
    std::atomic<int> focusedRow_{-1};
    std::function<bool(int)> commandHook_;
    QWidget* busyStrip_ = nullptr;
    bool busy_ = false;
    bool closeWhenIdle_ = false;
    bool commandCancelled_ = false;
    int commandDepth_ = 0;
    std::function<void()> cancelBusy_;
    QTimer* listingWaitTimer_ = nullptr;
    bool listingWait_ = false;
    QtUiServices& screen_;
    // The dialogs the sources and the browser ask for; they outlive the core.
    AppDialogs appDialogs_;
    ProgramDialogs& dialogs_;
    WindowBrowserDialogs browserDialogs_{*this, dialogs_};
    // Made first and ended last (the widgets above are gone by then); the Remote view reaches
    // the Remote source through remoteOffWindow_.
    std::unique_ptr<ProgramCore> core_;
    std::unique_ptr<OffWindowSource> remoteOffWindow_;
};
