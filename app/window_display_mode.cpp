// The list view's display mode: a list of small icons or a grid of large ones, and how many
// rows fit on a page of either.
#include <QListView>

#include "app/main_window.h"
#include "app/window_fit.h"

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
