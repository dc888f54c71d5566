#include "tests/dialogs/dialog_driver.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>

#include "app/screen_routines.h"

namespace {

std::deque<std::function<void(DialogPage*)>> handlers;
QList<QPointer<DialogPage>> handled;  // every page gets one handler at most
QTimer* poller = nullptr;

void Poll() {
    if (handlers.empty()) return;
    auto* page = qobject_cast<DialogPage*>(QApplication::activeModalWidget());
    if (!page || handled.contains(page) || !page->isVisible()) return;
    handled.removeAll(nullptr);
    handled.append(page);
    auto handler = std::move(handlers.front());
    handlers.pop_front();
    // Out of the timer's slot, so a handler may open a nested page.
    QTimer::singleShot(0, page, [handler, page] {
        QPointer<DialogPage> alive = page;
        handler(page);
        // A failed check returns from the handler early: close the page so the test ends.
        if (QTest::currentTestFailed() && alive && alive->isVisible()) alive->done(0);
    });
}

}  // namespace

void OnNextDialog(std::function<void(DialogPage*)> handler) {
    if (!poller) {
        poller = new QTimer(qApp);
        poller->setInterval(10);
        QObject::connect(poller, &QTimer::timeout, Poll);
        poller->start();
    }
    handlers.push_back(std::move(handler));
}

int PendingDialogHandlers() {
    return int(handlers.size());
}

void ClearDialogHandlers() {
    handlers.clear();
}

void UsePocketPC(bool pocket) {
    isPocketPC = 0;
    SetPlatformTypeText(pocket ? "PocketPC" : "Smartphone");
    DetectPlatform();
}
