// The concrete tweens: each member's value at factors 0, 0.5 and 1, rounding of sizes,
// rotations of 360 degrees, colours on widgets and lights, anchored positions, the container
// step and the members' behaviour without their target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scene/AddComponent.h"
#include "game/lua/LuaWrapRegistry.h"
#include "game/ui-toolkit/UIWidgetContainer.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/tweens/AnimatedComponents.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/Text.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

// The engine's tag table (Runtime/Scene/TagManager.h), declared here to keep the engine's
// object headers out of this unit.
void RegisterTag(int tag, const std::string& name);

namespace
{
using MovraEngine::Color;
using MovraEngine::Quaternion;
using MovraEngine::Vector3;
using XUI::UITexture;

// The tests set a tween's `from` and `to`, call Sample by hand with a factor and a finishing flag,
// then read the result from the target object. No frame time has to pass, so each expected value
// follows from the factor alone.
class ConcreteTweenTest : public WidgetTest
{
protected:
    // A 100 x 100 texture widget under a panel.
    UITexture* Widget()
    {
        MovraEngine::GameObject* panel = WidgetTests::MakeObject("Panel");
        panel->AddComponent<XUI::UIPanel>();
        return XUI::UIWidgetTools::CreateChildWidget<UITexture>(panel);
    }
};

// Compares each axis by itself, so a failure names the axis that is off.
void ExpectTweenVector(Vector3 actual, Vector3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The angle between two rotations in degrees.
float TurnBetween(Quaternion a, Quaternion b)
{
    // A quaternion and its negative stand for the same rotation, so the sign of the dot product is
    // dropped. Without that, two equal rotations could come out as 360 degrees apart.
    const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    // The dot product is the cosine of half the angle: 0.7071 gives 45 degrees, doubled to 90.
    // Rounding can push it slightly above 1, where acos returns NaN, hence the cap.
    return 2.0f * std::acos(std::min(dot, 1.0f)) * 57.29578f;
}
} // namespace

TEST_F(ConcreteTweenTest, ValuesAtFactorsZeroHalfAndOne)
{
    UITexture* widget = Widget();
    // Four tweens share this object without disturbing one another, because each writes a
    // different property: alpha, position, scale or height.
    MovraEngine::GameObject* owner = widget->get_gameObject();
    auto* alpha = owner->AddComponent<XUI::TweenAlpha>();
    alpha->from = 0.2f;
    alpha->to = 1.0f;
    auto* position = owner->AddComponent<XUI::TweenPosition>();
    position->from = Vector3(0.0f, 10.0f, 0.0f);
    position->to = Vector3(100.0f, -10.0f, 4.0f);
    auto* scale = owner->AddComponent<XUI::TweenScale>();
    scale->from = Vector3(1.0f, 1.0f, 1.0f);
    scale->to = Vector3(2.0f, 3.0f, 1.0f);
    auto* height = owner->AddComponent<XUI::TweenHeight>();
    height->from = 40;
    height->to = 80;

    // The two camera tweens need a camera on their own object, so they sit apart from the widget.
    MovraEngine::GameObject* cameraObject = WidgetTests::MakeCamera();
    auto* fov = cameraObject->AddComponent<XUI::TweenFieldOfView>();
    fov->from = 30.0f;
    fov->to = 90.0f;
    auto* ortho = cameraObject->AddComponent<XUI::TweenOrthographicSize>();
    ortho->from = 1.0f;
    ortho->to = 5.0f;

    struct Row
    {
        float f;
        float alpha;
        Vector3 position;
        Vector3 scale;
        int32_t height;
        float fov;
        float ortho;
    };
    // The middle row is worked out by hand: alpha 0.2 + 0.8 * 0.5 = 0.6, y from 10 to -10 passes
    // 0, height 40 + 20 = 60, field of view 30 + 30 = 60. The outer rows must give back `from` and
    // `to` exactly as set.
    const Row rows[] = {
        {0.0f, 0.2f, Vector3(0.0f, 10.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), 40, 30.0f, 1.0f},
        {0.5f, 0.6f, Vector3(50.0f, 0.0f, 2.0f), Vector3(1.5f, 2.0f, 1.0f), 60, 60.0f, 3.0f},
        {1.0f, 1.0f, Vector3(100.0f, -10.0f, 4.0f), Vector3(2.0f, 3.0f, 1.0f), 80, 90.0f, 5.0f},
    };
    for (const Row& row : rows)
    {
        // Adds the factor to every failure message, since all rows share the same checks.
        SCOPED_TRACE(row.f);
        alpha->Sample(row.f, false);
        position->Sample(row.f, false);
        scale->Sample(row.f, false);
        height->Sample(row.f, false);
        fov->Sample(row.f, false);
        ortho->Sample(row.f, false);
        EXPECT_NEAR(widget->get_alpha(), row.alpha, 1e-5f);
        ExpectTweenVector(owner->get_transform()->get_localPosition(), row.position);
        ExpectTweenVector(owner->get_transform()->get_localScale(), row.scale);
        EXPECT_EQ(widget->get_height(), row.height);
        EXPECT_NEAR(cameraObject->GetComponent<MovraEngine::Camera>()->get_fieldOfView(), row.fov, 1e-4f);
        EXPECT_NEAR(cameraObject->GetComponent<MovraEngine::Camera>()->get_orthographicSize(), row.ortho, 1e-5f);
    }
}

TEST_F(ConcreteTweenTest, SizesRoundHalvesToEven)
{
    UITexture* widget = Widget();
    auto* width = widget->get_gameObject()->AddComponent<XUI::TweenWidth>();
    width->from = 100;
    width->to = 101;
    // Half-way between 100 and 101 is 100.5, which goes to the even 100. The next pair gives
    // 101.5, which goes to 102. Rounding halves up would fail the first case and cutting off the
    // fraction would fail the second.
    width->Sample(0.5f, false);
    EXPECT_EQ(widget->get_width(), 100);
    width->from = 101;
    width->to = 102;
    width->Sample(0.5f, false);
    EXPECT_EQ(widget->get_width(), 102);

    // With a duration of 0 the target width is applied inside StartOn and the tween is left
    // disabled. The component already on the object is reused, so the same pointer comes back.
    XUI::TweenWidth* started = XUI::TweenWidth::StartOn(widget, 0.0f, 64);
    EXPECT_EQ(started, width);
    EXPECT_EQ(widget->get_width(), 64);
    EXPECT_FALSE(started->get_enabled());
}

TEST_F(ConcreteTweenTest, RotationsTurnPerAxisOrAlongTheArc)
{
    MovraEngine::GameObject* owner = WidgetTests::MakeObject("Spinner");
    auto* rotation = owner->AddComponent<XUI::TweenRotation>();
    rotation->from = Vector3(0.0f, 0.0f, 0.0f);
    // The ends are kept as angles per axis. As quaternions, 0 and 360 degrees are the same
    // rotation, and a blend between them would not turn at all.
    rotation->to = Vector3(0.0f, 0.0f, 360.0f);
    // Half-way through a full turn the object faces the other way.
    rotation->Sample(0.5f, false);
    // The tolerance is wide because acos is steep near 1: a dot product one float step below 1
    // already reads as about 0.04 degrees.
    EXPECT_NEAR(TurnBetween(owner->get_transform()->get_localRotation(), Quaternion::Euler(0.0f, 0.0f, 180.0f)),
                0.0f, 0.05f);
    // Half a turn looks the same in either direction. A quarter turn tells them apart, as 90 and
    // -90 degrees lie 180 degrees apart.
    rotation->Sample(0.25f, false);
    EXPECT_NEAR(TurnBetween(owner->get_transform()->get_localRotation(), Quaternion::Euler(0.0f, 0.0f, 90.0f)),
                0.0f, 0.05f);

    // A rotation of 360 degrees given as a quaternion is no turn at all.
    XUI::TweenRotation* started = XUI::TweenRotation::StartOn(owner, 1.0f, Quaternion::Euler(0.0f, 0.0f, 360.0f));
    ExpectTweenVector(started->to, Vector3(0.0f, 0.0f, 0.0f), 1e-3f);

    // Rotation360 is a separate component, and it too must make the full turn rather than treat
    // both ends as equal.
    auto* arc = WidgetTests::MakeObject("Arc")->AddComponent<XUI::Rotation360>();
    arc->from = Vector3(0.0f, 0.0f, 0.0f);
    arc->to = Vector3(0.0f, 0.0f, 360.0f);
    arc->Sample(0.5f, false);
    EXPECT_NEAR(TurnBetween(arc->get_transform()->get_localRotation(), Quaternion::Euler(0.0f, 0.0f, 180.0f)), 0.0f,
                0.05f);
}

TEST_F(ConcreteTweenTest, ColourReadsTheWidgetWritesWidgetAndLightAndBlackSwitchesTheLightOff)
{
    UITexture* widget = Widget();
    MovraEngine::GameObject* owner = widget->get_gameObject();
    // The three channels differ, so a swapped channel would show in the checks below.
    widget->set_color(Color(0.5f, 0.25f, 1.0f, 1.0f));
    auto* light = static_cast<MovraEngine::Light*>(owner->AddComponent(MovraEngine::TypeOfClass<MovraEngine::Light>()));
    ASSERT_NE(light, nullptr);
    // The light gets another colour than the widget, so the checks can tell which of the two the
    // tween starts from.
    light->set_color(Color(1.0f, 0.0f, 0.0f, 1.0f));

    XUI::TweenColor* tween = XUI::TweenColor::StartOn(owner, 1.0f, Color(0.0f, 0.0f, 0.0f, 1.0f));
    // The widget's green is 0.25 and the light's is 0, so this value can only have been read from
    // the widget.
    EXPECT_FLOAT_EQ(tween->from.g, 0.25f);
    tween->Sample(0.5f, false);
    // Red runs from the widget's 0.5 to 0, which is 0.25 half-way. Had the light blended from its
    // own red of 1, it would read 0.5.
    EXPECT_NEAR(light->get_color().r, 0.25f, 1e-5f);
    EXPECT_NEAR(widget->get_color().b, 0.5f, 1e-5f);
    EXPECT_TRUE(light->get_enabled());
    // Factor 1 gives the black target colour: the light is disabled, while the widget simply takes
    // the colour.
    tween->Sample(1.0f, true);
    EXPECT_FALSE(light->get_enabled());
    EXPECT_EQ(widget->get_color().r, 0.0f);
    // Going back to the start colour must enable the light again, so a tween played in reverse
    // does not leave it dark.
    tween->Sample(0.0f, false);
    EXPECT_TRUE(light->get_enabled());
}

TEST_F(ConcreteTweenTest, AnAnchoredWidgetMovesWithItsAnchors)
{
    UITexture* widget = Widget();
    // Anchored to another widget's sides.
    UITexture* holder = XUI::UIWidgetTools::CreateChildWidget<UITexture>(widget->get_transform()->get_parent()->get_gameObject());
    widget->SetAnchor(holder->get_gameObject(), 0, 0, 0, 0);
    // The offset is read after anchoring, so the test measures the change and does not depend on
    // the value SetAnchor works out.
    const int32_t leftBefore = widget->leftAnchor->absolute;
    auto* tween = widget->get_gameObject()->AddComponent<XUI::TweenPosition>();
    const Vector3 start = widget->get_transform()->get_localPosition();
    tween->from = start;
    tween->to = Vector3(start.x + 20.0f, start.y - 10.0f, start.z);
    tween->Sample(1.0f, false);
    ExpectTweenVector(widget->get_transform()->get_localPosition(), tween->to);
    // The anchor offset takes the same 20 units as the position. Moving the transform alone would
    // leave it at its old value.
    EXPECT_EQ(widget->leftAnchor->absolute, leftBefore + 20);
}

TEST_F(ConcreteTweenTest, APositionTweenLooksItsRectUpOnce)
{
    // A tween on an object without a rect remembers that on its first step: a rect added
    // afterwards is not searched for, so the tween keeps setting the plain local position.
    UITexture* holder = Widget();
    MovraEngine::GameObject* mover = WidgetTests::MakeObject("Mover", holder->get_transform()->get_parent()->get_gameObject());
    auto* tween = mover->AddComponent<XUI::TweenPosition>();
    tween->from = Vector3(0.0f, 0.0f, 0.0f);
    tween->to = Vector3(40.0f, 0.0f, 0.0f);
    // This first step does the lookup, so it has to come before the widget is added to the object.
    tween->Sample(0.5f, false);
    ExpectTweenVector(mover->get_transform()->get_localPosition(), Vector3(20.0f, 0.0f, 0.0f));
    EXPECT_TRUE(tween->rectLooked);
    EXPECT_EQ(tween->rect, nullptr);

    auto* late = mover->AddComponent<UITexture>();
    // The late widget is anchored so that it has an offset that would move if the tween went
    // through the rect.
    late->SetAnchor(holder->get_gameObject(), 0, 0, 0, 0);
    const int32_t leftBefore = late->leftAnchor->absolute;
    tween->Sample(1.0f, false);
    ExpectTweenVector(mover->get_transform()->get_localPosition(), Vector3(40.0f, 0.0f, 0.0f));
    EXPECT_EQ(tween->rect, nullptr) << "looked up once";
    EXPECT_EQ(late->leftAnchor->absolute, leftBefore) << "the anchors are not moved";
}

TEST_F(ConcreteTweenTest, TheContainerStepAsksTheContainerOrStopsAsking)
{
    // Neither this object nor a parent given here carries a container, so the search finds none.
    // The step then clears the flag, and later steps need not search again.
    MovraEngine::GameObject* lonely = WidgetTests::MakeObject("Lonely");
    auto* scale = lonely->AddComponent<XUI::TweenScale>();
    scale->updateTable = true;
    scale->Sample(0.5f, false);
    EXPECT_FALSE(scale->updateTable);

    // The lambda below captures nothing, so that it can be stored as a plain function pointer; it
    // can still reach a static local.
    static int s_Requests = 0;
    // Only calls with `now` set are counted. The table is static because the container keeps a
    // pointer to it after this statement.
    static const XUI::ContainerVirtuals kCounting = {[](XUI::UIWidgetContainer*, bool now)
                                                     { s_Requests += now ? 1 : 0; }};
    MovraEngine::GameObject* table = WidgetTests::MakeObject("Table");
    table->AddComponent<XUI::UIWidgetContainer>()->cvt = &kCounting;
    // The container is on the parent and the tween on the child, so the tween has to look up the
    // hierarchy to find it.
    auto* child = WidgetTests::MakeObject("Cell", table)->AddComponent<XUI::TweenScale>();
    child->updateTable = true;
    child->Sample(0.5f, false);
    child->Sample(1.0f, true);
    EXPECT_TRUE(child->updateTable);
    // One request for each of the two samples, whether or not it is the finishing one.
    EXPECT_EQ(s_Requests, 2);
}

TEST_F(ConcreteTweenTest, TransformBlendReparentsOnceAtTheFinishingSample)
{
    MovraEngine::GameObject* end = WidgetTests::MakeObject("End");
    end->get_transform()->set_position(Vector3(10.0f, 0.0f, 0.0f));
    end->get_transform()->set_localScale(Vector3(3.0f, 3.0f, 3.0f));
    MovraEngine::GameObject* mover = WidgetTests::MakeObject("Mover");
    auto* tween = mover->AddComponent<XUI::TweenTransform>();
    tween->Sample(0.5f, false); // no `to`: nothing
    ExpectTweenVector(mover->get_transform()->get_position(), Vector3(0.0f, 0.0f, 0.0f));
    // `from` is never set, so the blend starts at the mover's own place and size: x from 0 to 10
    // gives 5, and scale from 1 to 3 gives 2.
    tween->to = end->get_transform();
    tween->parentWhenFinished = true;
    tween->Sample(0.5f, false);
    ExpectTweenVector(mover->get_transform()->get_position(), Vector3(5.0f, 0.0f, 0.0f));
    ExpectTweenVector(mover->get_transform()->get_localScale(), Vector3(2.0f, 2.0f, 2.0f));
    // The parent flag is already on, so this shows that a sample that is not the finishing one
    // leaves the parent alone.
    EXPECT_FALSE(MovraEngine::Object::op_Equality(mover->get_transform()->get_parent(), end->get_transform()));
    tween->Sample(1.0f, true);
    EXPECT_TRUE(MovraEngine::Object::op_Equality(mover->get_transform()->get_parent(), end->get_transform()));
    // The world position is read after the new parent is set. It must still be 10, although the
    // new parent itself stands at 10 and has a scale of 3.
    ExpectTweenVector(mover->get_transform()->get_position(), Vector3(10.0f, 0.0f, 0.0f));
}

TEST_F(ConcreteTweenTest, OnlyTheVolumeTweensOwnStepsSwitchItsSourceOnAndOff)
{
    MovraEngine::GameObject* speaker = WidgetTests::MakeObject("Speaker");
    // The audio source is added by class name on the engine side, so the engine's own object is
    // found first through the instance id.
    auto* native = dynamic_cast<Movra::GameObject*>(FindObjectByInstanceId(speaker->GetInstanceID()));
    ASSERT_NE(native, nullptr);
    std::string error;
    auto* source = dynamic_cast<::AudioSource*>(AddComponentByClassName(*native, "AudioSource", &error));
    ASSERT_NE(source, nullptr) << error;
    // The source must exist before StartOn, which looks for one on the object.
    XUI::TweenVolume* tween = XUI::TweenVolume::StartOn(speaker, 1.0f, 0.0f);
    ASSERT_NE(tween, nullptr);
    // A volume set from outside leaves the source as it is.
    tween->set_value(0.0f);
    EXPECT_EQ(source->GetVolume(), 0.0f);
    EXPECT_TRUE(source->GetEnabled());
    // The tween's finishing step at silence switches it off; a louder step back on.
    tween->Sample(1.0f, true);
    EXPECT_FALSE(source->GetEnabled());
    tween->to = 0.5f;
    // The factor and flag are the same as in the silent step; only the target changed to 0.5. The
    // same kind of step must therefore be able to enable the source again.
    tween->Sample(1.0f, true);
    EXPECT_FLOAT_EQ(source->GetVolume(), 0.5f);
    EXPECT_TRUE(source->GetEnabled());
}

TEST_F(ConcreteTweenTest, MembersWithoutTheirTargetDoNothingAndVolumeReportsOnce)
{
    // This object has no widget, light, camera or audio source, so every tween started on it is
    // without a target.
    MovraEngine::GameObject* bare = WidgetTests::MakeObject("Bare");
    // A duration of 0 would apply 0.5 at once if there were something to apply it to; here the
    // value still reads 0.
    XUI::TweenAlpha* alpha = XUI::TweenAlpha::StartOn(bare, 0.0f, 0.5f);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->get_value(), 0.0f);
    // There is no value to compare for these two; the test passes when starting and sampling them
    // goes through without a crash.
    XUI::TweenFieldOfView::StartOn(bare, 1.0f, 20.0f)->Sample(0.5f, false);
    XUI::TweenColor::StartOn(bare, 1.0f, Color(1.0f, 0.0f, 0.0f, 1.0f))->Sample(0.5f, false);

    // The count is taken before the start, because the console may already hold the same message
    // from elsewhere.
    const int before = WidgetTests::ConsoleCount(XUI::kTweenVolumeNoSource);
    XUI::TweenVolume* volume = XUI::TweenVolume::StartOn(bare, 1.0f, 0.5f);
    ASSERT_NE(volume, nullptr);
    // StartOn hands back a disabled tween rather than null, so a caller that only checks for null
    // will not notice the lacking source.
    EXPECT_FALSE(volume->get_enabled());
    EXPECT_EQ(volume->get_value(), 0.0f);
    EXPECT_GE(WidgetTests::ConsoleCount(XUI::kTweenVolumeNoSource), before + 1);
}

TEST_F(ConcreteTweenTest, AnimatedAlphaDrivesWidgetAndPanelAndAppliesOnEnable)
{
    MovraEngine::GameObject* both = WidgetTests::MakeObject("Both");
    auto* panel = both->AddComponent<XUI::UIPanel>();
    auto* widget = both->AddComponent<UITexture>();
    auto* animated = both->AddComponent<XUI::AnimatedAlpha>();
    // The component is off while the alpha is set, and no frame step is called before the checks.
    // Enabling it is therefore what brings 0.25 to both the panel and the widget.
    animated->set_enabled(false);
    animated->alpha = 0.25f;
    animated->set_enabled(true);
    EXPECT_FLOAT_EQ(panel->get_alpha(), 0.25f);
    EXPECT_FLOAT_EQ(widget->get_alpha(), 0.25f);
    animated->alpha = 0.75f;
    // After enabling, a changed field is carried over by the frame step, which the test calls by
    // hand.
    animated->LateUpdate();
    EXPECT_FLOAT_EQ(panel->get_alpha(), 0.75f);
    EXPECT_FLOAT_EQ(widget->get_alpha(), 0.75f);

    UITexture* coloured = Widget();
    auto* colour = coloured->get_gameObject()->AddComponent<XUI::AnimatedColor>();
    colour->color = Color(0.0f, 1.0f, 0.0f, 1.0f);
    colour->LateUpdate();
    EXPECT_EQ(coloured->get_color().r, 0.0f);
    EXPECT_EQ(coloured->get_color().g, 1.0f);

    MovraEngine::GameObject* point = WidgetTests::MakeObject("Snapshot");
    // The tags are registered before Start runs, so that the tag it gives the object can be looked
    // up by name.
    RegisterTag(0, "Untagged");
    RegisterTag(3, "EditorOnly");
    point->AddComponent<XUI::UISnapshotPoint>()->Start();
    EXPECT_EQ(tressel::StringToUtf8(point->get_tag()), XUI::kSnapshotPointTag);
}

// Each member's own Lua binding lists its start operation and its value, the value also under
// its older name (all but the transform blend, which has neither value).
TEST_F(ConcreteTweenTest, EveryMembersLuaBindingListsItsStartAndItsValueUnderBothNames)
{
    // A null older name marks a member that has no value pair to list.
    const struct
    {
        const char* luaName;
        const char* olderName;
    } members[] = {{"TweenAlpha", "alpha"},
                   {"TweenColor", "color"},
                   {"TweenFieldOfView", "fov"},
                   {"TweenOrthographicSize", "orthoSize"},
                   {"TweenWidth", "width"},
                   {"TweenHeight", "height"},
                   {"TweenVolume", "volume"},
                   {"TweenPosition", "position"},
                   {"TweenRotation", "rotation"},
                   {"TweenScale", "scale"},
                   {"TweenTransform", nullptr}};
    for (const auto& m : members)
    {
        // The names from all bindings with the same Lua name are merged into one set, so each
        // count is 0 or 1 and tells only whether a name is present.
        std::set<std::string> listed;
        for (const Game::LuaClassBinding& b : Game::LuaWrapRegistry::Classes())
            if (b.luaName == m.luaName)
                for (const Game::LuaMemberEntry& entry : b.members)
                    listed.insert(entry.name);
        // A member with no binding at all leaves the set empty and fails here, with its name in
        // the message.
        EXPECT_EQ(listed.count("StartOn"), 1u) << m.luaName;
        if (m.olderName == nullptr)
        {
            EXPECT_EQ(listed.count("get_value"), 0u) << m.luaName;
            continue;
        }
        // For TweenWidth this asks for get_value, set_value, get_width and set_width.
        for (const std::string& name : {std::string("get_value"), std::string("set_value"),
                                        "get_" + std::string(m.olderName), "set_" + std::string(m.olderName)})
            EXPECT_EQ(listed.count(name), 1u) << m.luaName << "." << name;
    }
}
