// Event data: the press-target setter, cameras of hits, hit entries and text forms.
#include <gtest/gtest.h>

#include <string>

#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "tests/scripting-api/UI/UITestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using EngineApiTests::AddScript;
using EngineApiTests::ObsoleteText;

// A raycaster whose event camera is a field.
struct FixedRaycaster : UI::RaycasterBase
{
    // The tests write this member directly and expect it back through the getters of the pointer
    // data, so it must stay a plain field that EventCamera() returns unchanged.
    MovraEngine::Camera* camera;
    MovraEngine::Camera* EventCamera() { return camera; }
    int32_t SortOrder() { return 7; }
};
// Both methods are tied to property getters by name. The names must match the base's getters: the
// cameras test sees EventCamera() through get_enterCamera(), and the text test sees the 7 in the
// entry's sortOrderPriority line.
tressel::ClassDef<FixedRaycaster, UI::RaycasterBase> s_FixedRaycaster(
    EngineApiTests::kGameImage, "Game", "UIFixedRaycaster", [](tressel::ClassBuilder<FixedRaycaster>& c) {
        c.Field("camera", &FixedRaycaster::camera);
        c.Virtual<&FixedRaycaster::EventCamera>("get_eventCamera");
        c.Virtual<&FixedRaycaster::SortOrder>("get_sortOrderPriority");
    });

// Counts a last line with or without its newline: "a\nb" has one newline and an unfinished line,
// so 2; "a\n" gives 1 and an empty text 0.
int Lines(const std::string& text)
{
    int count = 0;
    for (char c : text)
        count += c == '\n';
    // The empty check has to come first, since back() on an empty string is undefined.
    return count + (text.empty() || text.back() == '\n' ? 0 : 1);
}

using UIEventDataTest = EngineApiTest;

TEST_F(UIEventDataTest, ANewPointerStartsFromItsDefaults)
{
    UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
    EXPECT_EQ(data->get_pointerId(), -1);
    EXPECT_TRUE(data->get_dragThresholdEnabled());
    EXPECT_EQ(data->get_button(), UI::PointerButton::Left);
    EXPECT_FALSE(data->get_used());
    // The default hit has a zero normal, unlike a cleared one, which points up.
    EXPECT_EQ(data->get_pointerCurrentRaycast().worldNormal.y, 0.0f);
    data->Use();
    EXPECT_TRUE(data->get_used());
    data->Reset();
    EXPECT_FALSE(data->get_used());
    UI::MoveEventInfo* move = UI::MoveEventInfo::New(nullptr);
    EXPECT_EQ(move->get_moveDir(), UI::NavigationDirection::None);
}

TEST_F(UIEventDataTest, TheDeprecatedWorldValuesAreStoredOnlyAndCarryTheirTexts)
{
    UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
    // Only the position is set, so the zero normal checked below shows that the two values are
    // kept apart.
    data->set_worldPosition(MovraEngine::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(data->get_worldPosition().y, 2.0f);
    EXPECT_EQ(data->get_worldNormal().y, 0.0f);
    tressel::Class* pointer = tressel::ClassOf<UI::PointerEventInfo>();
    // The lookup takes a member's name, be it a property as here or a single accessor such as
    // set_worldNormal below.
    EXPECT_EQ(ObsoleteText(pointer, "worldPosition"),
              "Use either pointerCurrentRaycast.worldPosition or pointerPressRaycast.worldPosition");
    EXPECT_EQ(ObsoleteText(pointer, "set_worldNormal"),
              "Use either pointerCurrentRaycast.worldNormal or pointerPressRaycast.worldNormal");
    EXPECT_EQ(MovraEngine::GetObsoleteAttribute(pointer, "position"), nullptr);
}

TEST_F(UIEventDataTest, PressTargetMovesTheOldTargetOnlyOnAChange)
{
    MovraEngine::GameObject* a = Make("A");
    MovraEngine::GameObject* b = Make("B");
    // One row: the value given to the setter, then the press target and last press target expected
    // after it.
    struct Step
    {
        MovraEngine::GameObject* set;
        MovraEngine::GameObject* press;
        MovraEngine::GameObject* last;
    };
    const Step steps[] = {
        {a, a, nullptr},
        {a, a, nullptr}, // the same object: lastPressTarget unchanged
        {b, b, a},
        {nullptr, nullptr, b}, // null is a change like any other
        {nullptr, nullptr, b},
    };
    // All steps act on this one object, so each row starts from the state the row before left and
    // the order matters. After {b, b, a}, setting null gives a null target with b as the last one;
    // the second null must not push that null into the last target.
    UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
    int i = 0;
    for (const Step& step : steps)
    {
        data->set_pressTarget(step.set);
        EXPECT_EQ(data->get_pressTarget(), step.press) << "step " << i;
        EXPECT_EQ(data->get_lastPressTarget(), step.last) << "step " << i;
        ++i;
    }
    // A destroyed target equals null: setting null then changes nothing.
    data->set_pressTarget(a);
    // The managed object outlives its native half, so the event data still holds a pointer that
    // the setter's comparison treats as null.
    DestroyNow(a);
    data->set_pressTarget(nullptr);
    // This compares raw pointers, not by the scripts' equality, so it can tell the kept object
    // from a real null.
    EXPECT_EQ(data->get_pressTarget(), a);
}

TEST_F(UIEventDataTest, MovingAndScrollingAreSeparate)
{
    UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
    // The scroll is set while the delta is still zero; a moving check that also looked at the
    // scroll would fail here.
    data->set_scrollDelta(MovraEngine::Vector2(0.0f, -1.0f));
    EXPECT_TRUE(data->IsScrolling());
    EXPECT_FALSE(data->IsPointerMoving());
    data->set_delta(MovraEngine::Vector2(0.5f, 0.0f));
    EXPECT_TRUE(data->IsPointerMoving());
}

TEST_F(UIEventDataTest, ClearSetsAnUpNormalWhileADefaultEntryHasNone)
{
    UI::RaycastEntry entry;
    EXPECT_EQ(entry.worldNormal.y, 0.0f);
    // The fields are given values other than their cleared ones first, so the checks after Clear()
    // cannot pass by default.
    entry.distance = 3.0f;
    entry.depth = 2;
    entry.set_gameObject(Make("Hit"));
    entry.Clear();
    EXPECT_EQ(entry.worldNormal.x, 0.0f);
    EXPECT_EQ(entry.worldNormal.y, 1.0f);
    EXPECT_EQ(entry.worldNormal.z, 0.0f);
    EXPECT_EQ(entry.distance, 0.0f);
    EXPECT_EQ(entry.depth, 0);
    EXPECT_EQ(entry.get_gameObject(), nullptr);
}

TEST_F(UIEventDataTest, AnEntryIsValidOnlyWhileItsObjectAndRaycasterLive)
{
    MovraEngine::GameObject* hit = Make("Hit");
    FixedRaycaster* raycaster = AddScript<FixedRaycaster>(Make("Caster"));
    UI::RaycastEntry entry;
    entry.set_gameObject(hit);
    EXPECT_FALSE(entry.get_isValid()) << "no raycaster";
    // Both halves are needed: the object alone was not enough above, and the raycaster completes
    // the entry.
    entry.module = raycaster;
    EXPECT_TRUE(entry.get_isValid());
    // Nothing is set on the entry here, so validity must be worked out at each call and not stored
    // when the object or raycaster was assigned.
    DestroyNow(hit);
    EXPECT_FALSE(entry.get_isValid()) << "object destroyed after the raycast";
}

TEST_F(UIEventDataTest, CamerasComeFromTheHitsRaycasterUnlessItIsGone)
{
    MovraEngine::GameObject* holder = Make("Caster");
    FixedRaycaster* raycaster = AddScript<FixedRaycaster>(holder);
    // This test only compares the pointer and uses nothing of a camera through it, which is why
    // the cast will do.
    raycaster->camera = reinterpret_cast<MovraEngine::Camera*>(raycaster); // any live object stands in
    UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
    EXPECT_EQ(data->get_enterCamera(), nullptr) << "null raycaster";
    UI::RaycastEntry entry;
    entry.module = raycaster;
    // Only the current hit is set at this point. The press camera stays null until the press hit
    // gets its own entry, so each camera follows its own hit.
    data->set_pointerCurrentRaycast(entry);
    EXPECT_EQ(data->get_enterCamera(), raycaster->camera);
    EXPECT_EQ(data->get_pressCamera(), nullptr);
    data->set_pointerPressRaycast(entry);
    EXPECT_EQ(data->get_pressCamera(), raycaster->camera);
    // The stored hit still refers to the raycaster, but a destroyed one counts as missing, so the
    // camera falls back to null.
    DestroyNow(raycaster);
    EXPECT_EQ(data->get_enterCamera(), nullptr) << "destroyed raycaster";
}

TEST_F(UIEventDataTest, TextFormsHaveTheirFixedLines)
{
    UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
    data->set_pressTarget(Make("Pressed"));
    const std::string pointer = EngineApiTests::Utf8(data->ToString());
    // The whole text is printed on a failure, since a wrong count alone would not show which line
    // was added or lost.
    EXPECT_EQ(Lines(pointer), 8) << pointer;
    EXPECT_NE(pointer.find("Pressed"), std::string::npos);

    UI::RaycastEntry entry;
    entry.set_gameObject(Make("Hit"));
    entry.module = AddScript<FixedRaycaster>(Make("Caster"));
    entry.depth = 3;
    const std::string hit = EngineApiTests::Utf8(entry.ToString());
    EXPECT_EQ(Lines(hit), 12) << hit;
    EXPECT_NE(hit.find("gameObject: Hit"), std::string::npos);
    EXPECT_NE(hit.find("depth: 3"), std::string::npos);
    EXPECT_NE(hit.find("sortOrderPriority: 7"), std::string::npos);
    // FixedRaycaster binds no getter of its own for this value, so the line shows what the base
    // gives: the smallest 32-bit integer.
    EXPECT_NE(hit.find("renderOrderPriority: -2147483648"), std::string::npos);
}
} // namespace
