#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/details_columns.h"
#include "app/dialogs/dialog_owner.h"
#include "app/input_filter.h"
#include "app/off_window_calls.h"
#include "app/place_list.h"
#include "app/qt_ui_services.h"
#include "app/queue_view_refresh.h"
#include "app/rename_editor.h"
#include "app/row_model.h"
#include "app/soft_key_bar.h"
#include "app/transfer_status.h"
#include "app/view_choices.h"
#include "app/window_fit.h"
#include "browser/browser_commands.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "browser/place_rules.h"
#include "core/program_core.h"
#include "remote/remote_source.h"
#include "resources/resource_tables.h"

// The icons and other files compiled into the program (the library needs it said).
static void InitResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

// How long Exit waits for a listing and for the queue's worker, each, once their sockets are
// aborted: the process ends within two seconds whatever the network does.
constexpr int kExitWaitMilliseconds = 700;
constexpr int kPlaceListLimit = 10000;  // a source that never answers null stops here
constexpr int kMarkCheckMs = 250;

// The browser asks the installed screen, which is this window's while it lives.
int FocusedRowForBrowser() {
    return Ui().focusedRow();
}

QString ResourceText(int id) {
    const char16_t* text = LoadResourceString(id);
    return text ? QString::fromUtf16(text) : QString();
}

}  // namespace

MainWindow::MainWindow(QtUiServices& screen) : MainWindow(screen, appDialogs_) {}

MainWindow::MainWindow(QtUiServices& screen, ProgramDialogs& dialogs)
    : screen_(screen), dialogs_(dialogs) {
    StartCore();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    placeList_ = new PlaceList(this);
    layout->addWidget(placeList_);
    MakeListView(layout);
    MakeBusyStrip(layout);
    StartTitleMarkTimer();
    MakeViewBar();
    ShowFirstView();
    ConnectControls();
    AddAccelerators();
    input_ = new InputFilter(this);
    StartQueueViewRefresh(*this);

    FitWindowToScreen(this, QSize(420, 560));
    FillPlaceList();
    PostCommand(kCmdRefresh);
    FocusListView();
}

void MainWindow::StartCore() {
    screen_.SetWindow(this);
    SetDialogFallbackOwner(this);
    InitResources();
    setObjectName(ResourceText(kStringClassName));
    setWindowTitle(ResourceText(kStringTitle));
    setWindowIcon(QIcon(QStringLiteral(":/icons/brisvane.png")));
    setAttribute(Qt::WA_OpaquePaintEvent);

    screen_.SetShuttingDown(false);
    core_ = std::make_unique<ProgramCore>(&screen_, FocusedRowForBrowser, dialogs_);
    // The window never waits on a server: its server calls run on a thread of their own.
    remoteOffWindow_ = std::make_unique<OffWindowSource>(core_->Remote(), *this);
}

void MainWindow::MakeListView(QVBoxLayout* layout) {
    listView_ = new QListView(this);
    listView_->setObjectName(QStringLiteral("listView"));
    model_ = new RowModel(listView_);
    listView_->setModel(model_);
    listView_->setSelectionMode(QAbstractItemView::SingleSelection);
    listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView_->setUniformItemSizes(true);
    listView_->setContextMenuPolicy(Qt::CustomContextMenu);
    listView_->setFrameShape(QFrame::NoFrame);
    auto* details = new DetailsDelegate(listView_);
    renamer_ = details;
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
    transferStatus_ = new TransferStatus(listView_);
    columns_ = new DetailsColumns(listView_);
    details->SetColumns(columns_);
}

void MainWindow::MakeBusyStrip(QVBoxLayout* layout) {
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
    listingWaitTimer_ = new QTimer(this);
    listingWaitTimer_->setSingleShot(true);
    listingWaitTimer_->setInterval(kQuietWaitMs);
    connect(listingWaitTimer_, &QTimer::timeout, this, [this] {
        // Only a server keeps a listing waiting; a long device folder is no wait to cancel.
        if (RunningListingSource() != RemoteView()) return;
        listingWait_ = true;
        busyStrip_->show();
    });
}

void MainWindow::StartTitleMarkTimer() {
    // The title's lock or "insecure" mark follows the connection as it stands: a connection
    // that ends while nothing is listed or asked loses its mark too.
    auto* markTimer = new QTimer(this);
    markTimer->setInterval(kMarkCheckMs);
    connect(markTimer, &QTimer::timeout, this, [this] { screen_.RefreshTitleMark(); });
    markTimer->start();
}

void MainWindow::ShowFirstView() {
    FileSource* source = currentSource.load();
    // The icon size the user chose last time (saved when it was changed).
    SetLargeIconMode(source->largeIcons.load() != 0);
    if (!KeepPlaceIndexValid(source)) PostCommand(kCmdNewPlace);
}

void MainWindow::ConnectControls() {
    connect(placeList_, &PlaceList::selectionChanged, this, &MainWindow::PlaceSelected);
    connect(placeList_, &PlaceList::downPressed, this, [this] {
        if (model_->rowCount() > 0) FocusListView();
    });
    connect(listView_, &QListView::activated, this, [this] { PostCommand(kCmdOpen); });
    connect(listView_, &QListView::customContextMenuRequested, this,
            [this](const QPoint& point) { OpenContextMenuAtRow(point); });
    connect(listView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (pendingSelection_ < 0) focusedRow_ = current.isValid() ? current.row() : -1;
            });
    connect(qApp, &QApplication::focusChanged, this,
            [this] { placeListFocus_ = focusWidget() == placeList_; });
}

FileSource* MainWindow::RemoteView() const {
    return remoteOffWindow_.get();
}

MainWindow::~MainWindow() {
    screen_.SetWindow(nullptr);
    SetDialogFallbackOwner(nullptr);
    delete input_;  // no key reaches the window any more
    input_ = nullptr;
    // Threads waiting for a message box get their default answer now.
    screen_.SetShuttingDown(true);
    // Whatever the servers do, the program ends now.
    BeginCoreShutdown();
    delete listView_;
    listView_ = nullptr;
    delete placeList_;
    placeList_ = nullptr;
    EndCoreShutdown(kExitWaitMilliseconds);
    // A listing still inside a server call may hold the Remote view's source: like the
    // core's sources, it is left to the process, which ends next.
    if (!BackgroundWorkEnded()) (void)remoteOffWindow_.release();
    remoteOffWindow_.reset();
    core_.reset();
}

void MainWindow::BeginBusy(std::function<void()> cancel) {
    busy_ = true;
    cancelBusy_ = std::move(cancel);
    busyStrip_->show();
    if (softKeys_) softKeys_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    screen_.RefreshTitleMark();
}

void MainWindow::ListingWaitChanged(bool waiting) {
    if (waiting) {
        listingWaitTimer_->start();
        return;
    }
    listingWaitTimer_->stop();
    listingWait_ = false;
    if (!busy_) busyStrip_->hide();
}

void MainWindow::EndBusy() {
    if (!busy_) return;
    busy_ = false;
    cancelBusy_ = nullptr;
    if (!listingWait_) busyStrip_->hide();
    if (softKeys_) softKeys_->setEnabled(true);
    QApplication::restoreOverrideCursor();
    screen_.RefreshTitleMark();
    if (closeWhenIdle_) {
        closeWhenIdle_ = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void MainWindow::CancelBusy() {
    if (busy_) {
        if (cancelBusy_) cancelBusy_();
    } else if (listingWait_) {
        CancelRunningListing();
    }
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

void MainWindow::FillPlaceList() {
    FileSource* source = currentSource.load();
    placeList_->Clear();
    for (int i = 0; i < kPlaceListLimit; ++i) {
        const char16_t* name = source->GetPlace(i);
        if (!name) break;
        placeList_->AddItem(QString::fromUtf16(name));
    }
    placeList_->SetCurrentIndex(source->placeIndex);
}

void MainWindow::PlaceSelected(int index) {
    ViewChoicesGuard saveChoices(core_->Device(), core_->Remote());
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
    // Keys act on a row at once: the first one, until the listing selects another (the
    // folder just left).
    if (!listView_->currentIndex().isValid() && pendingSelection_ < 0 && model_->rowCount() > 0)
        SelectRow(0);
}

void MainWindow::FocusListAfterListing() {
    // The rename editor keeps the focus: taking it would end the edit as if it were kept.
    if (Renaming()) return;
    FocusListView();
    // A listing that is still running resets the count to 0; its rows take the focus.
    focusListWhenRows_ = true;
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
            if (input_) input_->ForgetKeys();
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
