#include "app/main_window.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

#include "app/details_columns.h"
#include "app/dialogs/dialog_install.h"
#include "app/dialogs/dialog_owner.h"
#include "app/menu_builder.h"
#include "app/off_window_calls.h"
#include "app/place_list.h"
#include "app/qt_ui_services.h"
#include "app/queue_view_refresh.h"
#include "app/rename_editor.h"
#include "app/row_model.h"
#include "app/screen_routines.h"
#include "app/soft_key_bar.h"
#include "app/transfer_status.h"
#include "app/view_choices.h"
#include "app/window_fit.h"
#include "browser/browser_commands.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "device/device_source.h"
#include "platform/ui_services.h"
#include "platform/wide_text.h"
#include "queue/operation_queue.h"
#include "queue/queue_source.h"
#include "remote/connection_abort.h"
#include "remote/remote_source.h"
#include "resources/resource_tables.h"
#include "shared/help.h"

// The icons and other files compiled into the program (the library needs it said).
static void InitResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

// Read by other threads (the screen services), written by the window thread.
std::atomic<MainWindow*> instance{nullptr};

constexpr int kHoldMilliseconds = 600;
// How long Exit waits for a listing and for the queue's worker, each, once their sockets are
// aborted: the process ends within two seconds whatever the network does.
constexpr int kExitWaitMilliseconds = 700;
constexpr int kContextMenuAtPoint = 1000;  // the list's context-menu gesture
constexpr int kRenameCapacity = 1024;
constexpr int kPlaceListLimit = 10000;  // a source that never answers null stops here

int FocusedRowForBrowser() {
    MainWindow* window = MainWindow::Instance();
    return window ? window->CachedFocusedRow() : -1;
}

QString ResourceText(int id) {
    const char16_t* text = LoadResourceString(id);
    return text ? QString::fromUtf16(text) : QString();
}

void StartRenameFromBrowser(int row) {
    if (MainWindow* window = MainWindow::Instance()) window->StartRename(row);
}

bool IsTextField(QWidget* widget) {
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
           qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget);
}

}  // namespace

MainWindow* MainWindow::Instance() {
    return instance.load();
}

MainWindow::MainWindow() {
    instance = this;
    SetDialogFallbackOwner(this);
    InitResources();
    setObjectName(ResourceText(kStringClassName));
    setWindowTitle(ResourceText(kStringTitle));
    setWindowIcon(QIcon(QStringLiteral(":/icons/brisvane.png")));
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The sources may ask the screen while they are built.
    SetUiShuttingDown(false);
    InstallUiServices(QtUiServices());
    SetFocusedRowProvider(FocusedRowForBrowser);
    BuildDeviceSource(&deviceSource);
    BuildRemoteSource(&remoteSource);
    BuildQueueSource(&queueSource);
    // The window never waits on a server: its server calls run on a thread of their own, and
    // a listing of another view cuts short a Remote listing's network wait.
    AllowConnections();
    RunServerSlotsOffWindowThread(&remoteSource);
    abortListingHook = Cancel;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    placeList_ = new PlaceList(this);
    layout->addWidget(placeList_);

    listView_ = new QListView(this);
    listView_->setObjectName(QStringLiteral("listView"));
    model_ = new RowModel(listView_);
    listView_->setModel(model_);
    listView_->setSelectionMode(QAbstractItemView::SingleSelection);
    listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView_->setUniformItemSizes(true);
    listView_->setContextMenuPolicy(Qt::CustomContextMenu);
    listView_->setFrameShape(QFrame::NoFrame);
    renamer_ = new DetailsDelegate(listView_);
    listView_->setItemDelegate(renamer_);
    // The end of a rename runs once Qt has finished closing the editor.
    connect(
        renamer_, &RenameDelegate::editorEnded, this,
        [this](const QString& text, bool discard) { RenameEditorClosed(text, discard); },
        Qt::QueuedConnection);
    // A listing that replaces the rows under an open editor: the name typed for a row that
    // is gone is dropped.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (renamer_->Editor()) renamer_->DiscardOnClose();
    });
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                if (renamer_->Editor() && renamer_->Row() >= first && renamer_->Row() <= last)
                    renamer_->DiscardOnClose();
            });
    layout->addWidget(listView_, 1);
    KeepIconGridFitted(listView_);
    new TransferStatus(listView_);  // the queued note and the busy mark, owned by the list
    new DetailsColumns(listView_);
    startRenameHook = StartRenameFromBrowser;

    busyStrip_ = new QWidget(this);
    busyStrip_->setObjectName(QStringLiteral("busyStrip"));
    auto* busyLayout = new QHBoxLayout(busyStrip_);
    busyLayout->setContentsMargins(4, 2, 4, 2);
    auto* busyText = new QLabel(QStringLiteral("Waiting for the server..."), busyStrip_);
    busyText->setTextFormat(Qt::PlainText);
    busyLayout->addWidget(busyText, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), busyStrip_);
    cancel->setObjectName(QStringLiteral("busyCancel"));
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(cancel, &QPushButton::clicked, this, [this] { CancelBusy(); });
    busyLayout->addWidget(cancel);
    busyStrip_->hide();
    layout->addWidget(busyStrip_);

    MakeViewBar();

    FileSource* source = currentSource.load();
    // The icon size the user chose last time (saved when it was changed).
    SetLargeIconMode(source->largeIcons.load() != 0);
    if (source->GetPlace && !source->GetPlace(source->placeIndex)) {
        source->placeIndex = 0;
        if (!source->GetPlace(0)) PostCommand(kCmdNewPlace);
    }

    connect(placeList_, &PlaceList::selectionChanged, this, &MainWindow::PlaceSelected);
    connect(placeList_, &PlaceList::downPressed, this, [this] {
        if (model_->rowCount() > 0) FocusListView();
    });
    connect(listView_, &QListView::activated, this, [] { PostCommand(kCmdOpen); });
    connect(listView_, &QListView::customContextMenuRequested, this,
            [this](const QPoint& point) { OpenContextMenuAtRow(point); });
    connect(listView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (pendingSelection_ < 0) focusedRow_ = current.isValid() ? current.row() : -1;
            });
    connect(qApp, &QApplication::focusChanged, this,
            [this] { placeListFocus_ = focusWidget() == placeList_; });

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

    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(kHoldMilliseconds);
    connect(&holdTimer_, &QTimer::timeout, this, &MainWindow::LeftSoftKeyHeld);
    tapHoldTimer_.setSingleShot(true);
    tapHoldTimer_.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&tapHoldTimer_, &QTimer::timeout, this, &MainWindow::TapHeld);
    qApp->installEventFilter(this);  // keys of every widget and the list's touches
    StartQueueViewRefresh(this);

    FitWindowToScreen(this, QSize(420, 560));
    FillPlaceList();
    PostCommand(kCmdRefresh);
    FocusListView();
}

MainWindow::~MainWindow() {
    if (startRenameHook == StartRenameFromBrowser) startRenameHook = nullptr;
    renaming = false;
    instance = nullptr;
    SetDialogFallbackOwner(nullptr);
    qApp->removeEventFilter(this);
    // Threads waiting for a message box get their default answer now.
    SetUiShuttingDown(true);
    // Whatever the servers do, the program ends now: every socket in use is aborted, so the
    // listing and the queue's transfer fail at once (the transfer removes its partial file).
    if (abortListingHook == Cancel) abortListingHook = nullptr;
    AbortAllConnections();
    delete listView_;
    listView_ = nullptr;
    delete placeList_;
    placeList_ = nullptr;
    // No listing thread may outlive the sources it reads; one that does not end in time is
    // left to the ending process, with the sources (see BackgroundWorkEnded).
    const bool listingsEnded = WaitForListingsToEnd(kExitWaitMilliseconds);
    if (listingsEnded) UnloadDeviceFilters();
    // The queue's worker copies through the Remote source's places: it stops first. A worker
    // still inside a transfer after the queue's shutdown wait keeps the places it uses.
    QueueTiming timing = GetQueueTiming();
    timing.shutdownWaitMs = std::min(timing.shutdownWaitMs, kExitWaitMilliseconds);
    SetQueueTiming(timing);
    ShutdownQueue();
    if (listingsEnded && !QueueWorkerRunning()) ShutdownRemoteSource();
    SetFocusedRowProvider(nullptr);
    InstallUiServices(nullptr);  // no screen any more
}

bool MainWindow::BackgroundWorkEnded() {
    return WaitForListingsToEnd(0) && !QueueWorkerRunning();
}

void MainWindow::BeginBusy(std::function<void()> cancel) {
    busy_ = true;
    cancelBusy_ = std::move(cancel);
    busyStrip_->show();
    if (softKeys_) softKeys_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void MainWindow::EndBusy() {
    if (!busy_) return;
    busy_ = false;
    cancelBusy_ = nullptr;
    busyStrip_->hide();
    if (softKeys_) softKeys_->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (closeWhenIdle_) {
        closeWhenIdle_ = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void MainWindow::CancelBusy() {
    if (busy_ && cancelBusy_) cancelBusy_();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (busy_) {
        // The running server call ends first (cancelled); the window closes right after.
        closeWhenIdle_ = true;
        CancelBusy();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void MainWindow::PostCommand(int command) {
    if (!QCoreApplication::instance()) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [command] {
            if (MainWindow* window = Instance()) window->RunCommand(command);
        },
        Qt::QueuedConnection);
}

void MainWindow::RunCommand(int command) {
    if (commandHook_ && commandHook_(command)) return;
    if (busy_) {
        // Only what keeps the view current runs while a server call is under way; Exit
        // cancels it and closes once it has ended.
        if (command == kCmdRefresh) {
            RequestListing();
        } else if (command == kCmdExit && !Renaming()) {
            close();
        } else {
            QApplication::beep();
        }
        return;
    }
    ViewChoicesGuard saveChoices;  // what the command changes in the view is saved at once
    if (commandDepth_ == 0) commandCancelled_ = false;
    ++commandDepth_;
    RunCommandNow(command);
    --commandDepth_;
}

void MainWindow::RunCommandNow(int command) {
    switch (command) {
        case kCmdExit:
            if (Renaming()) return;
            close();
            return;
        case kCmdContextMenu:
            OpenContextMenu(BottomCentre());
            return;
        case kCmdRenameDone:
        case kCmdDiscard:
            FinishRename(command == kCmdRenameDone);
            return;
        case kCmdRefresh:
            RequestListing();
            return;
        case kCmdOpen:
            if (swallowNextKey_) {
                swallowNextKey_ = false;
                return;
            }
            break;
        case kCmdViewDevice:
        case kCmdViewRemote:
            // The left soft key's own command after it was held for the context menu.
            if (swallowNextKey_) {
                swallowNextKey_ = false;
                return;
            }
            if (command == kCmdViewDevice)
                ShowView(&deviceSource, kBarDevice);
            else
                ShowView(&remoteSource, kBarRemote);
            return;
        case kCmdViewQueue:
            ShowView(&queueSource, kBarQueue);
            return;
        case kCmdNewPlace:
        case kCmdDeletePlace:
        case kCmdEditPlace:
            PlaceCommand(command);
            return;
        case kCmdSettings:
            if (ShowSettings()) RequestListing();
            return;
        case kCmdHelp:
            ShowHelpTopic(kHelpTopicMain);
            return;
        case kCmdAbout:
            ShowAboutBox();
            return;
        case kCmdQuit:
        case kCmdPageUp:
        case kCmdPageDown:
            return;  // no behaviour attached
        default:
            break;
    }
    RunBrowserCommand(command);
}

bool MainWindow::Renaming() const {
    return renaming.load();
}

void MainWindow::MakeViewBar() {
    delete softKeys_;
    softKeys_ = SoftKeyBar::Make(this, currentSource.load()->menuBarId);
    backTakenOver_ = true;
    leftKeyNotify_ = true;
    if (!softKeys_) return;  // the list works without soft keys
    softKeys_->AddHelpItem(kCmdHelp);
    connect(softKeys_, &SoftKeyBar::commandChosen, this, [](int command) { PostCommand(command); });
    static_cast<QVBoxLayout*>(layout())->addWidget(softKeys_);
}

bool MainWindow::SwitchBar(int bar, bool takeOverBack, bool notifySoftKey) {
    delete softKeys_;
    softKeys_ = SoftKeyBar::Make(this, bar);
    if (!softKeys_) {
        MakeViewBar();
        return false;
    }
    softKeys_->AddHelpItem(kCmdHelp);
    backTakenOver_ = takeOverBack;
    leftKeyNotify_ = notifySoftKey;
    connect(softKeys_, &SoftKeyBar::commandChosen, this, [](int command) { PostCommand(command); });
    static_cast<QVBoxLayout*>(layout())->addWidget(softKeys_);
    return true;
}

void MainWindow::ShowView(FileSource* source, int bar) {
    if (Renaming()) FinishRename(false);
    SwitchBar(bar, true, true);
    currentSource = source;
    FillPlaceList();
    if (source == &remoteSource && source->GetPlace) {
        if (!source->GetPlace(source->placeIndex)) source->placeIndex = 0;
        if (!source->GetPlace(0) &&
            Ui().messageBox(u"No Ftp Places exist, would you like to add a new Ftp Place?",
                            u"Ftp Brisvane", kBoxYesNo | kBoxIconQuestion) == kAnswerYes)
            PostCommand(kCmdNewPlace);
    }
    PostCommand(kCmdRefresh);
}

void MainWindow::PlaceCommand(int command) {
    FileSource* source = currentSource.load();
    switch (command) {
        case kCmdNewPlace: {
            const int next = placeList_->Count();
            if (!source->EditPlace || !source->EditPlace(next)) return;
            source->placeIndex = next;
            break;
        }
        case kCmdDeletePlace:
            if (!source->DeletePlace) return;
            source->DeletePlace(source->placeIndex);
            // The place after the last one does not exist: the list shows the new last place.
            if (source->GetPlace && source->placeIndex > 0 && !source->GetPlace(source->placeIndex))
                source->placeIndex = source->placeIndex - 1;
            break;
        case kCmdEditPlace:
            if (!source->EditPlace || !source->EditPlace(source->placeIndex)) return;
            break;
        default:
            return;
    }
    if (source->SavePlaces) source->SavePlaces();
    FillPlaceList();
    PostCommand(kCmdRefresh);
}

void MainWindow::StartRename(int row) {
    if (Renaming() || !model_ || row < 0 || row >= model_->rowCount()) return;
    char16_t text[kRenameCapacity];
    int start = 0, end = 0;
    if (!BeginRenameEdit(row, text, kRenameCapacity, &start, &end)) return;
    // The rename bar takes Back (it edits the text) and leaves the left key to itself.
    if (!SwitchBar(kBarRename, true, false)) {
        EndRenameEdit(row, nullptr);
        return;
    }
    holdTimer_.stop();
    leftKeyDown_ = false;
    renamer_->Prepare(row, QString::fromUtf16(text), start, end);
    QModelIndex index = model_->index(row);
    listView_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    listView_->scrollTo(index);
    listView_->edit(index);
    QLineEdit* editor = renamer_->Editor();
    if (!editor) {
        renamer_->Release();
        EndRenameEdit(row, nullptr);
        MakeViewBar();
        return;
    }
    editor->setFocus(Qt::OtherFocusReason);
    renamer_->SelectName();
}

void MainWindow::FinishRename(bool keepText) {
    QLineEdit* editor = renamer_ ? renamer_->Editor() : nullptr;
    if (!editor) return;
    if (!keepText) renamer_->DiscardOnClose();
    emit renamer_->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void MainWindow::RenameEditorClosed(const QString& typed, bool discard) {
    if (!Renaming()) return;
    const QString text = discard ? QString() : typed;
    const int row = renamer_->Row();
    renamer_->Release();
    if (model_->rowCount() > 0)
        FocusListView();
    else
        FocusPlaceList();
    MakeViewBar();
    EndRenameEdit(row, reinterpret_cast<const char16_t*>(text.utf16()));
}

void MainWindow::FillPlaceList() {
    FileSource* source = currentSource.load();
    placeList_->Clear();
    for (int i = 0; source->GetPlace && i < kPlaceListLimit; ++i) {
        const char16_t* name = source->GetPlace(i);
        if (!name) break;
        placeList_->AddItem(QString::fromUtf16(name));
    }
    placeList_->SetCurrentIndex(source->placeIndex);
}

void MainWindow::PlaceSelected(int index) {
    ViewChoicesGuard saveChoices;
    currentSource.load()->placeIndex = index;
    PostCommand(kCmdRefresh);
}

void MainWindow::StepPlace(int delta) {
    int index = placeList_->CurrentIndex() + delta;
    if (index < 0) return;      // Left on the first place
    placeList_->Select(index);  // Right on the last place is refused
}

void MainWindow::SetItemCount(int count, bool noInvalidateAll) {
    if (!model_) return;
    model_->SetItemCount(count, noInvalidateAll);
    if (count <= 0) {
        pendingSelection_ = -1;
        focusedRow_ = -1;
        return;
    }
    if (pendingSelection_ >= 0 && pendingSelection_ < count) {
        int row = pendingSelection_;
        pendingSelection_ = -1;
        SelectRow(row);
    }
    if (focusListWhenRows_) {
        focusListWhenRows_ = false;
        FocusListView();
    }
}

void MainWindow::SelectRow(int index) {
    if (!model_ || index < 0) return;
    if (index >= model_->rowCount()) {
        // The listing selects a row before it raises the item count past it.
        pendingSelection_ = index;
        focusedRow_ = index;
        return;
    }
    pendingSelection_ = -1;
    QModelIndex row = model_->index(index);
    listView_->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    listView_->scrollTo(row);
    focusedRow_ = index;
}

void MainWindow::FocusPlaceList() {
    focusListWhenRows_ = false;
    placeList_->setFocus(Qt::OtherFocusReason);
    placeListFocus_ = true;
}

void MainWindow::FocusListView() {
    focusListWhenRows_ = false;
    listView_->setFocus(Qt::OtherFocusReason);
    placeListFocus_ = false;
}

void MainWindow::FocusByRows() {
    if (model_->rowCount() > 0) {
        FocusListView();
    } else {
        FocusPlaceList();
        // A listing that is still running resets the count to 0; its rows take the focus back.
        focusListWhenRows_ = true;
    }
}

void MainWindow::SetLargeIconMode(bool large) {
    if (!listView_) return;
    if (large) {
        listView_->setViewMode(QListView::IconMode);
        // Set explicitly: once set for the list mode, the view keeps them across modes.
        listView_->setFlow(QListView::LeftToRight);
        listView_->setWrapping(true);
        listView_->setIconSize(QSize(32, 32));
        listView_->setGridSize(IconGridSize(listView_->viewport()->width()));
        listView_->setMovement(QListView::Static);
        listView_->setResizeMode(QListView::Adjust);
        listView_->setWordWrap(true);
    } else {
        listView_->setViewMode(QListView::ListMode);
        listView_->setIconSize(QSize(16, 16));
        listView_->setGridSize(QSize());
        listView_->setFlow(QListView::TopToBottom);
        listView_->setWrapping(false);
        listView_->setResizeMode(QListView::Fixed);
        listView_->setWordWrap(false);
    }
    UpdateRowsPerPage();
}

void MainWindow::UpdateRowsPerPage() {
    if (!listView_) return;
    QSize area = listView_->viewport()->size();
    int perPage;
    if (listView_->viewMode() == QListView::IconMode) {
        QSize grid = listView_->gridSize();
        perPage = qMax(1, area.width() / qMax(1, grid.width())) *
                  qMax(1, area.height() / qMax(1, grid.height()));
    } else {
        int line = qMax(listView_->iconSize().height(), listView_->fontMetrics().height()) + 2;
        perPage = area.height() / qMax(1, line);
    }
    rowsPerPage_ = qMax(1, perPage);
}

void MainWindow::Layout() {
    // While a label is edited only the row stays in view.
    if (!Renaming()) UpdateRowsPerPage();
    if (listView_ && listView_->currentIndex().isValid())
        listView_->scrollTo(listView_->currentIndex());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

bool MainWindow::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::WindowActivate: {
            bool handled = QWidget::event(event);
            FocusByRows();
            return handled;
        }
        case QEvent::WindowDeactivate:
            leftKeyDown_ = false;
            backKeyDown_ = false;
            holdTimer_.stop();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void MainWindow::changeEvent(QEvent* event) {
    // Re-enabled after a dialog: the same focus rule as activation.
    if (event->type() == QEvent::EnabledChange && isEnabled() && model_) FocusByRows();
    QWidget::changeEvent(event);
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
    int menuId = currentSource.load() == &deviceSource ? kMenuContextDevice : kMenuContextOther;
    QMenu* menu = BuildFirstPopup(menuId, this);
    if (!menu) return;
    menu->setObjectName(QStringLiteral("contextMenu"));
    QAction* chosen = menu->exec(globalPoint);
    int command = CommandOf(chosen);
    delete menu;
    if (command) PostCommand(command);
}

void MainWindow::LeftSoftKeyHeld() {
    if (!leftKeyDown_) return;
    // The key counts as released now; its own command is swallowed once.
    leftKeyDown_ = false;
    swallowNextKey_ = true;
    if (softKeys_) softKeys_->PressLeft();
    PostCommand(kCmdContextMenu);
}

void MainWindow::BackKey() {
    if (!backTakenOver_) return;
    FileSource* source = currentSource.load();
    const char16_t* folder = source->GetCurrentFolder ? source->GetCurrentFolder() : nullptr;
    // At a root folder the platform's own Back has nothing to do on this host.
    if (folder && WideLength(folder) > 1) PostCommand(kCmdUpFolder);
}

void MainWindow::TapHeld() {
    tapHeld_ = true;
    OpenContextMenuAtRow(tapPoint_);
}

bool MainWindow::HandleTouch(QEvent* event) {
    // On the PocketPC platform a tap on the selected row opens it and holding the stylus on
    // a row opens the context menu; elsewhere the desktop's own clicks serve.
    if (!isPocketPC) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (mouse->button() != Qt::LeftButton || Renaming()) return false;
            tapPoint_ = mouse->position().toPoint();
            QModelIndex index = listView_->indexAt(tapPoint_);
            tapRow_ = index.isValid() ? index.row() : -1;
            tapOnSelected_ = index.isValid() && index == listView_->currentIndex();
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
            QModelIndex index = listView_->indexAt(mouse->position().toPoint());
            if (tapOnSelected_ && index.isValid() && index.row() == tapRow_) PostCommand(kCmdOpen);
            tapOnSelected_ = false;
            return false;
        }
        default:
            return false;
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    QEvent::Type type = event->type();
    if (listView_ && watched == listView_->viewport() &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
         type == QEvent::MouseMove || type == QEvent::MouseButtonRelease))
        return HandleTouch(event);
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    if (target->window() != this || QApplication::activePopupWidget() ||
        QApplication::activeModalWidget())
        return false;
    if (busy_) {
        // Busy with a server: Back and the soft keys cancel, every other key waits.
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = key->key();
        if (type == QEvent::KeyPress && !key->isAutoRepeat() &&
            (code == Qt::Key_Escape || code == Qt::Key_Backspace || code == Qt::Key_F1 ||
             code == Qt::Key_F2))
            CancelBusy();
        return true;
    }
    QWidget* focus = QApplication::focusWidget();
    if (target != (focus ? focus : this)) return false;
    return HandleKey(target, static_cast<QKeyEvent*>(event), type == QEvent::KeyPress);
}

bool MainWindow::HandleKey(QWidget* target, QKeyEvent* key, bool press) {
    Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    bool plain = modifiers == Qt::NoModifier;
    bool shift = modifiers == Qt::ShiftModifier;
    bool repeat = key->isAutoRepeat();
    bool editing = IsTextField(target);

    switch (key->key()) {
        case Qt::Key_F1:
            if (shift) {  // the platform's help key
                if (press) PostCommand(kCmdHelp);
                return true;
            }
            if (!plain) return false;
            if (repeat) return true;
            if (press) {
                leftKeyDown_ = true;
                if (leftKeyNotify_) holdTimer_.start();
            } else if (leftKeyDown_) {
                leftKeyDown_ = false;
                holdTimer_.stop();
                if (softKeys_) softKeys_->PressLeft();
            }
            return true;
        case Qt::Key_Help:
            if (press && !repeat) PostCommand(kCmdHelp);
            return true;
        case Qt::Key_F2:
            if (!plain) return false;
            if (press && !repeat && softKeys_)
                QTimer::singleShot(0, this, [this] {
                    if (softKeys_) softKeys_->PressRight();
                });
            return true;
        case Qt::Key_Menu:
            if (press && !repeat) PostCommand(kCmdContextMenu);
            return true;
        case Qt::Key_F10:
            if (!shift) return false;
            if (press && !repeat) PostCommand(kCmdContextMenu);
            return true;
        case Qt::Key_Escape:
        case Qt::Key_Backspace:
            if (Renaming() && renamer_->Editor() && target == renamer_->Editor() &&
                key->key() == Qt::Key_Escape) {
                // The rename bar took Back over: it deletes a character of the new name.
                if (press) {
                    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
                    QCoreApplication::sendEvent(target, &erase);
                }
                return true;
            }
            // In a text field Back edits the text.
            if (editing || !plain) return false;
            // Back acts on release, but only for a press seen here: the release of the
            // Escape that closed a menu or a box is not a Back.
            if (press) {
                backKeyDown_ = true;
            } else if (!repeat && backKeyDown_) {
                backKeyDown_ = false;
                BackKey();
            }
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Leaving the row while renaming keeps the typed name, as Return does; the key
            // itself does not move (the edited row stays the focused one).
            if (Renaming() && renamer_->Editor() && target == renamer_->Editor()) {
                if (press) FinishRename(true);
                return true;
            }
            break;
        default:
            break;
    }

    if (!press || target != listView_ || !plain) return false;
    switch (key->key()) {
        case Qt::Key_Up:
            // Up on the first row moves to the place list; the list still sees the key.
            if (listView_->currentIndex().row() == 0) FocusPlaceList();
            return false;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (Renaming() || currentSource.load()->largeIcons != 0)
                return false;  // in the large-icon view the arrows move among the icons
            StepPlace(key->key() == Qt::Key_Left ? -1 : 1);
            return true;
        default:
            return false;
    }
}
