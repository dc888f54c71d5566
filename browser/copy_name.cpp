/*
 * Finds an unused name for a copy placed beside its original. The folder is listed once into a
 * set, then numbered candidates are tested against that set until one is free, so further attempts
 * cost no more calls to the source. Failures travel back as a SourceResult carrying the error.
 */
#include "browser/copy_name.h"

#include <set>
#include <string>

#include "browser/command_internal.h"

namespace {

// Enough for any folder a person fills by hand; past it the paste says why it stopped.
constexpr int kMaxCandidates = 1000;

// The names the folder holds now. Fails when it cannot be listed for another reason than
// being empty.
SourceResult NamesIn(FileSource* side, const std::u16string& folder,
                     std::set<std::u16string>* names) {
    const std::u16string pattern = folder + u"*";
    FindData data{};
    const SourceResult first = side->FindFirst(pattern.c_str(), &data);
    const FindHandle handle = first.value;
    if (handle == kInvalidFindHandle) {
        // An empty folder may be reported as an error; it counts as success with no names taken.
        if (first.error == kErrorNoMoreFiles || first.error == kErrorFileNotFound) return 1;
        SourceResult failed = first;
        // The value still holds the invalid handle; zero marks the failure while error keeps the
        // reason.
        failed.value = 0;
        return failed;
    }
    do {
        names->insert(data.name);
        data = FindData{};
    } while (side->FindNext(handle, &data));
    side->FindClose(handle);
    return 1;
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
    // A dot at position 0 is part of the name: ".profile" becomes ".profile (copy)", while
    // "a.tar.gz" with n 2 becomes "a.tar (copy 2).gz".
    if (dot == std::u16string::npos || dot == 0) return name + mark;
    return name.substr(0, dot) + mark + name.substr(dot);
}

SourceResult FreeCopyPath(FileSource* side, const std::u16string& path, bool isFolder,
                          std::u16string* copy) {
    const size_t separator = path.find_last_of(u"\\/");
    if (separator == std::u16string::npos) return 0;
    const std::u16string folder = path.substr(0, separator + 1);
    const std::u16string name = path.substr(separator + 1);
    std::set<std::u16string> names;
    if (SourceResult listed = NamesIn(side, folder, &names); !listed) return listed;
    for (int n = 1; n <= kMaxCandidates; ++n) {
        const std::u16string candidate = CopyCandidate(name, isFolder, n);
        if (names.count(candidate)) continue;
        *copy = folder + candidate;
        // Stops at once, since later candidates are no shorter.
        if (!FitsPath(*copy)) return PathTooLong();
        return 1;
    }
    return SourceResult::Failed(kErrorAlreadyExists);
}
