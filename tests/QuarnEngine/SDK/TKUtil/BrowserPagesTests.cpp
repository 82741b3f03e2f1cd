// The in-game browsers on the browser engine: the pages the scripts open are drawn.
#include <gtest/gtest.h>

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
} // namespace
