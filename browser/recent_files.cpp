#include "browser/recent_files.h"

#include <cstring>
#include <vector>

#include "platform/settings_store.h"
#include "platform/wide_text.h"

namespace {

// The strings of a stored multi-string, up to its first empty string. A value of another
// type, or one that ends without its terminators, gives what can be read of it.
std::vector<std::u16string> StoredStrings(const StoreKey& key) {
    std::vector<std::u16string> strings;
    uint32_t type = 0;
    uint32_t size = 0;
    if (!StoreQueryValue(key, kRecentFilesValue, &type, nullptr, &size) || size == 0)
        return strings;
    std::vector<char> bytes(size);
    if (!StoreQueryValue(key, kRecentFilesValue, &type, bytes.data(), &size)) return strings;
    if (type != kStoreMultiString) return strings;
    std::vector<char16_t> units(size / sizeof(char16_t));
    if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * sizeof(char16_t));
    std::u16string current;
    for (char16_t unit : units) {
        if (unit != 0) {
            current.push_back(unit);
            continue;
        }
        if (current.empty()) return strings;  // the list's end
        strings.push_back(std::move(current));
        current.clear();
    }
    if (!current.empty()) strings.push_back(std::move(current));
    return strings;
}

}  // namespace

bool AddRecentFile(const char16_t* path) {
    if (!path || !path[0]) return false;
    StoreKey key = StoreCreateKey(kRecentFilesKey, kStoreVolatile, nullptr);
    if (!key) return false;
    std::u16string value(path, WideLength(path));
    value.push_back(0);
    for (const std::u16string& earlier : StoredStrings(key)) {
        value += earlier;
        value.push_back(0);
    }
    value.push_back(0);
    const bool written = StoreSetValue(key, kRecentFilesValue, kStoreMultiString, value.data(),
                                       static_cast<uint32_t>(value.size() * sizeof(char16_t)));
    return written;
}
