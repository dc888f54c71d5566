#include "app/dialogs/dialog_owner.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {

// Window thread only. A QPointer, so a window that goes away is never handed out.
QPointer<QWidget> fallbackOwner;

}  // namespace

void SetDialogFallbackOwner(QWidget* window) {
    fallbackOwner = window;
}

QWidget* DialogOwner() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    return fallbackOwner;
}
