#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sstream>
#include <vector>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <unistd.h>

#include "QuarnEngine/SDK/TKUtil/PVBrowsers.h"
#include "base/Logging.h"
#include "platform/http/HttpConnection.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/URLStorage.h"
#include "tests/QuarnEngine/SDK/TKUtil/BrowserTestServer.h"
#include "tests/TestTempDir.h"

namespace
{
std::string& Console()
{
    // A function-local static, so the plain function used as the log hook and the tests reach the
    // same text without passing it around. It keeps growing until SetUp clears it.
    static std::string s_text;
    return s_text;
}

int CaptureConsole(int, const char* format, va_list args)
{
    // Output longer than 2047 characters is cut here, since vsnprintf keeps the last byte for the
    // terminator. A search for text beyond that point would find nothing.
    char line[2048];
    std::vsnprintf(line, sizeof(line), format, args);
    Console() += line;
    return 0;
}

// Compares with a tolerance because positions such as 667 / 5 = 133.4 are not exact in binary. The
// label tells which rectangle failed, as the reported line is inside this helper.
void ExpectRect(const CGRect& r, double x, double y, double w, double h, const char* what)
{
    EXPECT_NEAR(r.origin.x, x, 1e-3) << what;
    EXPECT_NEAR(r.origin.y, y, 1e-3) << what;
    EXPECT_NEAR(r.size.width, w, 1e-3) << what;
    EXPECT_NEAR(r.size.height, h, 1e-3) << what;
}

// Polls the transfers until the view has stopped loading (at most ten seconds).
void Settle(UIWebView& view)
{
    // Transfers advance only while HttpPoll runs, so a test has to call this after each open that
    // uses the network. Running out of rounds is not reported here; the caller's next expectation
    // on the page has to catch it.
    for (int i = 0; i < 1000 && view.isLoading(); ++i)
        HttpPoll(10);
}

// A key window of a 667 x 375 phone with the browsers made fresh on it.
class BrowserTest : public ::testing::Test
{
protected:
    // The order matters: the screen size and key window are in place before a test first asks for
    // a browser, because a browser attaches to the key window. Instances left from an earlier test
    // are destroyed first, so none keeps a view or history tied to another window.
    void SetUp() override
    {
        UIScreen::SetMainScreenSize(667, 375);
        window.makeKeyAndVisible();
        PVEmbeddedBrowser::DestroyInstance();
        PVCustomBrowser::DestroyInstance();
        HTTPCookieStorage::sharedStorage().deleteAllCookies();
        // Opening a page in the window browser leaves both cache capacities at 0. Without a reset,
        // that state would carry into later tests that expect kept pages.
        URLCache::sharedURLCache().resetForTests();
        SetConsoleOutputHook(CaptureConsole);
        Console().clear();
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the browsers go while the window
        // they were laid out on still exists.
        PVEmbeddedBrowser::DestroyInstance();
        PVCustomBrowser::DestroyInstance();
        BrowserUrlPolicy::SetHttpAllowList({});
        HTTPCookieStorage::sharedStorage().deleteAllCookies();
        URLCache::sharedURLCache().resetForTests();
        SetConsoleOutputHook(nullptr);
    }
    UIWindow window{CGRectMake(0, 0, 667, 375)};
};
}

TEST(BrowserLayout, EmbeddedAndWindowCases)
{
    const EmbeddedBrowserLayout phone = ComputeEmbeddedBrowserLayout(CGRectMake(0, 0, 667, 375), 0);
    // The bar takes 40 of the 375 points, leaving 335 for the page. Buttons sit at multiples of a
    // fifth of the width, 667 / 5 = 133.4, and are centred in the bar: 335 + (40 - 24) / 2 = 343.
    ExpectRect(phone.webView, 0, 0, 667, 335, "web view");
    ExpectRect(phone.bar, 0, 335, 667, 40, "bar");
    ExpectRect(phone.back, 133.4, 343, 24, 24, "back");
    ExpectRect(phone.close, 4 * 133.4, 343, 24, 24, "close");
    // Portrait bounds are laid out along the long side as well.
    const EmbeddedBrowserLayout portrait = ComputeEmbeddedBrowserLayout(CGRectMake(0, 0, 375, 667), 0);
    ExpectRect(portrait.webView, 0, 0, 667, 335, "portrait web view");
    // With 1 as the second argument the bar and buttons double to 80 and 48. Forward is the second
    // button, at 2 * 1024 / 5 = 409.6, and its top is 688 + (80 - 48) / 2 = 704.
    const EmbeddedBrowserLayout tablet = ComputeEmbeddedBrowserLayout(CGRectMake(0, 0, 1024, 768), 1);
    ExpectRect(tablet.bar, 0, 688, 1024, 80, "tablet bar");
    ExpectRect(tablet.forward, 409.6, 704, 48, 48, "tablet forward");

    struct Case
    {
        double w, h;
        int barHeight, buttonWidth;
        double x, y, width, height;
        double closeX, closeY;
    };
    // The close button keeps the same margin from the bar's top and right edge, (barHeight -
    // buttonWidth) / 2. In the first row that is 5, so its x is 160 + 347 - 30 - 5 = 472.
    const Case cases[] = {
        {667, 375, 40, 30, 160, 0, 347, 375, 472, 5},
        {1024, 768, 40, 30, 142, 0, 740, 768, 142 + 740 - 30 - 5, 5},
        // margin (60 - 31) / 2 truncates to 14
        {667, 375, 60, 31, 0, 0, 0, 0, -1, 14},
    };
    for (const Case& c : cases)
    {
        WindowBrowserParams params;
        params.barHeight = c.barHeight;
        params.buttonWidth = c.buttonWidth;
        const WindowBrowserLayout layout = ComputeWindowBrowserLayout(CGRectMake(0, 0, c.w, c.h), params);
        // A negative closeX marks a row that checks only the margins, measured relative to the
        // bar; its zero x, y, width and height are not compared.
        if (c.closeX < 0)
        {
            EXPECT_NEAR(layout.close.origin.y - layout.bar.origin.y, c.closeY, 1e-9);
            EXPECT_NEAR(layout.bar.origin.x + layout.bar.size.width - layout.close.origin.x - 31, 14, 1e-9);
            continue;
        }
        ExpectRect(layout.bar, c.x, c.y, c.width, c.barHeight, "bar");
        ExpectRect(layout.background, c.x, c.y + c.barHeight, c.width, c.height - c.barHeight, "background");
        ExpectRect(layout.close, c.closeX, c.closeY, 30, 30, "close");
    }
    const WindowBrowserLayout defaults = ComputeWindowBrowserLayout(CGRectMake(0, 0, 667, 375), WindowBrowserParams());
    // The page is inset by 12 at the left, right and bottom of the panel: 160 + 12 = 172 across,
    // 347 - 24 = 323 wide, and 375 - 40 - 12 = 323 high.
    ExpectRect(defaults.webView, 172, 40, 323, 323, "window web view");
}

TEST(BrowserForm, BodyIsEncodedAndSkipsTheUrl)
{
    EXPECT_EQ(BrowserFormBody({{"url", "https://x"}}), "");
    EXPECT_EQ(BrowserFormBody({{"url", "https://x"}, {"name", "plain"}, {"id", "42"}}), "name=plain&id=42");
    // A space becomes %20 rather than a plus sign, and the separators & and = inside a value are
    // escaped so they cannot split a field. Keys are encoded too, and a non-ASCII character is
    // escaped byte by byte from its UTF-8 form.
    EXPECT_EQ(BrowserFormBody({{"q", "a b"}, {"x", "1&2=3"}, {"k y", "\xe4\xb8\xad"}}),
              "q=a%20b&x=1%262%3D3&k%20y=%E4%B8%AD");
    EXPECT_EQ(BrowserPercentEncode("A-z_0.9~"), "A-z_0.9~");
}

TEST(BrowserPolicy, SchemesHostsAndDescriptions)
{
    // The mixed case is deliberate: the host match must ignore it. The list governs plain http
    // only, and it compares host names, so allowing localhost does not allow 127.0.0.1.
    BrowserUrlPolicy::SetHttpAllowList({"LocalHost"});
    struct Case
    {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.org/a?b=c", true}, {"http://localhost:8000/x", true}, {"http://127.0.0.1/", false},
        {"file:Data/Raw/web/notice.html", true}, {"javascript:alert(1)", false}, {"ftp://host/file", false},
        {"https://", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserUrlPolicy::Allows(c.url), c.allowed) << c.url;
    // The description is what reaches the log, so user info, path and query must all be dropped;
    // scheme, host and port remain.
    EXPECT_EQ(BrowserUrlPolicy::Describe("https://user:pw@host.example:8443/p?token=secret"),
              "https://host.example:8443");
    // This test has no fixture to restore the list, which is shared by the process.
    BrowserUrlPolicy::SetHttpAllowList({});
}

TEST_F(BrowserTest, EmbeddedBrowserLaysOutAndClosesOverTheWindow)
{
    PVEmbeddedBrowser& browser = PVEmbeddedBrowser::Instance();
    EXPECT_EQ(browser.rootView(), &window);
    browser.OpenWebPageWithUrl("gopher://old.example/");
    // Refused before anything loads; the log names only scheme and host.
    EXPECT_NE(Console().find("browser: refused gopher:"), std::string::npos) << Console();
    ASSERT_EQ(window.subviews().size(), 6u);
    EXPECT_EQ(window.subviews()[0], &browser.webView());
    EXPECT_EQ(window.subviews()[5], &browser.closeButton());
    ExpectRect(browser.backButton().frame(), 133.4, 343, 24, 24, "back");
    EXPECT_FALSE(browser.backButton().isEnabled());
    EXPECT_EQ(browser.backButton().currentImageName(), "tk_utility_back_disable");
    // Touch-up-inside on the close button: the views leave the window.
    window.hitTest(CGPoint{4 * 133.4 + 5, 350})->touchUpInside();
    EXPECT_TRUE(window.subviews().empty());
    EXPECT_NE(Console().find("browser: closed"), std::string::npos);
}

TEST_F(BrowserTest, WindowBrowserParametersApplyOnceThenReset)
{
    PVCustomBrowser& browser = PVCustomBrowser::Instance();
    // Values arrive as text. The width ratio of 0.1 is not taken and stays at 0.8, and the
    // non-numeric border reads as 0.
    browser.setBrowserParams({{"bar_height", "60"}, {"button_width", "31"}, {"width_ratio", "0.1"}, {"border", "x"}});
    EXPECT_EQ(browser.params().barHeight, 60);
    EXPECT_EQ(browser.params().buttonWidth, 31);
    EXPECT_EQ(browser.params().border, 0);
    EXPECT_FLOAT_EQ(browser.params().widthRatio, 0.8f);
    browser.OpenWebPageWithParameters({{"name", "x"}});
    // No "url": laid out over the window, nothing loads.
    EXPECT_FALSE(browser.webView().isLoading());
    // The integer margin (60 - 31) / 2 = 14 shows that the custom parameters reached the layout.
    EXPECT_EQ(browser.closeButton().frame().origin.y, 14.0);
    ASSERT_EQ(window.subviews().size(), 4u);
    EXPECT_EQ(window.subviews()[3], &browser.webView());
    EXPECT_EQ(browser.closeButton().title(), "\xe5\x85\xb3\xe9\x97\xad");
    browser.closeButton().sendAction();
    EXPECT_TRUE(window.subviews().empty());
    // Closing restores the defaults, so the custom bar height of 60 applies to one showing only.
    EXPECT_EQ(browser.params().barHeight, 40);
}

TEST(BrowserImages, NineGridCapsFromTheImageSize)
{
    const std::filesystem::path folder = TestProcessTempDir() / "browser-images";
    std::filesystem::create_directories(folder);
    // A PNG signature and header of 60 x 40 is all the size needs.
    const unsigned char png[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0, 0, 0, 60, 0, 0, 0, 40};
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // image is read. Width and height are the last two big-endian 32-bit values, 60 and 40.
    std::ofstream(folder / "panel.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof(png));
    std::ofstream(folder / "broken.png") << "not an image";
    SetBrowserImageFolder(folder.string());
    NineGridImage grid;
    ASSERT_TRUE(Get9GridImage("panel.png", 13, grid));
    EXPECT_EQ(grid.top, 13);
    EXPECT_EQ(grid.left, 13);
    // Bottom and right are positions measured from the top left, not thicknesses: 40 - 13 = 27 and
    // 60 - 13 = 47.
    EXPECT_EQ(grid.bottom, 27);
    EXPECT_EQ(grid.right, 47);
    EXPECT_FALSE(Get9GridImage("missing.png", 13, grid));
    EXPECT_FALSE(Get9GridImage("broken.png", 13, grid));
    EXPECT_FALSE(Get9GridImage("../panel.png", 13, grid));
    SetBrowserImageFolder("");
}

TEST_F(BrowserTest, LoadsPostsAndStepsThroughHistoryOnLoopback)
{
    BrowserTestServer server;
    ASSERT_EQ(server.Error(), "") << "loopback browser server";
    BrowserUrlPolicy::SetHttpAllowList({"127.0.0.1"});
    PVEmbeddedBrowser& browser = PVEmbeddedBrowser::Instance();
    UIWebView& view = browser.webView();

    browser.OpenWebPageWithUrl(server.Base() + "/page/first");
    Settle(view);
    EXPECT_EQ(view.title(), "first");
    EXPECT_EQ(view.status(), 200);
    EXPECT_FALSE(browser.backButton().isEnabled());

    // The url entry picks the address and is left out of the body, while the other fields keep
    // their order. The value holds & and = to show that it survives encoding and the server's
    // decoding as one field.
    browser.OpenWebPageWithParameters({{"name", "plain"}, {"url", server.Base() + "/form"}, {"q", "a b&c=d"}});
    Settle(view);
    EXPECT_EQ(view.title(), "name=plain;q=a b&c=d");
    EXPECT_TRUE(browser.backButton().isEnabled());
    EXPECT_FALSE(browser.forwardButton().isEnabled());

    browser.OpenWebPageWithParameters({{"url", server.Base() + "/form"}});
    Settle(view);
    EXPECT_EQ(view.title(), "empty");

    // History now holds first, the filled form and the empty form. Two steps back reach first,
    // where back is disabled; one step forward must show the filled form's result again.
    browser.backButton().sendAction();
    Settle(view);
    browser.backButton().sendAction();
    Settle(view);
    EXPECT_EQ(view.title(), "first");
    EXPECT_FALSE(browser.backButton().isEnabled());
    EXPECT_TRUE(browser.forwardButton().isEnabled());
    browser.forwardButton().sendAction();
    Settle(view);
    EXPECT_EQ(view.title(), "name=plain;q=a b&c=d");

    // Cookies go back to their host; the form's values reach no log line.
    browser.OpenWebPageWithUrl(server.Base() + "/cookie");
    Settle(view);
    browser.OpenWebPageWithUrl(server.Base() + "/seen");
    Settle(view);
    EXPECT_EQ(view.title(), "session=abc");
    // The word plain was posted as a form value, so finding it would mean the log had recorded the
    // body. The cookie's value is checked likewise.
    EXPECT_EQ(Console().find("plain"), std::string::npos) << Console();
    EXPECT_EQ(Console().find("session=abc"), std::string::npos) << Console();
    EXPECT_NE(Console().find("browser: back enabled"), std::string::npos);
    EXPECT_NE(Console().find("browser: loaded"), std::string::npos);

    // Off the allow list: the same server under another name is refused, and the page stays.
    const std::string port = server.Base().substr(server.Base().rfind(':') + 1);
    browser.OpenWebPageWithUrl("http://localhost:" + port + "/page/other");
    Settle(view);
    EXPECT_EQ(view.title(), "session=abc");
    EXPECT_NE(Console().find("browser: refused http://localhost:" + port), std::string::npos) << Console();

    // The cookies are the application's: the window browser sends the embedded one's, and
    // its next opening deletes them for every view.
    PVCustomBrowser& window = PVCustomBrowser::Instance();
    window.OpenWebPageWithUrl(server.Base() + "/cookie");
    Settle(window.webView());
    // The opening cleans before it loads, so the cookie set by this response remains. The next
    // opening removes it before the request goes out, which is why /seen then reports none.
    EXPECT_EQ(HTTPCookieStorage::sharedStorage().cookieCount(), 1u);
    window.OpenWebPageWithUrl(server.Base() + "/seen");
    Settle(window.webView());
    EXPECT_EQ(window.webView().title(), "none");
    EXPECT_EQ(HTTPCookieStorage::sharedStorage().cookieCount(), 0u);
    browser.OpenWebPageWithUrl(server.Base() + "/seen");
    Settle(view);
    EXPECT_EQ(view.title(), "none");
}

TEST_F(BrowserTest, BackAndForwardShowKeptPagesAndTheWindowBrowserEmptiesTheSharedCache)
{
    BrowserTestServer server;
    ASSERT_EQ(server.Error(), "") << "loopback browser server";
    BrowserUrlPolicy::SetHttpAllowList({"127.0.0.1"});
    URLCache& cache = URLCache::sharedURLCache();
    PVEmbeddedBrowser& browser = PVEmbeddedBrowser::Instance();
    UIWebView& view = browser.webView();
    browser.OpenWebPageWithUrl(server.Base() + "/count");
    // The /count page's title is the number of times the server has been asked for it, so each
    // later title shows whether a step used a kept page or made a new request.
    Settle(view);
    EXPECT_EQ(view.title(), "1");
    browser.OpenWebPageWithUrl(server.Base() + "/page/next");
    Settle(view);
    EXPECT_EQ(cache.responseCount(), 2u);
    // Back shows the kept page at once, without asking the server; reload asks again.
    browser.backButton().sendAction();
    EXPECT_FALSE(view.isLoading());
    EXPECT_EQ(view.title(), "1");
    browser.reloadButton().sendAction();
    Settle(view);
    EXPECT_EQ(view.title(), "2");
    browser.forwardButton().sendAction();
    EXPECT_EQ(view.title(), "next");

    // A capacity below a page drops the oldest pages first.
    cache.setMemoryCapacity(view.pageText().size());
    EXPECT_EQ(cache.responseCount(), 1u);
    cache.setMemoryCapacity(URLCache::kDefaultMemoryCapacity);

    // The window browser's opening empties the application's cache and sets both capacities
    // to 0: from then on no view keeps a page.
    PVCustomBrowser& window = PVCustomBrowser::Instance();
    window.OpenWebPageWithUrl(server.Base() + "/count");
    Settle(window.webView());
    EXPECT_EQ(window.webView().title(), "3");
    EXPECT_EQ(cache.responseCount(), 0u);
    EXPECT_EQ(cache.memoryCapacity(), 0u);
    EXPECT_EQ(cache.diskCapacity(), 0u);
    window.OpenWebPageWithUrl(server.Base() + "/page/other");
    Settle(window.webView());
    // With nothing kept, going back has to ask the server again: the count becomes 4, where a kept
    // page would still say 3. The embedded browser's step back then makes it 5, as the emptied
    // cache is shared.
    window.webView().goBack();
    Settle(window.webView());
    EXPECT_EQ(window.webView().title(), "4");
    browser.backButton().sendAction();
    Settle(view);
    EXPECT_EQ(view.title(), "5");
    EXPECT_EQ(cache.responseCount(), 0u);
}

// In a window a GET the browsers open also goes to the desktop's browser: xdg-open, here a
// recording stand-in first on PATH. Posts, files of the data folder and refused addresses
// do not; headless nothing does.
TEST_F(BrowserTest, InAWindowAGetAlsoOpensInTheDesktopsBrowser)
{
    BrowserTestServer server;
    ASSERT_EQ(server.Error(), "") << "loopback browser server";
    BrowserUrlPolicy::SetHttpAllowList({"127.0.0.1"});
    const std::filesystem::path folder = TestProcessTempDir() / "desktop-browser";
    std::filesystem::create_directories(folder);
    const std::filesystem::path record = folder / "opened";
    {
        // The inner scope closes the script before it is run; until then its text may still be
        // buffered, and Linux refuses to execute a file that is open for writing.
        std::ofstream script(folder / "xdg-open");
        script << "#!/bin/sh\necho \"$1\" >> \"" << record.string() << "\"\n";
    }
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder.string() + ":" + oldPath).c_str(), 1);

    PVEmbeddedBrowser& browser = PVEmbeddedBrowser::Instance();
    const std::string port = server.Base().substr(server.Base().rfind(':') + 1);
    // The switch is read when a page is opened, so the headless page must be requested before it
    // is turned on. Of the five openings after that, only the two allowed GETs to the server may
    // be recorded.
    SetBrowserOpensDesktopBrowser(false);
    browser.OpenWebPageWithUrl(server.Base() + "/page/headless");
    SetBrowserOpensDesktopBrowser(true);
    browser.OpenWebPageWithUrl(server.Base() + "/page/a");
    browser.OpenWebPageWithParameters({{"url", server.Base() + "/form"}, {"k", "v"}});
    browser.OpenWebPageWithUrl("Data/Raw/web/notice.html");
    browser.OpenWebPageWithUrl("http://localhost:" + port + "/refused");
    browser.OpenWebPageWithUrl(server.Base() + "/page/last");
    SetBrowserOpensDesktopBrowser(false);
    Settle(browser.webView());

    // The stand-in runs on its own: wait (ten seconds at most) for the last address.
    std::string text;
    // The last address opened serves as the end mark, and the whole file is read afresh on each
    // round because the script appends to it from another process.
    for (int i = 0; i < 500 && text.find("/page/last") == std::string::npos; ++i)
    {
        usleep(20000);
        std::ifstream in(record);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    setenv("PATH", oldPath.c_str(), 1);
    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);)
        lines.push_back(line);
    // Each opening starts its own process, so the order of the recorded lines is not fixed;
    // sorting makes the comparison independent of it.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{server.Base() + "/page/a", server.Base() + "/page/last"})) << text;
}
