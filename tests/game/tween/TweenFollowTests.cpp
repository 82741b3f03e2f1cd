// Per-frame follows and the frame-rate-scaled approach on real game objects: lights, GUI
// textures, renderer materials and transforms, with the frame time the test sets.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "game/tween/ObjectTween.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "tests/game/tween/TweenTestSupport.h"

namespace TweenTests
{
// A script that stands in for the engine's audio source: the follows find the source class
// by its name and use only its volume and pitch properties.
struct StandInAudioSource : MovraEngine::MovraBehaviour
{
    // Plain fields, so that the tests can set a starting value and read the result without going
    // through the properties.
    float volume;
    float pitch;
    float get_volume() { return volume; }
    void set_volume(float value) { volume = value; }
    float get_pitch() { return pitch; }
    void set_pitch(float value) { pitch = value; }
};
} // namespace TweenTests

namespace
{
using Game::ObjectTween;
using MovraEngine::Color;
using MovraEngine::Vector3;
using tressel::Hashtable;
using TweenTests::Box;
using TweenTests::Items;
using TweenTests::Raised;
using TweenTests::RaisedClass;
using TweenTests::Record;
using TweenTests::StandInAudioSource;
using TweenTests::Text;

// A static object, so the class is registered before the tests run. It takes the name
// MovraEngine.AudioSource, under which the lookup by name finds it.
tressel::ClassDef<StandInAudioSource, MovraEngine::MovraBehaviour> s_StandInAudioSource(
    "Game.dll", "MovraEngine", "AudioSource", [](tressel::ClassBuilder<StandInAudioSource>& c) {
    c.Field("volume", &StandInAudioSource::volume);
    c.Field("pitch", &StandInAudioSource::pitch);
    // The accessors are registered under their get_ and set_ names, because the properties are
    // reached through them.
    c.Method<&StandInAudioSource::get_volume>("get_volume");
    c.Method<&StandInAudioSource::set_volume>("set_volume");
    c.Method<&StandInAudioSource::get_pitch>("get_pitch");
    c.Method<&StandInAudioSource::set_pitch>("set_pitch");
});

constexpr const char* kFollowCastError = "System.InvalidCastException";
constexpr const char* kFollowNullError = "System.NullReferenceException";

// One zero-velocity smoothing step, written out: what every follow does per component.
float Step(float current, float target, float smoothTime, float deltaTime)
{
    // The floor of 0.0001 keeps a smoothing time of 0 from dividing by zero. With smoothTime 0.05
    // and deltaTime 0.02, omega is 40, x is 0.8 and k is about 0.449, so 1.8 * 0.449 = 0.808 of
    // the distance remains: a step from 0 toward 10 ends near 1.92.
    const float omega = 2.0f / std::max(smoothTime, 0.0001f);
    const float x = omega * deltaTime;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    // The factor (1 + x) * k is 1 when x is 0 and falls toward 0 as x grows, without changing
    // sign. So no time means no move, and a long frame ends at the target without crossing it.
    return target + (current - target) * (1.0f + x) * k;
}

class TweenFollowTest : public TweenTest
{
protected:
    // Adds the component on the native side and then takes its managed instance, the object that
    // the argument tables hold. The values are written last, once that instance exists.
    StandInAudioSource* AddAudio(MovraEngine::GameObject* target, float volume, float pitch)
    {
        // Components are found by their script asset, made once.
        static MovraScript* const script = CreateMovraScriptObject(tressel::ClassOf<StandInAudioSource>());
        EXPECT_NE(script, nullptr);
        auto* native = ScriptApi::ObjectFromManaged<::GameObject>(target);
        auto* behaviour = static_cast<::MovraBehaviour*>(
            AddComponentToGameObject(*native, ::MovraBehaviour::kClassId, script->GetClass(), nullptr));
        auto* source = static_cast<StandInAudioSource*>(behaviour->GetInstance());
        source->volume = volume;
        source->pitch = pitch;
        return source;
    }
    static Color LightColour(MovraEngine::GameObject* target) { return target->GetComponent<MovraEngine::Light>()->get_color(); }
};

TEST_F(TweenFollowTest, TravelFollowTakesOneSmoothingStepPerCall)
{
    MovraEngine::GameObject* mover = Make("mover");
    mover->get_transform()->set_position(Vector3(0, 0, 0));
    // The frame time is set by hand, so each expected value can be computed exactly.
    Record().deltaTime = 0.02f;
    ObjectTween::TravelFollow(mover, Vector3(10, -4, 2), 1.0f);
    // The duration is multiplied by 0.05 to get the smoothing time, so a duration of 1 does not
    // mean arriving after one second.
    const float tau = 1.0f * 0.05f;
    const Vector3 once = mover->get_transform()->get_position();
    EXPECT_NEAR(once.x, Step(0.0f, 10.0f, tau, 0.02f), 1e-5f);
    EXPECT_NEAR(once.y, Step(0.0f, -4.0f, tau, 0.02f), 1e-5f);
    // A second call in the same frame moves again: no velocity carries over.
    ObjectTween::TravelFollow(mover, Vector3(10, -4, 2), 1.0f);
    // The second step starts near 1.92 and again leaves 0.808 of what remains, so x ends near
    // 3.47.
    EXPECT_NEAR(mover->get_transform()->get_position().x, Step(once.x, 10.0f, tau, 0.02f), 1e-5f);
}

TEST_F(TweenFollowTest, NoTimeMeansNoMoveAndAHugeStepStopsAtTheTarget)
{
    MovraEngine::GameObject* mover = Make("mover");
    mover->get_transform()->set_position(Vector3(1, 2, 3));
    Record().deltaTime = 0.0f;
    ObjectTween::TravelFollow(mover, Vector3(9, 9, 9), 0.5f);
    // Exact equality holds because a frame time of 0 makes the factor in the smoothing step
    // exactly 1.
    EXPECT_EQ(mover->get_transform()->get_position().x, 1.0f);
    // Smoothing time is 0.5 * 0.05 = 0.025, so x in the formula is 80000 and the share left over
    // is far below float precision at 9.
    Record().deltaTime = 1000.0f;
    ObjectTween::TravelFollow(mover, Vector3(9, 9, 9), 0.5f);
    const Vector3 landed = mover->get_transform()->get_position();
    EXPECT_NEAR(landed.x, 9.0f, 1e-4f);
    EXPECT_LE(landed.x, 9.0f) << "never past the target";
}

TEST_F(TweenFollowTest, TravelFollowReadsTransformsAxesAndFacesAlongItsWay)
{
    MovraEngine::GameObject* mover = Make("mover");
    MovraEngine::GameObject* goal = Make("goal");
    goal->get_transform()->set_position(Vector3(0, 0, 5));
    Record().deltaTime = 0.02f;
    // The location is given as a transform, so its position is read as the target: (0, 0, 5).
    Hashtable* table = ObjectTween::MakeArgs(Items({Text("location"), goal->get_transform(), Text("facealongpath"), Box(true)}));
    ObjectTween::TravelFollow(mover, table);
    const float z = mover->get_transform()->get_position().z;
    // From 0 toward 5 with a smoothing time of 0.05 the step ends near 0.96. Without a duration
    // the 0.05 is used as it is, not multiplied.
    EXPECT_NEAR(z, Step(0.0f, 5.0f, 0.05f, 0.02f), 1e-5f) << "no duration: stepBlendSecond";
    // Facing along the path works by writing a facetarget into the table. It holds the position
    // just reached, so a table that is used again carries this entry with it.
    tressel::Object* faced = table->get_Item(Text("facetarget"));
    ASSERT_NE(faced, nullptr) << "the caller's table keeps the facetarget";
    EXPECT_NEAR(static_cast<Vector3*>(tressel::Unbox(faced))->z, z, 1e-6f);

    // An int and a double, both turned into floats before use. Duration 2 gives a smoothing time
    // of 0.1, so y goes from 0 to about 0.25 on the way to 4.
    Hashtable* axes = ObjectTween::MakeArgs(Items({Text("yaxis"), Box(4), Text("duration"), Box(2.0)}));
    ObjectTween::TravelFollow(mover, axes);
    const Vector3 now = mover->get_transform()->get_position();
    EXPECT_NEAR(now.y, Step(0.0f, 4.0f, 0.1f, 0.02f), 1e-5f);
    EXPECT_NEAR(now.z, z, 1e-6f) << "axes not given keep their value";
}

TEST_F(TweenFollowTest, KeysInCapitalsAreNotFoundAndWrongTypesFailBeforeTheWrite)
{
    MovraEngine::GameObject* mover = Make("mover");
    Record().deltaTime = 0.02f;
    // "Duration" is not "duration": the default smoothing time applies.
    ObjectTween::TravelFollow(mover, ObjectTween::MakeArgs(Items({Text("location"), Box(Vector3(1, 0, 0)),
                                                                  Text("Duration"), Box(40.0f)})));
    // Had the 40 been used, the smoothing time would be 2 and x would move by about 0.0002 instead
    // of 0.19.
    EXPECT_NEAR(mover->get_transform()->get_position().x, Step(0.0f, 1.0f, 0.05f, 0.02f), 1e-5f);

    // Taken after the step above, so x is not 0 and a reset to the origin would be noticed as
    // well.
    const Vector3 before = mover->get_transform()->get_position();
    struct Case
    {
        const char* key;
        tressel::Object* value;
    };
    // A duration has to be a number, and a location a vector or a transform. The vector in the
    // third row is a valid facetarget; that call fails on the string given as upvector.
    const Case cases[] = {
        {"duration", Text("slow")},
        {"location", Box(3.0f)},
        {"facetarget", Box(Vector3(0, 0, 9))},
    };
    EXPECT_EQ(RaisedClass([&] {
                  ObjectTween::TravelFollow(mover, ObjectTween::MakeArgs(Items({Text(cases[0].key), cases[0].value})));
              }),
              kFollowCastError);
    EXPECT_EQ(RaisedClass([&] {
                  ObjectTween::TravelFollow(mover, ObjectTween::MakeArgs(Items({Text(cases[1].key), cases[1].value})));
              }),
              kFollowCastError);
    EXPECT_EQ(RaisedClass([&] {
                  ObjectTween::TravelFollow(mover, ObjectTween::MakeArgs(Items({Text(cases[2].key), cases[2].value,
                                                                                Text("upvector"), Text("up")})));
              }),
              kFollowCastError);
    // An axis is named by a string, so the float raises even though the facetarget beside it is
    // valid.
    EXPECT_EQ(RaisedClass([&] {
                  ObjectTween::FaceFollow(mover, ObjectTween::MakeArgs(Items({Text("facetarget"), Box(Vector3(1, 0, 1)),
                                                                              Text("singleaxis"), Box(1.0f)})));
              }),
              kFollowCastError);
    // Position and heading are both checked, since the failing calls include ones that would turn
    // the object.
    EXPECT_EQ(mover->get_transform()->get_position().x, before.x);
    EXPECT_EQ(mover->get_transform()->get_eulerAngles().y, 0.0f);
    EXPECT_EQ(RaisedClass([&] { ObjectTween::TravelFollow(nullptr, Vector3(), 1.0f); }), kFollowNullError);
    // The cast selects the overload that takes only a table.
    EXPECT_EQ(RaisedClass([&] { ObjectTween::TravelFollow(mover, static_cast<Hashtable*>(nullptr)); }), kFollowNullError);
}

TEST_F(TweenFollowTest, TheCallersTableGetsFloatsAndKeysMustDifferBeyondLetterCase)
{
    MovraEngine::GameObject* mover = Make("mover");
    Hashtable* table = ObjectTween::MakeArgs(Items({Text("xaxis"), Box(3), Text("duration"), Box(0.5)}));
    ObjectTween::TravelFollow(mover, table);
    // Read back under the caller's own keys: the int 3 and the double 0.5 were replaced by floats
    // in place.
    EXPECT_FLOAT_EQ(TweenTests::FloatIn(table, "xaxis"), 3.0f);
    EXPECT_FLOAT_EQ(TweenTests::FloatIn(table, "duration"), 0.5f);
    // Without facealongpath no facetarget is written, so the count stays at two.
    EXPECT_EQ(table->get_Count(), 2);

    const float x = mover->get_transform()->get_position().x;
    // Both keys become xaxis when lowered. The failure must come before the move, so x is compared
    // with the value saved above.
    Hashtable* twice = ObjectTween::MakeArgs(Items({Text("xaxis"), Box(9.0f), Text("XAxis"), Box(1.0f)}));
    EXPECT_EQ(RaisedClass([&] { ObjectTween::TravelFollow(mover, twice); }), "System.ArgumentException");
    EXPECT_EQ(mover->get_transform()->get_position().x, x);
}

TEST_F(TweenFollowTest, FaceFollowTurnsPartWayWithItsOwnSmoothingTime)
{
    MovraEngine::GameObject* turner = Make("turner");
    Record().deltaTime = 0.005f;
    // Duration 2 and no facetime: tau = 2 * 0.15 * 0.05 = 0.015.
    ObjectTween::FaceFollow(turner, Vector3(10, 0, 0), 2.0f);
    // The target lies at a heading of 90 degrees. A frame of 0.005 against a smoothing time of
    // 0.015 leaves about 0.855 of the turn, so y ends near 13 degrees.
    EXPECT_NEAR(turner->get_transform()->get_eulerAngles().y, Step(0.0f, 90.0f, 0.015f, 0.005f), 1e-3f);

    MovraEngine::GameObject* other = Make("other");
    // A facetime replaces the duration and is not scaled by 0.15, so the smoothing time is 1 *
    // 0.05.
    Hashtable* table = ObjectTween::MakeArgs(Items({Text("facetarget"), Box(Vector3(-10, 0, 0)), Text("facetime"), Box(1.0f)}));
    ObjectTween::FaceFollow(other, table);
    // The heading of this target is 270, which is reached the short way, backwards from 0. The
    // step is about 1.55 degrees, read back as 358.45.
    EXPECT_NEAR(other->get_transform()->get_eulerAngles().y, 360.0f - Step(0.0f, 90.0f, 0.05f, 0.005f), 1e-3f);

    // A table without a facetarget is reported on the console and does not raise.
    ObjectTween::FaceFollow(other, ObjectTween::MakeArgs(Items({Text("duration"), Box(1.0f)})));
    EXPECT_EQ(CountConsole(Game::kFaceFollowNoTarget), 1);
}

TEST_F(TweenFollowTest, FaceFollowOnOneAxisKeepsTheOthers)
{
    MovraEngine::GameObject* turner = Make("turner");
    // Long enough to finish the turn in one call, so the angles can be compared with the final
    // heading.
    Record().deltaTime = 1000.0f;
    // Above and to the side: turning fully would change x and y.
    ObjectTween::FaceFollow(turner, ObjectTween::MakeArgs(Items({Text("facetarget"), Box(Vector3(5, 5, 0)),
                                                                 Text("singleaxis"), Text("yaxis")})));
    const Vector3 angles = turner->get_transform()->get_eulerAngles();
    EXPECT_NEAR(angles.y, 90.0f, 1e-2f);
    // The target is as far up as it is sideways, so a full turn would tilt x by 45 degrees. It has
    // to stay at 0.
    EXPECT_NEAR(angles.x, 0.0f, 1e-3f);
}

TEST_F(TweenFollowTest, TintFollowChangesChildrenUnlessToldNotTo)
{
    MovraEngine::GameObject* parent = MakeWith("parent", "Light");
    // Three levels deep, to show that the change reaches past direct children.
    MovraEngine::GameObject* child = MakeChild(parent, "child", "Light");
    MovraEngine::GameObject* grandchild = MakeChild(child, "grandchild", "Light");
    for (MovraEngine::GameObject* light : {parent, child, grandchild})
        light->GetComponent<MovraEngine::Light>()->set_color(Color{0, 0, 0, 1});
    Record().deltaTime = 0.02f;
    ObjectTween::TintFollow(parent, Color{1, 0.5f, 0, 1}, 1.0f);
    // Black toward red 1 with a smoothing time of 0.05 gives about 0.19 after one step.
    const float red = Step(0.0f, 1.0f, 0.05f, 0.02f);
    for (MovraEngine::GameObject* light : {parent, child, grandchild})
        EXPECT_NEAR(LightColour(light).r, red, 1e-5f) << tressel::StringToUtf8(light->get_name());

    // Red alone can be given through cr, here as an int. With withchildren set to false the parent
    // moves on to about 0.35 while the two below stay at 0.19.
    ObjectTween::TintFollow(parent, ObjectTween::MakeArgs(Items({Text("cr"), Box(1), Text("withchildren"), Box(false)})));
    EXPECT_NEAR(LightColour(parent).r, Step(red, 1.0f, 0.05f, 0.02f), 1e-5f);
    EXPECT_NEAR(LightColour(child).r, red, 1e-6f);
    EXPECT_NEAR(LightColour(grandchild).r, red, 1e-6f);
}

TEST_F(TweenFollowTest, TintFollowFindsGuiTexturesAndMaterialsFirst)
{
    MovraEngine::GameObject* picture = MakeWith("picture", "GUITexture");
    // Alpha starts at 0 too, so the 0.8 expected later can only come from the follow.
    picture->GetComponent<MovraEngine::GUITexture>()->set_color(Color{0, 0, 0, 0});
    MovraEngine::GameObject* cube = MakeRendered("cube");
    cube->GetComponent<MovraEngine::Renderer>()->get_material()->set_color(Color{1, 1, 1, 1});
    MovraEngine::GameObject* bare = Make("bare");
    // One call is enough to arrive, so the checks compare with the targets themselves.
    Record().deltaTime = 1000.0f;
    ObjectTween::TintFollow(picture, Color{0.2f, 0.4f, 0.6f, 0.8f}, 1.0f);
    ObjectTween::FadeFollow(cube, 0.0f, 1.0f);
    // This object has neither a GUI texture, a renderer nor a light. The call must find nothing to
    // colour and return without raising.
    ObjectTween::TintFollow(bare, Color{1, 1, 1, 1}, 1.0f);
    const Color guiColour = picture->GetComponent<MovraEngine::GUITexture>()->get_color();
    EXPECT_NEAR(guiColour.b, 0.6f, 1e-4f);
    EXPECT_NEAR(guiColour.a, 0.8f, 1e-4f);
    const Color material = cube->GetComponent<MovraEngine::Renderer>()->get_material()->get_color();
    EXPECT_NEAR(material.a, 0.0f, 1e-4f);
    EXPECT_NEAR(material.r, 1.0f, 1e-6f) << "a fade changes alpha only";

    // A fade passes its opacity on under the key ca. That key is added to the caller's table
    // before the missing value raises, and it is still there afterwards.
    Hashtable* noOpacity = ObjectTween::MakeArgs(Items({Text("duration"), Box(1.0f)}));
    EXPECT_EQ(RaisedClass([&] { ObjectTween::FadeFollow(cube, noOpacity); }), kFollowNullError);
    EXPECT_TRUE(noOpacity->ContainsKey(Text("ca")));
    // A tint has to be a boxed Color; a single number is not spread over the channels.
    EXPECT_EQ(RaisedClass([&] { ObjectTween::TintFollow(cube, ObjectTween::MakeArgs(Items({Text("tint"), Box(1.0f)}))); }),
              kFollowCastError);
}

TEST_F(TweenFollowTest, SizeAndTurnFollow)
{
    MovraEngine::GameObject* box = Make("box");
    Record().deltaTime = 0.02f;
    ObjectTween::SizeFollow(box, Vector3(3, 1, 1), 1.0f);
    // From 1 toward 3 in one step: 1 + 2 * 0.192 is about 1.38.
    EXPECT_NEAR(box->get_transform()->get_localScale().x, Step(1.0f, 3.0f, 0.05f, 0.02f), 1e-5f);
    // The zero is a real target here, not a missing value: z shrinks from 1 to about 0.81.
    ObjectTween::SizeFollow(box, ObjectTween::MakeArgs(Items({Text("zaxis"), Box(0)})));
    EXPECT_NEAR(box->get_transform()->get_localScale().z, Step(1.0f, 0.0f, 0.05f, 0.02f), 1e-5f);

    box->get_transform()->set_eulerAngles(Vector3(0, 350, 0));
    ObjectTween::TurnFollow(box, Vector3(0, 10, 0), 1.0f);
    // The angle form goes the short way, through 360.
    const float y = box->get_transform()->get_eulerAngles().y;
    // From 350 the target 10 counts as 370, so the step adds about 3.8 degrees. Going the long way
    // would lower the angle instead. The fmod keeps the expected value below 360.
    EXPECT_NEAR(y, std::fmod(Step(350.0f, 370.0f, 0.05f, 0.02f), 360.0f), 1e-2f);

    box->get_transform()->set_eulerAngles(Vector3(0, 40, 0));
    Record().deltaTime = 1000.0f;
    // Unlike the axes of a travel, which keep their current value when not given, a missing
    // orientation does not hold the present angles: the 40 degrees are turned back to 0.
    ObjectTween::TurnFollow(box, ObjectTween::MakeArgs(Items({Text("duration"), Box(1.0f)})));
    EXPECT_NEAR(box->get_transform()->get_eulerAngles().y, 0.0f, 1e-2f) << "no orientation turns toward (0, 0, 0)";
}

// The stand-in is a script, which the engine's component search does not take for the
// engine's own AudioSource: the source is handed over in the table, as soundsource.
TEST_F(TweenFollowTest, SoundFollowMovesVolumeAndPitchOfTheSource)
{
    StandInAudioSource* source = AddAudio(Make("speaker"), 1.0f, 1.0f);
    // Checked first, because the follow finds the source class by this name and the remaining
    // steps depend on it.
    ASSERT_EQ(tressel::FindClassByTypeName("MovraEngine.AudioSource"), tressel::ClassOf<StandInAudioSource>());
    MovraEngine::GameObject* listener = Make("listener");
    Record().deltaTime = 0.02f;
    // The source sits on another object than the one passed in, so the table entry decides which
    // source changes.
    ObjectTween::SoundFollow(listener, ObjectTween::MakeArgs(Items({Text("soundsource"), source, Text("soundvolume"), Box(0),
                                                                    Text("soundpitch"), Box(2.0), Text("duration"), Box(1)})));
    // Volume goes from 1 toward 0 and ends near 0.81; pitch goes from 1 toward 2 and ends near
    // 1.19.
    EXPECT_NEAR(source->volume, Step(1.0f, 0.0f, 0.05f, 0.02f), 1e-5f);
    EXPECT_NEAR(source->pitch, Step(1.0f, 2.0f, 0.05f, 0.02f), 1e-5f);
    // Without soundvolume the volume stays; the angle form agrees with the plain one here.
    const float volume = source->volume;
    ObjectTween::SoundFollow(listener, ObjectTween::MakeArgs(Items({Text("soundsource"), source, Text("soundpitch"), Box(2)})));
    // Compared exactly, since a volume that is not given must not drift by even a rounding error.
    EXPECT_EQ(source->volume, volume);
    // The second step starts from the pitch the first one left, so it must end above 1.19.
    EXPECT_GT(source->pitch, Step(1.0f, 2.0f, 0.05f, 0.02f));

    // An object without a source logs one message and does not raise.
    ObjectTween::SoundFollow(Make("silent"), 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(CountConsole(Game::kSoundFollowNoSource), 1);
    // A game object is not accepted in place of its audio source, even under the right key.
    EXPECT_EQ(RaisedClass([&] {
                  ObjectTween::SoundFollow(listener, ObjectTween::MakeArgs(Items({Text("soundsource"), listener})));
              }),
              kFollowCastError);
}

TEST_F(TweenFollowTest, ApproachScalesTheShareByTheFrameTime)
{
    Record().deltaTime = 0.5f;
    // The share is rate * frame time, here 2 * 0.5 = 1, so 2 + (6 - 2) * 1 = 6.
    EXPECT_FLOAT_EQ(ObjectTween::ApproachScalar(2.0f, 6.0f, 2.0f), 6.0f) << "rate * dt = 1 lands on the target";
    // A share of 1.5 gives 2 + 4 * 1.5 = 8, which is past the target. The follows above stop
    // there, so a caller of the approach has to keep rate * frame time at 1 or less to avoid
    // overshooting.
    EXPECT_FLOAT_EQ(ObjectTween::ApproachScalar(2.0f, 6.0f, 3.0f), 8.0f) << "no clamp";
    EXPECT_FLOAT_EQ(ObjectTween::ApproachScalar(2.0f, 6.0f, 0.0f), 2.0f);
    // Rate 1 gives a share of 0.5, so both components meet halfway at 2.
    const MovraEngine::Vector2 v2 = ObjectTween::ApproachVector2(MovraEngine::Vector2(0, 4), MovraEngine::Vector2(4, 0), 1.0f);
    EXPECT_FLOAT_EQ(v2.x, 2.0f);
    EXPECT_FLOAT_EQ(v2.y, 2.0f);
    const Vector3 v3 = ObjectTween::ApproachVector3(Vector3(0, 0, 0), Vector3(2, 4, 8), 2.0f);
    EXPECT_FLOAT_EQ(v3.z, 8.0f);
    // Position and size both move by half: x from 0 toward 4 gives 2, and width from 10 toward 2
    // gives 6.
    const MovraEngine::Rect r = ObjectTween::ApproachRect(MovraEngine::Rect(0, 0, 10, 10), MovraEngine::Rect(4, 4, 2, 2), 1.0f);
    EXPECT_FLOAT_EQ(r.get_x(), 2.0f);
    EXPECT_FLOAT_EQ(r.get_width(), 6.0f);
    // A frame of zero scaled time (the game's time scale at 0) moves nothing.
    Record().deltaTime = 0.0f;
    EXPECT_FLOAT_EQ(ObjectTween::ApproachScalar(2.0f, 6.0f, 5.0f), 2.0f);
    // The target is an empty rectangle and the rate is high, yet the height stays 4 because the
    // share is 0.
    EXPECT_FLOAT_EQ(ObjectTween::ApproachRect(MovraEngine::Rect(1, 2, 3, 4), MovraEngine::Rect(), 5.0f).get_height(), 4.0f);
}
} // namespace
