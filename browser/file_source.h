#pragma once
// The file-source contract: a table of operations, what the source can do, and the view state
// of one view. Three instances live for the whole run: Device, Remote and Queue, each with its
// soft-key bar (menuBarId).
#include <atomic>
#include <cstdint>
#include <string>

#include "browser/find_data.h"

using FindHandle = intptr_t;
constexpr FindHandle kInvalidFindHandle = -1;

// A folder copy tells of each item it has done (its paths as the queue names them, and
// whether it was copied), on the thread that runs the copy. The queue's worker hands one in
// and files the items in its Successful and Failed lists; null: nobody listens.
using FolderItemDone = void (*)(const char16_t* from, const char16_t* to, bool copied);

// What a source can do. The browser and the window ask these, never which source they hold.
// The builders set them; a cleared table can do none of it.
enum SourceCapability : uint32_t {
    // Its paths name files on this computer: Open starts the program set up for a file, links
    // to them can be made (Paste Shortcut), the queue knows them by the device marker, copies
    // between two of its folders need no queue, and its context menu is the File menu.
    kSourceOnDevice = 0x1,
    kSourceMakesFolders = 0x2,   // New Folder
    kSourceDeletes = 0x4,        // Delete and Delete Tree
    kSourceRenames = 0x8,        // rename in place
    kSourceClipboard = 0x10,     // Cut and Copy take its rows; Paste puts entries into it
    kSourceSendsToQueue = 0x20,  // Copy To and Move To queue its rows for the other side
    // GetAttributes answers for every entry by its own path (a server answers for folders
    // only, and then with their first entry).
    kSourceAttributesByPath = 0x40,
    kSourceMoveKeepsTaken = 0x80,   // its MoveFile never replaces an entry (else asked first)
    kSourceRowsArePaths = 0x100,    // the entries' names are whole paths (queued destinations)
    kSourceKeepsOrder = 0x200,      // "no sort" shows its own order (others sort by name)
    kSourceDetailsColumns = 0x400,  // the list may show details columns
    // Its rows change without a command (the queue's worker): its view lists again when they
    // did.
    kSourceChangesByItself = 0x800,
    // It lists nothing without a place: with none, its view offers to make the first.
    kSourceNeedsPlace = 0x1000,
    // GetAttributes at level kAttributesFileFacts answers a file's exact size and time by its
    // own path where its listing could only guess at them.
    kSourceFileFacts = 0x2000,
};

// GetAttributes level of kSourceFileFacts: the answer is the kFileFact* bits of what was
// learned (0: nothing better than the listing); only those fields of the data are set.
constexpr int kAttributesFileFacts = 1;
constexpr int kFileFactSize = 1;
constexpr int kFileFactTime = 2;

struct FileSource {
    // The operations. An empty slot means there is nothing to do.
    int (*MoveFile)(const char16_t* existing, const char16_t* newPath);
    int (*DeleteFile)(const char16_t* path);
    int (*RemoveFolder)(const char16_t* path);
    int (*CopyFile)(const char16_t* source, const char16_t* destination, int flag);
    int (*CopyFolder)(const char16_t* source, const char16_t* destination, int flag,
                      FolderItemDone itemDone);
    int (*GetAttributes)(const char16_t* path, int level, FindData* data);
    int (*CreateFolder)(const char16_t* path, void* reserved);
    FindHandle (*FindFirst)(const char16_t* pattern, FindData* data);
    int (*FindNext)(FindHandle handle, FindData* data);
    int (*FindClose)(FindHandle handle);
    uintptr_t (*GetFileInfo)(const char16_t* path, uint32_t attributes, FileInfo* info,
                             uint32_t infoSize, uint32_t flags);
    std::u16string (*GetCurrentFolder)();  // a copy: the owner may change it meanwhile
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
    // A folder move where MoveFile moves files only (the queue's copy, then delete).
    int (*MoveFolder)(const char16_t* existing, const char16_t* newPath);
    // Lets go of what is done (the queue's finished operations).
    int (*ClearFinished)();

    std::atomic<uint32_t> capabilities;  // SourceCapability bits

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

// Whether source (may be null) can do all of capability.
inline bool SourceCan(const FileSource* source, uint32_t capability) {
    return source && (source->capabilities.load() & capability) == capability;
}

// Clears every slot and state field (the builders' "zero all of it").
void ClearFileSource(FileSource* source);

extern FileSource deviceSource;
extern FileSource remoteSource;
extern FileSource queueSource;

// The source the browser drives; the view commands are its only writers.
extern std::atomic<FileSource*> currentSource;
