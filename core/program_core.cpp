#include "core/program_core.h"

#include <algorithm>
#include <filesystem>

#include "browser/browser_commands.h"
#include "browser/listing_model.h"
#include "core/program_dialogs.h"
#include "core/source_transfers.h"
#include "device/device_source.h"
#include "platform/app_paths.h"
#include "platform/device_files.h"
#include "platform/settings_store.h"
#include "platform/ui_services.h"
#include "queue/operation_queue.h"
#include "queue/queue_source.h"
#include "remote/connection_abort.h"
#include "remote/remote_source.h"

bool UseDeviceRoot(const std::string& root, std::string* error) {
    std::string reason;
    if (SetDeviceRoot(root, &reason)) return true;
    *error = "brisvane: cannot use the device root " + root + ": " + reason;
    return false;
}

bool OpenCoreFolders(const CoreFolders& folders, std::string* error) {
    SetConfigFolder(folders.configDir);
    std::error_code failed;
    std::filesystem::create_directories(folders.configDir, failed);
    if (failed) {
        *error = "brisvane: cannot make the config folder " + folders.configDir + ": " +
                 failed.message();
        return false;
    }
    std::string reason;
    if (!StoreOpenDatabase(folders.configDir, RuntimeFolder(), &reason)) {
        *error = "brisvane: cannot open the settings in " + folders.configDir + ": " + reason;
        return false;
    }
    if (!folders.documentsFolder.empty()) SetHostDocumentsFolder(folders.documentsFolder);
    SetDataFolder(folders.dataFolder);
    return true;
}

void CloseCoreFolders() {
    StoreCloseDatabase();
}

ProgramCore::ProgramCore(UiServices* screen, int (*focusedRow)(), ProgramDialogs& dialogs)
    : commands_(focusedRow) {
    // The sources may ask the screen while they are made.
    InstallUiServices(screen);
    device_ = std::make_unique<DeviceSource>(dialogs);
    remote_ = std::make_unique<RemoteSource>(dialogs);
    transfers_ = std::make_unique<SourceTransfers>(*device_, *remote_);
    queue_ = std::make_unique<QueueSource>(*transfers_);
    currentSource = device_.get();
    AllowConnections();
}

ProgramCore::~ProgramCore() {
    if (!BackgroundWorkEnded()) {
        // A listing or a transfer still inside a server call reads the sources until the
        // process ends, which it does next: they are left to it.
        (void)queue_.release();
        (void)transfers_.release();
        (void)remote_.release();
        (void)device_.release();
        return;
    }
    queue_.reset();
    transfers_.reset();
    remote_.reset();
    device_.reset();
}

FileSource& ProgramCore::Device() {
    return *device_;
}

FileSource& ProgramCore::Remote() {
    return *remote_;
}

FileSource& ProgramCore::Queue() {
    return *queue_;
}

void BeginCoreShutdown() {
    AbortAllConnections();
}

void EndCoreShutdown(int waitMs) {
    // No listing thread may outlive the sources it reads. The connections were aborted, so
    // the listing's thread ends soon and is joined; one that does not end in time (a box
    // nobody answers) is left to the ending process, with the sources (see
    // BackgroundWorkEnded).
    const bool listingsEnded = WaitForListingsToEnd(waitMs);
    if (listingsEnded) UnloadDeviceFilters();
    // The queue's worker copies through the Remote source's places: it stops, and is joined,
    // first. A worker still inside a transfer after the queue's shutdown wait keeps the places
    // it uses.
    QueueTiming timing = GetQueueTiming();
    timing.shutdownWaitMs = std::min(timing.shutdownWaitMs, waitMs);
    SetQueueTiming(timing);
    ShutdownQueue();
    if (listingsEnded && !QueueWorkerRunning()) ShutdownRemoteSource();
    InstallUiServices(nullptr);  // no screen any more
}

bool BackgroundWorkEnded() {
    return WaitForListingsToEnd(0) && !QueueWorkerRunning();
}
