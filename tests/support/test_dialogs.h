/*
 * Puts optional function pointers in front of a dialog class, so that a test can answer a question
 * without a window. Each override calls its pointer when set and otherwise the version in Base.
 * The core tests share one such object through Dialogs(), so a pointer set by one test stays in
 * force until it is put back to nullptr.
 */
#pragma once
// A test's answers to the core's dialog questions. A slot the test sets answers; an empty slot
// answers as Base does (ProgramDialogs: no dialog; the app's dialogs: the real one).
#include "core/program_dialogs.h"

template <class Base>
struct SlotDialogs : Base {
    // These are plain function pointers, so a lambda fits only if it captures nothing; state it
    // needs must be static or global.
    void (*startRename)(int listIndex) = nullptr;  // set: the list edits labels in place
    void (*queuedNote)(const char16_t* text) = nullptr;
    int (*chooseUploadFile)(const char16_t* title, const char16_t* filter, uint32_t flags,
                            char16_t* buffer, int capacity) = nullptr;
    void (*properties)(const RowRecord* row) = nullptr;
    int (*filterEditor)(FilterEditorRecord* record) = nullptr;
    int (*deviceOptions)(FileSource& device, DialogRequest* request) = nullptr;
    int (*placeEditor)(PlaceEditorRecord* record, int isNew) = nullptr;
    int (*ftpOptions)(FileSource& remote, DialogRequest* request) = nullptr;

    // Setting startRename changes this answer too, so the caller's question and the call to
    // StartRename agree. With it empty, Base decides both.
    bool RenamesInPlace() override { return startRename || Base::RenamesInPlace(); }
    void StartRename(int listIndex) override {
        if (startRename)
            startRename(listIndex);
        else
            Base::StartRename(listIndex);
    }
    void QueuedNote(const char16_t* text) override {
        if (queuedNote)
            queuedNote(text);
        else
            Base::QueuedNote(text);
    }
    int ChooseUploadFile(const char16_t* title, const char16_t* filter, uint32_t flags,
                         char16_t* buffer, int capacity) override {
        return chooseUploadFile ? chooseUploadFile(title, filter, flags, buffer, capacity)
                                : Base::ChooseUploadFile(title, filter, flags, buffer, capacity);
    }
    void ShowProperties(const RowRecord& row) override {
        // The slot gets the address of the caller's row, so it is never null; copy the row to keep
        // it beyond the call.
        if (properties)
            properties(&row);
        else
            Base::ShowProperties(row);
    }
    int EditFilter(FilterEditorRecord* record) override {
        return filterEditor ? filterEditor(record) : Base::EditFilter(record);
    }
    int EditDeviceOptions(FileSource& device, DialogRequest* request) override {
        return deviceOptions ? deviceOptions(device, request)
                             : Base::EditDeviceOptions(device, request);
    }
    int EditPlace(PlaceEditorRecord* record, int isNew) override {
        return placeEditor ? placeEditor(record, isNew) : Base::EditPlace(record, isNew);
    }
    int EditFtpOptions(FileSource& remote, DialogRequest* request) override {
        return ftpOptions ? ftpOptions(remote, request) : Base::EditFtpOptions(remote, request);
    }
};

using TestDialogs = SlotDialogs<ProgramDialogs>;

// The set the core tests' sources and commands ask.
inline TestDialogs& Dialogs() {
    // An inline function's static is one object for the whole program, so sources and tests in
    // different translation units see the same slots.
    static TestDialogs dialogs;
    return dialogs;
}
