#pragma once
// The web user centre: a web view over the SDK's window that posts the player's identity to
// the page and answers two messages of its script ("updateTokenToClient", "closeUsercenter").
// Pages load only over https from the host of the SDK's base address, and only such a page
// may send messages; a token the page hands over replaces the stored account only once a
// login with it succeeded. A page that fails to load ends the user centre.
#include <memory>
#include <string>
#include <vector>

#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/AccountViewKit.h"
#include "platform/uikit/UIWebView.h"

namespace TKSDKLib
{
// The script bridge of a web view: the page's named messages reach the handlers registered
// here, the names nobody registered the default handler.
class WebViewScriptBridge
{
public:
    using Handler = UIWebView::PageHandler;
    // Logs each message and reply of the bridges made afterwards.
    static void enableLogging();
    // Makes the delegate the view's and registers the default handler.
    static std::shared_ptr<WebViewScriptBridge> bridgeForWebView(UIWebView* view, UIWebViewDelegate* delegate,
                                                                 Handler defaultHandler);
    void registerHandler(const std::string& name, Handler handler);
    UIWebView* webView() const { return m_View; }

private:
    UIWebView* m_View = nullptr;
};

class UserCenterView : public TKView, public UIWebViewDelegate
{
public:
    UserCenterView() : TKView("UserCenterView") {}
    using TKView::initMe;
    void initMe(const std::string& address) override;
    void loadUrlWithParam(const std::string& address);

    bool webViewShouldStartLoad(UIWebView& view, const NSURLRequest& request) override;
    void webViewDidStartLoad(UIWebView& view) override;
    void webViewDidFinishLoad(UIWebView& view) override;
    void webViewDidFailLoad(UIWebView& view, const std::string& errorText) override;

    UIWebView* webview() const { return m_WebView; }
    void setWebview(UIWebView* view) { m_WebView = view; }
    const std::shared_ptr<WebViewScriptBridge>& javascriptBridge() const { return m_Bridge; }
    void setJavascriptBridge(std::shared_ptr<WebViewScriptBridge> bridge) { m_Bridge = std::move(bridge); }
    // The request the page was asked with (tests read its body and headers).
    const NSURLRequest& request() const { return m_Request; }

    // The acknowledgement every handler replies with.
    static constexpr const char* kAcknowledgement = "received";
    // Whether a URL lies on the SDK's own https origin (the base address's host and port).
    static bool IsOwnOrigin(const std::string& url);
    // The same rule as the URL prefixes the web view's engine applies to every request of the
    // page (its pictures, scripts and frames too).
    static std::vector<std::string> RequestPrefixes();
    // The form body's values percent-encoded (all but letters, digits and "-._~").
    static std::string PercentEncode(const std::string& value);
    // A page message's JSON with the values of secret keys ("token", "sig", ...) replaced by
    // their length, for the log.
    static std::string Redacted(const std::string& json);

private:
    void OnUpdateToken(const std::string& data, const std::string& origin);
    void EndUserCentre(const std::string& why);
    UIWebView* m_WebView = nullptr;
    std::shared_ptr<WebViewScriptBridge> m_Bridge;
    NSURLRequest m_Request;
    bool m_Ended = false;
};
} // namespace TKSDKLib
