#include "browser/file_source.h"

FileSource deviceSource{};
FileSource remoteSource{};
FileSource queueSource{};
std::atomic<FileSource*> currentSource{&deviceSource};

void ClearFileSource(FileSource* s) {
    s->MoveFile = nullptr;
    s->DeleteFile = nullptr;
    s->RemoveFolder = nullptr;
    s->CopyFile = nullptr;
    s->CopyFolder = nullptr;
    s->GetAttributes = nullptr;
    s->CreateFolder = nullptr;
    s->FindFirst = nullptr;
    s->FindNext = nullptr;
    s->FindClose = nullptr;
    s->GetFileInfo = nullptr;
    s->GetCurrentFolder = nullptr;
    s->SetCurrentFolder = nullptr;
    s->LoadPlaces = nullptr;
    s->SavePlaces = nullptr;
    s->EditPlace = nullptr;
    s->DeletePlace = nullptr;
    s->GetPlace = nullptr;
    s->GetPlaceFilter = nullptr;
    s->ShowOptions = nullptr;
    s->LoadOptions = nullptr;
    s->ReportError = nullptr;
    s->GetErrorText = nullptr;
    s->MoveFolder = nullptr;
    s->ClearFinished = nullptr;
    s->capabilities = 0;
    s->menuBarId = 0;
    s->networkPrompt = 0;
    s->showFiles = 0;
    s->confirmMode = 0;
    s->titleInfo = 0;
    s->placeIndex = 0;
    s->largeIcons = 0;
    s->saveFolder = 0;
    s->showParent = 0;
    s->showExtensions = 0;
    s->ascending = 0;
    s->sortKey = 0;
}
