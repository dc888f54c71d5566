#pragma once
// The file-source contract: a table of 23 operations followed by the view state of one view.
// Three instances live for the whole run: Device, Remote and Queue, each with its soft-key bar (menuBarId).
#include <atomic>
#include <cstdint>

#include "browser/find_data.h"

using FindHandle = intptr_t;
constexpr FindHandle kInvalidFindHandle = -1;

struct FileSource {
    // 1-23: the operations, in slot order. An empty slot means there is nothing to do.
    int (*MoveFile)(const char16_t* existing, const char16_t* newPath);
    int (*DeleteFile)(const char16_t* path);
    int (*RemoveFolder)(const char16_t* path);
    int (*CopyFile)(const char16_t* source, const char16_t* destination, int flag);
    int (*CopyFolder)(const char16_t* source, const char16_t* destination, int flag);
    int (*GetAttributes)(const char16_t* path, int level, FindData* data);
    int (*CreateFolder)(const char16_t* path, void* reserved);
    FindHandle (*FindFirst)(const char16_t* pattern, FindData* data);
    int (*FindNext)(FindHandle handle, FindData* data);
    int (*FindClose)(FindHandle handle);
    uintptr_t (*GetFileInfo)(const char16_t* path, uint32_t attributes, FileInfo* info,
                             uint32_t infoSize, uint32_t flags);
    char16_t* (*GetCurrentFolder)();
    int (*SetCurrentFolder)(const char16_t* path);
    int (*LoadPlaces)();
    int (*SavePlaces)();
    int (*EditPlace)(int index);
    int (*DeletePlace)(int index);
    const char16_t* (*GetPlace)(int index);  // the record starts with its display name
    const char16_t* (*GetPlaceFilter)(int index);
    int (*ShowOptions)(DialogRequest* request);
    int (*LoadOptions)();
    int (*ReportError)(int reserved, const char16_t* operation);
    const char16_t* (*GetErrorText)();

    // View state. The window thread is the only writer; the listing thread reads it, so the
    // fields are atomics.
    std::atomic<int32_t> menuBarId;
    std::atomic<int32_t> networkPrompt;
    std::atomic<uint32_t> showFiles;
    std::atomic<int32_t> confirmMode;
    std::atomic<uint32_t> titleInfo;
    std::atomic<int32_t> placeIndex;
    std::atomic<uint8_t> largeIcons;
    std::atomic<uint8_t> saveFolder;
    std::atomic<uint8_t> showParent;
    std::atomic<uint8_t> showExtensions;
    std::atomic<uint8_t> ascending;
    std::atomic<int32_t> sortKey;
};

// Clears every slot and state field (the builders' "zero all of it").
void ClearFileSource(FileSource* source);

extern FileSource deviceSource;
extern FileSource remoteSource;
extern FileSource queueSource;

// The source the browser drives; the view commands are its only writers.
extern std::atomic<FileSource*> currentSource;
