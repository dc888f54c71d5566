/*
 * Keeps the program's fixed texts as pairs of number and UTF-16 literal, and looks a text up by
 * its number. The result points at the literal itself, so it stays valid for the whole run and
 * must not be freed or changed.
 */
#include "resources/resource_tables.h"

namespace {

struct StringEntry {
    int id;
    const char16_t* text;
};

// Markers such as %1 are handed out as they stand; filling them in is left to the code that loads
// the text. Rows may stand in any order, but a number entered twice would only ever give its first
// text.
const StringEntry strings[] = {
    {kStringTitle, u"Ftp Brisvane"},
    {kStringClassName, u"FTP_BRISVANE"},
    {kStringHelp, u"Help"},
    {kStringPlaceSpinner, u"Select a Filter"},
    // The Select page's caption and left key.
    {kStringExpand, u"Expand"},
    {kStringSelect, u"Select"},
    {kStringUpFolder, u"Up Folder"},
    {kStringSecurityLabel, u"Security:"},
    {kStringSecurityTlsIfOffered, u"Use TLS if the server offers it"},
    {kStringSecurityRequireTls, u"Require TLS"},
    {kStringSecurityPlainFtp, u"Plain FTP (insecure)"},
    {kStringMarkEncrypted, u"\U0001F512 "},
    {kStringMarkInsecure, u"(insecure) "},
    {kStringCertificateCaption, u"Certificate Check"},
    {kStringCertificateIntro,
     u"The server of '%1' (%2) sent a certificate that could not be verified: %3.\n\n"
     u"Connect only if you know that this is the server's certificate, for example by its "
     u"fingerprint."},
    {kStringCertificateSubject, u"Issued to:"},
    {kStringCertificateIssuer, u"Issued by:"},
    {kStringCertificateValidFrom, u"Valid from:"},
    {kStringCertificateValidUntil, u"Valid until:"},
    {kStringCertificateFingerprint, u"SHA-256 fingerprint:"},
    {kStringTrustOnce, u"Accept Once"},
    {kStringTrustAlways, u"Always for This Place"},
    {kStringTrustCancel, u"Cancel"},
    {kStringPasswordCaption, u"Password"},
    {kStringPasswordIntro,
     u"No password is stored for %1 on %2 ('%3'). Enter it to log in; nothing is sent until "
     u"you do."},
    {kStringPasswordLabel, u"Password:"},
    {kStringPasswordRemember, u"Remember"},
};

}  // namespace

// A number without a row gives null, not an empty text.
const char16_t* LoadResourceString(int id) {
    for (const StringEntry& entry : strings)
        if (entry.id == id) return entry.text;
    return nullptr;
}
