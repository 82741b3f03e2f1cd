/*
 * Exercises screens, windows, view controllers and the notification center through their public
 * calls. Screens and windows sit in process-wide lists, so the tests remove what they add and the
 * window test counts from the size it found. Views are linked by plain pointers to objects the
 * tests own, which is why several checks destroy an object and look for a cleared pointer. A
 * presented controller is shared instead, and the presentation test follows its last reference.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"

TEST(UIScreen, SimulatedScreensConnectAndDisconnectWithTheirObservers)
{
    UIScreen::SetMainScreenSize(1136, 640);
    EXPECT_EQ(UIScreen::mainScreen().bounds().size.width, 1136);
    EXPECT_EQ(UIScreen::mainScreen().currentModeSize().height, 640);
    std::vector<std::string> heard;
    // Logs a sign and the screen's mode width, so connecting the screen below gives "+1600".
    const int token = UIScreen::AddObserver([&](UIScreen& screen, bool connected) {
        heard.push_back((connected ? "+" : "-") + std::to_string(static_cast<int>(screen.currentModeSize().width)));
    });
    UIScreen* external = UIScreen::ConnectScreen(800, 600, 2.0);
    ASSERT_EQ(UIScreen::screens().size(), 2u);
    EXPECT_EQ(UIScreen::screens()[0], &UIScreen::mainScreen());
    EXPECT_EQ(UIScreen::screens()[1], external);
    // The size given is in points and the mode is in pixels: 800 points at scale 2.0 make 1600.
    EXPECT_EQ(external->currentModeSize().width, 1600);
    UIScreen::DisconnectScreen(external);
    UIScreen::DisconnectScreen(&UIScreen::mainScreen());  // not an external screen: nothing
    UIScreen::RemoveObserver(token);
    // Connected after the observer is removed, so neither "+10" nor "-10" may show up in the log.
    // It is disconnected again to leave the main screen alone in the list.
    UIScreen::ConnectScreen(10, 10, 1.0);
    UIScreen::DisconnectScreen(UIScreen::screens().back());
    EXPECT_EQ(heard, (std::vector<std::string>{"+1600", "-1600"}));
    EXPECT_EQ(UIScreen::screens().size(), 1u);
}

TEST(UIWindow, WindowsAreListedInOrderWithTheirLevelsAndLeaveTheListWhenGone)
{
    const size_t before = UIWindow::windows().size();
    // On the heap, so that it can be destroyed before front, which was created after it.
    auto back = std::make_unique<UIWindow>(CGRectMake(0, 0, 100, 100));
    UIWindow front(CGRectMake(0, 0, 100, 100));
    EXPECT_EQ(front.windowLevel(), UIWindowLevelNormal);
    front.setWindowLevel(UIWindowLevelAlert);
    EXPECT_EQ(front.windowLevel(), UIWindowLevelAlert);
    ASSERT_EQ(UIWindow::windows().size(), before + 2);
    EXPECT_EQ(UIWindow::windows()[before], back.get());
    EXPECT_EQ(UIWindow::windows()[before + 1], &front);
    // Made key just before it is freed: the key window then has to become null, neither pointing
    // at the freed window nor passing to front.
    back->makeKeyAndVisible();
    back.reset();
    EXPECT_EQ(UIWindow::windows().size(), before + 1);
    EXPECT_EQ(UIWindow::keyWindow(), nullptr);
}

TEST(UIViewController, TheResponderChainRunsThroughRootViewsToTheirControllers)
{
    UIWindow window(CGRectMake(0, 0, 100, 100));
    UIViewController controller;
    UIView root(CGRectMake(0, 0, 100, 100));
    UIView child;
    window.addSubview(&root);
    root.addSubview(&child);
    // A plain view answers its superview, a root view its controller, the controller the
    // root view's superview.
    EXPECT_EQ(root.nextResponder(), &window);
    controller.setView(&root);
    EXPECT_EQ(controller.view(), &root);
    EXPECT_EQ(root.viewController(), &controller);
    // From here the whole chain is walked: child, root, controller, window, then null. The
    // controller slips in between root and window once it owns root.
    EXPECT_EQ(child.nextResponder(), &root);
    EXPECT_EQ(root.nextResponder(), &controller);
    EXPECT_EQ(controller.nextResponder(), &window);
    EXPECT_EQ(window.nextResponder(), nullptr);
    // A view handed to another controller leaves the first.
    UIViewController other;
    other.setView(&root);
    EXPECT_EQ(root.nextResponder(), &other);
    // Has to be asked before the view() call below, which makes a view when there is none.
    EXPECT_FALSE(controller.isViewLoaded());
    // Without a view of its own a controller makes a plain one the size of the screen.
    UIView* made = controller.view();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->frame().size.width, UIScreen::mainScreen().bounds().size.width);
    EXPECT_EQ(made->nextResponder(), &controller);
    // A window's root controller is forgotten when it goes.
    {
        UIViewController gone;
        window.setRootViewController(&gone);
        EXPECT_EQ(window.rootViewController(), &gone);
    }
    EXPECT_EQ(window.rootViewController(), nullptr);
}

namespace
{
// Logs appearing and disappearing into a vector it holds by reference, so the log has to outlive
// the controller.
class Recorder : public UIViewController
{
public:
    explicit Recorder(std::vector<std::string>& log) : m_Log(log) {}

protected:
    void viewDidAppear(bool animated) override { m_Log.push_back(animated ? "appear animated" : "appear"); }
    void viewDidDisappear(bool) override { m_Log.push_back("disappear"); }

private:
    std::vector<std::string>& m_Log;
};
} // namespace

TEST(UIViewController, PresentsOverItsWindowOneAtATimeAndDismisses)
{
    UIWindow window(CGRectMake(0, 0, 300, 200));
    UIViewController root;
    window.setRootViewController(&root);
    std::vector<std::string> log;
    auto shown = std::make_shared<Recorder>(log);
    // The root controller's view is not in the window: the window that holds it as root is used.
    EXPECT_TRUE(root.presentViewController(shown, true, [&] { log.push_back("done"); }));
    EXPECT_EQ(root.presentedViewController(), shown.get());
    EXPECT_EQ(shown->presentingViewController(), &root);
    ASSERT_FALSE(window.subviews().empty());
    EXPECT_EQ(window.subviews().back(), shown->view());
    // The presented view takes the window's width of 300 and not the screen's.
    EXPECT_EQ(shown->view()->frame().size.width, 300);
    // The controller hears that it appeared before the completion runs.
    EXPECT_EQ(log, (std::vector<std::string>{"appear animated", "done"}));
    // Refused: a second one on the same presenter, the same one again, and one without a window.
    EXPECT_FALSE(root.presentViewController(std::make_shared<UIViewController>(), false));
    // Its view is in the window and it presents nothing yet, so the refusal below can only come
    // from shown already being presented by root.
    UIViewController other;
    window.addSubview(other.view());
    EXPECT_FALSE(other.presentViewController(shown, false));
    UIViewController windowless;
    EXPECT_FALSE(windowless.presentViewController(std::make_shared<UIViewController>(), false));
    EXPECT_FALSE(root.presentViewController(nullptr, false));
    // The presented one dismisses itself through its presenter.
    std::weak_ptr<Recorder> weak = shown;
    // Gives up the test's own reference, so from here the presenter is what keeps the controller
    // alive.
    shown.reset();
    ASSERT_FALSE(weak.expired());
    // The pointer from lock() lasts to the end of this statement, so the controller outlives its
    // own dismissal even when the presenter lets go of it midway. Right after the statement it
    // must be gone.
    weak.lock()->dismissViewControllerAnimated(true, [&] { log.push_back("closed"); });
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(root.presentedViewController(), nullptr);
    EXPECT_EQ(log.back(), "closed");
    EXPECT_EQ(log[log.size() - 2], "disappear");
    // Only the view added for the refused presenter is left; the presented one has been taken out
    // of the window.
    ASSERT_EQ(window.subviews().size(), 1u);
    EXPECT_EQ(window.subviews()[0], other.view());
}

TEST(NSNotificationCenter, ObserversRunInOrderAndAreRemovedByOwner)
{
    NSNotificationCenter center;
    std::vector<std::string> calls;
    int a = 0, b = 0;
    // The owner is only an address to remove by. The address of b also serves as the posted
    // object, which adds ":b" to the entry.
    center.addObserver(&a, "n", [&](const std::string& name, void* object) {
        calls.push_back("a:" + name + (object == &b ? ":b" : ""));
    });
    center.addObserver(&b, "n", [&](const std::string&, void*) { calls.push_back("b"); });
    center.addObserver(&b, "m", [&](const std::string&, void*) { calls.push_back("bm"); });
    center.postNotification("n", &b);
    center.removeObserver(&b, "n");
    center.postNotification("n", nullptr);
    center.postNotification("m", nullptr);
    center.removeObserver(&b);
    center.postNotification("m", nullptr);
    // The first post reaches both owners in the order they were added. Removing b for "n" leaves
    // its "m" observer, which still gives "bm"; removing b altogether makes the last post silent.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:n:b", "b", "a:n", "bm"}));
    EXPECT_EQ(center.observerCount("n"), 1);
}
