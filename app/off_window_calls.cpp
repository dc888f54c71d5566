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

struct ServerSlots {
    int (*MoveFile)(const char16_t*, const char16_t*);
    int (*DeleteFile)(const char16_t*);
    int (*RemoveFolder)(const char16_t*);
    int (*CopyFile)(const char16_t*, const char16_t*, int);
    int (*CopyFolder)(const char16_t*, const char16_t*, int, FolderItemDone);
    int (*GetAttributes)(const char16_t*, int, FindData*);
    int (*CreateFolder)(const char16_t*, void*);
    FindHandle (*FindFirst)(const char16_t*, FindData*);
} direct{};

bool OnWindowThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

template <class Result, class Call>
Result OffWindow(Result failed, Call call) {
    MainWindow* window = MainWindow::Instance();
    if (!window || !OnWindowThread() || window->Busy()) return call();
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

int MoveFileOff(const char16_t* from, const char16_t* to) {
    return OffWindow(0, [=] { return direct.MoveFile(from, to); });
}
int DeleteFileOff(const char16_t* path) {
    return OffWindow(0, [=] { return direct.DeleteFile(path); });
}
int RemoveFolderOff(const char16_t* path) {
    return OffWindow(0, [=] { return direct.RemoveFolder(path); });
}
int CopyFileOff(const char16_t* from, const char16_t* to, int flag) {
    return OffWindow(0, [=] { return direct.CopyFile(from, to, flag); });
}
int CopyFolderOff(const char16_t* from, const char16_t* to, int flag, FolderItemDone itemDone) {
    return OffWindow(0, [=] { return direct.CopyFolder(from, to, flag, itemDone); });
}
int GetAttributesOff(const char16_t* path, int level, FindData* data) {
    return OffWindow(0, [=] { return direct.GetAttributes(path, level, data); });
}
int CreateFolderOff(const char16_t* path, void* reserved) {
    return OffWindow(0, [=] { return direct.CreateFolder(path, reserved); });
}
FindHandle FindFirstOff(const char16_t* pattern, FindData* data) {
    return OffWindow(kInvalidFindHandle, [=] { return direct.FindFirst(pattern, data); });
}

}  // namespace

void RunServerSlotsOffWindowThread(FileSource* source) {
    if (!source || source->MoveFile == MoveFileOff) return;
    direct = {source->MoveFile,   source->DeleteFile,    source->RemoveFolder, source->CopyFile,
              source->CopyFolder, source->GetAttributes, source->CreateFolder, source->FindFirst};
    if (direct.MoveFile) source->MoveFile = MoveFileOff;
    if (direct.DeleteFile) source->DeleteFile = DeleteFileOff;
    if (direct.RemoveFolder) source->RemoveFolder = RemoveFolderOff;
    if (direct.CopyFile) source->CopyFile = CopyFileOff;
    if (direct.CopyFolder) source->CopyFolder = CopyFolderOff;
    if (direct.GetAttributes) source->GetAttributes = GetAttributesOff;
    if (direct.CreateFolder) source->CreateFolder = CreateFolderOff;
    if (direct.FindFirst) source->FindFirst = FindFirstOff;
}
