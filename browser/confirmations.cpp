/*
 * Decides whether a delete or an overwrite needs the user's consent and, if so, asks for it. Each
 * confirm function first checks the confirmation mode held by the source, and an answer of true
 * means the command may go on, whether the user agreed or no question was due. For overwrites the
 * mode check comes before the search for an existing entry, which may need a folder listing.
 */
#include "browser/confirmations.h"

#include <string>

#include "browser/file_source.h"
#include "platform/ui_services.h"
#include "platform/wide_format.h"

namespace {

bool Ask(const char16_t* text, const char16_t* caption) {
    return Ui().messageBox(text, caption, kBoxYesNo | kBoxIconQuestion) == kAnswerYes;
}

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// A null source asks nothing, so callers may pass a side that is absent.
bool Asks(FileSource* source, ConfirmCase what) {
    return source && ConfirmModeAsks(source->confirmMode.load(), what);
}

}  // namespace

bool EntryExists(FileSource* side, const char16_t* path) {
    FindData data{};
    if (side->GetAttributes(path, 0, &data)) return true;
    // Where attributes can be had by path, the failed query settles it; other sides go on to the
    // listing.
    if (SourceCan(side, kSourceAttributesByPath)) return false;
    const std::u16string whole(path);
    size_t cut = whole.size();
    while (cut > 0 && !IsSeparator(whole[cut - 1])) --cut;
    if (cut == 0 || cut == whole.size()) return false;
    const std::u16string name = whole.substr(cut);
    const std::u16string pattern = whole.substr(0, cut) + u"*";
    const FindHandle handle = side->FindFirst(pattern.c_str(), &data);
    if (handle == kInvalidFindHandle) return false;
    bool found = false;
    do {
        found = name == data.name;
    } while (!found && side->FindNext(handle, &data));
    side->FindClose(handle);
    return found;
}

bool ConfirmModeAsks(int32_t mode, ConfirmCase what) {
    switch (mode) {
        case 1:
            return true;
        case 2:
            return what != ConfirmCase::Overwrite;
        case 3:
            return what == ConfirmCase::Overwrite;
        case 4:
            return what == ConfirmCase::DeleteFile;
        case 5:
            return what == ConfirmCase::DeleteFolder;
        default:
            return false;
    }
}

bool ConfirmEntryDelete(FileSource* source, const char16_t* path, bool isFolder) {
    if (!Asks(source, isFolder ? ConfirmCase::DeleteFolder : ConfirmCase::DeleteFile)) return true;
    // The whole path, however deep: the user must see what goes.
    const std::u16string question =
        isFolder ? FormattedWide(u"Are you sure you want to delete the folder '{}'?", path)
                 : FormattedWide(u"Are you sure you want to delete '{}'?", path);
    return Ask(question.c_str(), u"Confirm Delete");
}

bool ConfirmOverwrite(FileSource* from, FileSource* to, const char16_t* destination,
                      bool isFolder) {
    // One side wanting the question is enough, so a mode of 0 on one side does not silence the
    // other.
    if (!Asks(from, ConfirmCase::Overwrite) && !Asks(to, ConfirmCase::Overwrite)) return true;
    // Only asked when the mode wants it: for a server this costs a round trip.
    if (!to || !EntryExists(to, destination)) return true;
    const std::u16string question =
        isFolder
            ? FormattedWide(
                  u"The folder '{}' already exists. Files in it with the same names "
                  u"will be replaced. Would you like to go on?",
                  destination)
            : FormattedWide(u"'{}' already exists. Would you like to replace it?", destination);
    // The Replace button answers as kAnswerYes; any other answer stops the copy.
    return Ui().messageBox(question.c_str(), u"Confirm Overwrite",
                           kBoxReplaceCancel | kBoxIconQuestion) == kAnswerYes;
}
