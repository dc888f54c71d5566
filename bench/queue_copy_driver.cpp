// Copies one server folder to the device through the real Remote source and the operation
// queue, as the Queue view's Paste of a server folder does, for timing from outside
// (bench/run.sh).
//
//   queue_copy_driver HOST:PORT USER PASSWORD REMOTE_FOLDER LOCAL_FOLDER
//
// LOCAL_FOLDER's parent becomes the device root for the run; the settings store lives in a
// temporary folder removed at the end. Exit status 0 when the folder copy and every item in
// it succeeded; otherwise 1 with the last error on standard error.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "browser/file_source.h"
#include "core/program_dialogs.h"
#include "core/source_transfers.h"
#include "platform/app_paths.h"
#include "platform/credentials.h"
#include "platform/device_files.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "platform/wide_text.h"
#include "queue/operation_queue.h"
#include "queue/queue_source.h"
#include "remote/place_failure.h"
#include "remote/place_table.h"
#include "remote/remote_source.h"

namespace {

namespace fs = std::filesystem;

int Usage() {
    std::fprintf(stderr,
                 "usage: queue_copy_driver HOST:PORT USER PASSWORD REMOTE_FOLDER LOCAL_FOLDER\n");
    return 2;
}

int CountList(int list) {
    int count = 0;
    VisitQueueList(
        list, [](const QueueOperation&, void* n) { ++*static_cast<int*>(n); }, &count);
    return count;
}

void InstallPlace(const std::string& address, const std::string& user,
                  const std::string& password) {
    const size_t colon = address.rfind(':');
    const std::string host = colon == std::string::npos ? address : address.substr(0, colon);
    const int port = colon == std::string::npos ? 21 : std::atoi(address.c_str() + colon + 1);
    auto place = std::make_shared<Place>();
    PlaceRecord& r = place->record;
    WideCopy(r.connectionName, u"Bench", kPlaceNameUnits);
    WideCopy(r.matchPattern, u"*", kPlacePatternUnits);
    WideCopy(r.hostName, WideFromNarrow(host).c_str(), kPlaceHostUnits);
    r.userName = WideFromNarrow(user).c_str();
    r.password = WideFromNarrow(password).c_str();
    r.currentFolder = u"/";
    r.startFolder = u"/";
    r.port = static_cast<uint32_t>(port);
    r.passiveMode = 1;
    r.autoReconnect = 1;
    {
        std::lock_guard<std::mutex> hold(placeTableMutex);
        placeTable[0] = place;
    }
    remoteSource->placeIndex = 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return Usage();
    const std::string remote = argv[4];
    const fs::path local = fs::absolute(argv[5]);
    if (remote.empty() || remote[0] != '/' || !local.has_filename()) return Usage();

    char pattern[] = "/tmp/brisvane-queue-bench-XXXXXX";
    if (!mkdtemp(pattern)) return Usage();
    const std::string config = pattern;
    SetConfigFolder(config);
    SetCredentialBackend(CredentialBackend::FileOnly);
    std::string error;
    int status = 1;
    if (!StoreOpenDatabase(config, config + "/volatile", &error) ||
        !SetDeviceRoot(local.parent_path().string(), &error)) {
        std::fprintf(stderr, "queue_copy_driver: %s\n", error.c_str());
    } else {
        ProgramDialogs noDialogs;  // the copies ask nothing
        RemoteSource server(noDialogs);
        SourceTransfers transfers(*deviceSource, server);
        QueueSource queue(transfers);
        InstallPlace(argv[1], argv[2], argv[3]);
        const std::u16string destination = u"file://\\" + WideFromNarrow(local.filename().string());
        EnqueueOperation(kOperationCopyFolder, WideFromNarrow(remote).c_str(), destination.c_str(),
                         kListPending);
        if (!WaitForQueueIdle(3600 * 1000)) {
            std::fprintf(stderr, "queue_copy_driver: the queue did not finish\n");
        } else if (CountList(kListFailed) != 0) {
            const std::u16string text = remoteSource->GetErrorText(CurrentPlaceFailure());
            std::fprintf(stderr, "queue_copy_driver: %d items failed: %s\n", CountList(kListFailed),
                         NarrowFromWide(text.c_str()).c_str());
        } else {
            std::printf("%d items copied\n", CountList(kListSuccessful) - 1);
            status = 0;
        }
        ShutdownQueue();
        if (!QueueWorkerRunning()) ShutdownRemoteSource();
        StoreCloseDatabase();
    }
    std::error_code ignored;
    fs::remove_all(config, ignored);
    return status;
}
