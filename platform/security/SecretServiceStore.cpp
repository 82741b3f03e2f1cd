/*
 * Keeps keychain attributes as secrets in the desktop's Secret Service when that service is
 * running, and reports itself as not in use otherwise. UseService decides once, under a lock, and
 * holds the answer until SetKeychainStore clears it; its probe opens libsecret at run time and
 * fills a table of function pointers. Lookup, Store, Clear and Exists each ask UseService first,
 * so the table is complete before they call through it. In a build without MOVRA_HAVE_LIBSECRET
 * the same functions act as if the service were absent.
 */
#include "platform/security/SecretServiceStore.h"

#include <cstdlib>
#include <mutex>

#if MOVRA_HAVE_LIBSECRET
#include <dlfcn.h>
#include <libsecret/secret.h>
#endif

namespace Security
{
namespace
{
// Held for the whole probe, so a second thread waits for the answer instead of probing too. It is
// not recursive: nothing the probe calls may enter UseService or SetKeychainStore.
std::mutex g_StoreLock;
KeychainStore g_Choice = KeychainStore::kAuto;
bool g_Probed = false;
bool g_UseService = false;

#if MOVRA_HAVE_LIBSECRET
// The few entries of the library (and of the GLib it brings) that the store calls.
struct SecretApi
{
    void* handle = nullptr;
    decltype(&secret_service_get_sync) serviceGet = nullptr;
    decltype(&secret_service_disconnect) serviceDisconnect = nullptr;
    decltype(&secret_password_store_binary_sync) store = nullptr;
    decltype(&secret_password_lookup_binary_sync) lookup = nullptr;
    decltype(&secret_password_clear_sync) clear = nullptr;
    decltype(&secret_value_new) valueNew = nullptr;
    decltype(&secret_value_get) valueGet = nullptr;
    decltype(&secret_value_unref) valueUnref = nullptr;
    decltype(&g_dbus_proxy_get_name_owner) nameOwner = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&g_free) free = nullptr;
};

// Either wholly null or wholly resolved: OpenLibrary copies a table in only after every entry was
// found, so a non-null handle vouches for all the pointers.
SecretApi g_Api;

template <typename T>
bool Resolve(void* handle, const char* name, T& slot)
{
    slot = reinterpret_cast<T>(::dlsym(handle, name));
    return slot != nullptr;
}

bool OpenLibrary()
{
    if (g_Api.handle != nullptr)
        return true;
    // A symbol search through this handle also covers the libraries libsecret depends on, which is
    // how the GLib entries below are found without opening GLib by name.
    void* handle = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    SecretApi api;
    api.handle = handle;
    const bool ok = Resolve(handle, "secret_service_get_sync", api.serviceGet) &&
                    Resolve(handle, "secret_service_disconnect", api.serviceDisconnect) &&
                    Resolve(handle, "secret_password_store_binary_sync", api.store) &&
                    Resolve(handle, "secret_password_lookup_binary_sync", api.lookup) &&
                    Resolve(handle, "secret_password_clear_sync", api.clear) &&
                    Resolve(handle, "secret_value_new", api.valueNew) && Resolve(handle, "secret_value_get", api.valueGet) &&
                    Resolve(handle, "secret_value_unref", api.valueUnref) &&
                    Resolve(handle, "g_dbus_proxy_get_name_owner", api.nameOwner) &&
                    Resolve(handle, "g_object_unref", api.objectUnref) &&
                    Resolve(handle, "g_error_free", api.errorFree) && Resolve(handle, "g_free", api.free);
    if (!ok)
    {
        // The library stays mapped: GLib registers types that cannot be unloaded.
        return false;
    }
    g_Api = api;
    return true;
}

const SecretSchema* Schema()
{
    // Built once and kept for the process, since the library gets a pointer to it. The entry with
    // a null name ends the attribute list.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = kSecretSchemaName;
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"folder", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"item", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {"attr", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[3] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

void DropError(GError*& error)
{
    if (error != nullptr)
        g_Api.errorFree(error);
    error = nullptr;
}

// The service counts only when a process owns its name on the session bus: a bus without
// it would start nothing here, and the files are used instead.
bool ServiceOnBus()
{
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == '\0' || !OpenLibrary())
        return false;
    GError* error = nullptr;
    SecretService* service = g_Api.serviceGet(SECRET_SERVICE_NONE, nullptr, &error);
    DropError(error);
    if (service == nullptr)
        return false;
    // The proxy can exist while no process owns the name, so the owner decides. The string is a
    // copy to be freed, and g_free accepts null.
    gchar* owner = g_Api.nameOwner(reinterpret_cast<GDBusProxy*>(service));
    const bool owned = owner != nullptr;
    g_Api.free(owner);
    g_Api.objectUnref(service);
    return owned;
}
#endif

bool UseService()
{
    std::lock_guard<std::mutex> lock(g_StoreLock);
    if (!g_Probed)
    {
        // A negative answer is kept as well: a service that appears later is not noticed until
        // SetKeychainStore asks for a new probe.
        g_Probed = true;
#if MOVRA_HAVE_LIBSECRET
        // Only kFiles skips the probe; kAuto and kSecretService both take whatever it finds.
        g_UseService = g_Choice != KeychainStore::kFiles && ServiceOnBus();
#else
        g_UseService = false;
#endif
    }
    return g_UseService;
}
} // namespace

void SetKeychainStore(KeychainStore store)
{
    std::lock_guard<std::mutex> lock(g_StoreLock);
#if MOVRA_HAVE_LIBSECRET
    // A later probe may be on another bus: the library's cached connection goes.
    if (g_Api.handle != nullptr)
        g_Api.serviceDisconnect();
#endif
    g_Choice = store;
    g_Probed = false;
    g_UseService = false;
}

bool KeychainUsesSecretService() { return UseService(); }

namespace SecretStore
{
bool Lookup(const std::string& folder, const std::string& item, const std::string& attr, std::string& value)
{
    if (!UseService())
        return false;
#if MOVRA_HAVE_LIBSECRET
    GError* error = nullptr;
    // The attributes are a variable argument list of name and value pairs, which the final null
    // must close.
    SecretValue* secret = g_Api.lookup(Schema(), nullptr, &error, "folder", folder.c_str(), "item", item.c_str(), "attr",
                                       attr.c_str(), nullptr);
    DropError(error);
    if (secret == nullptr)
        return false;
    gsize length = 0;
    const gchar* bytes = g_Api.valueGet(secret, &length);
    // The bytes belong to the secret, so they are copied before it is released. Passing the length
    // keeps zero bytes inside the value.
    value.assign(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
    g_Api.valueUnref(secret);
    return true;
#else
    (void)folder, (void)item, (void)attr, (void)value;
    return false;
#endif
}

bool Store(const std::string& folder, const std::string& item, const std::string& attr, const std::string& value)
{
    if (!UseService())
        return false;
#if MOVRA_HAVE_LIBSECRET
    // The explicit size lets the value hold zero bytes; a text length would stop at the first one.
    SecretValue* secret =
        g_Api.valueNew(value.data(), static_cast<gssize>(value.size()), "application/octet-stream");
    const std::string label = item + " (" + attr + ")";
    GError* error = nullptr;
    const gboolean ok = g_Api.store(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret, nullptr, &error,
                                    "folder", folder.c_str(), "item", item.c_str(), "attr", attr.c_str(), nullptr);
    DropError(error);
    g_Api.valueUnref(secret);
    return ok != FALSE;
#else
    (void)folder, (void)item, (void)attr, (void)value;
    return false;
#endif
}

bool Clear(const std::string& folder, const std::string& item)
{
    // Nothing is kept in the service in this case, so there is nothing left to remove.
    if (!UseService())
        return true;
#if MOVRA_HAVE_LIBSECRET
    GError* error = nullptr;
    // Leaving out "attr" makes the match cover every attribute of the item.
    g_Api.clear(Schema(), nullptr, &error, "folder", folder.c_str(), "item", item.c_str(), nullptr);
    // The call also returns false when nothing matched, so the error, not the result, tells a
    // failure from an item that was already gone.
    const bool failed = error != nullptr;
    DropError(error);
    return !failed && !Exists(folder, item);
#else
    (void)folder, (void)item;
    return true;
#endif
}

bool Exists(const std::string& folder, const std::string& item)
{
    if (!UseService())
        return false;
#if MOVRA_HAVE_LIBSECRET
    // A lookup by folder and item alone matches any attribute of the item (a search would
    // also do, but the library keeps part of each item it makes for one).
    GError* error = nullptr;
    SecretValue* any = g_Api.lookup(Schema(), nullptr, &error, "folder", folder.c_str(), "item", item.c_str(), nullptr);
    DropError(error);
    if (any == nullptr)
        return false;
    g_Api.valueUnref(any);
    return true;
#else
    (void)folder, (void)item;
    return false;
#endif
}
} // namespace SecretStore
} // namespace Security
