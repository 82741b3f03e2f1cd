#pragma once
// The two in-game browsers laid over the game's root view: the embedded one covers the
// screen with a bar of back, forward, reload and close buttons along its bottom; the
// window one is a centred window with a title bar and a close button, tuned by the
// scripts. Both are singletons over a web view. Only https, http to hosts on the allow
// list and files inside the data folder load; everything else is refused and logged.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWebView.h"

// Texts in the order the scripts' dictionary enumerates them.
using BrowserParameters = std::vector<std::pair<std::string, std::string>>;

struct EmbeddedBrowserLayout
{
    CGRect webView, bar, back, forward, reload, close;
};
// In points, from the screen's bounds; phone (idiom 0) bar 40 and buttons 24, else 80 and 48.
EmbeddedBrowserLayout ComputeEmbeddedBrowserLayout(const CGRect& screen, int idiom);

struct WindowBrowserParams
{
    float widthRatio = 0.8f;
    float aspectRatio = 1.0f;
    int border = 12;
    int barHeight = 40;
    int buttonWidth = 30;
    int buttonHeight = 30;
};

struct WindowBrowserLayout
{
    CGRect webView, close, bar, background;
};
WindowBrowserLayout ComputeWindowBrowserLayout(const CGRect& screen, const WindowBrowserParams& params);

// The form body: "k=v&k=v" over every entry but "url", keys and values percent-encoded
// (letters, digits and "-._~" as they are). Empty when only "url" is there. Encoded because an
// "&" or "=" in a value would otherwise split the form into other fields.
std::string BrowserFormBody(const BrowserParameters& parameters);
std::string BrowserPercentEncode(const std::string& text);

// Which URLs the browsers load.
class BrowserUrlPolicy
{
public:
    // Hosts that may be reached over plain http (compared without case).
    static void SetHttpAllowList(const std::vector<std::string>& hosts);
    static const std::vector<std::string>& HttpAllowList();
    // https anywhere, http to an allowed host, "file:" URLs (the web view keeps them
    // inside the data folder). The reason is set when refused.
    static bool Allows(const std::string& url, std::string* reason = nullptr);
    // The same rules as the URL prefixes a web view's engine applies to every request of the
    // page (its pictures, scripts and style sheets too).
    static std::vector<std::string> RequestPrefixes();
    // The URL's scheme and host only, for logs (no path, query or credentials).
    static std::string Describe(const std::string& url);
};

// The resizable image of a 9-grid: caps top = left = edge, bottom = height - edge and
// right = width - edge; false when the image is not found.
struct NineGridImage
{
    std::string name;
    double top = 0.0, left = 0.0, bottom = 0.0, right = 0.0;
};
bool Get9GridImage(const std::string& name, int edge, NineGridImage& out);
// The pixel size of an image of the data folder's browser images; false when missing.
bool BrowserImageSize(const std::string& name, int& width, int& height);
// Where the browser images are read from (the data folder's "Raw/ui").
void SetBrowserImageFolder(const std::string& folder);
// In a window a page the browsers GET over the network also opens in the desktop's browser
// (files of the data folder and form posts do not).
void SetBrowserOpensDesktopBrowser(bool opens);
bool BrowserOpensDesktopBrowser();

class PVBrowserBase : public UIWebViewDelegate
{
public:
    UIWebView& webView() { return *m_WebView; }
    bool isShown() const;
    // The view the browser lays itself over (the key window at the first Instance call).
    UIView* rootView() const { return m_Root; }

    bool webViewShouldStartLoad(UIWebView& view, const NSURLRequest& request) override;

protected:
    PVBrowserBase();
    void Load(const NSURLRequest& request);
    NSURLRequest FormRequest(const BrowserParameters& parameters, bool* valid) const;

    std::unique_ptr<UIWebView> m_WebView;
    UIView* m_Root = nullptr;
};

class PVEmbeddedBrowser : public PVBrowserBase
{
public:
    static PVEmbeddedBrowser& Instance();
    // Tests: drops the singleton.
    static void DestroyInstance();
    static UIView* GetRootViewController();

    void CaculateCtrlRect();
    void ReSetUIControl();
    void ComeBackGame();
    void actionClick(UIButton& sender);
    void OpenWebPageWithUrl(const std::string& url);
    void OpenWebPageWithParameters(const BrowserParameters& parameters);
    void SetButtonState();

    UIButton& backButton() { return *m_PrePage; }
    UIButton& forwardButton() { return *m_NxtPage; }
    UIButton& closeButton() { return *m_ComeBackGame; }
    UIButton& reloadButton() { return *m_Refresh; }
    UIImageView& bar() { return *m_ImgBar; }
    const EmbeddedBrowserLayout& layout() const { return m_Layout; }

    void webViewDidStartLoad(UIWebView&) override;
    void webViewDidFinishLoad(UIWebView&) override;
    // Anchors and pushState move back and forward without a load.
    void webViewDidChangeHistory(UIWebView&) override { SetButtonState(); }

private:
    PVEmbeddedBrowser();
    std::unique_ptr<UIButton> m_PrePage, m_NxtPage, m_ComeBackGame, m_Refresh;
    std::unique_ptr<UIImageView> m_ImgBar;
    EmbeddedBrowserLayout m_Layout{};
    bool m_BackWasEnabled = false;
};

class PVCustomBrowser : public PVBrowserBase
{
public:
    static PVCustomBrowser& Instance();
    static void DestroyInstance();

    void CaculateCtrlRect();
    void ReSetUIControl();
    void ComeBackGame();
    void ResetDefaultParams() { m_Params = WindowBrowserParams(); }
    void setBrowserParams(const BrowserParameters& parameters);
    void cleanCacheAndCookie();
    void actionClick(UIButton& sender);
    void OpenWebPageWithUrl(const std::string& url);
    void OpenWebPageWithParameters(const BrowserParameters& parameters);

    const WindowBrowserParams& params() const { return m_Params; }
    const WindowBrowserLayout& layout() const { return m_Layout; }
    UIButton& closeButton() { return *m_ComeBackGame; }
    UIImageView& background() { return *m_ImgBack; }
    UIImageView& titleBar() { return *m_ImgBar; }

private:
    PVCustomBrowser();
    std::unique_ptr<UIButton> m_ComeBackGame;
    std::unique_ptr<UIImageView> m_ImgBack, m_ImgBar;
    WindowBrowserParams m_Params;
    WindowBrowserLayout m_Layout{};
};
