#pragma once
// A web view: it loads requests over HTTP (GET and POST) or from files, keeps the response's
// status, text and title and its back/forward history, keeps its cookies and GET pages in
// the application's shared cookie storage and URL cache (URLStorage.h), and hands each page to the browser engine (WebEngine.h), which draws it and runs its
// scripts. The engine is opened when a view is first drawn or asked for (attachEngine); until
// then, or where it cannot run, the compositor fills the view white and shows the title.
// Transfers advance when the HTTP layer is polled (HttpPoll) on the main thread; what the
// engine reports arrives through the main run loop (WebEngine::DeliverEngineEvents).
// (The engine is handed documents, not requests: its public interface cannot send a request's
// method, body and headers, so the view fetches and the engine draws what came back.)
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
    // Shows the text at once; it takes no history entry.
    void loadHTMLString(const std::string& html, const std::string& baseUrl);
    bool canGoBack() const { return m_Index > 0; }
    bool canGoForward() const { return m_Index + 1 < static_cast<int>(m_History.size()); }
    void goBack();
    void goForward();
    void reload();
    void stopLoading();
    bool isLoading() const { return m_Connection != nullptr; }

    // The page shown: its URL, status (0 for files and texts), body and <title>.
    const std::string& url() const { return m_Url; }
    int status() const { return m_Status; }
    const std::string& pageText() const { return m_Page; }
    const std::string& title() const { return m_Title; }
    int historyIndex() const { return m_Index; }
    size_t historySize() const { return m_History.size(); }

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
