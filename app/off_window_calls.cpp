/*
 * Moves blocking source calls to a helper thread when they come from the window thread while the
 * window is not busy, and otherwise passes them on directly. OffWindow first waits quietly for up
 * to kQuietWaitMs, then marks the window busy and turns a nested event loop until the helper ends.
 * The helper is joined in either case, so its result can be read without a lock. A cancel is
 * remembered on the window, so a later call of the same command fails at once.
 */
#include "app/off_window_calls.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "app/main_window.h"
#include "browser/file_source.h"
#include "remote/connection_abort.h"
#include "remote/place_failure.h"
#include "remote/remote_connections.h"

namespace {

constexpr auto kQuietWait = std::chrono::milliseconds(kQuietWaitMs);

// False too when there is no application object, and OffWindow then runs the call directly.
bool OnWindowThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// A cancelled call's answer: failed, and the reason says it was cancelled.
SourceResult Cancelled(intptr_t failedValue) {
    // Marked first, so that the failure built next carries the cancel as its reason.
    MarkCurrentPlaceCancelled();
    return CurrentPlaceFailure(failedValue);
}

}  // namespace

// The call's result, reason and all, comes back from the helper thread with the call.
template <class Call>
SourceResult OffWindowSource::OffWindow(intptr_t failedValue, Call call) {
    MainWindow* window = &window_;
    // A call that arrives from the nested loop below finds the window busy and runs directly, so
    // no second helper and loop are stacked on the first.
    if (!OnWindowThread() || window->Busy()) return call();
    // A command whose earlier server call was cancelled goes no further.
    if (window->CommandCancelled()) return Cancelled(failedValue);

    struct Shared {
        std::mutex mutex;
        std::condition_variable doneChanged;
        bool done = false;
    } shared;
    // The busy callback keeps its own reference, so the token stays alive for as long as the
    // callback does.
    auto token = std::make_shared<CancelToken>();
    SourceResult result(failedValue);
    QEventLoop loop;
    std::thread helper([&] {
        {
            CancelScope scope(token);
            result = call();
        }
        // Queued, because the loop may not be running yet: a quit() before exec() has no effect,
        // while a queued one waits until exec() handles it. If the quiet wait is enough, the loop
        // never runs and the pending quit goes away with it.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        std::lock_guard<std::mutex> hold(shared.mutex);
        // Set under the mutex, so that the waiting thread cannot test done, miss the notification
        // and then sleep.
        shared.done = true;
        shared.doneChanged.notify_all();
    });
    bool done;
    {
        std::unique_lock<std::mutex> hold(shared.mutex);
        // The predicate also covers a helper that finished before the wait began. A call of 30 ms
        // gives true and the window never shows busy; one of 400 ms gives false after 100 ms, and
        // the loop takes over for the rest.
        done = shared.doneChanged.wait_for(hold, kQuietWait, [&] { return shared.done; });
    }
    if (!done) {
        // The helper's questions and boxes are shown by this loop.
        window->BeginBusy([token] { Cancel(*token); });
        loop.exec();
        window->EndBusy();
    }
    // The helper uses shared, loop and result on this stack by reference, so it must have ended
    // before they are read or destroyed.
    helper.join();
    // A cancel wins even when the call itself succeeded: its result is dropped for the cancelled
    // failure.
    if (token->cancelled.load()) {
        window->SetCommandCancelled();
        return Cancelled(failedValue);
    }
    return result;
}

OffWindowSource::OffWindowSource(FileSource& wrapped, MainWindow& window)
    : FileSource(wrapped), wrapped_(wrapped), window_(window) {
    // The wrapper now stands in for the wrapped source until the destructor swaps them back, so
    // the wrapped source must outlive it.
    ReplaceSource(&wrapped_, this);
}

OffWindowSource::~OffWindowSource() {
    ReplaceSource(this, &wrapped_);
}

SourceResult OffWindowSource::MoveFile(const char16_t* existing, const char16_t* newPath) {
    // Only the pointers are captured, not the texts. That is enough here and in the calls below,
    // as OffWindow does not return before the helper has ended.
    return OffWindow(0, [=, this] { return wrapped_.MoveFile(existing, newPath); });
}
SourceResult OffWindowSource::DeleteFile(const char16_t* path) {
    return OffWindow(0, [=, this] { return wrapped_.DeleteFile(path); });
}
SourceResult OffWindowSource::RemoveFolder(const char16_t* path) {
    return OffWindow(0, [=, this] { return wrapped_.RemoveFolder(path); });
}
SourceResult OffWindowSource::CopyFile(const char16_t* source, const char16_t* destination,
                                       int flag) {
    return OffWindow(0, [=, this] { return wrapped_.CopyFile(source, destination, flag); });
}
SourceResult OffWindowSource::CopyFolder(const char16_t* source, const char16_t* destination,
                                         int flag, FolderItemDone itemDone) {
    return OffWindow(
        0, [=, this] { return wrapped_.CopyFolder(source, destination, flag, itemDone); });
}
SourceResult OffWindowSource::GetAttributes(const char16_t* path, int level, FindData* data) {
    return OffWindow(0, [=, this] { return wrapped_.GetAttributes(path, level, data); });
}
SourceResult OffWindowSource::CreateFolder(const char16_t* path, void* reserved) {
    return OffWindow(0, [=, this] { return wrapped_.CreateFolder(path, reserved); });
}
SourceResult OffWindowSource::FindFirst(const char16_t* pattern, FindData* data) {
    // A search fails with kInvalidFindHandle, not 0, so a cancelled one must carry that value.
    return OffWindow(kInvalidFindHandle, [=, this] { return wrapped_.FindFirst(pattern, data); });
}

// The rest needs no server, or reads what a listing left: straight through.
SourceResult OffWindowSource::FindNext(FindHandle handle, FindData* data) {
    return wrapped_.FindNext(handle, data);
}
SourceResult OffWindowSource::FindClose(FindHandle handle) {
    return wrapped_.FindClose(handle);
}
uintptr_t OffWindowSource::GetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                                       uint32_t infoSize, uint32_t flags) {
    return wrapped_.GetFileInfo(path, attributes, info, infoSize, flags);
}
std::u16string OffWindowSource::GetCurrentFolder() {
    return wrapped_.GetCurrentFolder();
}
SourceResult OffWindowSource::SetCurrentFolder(const char16_t* path) {
    return wrapped_.SetCurrentFolder(path);
}
bool OffWindowSource::HasPlaces() const {
    return wrapped_.HasPlaces();
}
int OffWindowSource::LoadPlaces() {
    return wrapped_.LoadPlaces();
}
int OffWindowSource::SavePlaces() {
    return wrapped_.SavePlaces();
}
int OffWindowSource::EditPlace(int index) {
    return wrapped_.EditPlace(index);
}
int OffWindowSource::DeletePlace(int index) {
    return wrapped_.DeletePlace(index);
}
const char16_t* OffWindowSource::GetPlace(int index) {
    return wrapped_.GetPlace(index);
}
const char16_t* OffWindowSource::GetPlaceFilter(int index) {
    return wrapped_.GetPlaceFilter(index);
}
int OffWindowSource::ShowOptions(DialogRequest* request) {
    return wrapped_.ShowOptions(request);
}
int OffWindowSource::LoadOptions() {
    return wrapped_.LoadOptions();
}
int OffWindowSource::ReportError(const SourceResult& failure, const char16_t* operation) {
    return wrapped_.ReportError(failure, operation);
}
std::u16string OffWindowSource::GetErrorText(const SourceResult& failure) {
    return wrapped_.GetErrorText(failure);
}
SourceResult OffWindowSource::MoveFolder(const char16_t* existing, const char16_t* newPath) {
    return wrapped_.MoveFolder(existing, newPath);
}
int OffWindowSource::ClearFinished() {
    return wrapped_.ClearFinished();
}
int OffWindowSource::RetryFailed(const char16_t* rowPath) {
    return wrapped_.RetryFailed(rowPath);
}
void OffWindowSource::CancelListing(CancelToken& listing) {
    wrapped_.CancelListing(listing);
}
