// Keeping content inside a panel's clip region (at once or by a spring), the panel a widget
// outside every panel is put under, box colliders fitted through the collider itself, and the
// scripts' reach of these members.
#include <gtest/gtest.h>

#include <memory>

#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/springs/Springs.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Rigidbody.h"
#include "game/ui-widgets/events/UICamera.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::Bounds;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using MovraEngine::Vector4;
using XUI::SpringPosition;
using XUI::UIPanel;
using XUI::UITexture;
using XUI::UIWidgetTools;

// Most tests share one layout: a clipping panel whose usable area ends at 96, and a content object
// sticking out to 150, which has to move by -54. Around it the tests check how a widget finds a
// panel, how box colliders take a widget's size, and when a panel gets a physics body. The script
// tests put a Lua machine into the global holder, pass objects in as Lua globals, run one chunk
// and reset the holder. The static frame marker of UIPanel outlives a test, so the fixture resets
// it.
class PanelConstrainTest : public WidgetTest
{
protected:
    void TearDown() override
    {
        WidgetTest::TearDown();
        // This comes after the base teardown, so a value written while that runs is overwritten
        // too.
        UIPanel::mUpdateFrame = -1;
    }
    // A soft-clipping panel over (0, 0, 200, 200) with softness 4: the area is -96..96.
    UIPanel* MakeClipPanel(const char* name)
    {
        MovraEngine::GameObject* object = WidgetTests::MakeObject(name);
        UIPanel* panel = object->AddComponent<UIPanel>();
        panel->Start();
        // The usable half size is 200 / 2 - 4 = 96 on both axes. Without clipping switched on, the
        // region and the softness would not bound anything.
        panel->set_clipMode(UIPanel::kSoftClip);
        panel->set_baseClipRegion(Vector4(0, 0, 200, 200));
        panel->set_clipEdgeSoftness(Vector2(4, 4));
        return panel;
    }
    // A content object under the panel whose one 50 x 50 widget spans (100, 0) to (150, 50).
    MovraEngine::Transform* MakeContent(UIPanel* panel, const char* name)
    {
        // The content object stays at the panel's origin and only its child is offset, so its
        // local position afterwards is exactly the move that was applied.
        MovraEngine::GameObject* content = WidgetTests::MakeObject(name, panel->get_gameObject());
        MovraEngine::GameObject* item = WidgetTests::MakeObject("Item", content);
        UITexture* widget = item->AddComponent<UITexture>();
        widget->SetDimensions(50, 50);
        // The widget is centred here, so it reaches from 125 - 25 = 100 to 150 in x and from 0 to
        // 50 in y.
        item->get_transform()->set_localPosition(Vector3(125, 25, 0));
        return content->get_transform();
    }
};

// Compares axis by axis with the tolerance of EXPECT_FLOAT_EQ. A mismatch on one axis does not
// hide the others.
void ExpectPoint(Vector3 actual, Vector3 expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST_F(PanelConstrainTest, ContentIsMovedInsideAtOnceAndItsSpringStops)
{
    UIPanel* panel = MakeClipPanel("Clip");
    // The right edge lies at 150 and may reach 96, which gives 96 - 150 = -54. In y, 0 to 50 is
    // already inside, so nothing moves.
    ExpectPoint(panel->ConstrainOffset(Vector2(100, 0), Vector2(150, 50)), Vector3(-54, 0, 0));
    MovraEngine::Transform* content = MakeContent(panel, "Content");
    // A spring is already running on the content. The immediate move has to switch it off, or it
    // would go on pulling the content towards its own target.
    SpringPosition* spring = content->get_gameObject()->AddComponent<SpringPosition>();
    ASSERT_TRUE(spring->get_enabled());

    EXPECT_TRUE(panel->ConstrainTarget(content, true));
    ExpectPoint(content->get_localPosition(), Vector3(-54, 0, 0));
    // The spring component stays on the object and is only disabled.
    EXPECT_FALSE(spring->get_enabled());
    // Inside now: nothing more to do.
    EXPECT_FALSE(panel->ConstrainTarget(content, true));
    ExpectPoint(content->get_localPosition(), Vector3(-54, 0, 0));

    // The bounds form moves the caller's bounds with the target.
    Bounds bounds(Vector3(-200, 0, 0), Vector3(20, 20, 0));
    // The bounds reach from -210 to -190 in x, so the left edge needs +114 to get to -96. The same
    // 114 goes to both: the centre moves from -200 to -86 and the content from -54 to 60. Here the
    // caller's bounds decide, not the widget's real place.
    EXPECT_TRUE(panel->ConstrainTarget(content, bounds, true));
    ExpectPoint(bounds.get_center(), Vector3(-86, 0, 0));
    ExpectPoint(content->get_localPosition(), Vector3(60, 0, 0));
    // A null target reports that nothing was moved.
    EXPECT_FALSE(panel->ConstrainTarget(nullptr, true));
}

TEST_F(PanelConstrainTest, ContentSpringsInsideInLocalSpaceAndUnscaledTime)
{
    UIPanel* panel = MakeClipPanel("Clip");
    MovraEngine::Transform* content = MakeContent(panel, "Content");
    // True means that a correction was needed, not that it has already been carried out.
    EXPECT_TRUE(panel->ConstrainTarget(content, false));
    // Not moved yet: a spring carries it there.
    ExpectPoint(content->get_localPosition(), Vector3(0, 0, 0));
    // MakeContent adds no spring, so this one was put there by the call itself.
    SpringPosition* spring = content->get_gameObject()->GetComponent<SpringPosition>();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(spring));
    EXPECT_TRUE(spring->get_enabled());
    // The target is the current local position plus the offset, 0 - 54.
    ExpectPoint(spring->target, Vector3(-54, 0, 0));
    EXPECT_FLOAT_EQ(spring->strength, 13.0f);
    EXPECT_FALSE(spring->worldSpace);
    EXPECT_TRUE(spring->ignoreTimeScale);
}

TEST_F(PanelConstrainTest, AWidgetOutsideEveryPanelGoesUnderTheRootsPanel)
{
    // Without a root the widget stays alone, with the tools' warning.
    MovraEngine::GameObject* lone = WidgetTests::MakeObject("Lone");
    UITexture* loneWidget = lone->AddComponent<UITexture>();
    // Start already tries to attach the widget, which is where the first warnings come from.
    loneWidget->Start();
    // Each attempt to attach it reports the missing root.
    const auto warnings = WidgetTests::ConsoleCount(XUI::kCreateUINoRootWarning);
    // The test does not fix how many attempts Start makes. It notes the count and then demands
    // exactly one more warning for one more attempt.
    EXPECT_GE(warnings, 1);
    EXPECT_EQ(loneWidget->AttachToPanel(), nullptr);
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kCreateUINoRootWarning), warnings + 1);
    // With the create flag off the search only looks, and there is no panel to find yet.
    EXPECT_EQ(UIPanel::Find(lone->get_transform(), false), nullptr);

    MovraEngine::GameObject* rootObject = WidgetTests::MakeObject("Root");
    rootObject->AddComponent<XUI::UIRoot>();
    MovraEngine::GameObject* panelObject = WidgetTests::MakeObject("RootPanel", rootObject);
    // The layer is set before any widget joins, since the trees moved under this panel are
    // expected to take it over.
    panelObject->set_layer(8);
    UIPanel* panel = panelObject->AddComponent<UIPanel>();
    panel->Start();
    // Without the create flag nothing moves.
    EXPECT_EQ(UIPanel::Find(lone->get_transform(), false, 8), nullptr);
    // Compared with the engine's own equality: the object is still at top level, although a root
    // with a panel now exists.
    EXPECT_TRUE(MovraEngine::Object::op_Equality(lone->get_transform()->get_parent(), nullptr));

    // The widget sits one level down, to show that its topmost parent is moved, not the widget's
    // own object.
    MovraEngine::GameObject* window = WidgetTests::MakeObject("Window");
    MovraEngine::GameObject* button = WidgetTests::MakeObject("Button", window);
    UITexture* widget = button->AddComponent<UITexture>();
    widget->Start();
    EXPECT_EQ(widget->AttachToPanel(), panel);
    EXPECT_EQ(widget->panel, panel);
    // The whole window goes under the panel, so the button keeps its place inside it.
    EXPECT_TRUE(MovraEngine::Object::op_Equality(window->get_transform()->get_parent(), panelObject->get_transform()));
    // The layer change reaches the children of the moved tree as well.
    EXPECT_EQ(button->get_layer(), 8);
    EXPECT_GE(panel->widgets->IndexOf(widget), 0);
    // The same widget that failed before now succeeds, so an earlier failure is not remembered.
    EXPECT_EQ(loneWidget->AttachToPanel(), panel);

    // The layer asked for would be a new root's; no root is made, so the tree takes the layer of
    // the root's panel it goes under.
    MovraEngine::GameObject* popup = WidgetTests::MakeObject("Popup");
    // The popup starts on layer 3 and also asks for 3, so the 8 found afterwards can only come
    // from the panel.
    popup->set_layer(3);
    EXPECT_EQ(UIPanel::Find(popup->get_transform(), true, 3), panel);
    EXPECT_EQ(popup->get_layer(), 8);

    // The scripts' forms: Find with its create flag (and layer), FindAbove without creating.
    MovraEngine::GameObject* scripted = WidgetTests::MakeObject("Scripted");
    MovraEngine::GameObject* other = WidgetTests::MakeObject("Other");
    // The holder owns the machine until Reset. The wrap classes must be registered before the
    // chunk runs, because it refers to UIPanel by name.
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    Game::LuaMarshal::PushManaged(L, scripted->get_transform(), "Transform");
    // lua_setglobal pops the value it stores, so the stack is level again after each pair of push
    // and set.
    lua_setglobal(L, "scripted");
    Game::LuaMarshal::PushManaged(L, other->get_transform(), "Transform");
    lua_setglobal(L, "other");
    // Lua's "and" works from left to right and stops at the first false. The order matters: the
    // two lookups on "other" that expect nil come before the last call, which puts it under the
    // panel.
    const char* chunk = "return tostring(UIPanel.FindAbove(other) == nil and UIPanel.Find(other, false) == nil "
                        "and UIPanel.Find(scripted, true, 3) ~= nil and UIPanel.FindAbove(scripted) ~= nil "
                        "and UIPanel.Find(other, true) ~= nil)";
    // On failure the error text is on top of the stack, which is what the message prints.
    ASSERT_EQ(luaL_loadstring(L, chunk), 0) << lua_tostring(L, -1);
    ASSERT_TRUE(Game::LuaVmHolder::Get()->PCall(0, 1)) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "true");
    // The stack is cleared only after the comparison, because the string belongs to Lua and is
    // only guaranteed while its value is on the stack.
    lua_settop(L, 0);
    Game::LuaVmHolder::Reset();
    // The move made by the script is checked from this side as well, after the machine is gone.
    EXPECT_TRUE(MovraEngine::Object::op_Equality(scripted->get_transform()->get_parent(), panelObject->get_transform()));
}

TEST_F(PanelConstrainTest, ABoxColliderIsFittedThroughItselfAndReportedByTheWidget)
{
    MovraEngine::GameObject* object = WidgetTests::MakeObject("Boxed");
    UITexture* widget = object->AddComponent<UITexture>();
    widget->SetDimensions(80, 40);
    // Checked before and after adding the collider, so the answer is shown to follow the object's
    // real state.
    EXPECT_FALSE(widget->get_hasBoxCollider());
    UIWidgetTools::AddWidgetCollider(object);
    EXPECT_TRUE(widget->get_hasBoxCollider());
    auto* box = object->GetComponent<MovraEngine::BoxCollider>();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(box));
    ExpectPoint(box->get_size(), Vector3(80, 40, 0));
    // The collider stops following the widget, so only the collider form refits it.
    widget->autoResizeCollider = false;
    // Only the left half of the widget is drawn from here on, so the collider should shrink from
    // 80 to 40 in width.
    widget->set_drawRegion(Vector4(0, 0, 0.5f, 1));
    // Still the old size, which proves that the next call does the refit and not the draw region
    // setter.
    ExpectPoint(box->get_size(), Vector3(80, 40, 0));
    UIWidgetTools::UpdateWidgetCollider(box, false);
    ExpectPoint(box->get_size(), Vector3(40, 40, 0));
    // The widget spans -40 to 40 around its pivot; its left half is -40 to 0, with the centre at
    // -20.
    ExpectPoint(box->get_center(), Vector3(-20, 0, 0));
    // The cast gives the null a type and so picks the collider form. The call only has to return
    // without doing anything.
    UIWidgetTools::UpdateWidgetCollider(static_cast<MovraEngine::BoxCollider*>(nullptr), false);
}

TEST_F(PanelConstrainTest, ASizeStoredInTheScaleBecomesTheSizeAndTheColliderFollows)
{
    MovraEngine::GameObject* object = WidgetTests::MakeObject("Scaled");
    UITexture* widget = object->AddComponent<UITexture>();
    // The collider is added before the widget has its real size, so the size checked at the end
    // must come from a later refit.
    UIWidgetTools::AddWidgetCollider(object);
    // Automatic following is switched off, yet Start is still expected to refit the collider when
    // it converts the scale.
    widget->autoResizeCollider = false;
    object->get_transform()->set_localScale(Vector3(300, 200, 1));
    // Start turns the scale of 300 by 200 into width and height.
    widget->Start();
    EXPECT_EQ(widget->get_width(), 300);
    EXPECT_EQ(widget->get_height(), 200);
    // The scale goes back to one; left at 300 by 200 it would multiply the new size a second time.
    ExpectPoint(object->get_transform()->get_localScale(), Vector3(1, 1, 1));
    auto* box = object->GetComponent<MovraEngine::BoxCollider>();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(box));
    ExpectPoint(box->get_size(), Vector3(300, 200, 0));
}

TEST_F(PanelConstrainTest, APanelSeenByA3DEventCameraCarriesAKinematicBodyFromItsNextStart)
{
    const struct
    {
        int32_t rayMode;
        // Whether a body is expected: only the two 3D ray modes call for one.
        bool body;
    } cases[] = {{XUI::UICamera::World3D, true}, {XUI::UICamera::UI3D, true}, {XUI::UICamera::World2D, false},
                 {XUI::UICamera::UI2D, false}};
    for (const auto& c : cases)
    {
        MovraEngine::GameObject* view = WidgetTests::MakeObject("Event view");
        MovraEngine::Camera* camera = view->AddComponent<MovraEngine::Camera>();
        XUI::UICamera* events = view->AddComponent<XUI::UICamera>();
        events->rayMode = c.rayMode;
        MovraEngine::GameObject* object = WidgetTests::MakeObject("Bodied panel");
        UIPanel* panel = object->AddComponent<UIPanel>();
        // The first start finds no camera yet (the start hook picks it after the initialise
        // step); an enable after that does.
        panel->Start();
        // The camera is set by hand after Start, so the missing body checked next is the result of
        // a start without a camera.
        panel->mCam = camera;
        EXPECT_FALSE(MovraEngine::Object::op_Implicit(object->GetComponentByName(tressel::NewString("Rigidbody"))));
        // Switching off and on again makes the panel run its enable step, now with a camera to
        // look at.
        panel->set_enabled(false);
        panel->set_enabled(true);
        // The body is looked for on the native object behind the managed one, found through its
        // instance id, because its physics settings are read from the native component.
        auto* native = dynamic_cast<Movra::GameObject*>(FindObjectByInstanceId(object->GetInstanceID()));
        ASSERT_NE(native, nullptr);
        auto* body = dynamic_cast<::Rigidbody*>(native->FindComponentDerived(::Rigidbody::kClassId));
        EXPECT_EQ(body != nullptr, c.body) << c.rayMode;
        if (body != nullptr)
        {
            // Kinematic and without gravity: the body must not fall or be pushed, or it would
            // carry the panel away.
            EXPECT_TRUE(body->GetIsKinematic());
            EXPECT_FALSE(body->GetUseGravity());
            // One body only, however often the panel comes back.
            panel->set_enabled(false);
            panel->set_enabled(true);
            // All components are walked, since a lookup that returns one body could not show a
            // second.
            int bodies = 0;
            for (int i = 0; i < native->GetComponentCount(); ++i)
                if (dynamic_cast<::Rigidbody*>(native->GetComponentAtIndex(i)) != nullptr)
                    ++bodies;
            EXPECT_EQ(bodies, 1);
        }
        // The panel is switched off before the next case builds its own camera and panel.
        panel->set_enabled(false);
    }
}

// The scripts reach the panel's constraint, its cumulative clipping and the widget and panel
// tools through XUITools.
TEST_F(PanelConstrainTest, LuaScriptsReachTheConstraintAndTheTools)
{
    UIPanel* panel = MakeClipPanel("LuaClip");
    MovraEngine::Transform* content = MakeContent(panel, "LuaContent");
    // An empty object: the next widget depth under it must be 0, and 1 once the script has added a
    // sprite at depth 0.
    MovraEngine::GameObject* holder = WidgetTests::MakeObject("LuaHolder");
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    Game::LuaMarshal::PushManaged(L, panel, "UIPanel");
    lua_setglobal(L, "panel");
    Game::LuaMarshal::PushManaged(L, content, "Transform");
    lua_setglobal(L, "content");
    Game::LuaMarshal::PushManaged(L, holder, "GameObject");
    lua_setglobal(L, "holder");
    // The script needs a real camera for the corner and side calls; the same chunk checks that a
    // nil camera raises an error.
    Game::LuaMarshal::PushManaged(L, WidgetTests::MakeCamera()->GetComponent<MovraEngine::Camera>(), "Camera");
    lua_setglobal(L, "camera");
    // Each check adds its name to a list instead of raising, so one run reports all that fail. The
    // offset call takes plain tables with x and y as vectors. The first ConstrainTarget moves the
    // content and returns true; the second finds it inside and returns false. The sides are taken
    // before any root exists, and CreateUI must give nil for the same reason.
    const char* chunk = R"(
        local failures = {}
        local function check(ok, what) if not ok then failures[#failures + 1] = what end end
        check(panel:get_hasCumulativeClipping(), "cumulative clipping")
        local offset = panel:CalculateConstrainOffset({x = 100, y = 0}, {x = 150, y = 50})
        check(offset.x == -54 and offset.y == 0, "offset")
        check(panel:ConstrainTarget(content, true), "moved")
        check(not panel:ConstrainTarget(content, true), "inside")
        check(XUITools.NextWidgetDepth(holder) == 0, "next depth")
        local sprite = XUITools.AddSprite(holder, nil, "none")
        check(sprite ~= nil and sprite:get_depth() == 0 and XUITools.NextWidgetDepth(holder) == 1, "sprite")
        XUITools.AddWidgetCollider(holder)
        XUITools.UpdateWidgetCollider(holder, true)
        local corners = XUITools.GetWorldCorners(camera)
        local sides = XUITools.GetSides(camera, 5, nil)
        check(#corners == 4 and corners[1].x == -corners[3].x and #sides == 4 and sides[2].x == 0, "view points")
        check(not pcall(XUITools.GetSides, nil), "a camera is required")
        check(XUITools.CreateUI(true) == nil and XUITools.CreateUI(nil, false) == nil, "no root")
        check(XUITools.get_fileAccess ~= nil and XUITools.CreateUI ~= nil, "one class")
        return table.concat(failures, ", ")
    )";
    ASSERT_EQ(luaL_loadstring(L, chunk), 0) << lua_tostring(L, -1);
    ASSERT_TRUE(Game::LuaVmHolder::Get()->PCall(0, 1)) << lua_tostring(L, -1);
    // An empty string means that no check failed; otherwise the message lists the failed names.
    EXPECT_STREQ(lua_tostring(L, -1), "");
    lua_settop(L, 0);
    Game::LuaVmHolder::Reset();
    // The script's single move is visible on the engine object: 96 - 150 = -54.
    ExpectPoint(content->get_localPosition(), Vector3(-54, 0, 0));
}
} // namespace

namespace
{
// The anchoring, pivot, panel and root members the scripts use, each reached from Lua: a member
// that is missing or refuses its arguments is reported by name.
TEST_F(PanelConstrainTest, LuaScriptsReachAnchorsPivotsPanelsAndTheRoot)
{
    UIPanel* panel = MakeClipPanel("LuaAnchors");
    MovraEngine::Transform* content = MakeContent(panel, "LuaAnchorContent");
    // The first child is the item that carries the widget; the content object itself has none.
    UITexture* widget = content->GetChild(0)->get_gameObject()->GetComponent<UITexture>();
    ASSERT_NE(widget, nullptr);
    widget->Start();
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    Game::LuaMarshal::PushManaged(L, panel, "UIPanel");
    lua_setglobal(L, "panel");
    Game::LuaMarshal::PushManaged(L, widget, "UITexture");
    lua_setglobal(L, "widget");
    Game::LuaMarshal::PushManaged(L, content, "Transform");
    lua_setglobal(L, "content");
    // Clears what the setup may have logged, so the count at the end covers the script only.
    WidgetTests::ClearConsole();
    // A step fails if it raises or returns false; nil passes. Offsets are rounded: 2.4 gives 2 and
    // -2.6 gives -3. SetToNearest takes the side with the smallest distance: of 5, -1 and 7 the
    // middle one, of 4, 9 and 2 the third, at 0.75. The corner and side steps expect the first
    // region, half of 200, so they must stay ahead of SetRect and set_clipRange, which change it.
    // The pivot step puts 4 back before later steps use the widget.
    const char* chunk = R"(
        local failures = {}
        local function try(what, f)
            local ok, result = pcall(f)
            if not ok then failures[#failures + 1] = what .. ": " .. tostring(result)
            elseif result == false then failures[#failures + 1] = what end
        end
        local target = panel:get_transform()
        -- The engine's own classes are not bound here: a target is known by the rect found on it.
        local function onPanel(anchor) return anchor:get_target() ~= nil and anchor:get_rect():get_clipMode() == 3 end
        try("anchor camera", function() widget:get_anchorCamera() return true end)
        try("anchors", function()
            return widget:get_leftAnchor() ~= nil and widget:get_rightAnchor():get_relative() == 1 and
                widget:get_bottomAnchor():get_relative() == 0 and widget:get_topAnchor() ~= nil
        end)
        try("set an anchor", function()
            widget:set_topAnchor(widget:get_topAnchor()) return true end)
        try("update mode", function()
            local was = widget:get_updateAnchors()
            widget:set_updateAnchors(0)
            local now = widget:get_updateAnchors()
            widget:set_updateAnchors(was)
            return was == 1 and now == 0
        end)
        try("anchor to a transform", function()
            widget:SetAnchor(target) return onPanel(widget:get_leftAnchor()) end)
        try("anchor to an object", function()
            widget:SetAnchor(panel:get_gameObject()) return onPanel(widget:get_rightAnchor()) end)
        try("anchor with offsets", function()
            widget:SetAnchor(panel:get_gameObject(), 1, 2, -3, -4)
            return widget:get_leftAnchor():get_absolute() == 1 and widget:get_bottomAnchor():get_absolute() == 2 and
                widget:get_rightAnchor():get_absolute() == -3 and widget:get_topAnchor():get_absolute() == -4
        end)
        local side = SideAnchor.New(0.5)
        try("side set", function()
            side:Set(0.25, 2.4)
            local first = side:get_relative() == 0.25 and side:get_absolute() == 2
            side:Set(target, 1, -2.6)
            return first and side:get_target() ~= nil and side:get_absolute() == -3
        end)
        try("side nearest", function()
            side:SetToNearest(5, -1, 7)
            local first = side:get_relative() == 0.5 and side:get_absolute() == -1
            side:SetToNearest(0, 0.25, 0.75, 4, 9, 2)
            return first and side:get_relative() == 0.75 and side:get_absolute() == 2
        end)
        try("side from an edge", function()
            local left = widget:get_leftAnchor()
            left:SetHorizontal(content, 10)
            widget:get_bottomAnchor():SetVertical(content, 10)
            return left:GetSides(content) ~= nil
        end)
        try("pivot", function()
            local was = widget:get_pivot()
            widget:set_pivot(0)
            local moved = widget:get_pivot() == 0
            widget:set_rawPivot(was)
            return was == 4 and moved and widget:get_rawPivot() == 4
        end)
        try("relative scale", function()
            local s = widget:get_relativeScale() return s.x == 1 and s.y == 1 end)
        try("panel order", function() return UIPanel.CompareByDepth(panel, panel) == 0 end)
        try("draw call", function() panel:AssignDrawCall(widget) return true end)
        try("half pixel", function() return type(panel:get_halfPixelOffset()) == "boolean" end)
        try("ortho camera", function() return type(panel:get_usesOrthoCamera()) == "boolean" end)
        try("visible widget", function() return panel:IsVisible(widget) end)
        try("visible points", function()
            local a, b = Vector3(0, 0, 0), Vector3(10, 10, 0)
            return panel:IsVisible(a, b, a, b) and
                not panel:IsVisible(Vector3(500, 500, 0), Vector3(510, 510, 0), Vector3(500, 510, 0), Vector3(510, 500, 0))
        end)
        try("clips widget", function() return panel:ClipsWidget(widget) end)
        try("corners", function()
            local c = panel:get_localCorners()
            local w = panel:get_worldCorners()
            return #c == 4 and c[1].x == -100 and c[3].y == 100 and #w == 4
        end)
        try("sides", function() local s = panel:GetSides(nil) return #s == 4 and s[1].x == -100 end)
        try("set rectangle", function() panel:SetRect(0, 0, 100, 60) return true end)
        try("clip range", function()
            panel:set_clipRange(Vector4(0, 0, 120, 80))
            local r = panel:get_clipRange()
            return r.z == 120 and panel:get_baseClipRegion().w == 80 and panel:get_clipsChildren()
        end)
        try("adjustment of an object", function()
            return UIRoot.GetPixelSizeAdjustment(panel:get_gameObject()) == 1 end)
        try("broadcast with a parameter", function()
            UIRoot.Broadcast("NoSuchMessage", panel) UIRoot.Broadcast("NoSuchMessage", nil) return true end)
        return table.concat(failures, "; ")
    )";
    // Only compiles the chunk; a syntax error shows up here, apart from errors while it runs.
    ASSERT_EQ(luaL_loadstring(L, chunk), 0) << lua_tostring(L, -1);
    ASSERT_TRUE(Game::LuaVmHolder::Get()->PCall(0, 1)) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "");
    lua_settop(L, 0);
    Game::LuaVmHolder::Reset();
    // Of the two broadcasts only the one with nil is reported, and it is reported once.
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kUIRootNullParameterError), 1);
}
} // namespace
