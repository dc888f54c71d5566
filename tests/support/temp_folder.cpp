/*
 * Gives a test a private folder with a unique name, helpers to fill and read it, and removal of
 * the whole tree on destruction. Paths handed out are plain strings and stop being valid with the
 * object.
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempFolder::TempFolder() : TempFolder(fs::temp_directory_path()) {}

TempFolder::TempFolder(const std::string& base) {
    std::string pattern = (fs::path(base) / "brisvane-test-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place. After a failure, such as a missing base,
    // the pattern is rebuilt under the system's temporary folder.
    if (!mkdtemp(pattern.data())) {
        pattern = fs::temp_directory_path() / "brisvane-test-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable before removing.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // is_directory follows links, so links are skipped to keep permissions outside the tree
        // unchanged. A folder is opened up before the next increment descends into it.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

std::string TempFolder::WriteFile(const std::string& relative, const std::string& content) const {
    fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
    return p;
}

std::string TempFolder::MakeFolder(const std::string& relative) const {
    fs::path p = fs::path(path_) / relative;
    fs::create_directories(p);
    return p;
}

std::string TempFolder::ReadFile(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
