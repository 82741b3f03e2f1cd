// Text fields, tables, alerts, toasts, timers and recorded animations, driven through the
// main view's touch delivery the way the player's fingers reach them, on a clock the tests
// move by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/MovraView.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewAnimation.h"

namespace
{
int g_ControlTouchesOfGame = 0;

void CountControlTouchesOfGame(const std::vector<UITouch*>& changed, const std::vector<UITouch*>&)
{
    g_ControlTouchesOfGame += static_cast<int>(changed.size());
}

class ViewControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = 100.0;
        SetViewClock([] { return s_Now; });
        window.makeKeyAndVisible();
        window.addSubview(&game);
        SetMainMovraView(&game);
        MovraView::SetTouchHandler(&CountControlTouchesOfGame);
        g_ControlTouchesOfGame = 0;
    }
    void TearDown() override
    {
        while (UIAlertView* alert = UIAlertView::Topmost())
            alert->dismissWithClickedButtonIndex(0);
        if (UIToast* toast = UIToast::Current())
            UIViewKeeper::Discard(toast);
        UIViewKeeper::FlushDiscarded();
        UIViewAnimation::finishAll();
        NSTimer::InvalidateAll();
        MovraView::SetTouchHandler(nullptr);
        SetMainMovraView(nullptr);
        SetViewClock(nullptr);
    }
    // Moves the clock and advances timers and animations as a display-link tick does.
    void Tick(double seconds)
    {
        s_Now += seconds;
        AdvanceViewTimers();
    }
    // A finger down and up at window points (moving between them when they differ).
    void Tap(double x, double y, double toX = -1, double toY = -1)
    {
        UITouch touch;
        touch.view = &game;
        touch.location = CGPoint{x, y};
        std::vector<UITouch*> one{&touch};
        touch.phase = UITouchPhaseBegan;
        game.touchesBegan(one, one);
        if (toX >= 0)
        {
            for (int step = 1; step <= 4; ++step)
            {
                touch.previousLocation = touch.location;
                touch.location = CGPoint{x + (toX - x) * step / 4, y + (toY - y) * step / 4};
                touch.phase = UITouchPhaseMoved;
                game.touchesMoved(one, one);
            }
        }
        touch.phase = UITouchPhaseEnded;
        game.touchesEnded(one, one);
    }

    static double s_Now;
    UIWindow window{CGRectMake(0, 0, 1136, 640), &UIScreen::mainScreen()};
    MovraView game{CGRectMake(0, 0, 1136, 640)};
};
double ViewControls::s_Now = 0.0;

TEST_F(ViewControls, OneTextFieldHasTheFocusAndEditsByCodePoints)
{
    UITextField account(CGRectMake(10, 10, 200, 40));
    UITextField password(CGRectMake(10, 60, 200, 40));
    window.addSubview(&account);
    window.addSubview(&password);
    std::vector<std::string> heard;
    account.onBeginEditing = [&](UITextField&) { heard.push_back("account begins"); };
    account.onEndEditing = [&](UITextField&) { heard.push_back("account ends"); };
    account.onChanged = [&](UITextField& f) { heard.push_back("account is " + f.text()); };

    Tap(20, 20);
    EXPECT_EQ(UITextField::focused(), &account);
    Tap(20, 70);
    EXPECT_EQ(UITextField::focused(), &password);
    EXPECT_EQ(heard, (std::vector<std::string>{"account begins", "account ends"}));
    // The field took the taps: the game saw none.
    EXPECT_EQ(g_ControlTouchesOfGame, 0);

    account.becomeFirstResponder();
    account.setMaxLength(4);
    account.insertText("Zo\xC3\xAB");
    account.insertText("ey!");
    EXPECT_EQ(account.text(), "Zo\xC3\xAB" "e");
    account.deleteBackward();
    account.deleteBackward();
    EXPECT_EQ(account.text(), "Zo");
    EXPECT_EQ(heard.back(), "account is Zo");

    password.setSecureTextEntry(true);
    password.setText("s\xC3\xA9" "cret");
    // Six characters, seven bytes: six dots.
    EXPECT_EQ(password.displayText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");

    // A hidden field keeps its state but takes no keyboard.
    account.setHidden(true);
    EXPECT_EQ(UITextField::focused(), nullptr);
    account.setHidden(false);
    EXPECT_EQ(UITextField::focused(), &account);
}

TEST_F(ViewControls, ReturnAsksTheFieldWhetherToGiveUpTheFocus)
{
    UITextField field(CGRectMake(0, 0, 100, 30));
    window.addSubview(&field);
    for (const bool gives : {false, true})
    {
        field.onShouldReturn = [gives](UITextField&) { return gives; };
        field.becomeFirstResponder();
        field.returnKey();
        EXPECT_EQ(field.isFirstResponder(), !gives);
    }
    // Without a handler return gives it up; a freed field leaves no focus behind.
    field.onShouldReturn = nullptr;
    field.becomeFirstResponder();
    field.returnKey();
    EXPECT_FALSE(field.isFirstResponder());
    {
        UITextField gone(CGRectMake(0, 0, 10, 10));
        window.addSubview(&gone);
        gone.becomeFirstResponder();
    }
    EXPECT_EQ(UITextField::focused(), nullptr);
}

TEST_F(ViewControls, ATableSelectsTheTappedRowAndScrollsByDragging)
{
    UITableView table(CGRectMake(100, 100, 300, 132));
    window.addSubview(&table);
    int rows = 10;
    std::vector<int> picked;
    table.numberOfRows = [&] { return rows; };
    table.textForRow = [](int row) { return "row " + std::to_string(row); };
    table.onSelect = [&](UITableView&, int row) { picked.push_back(row); };
    table.reloadData();
    ASSERT_EQ(table.rowCount(), 10);

    Tap(150, 100 + 44 + 10);
    EXPECT_EQ(picked, std::vector<int>{1});
    EXPECT_EQ(table.selectedRow(), 1);
    // Dragged up by 100 points: scrolled, nothing picked.
    Tap(150, 220, 150, 120);
    EXPECT_DOUBLE_EQ(table.contentOffset(), 100.0);
    EXPECT_EQ(picked.size(), 1u);
    Tap(150, 105);
    EXPECT_EQ(picked.back(), 2); // (5 + 100) / 44
    EXPECT_EQ(g_ControlTouchesOfGame, 0);

    // The offset stays within the rows; fewer rows drop a selection past their end.
    table.setContentOffset(1e9);
    EXPECT_DOUBLE_EQ(table.contentOffset(), 10 * 44.0 - 132.0);
    table.setContentOffset(-5);
    EXPECT_DOUBLE_EQ(table.contentOffset(), 0.0);
    table.selectRow(8);
    rows = 3;
    table.reloadData();
    EXPECT_EQ(table.selectedRow(), -1);
    EXPECT_EQ(table.rowAtPoint(CGPoint{10, 140}), -1);
    EXPECT_EQ(table.rowAtPoint(CGPoint{10, 131}), 2);
}

TEST_F(ViewControls, AnAlertTakesEveryTouchAndReportsItsButtonsIndex)
{
    struct Case
    {
        const char* cancel;
        std::vector<std::string> others;
        int press; // which of the shown buttons, left to right
        std::vector<std::string> titles;
        int index;
    };
    const Case cases[] = {
        {"Cancel", {"OK", "Later"}, 2, {"Cancel", "OK", "Later"}, 2},
        {"Cancel", {"OK"}, 0, {"Cancel", "OK"}, 0},
        {"", {"Yes", "No"}, 0, {"Yes", "No"}, 1},
        {"", {}, 0, {"OK"}, 0},
    };
    for (const Case& c : cases)
    {
        int heard = -1;
        UIAlertView* alert = UIAlertView::Show("Title", "A message long enough to wrap onto a second line.", c.cancel,
                                               c.others, [&](int index) { heard = index; });
        ASSERT_EQ(UIAlertView::Topmost(), alert);
        EXPECT_EQ(alert->buttonTitles(), c.titles);
        EXPECT_EQ(alert->superview(), &window);
        // A touch beside the box reaches neither the game nor a button.
        Tap(5, 5);
        EXPECT_EQ(g_ControlTouchesOfGame, 0);
        EXPECT_EQ(heard, -1);
        // The box's buttons: 280 points wide, centred, its row of buttons 46 points from its bottom.
        const double boxX = (1136 - 280) / 2, boxY = (640 - 150) / 2;
        const double width = (280.0 - 16.0) / static_cast<double>(c.titles.size());
        Tap(boxX + 8 + width * c.press + width / 2, boxY + 150 - 46 + 19);
        EXPECT_EQ(heard, c.index);
        EXPECT_EQ(UIAlertView::OpenCount(), 0u);
        EXPECT_EQ(alert->superview(), nullptr);
        UIViewKeeper::FlushDiscarded();
        EXPECT_EQ(UIViewKeeper::KeptCount(), 0u);
    }
    // Closed, the game hears touches again.
    Tap(5, 5);
    EXPECT_EQ(g_ControlTouchesOfGame, 2);
}

TEST_F(ViewControls, AToastFadesAwayByItselfAndTakesNoTouches)
{
    UIToast* first = UIToast::Show("first");
    UIToast* second = UIToast::Show("second", 1.0);
    EXPECT_EQ(UIToast::Current(), second);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(second->superview(), &window);
    const CGRect f = second->frame();
    Tap(f.origin.x + 10, f.origin.y + 10);
    EXPECT_EQ(g_ControlTouchesOfGame, 2);
    Tick(0.9);
    EXPECT_EQ(UIToast::Current(), second);
    Tick(0.2); // the timer: the fade starts
    EXPECT_DOUBLE_EQ(second->alpha(), 1.0);
    Tick(0.125);
    EXPECT_NEAR(second->alpha(), 0.5, 1e-9);
    Tick(0.2);
    EXPECT_EQ(UIToast::Current(), nullptr);
    UIViewKeeper::FlushDiscarded();
    EXPECT_EQ(UIViewKeeper::KeptCount(), 0u);
}

TEST_F(ViewControls, TimersFireOnTheViewsClock)
{
    int once = 0, repeated = 0, selfStopping = 0;
    auto oneShot = NSTimer::scheduledTimer(0.5, false, [&](NSTimer&) { ++once; });
    auto repeating = NSTimer::scheduledTimer(0.25, true, [&](NSTimer&) { ++repeated; });
    NSTimer::scheduledTimer(0.1, true, [&](NSTimer& t) {
        if (++selfStopping == 2)
            t.invalidate();
    });
    EXPECT_EQ(NSTimer::ScheduledCount(), 3u);
    Tick(0.0);
    EXPECT_EQ(once + repeated + selfStopping, 0);
    Tick(0.3);
    EXPECT_EQ(repeated, 1);
    EXPECT_EQ(selfStopping, 1);
    Tick(0.2);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(oneShot->isValid());
    // A late tick fires a repeating timer once, not once per interval it missed.
    Tick(2.0);
    EXPECT_EQ(repeated, 3);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(selfStopping, 2);
    EXPECT_EQ(NSTimer::ScheduledCount(), 1u);
    repeating->invalidate();
    Tick(1.0);
    EXPECT_EQ(repeated, 3);
    EXPECT_EQ(NSTimer::ScheduledCount(), 0u);
}

TEST_F(ViewControls, AnimationsMoveWhatTheBlockChangedAndTellHowTheyEnded)
{
    UIView a(CGRectMake(0, 0, 100, 100));
    UIView b(CGRectMake(0, 0, 10, 10));
    std::vector<std::string> ends;
    UIViewAnimation::animate(
        1.0,
        [&] {
            a.setFrame(CGRectMake(100, 0, 100, 100));
            a.setAlpha(0.0);
        },
        [&](bool finished) { ends.push_back(finished ? "a done" : "a cut"); });
    // Back where it was until the clock moves.
    EXPECT_DOUBLE_EQ(a.frame().origin.x, 0.0);
    EXPECT_DOUBLE_EQ(a.alpha(), 1.0);
    Tick(0.5);
    EXPECT_NEAR(a.frame().origin.x, 50.0, 1e-9);
    EXPECT_NEAR(a.alpha(), 0.5, 1e-9);
    // A direct change of what it does not animate stays.
    a.setBackgroundColor(UIColor{1, 0, 0, 1});
    Tick(0.6);
    EXPECT_DOUBLE_EQ(a.frame().origin.x, 100.0);
    EXPECT_DOUBLE_EQ(a.alpha(), 0.0);
    EXPECT_EQ(a.backgroundColor().r, 1.0f);
    EXPECT_EQ(ends, std::vector<std::string>{"a done"});

    // Animated again while it runs: the older ends unfinished, the new one goes on from there.
    UIViewAnimation::animate(1.0, [&] { b.setAlpha(0.0); }, [&](bool f) { ends.push_back(f ? "b1 done" : "b1 cut"); });
    Tick(0.5);
    UIViewAnimation::begin("again");
    UIViewAnimation::setDuration(1.0);
    UIViewAnimation::setCompletion([&](bool f) { ends.push_back(f ? "b2 done" : "b2 cut"); });
    b.setAlpha(1.0);
    UIViewAnimation::commit();
    EXPECT_EQ(ends.back(), "b1 cut");
    EXPECT_NEAR(b.alpha(), 0.5, 1e-9);
    Tick(1.0);
    EXPECT_DOUBLE_EQ(b.alpha(), 1.0);
    EXPECT_EQ(ends.back(), "b2 done");

    // No duration: set at once, told at the next advance; a freed view ends its animation cut.
    UIViewAnimation::animate(0.0, [&] { b.setAlpha(0.25); }, [&](bool f) { ends.push_back(f ? "now" : "?"); });
    EXPECT_DOUBLE_EQ(b.alpha(), 0.25);
    {
        UIView gone(CGRectMake(0, 0, 1, 1));
        UIViewAnimation::animate(1.0, [&] { gone.setAlpha(0.0); }, [&](bool f) { ends.push_back(f ? "?" : "gone cut"); });
    }
    Tick(0.1);
    EXPECT_EQ(ends, (std::vector<std::string>{"a done", "b1 cut", "b2 done", "now", "gone cut"}));
    EXPECT_EQ(UIViewAnimation::runningCount(), 0u);
}

TEST_F(ViewControls, PlainContainersOverTheGameAreNativeViewsTheGameViewIsNot)
{
    // An SDK screen's root is a plain view holding the rest: it is drawn and takes touches.
    UIView cover(CGRectMake(0, 0, 1136, 640));
    UIButton button(CGRectMake(10, 10, 50, 50));
    int pressed = 0;
    button.setAction([&](UIButton&) { ++pressed; });
    cover.addSubview(&button);
    window.addSubview(&cover);
    EXPECT_TRUE(IsNativeOverlayView(cover));
    EXPECT_FALSE(IsNativeOverlayView(game));
    Tap(20, 20);
    Tap(500, 500);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(g_ControlTouchesOfGame, 0);
    cover.setUserInteractionEnabled(false);
    Tap(500, 500);
    EXPECT_EQ(g_ControlTouchesOfGame, 2);
}
}
