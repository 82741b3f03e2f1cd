#include "platform/uikit/WebEngine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/uikit/RunLoop.h"

#if MOVRA_HAVE_WPE
#include <dlfcn.h>
#include <wayland-server-core.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>
#endif

namespace WebEngine
{
namespace
{
// The engine's thread is left to the process's exit (see Open): what it reaches, the event queue
// here and the pages below, is never destroyed, so an event or a page's signal arriving while
// the exit handlers run finds them still there.
std::mutex& g_EventLock = *new std::mutex;
std::condition_variable& g_EventWake = *new std::condition_variable;
std::deque<Event>& g_Events = *new std::deque<Event>;
bool g_DeliveryQueued = false;
bool g_OpenFailed = false;

std::function<void(const Event&)>& Sink()
{
    static auto* s_sink = new std::function<void(const Event&)>();
    return *s_sink;
}

void Post(Event event)
{
    {
        std::lock_guard<std::mutex> lock(g_EventLock);
        g_Events.push_back(std::move(event));
        if (!g_DeliveryQueued)
        {
            g_DeliveryQueued = true;
            DispatchMainAsync([] { DeliverEngineEvents(); });
        }
    }
    g_EventWake.notify_all();
}
} // namespace

void SetEventSink(std::function<void(const Event&)> sink)
{
    Sink() = std::move(sink);
}

bool HasEventSink() { return static_cast<bool>(Sink()); }

size_t DeliverEngineEvents()
{
    std::deque<Event> events;
    {
        std::lock_guard<std::mutex> lock(g_EventLock);
        events.swap(g_Events);
        g_DeliveryQueued = false;
    }
    for (const Event& event : events)
        if (Sink())
            Sink()(event);
    return events.size();
}

void WaitForEngineEvent()
{
    std::unique_lock<std::mutex> lock(g_EventLock);
    g_EventWake.wait(lock, [] { return !g_Events.empty() || g_OpenFailed; });
}

bool WaitForEngineEventUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(g_EventLock);
    return g_EventWake.wait_until(lock, deadline, [] { return !g_Events.empty() || g_OpenFailed; });
}

#if MOVRA_HAVE_WPE
namespace
{
// The entries of WebKit, its view backend, libwpe, GLib and the Wayland server library
// that the engine calls, resolved from the libraries opened at run time.
struct Api
{
#define MOVRA_WEB_ENTRY(name) decltype(&::name) name = nullptr;
#define MOVRA_WEB_ENTRIES(X)                                                                                           \
    X(wpe_loader_init)                                                                                                 \
    X(wpe_fdo_initialize_shm)                                                                                          \
    X(wpe_view_backend_exportable_fdo_create)                                                                          \
    X(wpe_view_backend_exportable_fdo_destroy)                                                                         \
    X(wpe_view_backend_exportable_fdo_get_view_backend)                                                                \
    X(wpe_view_backend_exportable_fdo_dispatch_frame_complete)                                                         \
    X(wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer)                                            \
    X(wpe_fdo_shm_exported_buffer_get_shm_buffer)                                                                      \
    X(wpe_view_backend_dispatch_set_size)                                                                              \
    X(wpe_view_backend_dispatch_set_device_scale_factor)                                                               \
    X(wpe_view_backend_add_activity_state)                                                                             \
    X(wpe_view_backend_dispatch_pointer_event)                                                                         \
    X(wl_shm_buffer_begin_access)                                                                                      \
    X(wl_shm_buffer_end_access)                                                                                        \
    X(wl_shm_buffer_get_data)                                                                                          \
    X(wl_shm_buffer_get_stride)                                                                                        \
    X(wl_shm_buffer_get_width)                                                                                         \
    X(wl_shm_buffer_get_height)                                                                                        \
    X(webkit_web_context_new_ephemeral)                                                                                \
    X(webkit_user_content_manager_new)                                                                                 \
    X(webkit_user_content_manager_register_script_message_handler)                                                     \
    X(webkit_user_content_manager_add_script)                                                                          \
    X(webkit_user_script_new)                                                                                          \
    X(webkit_user_script_unref)                                                                                        \
    X(webkit_web_view_backend_new)                                                                                     \
    X(webkit_web_view_get_type)                                                                                        \
    X(webkit_web_view_load_html)                                                                                       \
    X(webkit_web_view_get_uri)                                                                                         \
    X(webkit_web_view_run_javascript)                                                                                  \
    X(webkit_web_view_terminate_web_process)                                                                           \
    X(webkit_web_view_stop_loading)                                                                                    \
    X(webkit_javascript_result_get_js_value)                                                                           \
    X(jsc_value_to_string)                                                                                             \
    X(jsc_value_is_array)                                                                                              \
    X(jsc_value_object_get_property_at_index)                                                                          \
    X(jsc_value_to_int32)                                                                                              \
    X(webkit_navigation_policy_decision_get_navigation_action)                                                         \
    X(webkit_navigation_action_get_request)                                                                            \
    X(webkit_uri_request_get_uri)                                                                                      \
    X(webkit_policy_decision_use)                                                                                      \
    X(webkit_policy_decision_ignore)                                                                                   \
    X(g_object_new)                                                                                                    \
    X(g_object_unref)                                                                                                  \
    X(g_signal_connect_data)                                                                                           \
    X(g_free)                                                                                                          \
    X(g_main_context_new)                                                                                              \
    X(g_main_context_push_thread_default)                                                                              \
    X(g_main_context_invoke_full)                                                                                      \
    X(g_main_loop_new)                                                                                                 \
    X(g_main_loop_run)                                                                                                 \
    X(g_quark_to_string)
    MOVRA_WEB_ENTRIES(MOVRA_WEB_ENTRY)
#undef MOVRA_WEB_ENTRY
};

Api g_Api;
bool g_Open = false;
bool g_Tried = false;
std::string g_Why;
GMainContext* g_Context = nullptr;

// What the page's scripts see: window.MovraBridge.callHandler(name, data, callback) posts
// [name, data as JSON, reply slot] to the view; the reply comes back through _reply.
const char* const kBridgeScript = R"JS((function() {
  if (window.MovraBridge) return;
  var next = 1, pending = {};
  window.MovraBridge = {
    callHandler: function(name, data, callback) {
      var id = 0;
      if (typeof callback === 'function') { id = next++; pending[id] = callback; }
      var text = JSON.stringify(data === undefined ? null : data);
      window.webkit.messageHandlers.movraBridge.postMessage([String(name), text === undefined ? 'null' : text, id]);
    },
    _reply: function(id, value) {
      var callback = pending[id];
      delete pending[id];
      if (callback) callback(value);
    }
  };
})();)JS";

struct Page
{
    uint64_t id = 0;
    wpe_view_backend_exportable_fdo* exportable = nullptr;
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content = nullptr;
    WebKitWebView* view = nullptr;
    bool ownLoadPending = false; // the document handed over: its own navigation is let through
    uint64_t serial = 0; // of the document shown
    bool loadFailed = false;
    double scale = 1.0;
    bool pressed = false;

    std::mutex frameLock; // the picture is written by the engine's thread, read by the main one
    uint64_t frameSerial = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<uint8_t> frame;
};

std::mutex& g_PagesLock = *new std::mutex;
std::map<uint64_t, std::shared_ptr<Page>>& g_Pages = *new std::map<uint64_t, std::shared_ptr<Page>>;
uint64_t g_NextPage = 1;

std::shared_ptr<Page> FindPage(uint64_t id)
{
    std::lock_guard<std::mutex> lock(g_PagesLock);
    auto found = g_Pages.find(id);
    return found == g_Pages.end() ? nullptr : found->second;
}

template <typename T>
bool Resolve(void* const* handles, size_t count, const char* name, T& slot)
{
    for (size_t i = 0; i < count; ++i)
        if (void* symbol = ::dlsym(handles[i], name))
        {
            slot = reinterpret_cast<T>(symbol);
            return true;
        }
    return false;
}

// Runs the block on the engine's thread.
void OnEngine(std::function<void()> block)
{
    auto* held = new std::function<void()>(std::move(block));
    g_Api.g_main_context_invoke_full(
        g_Context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::string UriOf(Page& page)
{
    const char* uri = g_Api.webkit_web_view_get_uri(page.view);
    return uri ? uri : "";
}

std::string WithoutFragment(const std::string& uri)
{
    return uri.substr(0, uri.find('#'));
}

void OnShmBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer)
{
    Page& page = *static_cast<Page*>(data);
    wl_shm_buffer* shm = g_Api.wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer);
    if (shm != nullptr)
    {
        g_Api.wl_shm_buffer_begin_access(shm);
        const int width = g_Api.wl_shm_buffer_get_width(shm);
        const int height = g_Api.wl_shm_buffer_get_height(shm);
        const int stride = g_Api.wl_shm_buffer_get_stride(shm);
        const auto* pixels = static_cast<const uint8_t*>(g_Api.wl_shm_buffer_get_data(shm));
        if (pixels != nullptr && width > 0 && height > 0 && stride >= width * 4)
        {
            std::lock_guard<std::mutex> lock(page.frameLock);
            page.frame.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            for (int y = 0; y < height; ++y)
                std::memcpy(page.frame.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4,
                            pixels + static_cast<size_t>(y) * static_cast<size_t>(stride), static_cast<size_t>(width) * 4);
            page.frameWidth = width;
            page.frameHeight = height;
            ++page.frameSerial;
        }
        Post(Event{page.id, Event::Kind::Frame, {}, {}, {}, 0});
        g_Api.wl_shm_buffer_end_access(shm);
    }
    g_Api.wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(page.exportable, buffer);
    g_Api.wpe_view_backend_exportable_fdo_dispatch_frame_complete(page.exportable);
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    if (event == WEBKIT_LOAD_STARTED)
        page.loadFailed = false;
    if (event == WEBKIT_LOAD_FINISHED && !page.loadFailed)
    {
        Post(Event{page.id, Event::Kind::Finished, {}, {}, UriOf(page), page.serial});
        // A frame is drawn only after the previous one was taken: two animation frames after
        // the load, the loaded document's picture has been copied.
        const std::string script = "requestAnimationFrame(function() { requestAnimationFrame(function() { "
                                   "window.webkit.messageHandlers.movraPainted.postMessage(" +
                                   std::to_string(page.serial) + "); }); });";
        g_Api.webkit_web_view_run_javascript(page.view, script.c_str(), nullptr, nullptr, nullptr);
    }
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    page.loadFailed = true;
    // A document replaced by the next one is not a failure of the view.
    const bool cancelled = error != nullptr && error->code == WEBKIT_NETWORK_ERROR_CANCELLED &&
                           std::strcmp(g_Api.g_quark_to_string(error->domain), "WebKitNetworkError") == 0;
    if (!cancelled)
        Post(Event{page.id, Event::Kind::Failed, {}, error ? error->message : "the page failed", uri ? uri : "",
                   page.serial});
    return TRUE;
}

void OnProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                           : "was ended";
    Post(Event{page.id, Event::Kind::Crashed, {}, std::string("the page's web process ") + why, UriOf(page),
               page.serial});
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* navigation = reinterpret_cast<WebKitNavigationPolicyDecision*>(decision);
    WebKitNavigationAction* action = g_Api.webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = action ? g_Api.webkit_navigation_action_get_request(action) : nullptr;
    const char* uriText = request ? g_Api.webkit_uri_request_get_uri(request) : nullptr;
    const std::string uri = uriText ? uriText : "";
    // The document handed over, and moves inside it, stay in the engine; every other page goes
    // through the view, which applies its loading rules and history.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        (page.ownLoadPending || WithoutFragment(uri) == WithoutFragment(UriOf(page))))
    {
        page.ownLoadPending = false;
        g_Api.webkit_policy_decision_use(decision);
        return TRUE;
    }
    g_Api.webkit_policy_decision_ignore(decision);
    if (!uri.empty())
        Post(Event{page.id, Event::Kind::Navigate, {}, uri, UriOf(page), 0});
    return TRUE;
}

void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    JSCValue* value = g_Api.webkit_javascript_result_get_js_value(result);
    if (value == nullptr || !g_Api.jsc_value_is_array(value))
        return;
    auto text = [&](unsigned index) {
        JSCValue* item = g_Api.jsc_value_object_get_property_at_index(value, index);
        char* chars = item ? g_Api.jsc_value_to_string(item) : nullptr;
        std::string out = chars ? chars : "";
        g_Api.g_free(chars);
        if (item)
            g_Api.g_object_unref(item);
        return out;
    };
    JSCValue* slot = g_Api.jsc_value_object_get_property_at_index(value, 2);
    const int id = slot ? g_Api.jsc_value_to_int32(slot) : 0;
    if (slot)
        g_Api.g_object_unref(slot);
    Post(Event{page.id, Event::Kind::Message, text(0), text(1), UriOf(page), id > 0 ? static_cast<uint64_t>(id) : 0});
}

void OnPainted(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    JSCValue* value = g_Api.webkit_javascript_result_get_js_value(result);
    const int serial = value ? g_Api.jsc_value_to_int32(value) : 0;
    if (serial > 0)
        Post(Event{page.id, Event::Kind::Painted, {}, {}, UriOf(page), static_cast<uint64_t>(serial)});
}

// The engine lets a view go when it is done with it, which may be after the page was freed on our
// side (a load in flight holds the view): the page lives until its exportable goes, so the buffer
// and signal callbacks that carry it never meet freed memory.
struct ExportableHolder
{
    wpe_view_backend_exportable_fdo* exportable;
    std::shared_ptr<Page> page;
};

void DestroyExportable(gpointer data)
{
    auto* holder = static_cast<ExportableHolder*>(data);
    g_Api.wpe_view_backend_exportable_fdo_destroy(holder->exportable);
    delete holder;
}

void MakePage(const std::shared_ptr<Page>& held, int width, int height)
{
    Page& page = *held;
    static const wpe_view_backend_exportable_fdo_client client = {nullptr, nullptr, &OnShmBuffer, nullptr, nullptr};
    const int pixelsWide = std::max(1, static_cast<int>(width * page.scale + 0.5));
    const int pixelsHigh = std::max(1, static_cast<int>(height * page.scale + 0.5));
    page.exportable = g_Api.wpe_view_backend_exportable_fdo_create(&client, &page, static_cast<uint32_t>(pixelsWide),
                                                                  static_cast<uint32_t>(pixelsHigh));
    wpe_view_backend* backend = g_Api.wpe_view_backend_exportable_fdo_get_view_backend(page.exportable);
    WebKitWebViewBackend* viewBackend =
        g_Api.webkit_web_view_backend_new(backend, &DestroyExportable, new ExportableHolder{page.exportable, held});
    // Each view has a session of its own: cookies and caches are not shared between views.
    page.context = g_Api.webkit_web_context_new_ephemeral();
    page.content = g_Api.webkit_user_content_manager_new();
    WebKitUserScript* bridge = g_Api.webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    g_Api.webkit_user_content_manager_add_script(page.content, bridge);
    g_Api.webkit_user_script_unref(bridge);
    g_Api.g_signal_connect_data(page.content, "script-message-received::movraBridge", G_CALLBACK(&OnScriptMessage),
                                &page, nullptr, GConnectFlags(0));
    g_Api.webkit_user_content_manager_register_script_message_handler(page.content, "movraBridge");
    g_Api.g_signal_connect_data(page.content, "script-message-received::movraPainted", G_CALLBACK(&OnPainted), &page,
                                nullptr, GConnectFlags(0));
    g_Api.webkit_user_content_manager_register_script_message_handler(page.content, "movraPainted");
    page.view = static_cast<WebKitWebView*>(g_Api.g_object_new(g_Api.webkit_web_view_get_type(), "backend", viewBackend,
                                                               "web-context", page.context, "user-content-manager",
                                                               page.content, nullptr));
    g_Api.g_signal_connect_data(page.view, "load-changed", G_CALLBACK(&OnLoadChanged), &page, nullptr, GConnectFlags(0));
    g_Api.g_signal_connect_data(page.view, "load-failed", G_CALLBACK(&OnLoadFailed), &page, nullptr, GConnectFlags(0));
    g_Api.g_signal_connect_data(page.view, "decide-policy", G_CALLBACK(&OnDecidePolicy), &page, nullptr,
                                GConnectFlags(0));
    g_Api.g_signal_connect_data(page.view, "web-process-terminated", G_CALLBACK(&OnProcessEnded), &page, nullptr,
                                GConnectFlags(0));
    g_Api.wpe_view_backend_dispatch_set_device_scale_factor(backend, static_cast<float>(page.scale));
    g_Api.wpe_view_backend_dispatch_set_size(backend, static_cast<uint32_t>(std::max(width, 1)),
                                             static_cast<uint32_t>(std::max(height, 1)));
    g_Api.wpe_view_backend_add_activity_state(backend, wpe_view_activity_state_visible |
                                                           wpe_view_activity_state_focused |
                                                           wpe_view_activity_state_in_window);
}

void FreePage(Page& page)
{
    if (page.view)
        g_Api.g_object_unref(page.view); // the backend and its exportable go with it
    if (page.content)
        g_Api.g_object_unref(page.content);
    if (page.context)
        g_Api.g_object_unref(page.context);
    page.view = nullptr;
    page.content = nullptr;
    page.context = nullptr;
}

wpe_view_backend* BackendOf(Page& page)
{
    return page.exportable ? g_Api.wpe_view_backend_exportable_fdo_get_view_backend(page.exportable) : nullptr;
}

bool OpenLibraries()
{
    const char* names[] = {"libWPEWebKit-1.1.so.0", "libWPEBackend-fdo-1.0.so.1", "libwpe-1.0.so.1",
                           "libwayland-server.so.0"};
    void* handles[4] = {};
    for (size_t i = 0; i < 4; ++i)
    {
        handles[i] = ::dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
        if (handles[i] == nullptr)
        {
            const char* error = ::dlerror();
            g_Why = std::string("the browser engine's library ") + names[i] + " could not be opened" +
                    (error ? std::string(" (") + error + ")" : std::string());
            return false;
        }
    }
    Api api;
#define MOVRA_WEB_RESOLVE(name)                                                                                        \
    if (!Resolve(handles, 4, #name, api.name))                                                                         \
    {                                                                                                                  \
        g_Why = "the browser engine lacks " #name;                                                                     \
        return false;                                                                                                  \
    }
    MOVRA_WEB_ENTRIES(MOVRA_WEB_RESOLVE)
#undef MOVRA_WEB_RESOLVE
    g_Api = api;
    return true;
}
} // namespace

bool Open(std::string* why)
{
    if (!g_Tried)
    {
        g_Tried = true;
        g_Open = OpenLibraries();
        if (g_Open && !g_Api.wpe_loader_init("libWPEBackend-fdo-1.0.so.1"))
        {
            g_Open = false;
            g_Why = "the browser engine's view backend could not be loaded";
        }
        if (g_Open)
        {
            // The engine's objects belong to the thread of their main context; its loop never ends
            // (GLib's types cannot be unloaded), the thread is left to the process's exit.
            std::mutex started;
            std::condition_variable ready;
            bool done = false;
            bool ok = false;
            std::thread([&] {
                GMainContext* context = g_Api.g_main_context_new();
                g_Api.g_main_context_push_thread_default(context);
                ok = g_Api.wpe_fdo_initialize_shm();
                GMainLoop* loop = ok ? g_Api.g_main_loop_new(context, FALSE) : nullptr;
                {
                    // Woken under the lock: the opener's condition variable lives on its stack and
                    // is gone as soon as the opener sees done.
                    std::lock_guard<std::mutex> lock(started);
                    g_Context = context;
                    done = true;
                    ready.notify_all();
                }
                if (loop)
                    g_Api.g_main_loop_run(loop);
            }).detach();
            std::unique_lock<std::mutex> lock(started);
            ready.wait(lock, [&] { return done; });
            if (!ok)
            {
                g_Open = false;
                g_Why = "the browser engine's shared-memory export could not start";
            }
        }
        if (!g_Open)
        {
            std::fprintf(stderr, "web view: %s; pages are not drawn\n", g_Why.c_str());
            {
                std::lock_guard<std::mutex> lock(g_EventLock);
                g_OpenFailed = true;
            }
            g_EventWake.notify_all();
        }
    }
    if (!g_Open && why)
        *why = g_Why;
    return g_Open;
}

bool IsOpen()
{
    return g_Open;
}

uint64_t CreatePage(int width, int height, double scale)
{
    if (!Open())
        return 0;
    auto page = std::make_shared<Page>();
    page->scale = scale > 0.0 ? scale : 1.0;
    {
        std::lock_guard<std::mutex> lock(g_PagesLock);
        page->id = g_NextPage++;
        g_Pages[page->id] = page;
    }
    OnEngine([page, width, height] { MakePage(page, width, height); });
    return page->id;
}

void DestroyPage(uint64_t id)
{
    std::shared_ptr<Page> page;
    {
        std::lock_guard<std::mutex> lock(g_PagesLock);
        auto found = g_Pages.find(id);
        if (found == g_Pages.end())
            return;
        page = found->second;
        g_Pages.erase(found);
    }
    OnEngine([page] { FreePage(*page); });
}

void ResizePage(uint64_t id, int width, int height, double scale)
{
    if (auto page = FindPage(id))
        OnEngine([page, width, height, scale] {
            wpe_view_backend* backend = BackendOf(*page);
            if (!backend)
                return;
            page->scale = scale > 0.0 ? scale : 1.0;
            g_Api.wpe_view_backend_dispatch_set_device_scale_factor(backend, static_cast<float>(page->scale));
            g_Api.wpe_view_backend_dispatch_set_size(backend, static_cast<uint32_t>(std::max(width, 1)),
                                                     static_cast<uint32_t>(std::max(height, 1)));
        });
}

void ShowDocument(uint64_t id, const std::string& html, const std::string& baseUrl, uint64_t serial)
{
    if (auto page = FindPage(id))
        OnEngine([page, html, baseUrl, serial] {
            if (!page->view)
                return;
            page->ownLoadPending = true;
            page->serial = serial;
            g_Api.webkit_web_view_load_html(page->view, html.c_str(), baseUrl.empty() ? nullptr : baseUrl.c_str());
        });
}

void RunScript(uint64_t id, const std::string& script)
{
    if (auto page = FindPage(id))
        OnEngine([page, script] {
            if (page->view)
                g_Api.webkit_web_view_run_javascript(page->view, script.c_str(), nullptr, nullptr, nullptr);
        });
}

void EndWebProcess(uint64_t id)
{
    if (auto page = FindPage(id))
        OnEngine([page] {
            if (page->view)
                g_Api.webkit_web_view_terminate_web_process(page->view);
        });
}

void SendTouch(uint64_t id, TouchPhase phase, double x, double y)
{
    if (auto page = FindPage(id))
        OnEngine([page, phase, x, y] {
            wpe_view_backend* backend = BackendOf(*page);
            if (!backend)
                return;
            // A finger is the primary button: moves while it is down drag, as a mouse would.
            wpe_input_pointer_event event = {};
            // The engine tells clicks apart by their times.
            event.time = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now().time_since_epoch())
                                                   .count());
            event.x = static_cast<int>(x);
            event.y = static_cast<int>(y);
            event.type = wpe_input_pointer_event_type_motion;
            event.state = page->pressed ? 1 : 0;
            event.button = page->pressed ? 1 : 0;
            g_Api.wpe_view_backend_dispatch_pointer_event(backend, &event);
            if (phase == TouchPhase::Move)
                return;
            page->pressed = phase == TouchPhase::Down;
            event.type = wpe_input_pointer_event_type_button;
            event.button = 1;
            event.state = page->pressed ? 1 : 0;
            g_Api.wpe_view_backend_dispatch_pointer_event(backend, &event);
        });
}

bool TakeFrame(uint64_t id, uint64_t& serial, std::vector<uint8_t>& bgra, int& width, int& height)
{
    auto page = FindPage(id);
    if (!page)
        return false;
    std::lock_guard<std::mutex> lock(page->frameLock);
    if (page->frameSerial == serial || page->frame.empty())
        return false;
    serial = page->frameSerial;
    bgra = page->frame;
    width = page->frameWidth;
    height = page->frameHeight;
    return true;
}

namespace
{
// The text as a script string literal.
std::string ScriptString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
            out += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20 || c == 0x7F)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
        else
            out += static_cast<char>(c);
    }
    // The two line separators end a statement in older scripts.
    for (const char* separator : {"\xE2\x80\xA8", "\xE2\x80\xA9"})
        for (size_t at = out.find(separator); at != std::string::npos; at = out.find(separator, at))
            out.replace(at, 3, separator[2] == '\xA8' ? "\\u2028" : "\\u2029");
    return out + "\"";
}
} // namespace

void ReplyToPage(uint64_t id, uint64_t slot, const std::string& value)
{
    if (slot == 0)
        return;
    RunScript(id, "window.MovraBridge && window.MovraBridge._reply(" + std::to_string(slot) + ", " +
                      ScriptString(value) + ");");
}

#else

bool Open(std::string* why)
{
    static bool s_told = false;
    const char* text = "the player was built without the browser engine";
    if (!s_told)
    {
        s_told = true;
        std::fprintf(stderr, "web view: %s; pages are not drawn\n", text);
        {
            std::lock_guard<std::mutex> lock(g_EventLock);
            g_OpenFailed = true;
        }
        g_EventWake.notify_all();
    }
    if (why)
        *why = text;
    return false;
}
bool IsOpen() { return false; }
uint64_t CreatePage(int, int, double)
{
    Open();
    return 0;
}
void DestroyPage(uint64_t) {}
void ResizePage(uint64_t, int, int, double) {}
void ShowDocument(uint64_t, const std::string&, const std::string&, uint64_t) {}
void RunScript(uint64_t, const std::string&) {}
void EndWebProcess(uint64_t) {}
void SendTouch(uint64_t, TouchPhase, double, double) {}
bool TakeFrame(uint64_t, uint64_t&, std::vector<uint8_t>&, int&, int&) { return false; }
void ReplyToPage(uint64_t, uint64_t, const std::string&) {}

#endif

// ---- keys and the editing focus
#if MOVRA_HAVE_WPE
namespace
{
// libwpe's keyboard entries, resolved on the engine's thread from the library Open loaded.
struct KeyEntries
{
    decltype(&::wpe_view_backend_dispatch_keyboard_event) dispatch = nullptr;
    decltype(&::wpe_unicode_to_key_code) keyCode = nullptr;
    bool tried = false;
};

KeyEntries& Keys()
{
    static KeyEntries s_keys;
    if (!s_keys.tried)
    {
        s_keys.tried = true;
        if (void* wpe = ::dlopen("libwpe-1.0.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
        {
            s_keys.dispatch = reinterpret_cast<decltype(s_keys.dispatch)>(
                ::dlsym(wpe, "wpe_view_backend_dispatch_keyboard_event"));
            s_keys.keyCode = reinterpret_cast<decltype(s_keys.keyCode)>(::dlsym(wpe, "wpe_unicode_to_key_code"));
        }
        if (!s_keys.dispatch || !s_keys.keyCode)
            std::fprintf(stderr, "web view: the browser engine takes no keyboard events; pages cannot be typed into\n");
    }
    return s_keys;
}

// Written on the engine's thread as pages report, read on the main one.
std::mutex& g_EditingLock = *new std::mutex;
std::map<uint64_t, bool>& g_Editing = *new std::map<uint64_t, bool>;

// Posts true while the focus is in an element that takes typed text, false otherwise; a new
// document starts with false, so a focus left on the previous one does not linger.
const char* const kEditingScript = R"JS((function() {
  var post = function(on) { window.webkit.messageHandlers.movraEditing.postMessage(on ? 1 : 0); };
  var typed = ['text', 'search', 'email', 'password', 'tel', 'url', 'number'];
  var editable = function(e) {
    if (!e) return false;
    if (e.isContentEditable) return true;
    if (e.disabled || e.readOnly) return false;
    if (e.tagName === 'TEXTAREA') return true;
    return e.tagName === 'INPUT' && typed.indexOf(String(e.type).toLowerCase()) >= 0;
  };
  var last = false;
  var report = function() {
    var now = editable(document.activeElement);
    if (now !== last) { last = now; post(now); }
  };
  post(false);
  document.addEventListener('focusin', report, true);
  // The element gaining the focus becomes active only after the old one has lost it.
  document.addEventListener('focusout', function() { setTimeout(report, 0); }, true);
})();)JS";

void OnEditing(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    JSCValue* value = g_Api.webkit_javascript_result_get_js_value(result);
    const bool editing = value != nullptr && g_Api.jsc_value_to_int32(value) != 0;
    {
        std::lock_guard<std::mutex> lock(g_EditingLock);
        bool& slot = g_Editing[page.id];
        if (slot == editing)
            return;
        slot = editing;
    }
    // The views read the state when keys come; the event only wakes those who wait.
    Post(Event{page.id, Event::Kind::Frame, {}, {}, UriOf(page), 0});
}

uint32_t NowMilliseconds()
{
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void PressAndRelease(Page& page, uint32_t keyCode)
{
    wpe_view_backend* backend = BackendOf(page);
    KeyEntries& keys = Keys();
    if (backend == nullptr || keys.dispatch == nullptr || keyCode == 0)
        return;
    wpe_input_keyboard_event event = {};
    event.time = NowMilliseconds();
    event.key_code = keyCode;
    event.pressed = true;
    keys.dispatch(backend, &event);
    event.pressed = false;
    keys.dispatch(backend, &event);
}

// The code points of UTF-8 text; malformed bytes are dropped.
std::vector<uint32_t> CodePointsOf(const std::string& text)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
        {
            ++i;
            continue;
        }
        uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
        bool whole = true;
        for (size_t k = 1; k < length; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            whole = whole && (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        i += whole ? length : 1;
        if (whole)
            out.push_back(point);
    }
    return out;
}
} // namespace

void SendText(uint64_t id, const std::string& text)
{
    if (text.empty())
        return;
    if (auto page = FindPage(id))
        OnEngine([page, text] {
            KeyEntries& keys = Keys();
            if (keys.keyCode == nullptr)
                return;
            for (uint32_t point : CodePointsOf(text))
            {
                if (point == '\n' || point == '\r')
                    PressAndRelease(*page, WPE_KEY_Return);
                else if (point == '\t')
                    PressAndRelease(*page, WPE_KEY_Tab);
                else if (point >= 0x20 && point != 0x7F)
                    PressAndRelease(*page, keys.keyCode(point));
            }
        });
}

void SendEditKey(uint64_t id, EditKey key)
{
    const uint32_t code = key == EditKey::Backspace ? WPE_KEY_BackSpace : WPE_KEY_Return;
    if (auto page = FindPage(id))
        OnEngine([page, code] { PressAndRelease(*page, code); });
}

void WatchEditing(uint64_t id)
{
    if (auto page = FindPage(id))
        OnEngine([page] {
            if (page->content == nullptr)
                return;
            WebKitUserScript* script = g_Api.webkit_user_script_new(
                kEditingScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                nullptr, nullptr);
            g_Api.webkit_user_content_manager_add_script(page->content, script);
            g_Api.webkit_user_script_unref(script);
            g_Api.g_signal_connect_data(page->content, "script-message-received::movraEditing",
                                        G_CALLBACK(&OnEditing), page.get(), nullptr, GConnectFlags(0));
            g_Api.webkit_user_content_manager_register_script_message_handler(page->content, "movraEditing");
        });
}

bool PageEditing(uint64_t id)
{
    const bool live = FindPage(id) != nullptr;
    std::lock_guard<std::mutex> lock(g_EditingLock);
    auto found = g_Editing.find(id);
    if (found == g_Editing.end())
        return false;
    if (!live)
    {
        g_Editing.erase(found);
        return false;
    }
    return found->second;
}

#else

void SendText(uint64_t, const std::string&) {}
void SendEditKey(uint64_t, EditKey) {}
void WatchEditing(uint64_t) {}
bool PageEditing(uint64_t) { return false; }

#endif
} // namespace WebEngine
