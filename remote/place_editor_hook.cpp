/*
 * Fills the editor's record for a new place from the template host and fixed values, and wipes the
 * password it held.
 */
#include "remote/place_editor_hook.h"

#include <iterator>
#include <string_view>

#include "platform/wide_format.h"
#include "platform/wide_text.h"
#include "remote/ftp_options.h"

void FillNewPlaceDefaults(PlaceEditorRecord* r) {
    const char16_t* host = TemplateHostName();
    char16_t name[kPlaceEditorNameLimit + 1];
    FormatWide(name, std::size(name), u"My {} Connection", host);
    r->connectionName = name;
    r->hostName = std::u16string_view(host).substr(0, kPlaceEditorHostLimit);
    r->userName.clear();
    WipeEditorPassword(r);
    r->startFolder = u"/";
    r->currentFolder = u"/";
    r->port = 21;
    r->timeout = 30;  // seconds
    r->passiveMode = 1;
    r->rememberFolder = 1;
    r->autoReconnect = 1;
    r->security = 0;  // use TLS if the server offers it
}

void WipeEditorPassword(PlaceEditorRecord* record) {
    // Volatile keeps the compiler from dropping these writes as dead stores. They must come before
    // clear(), after which size() is 0 and nothing would be overwritten.
    volatile char16_t* units = record->password.data();
    for (size_t i = 0; i < record->password.size(); ++i) units[i] = 0;
    record->password.clear();
}
