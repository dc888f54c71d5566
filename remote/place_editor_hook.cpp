#include "remote/place_editor_hook.h"

#include <iterator>

#include "platform/wide_format.h"
#include "platform/wide_text.h"
#include "remote/ftp_options.h"

void FillNewPlaceDefaults(PlaceEditorRecord* r) {
    const char16_t* host = TemplateHostName();
    FormatWide(r->connectionName, std::size(r->connectionName), u"My {} Connection", host);
    WideCopy(r->hostName, host, std::size(r->hostName));
    r->userName[0] = 0;
    r->password[0] = 0;
    WideCopy(r->startFolder, u"/", std::size(r->startFolder));
    WideCopy(r->currentFolder, u"/", std::size(r->currentFolder));
    r->port = 21;
    r->timeout = 30;  // seconds
    r->passiveMode = 1;
    r->rememberFolder = 1;
    r->autoReconnect = 1;
    r->security = 0;  // use TLS if the server offers it
}
