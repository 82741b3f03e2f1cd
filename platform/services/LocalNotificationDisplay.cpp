/*
 * Shows a desktop notification through libnotify, which is opened with dlopen at run time. Show
 * goes through a row of conditions (bus address, library, initialisation, a service that replies)
 * and returns false at the first that fails. The loaded entries are shared state, used only under
 * one mutex. When built without MOVRA_HAVE_LIBNOTIFY, Show returns false at once.
 */
#include "platform/services/LocalNotificationDisplay.h"

#include <cstdlib>
#include <mutex>

#if MOVRA_HAVE_LIBNOTIFY
#include <dlfcn.h>
#include <libnotify/notify.h>
#endif

namespace Platform::LocalNotificationDisplay
{
namespace
{
// Held for the rest of Show, including its calls to the notification service, so a second caller
// waits until the first is done.
std::mutex g_Lock;

#if MOVRA_HAVE_LIBNOTIFY
// The entries of the library (and of the GLib it brings) that a notification needs.
struct NotifyApi
{
    // Set in g_Api only once every entry was found, so a non-null handle also means that all the
    // pointers below can be called.
    void* handle = nullptr;
    decltype(&notify_init) init = nullptr;
    decltype(&notify_uninit) uninit = nullptr;
    decltype(&notify_is_initted) initted = nullptr;
    decltype(&notify_get_server_info) serverInfo = nullptr;
    decltype(&notify_notification_new) create = nullptr;
    decltype(&notify_notification_show) show = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&g_free) free = nullptr;
};

NotifyApi g_Api;
// Allows one attempt per process: after a failure, later calls return false without opening the
// library again.
bool g_Tried = false;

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
    if (g_Tried)
        return false;
    g_Tried = true;
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call. dlsym on this
    // handle also searches the library's dependencies, which is how the GLib entries are found.
    void* handle = ::dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    // Filled as a local and copied to g_Api at the end, so a partly resolved table never becomes
    // visible.
    NotifyApi api;
    api.handle = handle;
    // The library stays mapped even when an entry is missing: GLib's types cannot be unloaded.
    if (!(Resolve(handle, "notify_init", api.init) && Resolve(handle, "notify_uninit", api.uninit) &&
          Resolve(handle, "notify_is_initted", api.initted) &&
          Resolve(handle, "notify_get_server_info", api.serverInfo) &&
          Resolve(handle, "notify_notification_new", api.create) &&
          Resolve(handle, "notify_notification_show", api.show) &&
          Resolve(handle, "g_object_unref", api.objectUnref) && Resolve(handle, "g_error_free", api.errorFree) &&
          Resolve(handle, "g_free", api.free)))
        return false;
    g_Api = api;
    return true;
}

// A service answers when it tells its name; a bus without one (none is started here) fails.
bool ServiceAnswers()
{
    // The strings belong to the caller after a successful call. They start as null because g_free
    // ignores null, so the same clean-up serves when the call fails.
    char* name = nullptr;
    char* vendor = nullptr;
    char* version = nullptr;
    char* spec = nullptr;
    const bool answered = g_Api.serverInfo(&name, &vendor, &version, &spec) != 0;
    g_Api.free(name);
    g_Api.free(vendor);
    g_Api.free(version);
    g_Api.free(spec);
    return answered;
}
#endif
} // namespace

bool Show(const std::string& title, const std::string& body)
{
#if MOVRA_HAVE_LIBNOTIFY
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Checked before the lock and the library, so a session without a bus never loads libnotify.
    if (bus == nullptr || *bus == '\0')
        return false;
    std::lock_guard<std::mutex> hold(g_Lock);
    if (!OpenLibrary())
        return false;
    if (!g_Api.initted() && !g_Api.init("movra"))
        return false;
    if (!ServiceAnswers())
        return false;
    NotifyNotification* n = g_Api.create(title.c_str(), body.c_str(), nullptr);
    if (n == nullptr)
        return false;
    // GLib expects the error pointer to start as null; a failed show may set it, and it is then
    // freed here.
    GError* error = nullptr;
    const bool shown = g_Api.show(n, &error) != 0;
    if (error != nullptr)
        g_Api.errorFree(error);
    // Gives up this function's own reference to the object; it does not close the notification on
    // the desktop.
    g_Api.objectUnref(n);
    return shown;
#else
    (void)title;
    (void)body;
    return false;
#endif
}

void ResetForTests()
{
#if MOVRA_HAVE_LIBNOTIFY
    std::lock_guard<std::mutex> hold(g_Lock);
    // Only the libnotify session ends; the library and its entries stay loaded, and the next Show
    // initialises it again.
    if (g_Api.handle != nullptr && g_Api.initted())
        g_Api.uninit();
#endif
}
} // namespace Platform::LocalNotificationDisplay
