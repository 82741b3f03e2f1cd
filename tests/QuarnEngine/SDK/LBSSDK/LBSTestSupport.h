/*
 * Puts the map module's process-wide state into a known condition before a test and clears it
 * afterwards. The log watcher appends to one list of lines, which a test searches after the call
 * that should have written them. View animations and timers follow the fixture's own clock, which
 * stands still until Advance moves it and runs the timers. A suite with its own SetUp calls the
 * fixture's first, and the fixture's TearDown last.
 */
#pragma once
// What the map module's suites share: a key window of 1136 x 640 points, a fresh facade, the
// system log's lines, and a recording delegate.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QuarnEngine/SDK/LBSSDK/LBSSDK.h"
#include "QuarnEngine/SDK/LBSSDK/iOS/LBSManager.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewAnimation.h"

namespace lbstest
{
inline std::vector<std::string>& Lines()
{
    static std::vector<std::string> s_lines;
    return s_lines;
}

inline bool Logged(const std::string& text)
{
    // Matches part of a line anywhere since SetUp, so a line logged earlier in the same test also
    // counts.
    for (const std::string& line : Lines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

struct Touch
{
    std::string action;
    CGPoint pt;
    std::string name;
    std::string type;
};

class RecordingDelegate : public LBSDelegate
{
public:
    std::vector<Touch> touches;
    std::vector<CLLocationCoordinate2D> locations;
    void onLocationUpdate(const CLLocationCoordinate2D& c) override { locations.push_back(c); }
    void OnClick(void*, const std::string&, const std::string&) override {}
    void OnPan(void*, const std::string&, const std::string&) override {}
    void OnLongPress(void*, const std::string&, const std::string&) override {}
    void onTouch(const std::string& action, const CGPoint& pt, const std::string& name, const std::string& type) override
    {
        touches.push_back(Touch{action, pt, name, type});
    }
};

class LBSFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Lines().clear();
        LBSSetLogWatcher([](const std::string& line) { Lines().push_back(line); });
        window = std::make_unique<UIWindow>(CGRectMake(0, 0, 1136, 640));
        window->makeKeyAndVisible();
        clock = 0.0;
        SetViewClock([this] { return clock; });
        LuaUIManager::ResetUUIDForTests();
        LBSManager::ResetForTests();
        SimulatedLocationDevice::Get().Reset();
        LBSUtil::setLBSLog(true);
        LBSUtil::setUILog(true);
        LBSUtil::setMapLog(true);
    }
    void TearDown() override
    {
        // The facade goes first, then running animations and timers are ended while the clock they
        // read is still in place. The clock's lambda holds this fixture's pointer and must be
        // removed before the fixture is destroyed.
        LBSManager::ResetForTests();
        UIViewAnimation::finishAll();
        NSTimer::InvalidateAll();
        UIViewKeeper::FlushDiscarded();
        SetViewClock(nullptr);
        LBSSetLogWatcher(nullptr);
        window.reset();
    }
    void Advance(double seconds)
    {
        clock += seconds;
        AdvanceViewTimers();
    }
    static void Fix(double lat, double lng)
    {
        CLLocation fix;
        fix.coordinate = CLLocationCoordinate2D{lat, lng};
        SimulatedLocationDevice::Get().PostFix(fix);
    }

    std::unique_ptr<UIWindow> window;
    double clock = 0.0;
};
}
