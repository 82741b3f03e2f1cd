/*
 * Loads pages for a web view along one of two paths: the HTTP layer and plain file reads with a
 * history kept here, or WebEngine once the view has an engine page. On the first, Start picks
 * file, cache or network, a Transfer feeds the reply back, and Show and Finish publish it. On the
 * second, StartInEngine hands the request over and WebViewEngineEvents turns the engine's reports
 * into view state and delegate calls, using m_DocumentSerial and m_AwaitingStart to drop stale
 * ones. The list of live views is shared: engine events, page messages, settling and text input
 * find their view through it.
 */
#include "platform/uikit/UIWebView.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Logging.h"
#include "platform/http/HttpConnection.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/URLStorage.h"
#include "platform/uikit/WebEngine.h"

namespace
{
bool g_DrawsPages = false;

// Transfers of every web view under way, and whether the main queue polls for them.
int g_LiveTransfers = 0;
// True while a polling block is queued, so that several transfers share one block instead of
// queuing one each.
bool g_Pumping = false;

// Each turn of the main run loop polls the HTTP layer while any web view loads (tests poll
// HttpPoll themselves; without a running loop the queued block just waits).
void PumpOnMainQueue()
{
    if (g_Pumping)
        return;
    g_Pumping = true;
    // The flag is cleared before polling so that this block, or a transfer started from a callback
    // inside HttpPoll, can queue the next one. The chain ends when the count reaches zero, and the
    // next Transfer starts it again.
    DispatchMainAsync([] {
        g_Pumping = false;
        if (g_LiveTransfers <= 0)
            return;
        HttpPoll(1);
        if (g_LiveTransfers > 0)
            PumpOnMainQueue();
    });
}
}

// One HTTP load of a view. It holds a plain reference to the view, so the view has to destroy it
// before it goes itself; the live count follows its lifetime, which also covers loads that are
// cancelled.
struct UIWebView::Transfer : public HttpConnectionClient
{
    Transfer(UIWebView& owner, const HttpRequest& request) : view(owner), connection(request, this)
    {
        ++g_LiveTransfers;
        PumpOnMainQueue();
    }
    ~Transfer() override { --g_LiveTransfers; }
    void OnHttpResponse(int status, uint64_t, const std::vector<std::pair<std::string, std::string>>& fields) override
    {
        view.TransferResponse(status, fields);
    }
    void OnHttpData(const uint8_t* bytes, size_t length) override
    {
        view.TransferData(reinterpret_cast<const char*>(bytes), length);
    }
    void OnHttpBodySent(uint64_t, uint64_t) override {}
    // TransferFinished and TransferFailed reset m_Connection, which destroys this object, so
    // nothing may use its members after either call returns.
    void OnHttpFinished() override { view.TransferFinished(); }
    void OnHttpFailed(const std::string& text) override { view.TransferFailed(text); }

    UIWebView& view;
    HttpConnection connection;
};

namespace
{
std::string& FileRootSlot()
{
    static std::string s_root;
    return s_root;
}

// Keeps the length, so an offset found in the folded copy is valid in the original text. The cast
// to unsigned char is needed because tolower is undefined for negative values.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// The path inside the file root that a "file:" URL names; empty when it leaves the root.
std::string FilePathInRoot(const std::string& url)
{
    const std::string& root = FileRootSlot();
    if (root.empty())
        return std::string();
    std::string path = url.substr(5);
    if (path.rfind("//", 0) == 0)
        path = path.substr(2);
    const size_t cut = path.find_first_of("?#");
    if (cut != std::string::npos)
        path = path.substr(0, cut);
    std::error_code ec;
    // weakly_canonical resolves symbolic links and ".." and accepts a tail that does not exist, so
    // the comparison below works on real locations and a missing file inside the root still yields
    // a path.
    const std::filesystem::path canonicalRoot = std::filesystem::weakly_canonical(root, ec);
    if (ec)
        return std::string();
    std::filesystem::path candidate(path);
    // A relative path is read from the bundle, the data folder's parent ("Data/Raw/...").
    if (candidate.is_relative())
        candidate = canonicalRoot.parent_path() / candidate;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(candidate, ec);
    if (ec)
        return std::string();
    const std::string r = canonicalRoot.string();
    const std::string p = resolved.string();
    // The separator test keeps out siblings that share the prefix: with the root /app/Data, the
    // path /app/Data2/x matches nine characters but has '2' where '/' is required. The root itself
    // is refused too, being no longer than itself.
    if (p.size() <= r.size() || p.compare(0, r.size(), r) != 0 || p[r.size()] != '/')
        return std::string();
    return p;
}
}

std::string HtmlTitle(const std::string& html)
{
    // Tags are searched for in the folded copy and the text is cut from the original, so the title
    // keeps its case. Looking for '>' after the opening tag's name skips any attributes; a missing
    // end tag gives an empty title.
    const std::string lower = LowerAscii(html);
    const size_t open = lower.find("<title");
    if (open == std::string::npos)
        return std::string();
    const size_t start = lower.find('>', open);
    if (start == std::string::npos)
        return std::string();
    const size_t end = lower.find("</title", start);
    if (end == std::string::npos)
        return std::string();
    return Trim(html.substr(start + 1, end - start - 1));
}

std::string HtmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // A single pass over the input, so the ampersands written by one replacement are not escaped
    // again.
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

namespace
{
// Live web views, oldest first: page messages go to the newest that takes them.
std::vector<UIWebView*>& LiveWebViews()
{
    // Allocated once and never freed, so the list still exists for views destroyed while the
    // program's statics are torn down.
    static auto* s_views = new std::vector<UIWebView*>();
    return *s_views;
}

std::vector<std::string>& RecordedReplies()
{
    static auto* s_replies = new std::vector<std::string>();
    return *s_replies;
}

// Judges the shape only: a leading bracket means an IPv6 literal, otherwise all characters must be
// digits or dots. It decides whether a Host header names a different server than the URL does.
bool IsAddressLiteral(const std::string& host)
{
    if (host.empty())
        return false;
    if (host.front() == '[')
        return true;
    for (char c : host)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.')
            return false;
    return true;
}
} // namespace

UIWebView::UIWebView(const CGRect& frame) : UIView(frame)
{
    LiveWebViews().push_back(this);
}

UIWebView::~UIWebView()
{
    // The transfer refers to this view and goes first. Once the view is off the list, engine
    // events and page messages can no longer reach it.
    m_Connection.reset();
    if (m_EnginePage != 0)
        WebEngine::DestroyPage(m_EnginePage);
    auto& live = LiveWebViews();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// A handler registered under the empty name takes the messages that have no handler of their own;
// an empty handler removes the registration.
void UIWebView::registerPageHandler(const std::string& name, PageHandler handler)
{
    if (handler)
        m_PageHandlers[name] = std::move(handler);
    else
        m_PageHandlers.erase(name);
}

// Returns false when neither the name nor the empty name has a handler. A null origin stands for
// the view's own URL.
bool UIWebView::receivePageMessage(const std::string& name, const std::string& data, const std::string* origin,
                                   uint64_t replySlot)
{
    if (m_BridgeLogging)
        ConsolePrintf("web bridge: the page calls \"%s\" (%zu bytes of data)\n", name.c_str(), data.size());
    auto handler = m_PageHandlers.find(name);
    if (handler == m_PageHandlers.end())
        handler = m_PageHandlers.find(std::string());
    if (handler == m_PageHandlers.end())
    {
        if (m_BridgeLogging)
            ConsolePrintf("web bridge: no handler takes \"%s\"\n", name.c_str());
        return false;
    }
    // A copy: the handler may replace its own registration or free the view. The reply names
    // the engine's page, not the view, which may be gone when it is given.
    PageHandler run = handler->second;
    const uint64_t page = m_EnginePage;
    const bool logging = m_BridgeLogging;
    // The closure holds copies only. Each reply is recorded, and it goes on to the engine only
    // when both the page and the slot are nonzero.
    run(data, origin ? *origin : m_Url, [name, page, replySlot, logging](const std::string& value) {
        RecordedReplies().push_back(name + ": " + value);
        if (logging)
            ConsolePrintf("web bridge: reply to \"%s\" (%zu bytes)\n", name.c_str(), value.size());
        if (page != 0 && replySlot != 0)
            WebEngine::ReplyToPage(page, replySlot, value);
    });
    return true;
}

bool UIWebView::SendPageMessage(const std::string& name, const std::string& data, const std::string* origin)
{
    const auto& live = LiveWebViews();
    // The newest view that can take the message wins, so its catch-all handler beats an exact one
    // in an older view. The loop must return right after the call, because the handler may create
    // or destroy views and invalidate the iterator.
    for (auto it = live.rbegin(); it != live.rend(); ++it)
    {
        UIWebView* view = *it;
        if (view->m_PageHandlers.count(name) || view->m_PageHandlers.count(std::string()))
            return view->receivePageMessage(name, data, origin);
    }
    return false;
}

const std::vector<std::string>& UIWebView::PageReplies()
{
    return RecordedReplies();
}

void UIWebView::ClearPageReplies()
{
    RecordedReplies().clear();
}

void UIWebView::setFileRoot(const std::string& folder)
{
    FileRootSlot() = folder;
}

const std::string& UIWebView::fileRoot()
{
    return FileRootSlot();
}

void UIWebView::loadRequest(const NSURLRequest& request)
{
    // The delegate is asked before anything changes, so a refused request leaves the current page,
    // load and history as they were.
    if (m_Delegate && !m_Delegate->webViewShouldStartLoad(*this, request))
        return;
    if (LoadsInEngine())
    {
        StartInEngine(request);
        return;
    }
    // A new load drops the entries ahead of the current one. With A, B, C and m_Index 0, loading D
    // cuts the list to A, appends D and leaves m_Index at 1.
    if (m_Index + 1 < static_cast<int>(m_History.size()))
        m_History.resize(static_cast<size_t>(m_Index + 1));
    m_History.push_back(request);
    m_Index = static_cast<int>(m_History.size()) - 1;
    Start(request);
}

void UIWebView::goBack()
{
    if (!canGoBack())
        return;
    if (m_EngineLoads)
    {
        WebEngine::GoBack(m_EnginePage);
        return;
    }
    // Only the index moves, so the later entries remain for goForward. Start does not ask
    // webViewShouldStartLoad again and may answer from the cache.
    --m_Index;
    Start(m_History[static_cast<size_t>(m_Index)]);
}

void UIWebView::goForward()
{
    if (!canGoForward())
        return;
    if (m_EngineLoads)
    {
        WebEngine::GoForward(m_EnginePage);
        return;
    }
    ++m_Index;
    Start(m_History[static_cast<size_t>(m_Index)]);
}

void UIWebView::reload()
{
    if (m_EngineLoads)
    {
        if (m_EngineHasPage)
            WebEngine::Reload(m_EnginePage);
        return;
    }
    // Passing false skips the cached copy, though a good reply is still stored afterwards. m_Index
    // stays negative until a request has entered this history, and then there is nothing to
    // reload.
    if (m_Index >= 0)
        Start(m_History[static_cast<size_t>(m_Index)], false);
}

void UIWebView::stopLoading()
{
    // Dropping the connection ends an HTTP load without a callback. With m_EngineLoading cleared,
    // a Finished or Failed report for the stopped engine load is ignored as well, so the delegate
    // is not told of the stop.
    m_Connection.reset();
    if (m_EnginePage != 0 && m_EngineLoading)
        WebEngine::StopLoading(m_EnginePage);
    m_EngineLoading = false;
    m_AwaitingStart = false;
}

bool UIWebView::LoadsInEngine()
{
    // Programs that draw pages load them through the engine from the first load on.
    return m_EnginePage != 0 || (g_DrawsPages && attachEngine());
}

// The list is kept in the view, so it can be set before an engine page exists; attachEngine sends
// it when the page is made.
void UIWebView::setRequestPrefixes(const std::vector<std::string>& prefixes)
{
    m_RequestPrefixes = prefixes;
    if (m_EnginePage != 0)
        PushRequestPrefixes();
}

void UIWebView::PushRequestPrefixes()
{
    std::vector<std::string> prefixes;
    for (const std::string& prefix : m_RequestPrefixes)
    {
        if (LowerAscii(prefix) != "file:")
        {
            prefixes.push_back(prefix);
            continue;
        }
        // Files load from inside the root only; with no root none do.
        std::error_code ec;
        const std::string root = FileRootSlot().empty() ? std::string()
                                                        : std::filesystem::weakly_canonical(FileRootSlot(), ec).string();
        prefixes.push_back(root.empty() || ec ? "file:///nowhere/" : "file://" + root + "/");
    }
    // StartInEngine comes here before each load to pick up a changed file root, so an unchanged
    // list is not sent again.
    if (prefixes == m_PushedPrefixes)
        return;
    m_PushedPrefixes = prefixes;
    WebEngine::SetRequestPrefixes(m_EnginePage, prefixes);
}

// Whether a navigation the page started may go on: the delegate's word, and files only from
// inside the root.
bool UIWebView::MayNavigate(const NSURLRequest& request)
{
    if (m_Delegate && !m_Delegate->webViewShouldStartLoad(*this, request))
    {
        HttpUrl parsed;
        // The log gets the scheme, host and port but not the path or query. For a URL that does
        // not parse, the text up to and including the first colon is used, such as "data:".
        const std::string where = ParseHttpUrl(request.url, parsed)
                                      ? LowerAscii(parsed.scheme) + "://" + parsed.host + (parsed.port.empty() ? "" : ":" + parsed.port)
                                      : request.url.substr(0, request.url.find(':') + 1);
        WarningStringMsg("web view: the page's move to %s was refused", where.c_str());
        return false;
    }
    if (LowerAscii(request.url.substr(0, 5)) == "file:" && FilePathInRoot(request.url).empty())
    {
        WarningStringMsg("web view: refused a file outside the data folder");
        return false;
    }
    return true;
}

void UIWebView::StartInEngine(const NSURLRequest& request)
{
    m_Connection.reset();
    // From here on back, forward and reload go to the engine, which keeps its own history;
    // m_History is no longer extended.
    m_EngineLoads = true;
    m_Url = request.url;
    m_Status = 0;
    m_Page.clear();
    m_AwaitingEngine = false;
    m_SilentLoad = false;
    // The delegate hears of the start before the URL is checked, so each Fail below follows a
    // matching start.
    if (m_Delegate)
        m_Delegate->webViewDidStartLoad(*this);
    WebEngine::Request load;
    load.url = request.url;
    if (LowerAscii(request.url.substr(0, 5)) == "file:")
    {
        const std::string path = FilePathInRoot(request.url);
        if (path.empty() || !std::filesystem::is_regular_file(path))
        {
            Fail(path.empty() ? "The file lies outside the data folder." : "The file does not exist.");
            return;
        }
        // The engine gets the resolved path, without query or fragment, while m_Url keeps the URL
        // as it was requested.
        load.url = "file://" + path;
    }
    else
    {
        HttpUrl parsed;
        std::string problem;
        if (!ParseHttpUrl(request.url, parsed, &problem))
        {
            Fail("unsupported URL: " + problem);
            return;
        }
    }
    load.method = request.method.empty() ? "GET" : request.method;
    load.body = request.body;
    load.headers = request.headers;
    HttpUrl parsed;
    // Applies when the URL's host is a bare address and a Host header names another server: that
    // name is then the one the certificate has to match.
    if (ParseHttpUrl(request.url, parsed) && IsAddressLiteral(parsed.host))
        for (const auto& [name, value] : request.headers)
            if (LowerAscii(name) == "host" && !value.empty() && LowerAscii(value) != LowerAscii(parsed.host))
                load.certificateName = value; // as over the HTTP layer: the host must answer
    load.ignoreCache = request.ignoreLocalCache;
    load.timeoutSeconds = request.timeoutSeconds;
    PushRequestPrefixes();
    // Both flags are set before the call, so a report that arrives during it is already judged
    // against the waiting load.
    m_EngineLoading = true;
    m_AwaitingStart = true;
    WebEngine::LoadRequest(m_EnginePage, load);
}

void UIWebView::loadHTMLString(const std::string& html, const std::string& baseUrl)
{
    m_Connection.reset();
    m_Status = 0;
    // Shows the text without a history entry and without start or finish calls to the delegate. An
    // empty base becomes "about:blank", for which EngineBase gives the engine no base at all.
    Show(html, baseUrl.empty() ? "about:blank" : baseUrl);
    m_AwaitingEngine = false;
}

void UIWebView::Show(const std::string& page, const std::string& url)
{
    m_Url = url;
    m_Page = page;
    m_Title = HtmlTitle(m_Page);
    m_AwaitingEngine = false;
    if (m_EnginePage != 0)
    {
        m_EngineLoading = true;
        m_AwaitingStart = true;
        // The view already has the text, title and URL, and Finish is the callers' business. A
        // silent load keeps the engine's own Finished report from overwriting these or telling the
        // delegate twice.
        m_SilentLoad = true;
        WebEngine::ShowDocument(m_EnginePage, m_Page, EngineBase());
    }
}

// The address relative links are resolved against. It is empty for "about:blank" and for a file
// outside the root.
std::string UIWebView::EngineBase() const
{
    if (m_Url == "about:blank")
        return std::string();
    // The engine resolves links against absolute addresses: a file's is its path.
    if (LowerAscii(m_Url.substr(0, 5)) == "file:")
    {
        const std::string path = FilePathInRoot(m_Url);
        return path.empty() ? std::string() : "file://" + path;
    }
    return m_Url;
}

void UIWebView::Finish()
{
    if (m_Delegate)
        m_Delegate->webViewDidFinishLoad(*this);
}

// What the engine reports, handed to the view whose page it is.
struct WebViewEngineEvents
{
    static void Handle(const WebEngine::Event& event)
    {
        // Events carry a page number, not a view, so a report for a page whose view is gone finds
        // no match and is dropped.
        UIWebView* view = nullptr;
        for (UIWebView* live : LiveWebViews())
            if (live->m_EnginePage == event.page)
                view = live;
        if (view == nullptr)
            return;
        // Until the load the view handed over begins, what the engine reports of earlier ones is
        // stale.
        const bool current = event.id == view->m_DocumentSerial && !view->m_AwaitingStart;
        switch (event.kind)
        {
        case WebEngine::Event::Kind::Started:
            // While a view's load waits, only a start named "view" is taken, and its id becomes
            // the serial that later reports must carry. If document 4 is shown and a load begins,
            // Finished for 4 is ignored; Started "view" with 5 is adopted, and from then on
            // Finished for 5 counts.
            if (view->m_AwaitingStart && event.name != "view")
                break;
            view->m_DocumentSerial = event.id;
            view->m_EngineLoading = true;
            view->m_EngineHasPage = true;
            if (view->m_AwaitingStart)
                view->m_AwaitingStart = false;
            else
            {
                // The page's own load (a link, a form, history): the delegate let it in.
                view->m_SilentLoad = false;
                view->m_Status = 0;
                view->m_Page.clear();
                if (view->m_Delegate)
                    view->m_Delegate->webViewDidStartLoad(*view);
            }
            break;
        case WebEngine::Event::Kind::Finished:
            // Testing m_EngineLoading lets one start produce at most one finish, and none after
            // stopLoading.
            if (current && view->m_EngineLoading)
            {
                view->m_EngineLoading = false;
                // The loading flag is already cleared, so a silent load does end; only its status,
                // title, URL and delegate call are skipped.
                if (view->m_SilentLoad)
                    break;
                view->m_Status = event.status;
                view->m_Title = event.title;
                if (!event.origin.empty())
                    view->m_Url = event.origin;
                if (view->m_Delegate)
                    view->m_Delegate->webViewDidFinishLoad(*view);
            }
            break;
        case WebEngine::Event::Kind::Failed:
            if (current && view->m_EngineLoading)
            {
                view->m_EngineLoading = false;
                // A failed document is recorded under the serial that Painted would set, silent or
                // not.
                view->m_PaintedSerial = event.id;
                if (view->m_SilentLoad)
                    break;
                WarningStringMsg("web view: %s did not load: %s", event.origin.empty() ? view->m_Url.c_str()
                                                                                       : event.origin.c_str(),
                                 event.text.c_str());
                view->Fail(event.text);
            }
            break;
        case WebEngine::Event::Kind::Crashed:
            WarningStringMsg("web view: %s while showing %s", event.text.c_str(), view->m_Url.c_str());
            // While a load the view asked for waits to begin, the process that ended held the page
            // before it: that load goes on in a fresh one.
            if (current)
            {
                // Neither the loading nor the silent flag is tested here, so the delegate hears of
                // a crash even when the page had long finished or came from loadHTMLString.
                view->m_PaintedSerial = event.id;
                view->m_EngineLoading = false;
                view->m_AwaitingEngine = false;
                view->Fail(event.text);
            }
            break;
        case WebEngine::Event::Kind::Decide:
        {
            NSURLRequest request;
            request.url = event.text;
            request.method = event.name.empty() ? "GET" : event.name;
            // Id 0 has no navigation waiting for an answer, so it becomes an ordinary load, where
            // loadRequest asks the delegate. Any other id has to be answered with the same id,
            // whether MayNavigate agrees or not.
            if (event.id == 0)
                view->loadRequest(request); // a new window's page, in place
            else
                WebEngine::DecideNavigation(view->m_EnginePage, event.id, view->MayNavigate(request));
            break;
        }
        case WebEngine::Event::Kind::History:
            view->m_EngineBack = event.backCount;
            view->m_EngineForward = event.forwardCount;
            // The counts are always taken, but the URL and title are not while a load waits or is
            // silent: they would replace those the view has just set for its new page.
            if (!view->m_AwaitingStart && !view->m_SilentLoad)
            {
                if (!event.origin.empty())
                    view->m_Url = event.origin;
                view->m_Title = event.title;
            }
            if (view->m_Delegate)
                view->m_Delegate->webViewDidChangeHistory(*view);
            break;
        case WebEngine::Event::Kind::Message:
            // The origin is passed even when empty, so the handler sees what the engine reported
            // and never the view's own URL in its place.
            view->receivePageMessage(event.name, event.text, &event.origin, event.id);
            break;
        case WebEngine::Event::Kind::Frame:
            break;
        case WebEngine::Event::Kind::Painted:
            if (current)
                view->m_PaintedSerial = event.id;
            break;
        }
    }
};

bool UIWebView::attachEngine()
{
    if (m_EnginePage != 0)
        return true;
    if (!WebEngine::Open())
        return false;
    // The sink is shared by all views and finds the view by page, so it is set once, and before
    // CreatePage so that the first reports have somewhere to go.
    if (!WebEngine::HasEventSink())
        WebEngine::SetEventSink(&WebViewEngineEvents::Handle);
    // Sizes are truncated to whole units and kept at 1 or more: a width of 320.7 gives 320, and an
    // unsized view still gets a 1 by 1 page.
    m_EngineWidth = std::max(1, static_cast<int>(frame().size.width));
    m_EngineHeight = std::max(1, static_cast<int>(frame().size.height));
    m_EngineScale = UIScreen::mainScreen().scale();
    m_EnginePage = WebEngine::CreatePage(m_EngineWidth, m_EngineHeight, m_EngineScale);
    if (m_EnginePage == 0)
        return false;
    WebEngine::WatchEditing(m_EnginePage);
    PushRequestPrefixes();
    // A page shown before the engine was attached is handed over now, silently because its load
    // was already reported. The URL test covers an empty document from loadHTMLString, whose
    // m_Page is empty too.
    if (!m_Page.empty() || m_Url == "about:blank")
    {
        m_EngineLoading = true;
        m_AwaitingStart = true;
        m_SilentLoad = true;
        WebEngine::ShowDocument(m_EnginePage, m_Page, EngineBase());
    }
    return true;
}

void UIWebView::SyncEngineSize()
{
    const int width = std::max(1, static_cast<int>(frame().size.width));
    const int height = std::max(1, static_cast<int>(frame().size.height));
    const double scale = UIScreen::mainScreen().scale();
    // The size last sent is remembered, so asking for a picture again and again does not resize
    // the page each time.
    if (width == m_EngineWidth && height == m_EngineHeight && scale == m_EngineScale)
        return;
    m_EngineWidth = width;
    m_EngineHeight = height;
    m_EngineScale = scale;
    WebEngine::ResizePage(m_EnginePage, width, height, scale);
}

void UIWebView::SetDrawsPages(bool on)
{
    g_DrawsPages = on;
    // The engine's reports reach the views from its first page on.
    if (on && !WebEngine::HasEventSink())
        WebEngine::SetEventSink(&WebViewEngineEvents::Handle);
}

bool UIWebView::DrawsPages()
{
    return g_DrawsPages;
}

const std::vector<uint8_t>* UIWebView::pagePicture(int& width, int& height)
{
    // With drawing off, only a view that already has an engine page gives a picture; with it on,
    // the first request for one attaches the engine.
    if (m_EnginePage == 0 && !g_DrawsPages)
        return nullptr;
    if (!attachEngine())
        return nullptr;
    SyncEngineSize();
    WebEngine::TakeFrame(m_EnginePage, m_FrameSerial, m_Frame, m_FrameWidth, m_FrameHeight);
    if (m_Frame.empty())
        return nullptr;
    // The sizes are written only when a picture is returned. The pointer is to the view's own
    // buffer, so it holds until the next call or the end of the view.
    width = m_FrameWidth;
    height = m_FrameHeight;
    return &m_Frame;
}

namespace
{
// 20000 ms is 20 seconds, counted for a whole SettleShownPages call and not for each page.
std::chrono::milliseconds g_SettleLimit{20000};
}

void UIWebView::SetSettleLimit(std::chrono::milliseconds limit)
{
    g_SettleLimit = limit;
}

void UIWebView::SettleShownPages()
{
    auto unsettled = [] {
        for (UIWebView* view : LiveWebViews())
            if (view->m_EnginePage != 0 && view->isShownInKeyWindow() && !view->pageDrawn())
                return view;
        return static_cast<UIWebView*>(nullptr);
    };
    // A page that never finishes (a script that loops, a server that stops answering) must not
    // hold the picture, and the player with it, for ever.
    const auto deadline = std::chrono::steady_clock::now() + g_SettleLimit;
    // The view is looked up afresh each round, because delivering events runs delegate code that
    // may destroy or hide views; a pointer kept from the round before could dangle.
    while (UIWebView* view = unsettled())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            WarningStringMsg("web view: the page of %s was not drawn within %lld ms; the picture shows the view as it is",
                             view->m_Url.c_str(), static_cast<long long>(g_SettleLimit.count()));
            return;
        }
        // A loading view may still depend on an HTTP transfer, so that layer is polled; otherwise
        // only the engine can bring progress, and the wait ends at the deadline. This loop holds
        // the main thread, so it has to deliver the engine's events itself.
        if (view->isLoading())
            HttpPoll(20);
        else
            WebEngine::WaitForEngineEventUntil(deadline);
        WebEngine::DeliverEngineEvents();
    }
}

void UIWebView::clearCookiesAndCaches()
{
    if (m_EnginePage != 0)
        WebEngine::ClearSessionData(m_EnginePage);
}

void UIWebView::endWebProcess()
{
    if (m_EnginePage != 0)
        WebEngine::EndWebProcess(m_EnginePage);
}

void UIWebView::touchBeganAt(const CGPoint& point)
{
    m_TouchAt = point;
    if (m_EnginePage != 0)
        WebEngine::SendTouch(m_EnginePage, WebEngine::TouchPhase::Down, point.x, point.y);
}

void UIWebView::touchMovedBy(double dx, double dy)
{
    // Moves arrive as distances but the engine takes positions, so they are added up: a touch at
    // (10, 20) moved by (3, -5) is sent as (13, 15).
    m_TouchAt.x += dx;
    m_TouchAt.y += dy;
    if (m_EnginePage != 0)
        WebEngine::SendTouch(m_EnginePage, WebEngine::TouchPhase::Move, m_TouchAt.x, m_TouchAt.y);
}

void UIWebView::touchUpInsideAt(const CGPoint& point)
{
    m_TouchAt = point;
    if (m_EnginePage != 0)
        WebEngine::SendTouch(m_EnginePage, WebEngine::TouchPhase::Up, point.x, point.y);
}

void UIWebView::Start(const NSURLRequest& request, bool fromCache)
{
    // The old transfer ends before any state changes, so none of its bytes or callbacks can reach
    // the new load.
    m_Connection.reset();
    m_Url = request.url;
    m_CacheKey.clear();
    m_AwaitingEngine = false;
    if (m_Delegate)
        m_Delegate->webViewDidStartLoad(*this);
    if (LowerAscii(request.url.substr(0, 5)) == "file:")
    {
        LoadFile(request.url);
        return;
    }
    HttpUrl parsed;
    std::string problem;
    if (!ParseHttpUrl(request.url, parsed, &problem))
    {
        Fail("unsupported URL: " + problem);
        return;
    }
    // Only an exact "POST" is sent as such; any other method, an empty one included, goes out as
    // GET.
    const bool get = request.method != "POST";
    URLCache& cache = URLCache::sharedURLCache();
    std::string cached;
    // A hit completes inside this call, so the delegate gets start and finish before Start
    // returns. The status is 200 because no other replies are stored.
    if (get && fromCache && !request.ignoreLocalCache && cache.cachedResponse(request.url, cached))
    {
        m_Status = 200;
        Show(cached, request.url);
        Finish();
        return;
    }
    // An empty key means the reply is not stored. A request that ignores the cache still sets it,
    // so its reply renews the stored copy.
    if (get && cache.memoryCapacity() > 0 && cache.diskCapacity() > 0)
        m_CacheKey = request.url;
    HttpRequest http;
    http.method = get ? "GET" : "POST";
    http.url = request.url;
    http.body.assign(request.body.begin(), request.body.end());
    // A tiny timeout is raised to 1 ms: 0.0004 s would truncate to 0. Zero or less leaves the HTTP
    // layer's default.
    if (request.timeoutSeconds > 0.0)
        http.timeoutMs = std::max(1L, static_cast<long>(request.timeoutSeconds * 1000.0));
    if (http.method == "POST")
        http.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    if (request.ignoreLocalCache)
        http.headers.emplace_back("Cache-Control", "no-cache");
    for (const auto& [name, value] : request.headers)
    {
        // When the URL holds a bare address and the Host header another name, the name goes into
        // the URL and connectTo directs the connection to the address. For https without a port
        // that gives NAME:443:ADDRESS:443. A header that merely repeats the address changes
        // nothing.
        if (LowerAscii(name) == "host" && !value.empty() && IsAddressLiteral(parsed.host) &&
            LowerAscii(value) != LowerAscii(parsed.host))
        {
            // The address is where to connect; the host is who must answer.
            const std::string port = parsed.port.empty() ? (parsed.scheme == "https" ? "443" : "80") : parsed.port;
            http.connectTo = value + ":" + port + ":" + parsed.host + ":" + port;
            const size_t hostAt = request.url.find(parsed.host);
            if (hostAt != std::string::npos)
                http.url = request.url.substr(0, hostAt) + value + request.url.substr(hostAt + parsed.host.size());
        }
        http.headers.emplace_back(name, value);
    }
    // Cookies are looked up and stored under the URL's own host in lower case, even where a Host
    // header names another server.
    m_LoadingHost = LowerAscii(parsed.host);
    const std::string cookies = HTTPCookieStorage::sharedStorage().cookieHeader(m_LoadingHost);
    if (!cookies.empty())
        http.headers.emplace_back("Cookie", cookies);
    // Cleared before the Transfer is made, since a load dropped halfway leaves its bytes here and
    // they would end up in front of the new page.
    m_Incoming.clear();
    m_IncomingStatus = 0;
    m_Connection = std::make_unique<Transfer>(*this, http);
}

void UIWebView::LoadFile(const std::string& url)
{
    const std::string path = FilePathInRoot(url);
    if (path.empty())
    {
        Fail("The file lies outside the data folder.");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        Fail("The file does not exist.");
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    // A file has no HTTP status, so 0 is reported. The whole load, including the finish call,
    // happens before Start returns.
    m_Status = 0;
    Show(text.str(), url);
    Finish();
}

void UIWebView::Fail(const std::string& text)
{
    if (m_Delegate)
        m_Delegate->webViewDidFailLoad(*this, text);
}

void UIWebView::TransferResponse(int status, const std::vector<std::pair<std::string, std::string>>& fields)
{
    // Held apart from m_Status until the body is complete, so the view goes on reporting the
    // status of the page it still shows.
    m_IncomingStatus = status;
    for (const auto& field : fields)
    {
        // A reply may carry this field several times, once per cookie, so each one is stored
        // separately.
        if (LowerAscii(field.first) == "set-cookie")
            HTTPCookieStorage::sharedStorage().setCookieFromHeader(m_LoadingHost, field.second);
    }
}

void UIWebView::TransferData(const char* bytes, size_t length)
{
    m_Incoming.append(bytes, length);
}

void UIWebView::TransferFinished()
{
    m_Status = m_IncomingStatus;
    std::string page;
    page.swap(m_Incoming);
    Show(page, m_Url);
    // The key was set by Start only if the reply may be stored; an error page is shown but never
    // cached, or it would come back later as a 200.
    if (!m_CacheKey.empty() && m_Status == 200)
        URLCache::sharedURLCache().storeResponse(m_CacheKey, m_Page);
    m_CacheKey.clear();
    // The connection allows its destruction from inside its callback; it goes before the
    // delegate, which may load again.
    m_Connection.reset();
    Finish();
}

void UIWebView::TransferFailed(const std::string& text)
{
    // The partial body is not shown: the previous page, title and status stay, while m_Url already
    // names the request that failed.
    m_Connection.reset();
    Fail(text);
}

bool UIWebView::pageEditing() const
{
    return m_EnginePage != 0 && WebEngine::PageEditing(m_EnginePage);
}

void UIWebView::insertText(const std::string& typed)
{
    // Typed text is dropped unless the page has an edit in progress; the two edit keys below
    // follow the same rule.
    if (pageEditing())
        WebEngine::SendText(m_EnginePage, typed);
}

void UIWebView::deleteBackward()
{
    if (pageEditing())
        WebEngine::SendEditKey(m_EnginePage, WebEngine::EditKey::Backspace);
}

void UIWebView::returnKey()
{
    if (pageEditing())
        WebEngine::SendEditKey(m_EnginePage, WebEngine::EditKey::Return);
}

UIWebView* UIWebView::editingView()
{
    const auto& live = LiveWebViews();
    // The newest view wins. It must also be shown in the key window, so a hidden page that is
    // still being edited does not take the keyboard.
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if ((*it)->isShownInKeyWindow() && (*it)->pageEditing())
            return *it;
    return nullptr;
}
