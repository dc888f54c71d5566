// Stand-in until the queue lands.
#include "queue/queue_source.h"

#include "queue/operation_queue.h"

namespace {
char16_t queueFolder[6] = u"Queue";
char16_t* Folder() { return queueFolder; }
const char16_t* NoPlace(int) { return nullptr; }
}  // namespace

int BuildQueueSource(FileSource* source) {
    ClearFileSource(source);
    source->GetCurrentFolder = Folder;
    source->GetPlace = NoPlace;
    source->menuBarId = 503;
    source->saveFolder = 1;
    source->ascending = 1;
    return 1;
}

void ShutdownQueue() {}
