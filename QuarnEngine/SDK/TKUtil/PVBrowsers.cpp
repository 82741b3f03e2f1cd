/*
 * Shows web pages over the application in two single-instance browsers: one filling the screen
 * with a button bar below, and a centred window with a title bar. Opening a page places the
 * controls on the key window, builds a request and passes it to Load. BrowserUrlPolicy is applied
 * twice, as prefixes given to the web view before a load and as a check in webViewShouldStartLoad.
 * The allow list, image folder and desktop switch are process-wide. The image folder has to be set
 * before the first PVCustomBrowser::Instance, whose constructor measures its pictures.
 */
#include "QuarnEngine/SDK/TKUtil/PVBrowsers.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "platform/http/HttpConnection.h"
#include "platform/uikit/DesktopBrowser.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/URLStorage.h"
#include "base/Logging.h"

namespace
{
enum ButtonTag
{
    kTagBack = 0,
    kTagForward = 1,
    kTagClose = 2,
    kTagReload = 3,
};

// Built on first use, so it can be called during static initialisation too. The entries are lower
// case, as Allows expects.
std::vector<std::string>& AllowList()
{
    static std::vector<std::string> s_hosts;
    return s_hosts;
}

std::string& ImageFolder()
{
    static std::string s_folder;
    return s_folder;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string SchemeOf(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::string();
    for (size_t i = 0; i < colon; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return std::string();
    }
    return Lower(url.substr(0, colon));
}

// A path without a scheme names a file of the bundle ("Data/Raw/web/notice.html").
std::string Normalise(const std::string& url)
{
    // A web address written without its scheme also lands here: "example.com/a" becomes
    // "file:example.com/a". An empty URL stays empty, so that callers can recognise it.
    if (!url.empty() && SchemeOf(url).empty())
        return "file:" + url;
    return url;
}

const UIColor kBlack{0.0f, 0.0f, 0.0f, 1.0f};
const UIColor kBlue{0.0f, 0.0f, 1.0f, 1.0f};

// The second picture is the disabled one for back and forward, and the pressed one for close and
// reload.
std::unique_ptr<UIButton> MakeButton(int tag, const std::string& normal, const std::string& other)
{
    auto button = std::make_unique<UIButton>();
    button->setTag(tag);
    button->setImageNames(normal, other);
    return button;
}

// Held by pointer so that DestroyInstance can free the browser and a later Instance can build a
// new one. References obtained before the destruction are then invalid.
std::unique_ptr<PVEmbeddedBrowser>& EmbeddedSlot()
{
    static std::unique_ptr<PVEmbeddedBrowser> s_browser;
    return s_browser;
}

std::unique_ptr<PVCustomBrowser>& CustomSlot()
{
    static std::unique_ptr<PVCustomBrowser> s_browser;
    return s_browser;
}
}

// Lays the browser out for a wide screen. With idiom 0 and a screen of 480 by 320 at the origin,
// the page gets 480 by 280 and the bar the 40 below it. The buttons are 24 wide, stand at x 96,
// 192, 288 and 384, and have their top at 288.
EmbeddedBrowserLayout ComputeEmbeddedBrowserLayout(const CGRect& screen, int idiom)
{
    double x0 = screen.origin.x;
    double y0 = screen.origin.y;
    double W = screen.size.width;
    double S = screen.size.height;
    // Bounds reported upright are swapped, so 320 by 480 gives the same layout as 480 by 320.
    if (screen.size.width <= screen.size.height)
    {
        x0 = screen.origin.y;
        y0 = screen.origin.x;
        W = screen.size.height;
        S = screen.size.width;
    }
    const double B = idiom == 0 ? 40.0 : 80.0;
    const double G = idiom == 0 ? 24.0 : 48.0;
    EmbeddedBrowserLayout layout;
    layout.webView = CGRectMake(x0, y0, W, S - B);
    layout.bar = CGRectMake(x0, S - B, W, B);
    // Four buttons start at the inner fifths of the width; the values are their left edges, not
    // their centres.
    const double part = W / 5.0;
    const double y = (S - B) + (B - G) / 2.0;
    layout.back = CGRectMake(x0 + part, y, G, G);
    layout.forward = CGRectMake(x0 + 2.0 * part, y, G, G);
    layout.reload = CGRectMake(x0 + 3.0 * part, y, G, G);
    layout.close = CGRectMake(x0 + 4.0 * part, y, G, G);
    return layout;
}

// Centres a window whose page keeps the height to width ratio a. With a screen of 1000 by 600,
// width ratio 0.5, border 10, bar 40 and a of 0.5, the window is 500 wide and 10 + 40 + 0.5 * 480
// = 290 high. It starts at x 250, y 155, and the page measures 480 by 240.
WindowBrowserLayout ComputeWindowBrowserLayout(const CGRect& screen, const WindowBrowserParams& p)
{
    const bool wide = screen.size.width > screen.size.height;
    const double L = wide ? screen.size.width : screen.size.height;
    const double S = wide ? screen.size.height : screen.size.width;
    const double oL = wide ? screen.origin.x : screen.origin.y;
    const double oS = wide ? screen.origin.y : screen.origin.x;
    const double b = p.border;
    const double B = p.barHeight;
    const double a = p.aspectRatio;
    // A width ratio above 1 is held to the long side.
    double Wd = std::min(L, L * static_cast<double>(p.widthRatio));
    double Hd = b + B + a * (Wd - 2.0 * b);
    // A zero aspect ratio could not grow past the short side: no division by it.
    if (Hd > S && a > 0.0)
    {
        // The height formula solved for the width, with the height fixed at the short side. On the
        // same screen with width ratio 1 and a of 1, the height would be 1030; the width becomes
        // 20 + 550 = 570 and the page 550 by 550.
        Wd = 2.0 * b + (S - b - B) / a;
        Hd = S;
    }
    const double X = oL + (L - Wd) / 2.0;
    const double Y = oS + (S - Hd) / 2.0;
    // The gap between the close button and the bar's top and right edges, in whole units: a bar of
    // 40 and a button of 25 give 7.
    const int m = (p.barHeight - p.buttonWidth) / 2;
    WindowBrowserLayout layout;
    layout.close = CGRectMake(X + Wd - p.buttonWidth - m, Y + m, p.buttonWidth, p.buttonHeight);
    layout.bar = CGRectMake(X, Y, Wd, B);
    // Covers everything below the bar. The page lies on it and leaves the border visible on the
    // left, right and bottom, but not under the bar.
    layout.background = CGRectMake(X, Y + B, Wd, Hd - B);
    layout.webView = CGRectMake(X + b, Y + B, Wd - 2.0 * b, Hd - b - B);
    return layout;
}

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes. A space
// becomes "%20", not "+".
std::string BrowserPercentEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would be out of range for isalnum and would index
    // kHex below its start.
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Joins the entries in the container's order. "url" is the address and is left out: a = "1 2", b =
// "x&y" and a url give "a=1%202&b=x%26y".
std::string BrowserFormBody(const BrowserParameters& parameters)
{
    std::string body;
    for (const auto& entry : parameters)
    {
        if (entry.first == "url")
            continue;
        // Tests the body, not the position, so a skipped "url" at the front leaves no leading
        // separator.
        if (!body.empty())
            body += '&';
        body += BrowserPercentEncode(entry.first) + "=" + BrowserPercentEncode(entry.second);
    }
    return body;
}

// Replaces the whole list. Entries are bare host names matched exactly: "Example.org" is kept as
// "example.org" and does not cover its subdomains.
void BrowserUrlPolicy::SetHttpAllowList(const std::vector<std::string>& hosts)
{
    AllowList().clear();
    for (const std::string& host : hosts)
        AllowList().push_back(Lower(host));
}

const std::vector<std::string>& BrowserUrlPolicy::HttpAllowList()
{
    return AllowList();
}

// Lets through file URLs, well-formed https URLs, and http URLs whose host is listed, on whatever
// port. Everything else is refused, an empty scheme included. The reason may be null and is
// written only on a refusal.
bool BrowserUrlPolicy::Allows(const std::string& url, std::string* reason)
{
    const std::string scheme = SchemeOf(url);
    if (scheme == "file")
        return true;
    HttpUrl parsed;
    if ((scheme == "https" || scheme == "http") && !ParseHttpUrl(url, parsed))
    {
        if (reason)
            *reason = "not a valid URL";
        return false;
    }
    if (scheme == "https")
        return true;
    if (scheme == "http")
    {
        // Lowered to match the stored entries, since the comparison is exact.
        const std::string host = Lower(parsed.host);
        if (std::find(AllowList().begin(), AllowList().end(), host) != AllowList().end())
            return true;
        if (reason)
            *reason = "http to a host off the allow list";
        return false;
    }
    if (reason)
        *reason = scheme.empty() ? "no scheme" : "the scheme is not allowed";
    return false;
}

// States the rules of Allows as plain prefixes for the web view, so the two must change together.
std::vector<std::string> BrowserUrlPolicy::RequestPrefixes()
{
    std::vector<std::string> prefixes = {"https://", "file:"};
    for (const std::string& host : AllowList())
    {
        prefixes.push_back("http://" + host + "/");
        prefixes.push_back("http://" + host + ":");
    }
    return prefixes;
}

std::string BrowserUrlPolicy::Describe(const std::string& url)
{
    HttpUrl parsed;
    if (ParseHttpUrl(url, parsed))
        return Lower(parsed.scheme) + "://" + parsed.host + (parsed.port.empty() ? "" : ":" + parsed.port);
    const std::string scheme = SchemeOf(url);
    return scheme.empty() ? std::string("(no scheme)") : scheme + ":";
}

void SetBrowserImageFolder(const std::string& folder)
{
    ImageFolder() = folder;
}

// Reads the size from the start of the PNG file without decoding the picture. Failing before the
// size is read leaves width and height untouched.
bool BrowserImageSize(const std::string& name, int& width, int& height)
{
    // Only a plain file name passes, which keeps the lookup inside the image folder. With no
    // folder set, no image is found.
    if (ImageFolder().empty() || name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return false;
    std::string file = ImageFolder() + "/" + name;
    // The extension may be omitted: "a" opens "a.png", while "A.PNG" is used as it stands.
    if (name.size() < 4 || Lower(name.substr(name.size() - 4)) != ".png")
        file += ".png";
    std::ifstream in(file, std::ios::binary);
    // A PNG starts with an 8-byte signature and the header chunk's length and type, 4 bytes each.
    // The width follows at byte 16 and the height at 20, so 24 bytes are enough.
    unsigned char header[24];
    if (!in.read(reinterpret_cast<char*>(header), sizeof(header)))
        return false;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(kSignature, kSignature + 8, header))
        return false;
    // PNG stores numbers with the high byte first: the bytes 0, 0, 1, 0 give 256.
    auto be32 = [&](int at) {
        return (static_cast<unsigned>(header[at]) << 24) | (static_cast<unsigned>(header[at + 1]) << 16) |
               (static_cast<unsigned>(header[at + 2]) << 8) | static_cast<unsigned>(header[at + 3]);
    };
    width = static_cast<int>(be32(16));
    height = static_cast<int>(be32(20));
    return width > 0 && height > 0;
}

// Leaves out untouched when the picture's size cannot be read, so callers apply it only on
// success.
bool Get9GridImage(const std::string& name, int edge, NineGridImage& out)
{
    int width = 0;
    int height = 0;
    if (!BrowserImageSize(name, width, height))
        return false;
    out.name = name;
    out.top = edge;
    out.left = edge;
    out.bottom = height - edge;
    out.right = width - edge;
    return true;
}

PVBrowserBase::PVBrowserBase() : m_WebView(std::make_unique<UIWebView>())
{
    // The web view keeps a pointer back to this object, which owns it.
    m_WebView->setDelegate(this);
}

bool PVBrowserBase::isShown() const
{
    // Read from the view tree, so no separate flag can drift from what is on the screen.
    return m_WebView->superview() != nullptr;
}

// Returning false stops the navigation. The refusal is logged through Describe, without the page's
// path or query.
bool PVBrowserBase::webViewShouldStartLoad(UIWebView&, const NSURLRequest& request)
{
    std::string reason;
    if (BrowserUrlPolicy::Allows(request.url, &reason))
        return true;
    WarningString("browser: refused " + BrowserUrlPolicy::Describe(request.url) + " (" + reason + ")");
    return false;
}

namespace
{
bool g_OpensDesktopBrowser = false;
}

void SetBrowserOpensDesktopBrowser(bool opens)
{
    g_OpensDesktopBrowser = opens;
}

bool BrowserOpensDesktopBrowser()
{
    return g_OpensDesktopBrowser;
}

// Common end of all four ways to open a page. The web view loads the request even when the
// desktop's browser was also asked to open it.
void PVBrowserBase::Load(const NSURLRequest& request)
{
    const bool network = request.url.compare(0, 7, "http://") == 0 || request.url.compare(0, 8, "https://") == 0;
    // Only a GET can be handed over, because the desktop's browser is given just the URL and a
    // form's body would be lost.
    if (g_OpensDesktopBrowser && request.method == "GET" && network && BrowserUrlPolicy::Allows(request.url))
    {
        std::string error;
        if (!OpenInDesktopBrowser(request.url, &error))
            WarningString("browser: the desktop's browser could not start (" + error + ")");
    }
    // Refreshed before each load, so a changed allow list applies from the next page on.
    m_WebView->setRequestPrefixes(BrowserUrlPolicy::RequestPrefixes());
    m_WebView->loadRequest(request);
}

// Builds a POST from the parameters, with a 10 second timeout and no use of the local cache. The
// request is returned even when valid is false, so callers must test the flag before loading.
NSURLRequest PVBrowserBase::FormRequest(const BrowserParameters& parameters, bool* valid) const
{
    NSURLRequest request;
    *valid = false;
    for (const auto& entry : parameters)
        if (entry.first == "url")
        {
            // If "url" occurs more than once, the last entry sets both the address and the flag.
            request.url = Normalise(entry.second);
            *valid = !entry.second.empty();
        }
    request.method = "POST";
    request.ignoreLocalCache = true;
    request.timeoutSeconds = 10.0;
    request.body = BrowserFormBody(parameters);
    return request;
}

// Yields the key window, which may be null; ReSetUIControl then sets the frames but attaches
// nothing.
UIView* PVEmbeddedBrowser::GetRootViewController()
{
    return UIWindow::keyWindow();
}

PVEmbeddedBrowser& PVEmbeddedBrowser::Instance()
{
    std::unique_ptr<PVEmbeddedBrowser>& slot = EmbeddedSlot();
    if (!slot)
    {
        slot.reset(new PVEmbeddedBrowser());
        slot->m_Root = GetRootViewController();
    }
    // Recomputed on each access, so a changed screen is picked up. The controls move only when
    // ReSetUIControl applies the layout.
    slot->CaculateCtrlRect();
    return *slot;
}

void PVEmbeddedBrowser::DestroyInstance()
{
    EmbeddedSlot().reset();
}

PVEmbeddedBrowser::PVEmbeddedBrowser()
{
    m_PrePage = MakeButton(kTagBack, "tk_utility_back", "tk_utility_back_disable");
    m_NxtPage = MakeButton(kTagForward, "tk_utility_forward", "tk_utility_forward_disable");
    m_ComeBackGame = MakeButton(kTagClose, "tk_utility_close", "tk_utility_close_pressed");
    m_Refresh = MakeButton(kTagReload, "tk_utility_flush", "tk_utility_flush_pressed");
    for (UIButton* button : {m_PrePage.get(), m_NxtPage.get(), m_ComeBackGame.get(), m_Refresh.get()})
        button->setAction([this](UIButton& sender) { actionClick(sender); });
    m_ImgBar = std::make_unique<UIImageView>();
    m_ImgBar->setBackgroundColor(kBlack);
    m_WebView->setBackgroundColor(UIColor{1.0f, 1.0f, 1.0f, 1.0f});
    SetButtonState();
}

void PVEmbeddedBrowser::CaculateCtrlRect()
{
    m_Layout = ComputeEmbeddedBrowserLayout(UIScreen::mainScreen().bounds(), UIDevice::currentDevice().userInterfaceIdiom());
}

void PVEmbeddedBrowser::ReSetUIControl()
{
    m_WebView->setFrame(m_Layout.webView);
    m_ImgBar->setFrame(m_Layout.bar);
    m_PrePage->setFrame(m_Layout.back);
    m_NxtPage->setFrame(m_Layout.forward);
    m_Refresh->setFrame(m_Layout.reload);
    m_ComeBackGame->setFrame(m_Layout.close);
    if (m_Root == nullptr)
        return;
    // Later views lie on top of earlier ones, so the bar has to be added before its buttons.
    for (UIView* view : std::initializer_list<UIView*>{m_WebView.get(), m_ImgBar.get(), m_PrePage.get(), m_NxtPage.get(),
                                                      m_Refresh.get(), m_ComeBackGame.get()})
        m_Root->addSubview(view);
}

// Takes the controls off the screen but keeps the browser and its web view for the next opening.
void PVEmbeddedBrowser::ComeBackGame()
{
    // Must be read before the loop, since isShown looks at the web view's parent.
    const bool wasShown = isShown();
    for (UIView* view : std::initializer_list<UIView*>{m_WebView.get(), m_ImgBar.get(), m_PrePage.get(), m_NxtPage.get(),
                                                      m_Refresh.get(), m_ComeBackGame.get()})
        view->removeFromSuperview();
    if (wasShown)
        LogString("browser: closed");
}

void PVEmbeddedBrowser::actionClick(UIButton& sender)
{
    switch (sender.tag())
    {
    case kTagBack: m_WebView->goBack(); break;
    case kTagForward: m_WebView->goForward(); break;
    case kTagClose: ComeBackGame(); break;
    case kTagReload: m_WebView->reload(); break;
    default: break;
    }
}

// Relies on the layout that Instance has just computed. The controls go up before the URL is
// checked.
void PVEmbeddedBrowser::OpenWebPageWithUrl(const std::string& url)
{
    ReSetUIControl();
    if (url.empty())
    {
        WarningString("browser: no URL to open");
        return;
    }
    NSURLRequest request;
    request.url = Normalise(url);
    Load(request);
}

void PVEmbeddedBrowser::OpenWebPageWithParameters(const BrowserParameters& parameters)
{
    ReSetUIControl();
    bool valid = false;
    NSURLRequest request = FormRequest(parameters, &valid);
    if (!valid)
    {
        WarningString("browser: the form names no \"url\"; nothing loads");
        return;
    }
    m_WebView->setDelegate(this);
    m_WebView->setDataDetection(false);
    Load(request);
}

// Called when a load starts and when it finishes, so that both buttons follow the page history.
void PVEmbeddedBrowser::SetButtonState()
{
    m_PrePage->setEnabled(m_WebView->canGoBack());
    m_NxtPage->setEnabled(m_WebView->canGoForward());
    // Compared with the previous state before that is updated, so the line appears once for each
    // change from disabled to enabled.
    if (m_PrePage->isEnabled() && !m_BackWasEnabled)
        LogString("browser: back enabled");
    m_BackWasEnabled = m_PrePage->isEnabled();
}

void PVEmbeddedBrowser::webViewDidStartLoad(UIWebView&)
{
    SetButtonState();
}

void PVEmbeddedBrowser::webViewDidFinishLoad(UIWebView&)
{
    SetButtonState();
    // The title may echo what a form posted: the line names no page.
    LogString("browser: loaded");
}

// The constructor sets the default parameters, which the layout below needs.
PVCustomBrowser& PVCustomBrowser::Instance()
{
    std::unique_ptr<PVCustomBrowser>& slot = CustomSlot();
    if (!slot)
    {
        slot.reset(new PVCustomBrowser());
        slot->m_Root = PVEmbeddedBrowser::GetRootViewController();
    }
    slot->CaculateCtrlRect();
    return *slot;
}

void PVCustomBrowser::DestroyInstance()
{
    CustomSlot().reset();
}

PVCustomBrowser::PVCustomBrowser()
{
    m_ComeBackGame = MakeButton(kTagClose, "tk_utility_dialog_close.png", "tk_utility_dialog_close_press.png");
    // No localisation table here: the key stands for its own text.
    m_ComeBackGame->setTitle("\xe5\x85\xb3\xe9\x97\xad");
    m_ComeBackGame->setTitleColor(kBlue);
    m_ComeBackGame->setAction([this](UIButton& sender) { actionClick(sender); });
    m_ImgBack = std::make_unique<UIImageView>();
    m_ImgBar = std::make_unique<UIImageView>();
    NineGridImage grid;
    // If the picture cannot be measured, the view is left without an image and the browser still
    // works.
    if (Get9GridImage("tk_utility_dialog_back_content.png", 27, grid))
    {
        m_ImgBack->setImageName(grid.name);
        m_ImgBack->setCapInsets(grid.top, grid.left, grid.bottom, grid.right);
    }
    if (Get9GridImage("tk_utility_dialog_back_title.png", 13, grid))
    {
        m_ImgBar->setImageName(grid.name);
        m_ImgBar->setCapInsets(grid.top, grid.left, grid.bottom, grid.right);
    }
    m_WebView->setBackgroundColor(UIColor{1.0f, 1.0f, 1.0f, 1.0f});
    ResetDefaultParams();
}

void PVCustomBrowser::CaculateCtrlRect()
{
    m_Layout = ComputeWindowBrowserLayout(UIScreen::mainScreen().bounds(), m_Params);
}

void PVCustomBrowser::ReSetUIControl()
{
    m_ImgBack->setFrame(m_Layout.background);
    m_ImgBar->setFrame(m_Layout.bar);
    m_ComeBackGame->setFrame(m_Layout.close);
    m_WebView->setFrame(m_Layout.webView);
    if (m_Root == nullptr)
        return;
    for (UIView* view :
         std::initializer_list<UIView*>{m_ImgBack.get(), m_ImgBar.get(), m_ComeBackGame.get(), m_WebView.get()})
        m_Root->addSubview(view);
}

// Also restores the default parameters, so the values from setBrowserParams last for one showing
// and have to be given again before the next.
void PVCustomBrowser::ComeBackGame()
{
    for (UIView* view :
         std::initializer_list<UIView*>{m_ImgBack.get(), m_ImgBar.get(), m_ComeBackGame.get(), m_WebView.get()})
        view->removeFromSuperview();
    ResetDefaultParams();
}

// Takes four keys and ignores the rest; keys not given keep their value. "40px" reads as 40 and
// "wide" as 0. The values reach the screen at the next opening, which computes the layout again.
void PVCustomBrowser::setBrowserParams(const BrowserParameters& parameters)
{
    for (const auto& entry : parameters)
    {
        // The value read as intValue does: leading digits, 0 when there are none.
        const int value = static_cast<int>(std::strtol(entry.second.c_str(), nullptr, 10));
        if (entry.first == "button_width")
            m_Params.buttonWidth = value;
        else if (entry.first == "button_height")
            m_Params.buttonHeight = value;
        else if (entry.first == "border")
            m_Params.border = value;
        else if (entry.first == "bar_height")
            m_Params.barHeight = value;
    }
}

// Runs before each page of this browser, so a page starts without the session of the one before.
void PVCustomBrowser::cleanCacheAndCookie()
{
    // The engine keeps the page's session apart from the application's storage.
    m_WebView->clearCookiesAndCaches();
    // This storage and the cache below are shared by the whole application, so cookies and
    // responses kept for other uses go as well.
    HTTPCookieStorage::sharedStorage().deleteAllCookies();
    URLCache& cache = URLCache::sharedURLCache();
    cache.removeAllCachedResponses();
    // Emptying removes what is stored, while zero capacity leaves the shared cache no room
    // afterwards.
    cache.setDiskCapacity(0);
    cache.setMemoryCapacity(0);
}

void PVCustomBrowser::actionClick(UIButton& sender)
{
    if (sender.tag() == kTagClose)
        ComeBackGame();
}

void PVCustomBrowser::OpenWebPageWithUrl(const std::string& url)
{
    // Instance computed the layout before setBrowserParams could be called on its result, so it is
    // computed again here with the current values.
    CaculateCtrlRect();
    ReSetUIControl();
    cleanCacheAndCookie();
    if (url.empty())
    {
        WarningString("browser: no URL to open");
        return;
    }
    NSURLRequest request;
    request.url = Normalise(url);
    Load(request);
}

// Posts the parameters as a form. The old cookies and cache are cleared even when the form turns
// out to have no URL.
void PVCustomBrowser::OpenWebPageWithParameters(const BrowserParameters& parameters)
{
    CaculateCtrlRect();
    ReSetUIControl();
    cleanCacheAndCookie();
    bool valid = false;
    NSURLRequest request = FormRequest(parameters, &valid);
    if (!valid)
    {
        WarningString("browser: the form names no \"url\"; nothing loads");
        return;
    }
    m_WebView->setDelegate(this);
    m_WebView->setDataDetection(false);
    Load(request);
}
