// The properties page's text: sizes, dates, folder totals and attribute tags.
#include "shared/properties.h"

#include <cstdio>
#include <ctime>
#include <iterator>

#include "browser/path_forms.h"
#include "browser/size_text.h"
#include "browser/split_path.h"
#include "platform/ui_services.h"
#include "platform/wide_format.h"
#include "platform/wide_text.h"

namespace {

constexpr size_t kTextUnits = 2048;  // the page's text buffer, terminator included
constexpr size_t kDateUnits = 260;

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// The separator a path already uses: a server path keeps its "/".
char16_t SeparatorOf(const std::u16string& path) {
    size_t last = path.find_last_of(u"\\/");
    return last != std::u16string::npos ? path[last] : u'\\';
}

std::u16string WithSeparator(std::u16string path, char16_t separator) {
    if (path.empty() || !IsSeparator(path.back())) path += separator;
    return path;
}

// Counts one folder; sizes are summed in 64 bits so a tree over 4 GiB is shown as it is, and
// the 32-bit fields of the tally keep its low half.
struct Sums {
    uint64_t size = 0;
    uint64_t allSize = 0;
};

int CountInto(FolderTally* tally, FileSource* source, Sums* sums) {
    char16_t separator = SeparatorOf(tally->path);
    std::u16string folder = WithSeparator(tally->path, separator);
    std::u16string pattern = folder + u"*.*";
    tally->folders = tally->files = tally->allFolders = tally->allFiles = 0;
    tally->size = tally->allSize = 0;
    *sums = Sums{};
    // A path the source cannot take cannot be enumerated; this also bounds the recursion.
    if (pattern.size() >= kPathLimitUnits) return 0;

    FindData data{};
    FindHandle handle = source->FindFirst(pattern.c_str(), &data);
    if (handle == kInvalidFindHandle) return 0;
    do {
        if (data.name == u"." || data.name == u".." || data.name.empty()) continue;
        if (data.attributes & kAttrFolder) {
            ++tally->folders;
            // A symbolic link is counted but never entered.
            if (data.attributes & kAttrReparsePoint) continue;
            FolderTally inner;
            inner.path = WithSeparator(folder + data.name, separator);
            Sums innerSums;
            CountInto(&inner, source, &innerSums);
            tally->allFolders += inner.allFolders;
            tally->allFiles += inner.allFiles;
            sums->allSize += innerSums.allSize;
        } else {
            ++tally->files;
            sums->size += (uint64_t(data.sizeHigh) << 32) | data.sizeLow;
        }
    } while (source->FindNext(handle, &data));
    source->FindClose(handle);
    tally->allFolders += tally->folders;
    tally->allFiles += tally->files;
    sums->allSize += sums->size;
    tally->size = uint32_t(sums->size);
    tally->allSize = uint32_t(sums->allSize);
    return 1;
}

// The rounded size and, once it is rounded, the exact count: "4.7 GiB (5,000,000,123 bytes)".
std::u16string SizeText(uint64_t bytes) {
    std::string text = ByteSizeText(bytes);
    if (bytes >= 1024) text += " (" + GroupedByteCount(bytes) + " bytes)";
    return std::u16string(text.begin(), text.end());
}

// The date in the user's form and the local time to the second.
std::u16string DateText(uint64_t fileTime) {
    char16_t text[kDateUnits];
    FormatFileDate(fileTime, text, std::size(text));
    std::u16string date = text;
    constexpr int64_t kUnixEpochSeconds = 11644473600LL;
    const time_t when = time_t(int64_t(fileTime / 10000000ULL) - kUnixEpochSeconds);
    struct tm local {};
    if (localtime_r(&when, &local)) {
        char clock[16];
        std::snprintf(clock, sizeof clock, " %02d:%02d:%02d", local.tm_hour, local.tm_min,
                      local.tm_sec);
        date.append(clock, clock + std::char_traits<char>::length(clock));
    }
    return date;
}

struct Tag {
    uint32_t bit;
    const char16_t* text;
};

const Tag kTags[] = {
    {0x20, u" ARC"},   {0x800, u" CMP"},     {0x10, u" DIR"},     {0x40, u" ENC"},
    {0x2, u" HIDDEN"}, {0x40, u" INROM"},    {0x80, u" NORMAL"},  {0x1, u" R/O"},
    {0x400, u" REP"},  {0x2000, u" ROMMOD"}, {0x1000, u" ROMST"}, {0x200, u" SPARSE"},
    {0x4, u" SYS"},    {0x100, u" TMP"},
};

}  // namespace

int FormatSize(uint32_t low, uint32_t high, char16_t* output, size_t capacity) {
    if (!output || capacity == 0) return 1;
    FormatWide(output, capacity, u"{}", ByteSizeText((uint64_t(high) << 32) | low).c_str());
    return 1;
}

void FormatFileDate(uint64_t fileTime, char16_t* output, size_t size) {
    if (!output || size == 0) return;
    // 100-ns units since 1601 to seconds since 1970.
    constexpr int64_t kUnixEpochSeconds = 11644473600LL;
    int64_t seconds = int64_t(fileTime / 10000000ULL) - kUnixEpochSeconds;
    time_t when = time_t(seconds);
    struct tm local {};
    int year = 0, month = 0, day = 0;
    if (localtime_r(&when, &local)) {
        year = local.tm_year + 1900;
        month = local.tm_mon + 1;
        day = local.tm_mday;
    }
    output[0] = 0;
    Ui().formatDate(year, month, day, output, size);
    output[size - 1] = 0;
}

int CountFolder(FolderTally* tally, FileSource* source) {
    if (!tally) return 0;
    Sums sums;
    FileSource* s = source;
    if (!s) {
        tally->folders = tally->files = tally->allFolders = tally->allFiles = 0;
        tally->size = tally->allSize = 0;
        return 0;
    }
    return CountInto(tally, s, &sums);
}

void AppendAttributeTags(uint32_t attributes, std::u16string* text) {
    for (const Tag& tag : kTags)
        if (attributes & tag.bit) *text += tag.text;
}

PropertiesContent BuildPropertiesContent(const char16_t* path, FileSource* source, bool countFolder,
                                         const ListedEntry* listed) {
    PropertiesContent content;
    FileSource* s = source;
    if (!path || !s) return content;

    FindData data{};
    const bool askSource = !listed || SourceCan(s, kSourceAttributesByPath);
    if (!askSource || !s->GetAttributes(path, 0, &data)) {
        data = FindData{};
        if (listed) {
            data.attributes = listed->attributes;
            data.sizeHigh = static_cast<uint32_t>(listed->size >> 32);
            data.sizeLow = static_cast<uint32_t>(listed->size);
            // A listing gives one time; it stands for all three.
            data.creationTime = data.lastAccessTime = data.lastWriteTime = listed->time;
        }
        // A listed file's size and time may be guesses (a LIST line); the source may know
        // better by the file's own path.
        if (listed && !(data.attributes & kAttrFolder) && SourceCan(s, kSourceFileFacts)) {
            FindData facts{};
            const int learned = s->GetAttributes(path, kAttributesFileFacts, &facts);
            if (learned & kFileFactSize) {
                data.sizeHigh = facts.sizeHigh;
                data.sizeLow = facts.sizeLow;
            }
            if (learned & kFileFactTime) {
                data.creationTime = facts.creationTime;
                data.lastAccessTime = facts.lastAccessTime;
                data.lastWriteTime = facts.lastWriteTime;
            }
        }
    }

    FileInfo info{};
    info.iconIndex = -1;
    // A folder is looked at as one, so it gets the folder's icon and type.
    const uint32_t given =
        (data.attributes & kAttrFolder) ? (data.attributes | kAttrFolderMarker) : data.attributes;
    if (!s->GetFileInfo(path, given, &info, kFileInfoSize, 0x4E00)) info.iconIndex = -1;
    content.iconIndex = info.iconIndex;

    const std::u16string extension = SplitPath(NormalizePath(path)).extension;

    // A file's size is shown whole, rounded and exact.
    std::u16string size = SizeText((uint64_t(data.sizeHigh) << 32) | data.sizeLow);
    std::u16string text = FormattedWide(u"Filename: {}.{}\rFile Type: {}\rFile Size: {}\r",
                                        info.displayName, extension, info.typeName, size);

    if (data.attributes & kAttrFolder) {
        content.isFolder = true;
        if (!countFolder) {
            content.text = text + u"\rDetermining Folder Size";
            return content;
        }
        FolderTally tally;
        tally.path = path;
        Sums sums;
        if (!CountInto(&tally, s, &sums)) sums = Sums{};
        char16_t counts[2][64];
        FormatWide(counts[0], std::size(counts[0]), u"{}, Files: {}", tally.folders, tally.files);
        FormatWide(counts[1], std::size(counts[1]), u"{}, Files: {}", tally.allFolders,
                   tally.allFiles);
        std::u16string direct = SizeText(sums.size);
        std::u16string all = SizeText(sums.allSize);
        text =
            FormattedWide(u"Folder: {}\rType: {}\rFolders: {} Size: {}\rAll Folders: {} Size: {}\r",
                          info.displayName, info.typeName, counts[0], direct, counts[1], all);
    }

    text += u"Created: " + DateText(data.creationTime) + u"\rAccessed: " +
            DateText(data.lastAccessTime) + u"\rModified: " + DateText(data.lastWriteTime) + u"\r";
    AppendAttributeTags(data.attributes, &text);
    if (text.size() >= kTextUnits) text.resize(kTextUnits - 1);
    content.text = std::move(text);
    return content;
}
