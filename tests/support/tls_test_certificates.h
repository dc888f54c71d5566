#pragma once
// Certificates for TLS tests, made once per test program by the openssl tool in a temporary
// folder: a small test CA with a server certificate it signed, and two self-signed ones. Every
// server certificate names 127.0.0.1, ::1 and localhost.
#include <string>

struct TlsCertificatePair {
    std::string certificate;  // PEM file
    std::string key;          // PEM file (no pass phrase)
    std::string combined;     // certificate and key in one file (pure-ftpd takes that)
};

struct TlsTestCertificates {
    std::string authority;  // the test CA's certificate: trust it to verify caSigned
    TlsCertificatePair caSigned;
    TlsCertificatePair selfSigned;
    TlsCertificatePair otherSelfSigned;  // the same names, another key
    TlsCertificatePair wrongName;        // signed by the CA for elsewhere.invalid only
    std::string error;                   // empty when all were made
    bool ok() const { return error.empty(); }

    static const TlsTestCertificates& Get();
};
