// The timed behaviours: the cycler's order and rate on its clock (forwards, backwards,
// stopped), the deactivation and destruction timers, and the screen-edge placer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui-glue/widgets/UIActivationCycler.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::GameObject;

// Drives the timed behaviours by hand: a test sets the clock's time field, calls Start and Update
// itself, and reads back which objects are active or where they stand. SetUp pins the shared clock
// at 100, and MakeCycler keeps the objects it builds in the fixture, so Shown reports on the
// cycler made last. The zero timers and the edge placer run without that clock being moved.
class TimedBehaviourTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The returned time is dropped; the call comes first so that the instance read next is
        // there to be set.
        XUI::UIRealTimeClock::get_time();
        clock = XUI::UIRealTimeClock::instance;
        clock->time = 100.0f;
    }
    XUI::UIActivationCycler* MakeCycler(float rate)
    {
        GameObject* holder = WidgetTests::MakeObject("Arrows");
        objects = static_cast<tressel::ArrayOf<GameObject*>*>(
            tressel::NewArrayOfClass(tressel::ArrayClass(tressel::ClassOf<GameObject>(), 1), 3));
        for (int i = 0; i < 3; ++i)
            objects->Items()[i] = WidgetTests::MakeObject(("Arrow" + std::to_string(i)).c_str(), holder);
        auto* cycler = holder->AddComponent<XUI::UIActivationCycler>();
        cycler->rate = rate;
        // The cycler and the fixture hold the same array, and both fields are filled before the
        // caller runs Start.
        cycler->objects = objects;
        return cycler;
    }
    // The index of the one active object, -1 when not exactly one is.
    int Shown()
    {
        // Counting as well as remembering the index tells one active object from several: with 0
        // and 2 active, shown is 2 but so is active, and the answer is -1.
        int shown = -1, active = 0;
        for (int i = 0; i < 3; ++i)
            if (objects->Items()[i]->get_activeSelf())
            {
                shown = i;
                ++active;
            }
        return active == 1 ? shown : -1;
    }
    XUI::UIRealTimeClock* clock = nullptr;
    tressel::ArrayOf<GameObject*>* objects = nullptr;
};

TEST_F(TimedBehaviourTest, TheCyclerStepsAtItsRateInEitherDirection)
{
    struct Case
    {
        float rate;
        std::vector<int> shown;
    };
    // Frames every 0.125 s of the cycler's clock: a step on the first frame past the due time,
    // due 0.5 s after the previous step; backwards the first frame steps at once.
    const Case cases[] = {
        {2.0f, {-1, -1, -1, -1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 0, 0}},
        {-2.0f, {2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 2}},
    };
    // At rate 2 the first step is due at 100.5; the frame at exactly 100.5 does not step, the
    // fifth one at 100.625 shows 1. The next is due at 101.125, so the tenth frame, at 101.25,
    // shows 2. Steps of 0.125 are exact in binary, so rounding cannot tip a frame that falls on
    // the due time.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        clock->time = 100.0f;
        XUI::UIActivationCycler* cycler = MakeCycler(c.rate);
        cycler->Start();
        std::vector<int> seen;
        for (size_t frame = 0; frame < c.shown.size(); ++frame)
        {
            clock->time += 0.125f;
            cycler->Update();
            seen.push_back(Shown());
        }
        EXPECT_EQ(seen, c.shown);
    }
    // The clock runs on for 2 s, four times the interval of the cases above, and a rate of zero
    // still hides nothing.
    XUI::UIActivationCycler* stopped = MakeCycler(0.0f);
    stopped->Start();
    for (int frame = 0; frame < 8; ++frame)
    {
        clock->time += 0.25f;
        stopped->Update();
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(objects->Items()[i]->get_activeSelf());
}

TEST_F(TimedBehaviourTest, TimersHideOrDestroyAndALifetimeOfZeroKeepsForEver)
{
    GameObject* hint = WidgetTests::MakeObject("Hint");
    auto* hide = hint->AddComponent<XUI::AutoDeactivate>();
    hide->duration = 0.0f;
    hide->Start();
    hide->Update();
    EXPECT_FALSE(hint->get_activeSelf());

    GameObject* kept = WidgetTests::MakeObject("Kept");
    auto* never = kept->AddComponent<XUI::AutoDestroy>();
    // Zero means the opposite of the zero duration above, which was already up at the first
    // Update.
    never->lifetime = 0.0f;
    never->Start();
    never->Update();
    EXPECT_TRUE(MovraEngine::Object::op_Implicit(kept));
}

TEST_F(TimedBehaviourTest, TheEdgePlacerKeepsItsFractionOfTheWayToTheRightEdge)
{
    std::string error;
    ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
    GameObject* cameraObject = WidgetTests::MakeCamera();
    auto* camera = cameraObject->GetComponent<MovraEngine::Camera>();
    GameObject* parent = WidgetTests::MakeObject("Bar");
    GameObject* marker = WidgetTests::MakeObject("Marker", parent);
    marker->AddComponent<XUI::UITexture>();
    marker->get_transform()->set_localPosition(MovraEngine::Vector3(3.0f, 7.0f, 0.0f));
    auto* placer = marker->AddComponent<XUI::UIScreenEdgePlacer>();
    placer->numerator = 1;
    placer->denominator = 2;
    placer->Start();
    placer->uiCamera = camera;
    placer->Update();
    const float edge = camera->ScreenToWorldPoint(MovraEngine::Vector3(camera->get_pixelRect().get_xMax(), 0, 0)).x;
    EXPECT_FLOAT_EQ(marker->get_transform()->get_localPosition().x, edge * 0.5f);
    EXPECT_FLOAT_EQ(marker->get_transform()->get_localPosition().y, 7.0f);
    // A placement with the new base would shift x, so the unchanged x shows that a zero
    // denominator skips the placement.
    placer->baseX = 10;
    placer->denominator = 0;
    placer->Update();
    EXPECT_FLOAT_EQ(marker->get_transform()->get_localPosition().x, edge * 0.5f);
}
} // namespace
