/*
 * Drives UIWebView with the real browser engine against local page servers and checks the
 * delegate's calls, the pictures, the history and the log. A test starts a load and then pumps:
 * PumpUntil moves the HTTP transfers and delivers the engine's reports on the test's own thread
 * until a condition holds. The recorder turns delegate calls into text lines, which the tests
 * compare whole or by index. The console text and its hook, the file root, the settle limit and
 * the extra authority belong to the whole process, so a test that changes one must not leave it
 * for the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/Logging.h"
#include "platform/http/HttpConnection.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebEngine.h"
#include "tests/TestTempDir.h"
#include "tests/platform/uikit/web/TestAuthority.h"
#include "tests/platform/uikit/web/WebPageServer.h"

namespace
{
// A static inside the function exists from its first use until the process ends. The text piles up
// across tests, so a test clears it before it installs the hook.
std::string& EngineConsole()
{
    static std::string s_text;
    return s_text;
}

int CaptureEngineConsole(int, const char* format, va_list args)
{
    char line[2048];
    // Cuts a message at 2047 characters and still ends it with a zero, so the append below is
    // always given a proper string.
    std::vsnprintf(line, sizeof(line), format, args);
    EngineConsole() += line;
    return 0;
}

// Records the delegate's calls in order.
struct Recorder : UIWebViewDelegate
{
    // Returning true lets the load go on. The recorded text includes the address, so a test can
    // tell which request was asked about.
    bool webViewShouldStartLoad(UIWebView&, const NSURLRequest& request) override
    {
        calls.push_back("should-start " + request.url);
        return true;
    }
    void webViewDidStartLoad(UIWebView&) override { calls.push_back("did-start"); }
    void webViewDidFinishLoad(UIWebView&) override
    {
        calls.push_back("did-finish");
        ++finished;
    }
    void webViewDidFailLoad(UIWebView&, const std::string& text) override
    {
        calls.push_back("did-fail " + text);
        ++failed;
    }
    // A plain load that ends adds three entries: should-start, did-start and did-finish or
    // did-fail. The second load of a view therefore begins at index 3 and the third at index 6,
    // which the link tests rely on.
    std::vector<std::string> calls;
    // The counters only grow. Tests wait for a total or for more than an earlier value, never for
    // a reset.
    int finished = 0;
    int failed = 0;
};

// Runs the transfers and the engine's reports until the condition holds: polls the HTTP
// layer while a view loads, and otherwise sleeps until the engine reports something. A wait
// that never ends fails the test at its caller's line with the views' state, after two minutes
// (far past what a loaded machine needs), instead of holding the suite until its time-out.
// The caller's file and line come as default arguments (clang 14 has no source_location).
bool PumpUntil(const std::function<bool()>& done, const std::vector<UIWebView*>& views,
               const char* whereFile = __builtin_FILE(), int whereLine = __builtin_LINE())
{
    // The steady clock does not jump when the system time is set, so the limit stays two minutes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // The condition is asked before anything is pumped. If it already holds, the call returns at
    // once and delivers nothing, so a condition must not be one that an earlier load has already
    // met.
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            std::string state;
            for (UIWebView* view : views)
            {
                int width = 0, height = 0;
                const bool picture = view->pagePicture(width, height) != nullptr;
                state += "\n  " + view->url() + (view->isLoading() ? " loading" : " loaded") +
                         (picture ? ", picture " + std::to_string(width) + " x " + std::to_string(height)
                                  : ", no picture");
            }
            // Records a failure but does not stop the test. Callers that ignore the result go on
            // with the state as it is, and their later checks may fail as well.
            ADD_FAILURE_AT(whereFile, whereLine)
                << "the wait did not end within two minutes; the views:" << state;
            return false;
        }
        // One loading view is enough to choose polling, since the others may be idle while its
        // transfer still has to move.
        bool loading = false;
        for (UIWebView* view : views)
            loading = loading || view->isLoading();
        // A transfer moves on only while it is polled, so sleeping on the engine here could wait
        // for a report that depends on bytes nobody reads. With no view loading only the engine
        // can bring news, and the deadline ends that sleep so that the check above is reached
        // again.
        if (loading)
            HttpPoll(20);
        else
            WebEngine::WaitForEngineEventUntil(deadline);
        // Done after either kind of wait, because polling can also lead to engine reports, and the
        // condition is asked again straight afterwards.
        WebEngine::DeliverEngineEvents();
    }
    return true;
}


// Pixels of the picture darker than light grey (text and images on a white page).
int DarkPixels(const std::vector<uint8_t>& bgra)
{
    int dark = 0;
    // Four bytes a pixel; an incomplete last one is skipped and an empty picture gives 0.
    // Comparing the sum with 480 is the same as a mean below 160 without dividing. The link colour
    // #36c sums to 51 + 102 + 204 = 357 and counts as dark, as does pure red with 255, while white
    // with 765 does not.
    for (size_t i = 0; i + 3 < bgra.size(); i += 4)
        if (bgra[i] + bgra[i + 1] + bgra[i + 2] < 3 * 160)
            ++dark;
    return dark;
}

class WebViewEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string why;
        // A fatal failure in SetUp keeps the test body from running, so a machine without the
        // engine reports this reason rather than a run of time-outs.
        ASSERT_TRUE(WebEngine::Open(&why)) << "the browser engine does not run here: " << why;
        ASSERT_EQ(server.Error(), "");
        UIScreen::SetMainScreenSize(320, 240);
        view.setDelegate(&recorder);
        ASSERT_TRUE(view.attachEngine());
        UIWebView::ClearPageReplies();
    }
    void TearDown() override
    {
        // Taken out before the last reports are delivered, so that nothing more is added to the
        // captured text.
        SetConsoleOutputHook(nullptr);
        // Delivers what is still waiting while the view and its recorder exist. For the same
        // reason a test that gave the view a local delegate has to put the fixture's recorder back
        // before it ends.
        WebEngine::DeliverEngineEvents();
    }

    void Load(UIWebView& target, const std::string& path, const Recorder& watch,
              const char* whereFile = __builtin_FILE(), int whereLine = __builtin_LINE())
    {
        // Read before the request is made, so a load that ends inside loadRequest is still
        // noticed. The recorder passed in must be the target's delegate, otherwise the count never
        // moves. A failed load ends the wait too, so the caller checks which of the two it was.
        const int before = watch.finished + watch.failed;
        NSURLRequest request;
        request.url = server.Url(path);
        target.loadRequest(request);
        PumpUntil([&] { return watch.finished + watch.failed > before; }, {&target}, whereFile, whereLine);
    }

    // Waits for a picture of the page with at least `dark` dark pixels.
    std::vector<uint8_t> WaitForPicture(UIWebView& target, int dark, int& width, int& height,
                                        const char* whereFile = __builtin_FILE(), int whereLine = __builtin_LINE())
    {
        // Stays empty when the wait runs out. Width and height then hold whatever the last look at
        // the view gave.
        std::vector<uint8_t> picture;
        PumpUntil(
            [&] {
                const std::vector<uint8_t>* now = target.pagePicture(width, height);
                if (now == nullptr || DarkPixels(*now) < dark)
                    return false;
                // A copy, because the view goes on drawing and the caller may want to compare this
                // picture with a later one.
                picture = *now;
                return true;
            },
            {&target}, whereFile, whereLine);
        return picture;
    }

    // Members are destroyed in reverse order: the view goes first, while the recorder it calls and
    // the server it loads from still exist.
    WebPageServer server;
    Recorder recorder;
    UIWebView view{CGRectMake(0, 0, 160, 120)};
};

TEST_F(WebViewEngineTest, DrawsTheFetchedPageAtTheViewsSizeAndFollowsItsFrame)
{
    Load(view, "/announce", recorder);
    // Compares the whole list, so an extra or repeated delegate call fails as surely as a missing
    // one.
    ASSERT_EQ(recorder.calls,
              (std::vector<std::string>{"should-start " + server.Url("/announce"), "did-start", "did-finish"}));
    EXPECT_EQ(view.title(), "Announcement");
    int width = 0, height = 0;
    std::vector<uint8_t> picture = WaitForPicture(view, 200, width, height);
    const double scale = UIScreen::mainScreen().scale();
    // Adding 0.5 before the cast rounds to the nearest pixel. At a scale of 1.5 the width is 240
    // and the height 180.
    EXPECT_EQ(width, static_cast<int>(160 * scale + 0.5));
    EXPECT_EQ(height, static_cast<int>(120 * scale + 0.5));

    // A larger frame gives a larger picture; the red image then shows in it.
    view.setFrame(CGRectMake(0, 0, 300, 200));
    // The picture of the old size can still be there after setFrame, so the wait is for the new
    // width. pagePicture writes width and height through its references, which is why they are
    // read only after the call.
    PumpUntil(
        [&] {
            const std::vector<uint8_t>* now = view.pagePicture(width, height);
            return now != nullptr && width == static_cast<int>(300 * scale + 0.5);
        },
        {&view});
    // A second wait, because a picture of the new size may come before the image is drawn in it.
    PumpUntil(
        [&] {
            const std::vector<uint8_t>* now = view.pagePicture(width, height);
            int red = 0;
            // The bytes are in the order blue, green, red, so red is at i + 2. A null picture
            // leaves the count at 0.
            for (size_t i = 0; now && i + 3 < now->size(); i += 4)
                if ((*now)[i + 2] > 200 && (*now)[i + 1] < 60 && (*now)[i] < 60)
                    ++red;
            // The area grows with the square of the scale. At scale 1 it is 2048 pixels and nine
            // tenths of that is 1843.2, so at least 1844 red pixels are needed; the tenth left
            // over allows for blended edges.
            return red >= 64 * 32 * scale * scale * 0.9;
        },
        {&view});
    EXPECT_EQ(height, static_cast<int>(200 * scale + 0.5));
}

TEST_F(WebViewEngineTest, SettlingWaitsForThePagesOfTheViewsShown)
{
    UIWebView page(CGRectMake(0, 0, 160, 120));
    UIWebView* shown = &page;
    UIWindow window(CGRectMake(0, 0, 320, 240));
    window.makeKeyAndVisible();
    // The view has to be in the visible window, since settling concerns shown views. The fixture's
    // own view is in no window and plays no part.
    window.addSubview(shown);
    ASSERT_TRUE(shown->attachEngine());
    NSURLRequest request;
    request.url = server.Url("/page/settled");
    shown->loadRequest(request);
    // There is no PumpUntil in this test: the call has to move the transfer and the engine by
    // itself until the page is drawn.
    UIWebView::SettleShownPages();
    EXPECT_FALSE(shown->isLoading());
    int width = 0, height = 0;
    const std::vector<uint8_t>* picture = shown->pagePicture(width, height);
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(DarkPixels(*picture), 100);
    shown->removeFromSuperview();
}

// A page that is never drawn (here one that never answers) holds the picture only as long as the
// limit, then the view is taken as it is.
TEST_F(WebViewEngineTest, SettlingGivesUpOnAPageThatIsNeverDrawn)
{
    UIWebView page(CGRectMake(0, 0, 160, 120));
    UIWindow window(CGRectMake(0, 0, 320, 240));
    window.makeKeyAndVisible();
    window.addSubview(&page);
    ASSERT_TRUE(page.attachEngine());
    NSURLRequest request;
    request.url = server.Url("/hang");
    // Far longer than the settling can take, so the request cannot time out by itself and end the
    // loading that is checked below.
    request.timeoutSeconds = 600;
    page.loadRequest(request);
    UIWebView::SetSettleLimit(std::chrono::milliseconds(0));
    UIWebView::SettleShownPages();
    // The limit is shared by all views, so it is put back at once, before a check can fail.
    UIWebView::SetSettleLimit(std::chrono::milliseconds(20000));
    EXPECT_TRUE(page.isLoading()) << "it returned without waiting for the page";
    // The request would otherwise stay open for up to ten minutes, as its server never answers.
    page.stopLoading();
    page.removeFromSuperview();
}

TEST_F(WebViewEngineTest, FailuresReachTheDelegateInOrder)
{
    struct Case
    {
        const char* what;
        std::string url;
        double timeout;
    };
    const Case cases[] = {
        {"a page that never answers times out", server.Url("/hang"), 0.5},
        {"a port nothing listens on and the engine refuses", "http://127.0.0.1:1/", 10.0},
        {"a file outside the application folder", "file:///etc/hostname", 10.0},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case, so the counts start at 0 and the indexes below belong to
        // this load alone.
        Recorder watch;
        view.setDelegate(&watch);
        NSURLRequest request;
        request.url = c.url;
        request.timeoutSeconds = c.timeout;
        view.loadRequest(request);
        PumpUntil([&] { return watch.finished + watch.failed > 0; }, {&view});
        // Even an address that is refused outright goes through the full sequence: the delegate is
        // asked, told of the start, and only then told of the failure.
        ASSERT_EQ(watch.calls.size(), 3u) << c.what;
        EXPECT_EQ(watch.calls[0], "should-start " + c.url) << c.what;
        EXPECT_EQ(watch.calls[1], "did-start") << c.what;
        // Only the beginning is compared, because the rest of the text depends on the cause.
        EXPECT_EQ(watch.calls[2].rfind("did-fail ", 0), 0u) << c.what << ": " << watch.calls[2];
    }
    // The last case's recorder is gone by now, and TearDown may still deliver reports to the
    // view's delegate.
    view.setDelegate(&recorder);
}

TEST_F(WebViewEngineTest, HistoryGoesBackAndForwardThroughTheEngine)
{
    Load(view, "/page/one", recorder);
    int width = 0, height = 0;
    // Kept as a copy, so that the second page's picture can be told from it.
    const std::vector<uint8_t> one = WaitForPicture(view, 100, width, height);
    Load(view, "/page/two", recorder);
    ASSERT_TRUE(view.canGoBack());
    // The first page's picture can outlast the second page's load on a busy machine: the second
    // page's is the first that differs from it.
    std::vector<uint8_t> two;
    PumpUntil(
        [&] {
            const std::vector<uint8_t>* now = view.pagePicture(width, height);
            if (now == nullptr || *now == one || DarkPixels(*now) <= 100)
                return false;
            two = *now;
            return true;
        },
        {&view});

    view.goBack();
    // Moves through the history finish like loads: the two pages made 2, going back makes 3, going
    // forward 4 and the reload 5.
    PumpUntil([&] { return recorder.finished == 3; }, {&view});
    EXPECT_EQ(view.title(), "one");
    EXPECT_TRUE(view.canGoForward());
    // The picture changes to the first page's.
    PumpUntil(
        [&] {
            // A change from the second page's picture is not enough, since a blank one would
            // differ too. The dark pixels show that text has been drawn.
            const std::vector<uint8_t>* now = view.pagePicture(width, height);
            return now != nullptr && *now != two && DarkPixels(*now) > 100;
        },
        {&view});

    view.goForward();
    PumpUntil([&] { return recorder.finished == 4; }, {&view});
    EXPECT_EQ(view.title(), "two");
    EXPECT_FALSE(view.canGoForward());
    view.reload();
    PumpUntil([&] { return recorder.finished == 5; }, {&view});
    // The two moves and the reload added nothing: the list still holds the two pages.
    EXPECT_EQ(view.historySize(), 2u);
}

TEST_F(WebViewEngineTest, ATappedLinkLoadsThroughTheView)
{
    Load(view, "/link", recorder);
    int width = 0, height = 0;
    // The link has to be on the page before it is tapped. A load can finish before its page is
    // drawn, so the test waits for the picture and not just for the delegate.
    WaitForPicture(view, 1000, width, height);
    // A tap is a touch that begins and ends at the same point, here well inside the 160 by 120
    // view.
    view.touchBeganAt(CGPoint{40, 40});
    view.touchUpInsideAt(CGPoint{40, 40});
    PumpUntil([&] { return recorder.finished == 2; }, {&view});
    // Entries 0 to 2 belong to the first load, so this is the question the tap caused: a link
    // followed by the engine still goes past the delegate.
    EXPECT_EQ(recorder.calls[3], "should-start " + server.Url("/page/linked"));
    EXPECT_EQ(view.title(), "linked");
    EXPECT_EQ(view.historySize(), 2u);
}

TEST_F(WebViewEngineTest, AFilePagesLinksLoadThroughTheViewFromTheApplicationFolder)
{
    TestTempDir bundle("movra-web-files");
    const std::filesystem::path data = bundle.Path() / "Data";
    std::filesystem::create_directories(data / "web");
    // A format for snprintf: the first %s is the title, the second the address of the link, and %%
    // gives a single percent sign. The link covers the whole page, so a tap anywhere inside hits
    // it, and its colour counts as dark for WaitForPicture.
    const char* const link = "<html><head><title>%s</title></head><body style='margin:0'><a href='%s' "
                             "style='display:block;position:absolute;top:0;left:0;width:100%%;height:100%%;"
                             "background:#36c'>go</a></body></html>";
    char page[512];
    std::snprintf(page, sizeof page, link, "first", "second.html");
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // view reads it.
    std::ofstream(data / "web" / "first.html") << page;
    std::snprintf(page, sizeof page, link, "second", "first.html");
    std::ofstream(data / "web" / "second.html") << page;
    // Set for all views, not just this one, and therefore put back after the loop.
    UIWebView::setFileRoot(data.string());

    NSURLRequest request;
    request.url = "file:Data/web/first.html";
    view.loadRequest(request);
    int width = 0, height = 0;
    // Three loads: the first page, the second, and the first again. The tap follows only loads 1
    // and 2, as a third tap would start a load that nobody waits for.
    for (int load = 1; load <= 3; ++load)
    {
        PumpUntil([&] { return recorder.finished + recorder.failed == load; }, {&view});
        ASSERT_EQ(recorder.failed, 0) << recorder.calls.back();
        // Both pages look nearly alike, so the count of dark pixels could be met by the page
        // before. Asking for the drawn page first keeps the next tap from landing on the old one.
        PumpUntil([&] { return view.pageDrawn(); }, {&view});
        WaitForPicture(view, 1000, width, height);
        if (load < 3)
        {
            view.touchBeganAt(CGPoint{40, 40});
            view.touchUpInsideAt(CGPoint{40, 40});
        }
    }
    UIWebView::setFileRoot("");
    EXPECT_EQ(view.title(), "first");
    EXPECT_EQ(view.historySize(), 3u);
    // The view reports the resolved path. The temporary folder may itself be reached through a
    // link, so the expected path is resolved in the same way.
    const std::string folder = std::filesystem::weakly_canonical(data / "web").string();
    EXPECT_EQ(recorder.calls[3], "should-start file://" + folder + "/second.html");
    EXPECT_EQ(recorder.calls[6], "should-start file://" + folder + "/first.html");
}

TEST_F(WebViewEngineTest, TheBridgeCarriesCallsAndRepliesBothWays)
{
    std::vector<std::string> calls;
    std::string shown;
    view.setBridgeLogging(true);
    // Cleared before the hook goes in, so the checks on the log see only what this test caused.
    EngineConsole().clear();
    SetConsoleOutputHook(CaptureEngineConsole);
    // The data arrives as JSON text, and the reply is handed back through the function given. The
    // handlers hold references to the locals of this test.
    view.registerPageHandler("first", [&](const std::string& data, const std::string& origin, UIWebView::PageReply reply) {
        calls.push_back("first " + data + " from " + origin);
        reply("one");
    });
    view.registerPageHandler("second", [&](const std::string& data, const std::string&, UIWebView::PageReply reply) {
        calls.push_back("second " + data);
        // The quotes inside the reply check that it is escaped on its way into the page.
        reply("two \"quoted\"");
    });
    view.registerPageHandler("shown", [&](const std::string& data, const std::string&, UIWebView::PageReply) {
        shown = data;
    });
    NSURLRequest request;
    request.url = server.Url("/usercentre");
    request.method = "POST";
    request.body = "appid=1";
    view.loadRequest(request);
    // The page's last call carries both replies joined by a comma, so waiting for it also proves
    // that each reply reached the page's script.
    PumpUntil([&] { return !shown.empty(); }, {&view});
    EXPECT_EQ(calls, (std::vector<std::string>{"first {\"n\":1} from " + server.Url("/usercentre"),
                                               "second [2,\"two\"]"}));
    // The page sent a string, so the data is a JSON string with its own quotes and escaped inner
    // ones.
    EXPECT_EQ(shown, "\"one,two \\\"quoted\\\"\"");
    const std::string& log = EngineConsole();
    // The call's data is {"n":1}, which is 7 bytes: the log names the handler and the size, not
    // the content.
    EXPECT_NE(log.find("web bridge: the page calls \"first\" (7 bytes of data)"), std::string::npos) << log;
    EXPECT_NE(log.find("web bridge: reply to \"second\""), std::string::npos) << log;
    // "two" occurs both in the data of the second call and in its reply, so finding it would mean
    // that either one was written out.
    EXPECT_EQ(log.find("two"), std::string::npos) << "the log carries no data: " << log;
}

TEST_F(WebViewEngineTest, ACrashedWebProcessFailsTheLoadAndTheViewLoadsAgain)
{
    Load(view, "/page/before", recorder);
    int width = 0, height = 0;
    WaitForPicture(view, 100, width, height);
    EngineConsole().clear();
    SetConsoleOutputHook(CaptureEngineConsole);
    // The page has already finished by now. Losing its process still reaches the delegate as a
    // failed load, which is what the next wait counts.
    view.endWebProcess();
    PumpUntil([&] { return recorder.failed == 1; }, {&view});
    EXPECT_NE(recorder.calls.back().find("web process"), std::string::npos) << recorder.calls.back();
    EXPECT_NE(EngineConsole().find("web view: the page's web process"), std::string::npos) << EngineConsole();

    // The same view is used without attaching it again, so the load itself has to bring up a new
    // web process.
    Load(view, "/page/after", recorder);
    EXPECT_EQ(recorder.calls.back(), "did-finish");
    EXPECT_EQ(view.title(), "after");
    WaitForPicture(view, 100, width, height);
}

TEST_F(WebViewEngineTest, APageThatLoopsItsScriptStallsNeitherThePlayerNorOtherViews)
{
    NSURLRequest request;
    request.url = server.Url("/loop");
    view.loadRequest(request);
    // Its load never ends: the wait is for it to begin.
    PumpUntil([&] { return view.historySize() == 1; }, {&view});

    Recorder other;
    UIWebView second(CGRectMake(0, 0, 160, 120));
    // The second view has its own recorder, so the looping view's reports cannot be taken for its
    // own.
    second.setDelegate(&other);
    ASSERT_TRUE(second.attachEngine());
    Load(second, "/page/free", other);
    EXPECT_EQ(other.calls.back(), "did-finish");
    int width = 0, height = 0;
    WaitForPicture(second, 100, width, height);
    // The looping view answers at once, with whatever picture it has.
    view.pagePicture(width, height);
    // Still 0 after the other view has loaded and drawn, so that one did not just wait for the
    // loop to end.
    EXPECT_EQ(recorder.finished, 0);
    // Ending the busy process fails its load and frees it at once.
    view.endWebProcess();
    PumpUntil([&] { return recorder.failed == 1; }, {&view});
}

// Refuses the hosts named; records the rest as Recorder does.
struct Gate : Recorder
{
    bool webViewShouldStartLoad(UIWebView& view, const NSURLRequest& request) override
    {
        // The request is recorded before it is judged, so a refused address shows up in the calls
        // as well. The test of bad pages waits for exactly that entry.
        Recorder::webViewShouldStartLoad(view, request);
        // Compares only the beginning of the address. The host "localhost" therefore matches it
        // with any port, but not over https.
        for (const std::string& host : refused)
            if (request.url.rfind("http://" + host, 0) == 0)
                return false;
        return true;
    }
    // Counted apart from the calls, so the indexes and comparisons on that list do not depend on
    // how often the history changes.
    void webViewDidChangeHistory(UIWebView&) override { ++historyChanges; }
    std::vector<std::string> refused;
    int historyChanges = 0;
};

TEST_F(WebViewEngineTest, APostReachesTheServerWithItsMethodHeadersAndBody)
{
    struct Case
    {
        const char* what;
        std::string type; // "" sends none: the form type is the default
        std::string body;
        std::string logged;
    };
    const Case cases[] = {
        {"form fields", "", "q=a+b%26c&n=7", "POST /echo type=application/x-www-form-urlencoded mark=m1 body=q=a+b%26c&n=7"},
        {"a JSON body", "application/json", "{\"a\":[1,\"<b>\"]}",
         "POST /echo type=application/json mark=m2 body={\"a\":[1,\"<b>\"]}"},
    };
    // Each case sends its own mark, m1 and then m2. The server's log keeps growing, and the mark
    // ties a line to the case that caused it.
    int mark = 0;
    for (const Case& c : cases)
    {
        NSURLRequest request;
        request.url = server.Url("/echo");
        request.method = "POST";
        request.body = c.body;
        // With no type given the header is left out altogether, so the first case sees the default
        // and not an empty value.
        if (!c.type.empty())
            request.headers.emplace_back("Content-Type", c.type);
        request.headers.emplace_back("X-Mark", "m" + std::to_string(++mark));
        const int before = recorder.finished;
        view.loadRequest(request);
        PumpUntil([&] { return recorder.finished + recorder.failed > before; }, {&view});
        ASSERT_EQ(recorder.calls.back(), "did-finish") << c.what;
        // The answer is the document, at the address posted to.
        EXPECT_EQ(view.title(), "echo") << c.what;
        EXPECT_EQ(view.url(), server.Url("/echo")) << c.what;
        EXPECT_EQ(view.status(), 200) << c.what;
        const std::string log = server.Fetch("/log");
        // The line end is part of the search, so anything after the expected body would make it
        // fail.
        EXPECT_NE(log.find(c.logged + "\n"), std::string::npos) << c.what << ":\n" << log;
    }
}

TEST_F(WebViewEngineTest, AFormThePageSubmitsPostsItsFieldsThroughTheEngine)
{
    Load(view, "/form", recorder);
    // The page submits its form by itself, so Load may return before or after that second load
    // begins. Waiting for the echo's title and for the end of loading covers both.
    PumpUntil([&] { return view.title() == "echo" && !view.isLoading(); }, {&view});
    EXPECT_NE(std::find(recorder.calls.begin(), recorder.calls.end(), "should-start " + server.Url("/echo")),
              recorder.calls.end());
    const std::string log = server.Fetch("/log");
    // The mark is empty because the page sends no such header; the fields arrive in the same
    // encoding as a form posted by the player.
    EXPECT_NE(log.find("POST /echo type=application/x-www-form-urlencoded mark= body=q=a+b%26c&n=7\n"),
              std::string::npos)
        << log;
}

TEST_F(WebViewEngineTest, ASubResourceFromARefusedHostNeverReachesItsServer)
{
    WebPageServer refused;
    ASSERT_EQ(refused.Error(), "");
    // From here only addresses that begin with this server's own are let through, so the second
    // server differs from it just by its port.
    view.setRequestPrefixes({server.Url("/")});
    // The text after the last colon of the base address, which is the port.
    const std::string from = refused.Base().substr(refused.Base().rfind(':') + 1);
    Load(view, "/picture?from=" + from, recorder);
    ASSERT_EQ(recorder.calls.back(), "did-finish");
    const std::string allowed = server.Fetch("/log");
    EXPECT_NE(allowed.find("GET /image.png"), std::string::npos) << "the allowed picture loads:\n" << allowed;
    // A fetch that fails returns a text, so an empty log means that the server answered and had
    // seen no request.
    EXPECT_EQ(refused.Fetch("/log"), "");
    // Without rules the same page reaches both.
    view.setRequestPrefixes({});
    Load(view, "/picture?from=" + from, recorder);
    // This half gives the first one its meaning: it shows that the page does ask the second server
    // when nothing holds it back.
    EXPECT_NE(refused.Fetch("/log").find("GET /image.png"), std::string::npos);
}

TEST_F(WebViewEngineTest, BackAndForwardFollowAnchorsAndPushState)
{
    Gate gate;
    view.setDelegate(&gate);
    Load(view, "/history", gate);
    // The script's own push changes the address without a load, so the test waits for the address
    // and not for the delegate.
    PumpUntil([&] { return view.url() == server.Url("/history/pushed"); }, {&view});
    EXPECT_TRUE(view.canGoBack());
    int width = 0, height = 0;
    WaitForPicture(view, 1000, width, height);
    view.touchBeganAt(CGPoint{40, 40});
    view.touchUpInsideAt(CGPoint{40, 40});
    PumpUntil([&] { return view.url() == server.Url("/history/pushed#part"); }, {&view});
    // The three entries are the page as loaded, the pushed address and its anchor.
    EXPECT_EQ(view.historySize(), 3u);
    EXPECT_GT(gate.historyChanges, 0);
    const std::string steps[] = {"/history/pushed", "/history"};
    for (const std::string& step : steps)
    {
        // Each step back is waited for before the next, so that both addresses are seen on the
        // way.
        view.goBack();
        PumpUntil([&] { return view.url() == server.Url(step) && view.canGoForward(); }, {&view});
    }
    // The address and the list change in either order: the wait is for both.
    PumpUntil([&] { return !view.canGoBack(); }, {&view});
    // Two steps in a row without a wait between them: both have to count for the last entry to be
    // reached.
    view.goForward();
    view.goForward();
    PumpUntil([&] { return view.url() == server.Url("/history/pushed#part") && !view.canGoForward(); }, {&view});
    EXPECT_TRUE(view.canGoBack());
    // Moves inside the document load nothing.
    EXPECT_EQ(gate.finished, 1);
    view.setDelegate(&recorder);
}

TEST_F(WebViewEngineTest, BadPagesEndInOneLineAndTheViewLoadsAgain)
{
    Gate gate;
    gate.refused = {"localhost"};
    view.setDelegate(&gate);
    // The same server under a name the delegate refuses.
    const std::string refusedMove = "http://localhost:" + server.Base().substr(server.Base().rfind(':') + 1) + "/page/x";
    struct Case
    {
        const char* what;
        std::string path;
        double timeout;
        const char* outcome; // the delegate's last call
        const char* logged;  // in the one line logged ("" for none)
    };
    // The outcome is compared only by its beginning, so a bare "did-fail" accepts any reason. The
    // last case finishes: the page that moves is loaded, and only its move is refused.
    const Case cases[] = {
        {"a page that never answers", "/hang", 1.0, "did-fail The request timed out.", "did not load: The request timed out."},
        {"a redirect loop", "/redirect", 20.0, "did-fail", "did not load"},
        {"a page of 10 MB", "/big", 60.0, "did-finish", ""},
        {"a script that loops for ever", "/loop", 2.0, "did-fail", "stopped answering"},
        {"a move to a refused host", "/go?to=" + refusedMove, 20.0, "did-finish", "was refused"},
    };
    for (const Case& c : cases)
    {
        EngineConsole().clear();
        SetConsoleOutputHook(CaptureEngineConsole);
        // The gate is shared by all cases, so the search for this case's outcome begins at the
        // calls made from here on.
        const size_t from = gate.calls.size();
        const int before = gate.finished + gate.failed;
        NSURLRequest request;
        request.url = server.Url(c.path);
        request.timeoutSeconds = c.timeout;
        view.loadRequest(request);
        PumpUntil([&] { return gate.finished + gate.failed > before; }, {&view});
        // The page's finish can come before its move is asked about. Without this wait the next
        // load could start first and the refusal would not be seen.
        if (c.path.rfind("/go", 0) == 0)
            PumpUntil([&] {
                return std::find(gate.calls.begin() + static_cast<long>(from), gate.calls.end(),
                                 "should-start " + refusedMove) != gate.calls.end();
            }, {&view});
        std::string outcome;
        // "did-f" fits both did-finish and did-fail and nothing else recorded. The first one found
        // is the outcome, as later entries can belong to another load.
        for (size_t i = from; i < gate.calls.size() && outcome.empty(); ++i)
            if (gate.calls[i].rfind("did-f", 0) == 0)
                outcome = gate.calls[i];
        EXPECT_EQ(outcome.rfind(c.outcome, 0), 0u) << c.what << ": " << outcome;
        // The next load works.
        Load(view, "/page/next", gate);
        // The hook stays in until after the good load, so the count below also shows that
        // recovering adds no line.
        SetConsoleOutputHook(nullptr);
        EXPECT_EQ(gate.calls.back(), "did-finish") << c.what;
        EXPECT_EQ(view.title(), "next") << c.what;
        const std::string log = EngineConsole();
        size_t lines = 0;
        for (size_t at = log.find("web view:"); at != std::string::npos; at = log.find("web view:", at + 1))
            ++lines;
        // A refused or failed page may write one line and no more, and the 10 MB page none at all.
        EXPECT_EQ(lines, *c.logged ? 1u : 0u) << c.what << ": " << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
    }
    view.setDelegate(&recorder);
}
} // namespace

namespace
{
// The web view lines of the console text.
size_t WebViewLines(const std::string& log)
{
    size_t lines = 0;
    for (size_t at = log.find("web view:"); at != std::string::npos; at = log.find("web view:", at + 1))
        ++lines;
    return lines;
}
} // namespace

// The HTTP layer's extra authority (the SDK's) vouches for servers the system's do not know: the
// engine loads their pages, GET and POST, and refuses every certificate that authority does not
// vouch for, with one line.
TEST_F(WebViewEngineTest, HttpsPagesLoadWhenTheExtraAuthorityVouchesForTheirServer)
{
    // Both authorities issue a certificate for the same address, so the "loopback" servers differ
    // only in who signed for them.
    TestAuthority trusted("trusted");
    TestAuthority other("other");
    trusted.Issue("loopback", "IP:127.0.0.1");
    trusted.Issue("named", "DNS:pages.test");
    other.Issue("loopback", "IP:127.0.0.1");
    // Asked after all certificates are issued. An authority stops at its first failure and keeps
    // that message, so one look covers every step.
    ASSERT_EQ(trusted.Error(), "");
    ASSERT_EQ(other.Error(), "");
    WebPageServer good(trusted.Certificate("loopback"), trusted.Key("loopback"));
    WebPageServer named(trusted.Certificate("named"), trusted.Key("named"));
    WebPageServer foreign(other.Certificate("loopback"), other.Key("loopback"));
    for (const WebPageServer* s : {&good, &named, &foreign})
        ASSERT_EQ(s->Error(), "");

    struct Case
    {
        const char* what;
        const WebPageServer& server;
        std::string method;
        std::string host; // the "Host" the request names ("" for none)
        bool withCa;
        std::string refusal; // "" when the page loads
    };
    const std::string untrusted = "The certificate of 127.0.0.1 is refused: no trusted authority signed it.";
    const std::string misnamed = "The certificate of 127.0.0.1 is refused: it names another host.";
    const Case cases[] = {
        {"a page of the authority's server", good, "GET", "", true, ""},
        {"a form posted to it", good, "POST", "", true, ""},
        {"a server named by the request's host", named, "GET", "pages.test", true, ""},
        {"a form posted to that server", named, "POST", "pages.test", true, ""},
        {"without the authority", good, "GET", "", false, untrusted},
        // The form's request fails in the engine as it did before the authority was known.
        {"a form without the authority", good, "POST", "", false, "Load failed"},
        {"a server another authority signed", foreign, "GET", "", true, untrusted},
        {"a form to that server", foreign, "POST", "", true, untrusted},
        {"the authority's certificate for another host", named, "GET", "", true, misnamed},
        {"a form to that host", named, "POST", "", true, misnamed},
        {"that certificate under a host it does not name", named, "GET", "other.test", true, misnamed},
    };
    for (const Case& c : cases)
    {
        // Set for the whole process and not for one view, so each case sets or clears it before
        // its view is made.
        HttpSetExtraCaFile(c.withCa ? trusted.CaFile() : "");
        // A view of its own: a certificate let in stays in its session.
        Recorder watch;
        UIWebView page(CGRectMake(0, 0, 160, 120));
        page.setDelegate(&watch);
        ASSERT_TRUE(page.attachEngine());
        std::string shown;
        // Each handler replies with its own name, held by value because the loop's variable is
        // gone when the page calls. The page joins the replies, which gives "first,second" below.
        for (const char* name : {"first", "second"})
            page.registerPageHandler(name, [name](const std::string&, const std::string&, UIWebView::PageReply reply) {
                reply(name);
            });
        page.registerPageHandler("shown", [&](const std::string& data, const std::string&, UIWebView::PageReply) {
            shown = data;
        });
        EngineConsole().clear();
        SetConsoleOutputHook(CaptureEngineConsole);
        NSURLRequest request;
        request.url = c.server.Url("/usercentre");
        request.method = c.method;
        request.body = "appid=1";
        // The request still goes to the loopback address, while the certificate is checked against
        // the name given here. That is why the server named pages.test loads under its name and is
        // refused as misnamed without it.
        if (!c.host.empty())
            request.headers.emplace_back("Host", c.host);
        page.loadRequest(request);
        PumpUntil([&] { return watch.finished + watch.failed > 0; }, {&page});
        if (c.refusal.empty())
        {
            // Its own script ran, and the check went unseen by the delegate.
            PumpUntil([&] { return !shown.empty(); }, {&page});
            EXPECT_EQ(shown, "\"first,second\"") << c.what;
            // The list has no second start, so a check of the certificate that needs the server
            // before the page does is invisible to the delegate.
            EXPECT_EQ(watch.calls, (std::vector<std::string>{"should-start " + request.url, "did-start", "did-finish"}))
                << c.what;
            EXPECT_EQ(page.title(), "User centre") << c.what;
            EXPECT_EQ(WebViewLines(EngineConsole()), 0u) << c.what << ": " << EngineConsole();
        }
        else
        {
            ASSERT_EQ(watch.calls.size(), 3u) << c.what;
            EXPECT_EQ(watch.calls[2], "did-fail " + c.refusal) << c.what;
            const std::string log = EngineConsole();
            EXPECT_EQ(WebViewLines(log), 1u) << c.what << ": " << log;
            // The one line must carry both the address and the reason, in the same words the
            // delegate was given.
            EXPECT_NE(log.find("web view: " + request.url + " did not load: " + c.refusal), std::string::npos)
                << c.what << ": " << log;
            // No script of the refused page ran, so its content was never shown.
            EXPECT_TRUE(shown.empty()) << c.what;
        }
        // Removed before the next load, so that load's output is not collected.
        SetConsoleOutputHook(nullptr);
        // The view goes on loading.
        Load(page, "/page/after", watch);
        EXPECT_EQ(watch.calls.back(), "did-finish") << c.what;
        EXPECT_EQ(page.title(), "after") << c.what;
    }
    // A page's own move to such a server: the delegate hears of it once.
    HttpSetExtraCaFile(trusted.CaFile());
    Recorder watch;
    UIWebView page(CGRectMake(0, 0, 160, 120));
    page.setDelegate(&watch);
    ASSERT_TRUE(page.attachEngine());
    const std::string moved = good.Url("/page/moved");
    Load(page, "/go?to=" + moved, watch);
    // Load returns after the first end, which may be either page's report. Both have to be in
    // before the title and the calls are compared.
    PumpUntil([&] { return watch.finished + watch.failed == 2; }, {&page});
    EXPECT_EQ(page.title(), "moved");
    // The move can come before the first page's load ends.
    EXPECT_EQ(std::count(watch.calls.begin(), watch.calls.end(), "should-start " + moved), 1) << ::testing::PrintToString(watch.calls);
    // One start for each page: the look at the certificate during the move does not count as
    // another.
    EXPECT_EQ(std::count(watch.calls.begin(), watch.calls.end(), "did-start"), 2) << ::testing::PrintToString(watch.calls);
    EXPECT_EQ(watch.calls.back(), "did-finish");
    EXPECT_EQ(watch.failed, 0);
    // A form the page sends there is not sent again unasked: the page sends it anew.
    Recorder formWatch;
    UIWebView formPage(CGRectMake(0, 0, 160, 120));
    formPage.setDelegate(&formWatch);
    ASSERT_TRUE(formPage.attachEngine());
    Load(formPage, "/form?to=" + good.Url("/echo"), formWatch);
    // The form page itself loads over plain http, so the one failure is that of the post to the
    // https server.
    PumpUntil([&] { return formWatch.failed == 1; }, {&formPage});
    EXPECT_EQ(formWatch.calls.back(), "did-fail The form was not sent: its server's certificate was checked first; send it again.");
    // The earlier cases posted to another path of this server, so a POST to /echo could only come
    // from this form. The fetch goes over https and needs the authority, so it has to come before
    // the next line.
    EXPECT_EQ(good.Fetch("/log").find("POST /echo"), std::string::npos);
    // Clears the setting for the tests that follow in the same process.
    HttpSetExtraCaFile("");
}
