#include "browser/copy_name.h"

#include <set>
#include <string>

#include "browser/command_internal.h"
#include "platform/last_error.h"

namespace {

// Enough for any folder a person fills by hand; past it the paste says why it stopped.
constexpr int kMaxCandidates = 1000;

// The names the folder holds now. False when it cannot be listed for another reason than
// being empty.
bool NamesIn(FileSource* side, const std::u16string& folder, std::set<std::u16string>* names) {
    const std::u16string pattern = folder + u"*";
    FindData data{};
    const FindHandle handle = side->FindFirst(pattern.c_str(), &data);
    if (handle == kInvalidFindHandle) {
        const uint32_t error = GetLastErrorNumber();
        return error == kErrorNoMoreFiles || error == kErrorFileNotFound;
    }
    do {
        names->insert(data.name);
        data = FindData{};
    } while (side->FindNext(handle, &data));
    side->FindClose(handle);
    return true;
}

std::u16string Number(int n) {
    std::u16string text;
    for (char c : std::to_string(n)) text.push_back(static_cast<char16_t>(c));
    return text;
}

}  // namespace

std::u16string CopyCandidate(const std::u16string& name, bool isFolder, int n) {
    const std::u16string mark = n <= 1 ? u" (copy)" : u" (copy " + Number(n) + u")";
    const size_t dot = isFolder ? std::u16string::npos : name.rfind(u'.');
    if (dot == std::u16string::npos || dot == 0) return name + mark;
    return name.substr(0, dot) + mark + name.substr(dot);
}

bool FreeCopyPath(FileSource* side, const std::u16string& path, bool isFolder,
                  std::u16string* copy) {
    const size_t separator = path.find_last_of(u"\\/");
    if (separator == std::u16string::npos) return false;
    const std::u16string folder = path.substr(0, separator + 1);
    const std::u16string name = path.substr(separator + 1);
    std::set<std::u16string> names;
    if (!NamesIn(side, folder, &names)) return false;
    for (int n = 1; n <= kMaxCandidates; ++n) {
        const std::u16string candidate = CopyCandidate(name, isFolder, n);
        if (names.count(candidate)) continue;
        *copy = folder + candidate;
        if (!FitsPath(*copy)) {
            SetLastErrorNumber(kErrorFilenameTooLong);
            return false;
        }
        return true;
    }
    SetLastErrorNumber(kErrorAlreadyExists);
    return false;
}
