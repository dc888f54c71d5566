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
#include "platform/last_error.h"
#include "remote/connection_abort.h"
#include "remote/remote_connections.h"

namespace {

constexpr auto kQuietWait = std::chrono::milliseconds(kQuietWaitMs);

bool OnWindowThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

template <class Result, class Call>
Result OffWindowSource::OffWindow(Result failed, Call call) {
    MainWindow* window = &window_;
    if (!OnWindowThread() || window->Busy()) return call();
    // A command whose earlier server call was cancelled goes no further.
    if (window->CommandCancelled()) {
        MarkCurrentPlaceCancelled();
        return failed;
    }

    struct Shared {
        std::mutex mutex;
        std::condition_variable doneChanged;
        bool done = false;
    } shared;
    auto token = std::make_shared<CancelToken>();
    Result result = failed;
    uint32_t lastError = GetLastErrorNumber();
    QEventLoop loop;
    std::thread helper([&] {
        {
            CancelScope scope(token);
            SetLastErrorNumber(lastError);
            result = call();
            lastError = GetLastErrorNumber();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        std::lock_guard<std::mutex> hold(shared.mutex);
        shared.done = true;
        shared.doneChanged.notify_all();
    });
    bool done;
    {
        std::unique_lock<std::mutex> hold(shared.mutex);
        done = shared.doneChanged.wait_for(hold, kQuietWait, [&] { return shared.done; });
    }
    if (!done) {
        // The helper's questions and boxes are shown by this loop.
        window->BeginBusy([token] { Cancel(*token); });
        loop.exec();
        window->EndBusy();
    }
    helper.join();
    SetLastErrorNumber(lastError);
    if (token->cancelled.load()) {
        MarkCurrentPlaceCancelled();
        window->SetCommandCancelled();
        return failed;
    }
    return result;
}

OffWindowSource::OffWindowSource(FileSource& wrapped, MainWindow& window)
    : FileSource(wrapped), wrapped_(wrapped), window_(window) {
    ReplaceSource(&wrapped_, this);
}

OffWindowSource::~OffWindowSource() {
    ReplaceSource(this, &wrapped_);
}

int OffWindowSource::MoveFile(const char16_t* existing, const char16_t* newPath) {
    return OffWindow(0, [=, this] { return wrapped_.MoveFile(existing, newPath); });
}
int OffWindowSource::DeleteFile(const char16_t* path) {
    return OffWindow(0, [=, this] { return wrapped_.DeleteFile(path); });
}
int OffWindowSource::RemoveFolder(const char16_t* path) {
    return OffWindow(0, [=, this] { return wrapped_.RemoveFolder(path); });
}
int OffWindowSource::CopyFile(const char16_t* source, const char16_t* destination, int flag) {
    return OffWindow(0, [=, this] { return wrapped_.CopyFile(source, destination, flag); });
}
int OffWindowSource::CopyFolder(const char16_t* source, const char16_t* destination, int flag,
                                FolderItemDone itemDone) {
    return OffWindow(
        0, [=, this] { return wrapped_.CopyFolder(source, destination, flag, itemDone); });
}
int OffWindowSource::GetAttributes(const char16_t* path, int level, FindData* data) {
    return OffWindow(0, [=, this] { return wrapped_.GetAttributes(path, level, data); });
}
int OffWindowSource::CreateFolder(const char16_t* path, void* reserved) {
    return OffWindow(0, [=, this] { return wrapped_.CreateFolder(path, reserved); });
}
FindHandle OffWindowSource::FindFirst(const char16_t* pattern, FindData* data) {
    return OffWindow(kInvalidFindHandle, [=, this] { return wrapped_.FindFirst(pattern, data); });
}

// The rest needs no server, or reads what a listing left: straight through.
int OffWindowSource::FindNext(FindHandle handle, FindData* data) {
    return wrapped_.FindNext(handle, data);
}
int OffWindowSource::FindClose(FindHandle handle) {
    return wrapped_.FindClose(handle);
}
uintptr_t OffWindowSource::GetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                                       uint32_t infoSize, uint32_t flags) {
    return wrapped_.GetFileInfo(path, attributes, info, infoSize, flags);
}
std::u16string OffWindowSource::GetCurrentFolder() {
    return wrapped_.GetCurrentFolder();
}
int OffWindowSource::SetCurrentFolder(const char16_t* path) {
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
int OffWindowSource::ReportError(int reserved, const char16_t* operation) {
    return wrapped_.ReportError(reserved, operation);
}
const char16_t* OffWindowSource::GetErrorText() {
    return wrapped_.GetErrorText();
}
int OffWindowSource::MoveFolder(const char16_t* existing, const char16_t* newPath) {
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
