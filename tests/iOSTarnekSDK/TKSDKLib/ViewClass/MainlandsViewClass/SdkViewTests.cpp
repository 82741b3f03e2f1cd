// The SDK's base view, alerts, busy indicator and background, on the headless view tree with
// the animations under a fake clock.
#include <gtest/gtest.h>

#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKView.h"
#include "tests/iOSTarnekSDK/TKSDKLib/SdkBundleFixture.h"

using namespace TKSDKLib;
using namespace SdkViewsTest;

namespace
{
// SdkInterface, SdkAlertBox and SdkAnimator keep their state in one place for the whole process,
// so the fixture clears it around each test. The tests share one root view of 568 by 320 and drive
// the animations by moving the fake clock.
class SdkViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MakeBundle(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The reset comes before the window rectangle and the root view are set, so that it cannot
        // undo what this test installs.
        SdkInterface::Reset();
        SdkInterface::setWinRect(CGRectMake(0, 0, 568, 320));
        root = TKSDKLib::SdkViews::Make<BgView>(CGRectMake(0, 0, 568, 320));
        SdkInterface::setRootView(root);
        SdkAlertBox::ClearShown();
        SdkAnimator::instance().ClearStarted();
    }
    void TearDown() override
    {
        // Presses the topmost alert until none is left, so that an alert left open by a test does
        // not reach the next one.
        while (SdkAlertBox::PressTopmost(0))
        {
        }
        TKSDKLib::SdkViews::Discard(root);
        SdkInterface::Reset();
        DrainMainQueue();
    }
    BgView* root = nullptr;
    FakeClock clock;
};

TEST_F(SdkViews, APanelSlidesInFromItsOffsetWhileFadingAndBackOutOnClose)
{
    struct Case
    {
        int dx, dy;
    };
    // One case for each direction and one without an offset. With {200, 0} the panel starts at x
    // 334, passes 234 halfway and rests at 134.
    for (const Case c : {Case{200, 0}, Case{0, 200}, Case{0, -200}, Case{-200, 0}, Case{0, 0}})
    {
        clock.At(0);
        TKView* view = TKView::Open("PanelView", c.dx, c.dy, nullptr);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->superview(), root);
        EXPECT_EQ(view->frame().size.width, 568);
        UIView* panel = view->content();
        // Centred: (568 - 300) / 2 = 134, (320 - 200) / 2 = 60.
        EXPECT_EQ(panel->frame().origin.x, 134 + c.dx);
        EXPECT_EQ(panel->frame().origin.y, 60 + c.dy);
        EXPECT_EQ(panel->alpha(), 0.0);
        // The animation takes 0.5 s and runs evenly, so at 0.25 half the offset is left and the
        // alpha is half way to 1.
        clock.At(0.25);
        EXPECT_DOUBLE_EQ(panel->frame().origin.x, 134 + c.dx / 2.0);
        EXPECT_DOUBLE_EQ(panel->frame().origin.y, 60 + c.dy / 2.0);
        EXPECT_DOUBLE_EQ(panel->alpha(), 0.5);
        clock.At(0.5);
        EXPECT_EQ(panel->frame().origin.x, 134);
        EXPECT_EQ(panel->alpha(), 1.0);
        // originFrame holds the resting place, whatever offset the panel came from: 60 also for dy
        // = 200.
        EXPECT_EQ(view->originFrame().origin.y, 60);
        // Closing runs the same way backwards from 0.5 to 1.0. The view stays under the root until
        // the animation has ended, which is why it is still found there at 0.75.
        view->onBackClick();
        clock.At(0.75);
        EXPECT_DOUBLE_EQ(panel->frame().origin.x, 134 + c.dx / 2.0);
        EXPECT_DOUBLE_EQ(panel->alpha(), 0.5);
        EXPECT_EQ(view->superview(), root);
        clock.At(1.0);
        EXPECT_EQ(view->superview(), nullptr);
        EXPECT_FALSE(TKSDKLib::SdkViews::IsAlive(view));
        // Work queued by this case runs now, not in the middle of the next case.
        DrainMainQueue();
    }
}

TEST_F(SdkViews, AViewOpenedFromAnotherLiesAboveItAndTheBackButtonClosesOnlyIt)
{
    clock.At(0);
    TKView* first = TKView::Open("EntryView", 0, 0, nullptr);
    // The first view is passed as the upper level, yet the second becomes its sibling under the
    // root, not its child. The later subview lies on top.
    TKView* second = TKView::Open("MainView", 200, 0, first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->upLevelView(), first);
    ASSERT_EQ(root->subviews().size(), 2u);
    EXPECT_EQ(root->subviews()[1], second);
    // The layout's back button runs onBackClick.
    UIButton* back = nullptr;
    // The cast relies on the class name matching exactly. If a layout had several buttons, the
    // last one would be taken.
    for (UIView* v : second->content()->subviews())
        if (std::string(v->className()) == "UIButton")
            back = static_cast<UIButton*>(v);
    ASSERT_NE(back, nullptr);
    back->sendAction();
    // The button is pressed at time 0, when the opening animation has only just begun. By 0.5 the
    // closing has finished and the first view is untouched.
    clock.At(0.5);
    EXPECT_EQ(root->subviews().size(), 1u);
    EXPECT_EQ(root->subviews()[0], first);
}

TEST_F(SdkViews, InitMeRoundsPlainSubviewsAndFindsTheFieldsOfPlainContainers)
{
    // Load gives a view that was not opened under the root, so no closing animation ends it and
    // the test discards it itself.
    TKView* view = TKView::Load("PanelView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->width(), 300);
    EXPECT_EQ(view->height(), 200);
    EXPECT_EQ(view->content()->cornerRadius(), 4.0);
    // The panel has a radius of 4 and its direct subviews 2.5, except image views, which keep
    // square corners.
    for (UIView* v : view->content()->subviews())
        EXPECT_EQ(v->cornerRadius(), std::string(v->className()) == "UIImageView" ? 0.0 : 2.5) << v->className();
    ASSERT_EQ(view->textfieldArray().size(), 1u);
    EXPECT_EQ(view->textfieldArray()[0]->delegate(), view);
    EXPECT_EQ(view->textfieldArray()[0]->placeholder(), "alert_message");  // no text: the key
    // A field straight in the panel (no plain container) is not one of them.
    std::string error;
    auto bare = ParseSdkLayout("Bare", "{\"content\": {\"frame\": [0,0,100,100], \"subviews\": [{\"type\": \"UITextField\"}]}}",
                               error);
    ASSERT_TRUE(bare) << error;
    TKView* plain = TKSDKLib::SdkViews::Make<TKView>();
    // The content has to be set before initMe, which walks through the content's subviews to find
    // the fields.
    plain->setContent(bare->content);
    plain->initMe();
    EXPECT_TRUE(plain->textfieldArray().empty());
    // A platform field that is not the SDK's own cannot take the view as delegate: left out.
    TKView* foreign = TKSDKLib::SdkViews::Make<TKView>();
    UIView* panel = TKSDKLib::SdkViews::Make<UIView>(CGRectMake(0, 0, 100, 100));
    // The box puts the field at the depth where initMe does look, so its type is the one reason
    // left for leaving it out.
    UIView* box = TKSDKLib::SdkViews::Make<UIView>(CGRectMake(0, 0, 100, 30));
    box->addSubview(TKSDKLib::SdkViews::Make<UITextField>(CGRectMake(0, 0, 100, 30)));
    panel->addSubview(box);
    foreign->setContent(panel);
    foreign->initMe();
    EXPECT_TRUE(foreign->textfieldArray().empty());
    TKSDKLib::SdkViews::Discard(view);
    TKSDKLib::SdkViews::Discard(plain);
    TKSDKLib::SdkViews::Discard(foreign);
}

TEST_F(SdkViews, CentreAndKeyboardArithmetic)
{
    // The offset is a whole number cut towards zero: (375 - 300) / 2 = 37.5 gives 37.
    EXPECT_EQ(TKView::CentreFor(CGRectMake(0, 0, 375, 667), 300, 200).x, 37);
    EXPECT_EQ(TKView::CentreFor(CGRectMake(0, 0, 100, 100), 301, 100).x, -100);  // -201 / 2 towards zero
    // A height of 736 gives half, 368, but 1400 gives 640 where half would be 700.
    EXPECT_EQ(TKView::KeyboardHeightFor(1400), 640.0f);
    EXPECT_EQ(TKView::KeyboardHeightFor(736), 368.0f);
    // Screen 320 high, panel 200: top 60, keyboard 160, limit 320 - 60 - 160 - 16 = 84.
    struct Case
    {
        float bottom, shift;
    };
    // A bottom up to the limit of 84 leaves the panel where it is. Beyond it the shift is the
    // overlap plus 2: 94 - 84 + 2 = 12, 85 - 84 + 2 = 3.
    for (const Case c : {Case{80, 0}, Case{84, 0}, Case{94, 12}, Case{85, 3}})
        EXPECT_EQ(TKView::KeyboardShift(320, 200, 160, c.bottom), c.shift) << c.bottom;
    // A limit that is not positive moves the panel whenever the shift is positive.
    EXPECT_EQ(TKView::KeyboardShift(100, 100, 90, 5), 13.0f);
    // With a panel as high as the screen the top is 0 and the limit 100 - 0 - 90 - 16 = -6. A
    // bottom of 5 gives 5 + 6 + 2 = 13, while -10 gives -10 + 6 + 2 = -2, which is not positive,
    // so the panel stays.
    EXPECT_EQ(TKView::KeyboardShift(100, 100, 90, -10), 0.0f);
}

TEST_F(SdkViews, ATextFieldUnderTheKeyboardMovesThePanelUpAndBack)
{
    clock.At(0);
    TKView* view = TKView::Open("PanelView", 0, 0, nullptr);
    // The opening has to finish first, so that the panel rests at 60 before the keyboard moves it.
    clock.At(0.5);
    SdkTextField* field = view->textfieldArray().at(0);
    // Container bottom 60 + 34 = 94 on a 320 screen: 10 below the limit of 84, shift 12.
    field->becomeFirstResponder();
    // Halfway through the 0.5 s move the panel has risen 6 of its 12 points, from 60 to 54.
    clock.At(0.75);
    EXPECT_EQ(view->content()->frame().origin.y, 54);
    clock.At(1.0);
    EXPECT_EQ(view->content()->frame().origin.y, 48);
    // The return key makes the field give up the keyboard, and that starts the move back to 60.
    EXPECT_TRUE(view->textFieldShouldReturn(field));
    EXPECT_FALSE(field->isFirstResponder());
    clock.At(1.5);
    EXPECT_EQ(view->content()->frame().origin.y, 60);
    // The names stand in the order the animations started. SetUp cleared the list, so it holds
    // what this test started.
    const std::vector<std::string> expected = {"show", "changeContentHeight", "resetFrameHeight"};
    EXPECT_EQ(SdkAnimator::instance().Started(), expected);
}

TEST_F(SdkViews, TheIndicatorBoxIsCentredAndOnlyItsSpinnerFollowsTheAnimation)
{
    auto* indicator = TKSDKLib::SdkViews::Make<TKIndicator>(CGRectMake(0, 0, 568, 320));
    root->addSubview(indicator);
    indicator->setHidden(true);
    SdkInterface::setIndicator(indicator);
    // The box is 98 wide and centred: (568 - 98) / 2 = 235. The y of 111 fits a height of 98 in
    // the same way: (320 - 98) / 2.
    EXPECT_EQ(indicator->box()->frame().origin.x, 235);
    EXPECT_EQ(indicator->box()->frame().origin.y, 111);
    EXPECT_EQ(indicator->box()->frame().size.width, 98);
    EXPECT_EQ(indicator->box()->cornerRadius(), 10.0);
    EXPECT_TRUE(indicator->mIndicator()->isHidden());
    ASSERT_EQ(indicator->box()->subviews().size(), 2u);
    auto* label = dynamic_cast<UILabel*>(indicator->box()->subviews()[1]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->frame().origin.x, 12);
    EXPECT_EQ(label->frame().origin.y, 67);
    EXPECT_EQ(label->fontSize(), 12.0);
    EXPECT_EQ(label->textColor().r, 1.0f);
    // The panel is opened after the indicator was added and so covers it. Showing the indicator
    // therefore has to bring it to the front as well as unhide it.
    TKView* above = TKView::Open("PanelView", 0, 0, nullptr);
    TKAlertView::showIndicator();
    EXPECT_FALSE(indicator->isHidden());
    EXPECT_FALSE(indicator->mIndicator()->isHidden());
    EXPECT_EQ(root->subviews().back(), indicator);  // brought to the front
    EXPECT_NE(root->subviews().back(), above);
    TKAlertView::hideIndicator();
    EXPECT_TRUE(indicator->isHidden());
    EXPECT_TRUE(indicator->mIndicator()->isHidden());
    // The box keeps its own visible state. Hiding the whole indicator is enough to take it off the
    // screen.
    EXPECT_FALSE(indicator->box()->isHidden());
    // Without an indicator both do nothing.
    SdkInterface::setIndicator(nullptr);
    // Passing here means that both calls return without an indicator to work on.
    TKAlertView::showIndicator();
    TKAlertView::hideIndicator();
}

TEST_F(SdkViews, AlertTextsByErrorCode)
{
    struct Case
    {
        const char* message;
        int code;
        const char* shown;
    };
    // A code that has a text replaces the caller's message, as 10004 and -9999 do. 10025, 12345
    // and 0 have none, so the message is shown as it was passed.
    const Case cases[] = {
        {"x", 10004, "Token gone"}, {"x", 10025, "x"}, {"", 12345, ""}, {"x", -9999, "No network"},
        {"x", 0, "x"},
        // A code with a key but no text in this table shows the key.
        {"x", 10072, "account_forbid_login"},
    };
    for (const Case& c : cases)
    {
        // Clears the record of shown alerts, so that the size of 1 below counts this case alone.
        SdkAlertBox::ClearShown();
        TKAlertView::showAlertView(c.message, c.code);
        ASSERT_EQ(SdkAlertBox::Shown().size(), 1u);
        EXPECT_EQ(SdkAlertBox::Shown()[0].title, "Title") << c.code;
        EXPECT_EQ(SdkAlertBox::Shown()[0].message, c.shown) << c.code;
        EXPECT_EQ(SdkAlertBox::Shown()[0].cancel, "") << c.code;
        EXPECT_EQ(SdkAlertBox::Shown()[0].others, std::vector<std::string>{"OK"}) << c.code;
        // The alert is dismissed before the next case opens its own. The result also tells that
        // there was one to press.
        EXPECT_TRUE(SdkAlertBox::PressTopmost(1));
    }
    EXPECT_STREQ(TKAlertView::ErrorKey(10143), "not_tarnek_account_charge_error");
    // 10025 and 0 are in the table above too: having no key is what lets the caller's message
    // through there.
    for (int none : {10025, 10029, 10046, 10064, 10073, 10098, 10113, 10135, 0, 1})
        EXPECT_STREQ(TKAlertView::ErrorKey(none), "") << none;
}

TEST_F(SdkViews, TheBackgroundTakesTouchesThatNoSdkViewTakes)
{
    UIWindow window(CGRectMake(0, 0, 568, 320));
    UIView game(CGRectMake(0, 0, 568, 320));
    // The game view goes in first and so lies under the root. A hit test asks the front subview
    // before those behind it.
    window.addSubview(&game);
    window.addSubview(root);
    TKView* view = TKView::Open("PanelView", 0, 0, nullptr);
    clock.At(0.5);
    // Outside the panel the view's transparent cover or the background takes it.
    UIView* outside = window.hitTest(CGPoint{5, 5});
    EXPECT_TRUE(outside == root || outside == view);
    // A point 20 right of and 160 below the panel's corner at (134, 60), which falls on a button
    // of the layout.
    UIView* inPanel = window.hitTest(CGPoint{134 + 20, 60 + 160});
    EXPECT_NE(inPanel, root);
    EXPECT_NE(inPanel, &game);
    EXPECT_EQ(std::string(inPanel->className()), "UIButton");
    // With the root gone the same point reaches the game. The root also has to leave the window
    // here, because the window lives on the stack and ends before TearDown discards the root.
    root->removeFromSuperview();
    EXPECT_EQ(window.hitTest(CGPoint{5, 5}), &game);
}

TEST(SdkTexts, StringTablesParseTheirEscapesAndSkipBrokenLines)
{
    // Covers both kinds of comment, a pair without spaces, escapes, a line that is no pair and a
    // key given twice. "c" lacks its semicolon and is dropped without taking "d" along, and the
    // first "a" wins.
    auto table = ParseStringTable("/* c */\n\"a\" = \"1\";\n// line\n\"b\"=\"two \\\"q\\\"\\n\";\nbroken line\n"
                                  "\"c\" = \"3\"\n\"d\" = \"4\";\n\"a\" = \"again\";");
    EXPECT_EQ(table["a"], "1");
    EXPECT_EQ(table["b"], "two \"q\"\n");
    // Counted instead of read, since reading a missing key with [] would insert it.
    EXPECT_EQ(table.count("c"), 0u);
    EXPECT_EQ(table["d"], "4");
    MakeBundle("texts");
    // SdkText looks in the bundle just made. A key it does not find comes back unchanged, so a
    // missing text is visible as its key.
    EXPECT_EQ(SdkText("quoted"), "a \"b\"\n");
    EXPECT_EQ(SdkText("not_there"), "not_there");
}

TEST(SdkLayouts, MalformedLayoutsAreRefusedWithAReason)
{
    // Each entry breaks one rule: no object at the top, content that is no object, a frame of two
    // numbers, an unknown type, a bad frame in a nested view, subviews that are no list, a text
    // that is no string.
    for (const char* bad : {"", "[]", "{\"content\": 5}", "{\"content\": {\"frame\": [1, 2]}}",
                            "{\"content\": {\"type\": \"UISlider\"}}",
                            "{\"content\": {\"subviews\": [{\"frame\": \"x\"}]}}",
                            "{\"content\": {\"subviews\": 7}}", "{\"content\": {\"type\": \"UILabel\", \"text\": 3}}"})
    {
        std::string error;
        EXPECT_FALSE(ParseSdkLayout("Bad", bad, error)) << bad;
        // The reason names the layout it was given, so that a failure can be traced to its file.
        EXPECT_NE(error.find("Bad"), std::string::npos) << bad;
    }
    MakeBundle("layouts");
    // A layout that does not exist gives null instead of an empty view, so callers have to check
    // the result.
    EXPECT_EQ(TKView::Load("NoSuchView"), nullptr);
}
} // namespace
