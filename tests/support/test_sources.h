#pragma once
// A test's sources, made as the core makes them: each new one takes its name (deviceSource,
// remoteSource, queueSource) from the one made before, which then goes. The settings store
// must be open.
#include "device/device_source.h"
#include "queue/queue_source.h"
#include "remote/remote_source.h"

DeviceSource& RemakeDeviceSource();
RemoteSource& RemakeRemoteSource();
// Its transfers run over the sources named deviceSource and remoteSource at each call.
QueueSource& RemakeQueueSource();
// The source made here of that kind goes; its name falls back to a source that does nothing,
// with a cleared view state.
void DropDeviceSource();
void DropRemoteSource();
void DropQueueSource();

// While it lives, standIn takes the name of named (and is current when named was).
class SourceStandIn {
public:
    SourceStandIn(FileSource* named, FileSource& standIn) : named_(named), standIn_(standIn) {
        ReplaceSource(named_, &standIn_);
    }
    ~SourceStandIn() { ReplaceSource(&standIn_, named_); }
    SourceStandIn(const SourceStandIn&) = delete;
    SourceStandIn& operator=(const SourceStandIn&) = delete;

private:
    FileSource* named_;
    FileSource& standIn_;
};
