/*
 * Lays a web page and a button over the key window and takes them away again. load attaches both
 * views, shows the status bar and starts the request; the button runs action, which detaches the
 * views, hides the bar and unpauses the player. Both views stay owned by the controller while
 * attached.
 */
#include "Classes/UI/WebViewController.h"

#include "Runtime/Player/Player.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"

// The frames meet without a gap: the page covers y 16 to 448, the button 448 to 480.
WebViewController::WebViewController()
    : m_webView(std::make_unique<UIWebView>(CGRectMake(0, 16, 320, 432))),
      m_closeButton(std::make_unique<UIButton>(CGRectMake(0, 448, 320, 32)))
{
    m_webView->setBackgroundColor(UIColor{1.0f, 1.0f, 1.0f, 1.0f});
    m_webView->setScalesPageToFit(true);
    m_webView->setDelegate(this);
    m_closeButton->setTitle("Close");
    m_closeButton->setCornerRadius(8.0);
    m_closeButton->setAction([this](UIButton& sender) { action(sender); });
}

WebViewController::~WebViewController()
{
    // Cleared first, so the web view no longer points at this object while the members are being
    // destroyed.
    m_webView->setDelegate(nullptr);
    m_webView->removeFromSuperview();
    m_closeButton->removeFromSuperview();
}

void WebViewController::load(const std::string& url)
{
    if (UIWindow* window = UIWindow::keyWindow())
    {
        window->addSubview(m_webView.get());
        window->addSubview(m_closeButton.get());
    }
    if (UIApplication* application = UIApplication::sharedApplication())
        application->setStatusBarHidden(false);
    NSURLRequest request;
    request.url = url;
    m_webView->loadRequest(request);
}

void WebViewController::action(UIButton&)
{
    m_webView->removeFromSuperview();
    m_closeButton->removeFromSuperview();
    if (UIApplication* application = UIApplication::sharedApplication())
        application->setStatusBarHidden(true);
    SetPlayerPause(0);
}

// The description is escaped: it can carry text of the failed address, which is not markup.
std::string WebViewController::ErrorPage(const std::string& errorText)
{
    return "<html><center><font size=+5 color='red'>An error occurred:<br>" + HtmlEscape(errorText) +
           "</font></center></html>";
}

void WebViewController::webViewDidFailLoad(UIWebView& view, const std::string& errorText)
{
    view.loadHTMLString(ErrorPage(errorText), std::string());
}
