#include "app/queue_view_refresh.h"

#include <QApplication>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/main_window.h"
#include "browser/browser_commands.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "queue/finished_changes.h"
#include "queue/operation_queue.h"
#include "queue/transfer_progress.h"

namespace {

constexpr int kRefreshMilliseconds = 1000;
constexpr int kFolderCheckMilliseconds = 200;
constexpr uint64_t kMinFileTimeBetweenListings = 10'000'000;  // 1 s in 100-ns units

// The focused row keeps its place across the refresh.
void RememberFocusedRow(const MainWindow& window) {
    std::u16string path;
    {
        std::lock_guard<std::mutex> hold(RowsLock());
        const RowRecord* row = RowAt(window.CachedFocusedRow());
        if (row) path = row->path;
    }
    if (!path.empty()) SetRememberedPath(path.c_str());
}

bool UserIsBusy(const MainWindow& window) {
    return window.Renaming() || QApplication::activeModalWidget() ||
           QApplication::activePopupWidget();
}

// The Device or Remote view lists again once the queue changed its folder.
void StartFolderViewRefresh(MainWindow& window) {
    auto* timer = new QTimer(&window);
    timer->setInterval(kFolderCheckMilliseconds);
    struct Seen {
        uint64_t changes = 0;
        uint64_t since = 0;        // finish time from which operations are still to be looked at
        uint64_t lastListing = 0;  // when this timer last asked for a listing
    };
    auto seen = std::make_shared<Seen>(Seen{QueueChangeCount(), CurrentFileTime(), 0});
    QObject::connect(timer, &QTimer::timeout, &window, [&window, seen] {
        const uint64_t changes = QueueChangeCount();
        if (changes == seen->changes) return;
        FileSource* source = currentSource.load();
        if (!source || UserIsBusy(window)) return;
        const uint64_t now = CurrentFileTime();
        if (SourceCan(source, kSourceChangesByItself)) {
            // The Queue view has its own timer; a view shown later lists afresh anyway.
            seen->changes = changes;
            seen->since = now;
            return;
        }
        // A folder copy files an item every few milliseconds: a server is listed at most once
        // a second for them (the changes wait for the next tick).
        if (now - seen->lastListing < kMinFileTimeBetweenListings) return;
        const std::u16string shown = source->GetCurrentFolder();
        const bool changed =
            QueueChangedFolderSince(seen->since, shown.c_str(), SourceCan(source, kSourceOnDevice));
        seen->changes = changes;
        seen->since = now;
        if (!changed) return;
        seen->lastListing = now;
        RememberFocusedRow(window);
        window.PostCommand(kCmdRefresh);
    });
    timer->start();
}

}  // namespace

void StartQueueViewRefresh(MainWindow& window) {
    StartFolderViewRefresh(window);
    auto* timer = new QTimer(&window);
    timer->setInterval(kRefreshMilliseconds);
    // The queue's change count at the last refresh this timer asked for; none while another
    // view is current, so the first tick after a switch lists once more.
    auto seen = std::make_shared<uint64_t>(UINT64_MAX);
    QObject::connect(timer, &QTimer::timeout, &window, [&window, seen] {
        FileSource* source = currentSource.load();
        if (!SourceCan(source, kSourceChangesByItself)) {
            *seen = UINT64_MAX;
            return;
        }
        if (UserIsBusy(window)) return;
        const uint64_t changes = QueueChangeCount();
        // Progress is shown in Active Operations only.
        const bool progressShown =
            source->placeIndex.load() == kListActive - 1 && CurrentTransferProgress().running;
        if (changes == *seen && !progressShown) return;
        *seen = changes;
        RememberFocusedRow(window);
        window.PostCommand(kCmdRefresh);
    });
    timer->start();
}
