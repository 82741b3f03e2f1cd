#pragma once
// The browser engine behind the web views: WebKit's embeddable port, opened with dlopen the
// first time a web view asks for it and run on a thread of its own (its GLib main context);
// pages render off screen into shared memory, in their own web processes, so a page that
// loops its scripts stalls neither this thread nor the player's frames.
// Every call is made on the main thread; what the engine reports waits in a queue that
// DeliverEngineEvents (queued on the main run loop as events arrive) empties.
#include <cstdint>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace WebEngine
{
// Opens the engine once; false (and why, logged once) when it cannot run here.
bool Open(std::string* why = nullptr);
bool IsOpen();

// A page of `width` x `height` points drawn at `scale` pixels per point. 0 when the engine
// is not available.
uint64_t CreatePage(int width, int height, double scale);
void DestroyPage(uint64_t page);
void ResizePage(uint64_t page, int width, int height, double scale);
// Shows the document as if it had been loaded from baseUrl (its links and images resolve
// against it). Its load is the view's: its Started event is marked so.
void ShowDocument(uint64_t page, const std::string& html, const std::string& baseUrl);

// A request the engine loads itself: in the page's session (its cookies), with its redirects
// and history entries.
struct Request
{
    std::string url;
    std::string method = "GET";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool ignoreCache = false;
    double timeoutSeconds = 0.0; // 0: no deadline of the view's own
    // The name the server's certificate must carry when the URL names the server by its address
    // (a "Host" of the caller's); empty: the URL's host.
    std::string certificateName;
};
// HTTPS: the engine trusts the system's authorities and the HTTP layer's extra CA file
// (HttpSetExtraCaFile), read when a page is made or asked to load. A certificate only the
// extra authority vouches for is checked against it (its chain, dates and name) and let in
// for its host; one that fails both ends the load with why.
void LoadRequest(uint64_t page, const Request& request);
void StopLoading(uint64_t page);
// The engine's history: back and forward follow anchors, pushState and the page's own loads.
void GoBack(uint64_t page);
void GoForward(uint64_t page);
void Reload(uint64_t page);
// Answers a Decide event: the navigation goes on or is dropped.
void DecideNavigation(uint64_t page, uint64_t decision, bool allow);
// Where the page's requests may go: each is a URL prefix ("https://", "http://host:8080/");
// empty lets everything through. Loads asked for afterwards wait until the rules are in force.
void SetRequestPrefixes(uint64_t page, const std::vector<std::string>& prefixes);
// Empties the page's session: its cookies and cached resources. Loads asked for afterwards wait
// until it is done.
void ClearSessionData(uint64_t page);
// Runs the script in the page's main frame; its result is dropped.
void RunScript(uint64_t page, const std::string& script);
// Ends the page's web process as a crash would (tests).
void EndWebProcess(uint64_t page);

// Input in points, relative to the page's top left corner.
enum class TouchPhase
{
    Down,
    Move,
    Up
};
void SendTouch(uint64_t page, TouchPhase phase, double x, double y);

// The newest picture of the page: BGRA, premultiplied, rows top to bottom. False when none
// arrived since `serial` (which then names the picture copied).
bool TakeFrame(uint64_t page, uint64_t& serial, std::vector<uint8_t>& bgra, int& width, int& height);

struct Event
{
    enum class Kind
    {
        Started,   // a load began; id: its serial; name: "view" when the view asked for it
        Finished,  // the document shown has loaded; id: its serial; status
        Failed,    // text: why; id: the document's serial
        Decide,    // text: the URL the page asks for (a link, a form, a script, a redirect);
                   // name: its method; id: the decision to answer (DecideNavigation)
        History,   // the engine's history or the page's address or title changed
        Message,   // name, text: a call of the page's bridge; id: its reply slot (0: none)
        Crashed,   // text: why the web process ended; id: the document's serial
        Frame,     // a new picture of the page has arrived (TakeFrame)
        Painted,   // the loaded document has been drawn and its picture taken; id: its serial
    };
    uint64_t page = 0;
    Kind kind = Kind::Finished;
    std::string name;
    std::string text;
    std::string origin; // the page's URL when it sent the event
    uint64_t id = 0;
    int status = 0; // Finished: the HTTP status (0 for files and documents)
    // History: the title and the entries before and after the current one.
    std::string title;
    int backCount = 0;
    int forwardCount = 0;
};
// Called for each event on the main thread.
void SetEventSink(std::function<void(const Event&)> sink);
bool HasEventSink();
// Hands the queued events to the sink; answers how many.
size_t DeliverEngineEvents();
// Blocks until an event is queued (or the engine failed to open); tests.
void WaitForEngineEvent();
// The same, giving up at `deadline`; false when it gave up.
bool WaitForEngineEventUntil(std::chrono::steady_clock::time_point deadline);

// Sends one value back to the bridge call `id` of the page (JSON text).
void ReplyToPage(uint64_t page, uint64_t id, const std::string& json);

// Keys for the page's focused element, as the backend's keyboard events: each character of
// the text (UTF-8) is a press and release of its key, so the page hears keydown, input and
// keyup as it would from a keyboard.
enum class EditKey
{
    Backspace,
    Return
};
void SendText(uint64_t page, const std::string& text);
void SendEditKey(uint64_t page, EditKey key);
// From the call on, the page tells whether its focus is in an editable element (a text
// field, a text area, an editable block); each change wakes the waits above. The documents
// shown after the call report it, so call it before the first.
void WatchEditing(uint64_t page);
// Whether the page's focus is in an editable element (main thread).
bool PageEditing(uint64_t page);
}
