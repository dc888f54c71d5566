#pragma once
// TLS on FTP connections (explicit FTPS, RFC 4217): AUTH TLS on the control connection after the
// greeting, PBSZ 0 and PROT P after the login, and every data connection in TLS as well, resuming
// the control connection's session (servers such as vsftpd insist on that).
//
// The server's certificate is checked against the system's trust store (plus an optional file
// of the caller's) and the host name or address connected to. One that does not verify ends the
// connect with FtpTlsResult::CertificateUntrusted and the certificate's details, so that the
// caller can ask the user and connect again with that fingerprint accepted (once) or remembered
// (for the place). A remembered fingerprint that no longer matches is refused, never passed.
#include <string>

#include "ftp/ftp_channel.h"

// A place's security choice. Places saved without one take UseTlsIfOffered.
enum class FtpSecurity {
    UseTlsIfOffered,  // TLS where the server offers AUTH TLS, else plain FTP
    RequireTls,       // no connection without TLS
    PlainFtp,         // never TLS (insecure)
};

// How TLS went on the last ConnectToServer (and LoginToServer, which protects the data).
enum class FtpTlsResult {
    None,                  // nothing tried yet, or PlainFtp
    Encrypted,             // TLS on; the certificate verified or its fingerprint was trusted
    NotOffered,            // the server refused AUTH TLS: plain FTP (UseTlsIfOffered) or a
                           // failed connect (RequireTls)
    Failed,                // the TLS handshake or PBSZ/PROT failed; the connection is closed
    CertificateUntrusted,  // the certificate did not verify: ask, then connect again trusting
                           // GetFtpCertificate's fingerprint
    FingerprintChanged,    // the certificate did not verify and is not the one remembered:
                           // refused
};

// The server's certificate as the trust question shows it.
struct FtpCertificateInfo {
    std::string subject;            // RFC 2253 form, "CN=ftp.example,O=..."
    std::string issuer;             // the same form
    std::string notBefore;          // "2026-12-16 14:00:00 UTC"
    std::string notAfter;           // the same form
    std::string sha256Fingerprint;  // "AB:CD:...", 32 bytes in upper-case hex
    std::string problem;            // why it did not verify ("self-signed certificate", ...);
                                    // empty when it did
};

struct FtpTlsOptions {
    FtpSecurity security = FtpSecurity::UseTlsIfOffered;
    // A PEM file of certificates (a CA or the server's own) trusted besides the system's store;
    // empty: none.
    std::string trustFile;
    // SHA-256 fingerprint (the FtpCertificateInfo form; case and colons do not matter) that the
    // user accepted for this connect only.
    std::string acceptedFingerprint;
    // The fingerprint remembered for the place; a certificate that does not verify must have it.
    std::string rememberedFingerprint;
};

// Takes effect from the next ConnectToServer on the handle. A record never given options speaks
// plain FTP (callers choose; FtpTlsOptions{} is UseTlsIfOffered, the default for places).
void SetFtpTlsOptions(FtpChannel* handle, const FtpTlsOptions& options);
[[nodiscard]] FtpTlsResult GetFtpTlsResult(FtpChannel* handle);
// The control connection is open and encrypted (after a login, its data connections are too).
[[nodiscard]] bool IsFtpEncrypted(FtpChannel* handle);
// The certificate of the last TLS handshake on the handle; null when there was none.
[[nodiscard]] const FtpCertificateInfo* GetFtpCertificate(FtpChannel* handle);
// "AB:CD:..." upper case with colons, from any case with or without colons; empty when text is
// no SHA-256 fingerprint.
[[nodiscard]] std::string NormaliseFingerprint(const std::string& text);
