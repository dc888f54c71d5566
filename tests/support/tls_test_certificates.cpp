/*
 * Makes the certificates for TLS tests by running the openssl program: one test authority, two
 * certificates signed by it and two self-signed ones. The first call to Get creates them all in a
 * temporary folder, and later calls return the same set. Failures do not throw; the first message
 * is kept in the set's error text, which a test should look at before using the paths.
 */
#include "tests/support/tls_test_certificates.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/ftp_server_launch.h"
#include "tests/support/temp_folder.h"

namespace {

const char kOpenssl[] = "/usr/bin/openssl";
// Names the loopback host in both address forms and by name, so a client may connect by any of
// them and still find a match.
const char kNames[] = "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost";

bool Run(const std::vector<std::string>& argv, const std::string& log, std::string* error) {
    bool ok = false;
    (void)ftp_test_detail::RunCapture(argv, log, &ok);
    // Only the first failure is kept, since later ones are often just its consequences.
    if (!ok && error->empty()) *error = "openssl failed: " + ftp_test_detail::LogTail(log);
    return ok;
}

// An EC key pair and a certificate for it: self-signed, or signed by the CA when caKey is given.
TlsCertificatePair Make(const std::string& folder, const std::string& name,
                        const std::string& subject, const std::string& extensions,
                        const std::string& caCertificate, const std::string& caKey,
                        std::string* error) {
    TlsCertificatePair pair;
    pair.certificate = folder + "/" + name + ".pem";
    pair.key = folder + "/" + name + ".key";
    const std::string log = folder + "/openssl.log";
    std::vector<std::string> request = {
        kOpenssl,  "req",     "-newkey", "ec",    "-pkeyopt", "ec_paramgen_curve:P-256",
        "-nodes",  "-keyout", pair.key,  "-subj", subject,    "-addext",
        extensions};
    // An empty caKey selects self-signing in one step with -x509. Otherwise openssl first writes a
    // signing request, which the authority then signs in a second run.
    if (caKey.empty()) {
        request.insert(request.end(), {"-x509", "-days", "30", "-out", pair.certificate});
        Run(request, log, error);
    } else {
        const std::string csr = folder + "/" + name + ".csr";
        request.insert(request.end(), {"-out", csr});
        // Signing drops the request's extensions unless told to copy them, and without copyall the
        // subjectAltName would be lost.
        if (Run(request, log, error))
            Run({kOpenssl, "x509", "-req", "-in", csr, "-CA", caCertificate, "-CAkey", caKey,
                 "-CAcreateserial", "-days", "30", "-copy_extensions", "copyall", "-out",
                 pair.certificate},
                log, error);
    }
    pair.combined = folder + "/" + name + ".combined.pem";
    // The error text is shared by the whole set, so a failure in an earlier pair also skips this
    // file.
    if (error->empty() &&
        !ftp_test_detail::WriteTextFile(
            pair.combined, TempFolder::ReadFile(pair.certificate) + TempFolder::ReadFile(pair.key)))
        *error = "cannot write " + pair.combined;
    // Servers that drop privileges must still read them.
    chmod(pair.key.c_str(), 0644);
    chmod(pair.combined.c_str(), 0600);
    return pair;
}

TlsTestCertificates MakeAll(const std::string& folder) {
    TlsTestCertificates c;
    // Servers that drop privileges read from here.
    chmod(folder.c_str(), 0755);
    // The authority comes first because the server and wrong-name certificates are signed with its
    // key.
    TlsCertificatePair authority = Make(folder, "ca", "/CN=Brisvane Test CA",
                                        "basicConstraints=critical,CA:TRUE", "", "", &c.error);
    c.authority = authority.certificate;
    c.caSigned = Make(folder, "server", "/CN=localhost/O=Brisvane Test Server", kNames,
                      authority.certificate, authority.key, &c.error);
    c.selfSigned =
        Make(folder, "self", "/CN=localhost/O=Brisvane Self-Signed", kNames, "", "", &c.error);
    c.otherSelfSigned =
        Make(folder, "other", "/CN=localhost/O=Brisvane Other", kNames, "", "", &c.error);
    // Signed by the same authority as the server certificate, so the host name is what sets it
    // apart.
    c.wrongName =
        Make(folder, "wrong", "/CN=elsewhere.invalid", "subjectAltName=DNS:elsewhere.invalid",
             authority.certificate, authority.key, &c.error);
    return c;
}

}  // namespace

const TlsTestCertificates& TlsTestCertificates::Get() {
    // Removed with the folder when the program ends.
    static const TempFolder folder;
    // Built after the folder, so destroyed before it. Initialising a local static is thread-safe,
    // so concurrent first calls run openssl for one set only.
    static const TlsTestCertificates certificates = MakeAll(folder.path());
    return certificates;
}
