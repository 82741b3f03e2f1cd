// The leap mover's start: the horizontal distance to the target and the deceleration that
// brings the speed to 0 there.
#include <gtest/gtest.h>

#include <cmath>

#include "game/systems/widgets/LeapMover.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace LeapMoverTests
{
using MovraEngine::GameObject;
using MovraEngine::Vector3;

class LeapMoverTest : public WidgetTest
{
protected:
    // A leaper at `start` with a legacy animation holding the clip "leap".
    Game::LeapMover* MakeLeaper(const Vector3& start)
    {
        GameObject* go = WidgetTests::MakeObject("Leaper");
        go->get_transform()->set_position(start);
        auto* animation = static_cast<MovraEngine::Animation*>(
            go->AddComponent(MovraEngine::TypeOfClass<MovraEngine::Animation>()));
        EXPECT_NE(animation, nullptr);
        MovraEngine::AnimationClip* clip = MovraEngine::AnimationClip::New();
        clip->SetCurve(tressel::NewString(""), MovraEngine::TypeOfClass<MovraEngine::Transform>(),
                       tressel::NewString("localRotation.z"),
                       MovraEngine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.5f));
        animation->AddClip(clip, tressel::NewString("leap"));
        return go->AddComponent<Game::LeapMover>();
    }
};

TEST_F(LeapMoverTest, TheLeapCoversTheHorizontalDistanceAndStopsThere)
{
    const Vector3 start(2.0f, 1.0f, -1.0f);
    struct Case
    {
        Vector3 target;
        float distance; // the height of the target does not count
    };
    const Case cases[] = {
        {Vector3(5.0f, 9.0f, 3.0f), 5.0f},
        {Vector3(3.0f, 0.0f, 3.0f), std::sqrt(17.0f)},
        {Vector3(-4.0f, -2.0f, 7.0f), 10.0f},
        {Vector3(2.0f, 5.0f, 1.0f), 2.0f},
        {Vector3(-1.0f, 1.0f, -1.0f), 3.0f},
    };
    for (const Case& c : cases)
    {
        Game::LeapMover* mover = MakeLeaper(start);
        mover->StartLeap(tressel::NewString("leap"), c.target.x, c.target.y, c.target.z);
        ASSERT_NE(mover->moved, nullptr) << c.distance;
        EXPECT_FLOAT_EQ(mover->distance, c.distance);
        EXPECT_FLOAT_EQ(mover->speed, 10.0f);
        EXPECT_FLOAT_EQ(mover->deceleration, -100.0f / (2.0f * c.distance)) << c.distance;
        EXPECT_FLOAT_EQ(mover->target.x, c.target.x);
        EXPECT_FLOAT_EQ(mover->target.z, c.target.z);
    }

    // Initial speed 10 over 5 units: -10 per second squared.
    Game::LeapMover* mover = MakeLeaper(start);
    mover->StartLeap(tressel::NewString("leap"), 5.0f, 0.0f, 3.0f);
    EXPECT_FLOAT_EQ(mover->deceleration, -10.0f);
    // Half-way in time it has covered three quarters of the way, on the line to the target.
    for (int frame = 0; frame < 30; ++frame)
        mover->Step(1.0f / 60.0f);
    Vector3 at = mover->get_transform()->get_position();
    EXPECT_NEAR(at.x, 2.0f + 3.0f * 0.75f, 0.05f);
    EXPECT_NEAR(at.z, -1.0f + 4.0f * 0.75f, 0.07f);
    EXPECT_FLOAT_EQ(at.y, 1.0f) << "the height stays while it slides";
    for (int frame = 0; frame < 60; ++frame)
        mover->Step(1.0f / 60.0f);
    at = mover->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 5.0f);
    EXPECT_FLOAT_EQ(at.z, 3.0f);
}
} // namespace LeapMoverTests
