#pragma once
// The shell's minimal web page over the key window: a 320-point web view with a "Close"
// button below it. Closing it takes both views away and resumes the player.
#include <memory>
#include <string>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWebView.h"

class WebViewController : public UIWebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;
    WebViewController(const WebViewController&) = delete;
    WebViewController& operator=(const WebViewController&) = delete;

    void load(const std::string& url);
    void action(UIButton& sender);

    void webViewDidStartLoad(UIWebView&) override {}
    void webViewDidFinishLoad(UIWebView&) override {}
    void webViewDidFailLoad(UIWebView& view, const std::string& errorText) override;

    UIWebView& webView() { return *m_webView; }
    UIButton& closeButton() { return *m_closeButton; }

    // The page shown for a failed load; the error text is escaped.
    static std::string ErrorPage(const std::string& errorText);

private:
    std::unique_ptr<UIWebView> m_webView;
    std::unique_ptr<UIButton> m_closeButton;
};
