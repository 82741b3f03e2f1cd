#pragma once
// A web view. With the browser engine (WebEngine.h) the engine loads every request itself, in
// the view's own session (its cookies), draws the page and runs its scripts; its history is the
// view's (anchors, pushState and the page's own loads included), every navigation the page starts
// is put to the delegate first, and the page's sub-resources obey the view's request prefixes.
// The engine is opened when a view is first drawn or asked for (attachEngine); where it cannot
// run, or before it is opened in programs that do not draw pages, the view loads over its own
// HTTP layer (GET and POST) or from files, keeps the response's status, text and title and a
// history of its own, and keeps its cookies and GET pages in the application's shared cookie
// storage and URL cache (URLStorage.h); the compositor fills it white and shows the title.
// Transfers advance when the HTTP layer is polled (HttpPoll) on the main thread; what the
// engine reports arrives through the main run loop (WebEngine::DeliverEngineEvents).
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

struct NSURLRequest
{
    std::string url;
    std::string method = "GET";
    std::string body;
    double timeoutSeconds = 60.0;
    bool ignoreLocalCache = false;
    // Extra header fields. A "Host" naming a host while the URL names an address connects to
    // the address and checks the certificate against the host, as the SDK's client does.
    std::vector<std::pair<std::string, std::string>> headers;
};

class UIWebView;

class UIWebViewDelegate
{
public:
    virtual ~UIWebViewDelegate() = default;
    virtual bool webViewShouldStartLoad(UIWebView&, const NSURLRequest&) { return true; }
    virtual void webViewDidStartLoad(UIWebView&) {}
    virtual void webViewDidFinishLoad(UIWebView&) {}
    virtual void webViewDidFailLoad(UIWebView&, const std::string& /*errorText*/) {}
    // The history or the page's address changed without a load (an anchor, pushState).
    virtual void webViewDidChangeHistory(UIWebView&) {}
};

class UIWebView : public UIView
{
public:
    explicit UIWebView(const CGRect& frame = CGRect());
    ~UIWebView() override;
    const char* className() const override { return "UIWebView"; }

    void setDelegate(UIWebViewDelegate* delegate) { m_Delegate = delegate; }
    UIWebViewDelegate* delegate() const { return m_Delegate; }
    bool scalesPageToFit() const { return m_ScalesToFit; }
    void setScalesPageToFit(bool scales) { m_ScalesToFit = scales; }
    bool dataDetection() const { return m_DataDetection; }
    void setDataDetection(bool on) { m_DataDetection = on; }

    // A new page: the entries after the current one are dropped.
    void loadRequest(const NSURLRequest& request);
    // Shows the text at once; it takes no entry in the view's own history (the engine, when
    // attached, keeps one) and the delegate does not hear of it.
    void loadHTMLString(const std::string& html, const std::string& baseUrl);
    bool canGoBack() const { return m_EngineLoads ? m_EngineBack > 0 : m_Index > 0; }
    bool canGoForward() const
    {
        return m_EngineLoads ? m_EngineForward > 0 : m_Index + 1 < static_cast<int>(m_History.size());
    }
    void goBack();
    void goForward();
    void reload();
    void stopLoading();
    bool isLoading() const { return m_Connection != nullptr || m_EngineLoading; }

    // The page shown: its URL, status (0 for files and texts), body (when the view fetched it
    // itself) and <title>.
    const std::string& url() const { return m_Url; }
    int status() const { return m_Status; }
    const std::string& pageText() const { return m_Page; }
    const std::string& title() const { return m_Title; }
    int historyIndex() const { return m_EngineLoads ? m_EngineBack : m_Index; }
    size_t historySize() const
    {
        return m_EngineLoads ? static_cast<size_t>(m_EngineBack + m_EngineForward + (m_EngineHasPage ? 1 : 0))
                             : m_History.size();
    }

    // Where the engine lets the page's requests go (pictures, scripts, style sheets, its own
    // loads): URL prefixes such as "https://" or "http://127.0.0.1:8080/"; "file:" names the
    // file root. Empty (the default): anywhere. A refused request never leaves the engine.
    void setRequestPrefixes(const std::vector<std::string>& prefixes);
    const std::vector<std::string>& requestPrefixes() const { return m_RequestPrefixes; }

    // Cookies live in the application's shared storage, by host, and go back to the same host
    // only. GET pages answered 200 live in the shared URL cache: a GET that does not ignore
    // the local cache (going back and forward) shows the kept page without a transfer; reload
    // always asks again.

    // Where "file:" URLs may read: only files inside this folder load; a relative path is
    // taken from the folder's parent (the bundle), so "Data/Raw/web/a.html" names a file in it.
    static void setFileRoot(const std::string& folder);
    static const std::string& fileRoot();

    // Messages of the page's script: a page calls
    //   MovraBridge.callHandler(name, data, function(reply) { ... })
    // and the test interface and the "page NAME JSON" input lines send them as a page would.
    // A handler gets the data (JSON text), the origin (the URL of the page that sent it) and
    // a reply callback whose one value (a text) goes back to the page's callback; the handler
    // named "" takes the names nobody registered.
    using PageReply = std::function<void(const std::string& value)>;
    using PageHandler = std::function<void(const std::string& data, const std::string& origin, PageReply reply)>;
    void registerPageHandler(const std::string& name, PageHandler handler);
    void removePageHandlers() { m_PageHandlers.clear(); }
    // Logs each call of the page (its name and size, never its data) and each reply.
    void setBridgeLogging(bool on) { m_BridgeLogging = on; }
    bool bridgeLogging() const { return m_BridgeLogging; }
    // False when no handler takes it. The origin is the page shown unless one is given; a
    // reply slot of the page's script gets the handler's reply.
    bool receivePageMessage(const std::string& name, const std::string& data, const std::string* origin = nullptr,
                            uint64_t replySlot = 0);
    // To the newest web view that takes the name; false when none does.
    static bool SendPageMessage(const std::string& name, const std::string& data, const std::string* origin = nullptr);
    // The replies handlers gave, oldest first, as "NAME: VALUE" (tests).
    static const std::vector<std::string>& PageReplies();
    static void ClearPageReplies();

    // The browser engine behind the view: opened at the first call, sized to the frame at the
    // screen's scale; false when it cannot run here (the view stays a white panel).
    bool attachEngine();
    bool hasEngine() const { return m_EnginePage != 0; }
    // The newest picture of the page (BGRA, premultiplied, rows top to bottom), resized with
    // the frame first; null before the first. Attaches the engine when pages are drawn.
    const std::vector<uint8_t>* pagePicture(int& width, int& height);
    // Whether drawing a web view opens the engine (the player's shell turns it on; programs
    // that only load pages never start it). Turning it on makes the views the engine's event
    // sink.
    static void SetDrawsPages(bool on);
    static bool DrawsPages();
    // Waits until every web view shown in the key window that has the engine shows its page
    // drawn (a screenshot then holds the pages); transfers and the engine's reports advance
    // meanwhile. A page that never finishes loading is waited for.
    static void SettleShownPages();
    // How long SettleShownPages waits at most (20 s unless changed).
    static void SetSettleLimit(std::chrono::milliseconds limit);
    // The engine has loaded and drawn the page shown (also when it failed to).
    bool pageDrawn() const { return !isLoading() && !m_AwaitingEngine && m_PaintedSerial == m_DocumentSerial; }
    // Empties the engine's session of the view: its cookies and cached resources (the shared
    // storage is the application's to clear). Loads asked for afterwards wait until it is done.
    void clearCookiesAndCaches();
    // Ends the page's web process as a crash would (tests); the view reports the failure and
    // loads again afterwards.
    void endWebProcess();
    void touchBeganAt(const CGPoint& point) override;
    void touchMovedBy(double dx, double dy) override;
    void touchUpInsideAt(const CGPoint& point) override;

    // The keyboard for the page: while the page's focus is in an editable element the view
    // holds the keyboard as a focused text field does, and typed text, deletes and returns
    // go to that element through the engine's key events.
    bool pageEditing() const;
    void insertText(const std::string& typed);
    void deleteBackward();
    void returnKey();
    // The newest web view shown in the key window whose page is editing; null when none.
    static UIWebView* editingView();

    // Called by the transfer.
    void TransferResponse(int status, const std::vector<std::pair<std::string, std::string>>& fields);
    void TransferData(const char* bytes, size_t length);
    void TransferFinished();
    void TransferFailed(const std::string& text);

private:
    void Start(const NSURLRequest& request, bool fromCache = true);
    void LoadFile(const std::string& url);
    void Fail(const std::string& text);
    // A page has arrived: the engine gets it, and the delegate hears of it once it has loaded.
    void Show(const std::string& page, const std::string& url);
    void Finish();
    bool LoadsInEngine();
    void StartInEngine(const NSURLRequest& request);
    void PushRequestPrefixes();
    bool MayNavigate(const NSURLRequest& request);
    void SyncEngineSize();
    std::string EngineBase() const;
    friend struct WebViewEngineEvents;

    UIWebViewDelegate* m_Delegate = nullptr;
    bool m_ScalesToFit = false;
    bool m_DataDetection = true;
    std::vector<NSURLRequest> m_History;
    int m_Index = -1;
    std::string m_Url;
    int m_Status = 0;
    std::string m_Page;
    std::string m_Title;
    std::string m_Incoming;
    int m_IncomingStatus = 0;
    std::string m_LoadingHost;
    std::string m_CacheKey; // the URL of the transfer when its answer may be kept
    struct Transfer;
    std::unique_ptr<Transfer> m_Connection;
    std::map<std::string, PageHandler> m_PageHandlers;
    bool m_BridgeLogging = false;
    uint64_t m_EnginePage = 0;
    uint64_t m_DocumentSerial = 0;
    uint64_t m_PaintedSerial = 0; // the document whose drawing the engine has reported
    bool m_AwaitingEngine = false; // the delegate's did-finish waits for the engine's load
    bool m_EngineLoads = false; // the engine loads the view's pages and keeps its history
    bool m_EngineLoading = false;
    bool m_AwaitingStart = false; // a load the view handed the engine has not begun yet
    bool m_SilentLoad = false; // a document shown as it is: the delegate does not hear of it
    bool m_EngineHasPage = false;
    int m_EngineBack = 0;
    int m_EngineForward = 0;
    std::vector<std::string> m_RequestPrefixes;
    std::vector<std::string> m_PushedPrefixes;
    int m_EngineWidth = 0;
    int m_EngineHeight = 0;
    double m_EngineScale = 0.0;
    uint64_t m_FrameSerial = 0;
    std::vector<uint8_t> m_Frame;
    int m_FrameWidth = 0;
    int m_FrameHeight = 0;
    CGPoint m_TouchAt;
};

// The text of the first <title> element, spaces trimmed; "" when there is none.
std::string HtmlTitle(const std::string& html);
// The text with &, <, >, " and ' written as entities.
std::string HtmlEscape(const std::string& text);
