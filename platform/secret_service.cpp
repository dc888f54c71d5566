// The Secret Service back-end (libsecret): one item per password, filed under the place's
// connection name, host, port and user. Each call tells apart a service that is not there
// from one that failed this once, so that the policy can retry the one and fall back on the
// other.
#include <libsecret/secret.h>

#include <atomic>

#include "platform/credential_backends.h"
#include "platform/diagnostics.h"

namespace {

// A service that does not answer in this time fails the call instead of holding the window
// for D-Bus's default 25 s.
constexpr int kCallTimeoutMs = 5000;

std::atomic<int> faultCount{0};
std::atomic<ServiceAnswer> faultAnswer{ServiceAnswer::Transient};

const SecretSchema* Schema() {
    static const SecretSchema schema = {"org.brisvane.FtpPlace",
                                        SECRET_SCHEMA_NONE,
                                        {{"connection", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
                                         {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Only the user's own "no" keeps a password out of the owner-only file: the service's prompt
// dismissed (libsecret reports it without an error, or as a cancel, since no call here is
// cancellable). Every other failure means the service cannot be reached or cannot keep it:
// a missing bus, a bus address that leads nowhere, dbus-launch that cannot be spawned (a
// GSpawnError), no service, no collection, a time-out. A passing one is tried again first.
ServiceAnswer Classify(const GError* error) {
    if (!error) return ServiceAnswer::Failed;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CANCELLED:
                return ServiceAnswer::Failed;
            case G_IO_ERROR_CLOSED:
            case G_IO_ERROR_BROKEN_PIPE:  // also "connection closed"
            case G_IO_ERROR_BUSY:
            case G_IO_ERROR_WOULD_BLOCK:
            case G_IO_ERROR_TOO_MANY_OPEN_FILES:
                return ServiceAnswer::Transient;
            default:
                return ServiceAnswer::Absent;
        }
    }
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
            case G_DBUS_ERROR_DISCONNECTED:
            case G_DBUS_ERROR_LIMITS_EXCEEDED:
            case G_DBUS_ERROR_NO_MEMORY:
                return ServiceAnswer::Transient;
            default:
                return ServiceAnswer::Absent;
        }
    }
    return ServiceAnswer::Absent;
}

// The connection to the service is gone: libsecret keeps using it until told to drop it.
bool ConnectionLost(const GError* error) {
    return error && ((error->domain == G_IO_ERROR && (error->code == G_IO_ERROR_CLOSED ||
                                                      error->code == G_IO_ERROR_BROKEN_PIPE)) ||
                     (error->domain == G_DBUS_ERROR && error->code == G_DBUS_ERROR_DISCONNECTED));
}

// Notes the failure (the reason names no secret) and frees it.
ServiceAnswer Fail(GError* error, const char* what) {
    ServiceAnswer answer = Classify(error);
    ConsolePrintf("credentials: Secret Service %s failed (%s)\n", what,
                  error ? error->message : "refused");
    if (ConnectionLost(error)) secret_service_disconnect();  // the next call connects afresh
    if (error) g_error_free(error);
    return answer;
}

// Reaches the service first, so that a missing bus or service is told apart, and bounds the
// wait of the calls made through it.
bool Reach(ServiceAnswer* answer, const char* what) {
    if (faultCount.load() > 0 && faultCount.fetch_sub(1) > 0) {
        *answer = faultAnswer.load();
        return false;
    }
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) {
        *answer = Fail(error, what);
        return false;
    }
    if (error) g_error_free(error);
    g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(service), kCallTimeoutMs);
    g_object_unref(service);
    return true;
}

}  // namespace

ServiceAnswer ServiceStore(const NarrowCredentialKey& k, const std::string& secret) {
    ServiceAnswer answer;
    if (!Reach(&answer, "store")) return answer;
    std::string label = "Ftp Brisvane: " + k.connection + " (" + k.user + "@" + k.host + ")";
    GError* error = nullptr;
    gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                             secret.c_str(), nullptr, &error, "connection",
                                             k.connection.c_str(), "host", k.host.c_str(), "port",
                                             k.port, "user", k.user.c_str(), nullptr);
    if (!ok || error) return Fail(error, "store");
    return ServiceAnswer::Done;
}

ServiceAnswer ServiceLookup(const NarrowCredentialKey& k, std::string* secret) {
    ServiceAnswer answer;
    if (!Reach(&answer, "lookup")) return answer;
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "connection",
                                               k.connection.c_str(), "host", k.host.c_str(), "port",
                                               k.port, "user", k.user.c_str(), nullptr);
    if (error) {
        if (found) secret_password_free(found);
        return Fail(error, "lookup");
    }
    if (!found) return ServiceAnswer::NotFound;
    secret->assign(found);
    secret_password_free(found);
    return ServiceAnswer::Done;
}

ServiceAnswer ServiceClear(const NarrowCredentialKey& k) {
    ServiceAnswer answer;
    if (!Reach(&answer, "clear")) return answer;
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "connection", k.connection.c_str(),
                               "host", k.host.c_str(), "port", k.port, "user", k.user.c_str(),
                               nullptr);
    if (error) return Fail(error, "clear");
    return ServiceAnswer::Done;
}

void SetSecretServiceFaultsForTesting(int count, ServiceAnswer answer) {
    faultAnswer = answer;
    faultCount = count;
}
