#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/MovraAppController+Rendering.h"
#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "tests/platform/uikit/ShellTestSupport.h"

namespace
{
// The shape of the application delegate: launch selects the rendering
// interface, the first activation starts the display link.
class HeadlessController : public UIApplicationDelegate, public MovraAppControllerRendering
{
public:
    explicit HeadlessController(RunLoop& loop) : MovraAppControllerRendering(loop) {}

    bool didFinishLaunchingWithOptions(UIApplication&, const PlistValue&) override
    {
        selectRenderingAPI();
        return true;
    }
    void applicationDidBecomeActive(UIApplication&) override
    {
        if (!GetDisplayLink())
            createDisplayLink();
    }
    void applicationWillTerminate(UIApplication&) override { terminated = true; }

    int frames = 0;
    bool terminated = false;

protected:
    int TargetFrameRate() override { return 60; }
    void PlayerLoopTick() override { ++frames; }
};
}

TEST(HeadlessRun, TheApplicationRunsItsFrameLimitThroughTheFrameDriver)
{
    FakeClock clock;
    RunLoop loop(&clock);
    HeadlessController controller(loop);
    UIApplication application(controller, loop);
    application.SetFrameLimit(12);
    const int64_t start = clock.NowNanoseconds();
    EXPECT_EQ(application.Run(), 0);
    EXPECT_EQ(controller.frames, 12);
    EXPECT_TRUE(controller.terminated);
    // No rendering interface exists without a graphics layer: the selection says so.
    EXPECT_EQ(controller.renderingAPI(), apiNone);
    // Twelve frames at 60 per second: the twelfth refresh after the start.
    EXPECT_EQ(clock.NowNanoseconds() - start, controller.GetDisplayLink()->RefreshTime(12) - start);
}
