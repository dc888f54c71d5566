#include "remote/place_credentials.h"

#include <algorithm>
#include <string>

#include "platform/settings_store.h"
#include "platform/text.h"

// Beside the places' own key, whose values stay the records alone.
const char16_t kUnsettledCredentialsKey[] = u"\\Software\\Tavrix\\Ftp\\2.0\\Unsettled Passwords\\";

namespace {

constexpr const char16_t* kKeysValue = u"Keys";

bool Contains(const std::vector<CredentialKey>& keys, const CredentialKey& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A list of strings: connection name, host, port and user of each key, then an empty string.
std::u16string Serialize(const std::vector<CredentialKey>& keys) {
    std::u16string text;
    for (const auto& k : keys) {
        for (const std::u16string& field :
             {k.connectionName, k.hostName, WideFromNarrow(std::to_string(k.port)), k.userName}) {
            text += field;
            text += u'\0';
        }
    }
    text += u'\0';
    return text;
}

std::vector<CredentialKey> Parse(const std::u16string& text) {
    std::vector<std::u16string> fields;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\0') continue;
        fields.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    std::vector<CredentialKey> keys;
    for (size_t i = 0; i + 3 < fields.size(); i += 4) {
        std::string port = NarrowFromWide(fields[i + 2]);
        if (port.empty() || port.size() > 10 ||
            port.find_first_not_of("0123456789") != std::string::npos)
            continue;
        keys.push_back(
            {fields[i], fields[i + 1], static_cast<uint32_t>(std::stoul(port)), fields[i + 3]});
    }
    return keys;
}

std::vector<CredentialKey> ReadNoted() {
    std::vector<CredentialKey> keys;
    StoreKey key = StoreOpenKey(kUnsettledCredentialsKey);
    if (!key) return keys;
    uint32_t type = 0, size = 0;
    if (StoreQueryValue(key, kKeysValue, &type, nullptr, &size) && size >= 2) {
        std::u16string text(size / 2, u'\0');
        if (StoreQueryValue(key, kKeysValue, &type, text.data(), &size)) keys = Parse(text);
    }
    return keys;
}

// True when the store holds keys as the note.
bool WriteNoted(const std::vector<CredentialKey>& keys) {
    if (keys.empty()) {
        // No value left is what is wanted; a delete that finds none fails and is fine too.
        if (StoreKey key = StoreOpenKey(kUnsettledCredentialsKey))
            (void)StoreDeleteValue(key, kKeysValue);
        return true;
    }
    StoreKey key = StoreCreateKey(kUnsettledCredentialsKey, 0, nullptr);
    if (!key) return false;
    std::u16string text = Serialize(keys);
    return StoreSetValue(key, kKeysValue, kStoreMultiString, text.data(),
                         static_cast<uint32_t>(text.size() * sizeof(char16_t)));
}

}  // namespace

bool NoteUnsettledCredentials(const std::vector<CredentialKey>& keys) {
    std::vector<CredentialKey> noted = ReadNoted();
    size_t before = noted.size();
    for (const auto& key : keys)
        if (!Contains(noted, key)) noted.push_back(key);
    return noted.size() == before || WriteNoted(noted);
}

void SettleCredentials(const std::vector<CredentialKey>& used) {
    std::vector<CredentialKey> noted = ReadNoted();
    if (noted.empty()) return;
    std::vector<CredentialKey> left;
    for (const auto& key : noted)
        if (!Contains(used, key) && !ForgetCredential(key)) left.push_back(key);
    // A note that cannot be shortened stays as it was: its keys are settled again next time.
    (void)WriteNoted(left);
}
