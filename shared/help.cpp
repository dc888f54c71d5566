// Finding the help page and its anchors; the screen opens it.
#include "shared/help.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/app_paths.h"
#include "platform/text.h"

namespace {

struct TopicAnchor {
    int topic;
    const char16_t* anchor;
};

// The string table's anchor names, by topic number.
const TopicAnchor kAnchors[] = {
    {kHelpTopicMain, u"main"},
    {kHelpTopicOptions, u"options"},
    {kHelpTopicProperties, u"properties"},
    {kHelpTopicPlaceEditor, u"place"},
    {kHelpTopicFilterEditor, u"filter"},
    {kHelpTopicAdvancedPlace, u"advanced"},
};

std::mutex helpMutex;
std::string programPath;
HelpOpener opener = nullptr;

std::string ProgramPath() {
    {
        std::lock_guard<std::mutex> hold(helpMutex);
        if (!programPath.empty()) return programPath;
    }
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, size_t(n)) : std::string("brisvane");
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

const char16_t* HelpAnchor(int topic) {
    for (const TopicAnchor& entry : kAnchors)
        if (entry.topic == topic) return entry.anchor;
    return u"";
}

void SetHelpProgramPath(const std::string& path) {
    std::lock_guard<std::mutex> hold(helpMutex);
    programPath = path;
}

HelpLocation FindHelpPage(int topic) {
    HelpLocation where;
    where.anchor = NarrowFromWide(HelpAnchor(topic));

    std::string program = ProgramPath();
    size_t slash = program.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    // Only the file name's own extension goes; a dot in a folder name is not one.
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    name += ".htm";

    where.address = "file:" + name + "#" + where.anchor;
    // Beside the program (a build folder), then the data folder of an installed program
    // (share/brisvane beside its bin folder, wherever it was installed), then the configured
    // data folder and the system's.
    std::string data = DataFolder();
    if (!data.empty() && data.back() != '/') data += '/';
    // folder "/usr/local/bin/" gives the prefix "/usr/local/".
    std::string prefix = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : std::string();
    const size_t cut = prefix.find_last_of('/');
    prefix = cut == std::string::npos ? std::string() : prefix.substr(0, cut + 1);
    std::vector<std::string> candidates = {folder + name};
    if (!prefix.empty()) candidates.push_back(prefix + "share/brisvane/" + name);
    if (!data.empty()) candidates.push_back(data + name);
    candidates.push_back("/usr/share/brisvane/" + name);
    where.pagePath = candidates.back();
    for (const std::string& candidate : candidates) {
        if (FileExists(candidate)) {
            where.pagePath = candidate;
            where.found = true;
            break;
        }
    }
    return where;
}

void SetHelpOpener(HelpOpener newOpener) {
    std::lock_guard<std::mutex> hold(helpMutex);
    opener = newOpener;
}

void ShowHelp(void* window, int topic) {
    HelpOpener open;
    {
        std::lock_guard<std::mutex> hold(helpMutex);
        open = opener;
    }
    if (open) open(window, FindHelpPage(topic));
}
