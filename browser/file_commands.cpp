// New Folder, Delete and the folder-tree delete.
#include <string>

#include "browser/browser_commands.h"
#include "browser/command_internal.h"
#include "browser/confirmations.h"
#include "browser/recursive_delete.h"
#include "platform/ui_services.h"
#include "platform/wide_format.h"
#include "platform/wide_text.h"

namespace {

constexpr int kNewFolderAttempts = 32;

bool IsLink(FileSource* source, const char16_t* path) {
    FindData data{};
    return source->GetAttributes(path, 0, &data) && (data.attributes & kAttrReparsePoint);
}

void DeleteAsFile(FileSource* source, const char16_t* path) {
    if (source->DeleteFile(path))
        RequestListing(source);
    else
        ReportSourceError(source, u"Delete Error");
}

}  // namespace

void NewFolder(FileSource* source) {
    const std::u16string folder = CurrentFolderOf(source);
    std::u16string path;
    bool made = false;
    for (int attempt = 0; attempt < kNewFolderAttempts && !made; ++attempt) {
        char16_t name[40];
        if (attempt == 0)
            WideCopy(name, u"New Folder", 40);
        else
            FormatWide(name, 40, u"New Folder ({})", attempt);
        if (!JoinPath(folder, name, &path)) {
            ReportPathTooLong(source, u"New Folder Error");
            return;
        }
        made = source->CreateFolder(path.c_str(), nullptr);
    }
    if (!made) {
        ReportSourceError(source, u"New Folder Error");
        return;
    }
    // The user names the new folder at once.
    const int index = AddMadeRow(source, path, kKindFolder);
    if (index >= 0) {
        Ui().postCommand(kCmdRename);
    } else if (index == kNoAttributes) {
        // The folder exists but its attributes cannot be read (a server answers for a folder
        // with its contents): the next listing shows it, selected.
        SetRememberedPath(path.c_str());
        RequestListing(source);
    }
}

void DeleteEntry(FileSource* source, BrowserDialogs& dialogs) {
    EntryRow entry;
    if (!TakeFocusedEntryOrSay(dialogs, &entry)) return;
    const char16_t* path = entry.row.path.c_str();
    if (!ConfirmEntryDelete(source, path, entry.isFolder)) return;
    if (!entry.isFolder) {
        DeleteAsFile(source, path);
        return;
    }
    if (source->RemoveFolder(path)) {
        RequestListing(source);
    } else if (IsLink(source, path)) {
        // A link to a folder is listed as a folder; deleting it removes the link alone.
        DeleteAsFile(source, path);
    } else {
        Ui().postCommand(kCmdDeleteTree);  // taken to be not empty: ask first
    }
}

bool ConfirmTreeDelete(const char16_t* path) {
    const std::u16string question = FormattedWide(
        u"The folder '{}' is not empty, would you like to delete all files and folders?", path);
    return Ui().messageBox(question.c_str(), u"Confirm Delete", kBoxYesNo | kBoxIconQuestion) ==
           kAnswerYes;
}

void DeleteFolderTree(FileSource* source) {
    EntryRow entry;
    if (!TakeFocusedEntry(&entry) || !entry.isFolder) return;
    if (!ConfirmTreeDelete(entry.row.path.c_str())) return;
    if (DeleteFolderRecursively(source, entry.row.path.c_str()))
        RequestListing(source);
    else
        ReportSourceError(source, u"Delete Error");
}
