// The clip notifier: children shown and hidden by position in toggle mode, one Lua call per
// change otherwise (for a panel away from the world origin), the strict inside test, a
// reference that names no function, the Lua inside test for a position or an object, and the
// reference the notifier owns and releases.
#include <gtest/gtest.h>

#include <string>

#include "game/ui-glue/lists/UIClipVisibilityNotifier.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-glue/lua-events/LuaEventsTestSupport.h"

namespace
{
using MovraEngine::GameObject;
using MovraEngine::Vector3;
using XUI::UIClipVisibilityNotifier;

// The fixture puts one child under a holder and points the holder's notifier at a panel; no frame
// loop runs, so each test moves the child in world space and calls Update itself. In toggle mode
// the result is read from the children's active flags. In Lua mode it is read from the log, to
// which the function installed by UseLua adds one entry per call, and Log() joins the entries with
// a bar. Reference tests compare the size of the Lua registry before and after.
class ClipNotifierTest : public LuaEventsTests::LuaEventsTest
{
protected:
    void SetUp() override
    {
        LuaEventsTest::SetUp();
        // Clipping 200 x 100 around (500, 300): x 400..600, y 250..350 in the world.
        GameObject* area = WidgetTests::MakeObject("Area");
        // With the panel away from the origin, a test that forgot to add the panel's position to
        // the region would give different answers.
        area->get_transform()->set_position(Vector3(500.0f, 300.0f, 0.0f));
        panel = area->AddComponent<XUI::UIPanel>();
        panel->Start();
        panel->set_clipMode(XUI::UIPanel::kSoftClip);
        panel->set_baseClipRegion(MovraEngine::Vector4(0.0f, 0.0f, 200.0f, 100.0f));
        panel->set_clipEdgeSoftness(MovraEngine::Vector2(0.0f, 0.0f));
        holder = WidgetTests::MakeObject("Holder");
        notifier = holder->AddComponent<UIClipVisibilityNotifier>();
        notifier->area = panel;
        // The notifier watches the children of its own object, so the child has to hang below the
        // holder.
        child = WidgetTests::MakeObject("Child", holder);
        SetObject("holder", holder);
    }
    void MoveChild(float x, float y) { child->get_transform()->set_position(Vector3(x, y, 0.0f)); }
    // Run again, this makes a new Lua function and so a new reference, which replaces the one the
    // notifier held. It also switches toggle mode off, so a test that wants both must turn the
    // mode on afterwards.
    void UseLua()
    {
        notifier->toggleObjects = false;
        // From Lua the setter takes the function itself; from C++ it takes the number of a
        // registry reference.
        Run("local n = GameObject.GetComponent(holder, 'UIClipVisibilityNotifier')\n"
            "n:set_luaFunction(function(o, entered) log[#log + 1] = GameObject.get_name(o) .. ' ' .. "
            "tostring(entered) end)\n");
    }
    XUI::UIPanel* panel = nullptr;
    GameObject* holder = nullptr;
    GameObject* child = nullptr;
    UIClipVisibilityNotifier* notifier = nullptr;
};

TEST_F(ClipNotifierTest, TheInsideTestIsStrictAgainstThePanelsCorners)
{
    struct Case
    {
        float x, y;
        bool inside;
    };
    // A point on an edge is outside: x 400 fails where 401 passes. The point (0, 0) is the centre
    // of the region before the panel's position is added, so it must fail too.
    const Case cases[] = {{500, 300, true}, {401, 251, true}, {599, 349, true}, {400, 300, false},
                          {600, 300, false}, {500, 350, false}, {0, 0, false},  {100, 50, false}};
    for (const Case& c : cases)
        EXPECT_EQ(UIClipVisibilityNotifier::IsInside(panel, Vector3(c.x, c.y, 0.0f)), c.inside) << c.x << "," << c.y;
    MoveChild(450.0f, 300.0f);
    EXPECT_TRUE(UIClipVisibilityNotifier::IsInside(panel, child));
}

TEST_F(ClipNotifierTest, LuaTestsAPositionOrAnObjectUnderOneName)
{
    SetObject("area", panel->get_gameObject());
    SetObject("child", child);
    MoveChild(450.0f, 300.0f);
    // The function is called without an instance, and the type of the second argument picks the
    // position or the object form. A nil panel raises an error, which pcall turns into the final
    // false.
    Run("local panel = GameObject.GetComponent(area, 'UIPanel')\n"
        "local test = UIClipVisibilityNotifier.IsInside\n"
        "log[#log + 1] = tostring(test(panel, Vector3(500, 300, 0)))\n"
        "log[#log + 1] = tostring(test(panel, Vector3(600, 300, 0)))\n"
        "log[#log + 1] = tostring(test(panel, child))\n"
        "log[#log + 1] = tostring(pcall(test, nil, child))\n");
    EXPECT_EQ(Log(), "true|false|true|false");
}

TEST_F(ClipNotifierTest, ToggleModeSwitchesChildrenEveryFrameAndNeverCallsLua)
{
    UseLua();
    // This has to follow UseLua, which clears the flag. With a function installed, the empty log
    // at the end shows that the mode, not a missing function, keeps Lua out.
    notifier->toggleObjects = true;
    GameObject* second = WidgetTests::MakeObject("Second", holder);
    second->get_transform()->set_position(Vector3(0.0f, 0.0f, 0.0f));
    MoveChild(500.0f, 300.0f);
    // One pass handles both children: the first is at the panel's centre and stays on, the second
    // is at the world origin and is switched off.
    notifier->Update();
    EXPECT_TRUE(child->get_activeSelf());
    EXPECT_FALSE(second->get_activeSelf());
    // Inactive children are still watched.
    second->get_transform()->set_position(Vector3(520.0f, 310.0f, 0.0f));
    MoveChild(900.0f, 300.0f);
    notifier->Update();
    EXPECT_FALSE(child->get_activeSelf());
    EXPECT_TRUE(second->get_activeSelf());
    EXPECT_EQ(Log(), "");
}

TEST_F(ClipNotifierTest, LuaHearsEachChangeOnceStartingWithTheFirstEntry)
{
    UseLua();
    // A child that starts outside has not left anything, so neither of the two updates may report
    // a false.
    MoveChild(0.0f, 0.0f);
    notifier->Update();
    notifier->Update();
    EXPECT_EQ(Log(), "");
    // Entering at 500 gives true, 510 is still inside and gives nothing, 700 gives false once
    // although it comes twice, and (450, 260) is inside again and gives the second true.
    const float path[][2] = {{500, 300}, {510, 300}, {700, 300}, {700, 300}, {450, 260}};
    for (const auto& p : path)
    {
        MoveChild(p[0], p[1]);
        notifier->Update();
    }
    EXPECT_EQ(Log(), "Child true|Child false|Child true");
    // In Lua mode the notifier leaves the active flag alone, even for a child that has been
    // outside.
    EXPECT_TRUE(child->get_activeSelf());
}

TEST_F(ClipNotifierTest, AReferenceWithoutAFunctionCallsNothingAndKeepsTheState)
{
    notifier->toggleObjects = false;
    Run("notANumber = {}");
    ::lua_getglobal(L(), "notANumber");
    // luaL_ref pops the table and returns its number, a valid reference to something that cannot
    // be called.
    const int table = ::luaL_ref(L(), LUA_REGISTRYINDEX);
    notifier->set_luaFunction(table);
    MoveChild(500.0f, 300.0f);
    notifier->Update();
    // If the entry were recorded here without a call, the function set next would never hear of
    // it.
    EXPECT_EQ(notifier->visibilityKeys->count, 0);
    // Once a function is set, the first entry is still reported.
    UseLua();
    notifier->Update();
    EXPECT_EQ(Log(), "Child true");
}

TEST_F(ClipNotifierTest, TheNotifierOwnsItsReferenceAndReleasesIt)
{
    // The counts are compared with this baseline because the registry already holds other entries.
    const int before = LuaEventsTests::RegistryEntries(L());
    UseLua();
    EXPECT_EQ(LuaEventsTests::RegistryEntries(L()), before + 1);
    UseLua();
    // Still one more than before: the second function replaced the first and the first one's
    // reference was released.
    EXPECT_EQ(LuaEventsTests::RegistryEntries(L()), before + 1);
    // The same number again is released too before it is stored.
    notifier->set_luaFunction(notifier->luaFunction);
    EXPECT_EQ(LuaEventsTests::RegistryEntries(L()), before);
    UseLua();
    notifier->OnDestroy();
    EXPECT_EQ(notifier->luaFunction, 0);
    EXPECT_EQ(LuaEventsTests::RegistryEntries(L()), before);
    // The setter is fetched with a dot and given its instance by hand so that pcall can run it. A
    // string is refused with an error, hence false.
    Run("log[#log + 1] = tostring(pcall(GameObject.GetComponent(holder, 'UIClipVisibilityNotifier').set_luaFunction,"
        " GameObject.GetComponent(holder, 'UIClipVisibilityNotifier'), 'text'))");
    EXPECT_EQ(Log(), "false");
}
} // namespace
