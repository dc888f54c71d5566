/*
 * Bounds a window's size by its screen's free area and moves it when its frame sticks out. For the
 * list, IconGridSize derives a cell from a width, and an event filter on the viewport applies it
 * again on resize or layout requests.
 */
#include "app/window_fit.h"

#include <QEvent>
#include <QListView>
#include <QScreen>
#include <QWidget>

namespace {

class IconGridFitter : public QObject {
public:
    explicit IconGridFitter(QListView* list) : QObject(list), list_(list) {
        list->viewport()->installEventFilter(this);
    }

    void Fit() {
        if (list_->viewMode() != QListView::IconMode) return;
        const QSize grid = IconGridSize(list_->viewport()->width());
        // Skips an equal size, so a layout request caused by setGridSize does not set it again.
        if (grid != list_->gridSize()) list_->setGridSize(grid);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == list_->viewport() &&
            (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            Fit();
        return false;
    }

private:
    QListView* list_;
};

}  // namespace

QSize FittedWindowSize(QSize preferred, const QRect& available) {
    if (!available.isValid()) return preferred;
    return preferred.boundedTo(available.size());
}

void FitWindowToScreen(QWidget* window, QSize preferred) {
    QScreen* screen = window->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    window->resize(FittedWindowSize(preferred, available));
    if (!available.isValid()) return;
    QRect frame = window->frameGeometry();
    if (!available.contains(frame)) {
        // With left 0, 240 free pixels and a frame of 200, x can be 40 at most.
        int x = qBound(available.left(), frame.left(), available.right() - frame.width() + 1);
        int y = qBound(available.top(), frame.top(), available.bottom() - frame.height() + 1);
        window->move(qMax(available.left(), x), qMax(available.top(), y));
    }
}

QSize IconGridSize(int listWidth) {
    const int columns = qMax(1, listWidth / kMinIconCell);
    // A width of 300 gives 3 columns of 100; a width of 80 still gives one of 96.
    return QSize(qMax(kMinIconCell, listWidth / columns), kIconCellHeight);
}

void KeepIconGridFitted(QListView* list) {
    // Owned by the list, which deletes it.
    auto* fitter = new IconGridFitter(list);
    fitter->Fit();
}
