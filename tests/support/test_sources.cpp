/*
 * Owns the device, remote and queue sources that tests use, in one static holder, and lets each be
 * rebuilt or dropped alone. Queue transfers look up the global source names at call time, so the
 * queue keeps working when a test remakes the other side.
 */
#include "tests/support/test_sources.h"

#include <memory>

#include "tests/support/test_dialogs.h"

namespace {

// A test remakes one side while the queue lives: the transfers reach the sides by their names
// at each call.
class NamedTransfers : public QueueTransfers {
public:
    SourceResult CopyFile(const char16_t* source, const char16_t* destination, int flag) override {
        return remoteSource->CopyFile(source, destination, flag);
    }
    SourceResult CopyFolder(const char16_t* source, const char16_t* destination, int flag,
                            FolderItemDone itemDone) override {
        return remoteSource->CopyFolder(source, destination, flag, itemDone);
    }
    int ReportError(const SourceResult& failure, const char16_t* operation) override {
        return remoteSource->ReportError(failure, operation);
    }
    FileSource& DeleteSide(bool onDevice) override {
        return onDevice ? *deviceSource : *remoteSource;
    }
    uintptr_t DeviceFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                             uint32_t infoSize, uint32_t flags) override {
        return deviceSource->GetFileInfo(path, attributes, info, infoSize, flags);
    }
};

// Members are destroyed in reverse order, so the queue goes before the transfers object it was
// built with.
struct Made {
    std::unique_ptr<DeviceSource> device;
    std::unique_ptr<RemoteSource> remote;
    NamedTransfers transfers;
    std::unique_ptr<QueueSource> queue;
};

Made& made() {
    static Made sources;
    return sources;
}

}  // namespace

DeviceSource& RemakeDeviceSource() {
    // The new source is complete before the assignment destroys the old one, so the two exist
    // together for a moment and the name can pass from one to the other.
    auto fresh = std::make_unique<DeviceSource>(Dialogs());
    made().device = std::move(fresh);
    return *made().device;
}

RemoteSource& RemakeRemoteSource() {
    auto fresh = std::make_unique<RemoteSource>(Dialogs());
    made().remote = std::move(fresh);
    return *made().remote;
}

QueueSource& RemakeQueueSource() {
    // Every queue made here gets the same transfers object, which holds no state of its own.
    auto fresh = std::make_unique<QueueSource>(made().transfers);
    made().queue = std::move(fresh);
    return *made().queue;
}

// A dropped name starts over as a source that was never set up.
static void ClearView(SourceViewState& view) {
    view.capabilities = 0;
    view.menuBarId = 0;
    view.networkPrompt = 0;
    view.showFiles = 0;
    view.confirmMode = 0;
    view.titleInfo = 0;
    view.placeIndex = 0;
    view.largeIcons = 0;
    view.saveFolder = 0;
    view.showParent = 0;
    view.showExtensions = 0;
    view.ascending = 0;
    view.sortKey = 0;
}

void DropDeviceSource() {
    made().device.reset();
    // The reset comes first so that the name already means the fallback source; in the other order
    // the view cleared would be that of the source about to go.
    ClearView(deviceSource->View());
}

void DropRemoteSource() {
    made().remote.reset();
    ClearView(remoteSource->View());
}

void DropQueueSource() {
    made().queue.reset();
    ClearView(queueSource->View());
}
