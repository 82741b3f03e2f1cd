/*
 * Drives the on-screen keyboard through the MovraKeyboard functions and KeyboardDelegate on a view
 * of 320 by 568, and checks focus, text, state and covered area. A request counts as active at
 * once, but its views appear only on the next pass of the main run loop, which the Show helper
 * performs. The delegate, the main view and the density query are global, so the fixture sets them
 * up and clears them around each test. Expected positions are counted up from the view's bottom:
 * 216 for the keyboard, then the height of the edit view when it is shown.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/uikit/Keyboard.h"
#include "platform/uikit/MovraView.h"
#include "platform/uikit/RunLoop.h"

namespace
{
float g_DPI = 163.0f;

class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainMovraView(&view);
        g_DPI = 163.0f;
        // The lambda reads g_DPI at each call, so a test can change the density after the set-up.
        KeyboardDelegate::SetScreenDPIQuery([] { return g_DPI; });
    }
    void TearDown() override
    {
        // The delegate goes first, while the view is still registered and alive. Destroying it
        // also lets the next test start without an instance.
        KeyboardDelegate::Destroy();
        KeyboardDelegate::SetScreenDPIQuery(nullptr);
        SetMainMovraView(nullptr);
    }
    // The request's views go up on the next pass of the main run loop.
    void Show(int type, bool multiline, const char* text)
    {
        // A failed assertion returns from Show only; the run loop pass is skipped, but the calling
        // test continues.
        ASSERT_TRUE(MovraKeyboard_Show(type, true, multiline, false, false, text, "name"));
        RunLoop::Main().RunOnce();
    }
    KeyboardDelegate& Keyboard() { return KeyboardDelegate::Instance(); }
    std::string Text()
    {
        std::string text;
        MovraKeyboard_GetText(text);
        return text;
    }

    MovraView view{CGRectMake(0, 0, 320, 568)};
};
}

TEST_F(KeyboardTest, RequestIsActiveBeforeTheKeyboardShows)
{
    EXPECT_FALSE(MovraKeyboard_IsActive());
    ASSERT_TRUE(MovraKeyboard_Show(0, true, false, false, false, nullptr, ""));
    EXPECT_TRUE(MovraKeyboard_IsActive());
    EXPECT_FALSE(MovraKeyboard_IsDone());
    // Nothing covers the view until the run loop has put the keyboard up, although the request is
    // already active.
    EXPECT_TRUE(CGRectIsEmpty(MovraKeyboard_GetArea()));
    RunLoop::Main().RunOnce();
    EXPECT_TRUE(Keyboard().textField().isFirstResponder());
    const CGRect area = Keyboard().queryArea();
    // The keyboard plus the field's toolbar just above it.
    EXPECT_DOUBLE_EQ(area.origin.y, 568.0 - 216.0 - 48.0);
    // The area starts at 304 and is 264 high, so it ends exactly at the view's bottom, 568.
    EXPECT_DOUBLE_EQ(area.size.height, 216.0 + 48.0);
    EXPECT_DOUBLE_EQ(Keyboard().textField().frame().size.width, 320.0 - 154.0);
}

TEST_F(KeyboardTest, EndingsAndTheText)
{
    const struct
    {
        const char* ending;
        bool multiline;
        bool canceled;
        // The "!" typed after "Ann" survives each ending except cancel, which brings back the text
        // the request started with.
        const char* text;
    } cases[] = {{"return", false, false, "Ann!"}, {"done", false, false, "Ann!"}, {"done", true, false, "Ann!"},
                 {"cancel", false, true, "Ann"}, {"cancel", true, true, "Ann"}, {"hide", false, false, "Ann!"}};
    for (const auto& c : cases)
    {
        Show(0, c.multiline, "Ann");
        Keyboard().typeText("!");
        const std::string ending = c.ending;
        if (ending == "return")
            EXPECT_TRUE(Keyboard().textFieldShouldReturn());
        else if (ending == "done")
            Keyboard().textInputDone();
        else if (ending == "cancel")
            Keyboard().textInputCancel();
        else
            MovraKeyboard_Hide();
        EXPECT_TRUE(MovraKeyboard_IsDone()) << c.ending;
        EXPECT_EQ(MovraKeyboard_WasCanceled(), c.canceled) << c.ending;
        EXPECT_FALSE(MovraKeyboard_IsActive()) << c.ending;
        EXPECT_EQ(Text(), c.text) << c.ending;
        EXPECT_TRUE(CGRectIsEmpty(MovraKeyboard_GetArea()));
    }
    // A null starting text counts as empty, so cancelling gives an empty string.
    Show(0, false, nullptr);
    Keyboard().textInputCancel();
    EXPECT_EQ(Text(), "");
}

TEST_F(KeyboardTest, FrameBelowTheViewIsASystemHide)
{
    Show(0, false, "x");
    // A frame that starts at 568, the view's height, overlaps nothing, so the area is empty
    // although the request goes on.
    Keyboard().keyboardDidChangeFrame(CGRectMake(0, 568, 320, 216));
    EXPECT_TRUE(CGRectIsEmpty(Keyboard().queryArea()));
    EXPECT_TRUE(MovraKeyboard_IsActive());  // the field still has the focus
    // This frame reaches from 300 to 568, and the toolbar on top of it moves the start of the area
    // to 252.
    Keyboard().keyboardDidChangeFrame(CGRectMake(0, 300, 320, 268));
    EXPECT_DOUBLE_EQ(Keyboard().queryArea().origin.y, 300.0 - 48.0);
}

TEST_F(KeyboardTest, HiddenInputDependsOnTheKeyboardType)
{
    // The wish to hide the input is set once and outlives both requests below; the type of each
    // request decides whether it applies.
    MovraKeyboard_SetInputHidden(true);
    Show(4, false, "");  // number pad keeps its field
    EXPECT_FALSE(Keyboard().inputHidden());
    EXPECT_FALSE(Keyboard().fieldToolbar().isHidden());
    EXPECT_EQ(Keyboard().textField().returnKeyType, 0);
    Show(0, false, "");
    EXPECT_TRUE(Keyboard().inputHidden());
    EXPECT_TRUE(Keyboard().fieldToolbar().isHidden());
    EXPECT_EQ(Keyboard().textField().returnKeyType, 9);
    // A hidden toolbar is not counted, so the area starts at 352 and not at 304.
    EXPECT_DOUBLE_EQ(Keyboard().queryArea().origin.y, 568.0 - 216.0);
    // Takes effect on the keyboard already shown, without another run loop pass.
    MovraKeyboard_SetInputHidden(false);
    EXPECT_FALSE(Keyboard().fieldToolbar().isHidden());
}

TEST_F(KeyboardTest, MultilineEditorHeightFollowsTheDensity)
{
    for (const auto& c : {std::pair<float, double>{326.0f, 75.0}, {163.0f, 100.0}})
    {
        // The density has to be set before Show, which lays out the editor. At 326 it is 75 high
        // and starts at 277; at 163 it is 100 high and starts at 252.
        g_DPI = c.first;
        Show(0, true, "");
        EXPECT_DOUBLE_EQ(Keyboard().textView().frame().size.height, c.second);
        EXPECT_DOUBLE_EQ(Keyboard().textView().frame().origin.y, 568.0 - 216.0 - c.second);
    }
}

TEST_F(KeyboardTest, RefusalsAndSingleInstance)
{
    // The types 8 and -1 are refused before a delegate is created, which is why none exists
    // afterwards.
    EXPECT_FALSE(MovraKeyboard_Show(8, true, false, false, false, "", ""));
    EXPECT_FALSE(MovraKeyboard_Show(-1, true, false, false, false, "", ""));
    EXPECT_FALSE(KeyboardDelegate::Exists());
    KeyboardDelegate::Initialize();
    EXPECT_THROW(KeyboardDelegate::Initialize(), std::logic_error);
}

TEST_F(KeyboardTest, RotationTakesTheViewsDownAndBack)
{
    for (bool multiline : {false, true})
    {
        SCOPED_TRACE(multiline ? "multi-line" : "single line");
        Show(0, multiline, "");
        const CGRect before = MovraKeyboard_GetArea();
        KeyboardDelegate::StartReorientation();
        // Both views are checked, because which of them had the focus depends on the pass.
        EXPECT_FALSE(Keyboard().textField().isFirstResponder() || Keyboard().textView().isFirstResponder());
        KeyboardDelegate::FinishReorientation();
        EXPECT_TRUE(multiline ? Keyboard().textView().isFirstResponder() : Keyboard().textField().isFirstResponder());
        EXPECT_TRUE(MovraKeyboard_IsActive());
        // The edit view is shown again and counted in the area, as before the rotation.
        const CGRect after = MovraKeyboard_GetArea();
        EXPECT_DOUBLE_EQ(after.size.height, before.size.height);
        EXPECT_DOUBLE_EQ(after.origin.y, before.origin.y);
        // Ends the request, so the next pass starts from a fresh one.
        MovraKeyboard_Hide();
    }
}
