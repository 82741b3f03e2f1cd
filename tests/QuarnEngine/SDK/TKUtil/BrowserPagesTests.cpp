// The in-game browsers on the browser engine: the pages the scripts open are drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QuarnEngine/SDK/TKUtil/PVBrowsers.h"
#include "QuarnEngine/SDK/TKUtil/TKUtility.h"
#include "platform/http/HttpConnection.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebEngine.h"
#include "tests/platform/uikit/web/WebPageServer.h"

namespace
{
// Runs transfers and the engine's reports until the view's page is loaded and drawn.
void DrawPage(UIWebView& view)
{
    int width = 0, height = 0;
    view.pagePicture(width, height); // attaches the engine
    while (!view.pageDrawn())
    {
        if (view.isLoading())
            HttpPoll(20);
        else
            WebEngine::WaitForEngineEvent();
        WebEngine::DeliverEngineEvents();
    }
}

// Runs transfers and the engine's reports until the condition holds; fails at the caller's line
// after two minutes (far past what a loaded machine needs) instead of holding the suite.
bool PumpUntil(UIWebView& view, const std::function<bool()>& done, const char* whereFile = __builtin_FILE(),
               int whereLine = __builtin_LINE())
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            ADD_FAILURE_AT(whereFile, whereLine)
                << "the wait did not end within two minutes; the page: " << view.url()
                << (view.canGoBack() ? ", back" : "") << (view.canGoForward() ? ", forward" : "");
            return false;
        }
        if (view.isLoading())
            HttpPoll(20);
        else
            WebEngine::WaitForEngineEventUntil(deadline);
        WebEngine::DeliverEngineEvents();
    }
    return true;
}

struct PagePixels
{
    int dark = 0;
    int red = 0;
};

PagePixels CountPixels(UIWebView& view)
{
    PagePixels counts;
    int width = 0, height = 0;
    const std::vector<uint8_t>* bgra = view.pagePicture(width, height);
    for (size_t i = 0; bgra && i + 3 < bgra->size(); i += 4)
    {
        const int b = (*bgra)[i], g = (*bgra)[i + 1], r = (*bgra)[i + 2];
        counts.dark += r + g + b < 3 * 160;
        counts.red += r > 200 && g < 60 && b < 60;
    }
    return counts;
}

class BrowserPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(WebEngine::Open(&why)) << "the browser engine does not run here: " << why;
        ASSERT_EQ(server.Error(), "");
        UIScreen::SetMainScreenSize(667, 375);
        window.makeKeyAndVisible();
        PVEmbeddedBrowser::DestroyInstance();
        PVCustomBrowser::DestroyInstance();
        BrowserUrlPolicy::SetHttpAllowList({"127.0.0.1"});
        UIWebView::SetDrawsPages(true);
    }
    void TearDown() override
    {
        UIWebView::SetDrawsPages(false);
        PVEmbeddedBrowser::DestroyInstance();
        PVCustomBrowser::DestroyInstance();
        BrowserUrlPolicy::SetHttpAllowList({});
    }
    WebPageServer server;
    UIWindow window{CGRectMake(0, 0, 667, 375)};
    std::unique_ptr<TKUtilityIOS> util{TKUtilityIOS::Create()};
};

TEST_F(BrowserPagesTest, OpenUrlDrawsTheAnnouncementWithItsImage)
{
    util->OpenUrl(server.Url("/announce"));
    UIWebView& view = PVEmbeddedBrowser::Instance().webView();
    DrawPage(view);
    EXPECT_EQ(view.title(), "Announcement");
    const PagePixels pixels = CountPixels(view);
    const double scale = UIScreen::mainScreen().scale();
    EXPECT_GT(pixels.dark, 500);
    EXPECT_GE(pixels.red, 64 * 32 * scale * scale * 0.9);
}

TEST_F(BrowserPagesTest, AWindowRequestPostsToTheWindowBrowserAndDrawsItsPage)
{
    util->OpenUrlWithParameters({{"url", server.Url("/agreement")}, {"isWindow", "true"}, {"a", "1"}});
    UIWebView& view = PVCustomBrowser::Instance().webView();
    DrawPage(view);
    EXPECT_EQ(view.title(), "Agreement");
    EXPECT_GT(CountPixels(view).dark, 500);
    EXPECT_FALSE(PVEmbeddedBrowser::Instance().isShown());
}

// The page's cookies live in the engine's session of the browser: the window browser's clean
// empties it, as it does the application's storage.
TEST_F(BrowserPagesTest, TheWindowBrowsersCleanEmptiesTheEnginesCookies)
{
    PVCustomBrowser& browser = PVCustomBrowser::Instance();
    UIWebView& view = browser.webView();
    std::vector<std::string> seen;
    view.registerPageHandler("cookie", [&](const std::string& data, const std::string&, UIWebView::PageReply) {
        seen.push_back(data);
    });
    browser.OpenWebPageWithUrl(server.Url("/cookie"));
    ASSERT_TRUE(PumpUntil(view, [&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], "\"\"");
    ASSERT_TRUE(view.hasEngine());
    // The next load of the same session sends back what the page set.
    NSURLRequest again;
    again.url = server.Url("/cookie");
    view.loadRequest(again);
    ASSERT_TRUE(PumpUntil(view, [&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], "\"movra=1\"");
    browser.cleanCacheAndCookie();
    view.loadRequest(again);
    ASSERT_TRUE(PumpUntil(view, [&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2], "\"\"") << "the cookie outlived the clean";
    // Opening a page cleans first too.
    browser.OpenWebPageWithUrl(server.Url("/cookie"));
    ASSERT_TRUE(PumpUntil(view, [&] { return seen.size() == 4; }));
    EXPECT_EQ(seen[3], "\"\"");
}

// Anchors and pushState move through the engine's history without a load: the embedded
// browser's back and forward buttons follow them.
TEST_F(BrowserPagesTest, TheEmbeddedBrowsersButtonsFollowAnchorsAndPushState)
{
    PVEmbeddedBrowser& browser = PVEmbeddedBrowser::Instance();
    UIWebView& view = browser.webView();
    browser.OpenWebPageWithUrl(server.Url("/history"));
    auto at = [&](const std::string& path, bool back, bool forward) {
        return view.url() == server.Url(path) && browser.backButton().isEnabled() == back &&
               browser.forwardButton().isEnabled() == forward;
    };
    // The page pushes an entry as it loads.
    ASSERT_TRUE(PumpUntil(view, [&] { return at("/history/pushed", true, false); }));
    DrawPage(view);
    // A tap on its anchor.
    view.touchBeganAt(CGPoint{40, 40});
    view.touchUpInsideAt(CGPoint{40, 40});
    ASSERT_TRUE(PumpUntil(view, [&] { return at("/history/pushed#part", true, false); }));
    EXPECT_EQ(view.historySize(), 3u);
    browser.backButton().sendAction();
    ASSERT_TRUE(PumpUntil(view, [&] { return at("/history/pushed", true, true); }));
    browser.backButton().sendAction();
    ASSERT_TRUE(PumpUntil(view, [&] { return at("/history", false, true); }));
    // Forward: the engine passes over the entry the script pushed without a tap, and the
    // buttons follow wherever it lands.
    browser.forwardButton().sendAction();
    ASSERT_TRUE(PumpUntil(view, [&] {
        return at("/history/pushed", true, true) || at("/history/pushed#part", true, false);
    }));
    if (browser.forwardButton().isEnabled())
        browser.forwardButton().sendAction();
    ASSERT_TRUE(PumpUntil(view, [&] { return at("/history/pushed#part", true, false); }));
    EXPECT_EQ(view.historySize(), 3u);
    EXPECT_EQ(view.title(), "History");
}
} // namespace
