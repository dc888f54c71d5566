/*
 * Lets a test replace single file source operations while the rest keep their base behaviour. A
 * call arrives through the virtual interface, the override of that name looks at its slot, and
 * either the slot or the FileSource version produces the result, which is passed back unchanged.
 * The slots are independent of one another and are looked at again on each call, so a test can
 * change them between calls.
 */
#pragma once
// A source whose operations a test sets one at a time, as plain functions or lambdas; one that
// is not set answers as any source does for what it cannot do.
#include <functional>
#include <string>

#include "browser/file_source.h"

class SlotSource : public FileSource {
public:
    // A default-made std::function is empty and tests as false, so a fresh object forwards
    // everything to the base. Each signature repeats the parameters of the override with the same
    // name. The source itself is not passed, so a callable that needs it has to capture it.
    struct Slots {
        std::function<SourceResult(const char16_t*, const char16_t*)> MoveFile;
        std::function<SourceResult(const char16_t*)> DeleteFile;
        std::function<SourceResult(const char16_t*)> RemoveFolder;
        std::function<SourceResult(const char16_t*, const char16_t*, int)> CopyFile;
        // The callback is only handed on. A slot that copies several items must call it itself if
        // the test expects to hear about them.
        std::function<SourceResult(const char16_t*, const char16_t*, int, FolderItemDone)>
            CopyFolder;
        std::function<SourceResult(const char16_t*, int, FindData*)> GetAttributes;
        std::function<SourceResult(const char16_t*, void*)> CreateFolder;
        // The three search slots usually belong together: with only FindFirst set, the handle it
        // yields goes on to the base FindNext and FindClose, which know nothing of how the slot
        // made it.
        std::function<SourceResult(const char16_t*, FindData*)> FindFirst;
        std::function<SourceResult(FindHandle, FindData*)> FindNext;
        std::function<SourceResult(FindHandle)> FindClose;
        std::function<uintptr_t(const char16_t*, uint32_t, FileInfo*, uint32_t, uint32_t)>
            GetFileInfo;
        // Returned by value, so the callable may build the text on the spot, unlike the place
        // slots below.
        std::function<std::u16string()> GetCurrentFolder;
        std::function<SourceResult(const char16_t*)> SetCurrentFolder;
        std::function<int()> LoadPlaces;
        std::function<int()> SavePlaces;
        std::function<int(int)> EditPlace;
        std::function<int(int)> DeletePlace;
        // Returns a bare pointer, so the text must outlive the call: a literal or a captured
        // string that stays alive will do, but c_str() of a local string would dangle.
        std::function<const char16_t*(int)> GetPlace;
        std::function<const char16_t*(int)> GetPlaceFilter;
        std::function<int(DialogRequest*)> ShowOptions;
        std::function<int()> LoadOptions;
        std::function<int(const SourceResult&, const char16_t*)> ReportError;
        std::function<std::u16string(const SourceResult&)> GetErrorText;
        std::function<SourceResult(const char16_t*, const char16_t*)> MoveFolder;
        std::function<int()> ClearFinished;
    };
    // Assigning nullptr to a slot brings the base behaviour back. No lock guards the slots, so set
    // them before another thread uses the source.
    Slots slots;

    // The qualified FileSource:: call bypasses virtual dispatch. Without the qualifier the
    // empty-slot branch would call this same override again without end. The other overrides
    // follow the same pattern.
    SourceResult MoveFile(const char16_t* existing, const char16_t* newPath) override {
        return slots.MoveFile ? slots.MoveFile(existing, newPath)
                              : FileSource::MoveFile(existing, newPath);
    }
    SourceResult DeleteFile(const char16_t* path) override {
        return slots.DeleteFile ? slots.DeleteFile(path) : FileSource::DeleteFile(path);
    }
    SourceResult RemoveFolder(const char16_t* path) override {
        return slots.RemoveFolder ? slots.RemoveFolder(path) : FileSource::RemoveFolder(path);
    }
    SourceResult CopyFile(const char16_t* source, const char16_t* destination, int flag) override {
        return slots.CopyFile ? slots.CopyFile(source, destination, flag)
                              : FileSource::CopyFile(source, destination, flag);
    }
    SourceResult CopyFolder(const char16_t* source, const char16_t* destination, int flag,
                            FolderItemDone itemDone) override {
        return slots.CopyFolder ? slots.CopyFolder(source, destination, flag, itemDone)
                                : FileSource::CopyFolder(source, destination, flag, itemDone);
    }
    // The slot receives the caller's own data pointer, so it is the slot that must fill the record
    // in when it reports success.
    SourceResult GetAttributes(const char16_t* path, int level, FindData* data) override {
        return slots.GetAttributes ? slots.GetAttributes(path, level, data)
                                   : FileSource::GetAttributes(path, level, data);
    }
    SourceResult CreateFolder(const char16_t* path, void* reserved) override {
        return slots.CreateFolder ? slots.CreateFolder(path, reserved)
                                  : FileSource::CreateFolder(path, reserved);
    }
    SourceResult FindFirst(const char16_t* pattern, FindData* data) override {
        return slots.FindFirst ? slots.FindFirst(pattern, data)
                               : FileSource::FindFirst(pattern, data);
    }
    SourceResult FindNext(FindHandle handle, FindData* data) override {
        return slots.FindNext ? slots.FindNext(handle, data) : FileSource::FindNext(handle, data);
    }
    SourceResult FindClose(FindHandle handle) override {
        return slots.FindClose ? slots.FindClose(handle) : FileSource::FindClose(handle);
    }
    // infoSize travels with the pointer, letting a slot check how much room the caller gave before
    // it writes.
    uintptr_t GetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                          uint32_t infoSize, uint32_t flags) override {
        return slots.GetFileInfo ? slots.GetFileInfo(path, attributes, info, infoSize, flags)
                                 : FileSource::GetFileInfo(path, attributes, info, infoSize, flags);
    }
    std::u16string GetCurrentFolder() override {
        return slots.GetCurrentFolder ? slots.GetCurrentFolder() : FileSource::GetCurrentFolder();
    }
    SourceResult SetCurrentFolder(const char16_t* path) override {
        return slots.SetCurrentFolder ? slots.SetCurrentFolder(path)
                                      : FileSource::SetCurrentFolder(path);
    }
    int LoadPlaces() override {
        return slots.LoadPlaces ? slots.LoadPlaces() : FileSource::LoadPlaces();
    }
    int SavePlaces() override {
        return slots.SavePlaces ? slots.SavePlaces() : FileSource::SavePlaces();
    }
    // The index is not checked here; a slot sees whatever the caller passed, including negative or
    // too large values.
    int EditPlace(int index) override {
        return slots.EditPlace ? slots.EditPlace(index) : FileSource::EditPlace(index);
    }
    int DeletePlace(int index) override {
        return slots.DeletePlace ? slots.DeletePlace(index) : FileSource::DeletePlace(index);
    }
    const char16_t* GetPlace(int index) override {
        return slots.GetPlace ? slots.GetPlace(index) : FileSource::GetPlace(index);
    }
    const char16_t* GetPlaceFilter(int index) override {
        return slots.GetPlaceFilter ? slots.GetPlaceFilter(index)
                                    : FileSource::GetPlaceFilter(index);
    }
    int ShowOptions(DialogRequest* request) override {
        return slots.ShowOptions ? slots.ShowOptions(request) : FileSource::ShowOptions(request);
    }
    int LoadOptions() override {
        return slots.LoadOptions ? slots.LoadOptions() : FileSource::LoadOptions();
    }
    // The slot's number goes straight back to the caller as the outcome of the report, so a slot
    // that only records failures must still choose a value to return.
    int ReportError(const SourceResult& failure, const char16_t* operation) override {
        return slots.ReportError ? slots.ReportError(failure, operation)
                                 : FileSource::ReportError(failure, operation);
    }
    std::u16string GetErrorText(const SourceResult& failure) override {
        return slots.GetErrorText ? slots.GetErrorText(failure) : FileSource::GetErrorText(failure);
    }
    // Looks only at its own slot: with MoveFile set and MoveFolder empty, a folder move still goes
    // to the base version.
    SourceResult MoveFolder(const char16_t* existing, const char16_t* newPath) override {
        return slots.MoveFolder ? slots.MoveFolder(existing, newPath)
                                : FileSource::MoveFolder(existing, newPath);
    }
    int ClearFinished() override {
        return slots.ClearFinished ? slots.ClearFinished() : FileSource::ClearFinished();
    }
};
