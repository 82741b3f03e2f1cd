// The event listener's callbacks, key bindings and key navigation between objects.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/GameManager.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/events/UIDebug.h"
#include "game/ui-widgets/events/UIEventListener.h"
#include "game/ui-widgets/input/UIInput.h"
#include "game/ui-widgets/events/UIKeyNavigation.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using ListenedObject = MovraEngine::GameObject;
using XUI::UIEventListener;

// Every probe callback appends one line here, and SetUp empties it, so a test sees just its own
// calls. Tests compare the whole vector, which checks the order of calls and the absence of extra
// ones at once.
std::vector<std::string> g_ListenerCalls;

// The callee of the listener's callbacks in these tests.
struct ListenerProbe : tressel::Object
{
    // Leads each recorded line, so two probes bound to the same method can be told apart.
    // ListenerCallback sets it after creating the probe.
    int32_t id;
    // The name is read from the target argument, so the recorded line also shows which object the
    // listener passed, as in "1 click Button".
    void Clicked(ListenedObject* target)
    {
        g_ListenerCalls.push_back(std::to_string(id) + " click " + tressel::StringToUtf8(target->get_name()));
    }
    void Pressed(ListenedObject* target, bool down)
    {
        g_ListenerCalls.push_back(std::to_string(id) + " press " + tressel::StringToUtf8(target->get_name()) +
                                  (down ? " true" : " false"));
    }
    void Dropped(ListenedObject* target, ListenedObject* dragged)
    {
        g_ListenerCalls.push_back(std::to_string(id) + " drop " + tressel::StringToUtf8(target->get_name()) + " " +
                                  tressel::StringToUtf8(dragged->get_name()));
    }
    void Keyed(ListenedObject* target, int32_t key)
    {
        g_ListenerCalls.push_back(std::to_string(id) + " key " + tressel::StringToUtf8(target->get_name()) + " " +
                                  std::to_string(key));
    }
    // The target goes unrecorded. The casts drop the fraction so that the text stays short: (12.0,
    // -3.0) becomes "12,-3", where std::to_string on the floats would give six decimals.
    void Dragged(ListenedObject*, MovraEngine::Vector2 delta)
    {
        g_ListenerCalls.push_back(std::to_string(id) + " drag " + std::to_string(static_cast<int>(delta.x)) + "," +
                                  std::to_string(static_cast<int>(delta.y)));
    }
};
// Makes the probe known to the tressel runtime. ListenerCallback looks its methods up by the
// strings registered here together with their argument counts, so a renamed method must change in
// both places.
tressel::ClassDef<ListenerProbe> s_ListenerProbe("Game.dll", "EventTests", "ListenerProbe",
                                                 [](tressel::ClassBuilder<ListenerProbe>& c)
                                                 {
                                                     c.Field("id", &ListenerProbe::id);
                                                     c.Method<&ListenerProbe::Clicked>("Clicked");
                                                     c.Method<&ListenerProbe::Pressed>("Pressed");
                                                     c.Method<&ListenerProbe::Dropped>("Dropped");
                                                     c.Method<&ListenerProbe::Keyed>("Keyed");
                                                     c.Method<&ListenerProbe::Dragged>("Dragged");
                                                 });

// Builds a delegate of class Handler bound to a new probe. Each call makes its own probe, so
// callbacks never share an id. For example, ListenerCallback<BoolHandler>(1, "Pressed", 2) yields
// a delegate that calls Pressed(target, down) on a probe whose id is 1.
template <class Handler> Handler* ListenerCallback(int32_t id, const char* method, int arguments)
{
    auto* probe = static_cast<ListenerProbe*>(tressel::NewObject(tressel::ClassOf<ListenerProbe>()));
    probe->id = id;
    // The argument count is part of the lookup and must equal the number of parameters of the
    // probe's method; the method's signature must also fit Handler, which nothing here checks at
    // compile time.
    return static_cast<Handler*>(tressel::CreateDelegate(
        tressel::ClassOf<Handler>(), probe, tressel::FindMethod(tressel::ClassOf<ListenerProbe>(), method, arguments).method));
}

// Takes the field by reference because combining yields a delegate that has to be stored back. The
// field may still be null, as onClick is on its first use below; the result is then just the added
// callback.
template <class Handler> void CombineListener(Handler*& field, Handler* added)
{
    field = static_cast<Handler*>(tressel::DelegateCombine(field, added));
}

class EventListenerTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first; the steps after it reset the static state that would
        // otherwise carry over from an earlier test.
        WidgetTest::SetUp();
        g_ListenerCalls.clear();
        XUI::UICamera::ResetState();
        m_Keys = static_cast<InputManager*>(ProduceObject(InputManager::kClassId, 0, 40, kCreateObjectDefault));
        m_Keys->SetDefaultValues();
        // Puts the manager in the engine's table, so that code which looks up the input manager
        // there reads the key states the tests set on m_Keys.
        SetManagerInTable(kInputManager, m_Keys);
    }
    void TearDown() override
    {
        // The base fixture is torn down while the input manager is still in place. The table entry
        // is then cleared before the manager is destroyed, so the table never holds a pointer to a
        // destroyed object.
        WidgetTest::TearDown();
        XUI::UICamera::ResetState();
        SetManagerInTable(kInputManager, nullptr);
        DestroyObjectNoChecks(m_Keys);
    }
    // Created in SetUp and destroyed in TearDown. Tests press and release keys through it.
    InputManager* m_Keys = nullptr;
};
} // namespace

TEST_F(EventListenerTest, GetAddsOneListenerAndReturnsTheSameAfterwards)
{
    ListenedObject* object = WidgetTests::MakeObject("Button");
    UIEventListener* first = UIEventListener::Get(object);
    EXPECT_EQ(UIEventListener::Get(object), first);
    // Comparing the pointers alone would not reveal a second listener added beside the first, so
    // the components are counted as well.
    EXPECT_EQ(object->GetComponents(MovraEngine::TypeOfClass<UIEventListener>())->length, 1u);
}

TEST_F(EventListenerTest, MessagesCallTheirOwnCallbacksInCombinationOrder)
{
    ListenedObject* object = WidgetTests::MakeObject("Button");
    ListenedObject* dragged = WidgetTests::MakeObject("Token");
    UIEventListener* listener = UIEventListener::Get(object);
    listener->onPress = ListenerCallback<UIEventListener::BoolHandler>(1, "Pressed", 2);
    // A click without a click callback calls nothing, even though other callbacks are set.
    XUI::UICamera::SendEvent(object, XUI::kOnClick, nullptr);
    EXPECT_TRUE(g_ListenerCalls.empty());
    // The two probes differ only in id, so the expected "1 click" before "2 click" shows that
    // callbacks run in the order they were combined.
    CombineListener(listener->onClick, ListenerCallback<UIEventListener::ObjectHandler>(1, "Clicked", 1));
    CombineListener(listener->onClick, ListenerCallback<UIEventListener::ObjectHandler>(2, "Clicked", 1));
    listener->onDrop = ListenerCallback<UIEventListener::ObjectPairHandler>(3, "Dropped", 2);
    listener->onKey = ListenerCallback<UIEventListener::KeyCodeHandler>(4, "Keyed", 2);
    listener->onDrag = ListenerCallback<UIEventListener::Vector2Handler>(5, "Dragged", 2);
    XUI::UICamera::SendEvent(object, XUI::kOnClick, nullptr);
    bool down = true;
    // Values such as bool, int32_t and Vector2 are boxed because SendEvent takes its argument as
    // an object; the dropped object below is passed as it is.
    XUI::UICamera::SendEvent(object, XUI::kOnPress, tressel::Box(tressel::ClassOf<bool>(), &down));
    XUI::UICamera::SendEvent(object, XUI::kOnDrop, dragged);
    int32_t key = 273;
    XUI::UICamera::SendEvent(object, XUI::kOnKey, tressel::Box(tressel::ClassOf<int32_t>(), &key));
    MovraEngine::Vector2 delta(12.0f, -3.0f);
    XUI::UICamera::SendEvent(object, XUI::kOnDrag, tressel::Box(tressel::ClassOf<MovraEngine::Vector2>(), &delta));
    const std::vector<std::string> expected = {"1 click Button", "2 click Button", "1 press Button true",
                                               "3 drop Button Token", "4 key Button 273", "5 drag 12,-3"};
    // One comparison covers all five messages: six lines, because the click has two callbacks, and
    // no message may reach another message's callback.
    EXPECT_EQ(g_ListenerCalls, expected);
}

TEST_F(EventListenerTest, KeyBindingModifiersNeedTheirKeysAndUnknownModifiersNeverFire)
{
    ListenedObject* object = WidgetTests::MakeObject("Bound");
    auto* binding = object->AddComponent<XUI::UIKeyBinding>();
    binding->modifier = XUI::UIKeyBinding::None;
    EXPECT_TRUE(binding->IsModifierActive());
    // 4 is outside the modifiers the binding knows. It must count as not active rather than fall
    // back to behaving like None.
    binding->modifier = 4;
    EXPECT_FALSE(binding->IsModifierActive());
    binding->modifier = XUI::UIKeyBinding::Shift;
    EXPECT_FALSE(binding->IsModifierActive());
    // Either of the two keys is enough. Each is released at the end of its pass, so the second is
    // tested alone and no Shift key is still held when Alt is tested.
    for (int shift : {303, 304})
    {
        m_Keys->SetKeyState(shift, true);
        EXPECT_TRUE(binding->IsModifierActive());
        m_Keys->SetKeyState(shift, false);
    }
    binding->modifier = XUI::UIKeyBinding::Alt;
    m_Keys->SetKeyState(308, true);
    EXPECT_TRUE(binding->IsModifierActive());
}

// A select binding on a text input listens to the input's submit list: the key that just
// submitted the text does not select the field when it comes up.
TEST_F(EventListenerTest, ASelectBindingOnATextInputIgnoresTheReleaseOfTheKeyThatSubmitted)
{
    ListenedObject* object = WidgetTests::MakeObject("Field");
    auto* input = object->AddComponent<XUI::UIInput>();
    auto* binding = object->AddComponent<XUI::UIKeyBinding>();
    binding->keyCode = 13;
    binding->action = XUI::UIKeyBinding::Select;
    // Start is what notices the text input on the same object and adds the binding's callback to
    // onSubmit, so the input has to be added before this call.
    binding->Start();
    EXPECT_TRUE(binding->isInput);
    ASSERT_EQ(input->onSubmit->size, 1);
    // Stands in for the state during a submit: the current event key equals the binding's keyCode,
    // which is how the callback can tell that its own key did the submitting.
    XUI::UICamera::eventKey = 13;
    XUI::EventDelegate::RunList(input->onSubmit);
    // The key is cleared again before the check, so ignoreUp has to be remembered by the binding
    // and not worked out from the current event.
    XUI::UICamera::eventKey = 0;
    EXPECT_TRUE(binding->ignoreUp);
}

TEST_F(EventListenerTest, APressAndClickBindingHeldForFramesPressesOnceThenReleasesAndClicks)
{
    std::vector<std::string> log;
    ListenedObject* object = WidgetTests::MakeObject("Bound");
    UIEventListener* listener = UIEventListener::Get(object);
    listener->onPress = ListenerCallback<UIEventListener::BoolHandler>(1, "Pressed", 2);
    listener->onClick = ListenerCallback<UIEventListener::ObjectHandler>(1, "Clicked", 1);
    auto* binding = object->AddComponent<XUI::UIKeyBinding>();
    // The action and modifier keep their defaults, so this also pins the default action as press
    // and click.
    binding->keyCode = 32;
    m_Keys->SetKeyState(32, true);
    // Each pass plays one frame: the input is processed, the binding reads it, the frame ends. The
    // key state is set once before the loop, so the key goes down in the first frame and is merely
    // held in the other three, which must add no further press.
    for (int frame = 0; frame < 4; ++frame)
    {
        m_Keys->ProcessInput();
        binding->Update();
        m_Keys->EndFrame();
    }
    // The release gets a full frame of its own. In it the binding sends the press with false first
    // and the click after it.
    m_Keys->SetKeyState(32, false);
    m_Keys->ProcessInput();
    binding->Update();
    m_Keys->EndFrame();
    const std::vector<std::string> expected = {"1 press Bound true", "1 press Bound false", "1 click Bound"};
    EXPECT_EQ(g_ListenerCalls, expected);
    // The controller's touch record stays the current touch, its object cleared.
    EXPECT_EQ(XUI::UICamera::pointer, XUI::UICamera::controllerPointer);
    EXPECT_EQ(XUI::UICamera::controllerPointer->current, nullptr);
}

// Navigation among four objects around a centre one: 45 degrees off is still a candidate,
// 46 is not; nearer in the weighted distance wins, later entries on ties.
class KeyNavigationTest : public EventListenerTest
{
protected:
    // Makes an object at the given position in the z = 0 plane and gives it key navigation, which
    // is enough to make it a candidate for the others. The order of calls matters, since ties go
    // to the later entry.
    XUI::UIKeyNavigation* Place(const char* name, float x, float y)
    {
        ListenedObject* object = WidgetTests::MakeObject(name);
        object->get_transform()->set_position(MovraEngine::Vector3(x, y, 0.0f));
        return object->AddComponent<XUI::UIKeyNavigation>();
    }
};

TEST_F(KeyNavigationTest, ACandidateFortyFiveDegreesOffCountsButFortySixDoesNot)
{
    XUI::UIKeyNavigation* centre = Place("Centre", 0.0f, 0.0f);
    const float rad45 = 45.0f * 3.14159265f / 180.0f;
    const float rad46 = 46.0f * 3.14159265f / 180.0f;
    // At 46 degrees the point is about (69.5, 71.9), so it lies further up than to the right. As
    // the sole other object it leaves GetRight with no result.
    Place("At46", 100.0f * std::cos(rad46), 100.0f * std::sin(rad46));
    EXPECT_EQ(centre->GetRight(), nullptr);
    // At 45 degrees both coordinates are about 70.7, right on the limit. The object at 46 degrees
    // stays in place, so the next check also shows it being passed over.
    XUI::UIKeyNavigation* at45 = Place("At45", 100.0f * std::cos(rad45), 100.0f * std::sin(rad45));
    EXPECT_EQ(centre->GetRight(), at45->get_gameObject());
}

TEST_F(KeyNavigationTest, EqualWeightedDistancesPickTheLaterEntryAndTheCrossAxisCountsDouble)
{
    XUI::UIKeyNavigation* centre = Place("Centre", 0.0f, 0.0f);
    Place("Upper", 100.0f, 20.0f);
    XUI::UIKeyNavigation* lower = Place("Lower", 100.0f, -20.0f);
    // Both candidates weigh 100² + (2 × 20)² = 11,600, as the sign of the offset vanishes in the
    // square. Lower was placed second and wins.
    EXPECT_EQ(centre->GetRight(), lower->get_gameObject());
    // 105 straight ahead (11,025) beats 100 ahead and 20 across counted double (10,000 + 1,600),
    // though its plain distance (105) is the greater.
    XUI::UIKeyNavigation* straight = Place("Straight", 105.0f, 0.0f);
    // The plain distance of the other two is about 102, so a search without the doubled cross axis
    // would still choose one of them.
    EXPECT_EQ(centre->GetRight(), straight->get_gameObject());
}

TEST_F(KeyNavigationTest, TabWithoutShiftOnAnExplicitNavigationGoesDown)
{
    XUI::UIKeyNavigation* centre = Place("Centre", 0.0f, 0.0f);
    ListenedObject* up = WidgetTests::MakeObject("Up");
    ListenedObject* down = WidgetTests::MakeObject("Down");
    centre->constraint = XUI::UIKeyNavigation::Explicit;
    centre->onUp = up;
    centre->onDown = down;
    // Lies straight to the right, where a search by position would find it. GetRight still returns
    // null, because an explicit navigation uses just its assigned targets and onRight is not set.
    Place("Right", 100.0f, 0.0f);
    EXPECT_EQ(centre->GetRight(), nullptr);
    // 9 is the tab key. No Shift key is held, so the selection moves to onDown; onUp is set too,
    // so that a wrong direction would show up as a different object.
    centre->OnKey(9);
    EXPECT_EQ(XUI::UICamera::pendingSelection, down);
}

TEST_F(EventListenerTest, TheDebugOverlayKeepsTheLastTwentyOneLinesOnOneObject)
{
    // The line list is static and outlives a test, so it is emptied before counting.
    XUI::UIDebug::Lines()->Clear();
    for (int i = 1; i <= 25; ++i)
        XUI::UIDebug::LogLine(tressel::NewString(("line " + std::to_string(i)).c_str()));
    XUI::GrowList<tressel::String*>* lines = XUI::UIDebug::Lines();
    ASSERT_EQ(lines->count, 21);
    EXPECT_EQ(tressel::StringToUtf8(lines->items->Items()[0]), "line 5");
    EXPECT_EQ(tressel::StringToUtf8(lines->items->Items()[20]), "line 25");
    XUI::UIDebug* overlay = XUI::UIDebug::instance;
    // Logging a line is enough to create the overlay; nothing above makes one explicitly.
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(overlay));
    XUI::UIDebug::LogLine(tressel::NewString("again"));
    EXPECT_EQ(XUI::UIDebug::instance, overlay);
    // The overlay's object, the static pointer to it and the lines are all cleared by hand, so
    // that a later test neither finds a pointer to a destroyed object nor inherits these lines.
    MovraEngine::Object::DestroyImmediate(overlay->get_gameObject());
    XUI::UIDebug::instance = nullptr;
    XUI::UIDebug::Lines()->Clear();

    // Scenes and scripts reach the overlay's members by these names.
    for (auto [name, arguments] : {std::pair{"LogLine", 1}, {"Log", 1}, {"get_RayDebug", 0}, {"set_RayDebug", 1},
                                   {"CreateInstance", 0}, {"DrawBounds", 1}})
        EXPECT_NE(tressel::FindMethod(tressel::ClassOf<XUI::UIDebug>(), name, arguments).method, nullptr) << name;
}

struct DebugLine
{
    MovraEngine::Vector3 from, to;
    MovraEngine::Color color;
};
// Filled by RecordDebugLine. The fixture does not clear it, so a test that uses it must do so
// first.
std::vector<DebugLine> g_DebugLines;
// Takes the place of the engine's line drawing. The points and colour arrive as pointers and are
// copied at once, so the record does not depend on them after the call; the last two arguments are
// ignored.
void RecordDebugLine(const MovraEngine::Vector3* from, const MovraEngine::Vector3* to, const MovraEngine::Color* color,
                     float, bool)
{
    g_DebugLines.push_back(DebugLine{*from, *to, *color});
}

// The outline of a box: four red lines around its x and y extent, at its centre's depth.
TEST_F(EventListenerTest, DrawBoundsOutlinesTheBoxInRedAtItsCentresDepth)
{
    // Binds the recorder under the name of the engine's internal draw call, so it has to happen
    // before DrawBounds runs.
    ScriptApi::AddInternalCall("MovraEngine.Debug::INTERNAL_CALL_DrawLine", tressel::InternalCallOf<&RecordDebugLine>());
    g_DebugLines.clear();
    // Bounds takes a centre and a full size. Half of 4 and 6 around (1, 2) gives x from -1 to 3
    // and y from -1 to 5.
    XUI::UIDebug::DrawBounds(MovraEngine::Bounds(MovraEngine::Vector3(1, 2, 3), MovraEngine::Vector3(4, 6, 8)));
    ASSERT_EQ(g_DebugLines.size(), 4u);
    // Each row holds from x, from y, to x, to y. The rows are the bottom, left, right and top
    // edges, and the test fixes this drawing order too.
    const float expected[4][4] = {{-1, -1, 3, -1}, {-1, -1, -1, 5}, {3, -1, 3, 5}, {-1, 5, 3, 5}};
    for (size_t i = 0; i < 4; ++i)
    {
        const DebugLine& line = g_DebugLines[i];
        EXPECT_EQ(line.from.x, expected[i][0]) << i;
        EXPECT_EQ(line.from.y, expected[i][1]) << i;
        EXPECT_EQ(line.to.x, expected[i][2]) << i;
        EXPECT_EQ(line.to.y, expected[i][3]) << i;
        // Both ends lie at the centre's z of 3, not at the box's near or far face, which would be
        // -1 or 7.
        EXPECT_EQ(line.from.z, 3.0f) << i;
        EXPECT_EQ(line.to.z, 3.0f) << i;
        EXPECT_EQ(line.color.r, 1.0f);
        EXPECT_EQ(line.color.g, 0.0f);
        EXPECT_EQ(line.color.b, 0.0f);
    }
}

TEST_F(EventListenerTest, DebugLogJoinsItsValuesAndLogsAnEmptyLineForNone)
{
    XUI::UIDebug::Lines()->Clear();
    // The elements are objects, so the number and the bool have to be boxed, while a string can be
    // stored directly.
    auto* values = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 3);
    int32_t seven = 7;
    bool yes = true;
    values->Items()[0] = tressel::NewString("hit");
    values->Items()[1] = tressel::Box(tressel::ClassOf<int32_t>(), &seven);
    values->Items()[2] = tressel::Box(tressel::ClassOf<bool>(), &yes);
    XUI::UIDebug::Log(values);
    // An empty array still logs a line, an empty one, which is why the count below is 2 and not 1.
    XUI::UIDebug::Log(tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 0));
    XUI::GrowList<tressel::String*>* lines = XUI::UIDebug::Lines();
    ASSERT_EQ(lines->count, 2);
    // Values are joined with a comma and a space, and the bool appears as "True" with a capital
    // letter.
    EXPECT_EQ(tressel::StringToUtf8(lines->items->Items()[0]), "hit, 7, True");
    EXPECT_EQ(tressel::StringToUtf8(lines->items->Items()[1]), "");
    // The overlay is destroyed only if it is alive, since this test does not assert that there is
    // one. The pointer and the lines are reset either way.
    if (MovraEngine::Object::op_Implicit(XUI::UIDebug::instance))
        MovraEngine::Object::DestroyImmediate(XUI::UIDebug::instance->get_gameObject());
    XUI::UIDebug::instance = nullptr;
    XUI::UIDebug::Lines()->Clear();
}
