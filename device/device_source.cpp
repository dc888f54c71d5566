#include "device/device_source.h"

#include "device/current_folder.h"
#include "device/device_dialog_hooks.h"
#include "device/device_errors.h"
#include "device/device_file_ops.h"
#include "device/device_filters.h"
#include "device/device_options.h"
#include "resources/command_ids.h"

int BuildDeviceSource(FileSource* source) {
    SetDeviceSourceInstance(source);
    FileSource* s = DeviceSourceInstance();
    ClearFileSource(s);
    s->MoveFile = device::MoveFile;
    s->DeleteFile = device::DeleteFile;
    s->RemoveFolder = device::RemoveFolder;
    s->CopyFile = device::CopyFile;
    s->CopyFolder = device::CopyFolder;
    s->GetAttributes = device::GetAttributes;
    s->CreateFolder = device::CreateFolder;
    s->FindFirst = device::FindFirst;
    s->FindNext = device::FindNext;
    s->FindClose = device::FindClose;
    s->GetFileInfo = device::GetFileInfo;
    s->GetCurrentFolder = device::GetCurrentFolder;
    s->SetCurrentFolder = device::SetCurrentFolder;
    s->LoadPlaces = device::LoadPlaces;
    s->SavePlaces = device::SavePlaces;
    s->EditPlace = EditDeviceFilter;
    s->DeletePlace = device::DeletePlace;
    s->GetPlace = device::GetPlace;
    s->GetPlaceFilter = device::GetPlaceFilter;
    s->ShowOptions = ShowDeviceOptions;
    s->LoadOptions = device::LoadOptions;
    s->ReportError = device::ReportError;
    s->GetErrorText = device::GetErrorText;
    s->menuBarId = kBarDevice;
    s->showParent = 1;
    s->LoadOptions();
    s->LoadPlaces();
    return 1;
}
