// The touch joystick: the Lua reports while held and at the release, the thumb kept within the
// radius, the unit direction, the arrow's angle, showing and hiding its images.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/interaction/InteractionClasses.h"
#include "game/ui-glue/widgets/UITouchJoystick.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

namespace TouchJoystickTests
{
using MovraEngine::GameObject;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using XUI::UICamera;
using XUI::UITouchJoystick;

std::vector<float> g_PressTimes;

class TouchJoystickTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        XUI::RegisterGlueInteractionClasses();
        std::string error;
        ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
        UICamera::ResetState();
        UICamera::eventCamera = WidgetTests::MakeCamera()->GetComponent<MovraEngine::Camera>();
        m_Time = static_cast<TimeManager*>(GetManagerFromTable(kTimeManager));
        ASSERT_NE(m_Time, nullptr);
        SetTime(10.0);
        g_PressTimes.clear();
        GameObject* object = WidgetTests::MakeObject("Joystick");
        stick = object->AddComponent<UITouchJoystick>();
        GameObject* thumb = WidgetTests::MakeObject("Thumb", object);
        GameObject* arrow = WidgetTests::MakeObject("Arrow", object);
        image = object->AddComponent<XUI::UITexture>();
        stick->thumb = thumb->get_transform();
        stick->arrow = arrow->get_transform();
        stick->widgets = tressel::NewArrayOf<XUI::UIWidget*>(tressel::ClassOf<XUI::UIWidget>(), 1);
        stick->widgets->Items()[0] = image;
        // The start-up places the stick at (75, 75) and shows it idle; the tests put its
        // centre back on the world origin.
        stick->SetUpPlacement();
        EXPECT_EQ(object->get_transform()->get_localPosition().x, 75.0f);
        object->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        Game::LuaVmHolder::Reset();
        UICamera::ResetState();
        UICamera::eventCamera = nullptr;
        WidgetTest::TearDown();
    }
    void SetTime(double seconds) { m_Time->SetTime(seconds); }
    // A Lua state whose report function appends "T" or "F" to the global `reports`.
    lua_State* StartLua()
    {
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        lua_State* L = Game::LuaVmHolder::Get()->L;
        const std::string chunk = std::string("reports = '' function ") + XUI::kJoystickLuaFunction +
                                  "(down) reports = reports .. (down and 'T' or 'F') end";
        EXPECT_EQ(luaL_dostring(L, chunk.c_str()), 0);
        return L;
    }
    static std::string Reports(lua_State* L)
    {
        lua_getglobal(L, "reports");
        std::string text = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
    // The finger at a world point (the test camera maps screen (32, 32) to the origin).
    static void Finger(float x, float y) { UICamera::lastPointerPosition = Vector2(32.0f + x, 32.0f + y); }

    TimeManager* m_Time = nullptr;
    UITouchJoystick* stick = nullptr;
    XUI::UITexture* image = nullptr;
};

TEST_F(TouchJoystickTest, HeldStickReportsTrueMoreThanATenthApartThenFalse)
{
    lua_State* L = StartLua();
    Finger(30.0f, 0.0f);
    stick->OnPress(true);
    g_PressTimes.push_back(stick->lastNotifyTime);
    // 0.35 s in steps of 0.04 s, the finger moving right.
    for (int frame = 1; frame * 0.04 <= 0.35; ++frame)
    {
        SetTime(10.0 + frame * 0.04);
        Finger(30.0f + 2.0f * static_cast<float>(frame), 0.0f);
        stick->OnDrag(Vector2(2.0f, 0.0f));
        const float before = stick->lastNotifyTime;
        stick->Update();
        if (stick->lastNotifyTime != before)
            g_PressTimes.push_back(stick->lastNotifyTime);
    }
    EXPECT_NEAR(stick->direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(stick->direction.y, 0.0f, 1e-5f);
    SetTime(10.35);
    stick->OnPress(false);
    EXPECT_EQ(Reports(L), "TTTF");
    ASSERT_EQ(g_PressTimes.size(), 3u);
    for (size_t i = 1; i < g_PressTimes.size(); ++i)
        EXPECT_GT(g_PressTimes[i] - g_PressTimes[i - 1], 0.1f);
    EXPECT_FALSE(stick->pressed);
    EXPECT_EQ(stick->direction.x, 0.0f);
    // Released: no further reports.
    SetTime(11.0);
    stick->Update();
    EXPECT_EQ(Reports(L), "TTTF");
}

TEST_F(TouchJoystickTest, ThumbStaysWithinTheRadiusAndDirectionIsAUnitVector)
{
    struct Case
    {
        float x, y;
        float thumbX, thumbY; // where the thumb rests
        float dirX, dirY;
    };
    const Case cases[] = {
        {120.0f, 0.0f, 50.0f, 0.0f, 1.0f, 0.0f},  // far out: held at the radius
        {20.0f, 0.0f, 20.0f, 0.0f, 1.0f, 0.0f},   // inside: still a unit direction
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},     // on the centre: no direction
        {-30.0f, 40.0f, -30.0f, 40.0f, -0.6f, 0.8f},
    };
    for (const Case& c : cases)
    {
        Finger(c.x, c.y);
        stick->OnPress(true);
        const Vector3 thumb = stick->thumb->get_localPosition();
        EXPECT_NEAR(thumb.x, c.thumbX, 1e-3f) << c.x << "," << c.y;
        EXPECT_NEAR(thumb.y, c.thumbY, 1e-3f) << c.x << "," << c.y;
        EXPECT_NEAR(stick->direction.x, c.dirX, 1e-5f) << c.x << "," << c.y;
        EXPECT_NEAR(stick->direction.y, c.dirY, 1e-5f) << c.x << "," << c.y;
        stick->OnPress(false);
        EXPECT_EQ(stick->thumb->get_localPosition().x, 0.0f);
    }
}

TEST_F(TouchJoystickTest, ArrowTurnsNegativeBelowTheCentre)
{
    Finger(30.0f, -40.0f);
    stick->OnPress(true);
    const float angle = std::atan2(40.0f, 30.0f) * 180.0f / 3.14159265f;
    const float z = stick->arrow->get_localEulerAngles().z;
    EXPECT_NEAR(z, 360.0f - angle, 1e-2f);
    Finger(30.0f, 40.0f);
    stick->OnDrag(Vector2(0.0f, 80.0f));
    EXPECT_NEAR(stick->arrow->get_localEulerAngles().z, angle, 1e-2f);
}

TEST_F(TouchJoystickTest, SetShownFalseHidesTheImagesAndLeavesTheThumb)
{
    stick->thumb->set_localPosition(Vector3(10.0f, 5.0f, 0.0f));
    stick->SetShown(false);
    EXPECT_EQ(image->get_color().a, 0.0f);
    EXPECT_EQ(stick->thumb->get_localPosition().x, 10.0f);
    stick->SetShown(true);
    EXPECT_EQ(image->get_color().a, 0.5f);
    EXPECT_EQ(stick->thumb->get_localPosition().x, 0.0f); // shown idle: centred
}

TEST_F(TouchJoystickTest, ReleaseWithoutThumbClearsThePressAndNoLuaStateCallsNothing)
{
    stick->thumb = nullptr;
    stick->OnPress(true); // no Lua state: the report does nothing
    EXPECT_TRUE(stick->pressed);
    stick->OnPress(false);
    EXPECT_FALSE(stick->pressed);
    lua_State* L = StartLua();
    SetTime(12.0);
    stick->Update();
    EXPECT_EQ(Reports(L), ""); // a release with no thumb does not leave the stick reporting
}
} // namespace TouchJoystickTests
