// The UI root: layout heights and pixel-size adjustments over screens and modes, the
// scale it gives its hierarchy, the start step's cameras and the two broadcast forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Input/ScreenManager.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRoot.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

using XUI::UIRoot;

namespace
{
// Runs UIRoot components on managed objects against a screen whose size each test sets, so that
// layout height, pixel-size adjustment and scale can be worked out by hand. The fixture puts its
// own screen manager in place of the global one and afterwards restores that pointer and clears
// the static camera members of UIRoot. The tests call Start and Update themselves. Broadcasts are
// observed through this list: each receiver method appends a line, and a test clears the list
// before the next broadcast it wants to compare.
std::vector<std::string> g_RootCalls;

struct RootReceiver : MovraEngine::MovraBehaviour
{
    void Refresh() { g_RootCalls.push_back("refresh"); }
    // Records whether a value arrived, so a null that slipped through a broadcast would show up as
    // its own line.
    void Take(tressel::Object* value) { g_RootCalls.push_back(value != nullptr ? "take value" : "take null"); }
};
// Broadcast is given the method's name as text, so both methods are registered under the names the
// tests send.
tressel::ClassDef<RootReceiver, MovraEngine::MovraBehaviour> s_RootReceiver(
    XUI::kToolkitImage, "ToolkitTests", "RootReceiver",
    [](tressel::ClassBuilder<RootReceiver>& c)
    {
        c.Method<&RootReceiver::Refresh>("Refresh");
        c.Method<&RootReceiver::Take>("Take");
    });

// Stands in for the event camera component a later layer defines.
struct RootEventCameraStandIn : MovraEngine::MovraBehaviour
{
};
// It registers no members because the tests use nothing but its type, handed out by
// eventCameraType.
tressel::ClassDef<RootEventCameraStandIn, MovraEngine::MovraBehaviour> s_RootEventCameraStandIn(
    XUI::kToolkitImage, "ToolkitTests", "RootEventCameraStandIn", [](tressel::ClassBuilder<RootEventCameraStandIn>&) {});

class UIRootTest : public ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // Read after the base set-up, so that the pointer restored later is the one the base class
        // left in place.
        m_Previous = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        g_RootCalls.clear();
    }
    void TearDown() override
    {
        // m_Screen dies with the fixture, so the global pointer must be moved off it first.
        SetScreenManager(m_Previous);
        // These are static and would otherwise carry one test's cameras and types into the next.
        UIRoot::orthographicCameraType = nullptr;
        UIRoot::eventCameraType = nullptr;
        UIRoot::uiCamera = nullptr;
        ToolkitTest::TearDown();
    }
    void Screen(float width, float height) { m_Screen.SetScreenSize(width, height); }
    // Each call makes another object, so a test can hold several roots at once.
    UIRoot* Root(const char* name = "Root")
    {
        return ToolkitTests::MakeObject(name)->AddComponent<UIRoot>();
    }
    ScreenManager m_Screen;
    ScreenManager* m_Previous = nullptr;
};
} // namespace

TEST_F(UIRootTest, DefaultsAreTheScreenHeightModeWithItsBounds)
{
    UIRoot* root = Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->scalingMode, UIRoot::ScreenHeight);
    EXPECT_EQ(root->fixedHeight, 720);
    EXPECT_EQ(root->minHeight, 320);
    EXPECT_EQ(root->maxHeight, 1536);
    EXPECT_FALSE(root->dpiAdjust);
    EXPECT_FALSE(root->portraitShrink);
}

TEST_F(UIRootTest, LayoutHeightAdjustmentAndScaleFollowTheScreen)
{
    struct Case
    {
        // The adjustment is the bounded height divided by the screen height: a minimum of 360 on
        // 320 lines gives 1.125, a maximum of 1536 on 2048 gives 0.75, and a manual 720 on 750
        // gives 0.96.
        int width, height, mode, minHeight, maxHeight;
        bool shrink;
        int layout;
        float adjustment;
    };
    const Case cases[] = {
        {1136, 640, UIRoot::ScreenHeight, 320, 1536, false, 640, 1.0f},
        {480, 320, UIRoot::ScreenHeight, 360, 1536, false, 360, 1.125f},
        {2048, 1536, UIRoot::ScreenHeight, 320, 1536, false, 1536, 1.0f},
        {2732, 2048, UIRoot::ScreenHeight, 320, 1536, false, 1536, 0.75f},
        {1334, 750, UIRoot::ManualHeight, 320, 1536, false, 720, 0.96f},
        {1334, 750, UIRoot::ManualHeightOnDevices, 320, 1536, false, 720, 0.96f},
        {1334, 750, UIRoot::ScreenHeight, 320, 1536, false, 750, 1.0f},
        // The bounds apply before the portrait division only: above the largest height.
        {750, 1334, UIRoot::ScreenHeight, 320, 1536, true, 2373, 1.0f},
        {750, 1334, UIRoot::ScreenHeight, 320, 1536, false, 1334, 1.0f},
        // A landscape screen is not shrunk.
        {1334, 750, UIRoot::ScreenHeight, 320, 1536, true, 750, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " mode " + std::to_string(c.mode));
        Screen(static_cast<float>(c.width), static_cast<float>(c.height));
        UIRoot* root = Root();
        root->scalingMode = c.mode;
        root->minHeight = c.minHeight;
        root->maxHeight = c.maxHeight;
        // Shrinking divides the height by width / height: 1334 / (750 / 1334) = 2372.7, rounded to
        // 2373. The adjustment stays at 1 because it leaves this division out.
        root->portraitShrink = c.shrink;
        EXPECT_EQ(root->get_layoutHeight(), c.layout);
        EXPECT_FLOAT_EQ(root->get_pixelSizeAdjustment(), c.adjustment);
        // The two getters answer directly, but the transform changes only when the update writes
        // the scale.
        root->Update();
        const MovraEngine::Vector3 scale = root->get_transform()->get_localScale();
        // The layout height always spans two world units, so 640 gives a scale of 0.003125.
        const float s = 2.0f / static_cast<float>(c.layout);
        EXPECT_FLOAT_EQ(scale.x, s);
        EXPECT_FLOAT_EQ(scale.y, s);
        EXPECT_FLOAT_EQ(scale.z, s);
    }
}

TEST_F(UIRootTest, AdjustmentOfTinyHeightsUsesTwoAndObjectsWithoutRootGetOne)
{
    UIRoot* root = Root();
    // Heights below 2 count as 2, which also avoids dividing by zero. That is under the minimum
    // height of 320, so the result is 320 / 2 = 160, and in the manual mode further down 720 / 2 =
    // 360.
    EXPECT_FLOAT_EQ(root->GetPixelSizeAdjustment(0), 160.0f);
    EXPECT_FLOAT_EQ(root->GetPixelSizeAdjustment(1), 160.0f);
    EXPECT_FLOAT_EQ(root->GetPixelSizeAdjustment(-5), 160.0f);
    root->scalingMode = UIRoot::ManualHeight;
    EXPECT_FLOAT_EQ(root->GetPixelSizeAdjustment(0), 360.0f);

    Screen(2732.0f, 2048.0f);
    root->scalingMode = UIRoot::ScreenHeight;
    MovraEngine::GameObject* child = ToolkitTests::MakeObject("Child", root->get_gameObject());
    // The root is found from the child through its parent, giving 1536 / 2048. An object without a
    // root and a null object both get 1, which leaves sizes unchanged.
    EXPECT_FLOAT_EQ(UIRoot::GetPixelSizeAdjustment(child), 0.75f);
    EXPECT_FLOAT_EQ(UIRoot::GetPixelSizeAdjustment(ToolkitTests::MakeObject("Loose")), 1.0f);
    EXPECT_FLOAT_EQ(UIRoot::GetPixelSizeAdjustment(static_cast<MovraEngine::GameObject*>(nullptr)), 1.0f);
}

TEST_F(UIRootTest, DensityAdjustsTheScreenHeightModeOnly)
{
    Screen(1136.0f, 640.0f);
    UIRoot* root = Root();
    root->dpiAdjust = true;
    // No density reported on the phone platform: 160 is assumed, 96 / 160 x 640.
    EXPECT_EQ(root->get_layoutHeight(), 384);
    // The manual mode answers fixedHeight as it is, though dpiAdjust is still on.
    root->scalingMode = UIRoot::ManualHeight;
    EXPECT_EQ(root->get_layoutHeight(), 720);
}

TEST_F(UIRootTest, StartScalesOnceWithoutAnOrthographicCameraComponent)
{
    Screen(1136.0f, 640.0f);
    UIRoot* plain = Root("Plain");
    plain->Start();
    // Start alone has already set the scale, 2 / 640, before any update ran.
    EXPECT_FLOAT_EQ(plain->get_transform()->get_localScale().y, 0.003125f);
    // A later screen change reaches the scale on the next update.
    Screen(1334.0f, 750.0f);
    plain->Update();
    EXPECT_FLOAT_EQ(plain->get_transform()->get_localScale().x, 2.0f / 750.0f);
}

TEST_F(UIRootTest, StartRecordsTheEventCamerasEngineCamera)
{
    // Set before Start, because Start is the step that looks for a component of this type.
    UIRoot::eventCameraType = [] { return MovraEngine::TypeOfClass<RootEventCameraStandIn>(); };
    UIRoot* root = Root();
    EXPECT_EQ(UIRoot::get_uiCamera(), nullptr);
    MovraEngine::GameObject* cameraObject = ToolkitTests::MakeObject("EventCam", root->get_gameObject());
    MovraEngine::Camera* camera = cameraObject->AddComponent<MovraEngine::Camera>();
    cameraObject->AddComponent<RootEventCameraStandIn>();
    root->Start();
    EXPECT_EQ(UIRoot::get_uiCamera(), camera);
}

TEST_F(UIRootTest, BroadcastReachesEnabledRootsAndRefusesANullParameter)
{
    UIRoot* root = Root();
    MovraEngine::GameObject* child = ToolkitTests::MakeObject("Child", root->get_gameObject());
    child->AddComponent<RootReceiver>();
    UIRoot* other = Root("Other");
    // One receiver hangs on a child and the other on a root's own object, so both places have to
    // be reached.
    other->get_gameObject()->AddComponent<RootReceiver>();
    // Both roots are listed without a call to Start, and roots left over from an earlier test
    // would break this count.
    ASSERT_EQ(UIRoot::Roots()->count, 2);

    UIRoot::Broadcast(tressel::NewString("Refresh"));
    EXPECT_EQ(g_RootCalls, (std::vector<std::string>{"refresh", "refresh"}));

    g_RootCalls.clear();
    UIRoot::Broadcast(tressel::NewString("Take"), tressel::NewString("x"));
    EXPECT_EQ(g_RootCalls, (std::vector<std::string>{"take value", "take value"}));

    g_RootCalls.clear();
    UIRoot::Broadcast(tressel::NewString("Take"), nullptr);
    // Neither receiver runs, not even with a null argument; a single console error is all that
    // happens.
    EXPECT_TRUE(g_RootCalls.empty());
    EXPECT_EQ(ToolkitTests::ConsoleCount(XUI::kUIRootNullParameterError), 1);

    // A disabled root is passed over, which leaves the line from the first root's child.
    other->set_enabled(false);
    g_RootCalls.clear();
    UIRoot::Broadcast(tressel::NewString("Refresh"));
    EXPECT_EQ(g_RootCalls, (std::vector<std::string>{"refresh"}));
}
