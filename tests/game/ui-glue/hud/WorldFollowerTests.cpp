// HUD widgets following world targets: the pass rules, the per-frame show quota, UI and
// world placement, and the one-shot Lua function.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/lua/LuaApi.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/hud/FollowTarget.h"
#include "game/ui-glue/hud/HudLuaBindings.h"
#include "game/ui-glue/hud/UIWorldFollower.h"
#include "game/ui-toolkit/UIRoot.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace WorldFollowerTests
{
using MovraEngine::GameObject;
using MovraEngine::Vector3;
using XUI::UIWorldFollower;

// The hand-set frame number that UIWorldFollower reads through TestFrame. Tests raise it before
// UpdatePlacement to start a new frame. Without that step, shows from earlier calls would still
// count against the quota of two per frame.
int32_t g_Frame = 1;
int32_t TestFrame() { return g_Frame; }
// One entry for each call of the placement hook: the follower and whether it passed the rules.
// Passing is not the same as being shown, since a follower held back by the quota is recorded as
// passed.
std::vector<std::pair<UIWorldFollower*, bool>> g_Placements;
void RecordPlacement(UIWorldFollower* follower, bool passed) { g_Placements.emplace_back(follower, passed); }

// Sets both the orthographic size and the field of view, so a test can switch the projection later
// without further setup. The size is half the view's height: 5 shows y from -5 to 5. The camera is
// left disabled, and a test that needs it found by layer has to enable it first.
MovraEngine::Camera* AddCamera(GameObject* object, bool orthographic)
{
    auto* camera = MovraEngine::AsInstance<MovraEngine::Camera>(object->AddComponent(tressel::NewString("Camera")));
    camera->set_orthographic(orthographic);
    camera->set_orthographicSize(5.0f);
    camera->set_fieldOfView(60.0f);
    camera->set_nearClipPlane(0.3f);
    camera->set_farClipPlane(1000.0f);
    camera->set_enabled(false);
    return camera;
}

// UIWorldFollower keeps its cameras, distance limit, frame source, hook and quota count in
// statics. The fixture therefore resets them both before and after each test, so that no test sees
// another's values.
class WorldFollowerTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        WidgetTests::ClearConsole();
        UIWorldFollower::ResetShared();
        UIWorldFollower::frameNumber = &TestFrame;
        UIWorldFollower::placementHook = &RecordPlacement;
        g_Frame = 1;
        g_Placements.clear();
        GameObject* eye = WidgetTests::MakeObject("World Eye");
        eye->get_transform()->set_position(Vector3(0, 0, 0));
        m_World = AddCamera(eye, false);
        UIWorldFollower::worldCamera = m_World;
        m_Root = WidgetTests::MakeObject("Follow Root")->AddComponent<XUI::UIRoot>();
        // The root stands far above the world camera at the origin, so a follower's world position
        // and its local position under the root differ in y and cannot be mistaken for each other.
        m_Root->get_transform()->set_position(Vector3(0, 5000, 0));
    }
    void TearDown() override
    {
        Game::LuaVmHolder::Reset();
        UIWorldFollower::ResetShared();
        // The static would otherwise go on pointing at TestFrame, and later users of the class
        // would see a frame number that stands still.
        UIWorldFollower::frameNumber = &MovraEngine::Time::get_frameCount;
        UIWorldFollower::placementHook = nullptr;
        WidgetTest::TearDown();
    }
    // A follower under the root with one child, following a target at `at`.
    UIWorldFollower* MakeFollower(const char* name, Vector3 at)
    {
        GameObject* object = WidgetTests::MakeObject(name, m_Root->get_gameObject());
        // The child is what gets switched on and off. The follower's own object stays active, so
        // ChildShown needs this child to exist.
        WidgetTests::MakeObject("Plate", object);
        GameObject* target = WidgetTests::MakeObject("Target");
        target->get_transform()->set_position(at);
        auto* follower = object->AddComponent<UIWorldFollower>();
        follower->target = target->get_transform();
        // The lifecycle methods are called by hand, in engine order. The target has to be set
        // before Start, because Start disables a follower that has none.
        follower->Awake();
        follower->Start();
        return follower;
    }
    static bool ChildShown(UIWorldFollower* follower)
    {
        return follower->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf();
    }
    MovraEngine::Camera* m_World = nullptr;
    XUI::UIRoot* m_Root = nullptr;
};

TEST_F(WorldFollowerTest, StartHidesTheChildrenOrSwitchesOffWithoutTarget)
{
    UIWorldFollower* follower = MakeFollower("Plate Follower", Vector3(0, 0, 10));
    EXPECT_FALSE(follower->shown);
    EXPECT_FALSE(ChildShown(follower));
    EXPECT_EQ(follower->rootTransform, m_Root->get_transform());

    // This follower has neither a target nor a root above it. Start reports the missing target
    // once and disables the component. The count of exactly one relies on SetUp having cleared the
    // console.
    auto* lonely = WidgetTests::MakeObject("Lonely")->AddComponent<UIWorldFollower>();
    lonely->Awake();
    lonely->Start();
    EXPECT_FALSE(lonely->get_enabled());
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kWorldFollowerNoTarget), 1);
    EXPECT_EQ(lonely->rootTransform, nullptr);
    // Outside any root placement does nothing at all, not even the hook.
    lonely->target = follower->target;
    lonely->UpdatePlacement();
    // The world camera is set and the target is now filled in, so the missing root is what stops
    // the call. The empty list also shows that Start does not run the hook for either follower.
    EXPECT_TRUE(g_Placements.empty());
}

// Each row gets its own follower and one placement. The rules are checked in three places: the
// shown flag, the child's active state and the value given to the hook.
TEST_F(WorldFollowerTest, PassRulesTable)
{
    struct Case
    {
        const char* what;
        Vector3 target;
        bool orthographic;
        bool requireOnScreen;
        bool allowShow;
        // Zero means no limit: the off-screen target, about 100.5 units away, still passes with it
        // when being on screen is not required. A positive limit is inclusive, so 50 passes at a
        // limit of 50 and 50.1 does not.
        float maxDistance;
        bool passes;
    };
    const Case cases[] = {
        {"in front, on screen", Vector3(0, 0, 10), false, true, true, 0.0f, true},
        {"behind a perspective camera", Vector3(0, 0, -10), false, false, true, 0.0f, false},
        {"behind an orthographic camera", Vector3(0, 0, -10), true, false, true, 0.0f, true},
        {"off screen, required", Vector3(100, 0, 10), false, true, true, 0.0f, false},
        {"off screen, not required", Vector3(100, 0, 10), false, false, true, 0.0f, true},
        {"not allowed", Vector3(0, 0, 10), false, true, false, 0.0f, false},
        {"at the distance limit", Vector3(0, 0, 50), false, true, true, 50.0f, true},
        {"past the distance limit", Vector3(0, 0, 50.1f), false, true, true, 50.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_World->set_orthographic(c.orthographic);
        // The limit is static and shared by all followers, so each row sets it again, including
        // the rows that want none.
        UIWorldFollower::maxDistance = c.maxDistance;
        UIWorldFollower* follower = MakeFollower("Case Follower", c.target);
        follower->requireOnScreen = c.requireOnScreen;
        follower->allowShow = c.allowShow;
        g_Placements.clear();
        // Four rows expect a show, but one frame allows two. Without a new frame per row, the
        // third passing row would be held back by the quota.
        ++g_Frame;
        follower->UpdatePlacement();
        EXPECT_EQ(follower->shown, c.passes);
        EXPECT_EQ(ChildShown(follower), c.passes);
        // The hook runs once per placement for failing rows too. This is an ASSERT because the
        // next line reads the first entry.
        ASSERT_EQ(g_Placements.size(), 1u);
        EXPECT_EQ(g_Placements[0].second, c.passes);
    }
}

TEST_F(WorldFollowerTest, ViewportEdgesCountAsOutside)
{
    m_World->set_orthographic(true);
    // Orthographic size 5 on a square view: x = -5 and x = 5 are the edges 0 and 1.
    const float aspect = m_World->get_aspect();
    // The half width of the view is the orthographic size times the aspect. A target at x = 5 *
    // aspect lands on viewport x = 0.5 + 0.5 = 1, and one at -5 * aspect on 0.
    for (float edge : {-5.0f * aspect, 5.0f * aspect})
    {
        UIWorldFollower* follower = MakeFollower("Edge Follower", Vector3(edge, 0, 10));
        ++g_Frame;
        follower->UpdatePlacement();
        EXPECT_FALSE(follower->shown) << edge;
        // The target has not moved, so passing now shows that the on-screen rule alone rejected
        // the edge. The first check also relies on requireOnScreen being on by default.
        follower->requireOnScreen = false;
        ++g_Frame;
        follower->UpdatePlacement();
        EXPECT_TRUE(follower->shown) << edge;
    }
}

// The quota limits how many followers change from hidden to shown in one frame, in the order they
// are updated. It spreads out the work of switching children on, and a follower that is held back
// gets another chance at its next placement.
TEST_F(WorldFollowerTest, TwoShowsPerFrameTheThirdWaitsAFrame)
{
    UIWorldFollower* a = MakeFollower("A", Vector3(0, 0, 10));
    UIWorldFollower* b = MakeFollower("B", Vector3(1, 0, 10));
    UIWorldFollower* c = MakeFollower("C", Vector3(-1, 0, 10));
    ++g_Frame;
    for (UIWorldFollower* f : {a, b, c})
        f->UpdatePlacement();
    EXPECT_TRUE(a->shown);
    EXPECT_TRUE(b->shown);
    EXPECT_FALSE(c->shown);
    EXPECT_FALSE(ChildShown(c));
    ++g_Frame;
    for (UIWorldFollower* f : {a, b, c})
        f->UpdatePlacement();
    EXPECT_TRUE(c->shown);
    // Three followers over two frames make six entries, all true: C passed the rules in the first
    // frame as well, although the quota kept it hidden.
    ASSERT_EQ(g_Placements.size(), 6u);
    for (const auto& placement : g_Placements)
        EXPECT_TRUE(placement.second);
    // A and B were already shown and use up nothing in the second frame, so C's show is the only
    // one counted.
    EXPECT_EQ(UIWorldFollower::showsThisFrame, 1);
    EXPECT_EQ(UIWorldFollower::matrixFrame, g_Frame);
}

// The scale is 0.6 per unit of distance up to 12, stays at 7.2 from 12 to 24, and is 0.3 per unit
// beyond that. So 10 gives 6, 24.1 gives 7.23 and 30 gives 9. The pieces meet at 12 and 24 (12 *
// 0.6 = 24 * 0.3 = 7.2), so the size does not jump there.
TEST_F(WorldFollowerTest, WorldPlacementScalesWithDistance)
{
    struct Case
    {
        float distance;
        float scale;
    };
    for (const Case& c : {Case{10.0f, 6.0f}, Case{11.9f, 7.14f}, Case{12.0f, 7.2f}, Case{24.0f, 7.2f},
                          Case{24.1f, 7.23f}, Case{30.0f, 9.0f}})
    {
        UIWorldFollower* follower = MakeFollower("World Follower", Vector3(0, 0, c.distance));
        // The offset moves the placed position but not the scale. Measured to the raised point,
        // the distance 10 would become about 10.0125 and the scale 6.0075, which is outside the
        // tolerance.
        follower->offset = Vector3(0, 0.5f, 0);
        ++g_Frame;
        follower->UpdatePlacement();
        const Vector3 scale = follower->get_transform()->get_localScale();
        EXPECT_NEAR(scale.x, c.scale, 1e-3f) << c.distance;
        EXPECT_NEAR(scale.y, c.scale, 1e-3f) << c.distance;
        EXPECT_FLOAT_EQ(scale.z, 1.0f);
        const Vector3 at = follower->get_transform()->get_position();
        EXPECT_NEAR(at.y, 0.5f, 1e-4f);
        EXPECT_NEAR(at.z, c.distance, 1e-4f);
    }
}

TEST_F(WorldFollowerTest, UIPlacementSnapsToWholeUnitsWithDepthOverTheRootScale)
{
    // A UI camera on the root's plane: one world unit of the UI is one local unit under a
    // root of scale 1, so viewport points map straight onto whole-unit local positions.
    GameObject* uiEye = WidgetTests::MakeObject("UI Eye", m_Root->get_gameObject());
    // The camera stands 100 units in front of the root's plane, so the plane lies between its near
    // and far clip planes.
    uiEye->get_transform()->set_localPosition(Vector3(0, 0, -100));
    MovraEngine::Camera* ui = AddCamera(uiEye, true);
    ui->set_orthographicSize(320.0f);
    // Setting a UI camera selects placement in root-local units. The world placement test leaves
    // it unset and gets a world position with a distance scale instead.
    UIWorldFollower::uiCamera = ui;
    // With an orthographic world camera, x maps to the viewport linearly whatever the depth, which
    // makes the factor of 64 hold for the target at z = 10.
    m_World->set_orthographic(true);
    const float aspect = ui->get_aspect();
    struct Case
    {
        float worldX;
        // The nearest whole unit, with halves going up, as in floor(x + 0.5): 10.5 gives 11 and
        // -10.5 gives -10. Plain truncation would turn 10.52 into 10, and rounding halves away
        // from zero would turn -10.5 into -11.
        float expected;
    };
    // World x maps to UI x by 320 / 5 = 64 units per unit (scaled by the same aspect).
    for (float half : {10.5f, -10.5f})
        EXPECT_FLOAT_EQ(UIWorldFollower::SnapToWholeUnit(half), half > 0 ? 11.0f : -10.0f);
    // Through the projections (which are not exact at the halves): nearest whole unit.
    for (const Case& c : {Case{10.52f / 64.0f, 11.0f}, Case{-10.48f / 64.0f, -10.0f}, Case{-10.52f / 64.0f, -11.0f},
                          Case{10.4f / 64.0f, 10.0f}})
    {
        UIWorldFollower* follower = MakeFollower("UI Follower", Vector3(c.worldX, 0, 10));
        // A scale other than 1 is set first, so the check below proves that UI placement writes
        // the scale back to 1.
        follower->get_transform()->set_localScale(Vector3(3, 3, 3));
        ++g_Frame;
        follower->UpdatePlacement();
        const Vector3 local = follower->get_transform()->get_localPosition();
        EXPECT_FLOAT_EQ(local.x, c.expected) << c.worldX << " aspect " << aspect;
        EXPECT_EQ(follower->get_transform()->get_localScale().x, 1.0f);
    }
    // The depth is the projected z over the root's z scale; a flat root keeps the local z.
    UIWorldFollower* deep = MakeFollower("Deep Follower", Vector3(0, 0, 10));
    const float projected =
        m_World->get_projectionMatrix().MultiplyPoint(m_World->get_worldToCameraMatrix().MultiplyPoint3x4(Vector3(0, 0, 10))).z;
    // Half the z scale has to double the local depth, so that the world depth under the root stays
    // equal to the projected z.
    m_Root->get_transform()->set_localScale(Vector3(1, 1, 0.5f));
    ++g_Frame;
    deep->UpdatePlacement();
    EXPECT_NEAR(deep->get_transform()->get_localPosition().z, projected / 0.5f, 1e-4f);
    // Dividing by a z scale of 0 would give an infinite or undefined depth. The check asks for a
    // finite z, starting from a known value of 7.
    m_Root->get_transform()->set_localScale(Vector3(1, 1, 0));
    deep->get_transform()->set_localPosition(Vector3(0, 0, 7));
    ++g_Frame;
    deep->UpdatePlacement();
    const Vector3 flat = deep->get_transform()->get_localPosition();
    EXPECT_TRUE(std::isfinite(flat.z));
}

TEST_F(WorldFollowerTest, WithoutWorldCameraNothingChanges)
{
    UIWorldFollower* follower = MakeFollower("Idle Follower", Vector3(0, 0, 10));
    // A position that placement would not produce by itself, so a write to it would show up in the
    // check of x.
    follower->get_transform()->set_localPosition(Vector3(3, 4, 5));
    UIWorldFollower::worldCamera = nullptr;
    ++g_Frame;
    follower->UpdatePlacement();
    EXPECT_FALSE(follower->shown);
    EXPECT_TRUE(g_Placements.empty());
    EXPECT_FLOAT_EQ(follower->get_transform()->get_localPosition().x, 3.0f);
}

TEST_F(WorldFollowerTest, ShowFunctionRunsOnceAndASecondReplacesTheFirst)
{
    // The bindings are registered before the new VM runs RegisterWrapClasses. The other Lua tests
    // here keep the same order.
    XUI::RegisterHudLuaBindings();
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    ASSERT_TRUE(Game::LuaVmHolder::Get()->RunChunk("first, second = 0, 0"));
    UIWorldFollower* follower = MakeFollower("Lua Follower", Vector3(0, 0, 10));
    // luaL_loadstring leaves the compiled chunk on the stack, and luaL_ref pops it and returns its
    // registry key. The chunk does not run here, so the counters stay at 0 until a show calls it.
    auto makeRef = [&](const char* body) {
        ::luaL_loadstring(L, body);
        return ::luaL_ref(L, LUA_REGISTRYINDEX);
    };
    const int first = makeRef("first = first + 1");
    follower->SetShowFunction(first);
    // The argument is evaluated first, so the second function gets its own key while the first is
    // still held. The freed key is therefore not reused, and looking it up afterwards shows
    // whether it was released.
    follower->SetShowFunction(makeRef("second = second + 1"));
    // The first reference went back to the registry.
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, first);
    EXPECT_FALSE(lua_isfunction(L, -1));
    lua_pop(L, 1);
    // The first show runs the function and drops its reference. The hide and the second show leave
    // the counter at 1, which is what makes it a one-shot.
    follower->SetVisible(true);
    follower->SetVisible(false);
    follower->SetVisible(true);
    // 0 stands for no function, so a later show has nothing to call.
    EXPECT_EQ(follower->showFunctionRef, 0);
    ASSERT_TRUE(Game::LuaVmHolder::Get()->RunChunk("assert(first == 0 and second == 1)"));

    // Through Lua: UIWorldFollower.SetShowFunction(follower, fn) with the follower as its
    // first argument, and a wrong first argument raises.
    lua_getglobal(L, "UIWorldFollower");
    // Indexing a value that is not a table would raise a Lua error outside a protected call, so
    // the test stops here instead.
    ASSERT_TRUE(lua_istable(L, -1));
    lua_getfield(L, -1, "SetShowFunction");
    Game::LuaMarshal::PushManaged(L, follower, "UIWorldFollower");
    ASSERT_EQ(::luaL_loadstring(L, "second = second + 10"), 0);
    // The stack holds the class table, the function, the follower and the chunk. The call consumes
    // the last three and leaves no result, and the pop after it removes the table.
    ASSERT_TRUE(Game::LuaVmHolder::Get()->PCall(2, 0));
    lua_pop(L, 1);
    // The follower is still shown from the calls above, and the function runs on a change to
    // shown. Hiding it first lets UpdatePlacement make that change in a new frame: 1 + 10 = 11.
    follower->SetVisible(false);
    ++g_Frame;
    follower->UpdatePlacement();
    ASSERT_TRUE(Game::LuaVmHolder::Get()->RunChunk("assert(second == 11)"));
    EXPECT_FALSE(Game::LuaVmHolder::Get()->RunChunk("UIWorldFollower.SetShowFunction(42, function() end)"));
    EXPECT_GE(WidgetTests::ConsoleCount(XUI::kWorldFollowerNotFollower), 1);
}

TEST_F(WorldFollowerTest, LuaReadsAndWritesTheFollowersFields)
{
    XUI::RegisterHudLuaBindings();
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    UIWorldFollower* follower = MakeFollower("Lua Fields", Vector3(0, 0, 10));
    follower->offset = Vector3(0, 0.5f, 0);
    Game::LuaMarshal::PushManaged(L, follower, "UIWorldFollower");
    // Setting the global pops the pushed follower, so the stack is balanced before the chunk runs.
    lua_setglobal(L, "f");
    EXPECT_TRUE(Game::LuaVmHolder::Get()->RunChunk(
        "local o = f:get_offset()\n"
        "assert(o.x == 0 and o.y == 0.5 and o.z == 0)\n"
        "f:set_offset(Vector3(1, 2, 3))\n"
        "f:set_requireOnScreen(false)\n"
        "f:set_allowShow(false)\n"
        "assert(f:get_target() ~= nil)"));
    // The chunk read the offset set from C++, and these checks read what Lua wrote, so Vector3 is
    // covered in both directions.
    EXPECT_FLOAT_EQ(follower->offset.x, 1.0f);
    EXPECT_FLOAT_EQ(follower->offset.y, 2.0f);
    EXPECT_FLOAT_EQ(follower->offset.z, 3.0f);
    EXPECT_FALSE(follower->requireOnScreen);
    EXPECT_FALSE(follower->allowShow);
    Game::LuaVmHolder::Reset();
}

// A derived managed component that overrides the per-frame hook.
struct RecordingFollow : XUI::FollowTarget
{
    void Ctor() { FollowTarget::Ctor(); }
    void OnUpdate(bool visible) { s_Updates.push_back(visible); }
    // Shared by all instances and kept between tests, so the fixture's SetUp clears it.
    static inline std::vector<bool> s_Updates;
};
tressel::ClassDef<RecordingFollow, XUI::FollowTarget> s_RecordingFollow(
    "Game.dll", "WorldFollowerTests", "RecordingFollow",
    [](tressel::ClassBuilder<RecordingFollow>& c)
    {
        c.Constructor<&RecordingFollow::Ctor>();
        // Registering the method as a virtual under the base's name is what ties this OnUpdate to
        // the hook that Update calls.
        c.Virtual<&RecordingFollow::OnUpdate>("OnUpdate");
    });

// FollowTarget: one orthographic camera at the origin renders both the target and the UI
// object, so a viewport point maps back onto the same world point.
class FollowTargetTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        WidgetTests::ClearConsole();
        m_Camera = AddCamera(WidgetTests::MakeObject("Follow Eye"), true);
        // Replaces the size of 5 from AddCamera. The view now reaches 20 units up and down, which
        // keeps the target at (10.7, -3.2) inside it.
        m_Camera->set_orthographicSize(20.0f);
        RecordingFollow::s_Updates.clear();
    }
    template <class Follow = XUI::FollowTarget>
    Follow* MakeFollow(Vector3 at)
    {
        GameObject* object = WidgetTests::MakeObject("Marker");
        WidgetTests::MakeObject("Marker Child", object);
        GameObject* target = WidgetTests::MakeObject("Marked");
        target->get_transform()->set_position(at);
        auto* follow = object->AddComponent<Follow>();
        follow->target = target->get_transform();
        // Both cameras and the target are set before Start. Start looks for cameras by layer when
        // none are given, and disables the component when there is no target.
        follow->gameCamera = m_Camera;
        follow->uiCamera = m_Camera;
        follow->Awake();
        follow->Start();
        return follow;
    }
    static bool ChildActive(XUI::FollowTarget* follow)
    {
        return follow->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf();
    }
    MovraEngine::Camera* m_Camera = nullptr;
};

// Each axis is rounded down, not towards zero: 10.7 becomes 10 and -3.2 becomes -4. The target's
// depth of 5 is dropped and the local z is 0. The marker has no parent, so its local and world
// positions are the same.
TEST_F(FollowTargetTest, PlacesOnWholeUnitsRoundingDown)
{
    XUI::FollowTarget* follow = MakeFollow(Vector3(10.7f, -3.2f, 5.0f));
    EXPECT_FALSE(ChildActive(follow));
    follow->Update();
    EXPECT_TRUE(follow->isVisible);
    EXPECT_TRUE(ChildActive(follow));
    const Vector3 local = follow->get_transform()->get_localPosition();
    EXPECT_FLOAT_EQ(local.x, 10.0f);
    EXPECT_FLOAT_EQ(local.y, -4.0f);
    EXPECT_FLOAT_EQ(local.z, 0.0f);
}

TEST_F(FollowTargetTest, ADerivedComponentsOverrideOfOnUpdateRunsEveryStep)
{
    RecordingFollow* follow = MakeFollow<RecordingFollow>(Vector3(0, 0, 5));
    ASSERT_NE(follow, nullptr);
    follow->Update();
    // An orthographic camera accepts targets behind it, so the projection has to change as well
    // for the move to z = -5 to count as invisible.
    m_Camera->set_orthographic(false);
    follow->target->set_position(Vector3(0, 0, -5));
    follow->Update();
    EXPECT_EQ(RecordingFollow::s_Updates, (std::vector<bool>{true, false}));
    // A step that stops early for a missing target does not reach the hook.
    follow->target = nullptr;
    follow->Update();
    // The two entries come from the visible and the invisible step. The hook runs for both, so an
    // override must not assume that the marker is visible.
    EXPECT_EQ(RecordingFollow::s_Updates.size(), 2u);
}

TEST_F(FollowTargetTest, VisibilityRules)
{
    const float halfWidth = 20.0f * m_Camera->get_aspect();
    struct Case
    {
        const char* what;
        Vector3 at;
        bool orthographic;
        // Limits visibility to the inside of the view, with the edges counting as outside.
        // Switching it off does not help a target behind a perspective camera, which stays
        // invisible either way.
        bool disableIfInvisible;
        bool visible;
    };
    const Case cases[] = {
        {"behind a perspective camera, not limited to the view", Vector3(0, 0, -5), false, false, false},
        {"behind an orthographic camera", Vector3(0, 0, -5), true, true, true},
        {"on the left edge", Vector3(-halfWidth, 0, 5), true, true, false},
        {"on the right edge", Vector3(halfWidth, 0, 5), true, true, false},
        {"on the edge, not limited to the view", Vector3(halfWidth, 0, 5), true, false, true},
        {"inside", Vector3(1, 1, 5), false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Camera->set_orthographic(c.orthographic);
        // A new marker per row starts with its child off, so an earlier row's visibility cannot
        // carry over. The last row is in view under perspective: at depth 5 a 60 degree field
        // reaches about 2.89 units up, and the target is at 1.
        XUI::FollowTarget* follow = MakeFollow(c.at);
        follow->disableIfInvisible = c.disableIfInvisible;
        follow->Update();
        EXPECT_EQ(follow->isVisible, c.visible);
        EXPECT_EQ(ChildActive(follow), c.visible);
    }
}

TEST_F(FollowTargetTest, ChildrenSwitchOnlyWhenTheVisibilityChanges)
{
    XUI::FollowTarget* follow = MakeFollow(Vector3(0, 0, 5));
    follow->Update();
    GameObject* child = follow->get_transform()->GetChild(0)->get_gameObject();
    // Switched off from outside: a frame with the same visibility leaves it alone.
    child->SetActive(false);
    follow->Update();
    // Code that hides a child by hand keeps it hidden while the visibility stays the same, but
    // loses that setting at the next change from invisible to visible, as the steps below show.
    EXPECT_FALSE(child->get_activeSelf());
    follow->target->set_position(Vector3(0, 0, -5));
    m_Camera->set_orthographic(false);
    follow->Update();
    follow->target->set_position(Vector3(0, 0, 5));
    follow->Update();
    EXPECT_TRUE(child->get_activeSelf());
    // Invisible frames keep the last position.
    follow->target->set_position(Vector3(0, 0, -5));
    const Vector3 before = follow->get_transform()->get_position();
    follow->Update();
    EXPECT_FLOAT_EQ(follow->get_transform()->get_position().x, before.x);
}

TEST_F(FollowTargetTest, LuaReadsAndWritesTheFieldsAndRefusesOtherKinds)
{
    XUI::RegisterHudLuaBindings();
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    XUI::FollowTarget* follow = MakeFollow(Vector3(0, 0, 5));
    Game::LuaMarshal::PushManaged(L, follow, "FollowTarget");
    lua_setglobal(L, "follow");
    // A valid managed object of the wrong class, used below to show that the bindings check the
    // type and not merely that the value is an object.
    Game::LuaMarshal::PushManaged(L, m_Camera, "Camera");
    lua_setglobal(L, "eye");
    EXPECT_TRUE(Game::LuaVmHolder::Get()->RunChunk(
        "follow:set_disableIfInvisible(false)\n"
        "follow:set_uiCamera(nil)\n"
        "assert(follow:get_uiCamera() == nil and follow:get_disableIfInvisible() == false)"));
    EXPECT_FALSE(follow->disableIfInvisible);
    EXPECT_EQ(follow->uiCamera, nullptr);
    // A camera where a transform belongs, or a first argument that is no follow target.
    EXPECT_FALSE(Game::LuaVmHolder::Get()->RunChunk("follow:set_target(eye)"));
    // The refused call raises before it writes, so the earlier target is still in place.
    EXPECT_NE(follow->target, nullptr);
    EXPECT_FALSE(Game::LuaVmHolder::Get()->RunChunk("FollowTarget.get_target(eye)"));
    // This fixture has no TearDown of its own that drops the VM, so the test does it here.
    Game::LuaVmHolder::Reset();
}

TEST_F(FollowTargetTest, MissingTargetSwitchesOffAndCamerasAreFoundByLayer)
{
    auto* lonely = WidgetTests::MakeObject("Lonely Marker")->AddComponent<XUI::FollowTarget>();
    lonely->Awake();
    lonely->Start();
    EXPECT_FALSE(lonely->get_enabled());
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kFollowTargetNoTarget), 1);

    // AddCamera leaves the camera disabled, and the lookup is expected to find an enabled one.
    m_Camera->set_enabled(true);
    // Mask 1 has just bit 0 set, so the camera draws layer 0. The marker and its target are both
    // on that layer, which is why one camera is found for both roles.
    m_Camera->set_cullingMask(1);
    GameObject* object = WidgetTests::MakeObject("Found Marker");
    auto* follow = object->AddComponent<XUI::FollowTarget>();
    follow->target = WidgetTests::MakeObject("Found Target")->get_transform();
    follow->Awake();
    follow->Start();
    EXPECT_EQ(follow->gameCamera, m_Camera);
    EXPECT_EQ(follow->uiCamera, m_Camera);
    m_Camera->set_enabled(false);
}
} // namespace WorldFollowerTests
