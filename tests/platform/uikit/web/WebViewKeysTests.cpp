// Keys into a page drawn by the browser engine: a tap on the page's text field gives the web
// view the keyboard, typed text, deletes and a return reach the field through the engine's
// key events, and the page reads its value back over the bridge.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebEngine.h"

namespace
{
// Delivers the engine's reports until the condition holds; fails at the caller's line after
// two minutes rather than holding the suite.
bool PumpKeysUntil(const std::function<bool()>& done, const char* whereFile = __builtin_FILE(),
               int whereLine = __builtin_LINE())
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            ADD_FAILURE_AT(whereFile, whereLine) << "the wait did not end within two minutes";
            return false;
        }
        WebEngine::WaitForEngineEventUntil(deadline);
        WebEngine::DeliverEngineEvents();
    }
    return true;
}

// A name field at the top left; its form's submission (a return in the field) sends the value
// over the bridge, and each key the page hears is counted.
const char* const kFormPage = R"HTML(<html><body style="margin:0">
<form id="form"><input id="name" style="position:absolute;left:0;top:0;width:150px;height:40px"></form>
<script>
var keys = 0;
document.getElementById('name').addEventListener('keydown', function() { keys++; });
document.getElementById('form').addEventListener('submit', function(e) {
  e.preventDefault();
  MovraBridge.callHandler('typed', {value: document.getElementById('name').value, keys: keys});
});
</script></body></html>)HTML";

class WebViewKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(WebEngine::Open(&why)) << "the browser engine does not run here: " << why;
        UIScreen::SetMainScreenSize(320, 240);
        window.makeKeyAndVisible();
        window.addSubview(&view);
        ASSERT_TRUE(view.attachEngine());
        view.registerPageHandler("typed", [this](const std::string& data, const std::string&, UIWebView::PageReply) {
            typed.push_back(data);
        });
        view.loadHTMLString(kFormPage, "");
        PumpKeysUntil([&] { return view.pageDrawn(); });
    }
    void TearDown() override
    {
        view.removeFromSuperview();
        WebEngine::DeliverEngineEvents();
    }

    void Tap(double x, double y)
    {
        view.touchBeganAt(CGPoint{x, y});
        view.touchUpInsideAt(CGPoint{x, y});
    }

    UIWindow window{CGRectMake(0, 0, 320, 240)};
    UIWebView view{CGRectMake(0, 0, 160, 120)};
    std::vector<std::string> typed;
};

TEST_F(WebViewKeysTest, TypedTextDeletesAndReturnReachThePagesField)
{
    EXPECT_EQ(UIWebView::editingView(), nullptr);
    Tap(20, 20);
    PumpKeysUntil([&] { return view.pageEditing(); });
    EXPECT_EQ(UIWebView::editingView(), &view);

    // Code points beyond ASCII are keys of their own.
    view.insertText("Zo\xC3\xAB harboux");
    view.deleteBackward();
    view.insertText("r");
    view.returnKey();
    PumpKeysUntil([&] { return !typed.empty(); });
    // Eleven characters, a delete, one more and the return: a key each.
    EXPECT_EQ(typed, (std::vector<std::string>{"{\"value\":\"Zo\xC3\xAB harbour\",\"keys\":14}"}));
}

TEST_F(WebViewKeysTest, TheKeyboardGoesWithTheFocusAndTheView)
{
    // Keys with no field focused reach nothing.
    view.insertText("lost");
    Tap(20, 20);
    PumpKeysUntil([&] { return view.pageEditing(); });

    // A tap on the page outside the field takes the focus, and the keyboard, away.
    Tap(80, 100);
    PumpKeysUntil([&] { return !view.pageEditing(); });
    EXPECT_EQ(UIWebView::editingView(), nullptr);
    view.insertText("ignored");

    Tap(20, 20);
    PumpKeysUntil([&] { return view.pageEditing(); });
    // Hidden, the view keeps its page's focus but not the keyboard.
    view.setHidden(true);
    EXPECT_EQ(UIWebView::editingView(), nullptr);
    view.setHidden(false);
    EXPECT_EQ(UIWebView::editingView(), &view);

    view.insertText("kept");
    view.returnKey();
    PumpKeysUntil([&] { return !typed.empty(); });
    EXPECT_EQ(typed, (std::vector<std::string>{"{\"value\":\"kept\",\"keys\":5}"}));

    // A new document starts without the focus.
    view.loadHTMLString(kFormPage, "");
    PumpKeysUntil([&] { return view.pageDrawn() && !view.pageEditing(); });
    EXPECT_EQ(UIWebView::editingView(), nullptr);
}
} // namespace
