// Native views over the game: hit testing, touches claimed before the game sees them, and
// the web view's file loading and history without a network.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/MovraView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWebView.h"
#include "tests/TestTempDir.h"

namespace
{
int g_GameTouches = 0; // touches the game received

int g_GameEvents = 0;  // events the game received

// Adds one per changed touch, so a finger that goes down and lifts counts as 2. An event with an
// empty changed list raises g_GameEvents alone, which is how the tests tell "no touch" from "no
// event".
void CountGameTouches(const std::vector<UITouch*>& changed, const std::vector<UITouch*>&)
{
    g_GameTouches += static_cast<int>(changed.size());
    ++g_GameEvents;
}

// Feeds one phase of a touch straight into the game view's handlers, whatever native view lies at
// the point. Pass the same UITouch for all phases of one finger, since it carries the last
// location from call to call. The one touch serves as both the changed and the live list.
void SendTouch(MovraView& view, UITouch& touch, UITouchPhase phase, double x, double y)
{
    touch.view = &view;
    // Must come before the new location is stored, or the step between the two would always be
    // zero.
    touch.previousLocation = touch.location;
    touch.location = CGPoint{x, y};
    touch.phase = phase;
    const std::vector<UITouch*> changed = {&touch};
    if (phase == UITouchPhaseBegan)
        view.touchesBegan(changed, changed);
    else if (phase == UITouchPhaseMoved)
        view.touchesMoved(changed, changed);
    else if (phase == UITouchPhaseEnded)
        view.touchesEnded(changed, changed);
    else
        view.touchesCancelled(changed, changed);
}

// Keeps the outcome of each load in call order. The test reads the lists right after loadRequest
// with no wait, so these loads have to report before the call returns.
class WebLoadRecorder : public UIWebViewDelegate
{
public:
    void webViewDidFinishLoad(UIWebView& view) override { finished.push_back(view.title()); }
    void webViewDidFailLoad(UIWebView&, const std::string& text) override { failed.push_back(text); }
    std::vector<std::string> finished;
    std::vector<std::string> failed;
};
}

// Later subviews lie on top. The two buttons overlap from 30 to 60 on both axes, so (40, 40) is in
// both and (25, 25) in the lower one alone.
TEST(NativeViews, HitTestingTakesTheTopmostVisibleInteractingView)
{
    UIView root(CGRectMake(0, 0, 100, 100));
    UIButton below(CGRectMake(10, 10, 50, 50));
    UIButton above(CGRectMake(30, 30, 50, 50));
    UILabel passive(CGRectMake(0, 0, 20, 20));
    root.addSubview(&below);
    root.addSubview(&above);
    root.addSubview(&passive);
    EXPECT_EQ(root.hitTest(CGPoint{40, 40}), &above);
    EXPECT_EQ(root.hitTest(CGPoint{25, 25}), &below);
    EXPECT_EQ(root.hitTest(CGPoint{5, 5}), &passive);
    // Hiding the top button lets the point fall through to the next view under it, not straight to
    // the root.
    above.setHidden(true);
    EXPECT_EQ(root.hitTest(CGPoint{40, 40}), &below);
    below.setUserInteractionEnabled(false);
    EXPECT_EQ(root.hitTest(CGPoint{40, 40}), &root);
    // Switched back on so that the zero alpha alone accounts for the next miss.
    below.setUserInteractionEnabled(true);
    below.setAlpha(0.0);
    EXPECT_EQ(root.hitTest(CGPoint{40, 40}), &root);
    // x = 140 is beyond the root's width of 100, so not even the root is returned.
    EXPECT_EQ(root.hitTest(CGPoint{140, 40}), nullptr);
    EXPECT_EQ(passive.frameInWindow().origin.x, 0);
}

// The button is a sibling of the game view and lies above it in the same window. The touches are
// still handed to the game view, so its handlers have to look for a native view at the point
// before they call the touch handler.
TEST(NativeViews, TouchesOnNativeViewsNeverReachTheGame)
{
    UIWindow window(CGRectMake(0, 0, 320, 240));
    window.makeKeyAndVisible();
    MovraView game(CGRectMake(0, 0, 320, 240));
    window.addSubview(&game);
    UIButton button(CGRectMake(100, 100, 60, 30));
    int taps = 0;
    button.setAction([&](UIButton&) { ++taps; });
    window.addSubview(&button);
    MovraView::SetTouchHandler(CountGameTouches);
    g_GameTouches = 0;

    UITouch tap;
    // The button spans 100 to 160 by 100 to 130, so both (110, 110) and (120, 112) are inside it
    // and the lift counts as a tap.
    SendTouch(game, tap, UITouchPhaseBegan, 110, 110);
    SendTouch(game, tap, UITouchPhaseMoved, 120, 112);
    SendTouch(game, tap, UITouchPhaseEnded, 120, 112);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(g_GameTouches, 0);

    // Dragged off the button before lifting: no action, and the game still sees nothing.
    UITouch dragged;
    SendTouch(game, dragged, UITouchPhaseBegan, 110, 110);
    SendTouch(game, dragged, UITouchPhaseEnded, 10, 10);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(g_GameTouches, 0);

    // Off the button, or on a disabled one, the game gets the touch (a disabled button still
    // takes it, as the platform's do).
    UITouch elsewhere;
    SendTouch(game, elsewhere, UITouchPhaseBegan, 10, 10);
    SendTouch(game, elsewhere, UITouchPhaseEnded, 10, 10);
    // The began and the ended event count one touch each.
    EXPECT_EQ(g_GameTouches, 2);
    button.setEnabled(false);
    UITouch disabled;
    SendTouch(game, disabled, UITouchPhaseBegan, 110, 110);
    SendTouch(game, disabled, UITouchPhaseEnded, 110, 110);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(g_GameTouches, 2);

    // A view that leaves the window while the finger is down is not called.
    button.setEnabled(true);
    UITouch gone;
    SendTouch(game, gone, UITouchPhaseBegan, 110, 110);
    // The button took this touch when it began, so its end must neither run the action nor touch a
    // view that is no longer in the window.
    button.removeFromSuperview();
    SendTouch(game, gone, UITouchPhaseEnded, 110, 110);
    EXPECT_EQ(taps, 1);
    // An event that changed no touch still reaches the game (it learns which are live).
    g_GameEvents = 0;
    game.touchesMoved({}, {});
    EXPECT_EQ(g_GameEvents, 1);
    // The handler is static and would otherwise stay set for tests that run later.
    MovraView::SetTouchHandler(nullptr);
}

TEST(NativeViews, ACancelledTouchTellsTheViewItBeganOn)
{
    // Records lifts and cancellations apart, so a cancellation reported as a lift, or the reverse,
    // shows up.
    struct Recorder : UIButton
    {
        using UIButton::UIButton;
        void touchUpInsideAt(const CGPoint&) override { ++ups; }
        void touchCancelledAt(const CGPoint& point) override { cancels.push_back(point); }
        int ups = 0;
        std::vector<CGPoint> cancels;
    };
    UIWindow window(CGRectMake(0, 0, 320, 240));
    window.makeKeyAndVisible();
    MovraView game(CGRectMake(0, 0, 320, 240));
    window.addSubview(&game);
    Recorder view(CGRectMake(100, 100, 60, 30));
    window.addSubview(&view);
    MovraView::SetTouchHandler(CountGameTouches);
    g_GameTouches = 0;

    UITouch cancelled;
    SendTouch(game, cancelled, UITouchPhaseBegan, 110, 110);
    SendTouch(game, cancelled, UITouchPhaseCancelled, 115, 112);
    ASSERT_EQ(view.cancels.size(), 1u);
    // Points arrive in the view's own coordinates: 115 - 100 = 15 across and 112 - 100 = 12 down.
    EXPECT_DOUBLE_EQ(view.cancels[0].x, 15);
    EXPECT_DOUBLE_EQ(view.cancels[0].y, 12);
    EXPECT_EQ(view.ups, 0);
    // Cancelled after it left the view: still its cancellation, in its coordinates.
    UITouch away;
    SendTouch(game, away, UITouchPhaseBegan, 110, 110);
    SendTouch(game, away, UITouchPhaseCancelled, 10, 10);
    ASSERT_EQ(view.cancels.size(), 2u);
    // 10 - 100 = -90: a point outside the view is passed on as it is, not clamped to the bounds.
    EXPECT_DOUBLE_EQ(view.cancels[1].x, -90);
    EXPECT_DOUBLE_EQ(view.cancels[1].y, -90);
    // Ended normally: no cancellation.
    UITouch lifted;
    SendTouch(game, lifted, UITouchPhaseBegan, 110, 110);
    SendTouch(game, lifted, UITouchPhaseEnded, 110, 110);
    EXPECT_EQ(view.cancels.size(), 2u);
    EXPECT_EQ(view.ups, 1);
    EXPECT_EQ(g_GameTouches, 0);
    MovraView::SetTouchHandler(nullptr);
}

// The view under the finger at the start owns the touch until it ends. Moves reach it as steps,
// the end as a point in its own coordinates with a flag for whether that point is inside.
TEST(NativeViews, TheViewATouchBeganOnHearsItsMovesAndItsEndWhereverItGoes)
{
    struct Recorder : UIView
    {
        using UIView::UIView;
        void touchMovedBy(double dx, double dy) override { moves.push_back(CGPoint{dx, dy}); }
        void touchEndedAt(const CGPoint& point, bool inside) override
        {
            ends.push_back(point);
            insides.push_back(inside);
            // Passes the end on to the base class, so that recording it does not replace what
            // UIView itself does with it.
            UIView::touchEndedAt(point, inside);
        }
        void touchUpInside() override { ++taps; }
        std::vector<CGPoint> moves;
        std::vector<CGPoint> ends;
        std::vector<bool> insides;
        int taps = 0;
    };
    UIWindow window(CGRectMake(0, 0, 320, 240));
    window.makeKeyAndVisible();
    MovraView game(CGRectMake(0, 0, 320, 240));
    window.addSubview(&game);
    // Held by pointer so that it can be destroyed in the middle of a touch further down.
    auto first = std::make_unique<Recorder>(CGRectMake(100, 100, 60, 30));
    Recorder other(CGRectMake(200, 100, 60, 30));
    window.addSubview(first.get());
    window.addSubview(&other);
    MovraView::SetTouchHandler(CountGameTouches);
    g_GameTouches = 0;

    // Dragged from the first view onto the other and lifted there: the first hears it all.
    UITouch dragged;
    SendTouch(game, dragged, UITouchPhaseBegan, 110, 110);
    SendTouch(game, dragged, UITouchPhaseMoved, 150, 112);
    SendTouch(game, dragged, UITouchPhaseMoved, 210, 115);
    SendTouch(game, dragged, UITouchPhaseEnded, 212, 116);
    ASSERT_EQ(first->moves.size(), 2u);
    // The second step runs from (150, 112) to (210, 115), which gives 60 and 3. The first was 40
    // and 2.
    EXPECT_DOUBLE_EQ(first->moves[1].x, 60);
    EXPECT_DOUBLE_EQ(first->moves[1].y, 3);
    ASSERT_EQ(first->ends.size(), 1u);
    // The lift at (212, 116) is (112, 16) for a view placed at (100, 100). 112 exceeds its width
    // of 60, so the end is outside and no tap follows, although the point lies on the other view.
    EXPECT_DOUBLE_EQ(first->ends[0].x, 112);
    EXPECT_DOUBLE_EQ(first->ends[0].y, 16);
    EXPECT_FALSE(first->insides[0]);
    EXPECT_EQ(first->taps, 0);
    EXPECT_TRUE(other.moves.empty());
    EXPECT_TRUE(other.ends.empty());
    // Lifted on it: a tap.
    UITouch tap;
    SendTouch(game, tap, UITouchPhaseBegan, 110, 110);
    SendTouch(game, tap, UITouchPhaseEnded, 111, 111);
    ASSERT_EQ(first->insides.size(), 2u);
    EXPECT_TRUE(first->insides[1]);
    EXPECT_EQ(first->taps, 1);
    // A view destroyed while the finger is down hears nothing more; the game gets no part of it.
    UITouch orphan;
    SendTouch(game, orphan, UITouchPhaseBegan, 110, 110);
    // Destroys the view while it still owns the touch. The moves that follow are over the other
    // view, which must not inherit the touch.
    first.reset();
    SendTouch(game, orphan, UITouchPhaseMoved, 215, 110);
    SendTouch(game, orphan, UITouchPhaseEnded, 215, 110);
    EXPECT_TRUE(other.ends.empty());
    EXPECT_EQ(g_GameTouches, 0);
    MovraView::SetTouchHandler(nullptr);
}

TEST(NativeViews, WebViewReadsDataFilesAndKeepsItsHistory)
{
    const std::filesystem::path bundle = TestProcessTempDir() / "webview-bundle";
    std::filesystem::create_directories(bundle / "Data/Raw/web");
    // The spaces around this title and the capital tag in the next file check that titles are
    // trimmed and that the tag is found in either case.
    std::ofstream(bundle / "Data/Raw/web/a.html") << "<html><head><title> First </title></head></html>";
    std::ofstream(bundle / "Data/Raw/web/b.html") << "<html><head><TITLE>Second</TITLE></head></html>";
    // The file really exists, so a refusal to load it is due to where it lies and not to its
    // absence.
    std::ofstream(bundle / "secret.txt") << "outside";
    // The root is the Data folder itself, and the relative URLs below name it as their first part.
    UIWebView::setFileRoot((bundle / "Data").string());
    WebLoadRecorder delegate;
    UIWebView view;
    view.setDelegate(&delegate);
    auto load = [&](const std::string& url) {
        NSURLRequest request;
        request.url = url;
        view.loadRequest(request);
    };
    load("file:Data/Raw/web/a.html");
    // The path is absolute and brings its own leading slash, so the URL has three slashes in a
    // row.
    load("file://" + (bundle / "Data/Raw/web/b.html").string());
    EXPECT_EQ(delegate.finished, (std::vector<std::string>{"First", "Second"}));
    EXPECT_TRUE(view.canGoBack());
    view.goBack();
    EXPECT_EQ(view.title(), "First");
    EXPECT_FALSE(view.canGoBack());
    EXPECT_TRUE(view.canGoForward());
    // A new page drops the forward entries.
    load("file:Data/Raw/web/b.html");
    EXPECT_FALSE(view.canGoForward());
    // Going back to the first page and loading b.html again replaces the old second entry, so
    // there are two entries and not three.
    EXPECT_EQ(view.historySize(), 2u);
    // Each URL fails for its own reason, and the failures are checked by index in this order. The
    // second one starts inside Data but leaves it through "..", so the check has to be made on the
    // resolved path.
    for (const std::string url : {"file:secret.txt", "file:Data/../secret.txt", "file:Data/Raw/web/none.html",
                                  "mailto:someone", "not a url", "https://host:8443:/path"})
        load(url);
    ASSERT_EQ(delegate.failed.size(), 6u);
    EXPECT_EQ(delegate.failed[0], "The file lies outside the data folder.");
    EXPECT_EQ(delegate.failed[1], "The file lies outside the data folder.");
    EXPECT_EQ(delegate.failed[2], "The file does not exist.");
    EXPECT_EQ(delegate.failed[3], "unsupported URL: it is not an absolute http or https URL");
    EXPECT_EQ(delegate.failed[4], "unsupported URL: it is not an absolute http or https URL");
    // Not a host "host:8443" on port 443 (nor its cookie jar) while libcurl connects to 8443.
    EXPECT_EQ(delegate.failed[5], "unsupported URL: its host holds a colon outside brackets");
    // A failed load leaves the title of the last good page in place.
    EXPECT_EQ(view.title(), "Second");
    // An ampersand in the source becomes &amp;, but those the escaping itself adds are not escaped
    // again: "<" gives &lt; and not &amp;lt;.
    EXPECT_EQ(HtmlEscape("<b>\"a\" & 'b'</b>"), "&lt;b&gt;&quot;a&quot; &amp; &#39;b&#39;&lt;/b&gt;");
    // The file root is static, so the test does not leave its temporary folder behind for later
    // ones.
    UIWebView::setFileRoot("");
}
