/*
 * Runs WebKit pages on a thread of their own and hands their pictures and events to the main
 * thread. Public calls find a page by id and queue a block through OnEngine; WebKit's objects are
 * used on the engine's thread alone. News travels back through Post into a locked queue, which
 * DeliverEngineEvents empties into one sink. Pictures take another way: OnShmBuffer stores them in
 * the page and TakeFrame copies them out. CreatePage calls Open, which must succeed before a page
 * can exist. Built without the engine, the same calls are stubs.
 */
#include "platform/uikit/WebEngine.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/http/HttpConnection.h"
#include "platform/uikit/RunLoop.h"

#if MOVRA_HAVE_WPE
#include <dlfcn.h>
#include <unistd.h>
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
// Guarded by g_EventLock, and true while a delivery block waits on the main loop: however many
// events arrive before it runs, one block takes them.
bool g_DeliveryQueued = false;
// Guarded by g_EventLock and never set back: without an engine no event can come, so the two waits
// below must end at once.
bool g_OpenFailed = false;

std::function<void(const Event&)>& Sink()
{
    static auto* s_sink = new std::function<void(const Event&)>();
    return *s_sink;
}

Event MakeEvent(uint64_t page, Event::Kind kind, std::string name, std::string text, std::string origin, uint64_t id)
{
    Event event;
    event.page = page;
    event.kind = kind;
    event.name = std::move(name);
    event.text = std::move(text);
    event.origin = std::move(origin);
    event.id = id;
    return event;
}

// DispatchMainAsync is called with g_EventLock held, and its block takes the same lock in
// DeliverEngineEvents, so the block must be queued and not run on the spot; otherwise this would
// deadlock. The flag goes up under the lock too, so two posts cannot both queue a block.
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

// Takes the whole queue in one swap and calls the sink without the lock, so the engine's thread
// can go on posting. The flag is cleared together with the swap: an event posted while the sink
// runs queues a new delivery. After a direct call, the block queued earlier simply finds nothing
// left. The count includes events that no sink received.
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

// Blocks without taking the event: the caller still has to run DeliverEngineEvents. The predicate
// is checked before sleeping, so an event that arrived earlier is not missed. Once Open has
// failed, this returns immediately, possibly with an empty queue.
void WaitForEngineEvent()
{
    std::unique_lock<std::mutex> lock(g_EventLock);
    g_EventWake.wait(lock, [] { return !g_Events.empty() || g_OpenFailed; });
}

// True means that events are queued or that the engine could not open, false that the deadline
// passed with neither; a true answer can therefore come with nothing to deliver.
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
// decltype takes each pointer's type from the library's own header, so a call through Api is
// checked by the compiler like a direct one.
#define MOVRA_WEB_ENTRY(name) decltype(&::name) name = nullptr;
// One list serves twice: here it declares the pointers, in OpenLibraries it looks each of them up
// by name. A function added to the engine's calls needs its name here, and a library set without
// it makes Open fail.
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
    X(webkit_web_view_run_javascript_finish)                                                                           \
    X(webkit_javascript_result_unref)                                                                                  \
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
    X(webkit_navigation_action_get_navigation_type)                                                                    \
    X(webkit_navigation_action_is_redirect)                                                                            \
    X(webkit_uri_request_new)                                                                                          \
    X(webkit_uri_request_get_http_headers)                                                                             \
    X(webkit_uri_request_get_http_method)                                                                              \
    X(soup_message_headers_replace)                                                                                    \
    X(webkit_web_view_load_request)                                                                                    \
    X(webkit_web_view_go_back)                                                                                         \
    X(webkit_web_view_go_forward)                                                                                      \
    X(webkit_web_view_reload)                                                                                          \
    X(webkit_web_view_get_title)                                                                                       \
    X(webkit_web_view_get_back_forward_list)                                                                           \
    X(webkit_web_view_get_main_resource)                                                                               \
    X(webkit_web_view_get_is_web_process_responsive)                                                                   \
    X(webkit_web_resource_get_response)                                                                                \
    X(webkit_uri_response_get_status_code)                                                                             \
    X(webkit_back_forward_list_get_back_list)                                                                          \
    X(webkit_back_forward_list_get_forward_list)                                                                       \
    X(webkit_user_content_filter_store_new)                                                                            \
    X(webkit_user_content_filter_store_save)                                                                           \
    X(webkit_user_content_filter_store_save_finish)                                                                    \
    X(webkit_user_content_filter_store_remove)                                                                         \
    X(webkit_user_content_filter_unref)                                                                                \
    X(webkit_user_content_manager_add_filter)                                                                          \
    X(webkit_user_content_manager_remove_all_filters)                                                                  \
    X(webkit_web_context_allow_tls_certificate_for_host)                                                               \
    X(webkit_web_context_get_website_data_manager)                                                                     \
    X(webkit_website_data_manager_clear)                                                                               \
    X(webkit_website_data_manager_clear_finish)                                                                        \
    X(g_tls_file_database_new)                                                                                         \
    X(g_tls_database_verify_chain)                                                                                     \
    X(g_network_address_new)                                                                                           \
    X(g_socket_client_new)                                                                                             \
    X(g_socket_client_set_tls)                                                                                         \
    X(g_socket_client_set_timeout)                                                                                     \
    X(g_socket_client_connect_to_host_async)                                                                           \
    X(g_socket_client_connect_to_host_finish)                                                                          \
    X(g_object_ref)                                                                                                    \
    X(g_list_length)                                                                                                   \
    X(g_list_free)                                                                                                     \
    X(g_bytes_new)                                                                                                     \
    X(g_bytes_unref)                                                                                                   \
    X(g_error_free)                                                                                                    \
    X(g_get_tmp_dir)                                                                                                   \
    X(g_timeout_source_new)                                                                                            \
    X(g_source_set_callback)                                                                                           \
    X(g_source_attach)                                                                                                 \
    X(g_source_destroy)                                                                                                \
    X(g_source_unref)                                                                                                  \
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
// The HTTP layer's extra authority as the engine's thread last heard of it, and its database.
std::string g_CaFile;
// The file g_CaDatabase was made from, also when making it failed; CaDatabase compares it with
// g_CaFile to see whether the database is out of date.
std::string g_CaDatabaseFile;
GTlsDatabase* g_CaDatabase = nullptr;
// g_Open, g_Tried and g_Why have no lock, so Open has to be called from one thread.
bool g_Open = false;
bool g_Tried = false;
std::string g_Why;
// Set by the engine's thread while Open waits for it, so it is in place before a page exists and
// OnEngine can be reached.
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

// The state of one view. Apart from the id and the picture under frameLock, the fields belong to
// the engine's thread once MakePage is queued. The main thread holds a Page only to pass it into a
// block or to read the picture.
struct Page
{
    uint64_t id = 0;
    wpe_view_backend_exportable_fdo* exportable = nullptr;
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content = nullptr;
    WebKitWebView* view = nullptr;
    bool ownLoadPending = false; // a load the view asked for: its first navigation is let through
    bool ownLoadStarting = false; // its Started event is marked as the view's
    uint64_t serial = 0; // of the load under way or shown
    bool loadFailed = false;
    bool loading = false;
    // A POST in flight in its generated page (see LoadRequest): the page's own load is not
    // the view's; the fetch's answer is.
    uint64_t postSerial = 0;
    uint64_t loadTicket = 0; // tells a timer its load apart from later ones
    bool timedOut = false;
    // Makes OnProcessEnded name a hung script as the reason; WebKit's own reason does not say so.
    bool endedUnresponsive = false;
    std::vector<Request> waiting; // loads asked for while the request rules compile
    // Rule compilations under way. Loads wait until this and clearing are both zero.
    int rulesCompiling = 0;
    std::vector<std::string> prefixes;
    // Starts at 1, so 0 is free to mark a Decide event that expects no answer.
    uint64_t nextDecision = 1;
    std::map<uint64_t, WebKitPolicyDecision*> decisions; // held until the view answers
    // Set just before a generated POST page is loaded; the next start turns it into postSerial.
    bool postPending = false;
    uint64_t ownSerial = 0; // the load the view asked for last
    bool retry = false; // the last request goes again once a hung web process has ended
    Request lastRequest;
    // Weak, because a shared pointer to itself would keep the page alive for ever. It gives the
    // signal handlers, which get a plain Page pointer, a share to pass on to work that finishes
    // later.
    std::weak_ptr<Page> self;
    // HTTPS under the extra authority: the name each host's certificate must carry (the view's
    // own loads say), the servers already trusted for a POST, and why the POST's was not.
    std::map<std::string, std::string> certificateNames;
    std::vector<std::string> trustedServers;
    std::string postTlsFailure;
    std::string tlsRetried; // the address loaded again once its certificate was let in
    bool quietRestart = false; // that load: the view saw it start already
    std::string moveUri, moveMethod; // the page's last move let through
    int clearing = 0; // session clears under way: loads wait for them
    double scale = 1.0;
    // Whether the pointer's button is down, which SendTouch needs to describe later moves as
    // drags.
    bool pressed = false;

    std::mutex frameLock; // the picture is written by the engine's thread, read by the main one
    // Raised with each stored picture; TakeFrame compares it with the number the caller saw last.
    uint64_t frameSerial = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<uint8_t> frame;
};

std::mutex& g_PagesLock = *new std::mutex;
std::map<uint64_t, std::shared_ptr<Page>>& g_Pages = *new std::map<uint64_t, std::shared_ptr<Page>>;
// Guarded by g_PagesLock. Ids begin at 1 because CreatePage answers 0 for failure.
uint64_t g_NextPage = 1;

// The answer is a share of its own, so a page destroyed right after the lookup still lives while
// the caller's block holds it.
std::shared_ptr<Page> FindPage(uint64_t id)
{
    std::lock_guard<std::mutex> lock(g_PagesLock);
    auto found = g_Pages.find(id);
    return found == g_Pages.end() ? nullptr : found->second;
}

// dlsym also searches the libraries a handle depends on, which is how entries of GLib, GIO and
// libsoup are found through the four opened ones. The first handle that has the name wins.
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
    // GLib carries a plain pointer, so the block is moved to the heap and deleted by the destroy
    // callback. A call from another thread is queued for the loop and returns at once; a call on
    // the engine's own thread runs the block before returning. Queued blocks share one priority
    // and run in the order given, so CreatePage's block comes before those that use the page.
    auto* held = new std::function<void()>(std::move(block));
    g_Api.g_main_context_invoke_full(
        g_Context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Hands the HTTP layer's extra authority to the engine's thread when it changed; main thread,
// before the call that may load with it.
void SyncCaFile()
{
    // What was last queued, seen by the main thread only; g_CaFile is the copy of the engine's
    // thread. The block joins the same queue as the load that follows, so the load finds the new
    // file already in place.
    static std::string s_sent;
    const std::string& now = HttpExtraCaFile();
    if (now == s_sent)
        return;
    s_sent = now;
    OnEngine([now] { g_CaFile = now; });
}

// Empty once FreePage has dropped the view, and while the view has no address.
std::string UriOf(Page& page)
{
    const char* uri = page.view ? g_Api.webkit_web_view_get_uri(page.view) : nullptr;
    return uri ? uri : "";
}

std::string WithoutFragment(const std::string& uri)
{
    // Without a # find gives npos and substr keeps the whole text: p#q gives p, and p stays p.
    return uri.substr(0, uri.find('#'));
}

// A picture arrives here in shared memory on the engine's thread. It is copied because the buffer
// goes back at the end. Both closing calls are made on each path: the first returns the buffer,
// the second lets the next frame be drawn.
void OnShmBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer)
{
    Page& page = *static_cast<Page*>(data);
    wl_shm_buffer* shm = g_Api.wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer);
    if (shm != nullptr)
    {
        // Between begin and end libwayland guards the reads against a memory pool the client has
        // shrunk.
        g_Api.wl_shm_buffer_begin_access(shm);
        const int width = g_Api.wl_shm_buffer_get_width(shm);
        const int height = g_Api.wl_shm_buffer_get_height(shm);
        const int stride = g_Api.wl_shm_buffer_get_stride(shm);
        const auto* pixels = static_cast<const uint8_t*>(g_Api.wl_shm_buffer_get_data(shm));
        // A row shorter than its pixels would make the copy read past it, so such a buffer is
        // skipped and the old picture stays.
        if (pixels != nullptr && width > 0 && height > 0 && stride >= width * 4)
        {
            std::lock_guard<std::mutex> lock(page.frameLock);
            page.frame.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            // Rows may be padded, so they are copied one at a time: with width 3 and stride 16, 12
            // bytes go from offsets 0, 16, 32 to 0, 12, 24.
            for (int y = 0; y < height; ++y)
                std::memcpy(page.frame.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4,
                            pixels + static_cast<size_t>(y) * static_cast<size_t>(stride), static_cast<size_t>(width) * 4);
            page.frameWidth = width;
            page.frameHeight = height;
            ++page.frameSerial;
        }
        Post(MakeEvent(page.id, Event::Kind::Frame, {}, {}, {}, 0));
        g_Api.wl_shm_buffer_end_access(shm);
    }
    g_Api.wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(page.exportable, buffer);
    g_Api.wpe_view_backend_exportable_fdo_dispatch_frame_complete(page.exportable);
}

// The text as a script string literal.
std::string ScriptString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
            out += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20 || c == 0x7F || c == '<')
        {
            // "<" too: a literal in a generated page never closes its script element.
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

// Reads the state afresh and posts it whole, so the history, title and address signals can share
// it and the order in which they fire does not matter.
void PostHistory(Page& page)
{
    if (!page.view)
        return;
    Event event = MakeEvent(page.id, Event::Kind::History, {}, {}, UriOf(page), 0);
    const char* title = g_Api.webkit_web_view_get_title(page.view);
    event.title = title ? title : "";
    WebKitBackForwardList* list = g_Api.webkit_web_view_get_back_forward_list(page.view);
    // The two lists are new containers whose items stay WebKit's: g_list_free drops the containers
    // and leaves the items alone.
    GList* back = g_Api.webkit_back_forward_list_get_back_list(list);
    GList* forward = g_Api.webkit_back_forward_list_get_forward_list(list);
    event.backCount = static_cast<int>(g_Api.g_list_length(back));
    event.forwardCount = static_cast<int>(g_Api.g_list_length(forward));
    g_Api.g_list_free(back);
    g_Api.g_list_free(forward);
    Post(std::move(event));
}

// Same work as OnViewNotify, but the list's changed signal passes two arguments before the data
// and notify passes one; a handler with the wrong count would take another argument for the page.
void OnHistoryChanged(GObject*, gpointer, gpointer, gpointer data)
{
    PostHistory(*static_cast<Page*>(data));
}

void OnViewNotify(GObject*, GParamSpec*, gpointer data)
{
    PostHistory(*static_cast<Page*>(data));
}

// Carries a finished load across the asynchronous title script. The share keeps the page alive
// until the answer comes, and serial tells whether it is still the same load.
struct TitleAsked
{
    std::shared_ptr<Page> page;
    uint64_t serial;
    int status;
};

// The page's title is read from its document: the engine's own title can come after the load.
void OnTitleRead(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<TitleAsked> asked(static_cast<TitleAsked*>(data));
    Page& page = *asked->page;
    GError* error = nullptr;
    // FreePage may have run since the question was asked; without a view there is nothing to
    // finish the call on.
    WebKitJavascriptResult* value =
        page.view ? g_Api.webkit_web_view_run_javascript_finish(page.view, result, &error) : nullptr;
    std::string title;
    if (value)
    {
        JSCValue* text = g_Api.webkit_javascript_result_get_js_value(value);
        char* chars = text ? g_Api.jsc_value_to_string(text) : nullptr;
        title = chars ? chars : "";
        g_Api.g_free(chars);
        g_Api.webkit_javascript_result_unref(value);
    }
    if (error)
        g_Api.g_error_free(error);
    // A newer load has begun or the page is gone, so this answer no longer describes what the view
    // shows.
    if (!page.view || asked->serial != page.serial)
        return;
    // A title that could not be read is sent as empty; the load still counts as finished.
    Event event = MakeEvent(page.id, Event::Kind::Finished, {}, {}, UriOf(page), page.serial);
    event.status = asked->status;
    event.title = title;
    Post(std::move(event));
    // A frame is drawn only after the previous one was taken: two animation frames after
    // the load, the loaded document's picture has been copied.
    const std::string script = "requestAnimationFrame(function() { requestAnimationFrame(function() { "
                               "window.webkit.messageHandlers.movraPainted.postMessage(" +
                               std::to_string(page.serial) + "); }); });";
    // The serial goes out in the script and returns through OnPainted, so a late message still
    // names the load it belongs to.
    g_Api.webkit_web_view_run_javascript(page.view, script.c_str(), nullptr, nullptr, nullptr);
}

// Finished is not posted here but in OnTitleRead, once the document has told its title. status is
// the HTTP code, or 0 when there was no response.
void PostFinished(Page& page, int status)
{
    if (!page.view)
        return;
    // An address the engine will not load (a blocked port) ends as an empty page, not a failure.
    const std::string uri = UriOf(page);
    // Applies only to the view's own latest load: an address was asked for, it was not itself an
    // about: one, yet the view ended at about:blank. ShowDocument leaves lastRequest empty, so its
    // documents do not match.
    if (page.serial == page.ownSerial && uri == "about:blank" && page.lastRequest.url.rfind("about:", 0) != 0 &&
        !page.lastRequest.url.empty())
    {
        Post(MakeEvent(page.id, Event::Kind::Failed, {}, "The browser engine refuses this address.",
                       page.lastRequest.url, page.serial));
        return;
    }
    g_Api.webkit_web_view_run_javascript(page.view, "document.title", nullptr, &OnTitleRead,
                                         new TitleAsked{page.self.lock(), page.serial, status});
}

// Numbers the loads and turns WebKit's stages into events. Suppose serial is 4 and a POST page
// starts: serial and postSerial become 5, Started is posted with 5, and the later finish is passed
// over because the two are equal; OnPosted reports that load instead. For an ordinary load
// postSerial stays behind and the finish goes to PostFinished.
void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    if (event == WEBKIT_LOAD_STARTED)
    {
        page.loadFailed = false;
        page.loading = true;
        // Returns before serial is raised, so the restarted load keeps the number the view already
        // knows and no second Started event is sent.
        if (page.quietRestart)
        {
            // The same load again, its certificate let in: the view saw it start.
            page.quietRestart = false;
            page.ownLoadStarting = false;
            return;
        }
        ++page.serial;
        if (page.postPending)
            page.postSerial = page.serial;
        page.postPending = false;
        if (page.ownLoadStarting)
            page.ownSerial = page.serial;
        // The name view marks a load the view asked for; an empty one marks a move made by the
        // page.
        Post(MakeEvent(page.id, Event::Kind::Started, page.ownLoadStarting ? "view" : "", {}, UriOf(page), page.serial));
        page.ownLoadStarting = false;
    }
    if (event == WEBKIT_LOAD_COMMITTED)
        PostHistory(page);
    if (event == WEBKIT_LOAD_FINISHED)
    {
        // WebKit reports a finish after a failure too, so loadFailed keeps one load from ending
        // twice.
        page.loading = false;
        // A generated POST page reports through its script once the answer is shown.
        if (!page.loadFailed && page.postSerial != page.serial)
        {
            WebKitWebResource* main = g_Api.webkit_web_view_get_main_resource(page.view);
            WebKitURIResponse* response = main ? g_Api.webkit_web_resource_get_response(main) : nullptr;
            PostFinished(page, response ? static_cast<int>(g_Api.webkit_uri_response_get_status_code(response)) : 0);
        }
    }
}

// Returning TRUE tells WebKit that the failure is handled, so it shows no error page of its own.
// timedOut is read twice, for whether to post and for the text, before it is reset for the next
// load.
gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    page.loadFailed = true;
    page.loading = false;
    // A document replaced by the next one is not a failure of the view; one the view's own
    // deadline stopped is.
    const bool cancelled = error != nullptr && error->code == WEBKIT_NETWORK_ERROR_CANCELLED &&
                           std::strcmp(g_Api.g_quark_to_string(error->domain), "WebKitNetworkError") == 0;
    if (!cancelled || page.timedOut)
        Post(MakeEvent(page.id, Event::Kind::Failed, {},
                   page.timedOut ? "The request timed out." : error ? error->message : "the page failed",
                   uri ? uri : "", page.serial));
    page.timedOut = false;
    return TRUE;
}

void StartLoad(const std::shared_ptr<Page>& held, const Request& request);

// Makes the database again only when the file's name has changed. The name is noted before the
// attempt, so a file that cannot be read is reported once and not tried at each certificate. The
// pointer stays owned here and is released at the next change; callers must not keep it.
GTlsDatabase* CaDatabase()
{
    if (g_CaFile == g_CaDatabaseFile)
        return g_CaDatabase;
    if (g_CaDatabase)
        g_Api.g_object_unref(g_CaDatabase);
    g_CaDatabase = nullptr;
    g_CaDatabaseFile = g_CaFile;
    if (g_CaFile.empty())
        return nullptr;
    GError* error = nullptr;
    g_CaDatabase = g_Api.g_tls_file_database_new(g_CaFile.c_str(), &error);
    if (g_CaDatabase == nullptr)
        std::fprintf(stderr, "web view: the certificate authority %s could not be read (%s); pages trust the system's only\n",
                     g_CaFile.c_str(), error ? error->message : "no reason given");
    if (error)
        g_Api.g_error_free(error);
    return g_CaDatabase;
}

// What the extra authority finds wrong with the certificate for the name; 0 when it vouches for it.
GTlsCertificateFlags CheckWithCa(GTlsCertificate* certificate, const std::string& name)
{
    // Without a database, certificate or name the answer is that the authority is unknown, which
    // CheckRefusedCertificate reads as this authority having no say.
    GTlsDatabase* database = CaDatabase();
    if (database == nullptr || certificate == nullptr || name.empty())
        return G_TLS_CERTIFICATE_UNKNOWN_CA;
    GSocketConnectable* identity = g_Api.g_network_address_new(name.c_str(), 0);
    GError* error = nullptr;
    auto flags = g_Api.g_tls_database_verify_chain(database, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER,
                                                   identity, nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &error);
    // A check that failed to run must not come back as 0, which means accepted; the added flag
    // prevents that.
    if (error)
    {
        flags = static_cast<GTlsCertificateFlags>(flags | G_TLS_CERTIFICATE_GENERIC_ERROR);
        g_Api.g_error_free(error);
    }
    g_Api.g_object_unref(identity);
    return flags;
}

// Joins the reasons whose flags are set. Unknown authority together with expired gives: no trusted
// authority signed it, it has expired. Flags that match no entry fall back to the text for an
// unchecked certificate.
std::string RefusedCertificate(const std::string& host, GTlsCertificateFlags flags)
{
    std::string why;
    const std::pair<GTlsCertificateFlags, const char*> reasons[] = {
        {G_TLS_CERTIFICATE_UNKNOWN_CA, "no trusted authority signed it"},
        {G_TLS_CERTIFICATE_BAD_IDENTITY, "it names another host"},
        {G_TLS_CERTIFICATE_NOT_ACTIVATED, "it is not valid yet"},
        {G_TLS_CERTIFICATE_EXPIRED, "it has expired"},
        {G_TLS_CERTIFICATE_REVOKED, "it was revoked"},
        {G_TLS_CERTIFICATE_INSECURE, "its algorithm is insecure"},
        {G_TLS_CERTIFICATE_GENERIC_ERROR, "it could not be checked"},
    };
    for (const auto& [flag, text] : reasons)
        if (flags & flag)
            why += (why.empty() ? "" : ", ") + std::string(text);
    return "The certificate of " + host + " is refused: " + (why.empty() ? "it could not be checked" : why) + ".";
}

// The name the host's certificate must carry, and why a certificate the engine refused is
// refused by the extra authority too ("" when that authority vouches for it).
std::string CheckRefusedCertificate(Page& page, const std::string& host, GTlsCertificate* certificate,
                                    GTlsCertificateFlags engineFlags)
{
    // A request can name another identity for a host, kept by StartLoad; otherwise the host itself
    // must be on the certificate.
    auto named = page.certificateNames.find(host);
    const std::string name = named == page.certificateNames.end() ? host : named->second;
    const GTlsCertificateFlags flags = CheckWithCa(certificate, name);
    // Example: the extra authority signed the certificate but it has expired, so flags hold
    // expired without unknown authority, and its own findings are told. If it did not sign it,
    // flags hold unknown authority and the engine's errors are told.
    if (flags == 0)
        return std::string();
    // Signed by the extra authority, what it finds is the reason; otherwise the system's is.
    return RefusedCertificate(host, CaDatabase() && !(flags & G_TLS_CERTIFICATE_UNKNOWN_CA) ? flags : engineFlags);
}

// The system's authorities refused the certificate of a document's server. One the extra
// authority vouches for is let in for its host, and the same load goes again unseen by the view;
// any other ends the load with why.
gboolean OnTlsErrors(WebKitWebView*, gchar* failingUri, GTlsCertificate* certificate, GTlsCertificateFlags errors,
                     gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    // The engine reports the load finished next: it is not.
    page.loadFailed = true;
    page.loading = false;
    const std::string uri = failingUri ? failingUri : "";
    HttpUrl url;
    const std::string host = ParseHttpUrl(uri, url) ? url.host : uri;
    const std::string refused = CheckRefusedCertificate(page, host, certificate, errors);
    // tlsRetried allows one restart per address: if WebKit refuses the same address again after
    // the certificate was let in, the load fails below instead of starting over for ever.
    if (refused.empty() && uri != page.tlsRetried && page.view && page.context)
    {
        g_Api.webkit_web_context_allow_tls_certificate_for_host(page.context, certificate, host.c_str());
        page.tlsRetried = uri;
        // Decides how to go again: the view's own request is repeated with its header fields
        // through StartLoad, a move of the page by its address alone.
        const bool own = page.serial == page.ownSerial && uri == page.lastRequest.url;
        // moveMethod belongs to moveUri, so it is used only if that is the address that failed. A
        // form posted to u gives POST for u and ends in the message below; an own load or another
        // address counts as GET.
        std::string method = own || uri != page.moveUri ? std::string("GET") : page.moveMethod;
        std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return std::toupper(c); });
        if (method != "GET")
        {
            // The engine cannot send a page's form again: it goes when the page sends it anew.
            Post(MakeEvent(page.id, Event::Kind::Failed, {},
                           "The form was not sent: its server's certificate was checked first; send it again.", uri,
                           page.serial));
            return TRUE;
        }
        std::shared_ptr<Page> held = page.self.lock();
        const uint64_t ticket = page.loadTicket;
        OnEngine([held, own, uri, ticket] {
            // A load the view asked for since goes on instead.
            if (!held->view || held->loadTicket != ticket)
                return;
            // Set before StartLoad, which then keeps tlsRetried and the certificate name, and read
            // by OnLoadChanged, which then announces no new load.
            held->quietRestart = true;
            if (own)
            {
                StartLoad(held, held->lastRequest);
                return;
            }
            // A move the view let in already.
            held->ownLoadPending = true;
            WebKitURIRequest* again = g_Api.webkit_uri_request_new(uri.c_str());
            g_Api.webkit_web_view_load_request(held->view, again);
            g_Api.g_object_unref(again);
        });
        return TRUE;
    }
    // refused is empty here when the extra authority had no objection but the address was retried
    // already, or the page is gone; then the engine's own errors are the reason.
    Post(MakeEvent(page.id, Event::Kind::Failed, {},
                   refused.empty() ? RefusedCertificate(host, errors) : refused, uri, page.serial));
    return TRUE;
}

// endedUnresponsive is tested first, because a process terminated here for hanging is otherwise
// reported merely as ended.
void OnProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    const char* why = page.endedUnresponsive                              ? "stopped answering (a script that does not return) and was ended"
                      : reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                           : "was ended";
    page.endedUnresponsive = false;
    page.loading = false;
    Post(MakeEvent(page.id, Event::Kind::Crashed, {}, std::string("the page's web process ") + why, UriOf(page),
               page.serial));
    // A load asked for while the process hung goes on in a fresh one.
    if (page.retry && page.self.lock())
    {
        // Cleared before the restart, so a later crash does not by itself load the page again.
        page.retry = false;
        std::shared_ptr<Page> held = page.self.lock();
        Request again = page.lastRequest;
        OnEngine([held, again] { StartLoad(held, again); });
    }
}

// A page whose script never returns holds its web process: it is ended, and the view can load
// again.
void OnResponsiveChanged(GObject*, GParamSpec*, gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    if (page.view && !g_Api.webkit_web_view_get_is_web_process_responsive(page.view))
    {
        page.endedUnresponsive = true;
        // A load that was asked for but had not started is repeated by OnProcessEnded; a document
        // already shown is not.
        page.retry = page.ownLoadStarting;
        g_Api.webkit_web_view_terminate_web_process(page.view);
    }
}

// Returning TRUE means that the decision is answered or will be later. An answer given here is use
// or ignore; a deferred one keeps a reference in decisions until DecideNavigation or FreePage
// answers it. Returning FALSE for responses leaves them to WebKit's default handling.
gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* navigation = reinterpret_cast<WebKitNavigationPolicyDecision*>(decision);
    WebKitNavigationAction* action = g_Api.webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = action ? g_Api.webkit_navigation_action_get_request(action) : nullptr;
    const char* uriText = request ? g_Api.webkit_uri_request_get_uri(request) : nullptr;
    const char* methodText = request ? g_Api.webkit_uri_request_get_http_method(request) : nullptr;
    const std::string uri = uriText ? uriText : "";
    const bool redirect = action && g_Api.webkit_navigation_action_is_redirect(action);
    const WebKitNavigationType kind =
        action ? g_Api.webkit_navigation_action_get_navigation_type(action) : WEBKIT_NAVIGATION_TYPE_OTHER;
    // Kept for OnTlsErrors, which learns the failed address but not the method it was asked with.
    page.moveUri = uri;
    page.moveMethod = methodText ? methodText : "GET";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    {
        // No second window: the view loads it in place if its rules let it.
        g_Api.webkit_policy_decision_ignore(decision);
        // The number 0 says that there is nothing to answer: the decision is already ignored, and
        // no entry in decisions has that key.
        if (!uri.empty())
            Post(MakeEvent(page.id, Event::Kind::Decide, methodText ? methodText : "GET", uri, UriOf(page), 0));
        return TRUE;
    }
    // The view's own load was checked before it was asked for; history moves, reloads and moves
    // inside the document revisit what was let in; documents without an address reach no host.
    const bool inDocument = uri.find('#') != std::string::npos && WithoutFragment(uri) == WithoutFragment(UriOf(page));
    const bool local = uri.rfind("about:", 0) == 0 || uri.rfind("data:", 0) == 0 || uri.rfind("blob:", 0) == 0;
    // A redirect does not take this shortcut, since its target is not the address the view
    // checked. Moving from p#a to p#b passes as a move inside the document, while a link to plain
    // p without a # does not.
    if (!redirect && (page.ownLoadPending || kind == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD ||
                      kind == WEBKIT_NAVIGATION_TYPE_RELOAD || inDocument || local))
    {
        // One request opens one navigation; left standing, the mark would let the page's next move
        // through unasked.
        page.ownLoadPending = false;
        g_Api.webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Dropped on this path as well, so a redirected own load does not leave the mark for a later
    // move.
    page.ownLoadPending = false;
    if (uri.empty())
    {
        g_Api.webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // Everything else (links, forms, scripts, redirects) waits for the view's loading rules.
    (g_Api.g_object_ref)(decision);
    // The reference taken above keeps the decision alive after this handler returns. The
    // parentheses there keep GLib's g_object_ref macro from expanding on a member of Api.
    const uint64_t id = page.nextDecision++;
    page.decisions[id] = decision;
    Post(MakeEvent(page.id, Event::Kind::Decide, methodText ? methodText : "GET", uri, UriOf(page), id));
    return TRUE;
}

// Takes the array of ticket, status and error text that the script made by PostPage posts.
void OnPosted(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    JSCValue* value = g_Api.webkit_javascript_result_get_js_value(result);
    if (value == nullptr || !g_Api.jsc_value_is_array(value))
        return;
    // Reads one entry: as text if a string is given, as a number otherwise. The entry is a new
    // reference and the characters a new string, so both are released here.
    auto item = [&](unsigned index, std::string* text) {
        JSCValue* entry = g_Api.jsc_value_object_get_property_at_index(value, index);
        int number = 0;
        if (entry && text)
        {
            char* chars = g_Api.jsc_value_to_string(entry);
            *text = chars ? chars : "";
            g_Api.g_free(chars);
        }
        else if (entry)
            number = g_Api.jsc_value_to_int32(entry);
        if (entry)
            g_Api.g_object_unref(entry);
        return number;
    };
    const int ticket = item(0, nullptr);
    const int status = item(1, nullptr);
    std::string error;
    item(2, &error);
    // Drops an answer that came too late: a changed ticket means that the view has asked for
    // another load or stopped, a different serial that the document has moved on.
    if (static_cast<uint64_t>(ticket) != page.loadTicket || page.postSerial != page.serial)
        return;
    // A fetch does not tell why a certificate failed, so the reason found by the handshake before
    // it is told in its place when there is one.
    if (!error.empty())
        Post(MakeEvent(page.id, Event::Kind::Failed, {}, page.postTlsFailure.empty() ? error : page.postTlsFailure,
                       UriOf(page), page.serial));
    else
        PostFinished(page, status);
}

// Takes the name, the JSON text and the reply slot as kBridgeScript posts them. Slot numbers start
// at 1 in the script; 0 means that the page passed no callback, a negative number is treated the
// same, and ReplyToPage then sends nothing.
void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    JSCValue* value = g_Api.webkit_javascript_result_get_js_value(result);
    // The page's scripts can post to this handler without the bridge, so the shape is checked
    // first.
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
    Post(MakeEvent(page.id, Event::Kind::Message, text(0), text(1), UriOf(page), id > 0 ? static_cast<uint64_t>(id) : 0));
}

void OnPainted(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    Page& page = *static_cast<Page*>(data);
    JSCValue* value = g_Api.webkit_javascript_result_get_js_value(result);
    const int serial = value ? g_Api.jsc_value_to_int32(value) : 0;
    // Load numbers start at 1; a missing value reads as 0 and is dropped.
    if (serial > 0)
        Post(MakeEvent(page.id, Event::Kind::Painted, {}, {}, UriOf(page), static_cast<uint64_t>(serial)));
}

// The engine lets a view go when it is done with it, which may be after the page was freed on our
// side (a load in flight holds the view): the page lives until its exportable goes, so the buffer
// and signal callbacks that carry it never meet freed memory.
struct ExportableHolder
{
    wpe_view_backend_exportable_fdo* exportable;
    std::shared_ptr<Page> page;
};

// Called by WebKit when the view's backend is no longer needed. The exportable goes first, since
// its callbacks carry a pointer to the page, which the holder's share keeps alive until then.
void DestroyExportable(gpointer data)
{
    auto* holder = static_cast<ExportableHolder*>(data);
    g_Api.wpe_view_backend_exportable_fdo_destroy(holder->exportable);
    delete holder;
}

// Builds the page's WebKit objects on the engine's thread. The handlers get the bare address of
// the page, which stays valid through the share in ExportableHolder. Each message handler is
// connected before its name is registered, so no message can arrive without a receiver.
void MakePage(const std::shared_ptr<Page>& held, int width, int height)
{
    Page& page = *held;
    page.self = held;
    static const wpe_view_backend_exportable_fdo_client client = {nullptr, nullptr, &OnShmBuffer, nullptr, nullptr};
    // Rounded to whole pixels and at least 1: width 333 at scale 1.5 gives 499.5 + 0.5, so 500.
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
    // Top frame only and at document start: the bridge exists before the page's own scripts run,
    // and embedded frames do not get it.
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
    g_Api.g_signal_connect_data(page.content, "script-message-received::movraPosted", G_CALLBACK(&OnPosted), &page,
                                nullptr, GConnectFlags(0));
    g_Api.webkit_user_content_manager_register_script_message_handler(page.content, "movraPosted");
    // The backend, context and content manager can be given only at construction, so the view is
    // made by g_object_new with properties.
    page.view = static_cast<WebKitWebView*>(g_Api.g_object_new(g_Api.webkit_web_view_get_type(), "backend", viewBackend,
                                                               "web-context", page.context, "user-content-manager",
                                                               page.content, nullptr));
    g_Api.g_signal_connect_data(page.view, "load-changed", G_CALLBACK(&OnLoadChanged), &page, nullptr, GConnectFlags(0));
    g_Api.g_signal_connect_data(page.view, "load-failed", G_CALLBACK(&OnLoadFailed), &page, nullptr, GConnectFlags(0));
    g_Api.g_signal_connect_data(page.view, "load-failed-with-tls-errors", G_CALLBACK(&OnTlsErrors), &page, nullptr,
                                GConnectFlags(0));
    g_Api.g_signal_connect_data(page.view, "decide-policy", G_CALLBACK(&OnDecidePolicy), &page, nullptr,
                                GConnectFlags(0));
    g_Api.g_signal_connect_data(page.view, "web-process-terminated", G_CALLBACK(&OnProcessEnded), &page, nullptr,
                                GConnectFlags(0));
    g_Api.g_signal_connect_data(page.view, "notify::is-web-process-responsive", G_CALLBACK(&OnResponsiveChanged),
                                &page, nullptr, GConnectFlags(0));
    g_Api.g_signal_connect_data(page.view, "notify::title", G_CALLBACK(&OnViewNotify), &page, nullptr,
                                GConnectFlags(0));
    g_Api.g_signal_connect_data(page.view, "notify::uri", G_CALLBACK(&OnViewNotify), &page, nullptr,
                                GConnectFlags(0));
    g_Api.g_signal_connect_data(g_Api.webkit_web_view_get_back_forward_list(page.view), "changed",
                                G_CALLBACK(&OnHistoryChanged), &page, nullptr, GConnectFlags(0));
    // The backend takes the size in unscaled units with the scale beside it, while the exportable
    // above was made in pixels.
    g_Api.wpe_view_backend_dispatch_set_device_scale_factor(backend, static_cast<float>(page.scale));
    g_Api.wpe_view_backend_dispatch_set_size(backend, static_cast<uint32_t>(std::max(width, 1)),
                                             static_cast<uint32_t>(std::max(height, 1)));
    // WebKit can throttle a view it takes for hidden; without these states pictures could stop
    // coming.
    g_Api.wpe_view_backend_add_activity_state(backend, wpe_view_activity_state_visible |
                                                           wpe_view_activity_state_focused |
                                                           wpe_view_activity_state_in_window);
}

// Runs on the engine's thread. Held decisions are answered first, because each has a reference
// that must be dropped here. The cleared pointers are the sign for callbacks and blocks still to
// come, which test them before use. The Page itself lives on while a block or the exportable's
// holder has a share.
void FreePage(Page& page)
{
    for (auto& [id, decision] : page.decisions)
    {
        g_Api.webkit_policy_decision_ignore(decision);
        g_Api.g_object_unref(decision);
    }
    page.decisions.clear();
    page.waiting.clear();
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

// Opens the four libraries and looks up the listed entries; one missing library or name fails the
// whole, with the reason in g_Why. The handles stay open after success, since g_Api points into
// the libraries.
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
    // Filled aside and copied into g_Api at the end, so g_Api is never half resolved.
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

// The first call does the work and later ones repeat its result, failure included. It blocks until
// the engine's thread has its context, so after a true answer OnEngine can be used.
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
            // The thread borrows the opener's locals by reference. It may use them only until it
            // has set done and let the lock go; after that it works with its own context and loop.
            std::thread([&] {
                GMainContext* context = g_Api.g_main_context_new();
                // Makes this context the one to which GLib's asynchronous calls started on this
                // thread bring their results.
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
            // The predicate covers a thread that was ready before the wait began, and spurious
            // wake-ups.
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
                // Set under the lock, so a thread in one of the waits cannot miss it between its
                // test and its sleep.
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

// The id is valid at once although MakePage is only queued: calls made with it queue behind that
// block. 0 means that there is no engine. A scale of 0 or less becomes 1.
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
    SyncCaFile();
    OnEngine([page, width, height] { MakePage(page, width, height); });
    return page->id;
}

// The page leaves the map first, so later calls with the id find nothing; blocks queued earlier
// still run before FreePage. An unknown id, or one destroyed before, is ignored.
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

void ShowDocument(uint64_t id, const std::string& html, const std::string& baseUrl)
{
    if (auto page = FindPage(id))
    {
        SyncCaFile();
        OnEngine([page, html, baseUrl] {
            if (!page->view)
                return;
            // A new ticket makes older deadlines, waiting handshakes and POST answers stale.
            ++page->loadTicket;
            page->ownLoadPending = true;
            page->ownLoadStarting = true;
            page->retry = false;
            // An empty request marks a document that was handed over rather than asked for by
            // address, which switches off the refused-address test in PostFinished.
            page->lastRequest = Request();
            g_Api.webkit_web_view_load_html(page->view, html.c_str(), baseUrl.empty() ? nullptr : baseUrl.c_str());
        });
    }
}

namespace
{
// Compares without regard to case but lowers only the first text: the second must be given in
// lower case. Content-Type equals content-type. The length test comes first and keeps std::equal
// within the second text.
bool IsNamed(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) &&
           std::equal(a.begin(), a.end(), b, [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == y; });
}

// Header fields the engine sets itself from its session and the body.
bool EngineOwnsHeader(const std::string& name)
{
    return IsNamed(name, "host") || IsNamed(name, "cookie") || IsNamed(name, "content-length") ||
           IsNamed(name, "connection");
}

// A POST: the engine's loading interface takes an address only, so a generated page placed at
// the target's own address sends the request with the page's fetch (the method, the header
// fields and the body as they are, in the page's session with its cookies) and writes the answer
// in its place. The document keeps the target's address, its origin and its history entry, which
// a page that only submits a form of fields could not do for a body that is not form fields or
// for the header fields the caller adds.
std::string PostPage(const Request& request, uint64_t ticket)
{
    // Built as the inside of a script array. One field X-A with value 1 and no content type gives
    // ["X-A","1"],["Content-Type","application/x-www-form-urlencoded"].
    std::string headers;
    bool typed = false;
    for (const auto& [name, value] : request.headers)
    {
        if (EngineOwnsHeader(name))
            continue;
        typed = typed || IsNamed(name, "content-type");
        headers += (headers.empty() ? "[" : ",[") + ScriptString(name) + "," + ScriptString(value) + "]";
    }
    if (!typed)
        headers += std::string(headers.empty() ? "" : ",") + "[\"Content-Type\",\"application/x-www-form-urlencoded\"]";
    // The comma needs no test: at this point the list has a content type at least, given or added.
    if (request.ignoreCache)
        headers += ",[\"Cache-Control\",\"no-cache\"]";
    const std::string post = "window.webkit.messageHandlers.movraPosted.postMessage";
    // The deadline runs in the page, because StartLoad sets no timer for a POST: 2.5 seconds
    // become a setTimeout of 2500. The abort ends in the catch branch, which recognises it by
    // stop.signal.aborted.
    const std::string deadline =
        request.timeoutSeconds > 0.0
            ? "setTimeout(function() { stop.abort(); }, " +
                  std::to_string(static_cast<long long>(request.timeoutSeconds * 1000.0)) + ");"
            : std::string();
    // The request's texts enter the script as ScriptString literals, so a quote or a tag in them
    // stays text. On success the answer replaces the document before the status is posted; on
    // failure status 0 goes out with a reason. The ticket travels along so that OnPosted can match
    // the answer to its load. replaceState throws when a redirect ended at another origin, and the
    // page then keeps the address it has.
    return "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body><script>(function() {"
           "var stop = new AbortController();" + deadline +
           "fetch(" + ScriptString(request.url) + ", {method: " + ScriptString(request.method) + ", headers: [" +
           headers + "], body: " + ScriptString(request.body) +
           ", credentials: 'include', cache: 'no-store', signal: stop.signal}).then(function(answer) {"
           "  return answer.text().then(function(text) {"
           "    if (answer.redirected) { try { history.replaceState(null, '', answer.url); } catch (e) {} }"
           "    document.open(); document.write(text); document.close();"
           "    " + post + "([" + std::to_string(ticket) + ", answer.status, '']);"
           "  });"
           "}).catch(function(e) {"
           "  " + post + "([" + std::to_string(ticket) + ", 0, stop.signal.aborted ? 'The request timed out.' : "
           "String(e && e.message || e || 'the request failed')]);"
           "});})();</script></body></html>";
}

struct LoadTimer
{
    std::shared_ptr<Page> page;
    uint64_t ticket;
};

// Example: a.b?c becomes a\.b\?c, so a prefix matches as written and not as a pattern.
std::string RegexEscaped(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (std::strchr(".*+?()[]^$\\|{}", c) != nullptr)
            out += '\\';
        out += c;
    }
    return out;
}

// Like ScriptString without the surrounding quotes, and < stays as it is. After RegexEscaped each
// backslash is doubled: a\.b becomes a\\.b, which JSON reads back as a\.b.
std::string JsonEscaped(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

// One store for the pages, made on the engine's thread at the first SetRequestPrefixes that has
// prefixes.
WebKitUserContentFilterStore* g_FilterStore = nullptr;
// The store's folder under the temporary folder: each compiled file is removed once its filter
// is in force, and the emptied folder goes at exit so that runs leave nothing behind.
std::string g_FilterFolder;

// rmdir removes an empty folder only, so a file still in it makes the folder stay.
void RemoveFilterFolder()
{
    if (!g_FilterFolder.empty())
        ::rmdir(g_FilterFolder.c_str());
}
// Part of each identifier, because pages share one store and a page may compile rules several
// times.
uint64_t g_NextFilter = 1;

struct FilterSave
{
    std::shared_ptr<Page> page;
    std::string identifier;
};

// The list is swapped out first: StartLoad may append to waiting, which would disturb a loop over
// it. Requests run in the order asked, each replacing the one before in the view.
void RunWaitingLoads(const std::shared_ptr<Page>& page)
{
    std::vector<Request> waiting;
    waiting.swap(page->waiting);
    for (const Request& request : waiting)
        StartLoad(page, request);
}

// The page may have been freed while the rules compiled, so content is tested, but the file is
// removed and the count lowered in either case.
void OnFilterSaved(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<FilterSave> save(static_cast<FilterSave*>(data));
    Page& page = *save->page;
    GError* error = nullptr;
    WebKitUserContentFilter* filter = g_Api.webkit_user_content_filter_store_save_finish(g_FilterStore, result, &error);
    if (filter != nullptr)
    {
        if (page.content)
            g_Api.webkit_user_content_manager_add_filter(page.content, filter);
        g_Api.webkit_user_content_filter_unref(filter);
    }
    else
        std::fprintf(stderr, "web view: the page's request rules could not be compiled (%s); its requests are refused\n",
                     error ? error->message : "no reason given");
    if (error)
        g_Api.g_error_free(error);
    // The compiled rules stay in force without their file.
    g_Api.webkit_user_content_filter_store_remove(g_FilterStore, save->identifier.c_str(), nullptr,
                                                  [](GObject*, GAsyncResult*, gpointer) {}, nullptr);
    // Whichever ends last, the rules or a session clear, sets off the waiting loads;
    // OnSessionCleared has the mirrored test.
    if (--page.rulesCompiling == 0 && page.clearing == 0)
        RunWaitingLoads(save->page);
}

// The handshake before a POST takes time; a changed ticket means that another load or a stop came
// in between, and this one is dropped. Passing the target as the base address gives the generated
// page the target's origin, so its fetch is same-origin.
void LoadPostPage(Page& page, const Request& request, uint64_t ticket)
{
    if (!page.view || page.loadTicket != ticket)
        return;
    page.postPending = true;
    g_Api.webkit_web_view_load_html(page.view, PostPage(request, ticket).c_str(), request.url.c_str());
}

// A POST's request goes from its generated page, whose refused certificate the engine does not
// report: before it, a handshake with the server shows whether the extra authority vouches for
// the certificate, which is then let in for the host.
struct TlsProbe
{
    std::shared_ptr<Page> page;
    Request request;
    uint64_t ticket = 0;
    std::string host;
    std::string server;
    GTlsCertificate* accepted = nullptr;
    std::string refused;
};

// GIO asks this only when the system's check has found errors. TRUE continues the handshake and
// keeps the certificate for OnProbeDone to let in; FALSE breaks it off and leaves the reason in
// refused.
gboolean OnProbeCertificate(GTlsConnection*, GTlsCertificate* certificate, GTlsCertificateFlags errors, gpointer data)
{
    auto& probe = *static_cast<TlsProbe*>(data);
    probe.refused = CheckRefusedCertificate(*probe.page, probe.host, certificate, errors);
    if (!probe.refused.empty())
        return FALSE;
    probe.accepted = static_cast<GTlsCertificate*>((g_Api.g_object_ref)(certificate));
    return TRUE;
}

// The client makes its TLS connection itself, so this is the moment to hook in: the connection
// exists and the handshake has not yet checked the certificate.
void OnProbeEvent(GSocketClient*, GSocketClientEvent event, GSocketConnectable*, GIOStream* connection, gpointer data)
{
    if (event == G_SOCKET_CLIENT_TLS_HANDSHAKING && connection != nullptr)
        g_Api.g_signal_connect_data(connection, "accept-certificate", G_CALLBACK(&OnProbeCertificate), data, nullptr,
                                    GConnectFlags(0));
}

void OnProbeDone(GObject* client, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<TlsProbe> probe(static_cast<TlsProbe*>(data));
    GError* error = nullptr;
    GSocketConnection* connection =
        g_Api.g_socket_client_connect_to_host_finish(reinterpret_cast<GSocketClient*>(client), result, &error);
    Page& page = *probe->page;
    if (connection != nullptr)
    {
        // Only the handshake was wanted; the fetch sends the request itself later.
        g_Api.g_object_unref(connection);
        page.trustedServers.push_back(probe->server);
    }
    if (error)
        g_Api.g_error_free(error);
    if (probe->accepted != nullptr)
    {
        if (page.context)
            g_Api.webkit_web_context_allow_tls_certificate_for_host(page.context, probe->accepted, probe->host.c_str());
        g_Api.g_object_unref(probe->accepted);
    }
    // Another failure (a server that does not answer) is the request's own to report.
    page.postTlsFailure = probe->refused;
    // Sent even after a refusal: if the fetch then fails, OnPosted tells postTlsFailure in place
    // of its error.
    LoadPostPage(page, probe->request, probe->ticket);
}

// False when the POST needs no handshake first: no extra authority, no https, or a server
// already trusted.
bool ProbeBeforePost(const std::shared_ptr<Page>& held, const Request& request, uint64_t ticket)
{
    HttpUrl url;
    if (CaDatabase() == nullptr || !ParseHttpUrl(request.url, url) || url.scheme != "https")
        return false;
    // An address without a port gives h:443, the form in which OnProbeDone stores the server in
    // trustedServers.
    const std::string server = url.host + ":" + (url.port.empty() ? "443" : url.port);
    Page& page = *held;
    if (std::find(page.trustedServers.begin(), page.trustedServers.end(), server) != page.trustedServers.end())
        return false;
    // Owned by the connection attempt from here on; OnProbeDone deletes it.
    auto* probe = new TlsProbe{held, request, ticket, url.host, server, nullptr, {}};
    GSocketClient* client = g_Api.g_socket_client_new();
    g_Api.g_socket_client_set_tls(client, TRUE);
    // One second more than the request's own limit, an hour at most, or 60 seconds when it has
    // none: 30 gives 31.
    g_Api.g_socket_client_set_timeout(
        client, static_cast<guint>(request.timeoutSeconds > 0.0 ? std::min(request.timeoutSeconds + 1.0, 3600.0) : 60.0));
    g_Api.g_signal_connect_data(client, "event", G_CALLBACK(&OnProbeEvent), probe, nullptr, GConnectFlags(0));
    g_Api.g_socket_client_connect_to_host_async(client, server.c_str(), 443, nullptr, &OnProbeDone, probe);
    g_Api.g_object_unref(client);
    return true;
}

// The way in for the view's requests, on the engine's thread. It waits while rules compile or a
// clear runs, restarts a hung web process, sends a POST through its generated page and gives the
// rest to WebKit with a deadline. The marks set here are consumed by OnDecidePolicy and
// OnLoadChanged.
void StartLoad(const std::shared_ptr<Page>& held, const Request& request)
{
    Page& page = *held;
    if (!page.view)
        return;
    // Going now would load before the new rules are ready or while the old cookies are still
    // there.
    if (page.rulesCompiling > 0 || page.clearing > 0)
    {
        page.waiting.push_back(request);
        return;
    }
    // A quiet restart repeats a load already set up; clearing tlsRetried then would remove the
    // limit of one retry.
    if (!page.quietRestart)
    {
        page.tlsRetried.clear();
        HttpUrl url;
        // The latest request for a host decides the name: one that gives a name stores it, one
        // without removes the earlier.
        if (ParseHttpUrl(request.url, url) && request.certificateName.empty())
            page.certificateNames.erase(url.host);
        else if (!url.host.empty())
            page.certificateNames[url.host] = request.certificateName;
    }
    // Timers, handshakes and POST answers carry the ticket they were made with, and give up when
    // it is no longer this one.
    const uint64_t ticket = ++page.loadTicket;
    page.timedOut = false;
    // Both marks are set before WebKit is called, because its policy and start signals read them.
    page.ownLoadPending = true;
    page.ownLoadStarting = true;
    page.lastRequest = request;
    page.retry = false;
    if (!g_Api.webkit_web_view_get_is_web_process_responsive(page.view))
    {
        // The load would wait behind the hung page: its process goes first.
        page.endedUnresponsive = true;
        // OnProcessEnded sees this and calls StartLoad again with lastRequest.
        page.retry = true;
        g_Api.webkit_web_view_terminate_web_process(page.view);
        return;
    }
    const bool plain = IsNamed(request.method, "get") || IsNamed(request.method, "head") || request.method.empty();
    if (!plain)
    {
        page.postTlsFailure.clear();
        if (!ProbeBeforePost(held, request, ticket))
            LoadPostPage(page, request, ticket);
        return;
    }
    WebKitURIRequest* uri = g_Api.webkit_uri_request_new(request.url.c_str());
    if (SoupMessageHeaders* headers = g_Api.webkit_uri_request_get_http_headers(uri))
    {
        // Replaces and does not append: of a field given twice the last value goes out.
        for (const auto& [name, value] : request.headers)
            if (!EngineOwnsHeader(name))
                g_Api.soup_message_headers_replace(headers, name.c_str(), value.c_str());
        if (request.ignoreCache)
            g_Api.soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    }
    g_Api.webkit_web_view_load_request(page.view, uri);
    g_Api.g_object_unref(uri);
    if (request.timeoutSeconds <= 0.0)
        return;
    // The engine waits for a silent server for ever; the view's deadline ends the load.
    GSource* timer = g_Api.g_timeout_source_new(static_cast<guint>(std::min(request.timeoutSeconds * 1000.0, 4.0e9)));
    // The milliseconds are capped at 4.0e9, below the 4294967295 that a 32-bit guint can hold. The
    // destroy callback deletes the LoadTimer once the source is done.
    g_Api.g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
            auto& due = *static_cast<LoadTimer*>(data);
            Page& late = *due.page;
            // A load is also ended when WebKit has not yet reported its start, which
            // ownLoadStarting shows; a finished one is left alone.
            if (late.view && late.loadTicket == due.ticket && (late.loading || late.ownLoadStarting))
            {
                // Set before the stop, whose cancellation OnLoadFailed would otherwise keep to
                // itself.
                late.timedOut = true;
                g_Api.webkit_web_view_stop_loading(late.view);
            }
            return G_SOURCE_REMOVE;
        },
        new LoadTimer{held, ticket}, [](gpointer data) { delete static_cast<LoadTimer*>(data); });
    // Attached to the engine's own context, since the default one is not run by this loop. The
    // context then holds the timer, so the reference made here can go.
    g_Api.g_source_attach(timer, g_Context);
    g_Api.g_source_unref(timer);
}
} // namespace

void LoadRequest(uint64_t id, const Request& request)
{
    if (auto page = FindPage(id))
    {
        SyncCaFile();
        OnEngine([page, request] { StartLoad(page, request); });
    }
}

// The new ticket also stops a POST whose handshake is still under way, since LoadPostPage finds
// another number. Loads waiting for rules or a clear are dropped.
void StopLoading(uint64_t id)
{
    if (auto page = FindPage(id))
        OnEngine([page] {
            ++page->loadTicket;
            page->waiting.clear();
            if (page->view)
                g_Api.webkit_web_view_stop_loading(page->view);
        });
}

// No mark for the policy handler is needed: OnDecidePolicy recognises history moves and reloads by
// their type. The same holds for GoForward and Reload.
void GoBack(uint64_t id)
{
    if (auto page = FindPage(id))
    {
        SyncCaFile();
        OnEngine([page] {
            if (page->view)
                g_Api.webkit_web_view_go_back(page->view);
        });
    }
}

void GoForward(uint64_t id)
{
    if (auto page = FindPage(id))
    {
        SyncCaFile();
        OnEngine([page] {
            if (page->view)
                g_Api.webkit_web_view_go_forward(page->view);
        });
    }
}

void Reload(uint64_t id)
{
    if (auto page = FindPage(id))
    {
        SyncCaFile();
        OnEngine([page] {
            if (page->view)
                g_Api.webkit_web_view_reload(page->view);
        });
    }
}

// An answer is given once: the entry is erased, so a second one, or one with an unknown number,
// does nothing. The last line drops the reference OnDecidePolicy took.
void DecideNavigation(uint64_t id, uint64_t decisionId, bool allow)
{
    if (auto page = FindPage(id))
        OnEngine([page, decisionId, allow] {
            auto found = page->decisions.find(decisionId);
            if (found == page->decisions.end())
                return;
            WebKitPolicyDecision* decision = found->second;
            page->decisions.erase(found);
            if (allow)
                g_Api.webkit_policy_decision_use(decision);
            else
                g_Api.webkit_policy_decision_ignore(decision);
            g_Api.g_object_unref(decision);
        });
}

// Replaces the page's request rules. An equal list changes nothing; an empty one removes the
// filters and adds none. Otherwise the store compiles the rules and OnFilterSaved adds the result;
// requests that reach StartLoad meanwhile wait.
void SetRequestPrefixes(uint64_t id, const std::vector<std::string>& prefixes)
{
    if (auto page = FindPage(id))
        OnEngine([page, prefixes] {
            if (!page->content || prefixes == page->prefixes)
                return;
            page->prefixes = prefixes;
            g_Api.webkit_user_content_manager_remove_all_filters(page->content);
            if (prefixes.empty())
                return;
            // Everything is blocked but what a prefix names; addresses that reach no host
            // (the page's own data and blobs) stay open.
            std::string rules = "[{\"trigger\":{\"url-filter\":\".*\"},\"action\":{\"type\":\"block\"}}";
            // Order matters: the first rule blocks everything, and a later match cancels it. The
            // prefix h.x gives the filter ^h\\.x in the JSON, so an address has to begin with h.x
            // to pass.
            std::vector<std::string> open = prefixes;
            for (const char* local : {"about:", "data:", "blob:"})
                open.push_back(local);
            for (const std::string& prefix : open)
                rules += ",{\"trigger\":{\"url-filter\":\"^" + JsonEscaped(RegexEscaped(prefix)) +
                         "\"},\"action\":{\"type\":\"ignore-previous-rules\"}}";
            rules += "]";
            if (g_FilterStore == nullptr)
            {
                // The process number keeps two running players apart in the shared temporary
                // folder.
                g_FilterFolder =
                    std::string(g_Api.g_get_tmp_dir()) + "/movra-web-rules-" + std::to_string(::getpid());
                std::atexit(&RemoveFilterFolder);
                g_FilterStore = g_Api.webkit_user_content_filter_store_new(g_FilterFolder.c_str());
            }
            GBytes* source = g_Api.g_bytes_new(rules.data(), rules.size());
            auto* save = new FilterSave{page, "page" + std::to_string(page->id) + "-" + std::to_string(g_NextFilter++)};
            // Raised before the save starts and lowered in OnFilterSaved; the two must pair, or
            // waiting loads would never go.
            ++page->rulesCompiling;
            g_Api.webkit_user_content_filter_store_save(g_FilterStore, save->identifier.c_str(), source, nullptr,
                                                        &OnFilterSaved, save);
            g_Api.g_bytes_unref(source);
        });
}

namespace
{
// A clear that failed is reported but still counted down, as the loads would otherwise wait for
// ever. The share on the heap was made for this one call and goes with it.
void OnSessionCleared(GObject* manager, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<std::shared_ptr<Page>> held(static_cast<std::shared_ptr<Page>*>(data));
    GError* error = nullptr;
    if (!g_Api.webkit_website_data_manager_clear_finish(reinterpret_cast<WebKitWebsiteDataManager*>(manager), result,
                                                        &error))
        std::fprintf(stderr, "web view: the page's cookies and caches could not be cleared (%s)\n",
                     error ? error->message : "no reason given");
    if (error)
        g_Api.g_error_free(error);
    Page& page = **held;
    if (--page.clearing == 0 && page.rulesCompiling == 0)
        RunWaitingLoads(*held);
}
} // namespace

void ClearSessionData(uint64_t id)
{
    if (auto page = FindPage(id))
        OnEngine([page] {
            if (!page->context)
                return;
            WebKitWebsiteDataManager* manager = g_Api.webkit_web_context_get_website_data_manager(page->context);
            if (manager == nullptr)
                return;
            // StartLoad holds requests back from here until OnSessionCleared has run.
            ++page->clearing;
            const auto kinds = static_cast<WebKitWebsiteDataTypes>(
                WEBKIT_WEBSITE_DATA_COOKIES | WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE);
            g_Api.webkit_website_data_manager_clear(manager, kinds, 0, nullptr, &OnSessionCleared,
                                                    new std::shared_ptr<Page>(page));
        });
}

// Nothing comes back: neither a result nor a script error is reported.
void RunScript(uint64_t id, const std::string& script)
{
    if (auto page = FindPage(id))
        OnEngine([page, script] {
            if (page->view)
                g_Api.webkit_web_view_run_javascript(page->view, script.c_str(), nullptr, nullptr, nullptr);
        });
}

// OnProcessEnded then posts Crashed with the words was ended, and loads nothing again unless a
// retry was pending.
void EndWebProcess(uint64_t id)
{
    if (auto page = FindPage(id))
        OnEngine([page] {
            if (page->view)
                g_Api.webkit_web_view_terminate_web_process(page->view);
        });
}

// A touch becomes a motion event and, for anything but Move, a button event at the same place.
// Down at 10.7, 20.2 with nothing pressed sends a motion to 10, 20 with state 0, then button 1
// with state 1. The motion comes first, so the page knows the place before the press.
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
            // Whatever is neither Move nor Down releases the button.
            page->pressed = phase == TouchPhase::Down;
            event.type = wpe_input_pointer_event_type_button;
            event.button = 1;
            event.state = page->pressed ? 1 : 0;
            g_Api.wpe_view_backend_dispatch_pointer_event(backend, &event);
        });
}

// The reading side of OnShmBuffer. The caller's serial names the last picture it has; the same
// number, or no picture yet, answers false and leaves the arguments alone. Number, size and pixels
// are copied under one lock, so they belong to the same picture.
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

// Slot 0 means that the page gave no callback. value reaches the callback as a string, whatever it
// contains. A document without the bridge is covered by the test in front of the call.
void ReplyToPage(uint64_t id, uint64_t slot, const std::string& value)
{
    if (slot == 0)
        return;
    RunScript(id, "window.MovraBridge && window.MovraBridge._reply(" + std::to_string(slot) + ", " +
                      ScriptString(value) + ");");
}

#else

// Prints once, but gives the reason to each caller that asks. g_OpenFailed is set here too, so the
// waits, which exist in both builds, do not sleep for ever.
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
// Calls Open for its message and flag; 0 tells the caller that there is no page, so the stubs
// below have nothing to act on.
uint64_t CreatePage(int, int, double)
{
    Open();
    return 0;
}
void DestroyPage(uint64_t) {}
void ResizePage(uint64_t, int, int, double) {}
void ShowDocument(uint64_t, const std::string&, const std::string&) {}
void LoadRequest(uint64_t, const Request&) {}
void StopLoading(uint64_t) {}
void GoBack(uint64_t) {}
void GoForward(uint64_t) {}
void Reload(uint64_t) {}
void DecideNavigation(uint64_t, uint64_t, bool) {}
void SetRequestPrefixes(uint64_t, const std::vector<std::string>&) {}
void ClearSessionData(uint64_t) {}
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

// Looked up at the first key, on the engine's thread. RTLD_NOLOAD takes the library only if it is
// loaded already. Missing entries do not make Open fail: pages still load and only typing is off.
// tried is set before the search, so the message is printed once.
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

// A page's entry starts as false, so the false that a first document reports changes nothing and
// posts no event. The event is of kind Frame, but frameSerial is not raised, so TakeFrame still
// answers false to a caller that has the current picture.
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
    Post(MakeEvent(page.id, Event::Kind::Frame, {}, {}, UriOf(page), 0));
}

uint32_t NowMilliseconds()
{
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Does nothing for a code of 0, without a backend or without the keyboard entries. Press and
// release go out together, so no key is left down.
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
    // The lead byte gives the length and the first bits. For 0xC3 0xA9 the length is 2, 0xC3 &
    // 0x1F is 3, and 3 << 6 | 0x29 gives 0xE9. A lead that fits no length, or a sequence running
    // past the end, costs one byte.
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
        // After a broken sequence only the lead is skipped, so a valid character that begins
        // inside it is still read: 0xC3 0x41 gives 0x41, the letter A.
        i += whole ? length : 1;
        if (whole)
            out.push_back(point);
    }
    return out;
}
} // namespace

// Each character is sent as a press and a release in turn. Line ends become Return and tabs Tab;
// other control characters below 0x20 and 0x7F are left out.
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

// Whatever is not Backspace goes out as Return.
void SendEditKey(uint64_t id, EditKey key)
{
    const uint32_t code = key == EditKey::Backspace ? WPE_KEY_BackSpace : WPE_KEY_Return;
    if (auto page = FindPage(id))
        OnEngine([page, code] { PressAndRelease(*page, code); });
}

// User scripts run in documents loaded after they are added, so call this after CreatePage and
// before the first load, and once per page: each call adds another script and handler.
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

// The page is looked up first and that lock is released before g_EditingLock is taken, so the two
// are not held together. An entry whose page is gone is erased here, when it is next asked for.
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

// Without an engine there are no pages to type into; PageEditing answers false, so no page claims
// the keys.
void SendText(uint64_t, const std::string&) {}
void SendEditKey(uint64_t, EditKey) {}
void WatchEditing(uint64_t) {}
bool PageEditing(uint64_t) { return false; }

#endif
} // namespace WebEngine
