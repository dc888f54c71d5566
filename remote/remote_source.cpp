#include "remote/remote_source.h"

#include "remote/ftp_options.h"
#include "remote/place_editor_hook.h"
#include "remote/places.h"
#include "remote/remote_operations.h"
#include "resources/command_ids.h"

namespace {

// Slot ShowOptions: the options dialog; "Done" saves the options.
int ShowFtpOptions(DialogRequest* request) {
    if (!ftpOptionsDialogHook || ftpOptionsDialogHook(request) != 1) return 0;
    SaveFtpOptions();
    return 1;
}

}  // namespace

int BuildRemoteSource(FileSource* source) {
    ClearFileSource(source);
    // MoveFile to GetFileInfo, ReportError and GetErrorText: the server operations.
    FillRemoteOperationSlots(source);
    // The place keeps its folder in its record; the browser gets a copy.
    source->GetCurrentFolder = [] {
        const char16_t* folder = RemoteGetCurrentFolder();
        return std::u16string(folder ? folder : u"");
    };
    source->SetCurrentFolder = RemoteSetCurrentFolder;
    source->LoadPlaces = RemoteLoadPlaces;
    source->SavePlaces = RemoteSavePlaces;
    source->EditPlace = RemoteEditPlace;
    source->DeletePlace = RemoteDeletePlace;
    source->GetPlace = RemoteGetPlace;
    source->GetPlaceFilter = RemoteGetPlaceFilter;
    source->ShowOptions = ShowFtpOptions;
    source->LoadOptions = RemoteLoadOptions;

    source->capabilities = kRemoteCapabilities;
    source->menuBarId = kBarRemote;
    source->networkPrompt = 0;
    source->showFiles = 1;
    source->confirmMode = 0;
    source->titleInfo = 0;
    source->placeIndex = 0;

    RemoteLoadOptions();
    RemoteLoadPlaces();
    // POSIX sockets need no start-up.
    return 1;
}

void ShutdownRemoteSource() {
    // Deleting a place ends its browsing connection with an immediate quit.
    while (RemoteDeletePlace(0)) {
    }
    // No network connection to release, no socket layer to clean up.
}
