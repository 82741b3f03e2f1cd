#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/UIScreen.h"

TEST(UIScreen, SimulatedScreensConnectAndDisconnectWithTheirObservers)
{
    UIScreen::SetMainScreenSize(1136, 640);
    EXPECT_EQ(UIScreen::mainScreen().bounds().size.width, 1136);
    EXPECT_EQ(UIScreen::mainScreen().currentModeSize().height, 640);
    std::vector<std::string> heard;
    const int token = UIScreen::AddObserver([&](UIScreen& screen, bool connected) {
        heard.push_back((connected ? "+" : "-") + std::to_string(static_cast<int>(screen.currentModeSize().width)));
    });
    UIScreen* external = UIScreen::ConnectScreen(800, 600, 2.0);
    ASSERT_EQ(UIScreen::screens().size(), 2u);
    EXPECT_EQ(UIScreen::screens()[0], &UIScreen::mainScreen());
    EXPECT_EQ(UIScreen::screens()[1], external);
    EXPECT_EQ(external->currentModeSize().width, 1600);
    UIScreen::DisconnectScreen(external);
    UIScreen::DisconnectScreen(&UIScreen::mainScreen());  // not an external screen: nothing
    UIScreen::RemoveObserver(token);
    UIScreen::ConnectScreen(10, 10, 1.0);
    UIScreen::DisconnectScreen(UIScreen::screens().back());
    EXPECT_EQ(heard, (std::vector<std::string>{"+1600", "-1600"}));
    EXPECT_EQ(UIScreen::screens().size(), 1u);
}

TEST(NSNotificationCenter, ObserversRunInOrderAndAreRemovedByOwner)
{
    NSNotificationCenter center;
    std::vector<std::string> calls;
    int a = 0, b = 0;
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
    EXPECT_EQ(calls, (std::vector<std::string>{"a:n:b", "b", "a:n", "bm"}));
    EXPECT_EQ(center.observerCount("n"), 1);
}
