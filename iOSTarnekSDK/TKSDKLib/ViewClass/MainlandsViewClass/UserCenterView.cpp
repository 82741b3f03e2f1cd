/*
 * Opens a web page with the player's identity in a form post and acts on what the page sends back.
 * Loading goes through loadUrlWithParam, which builds the request, sets up the web view and its
 * script handlers, and only then starts the load. IsOwnOrigin is the shared gate: page navigation
 * and both named messages are checked against it. A token from the page is passed to a login call,
 * while a failed load or a refused first page goes to EndUserCentre, which closes the root view
 * once.
 */
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/UserCenterView.h"

#include <cctype>
#include <cstdio>

#include "base/Logging.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/SdkJson.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKAlertView.h"
#include "platform/http/HttpConnection.h"
#include "platform/uikit/NSUserDefaults.h"
#include "platform/uikit/RunLoop.h"

namespace TKSDKLib
{
namespace
{
std::string UserCentreLower(std::string text)
{
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Fills in the scheme's default port, so an https URL without a port compares equal to one that
// writes 443.
std::string UserCentrePort(const HttpUrl& url)
{
    if (!url.port.empty())
        return url.port;
    return url.scheme == "https" ? "443" : "80";
}

// The key is lowered first, so "Token" and "TOKEN" count as well.
bool IsUserCentreSecretKey(const std::string& key)
{
    const std::string k = UserCentreLower(key);
    return k == "token" || k == "sig" || k == "passwd" || k == "password" || k == "refresh_token";
}

// Walks nested objects and arrays and changes the value in place, so the caller must pass a copy
// it can spare. A secret key's value is replaced whole, even when it is an object, and is not
// searched further.
void RedactUserCentreJson(Json& value)
{
    if (value.is_object())
    {
        for (auto it = value.begin(); it != value.end(); ++it)
        {
            if (IsUserCentreSecretKey(it.key()))
            {
                // Strings count their own bytes, other values the length of their JSON text: "abc"
                // becomes "<3 chars>" and the number 12345 becomes "<5 chars>".
                const size_t length = it.value().is_string() ? it.value().get<std::string>().size() : it.value().dump().size();
                it.value() = "<" + std::to_string(length) + " chars>";
            }
            else
                RedactUserCentreJson(it.value());
        }
    }
    else if (value.is_array())
        for (Json& item : value)
            RedactUserCentreJson(item);
}

// A missing entry or one that is not a string gives an empty text, and the form then carries an
// empty sig field.
std::string UserCentreSig()
{
    PlistValue sig;
    if (NSUserDefaults::standardUserDefaults().objectForKey("current_sig", sig) && sig.AsString())
        return *sig.AsString();
    return std::string();
}
} // namespace

// Scheme, host and port must all agree, with letter case ignored in scheme and host. If either URL
// fails to parse the answer is no, so without a usable base address no page is accepted. The base
// address is read anew on each call, so a later change to it takes effect at once.
bool UserCenterView::IsOwnOrigin(const std::string& url)
{
    HttpUrl page, base;
    if (!ParseHttpUrl(url, page) || !ParseHttpUrl(TKSDK::instance().baseUrl(), base))
        return false;
    return UserCentreLower(page.scheme) == "https" && UserCentreLower(base.scheme) == "https" && UserCentreLower(page.host) == UserCentreLower(base.host) &&
           UserCentrePort(page) == UserCentrePort(base);
}

std::vector<std::string> UserCenterView::RequestPrefixes()
{
    HttpUrl base;
    if (!ParseHttpUrl(TKSDK::instance().baseUrl(), base) || UserCentreLower(base.scheme) != "https")
        return {"https://nowhere.invalid/"}; // no origin of its own: nothing loads
    // The engine writes the default port nowhere in the addresses it checks.
    const std::string port = UserCentrePort(base) == "443" ? std::string() : ":" + base.port;
    // The closing slash ends the host name. Without it, the prefix would also match a longer host
    // that merely begins with the same text.
    return {"https://" + UserCentreLower(base.host) + port + "/"};
}

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes. For "&", byte
// 0x26, the high half picks '2' and the low half '6', giving "%26". The unsigned type keeps both
// table indexes within 0 to 15.
std::string UserCenterView::PercentEncode(const std::string& value)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value)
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

std::string UserCenterView::Redacted(const std::string& json)
{
    // Parsing runs with exceptions off, so malformed text comes back as a discarded value. Only
    // its size is then reported, since its secrets could not be located.
    Json value = Json::parse(json, nullptr, false);
    if (value.is_discarded())
        return "<" + std::to_string(json.size()) + " bytes, not JSON>";
    RedactUserCentreJson(value);
    return value.dump();
}

namespace
{
// Shared by all bridges and read only while one is being made; switching it on later does not
// reach a view already set up.
bool g_BridgeLogging = false;
} // namespace

void WebViewScriptBridge::enableLogging() { g_BridgeLogging = true; }

// With a null view the bridge is still returned, but it holds no view and registerHandler does
// nothing. The default handler is stored under the empty name, after the old handlers are cleared,
// or it would be removed with them.
std::shared_ptr<WebViewScriptBridge> WebViewScriptBridge::bridgeForWebView(UIWebView* view, UIWebViewDelegate* delegate,
                                                                           Handler defaultHandler)
{
    auto bridge = std::make_shared<WebViewScriptBridge>();
    bridge->m_View = view;
    if (view)
    {
        view->setDelegate(delegate);
        view->setBridgeLogging(g_BridgeLogging);
        // A bridge made anew for a view replaces the handlers of the one before.
        view->removePageHandlers();
        view->registerPageHandler(std::string(), std::move(defaultHandler));
    }
    return bridge;
}

void WebViewScriptBridge::registerHandler(const std::string& name, Handler handler)
{
    if (m_View)
        m_View->registerPageHandler(name, std::move(handler));
}

void UserCenterView::initMe(const std::string& address)
{
    // The base preparation goes first; it stores the address and measures the panel before the web
    // view is fitted into it.
    TKView::initMe(address);
    loadUrlWithParam(address);
}

void UserCenterView::loadUrlWithParam(const std::string& address)
{
    const InnerIdentity id = InnerObject::instance().Identity();
    const std::pair<const char*, std::string> fields[] = {
        {"appid", id.gameAppId},   {"openid", id.openid}, {"sig", UserCentreSig()},
        {"device_uuid", id.tkuuid}, {"token", id.token},   {"ext_from_zizur", TKSDK::instance().GetUserServerInfo()}};
    // Each value is percent-encoded: an "&" or "=" inside one would otherwise split the form.
    std::string body;
    // The separator is added only once the body has text, so the result has the form
    // "appid=A&openid=B" with no leading "&".
    for (const auto& [name, value] : fields)
        body += std::string(body.empty() ? "" : "&") + name + "=" + PercentEncode(value);
    m_Request = NSURLRequest{};
    m_Request.url = address;
    m_Request.method = "POST";
    m_Request.body = body;
    m_Request.timeoutSeconds = 10.0;
    m_Request.ignoreLocalCache = true;
    // Headers with an empty value are left out of the request.
    for (const auto& header : NetWorkRoute::instance().getHttpHeaderInfo())
        if (!header.second.empty())
            m_Request.headers.push_back(header);

    // The web view is created once, and a later call loads into the same one. Inside a panel its
    // frame starts at 0,0, because a subview's frame is relative to its parent; without a panel it
    // takes the window rectangle.
    if (!m_WebView)
    {
        const CGRect bounds = content() ? CGRectMake(0, 0, content()->frame().size.width, content()->frame().size.height)
                                        : SdkInterface::winRect();
        m_WebView = SdkViews::Make<UIWebView>(bounds);
        if (content())
            content()->addSubview(m_WebView);
        else
            addSubview(m_WebView);
    }
    m_WebView->setDelegate(this);
    m_WebView->setDataDetection(false);
    // Set before loadRequest, along with the delegate and the handlers, so that the very first
    // request already meets the origin rules.
    m_WebView->setRequestPrefixes(RequestPrefixes());
    // Wraps a handler with the steps common to all messages. The reply is sent first, so the page
    // gets its acknowledgement even when the message is then ignored. The liveness check follows
    // because a message can arrive after this view was discarded, and the handlers use it.
    auto guarded = [this](auto handler) {
        return [this, handler](const std::string& data, const std::string& origin, UIWebView::PageReply reply) {
            if (reply)
                reply(kAcknowledgement);
            if (!SdkViews::IsAlive(this))
                return;
            handler(data, origin);
        };
    };
    WebViewScriptBridge::enableLogging();
    m_Bridge = WebViewScriptBridge::bridgeForWebView(m_WebView, this,
                                                     guarded([](const std::string&, const std::string&) {}));
    m_Bridge->registerHandler("updateTokenToClient", guarded([this](const std::string& data, const std::string& origin) {
                                       OnUpdateToken(data, origin);
                                   }));
    m_Bridge->registerHandler("closeUsercenter", guarded([](const std::string&, const std::string& origin) {
                                       if (!IsOwnOrigin(origin))
                                       {
                                           ConsolePrintf("sdk: user centre: closeUsercenter from a foreign page ignored\n");
                                           return;
                                       }
                                       ConsolePrintf("sdk: user centre closed by its page\n");
                                       InnerObject::instance().closeRootView();
                                   }));
    m_WebView->loadRequest(m_Request);
}

// The message is logged in redacted form before the origin check, so refused messages leave a
// trace too. Nothing is parsed for use until the origin is accepted.
void UserCenterView::OnUpdateToken(const std::string& data, const std::string& origin)
{
    ConsolePrintf("sdk: page updateTokenToClient %s\n", Redacted(data).c_str());
    if (!IsOwnOrigin(origin))
    {
        ConsolePrintf("sdk: user centre: updateTokenToClient from a foreign page ignored\n");
        return;
    }
    Json dict = Json::parse(data, nullptr, false);
    if (dict.is_discarded() || !dict.is_object())
        return;
    // An openid may arrive as a number: 12345 is turned into the text "12345", while a string is
    // taken without its JSON quotes.
    const std::string openid = dict.contains("openid") ? (dict["openid"].is_string() ? dict["openid"].get<std::string>()
                                                                                      : dict["openid"].dump())
                                                       : std::string();
    const std::string token = JsonText(dict, "token");
    if (openid.empty() || token.empty())
    {
        ConsolePrintf("sdk: user centre: updateTokenToClient without openid or token ignored\n");
        return;
    }
    // The page's word alone changes nothing: the server must accept the token first. The
    // login's reply then is the stored current account, in place of the older record of the
    // same openid.
    NetWorkRoute::instance().accessTokenWithToken(
        token, openid,
        [openid](Text) {
            ConsolePrintf("sdk: user centre: account %s updated\n", openid.c_str());
        },
        [](const std::string& message, int code) {
            ConsolePrintf("sdk: user centre: the page's token was refused (%d %s)\n", code, message.c_str());
        },
        [openid] { InnerObject::instance().RemoveOldUserInfoByUserId(openid); });
}

bool UserCenterView::webViewShouldStartLoad(UIWebView&, const NSURLRequest& request)
{
    if (IsOwnOrigin(request.url))
        return true;
    HttpUrl parsed;
    ConsolePrintf("sdk: user centre refuses a page outside the SDK's https host (%s)\n",
                  ParseHttpUrl(request.url, parsed) ? parsed.host.c_str() : "not an http address");
    // Nothing to show without the first page.
    if (m_WebView && m_WebView->historySize() == 0)
        EndUserCentre("refused");
    return false;
}

void UserCenterView::webViewDidStartLoad(UIWebView&) { TKAlertView::showIndicator(); }

void UserCenterView::webViewDidFinishLoad(UIWebView& view)
{
    // Takes down the indicator that webViewDidStartLoad put up; the failure callback does the
    // same.
    TKAlertView::hideIndicator();
    ConsolePrintf("sdk: user centre page loaded (%d)\n", view.status());
}

void UserCenterView::webViewDidFailLoad(UIWebView&, const std::string& errorText)
{
    TKAlertView::hideIndicator();
    EndUserCentre(errorText);
}

void UserCenterView::EndUserCentre(const std::string& why)
{
    // One load can report trouble more than once, for instance a refusal followed by a failure.
    // Only the first report logs and queues the close.
    if (m_Ended)
        return;
    m_Ended = true;
    ConsolePrintf("sdk: user centre page failed: %s\n", why.c_str());
    // Later: the load may fail inside the facade's opening of this view.
    DispatchMainAsync([this] {
        // The view may be discarded between queuing and running, for example when the player
        // closes it first. Without this check the delayed call would close the root view on behalf
        // of a screen that is already gone.
        if (SdkViews::IsAlive(this))
            InnerObject::instance().closeRootView();
    });
}
} // namespace TKSDKLib
