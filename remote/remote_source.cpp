// Stand-in until the Remote source lands: an empty Remote view with no places.
#include "remote/remote_source.h"

namespace {
const char16_t* NoPlace(int) { return nullptr; }
char16_t rootFolder[2] = u"/";
char16_t* Folder() { return rootFolder; }
}  // namespace

int BuildRemoteSource(FileSource* source) {
    ClearFileSource(source);
    source->GetPlace = NoPlace;
    source->GetCurrentFolder = Folder;
    source->menuBarId = 502;
    source->showFiles = 1;
    source->ascending = 1;
    source->saveFolder = 1;
    return 1;
}

void ShutdownRemoteSource() {}
