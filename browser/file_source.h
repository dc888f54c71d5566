#pragma once
// The file-source contract: the operations, what the source can do, and the view state of one
// view. The core owns three for the whole run: Device, Remote and Queue, each with its
// soft-key bar (menuBarId).
#include <atomic>
#include <cstdint>
#include <string>

#include "browser/find_data.h"
#include "browser/source_result.h"

struct CancelToken;

using FindHandle = intptr_t;
constexpr FindHandle kInvalidFindHandle = -1;

// A folder copy tells of each item it has done (its paths as the queue names them, and
// whether it was copied), on the thread that runs the copy. The queue's worker hands one in
// and files the items in its Successful and Failed lists; null: nobody listens.
using FolderItemDone = void (*)(const char16_t* from, const char16_t* to, bool copied);

// What a source can do. The browser and the window ask these, never which source they hold.
// Each source sets its own; a source that sets none can do none of it.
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

// The view state of one view. The window thread is the only writer; the listing thread reads
// it, so the fields are atomics.
struct SourceViewState {
    std::atomic<uint32_t> capabilities{0};  // SourceCapability bits
    std::atomic<int32_t> menuBarId{0};
    std::atomic<int32_t> networkPrompt{0};
    std::atomic<uint32_t> showFiles{0};
    std::atomic<int32_t> confirmMode{0};
    std::atomic<uint32_t> titleInfo{0};
    std::atomic<int32_t> placeIndex{0};
    std::atomic<uint8_t> largeIcons{0};
    std::atomic<uint8_t> saveFolder{0};
    std::atomic<uint8_t> showParent{0};
    std::atomic<uint8_t> showExtensions{0};
    std::atomic<uint8_t> ascending{0};
    std::atomic<int32_t> sortKey{0};
};

// A file source: one member per operation. The file operations answer a SourceResult that
// carries the reason of a failure. What a source does not override answers as "nothing to do
// here": 0, kInvalidFindHandle, null or empty, with no reason.
class FileSource {
public:
    FileSource() : FileSource(ownView_) {}
    virtual ~FileSource() = default;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    virtual SourceResult MoveFile(const char16_t* existing, const char16_t* newPath);
    virtual SourceResult DeleteFile(const char16_t* path);
    virtual SourceResult RemoveFolder(const char16_t* path);
    virtual SourceResult CopyFile(const char16_t* source, const char16_t* destination, int flag);
    virtual SourceResult CopyFolder(const char16_t* source, const char16_t* destination, int flag,
                                    FolderItemDone itemDone);
    virtual SourceResult GetAttributes(const char16_t* path, int level, FindData* data);
    virtual SourceResult CreateFolder(const char16_t* path, void* reserved);
    virtual SourceResult FindFirst(const char16_t* pattern, FindData* data);
    virtual SourceResult FindNext(FindHandle handle, FindData* data);
    virtual SourceResult FindClose(FindHandle handle);
    virtual uintptr_t GetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                                  uint32_t infoSize, uint32_t flags);
    virtual std::u16string GetCurrentFolder();  // a copy: the owner may change it meanwhile
    virtual SourceResult SetCurrentFolder(const char16_t* path);
    // A source with places answers true here; then GetPlace names them, and the browser keeps
    // the view's place index on one of them.
    virtual bool HasPlaces() const;
    virtual int LoadPlaces();
    virtual int SavePlaces();
    virtual int EditPlace(int index);
    virtual int DeletePlace(int index);
    virtual const char16_t* GetPlace(int index);  // the record starts with its display name
    virtual const char16_t* GetPlaceFilter(int index);
    virtual int ShowOptions(DialogRequest* request);
    virtual int LoadOptions();
    // The error box for failure, the result of a failed operation of this source; answers the
    // box's result.
    virtual int ReportError(const SourceResult& failure, const char16_t* operation);
    // The one-line reason of failure for a placeholder row ("" when the source has none).
    virtual std::u16string GetErrorText(const SourceResult& failure);
    // A folder move where MoveFile moves files only (the queue's copy, then delete).
    virtual SourceResult MoveFolder(const char16_t* existing, const char16_t* newPath);
    // Lets go of what is done (the queue's finished operations).
    virtual int ClearFinished();
    // Retry: puts the failed operation of the row with rowPath back to work; 1 when it did, 0
    // when the row is none (only the Queue has such rows).
    virtual int RetryFailed(const char16_t* rowPath);
    // Cuts short a listing of this source that runs under listing: the token is cancelled, and
    // a source that waits on a server ends those waits at once.
    virtual void CancelListing(CancelToken& listing);

    // The view state, shared with every wrapper of this source.
    SourceViewState& View() const { return *view_; }

protected:
    // A wrapper shares the view state of the source it wraps: every view reads and writes
    // one set of fields, whichever of the two it holds.
    explicit FileSource(FileSource& sharesViewOf) : FileSource(*sharesViewOf.view_) {}

private:
    explicit FileSource(SourceViewState& view)
        : view_(&view),
          capabilities(view.capabilities),
          menuBarId(view.menuBarId),
          networkPrompt(view.networkPrompt),
          showFiles(view.showFiles),
          confirmMode(view.confirmMode),
          titleInfo(view.titleInfo),
          placeIndex(view.placeIndex),
          largeIcons(view.largeIcons),
          saveFolder(view.saveFolder),
          showParent(view.showParent),
          showExtensions(view.showExtensions),
          ascending(view.ascending),
          sortKey(view.sortKey) {}

    SourceViewState ownView_;
    SourceViewState* view_;

public:
    // The view state (see SourceViewState), by the names the browser and the window use.
    std::atomic<uint32_t>& capabilities;
    std::atomic<int32_t>& menuBarId;
    std::atomic<int32_t>& networkPrompt;
    std::atomic<uint32_t>& showFiles;
    std::atomic<int32_t>& confirmMode;
    std::atomic<uint32_t>& titleInfo;
    std::atomic<int32_t>& placeIndex;
    std::atomic<uint8_t>& largeIcons;
    std::atomic<uint8_t>& saveFolder;
    std::atomic<uint8_t>& showParent;
    std::atomic<uint8_t>& showExtensions;
    std::atomic<uint8_t>& ascending;
    std::atomic<int32_t>& sortKey;
};

// Whether source (may be null) can do all of capability.
inline bool SourceCan(const FileSource* source, uint32_t capability) {
    return source && (source->capabilities.load() & capability) == capability;
}

// The run's Device, Remote and Queue sources. Each source names itself here when it is made
// (a wrapper in place of what it wraps); a name whose source has gone names one that does
// nothing.
extern FileSource* deviceSource;
extern FileSource* remoteSource;
extern FileSource* queueSource;

// The source the browser drives; the view commands are its only writers.
extern std::atomic<FileSource*> currentSource;

// Every one of the names above that names old names replacement instead; a null replacement
// is the source that does nothing.
void ReplaceSource(const FileSource* old, FileSource* replacement);
inline void ForgetSource(const FileSource* source) {
    ReplaceSource(source, nullptr);
}
