// Copy To and Move To (always through the queue), Put From Device.
#include <string>

#include "browser/browser_commands.h"
#include "browser/command_internal.h"
#include "browser/confirmations.h"
#include "browser/path_forms.h"
#include "platform/ui_services.h"
#include "platform/wide_text.h"

namespace {

constexpr uint32_t kPathAndFileMustExist = 0x1800;

void NoteQueued(BrowserDialogs& dialogs, bool move, const std::u16string& name) {
    const std::u16string text = (move ? u"Move queued: " : u"Copy queued: ") + name;
    dialogs.QueuedNote(text.c_str());
}

// Whether the folder holds any entry (an unreadable folder counts as empty: its delete
// then fails and says why).
bool FolderHasEntries(FileSource* source, const char16_t* folder) {
    std::u16string pattern(folder);
    while (!pattern.empty() && IsPathSeparator(pattern.back())) pattern.pop_back();
    pattern += u"\\*";
    if (!FitsPath(pattern)) return false;
    FindData data{};
    const FindHandle handle = source->FindFirst(pattern.c_str(), &data);
    if (handle == kInvalidFindHandle) return false;
    source->FindClose(handle);
    return true;
}

}  // namespace

// The row's path is normalised; its last component keeps its name and extension as they are
// (a name ending in "." keeps the dot, so "a." never becomes "a"). From the Device view the
// source is the device-marked path and the destination lies in the Remote source's folder;
// from the Remote view the other way round.
void CopyToOtherSide(CommandMemory& memory, FileSource* source, bool move,
                     BrowserDialogs& dialogs) {
    if (!SourceCan(source, kSourceSendsToQueue)) return;
    EntryRow entry;
    if (!TakeFocusedEntryOrSay(memory, dialogs, &entry)) return;
    const std::u16string path = NormalizePath(entry.row.path);
    const std::u16string name = LastComponent(path);
    std::u16string from, to, target;  // target: the destination as its side names it
    const bool fromDevice = SourceCan(source, kSourceOnDevice);
    FileSource* side = fromDevice ? remoteSource : deviceSource;
    if (fromDevice) {
        from = kDeviceMarker + path;
        const std::u16string folder = CurrentFolderOf(remoteSource);
        if (folder.empty() || !JoinPath(folder, name, &to)) {
            ErrorBeep();
            return;
        }
        target = to;
    } else {
        from = path;
        std::u16string local;
        if (!JoinPath(CurrentFolderOf(deviceSource), name, &local) || local.empty() ||
            !IsPathSeparator(local[0])) {
            ErrorBeep();
            return;
        }
        to = kDeviceMarker + local;
        target = local;
    }
    if (name.empty() || !FitsPath(from) || !FitsPath(to)) {
        ErrorBeep();
        return;
    }
    if (!ConfirmOverwrite(source, side, target.c_str(), entry.isFolder)) return;
    if (!move) {
        if (QueueCopy(entry.isFolder, from, to)) NoteQueued(dialogs, false, name);
        return;
    }
    // The delete that ends the move asks nothing when it runs, so a folder with contents is
    // confirmed now; No cancels the whole move.
    if (entry.isFolder && FolderHasEntries(source, entry.row.path.c_str()) &&
        !ConfirmTreeDelete(entry.row.path.c_str()))
        return;
    if (QueueMove(entry.isFolder, from, to)) NoteQueued(dialogs, true, name);
}

int BrowserDialogs::ChooseUploadFile(const char16_t* title, const char16_t*, uint32_t,
                                     char16_t* buffer, int capacity) {
    return Ui().chooseDeviceFile(title, buffer, capacity);
}

void PutFromDevice(FileSource* source, BrowserDialogs& dialogs) {
    // Room for any path the host can name.
    std::u16string chosen(kDeviceMarkerLength + kPathLimitUnits, u'\0');
    chosen.replace(0, kDeviceMarkerLength, kDeviceMarker);
    char16_t* buffer = chosen.data() + kDeviceMarkerLength;
    const int capacity = static_cast<int>(kPathLimitUnits);
    const int answer = dialogs.ChooseUploadFile(u"Select file to Upload", u"Any File",
                                                kPathAndFileMustExist, buffer, capacity);
    if (answer != 1 || buffer[0] == 0) return;
    chosen.resize(kDeviceMarkerLength + WideLength(buffer));
    const std::u16string from = NormalizePath(chosen);
    std::u16string to;
    if (!JoinPath(CurrentFolderOf(source), LastComponent(from), &to)) {
        ErrorBeep();
        return;
    }
    if (!ConfirmOverwrite(deviceSource, source, to.c_str(), false)) return;
    if (QueueCopy(false, from, to)) NoteQueued(dialogs, false, LastComponent(from));
}
