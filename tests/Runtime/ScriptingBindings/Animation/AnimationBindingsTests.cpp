// Legacy animation bodies reached through the run time's lookup by name, as managed code
// reaches them, with the managed engine classes: a clip made and filled from script drives a
// skinned mesh's blend shape through the animation binding registry.
#include <gtest/gtest.h>

#include <cmath>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animator/Animator.h"
#include "base/Logging.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "base/ThreadId.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Animation/AnimationBindings.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "platform/tressel/Registration.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

namespace
{
// Sets up what the tests share before the first one runs: the native class system first, then the
// managed classes and the bindings, then the engine assembly. The tests find classes and calls by
// name, so they depend on all of these steps having finished.
class AnimationBindingsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The thread running this set-up is declared the main one before any class starts; gtest
        // runs the test bodies on the same thread.
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            // Before the scripting classes, whose built-in rows would take the Animator's ids.
            RegisterAnimatorClass();
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterMeshClasses();
            RegisterAnimationClasses();
        });
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineRendering();
        MovraEngine::LinkAnimationApi();
        AnimationBindings::LinkAnimationBindings();
        // Started last, after the registration and link calls above have supplied the classes and
        // call bodies.
        StartEngineAssemblyForTests();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new AnimationBindingsEnvironment);

using InternalCallTests::Call;
using InternalCallTests::Raised;

// Adjacent literals are joined at compile time, so the argument must itself be a literal:
// CURVE_CALL("Init") gives "MovraEngine.AnimationCurve::Init". A name held in a variable has to be
// joined at run time, as the test that counts the calls does.
#define CURVE_CALL(name) "MovraEngine.AnimationCurve::" name
#define CLIP_CALL(name) "MovraEngine.AnimationClip::" name
#define ANIMATION_CALL(name) "MovraEngine.Animation::" name
#define STATE_CALL(name) "MovraEngine.AnimationState::" name

// Play takes no time argument, so a test that updates an animation by hand measures from the time
// read here and not from zero. Without a time manager the answer is 0.
double Now()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// Remembers what a test made by instance ID and not by pointer. A test may destroy an object
// itself, as may the engine; the ID then finds nothing at the end, where a kept pointer would
// dangle.
class AnimationBindingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
            {
                // Components are not listed in m_Made, only their game objects, so a game object
                // takes the route through DestroyObjectImmediately. Meshes and clips belong to no
                // game object and are destroyed directly.
                if (object->GetClassID() == GameObject::kClassId)
                    DestroyObjectImmediately(object);
                else
                    DestroyObjectNoChecks(object);
            }
    }
    // A skinned renderer whose mesh has the blend shape "bulge".
    SkinnedMeshRenderer* NewBulgingRenderer()
    {
        // The list of component class names ends with a null pointer, which tells the
        // variable-length call where to stop.
        GameObject* holder = CreateGameObject("Limb", "Transform", "SkinnedMeshRenderer", nullptr);
        m_Made.push_back(holder->GetInstanceID());
        auto* renderer = dynamic_cast<SkinnedMeshRenderer*>(holder->FindComponentExact(SkinnedMeshRenderer::kClassId));
        Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        m_Made.push_back(mesh->GetInstanceID());
        // The channel goes straight into the mesh's list, so nothing fills in the hash on the way
        // and it has to be set here. It is taken of "bulge" alone, while the clip's curve names
        // the same channel as "blendShape.bulge".
        MeshBlendShapeChannel channel;
        channel.name = "bulge";
        channel.nameHash = AnimationAttributeHash("bulge");
        mesh->GetBlendShapeData().channels.push_back(channel);
        mesh->GetBlendShapeData().fullWeights.push_back(100.0f);
        // The renderer is given the mesh by instance ID. The holder was listed before the mesh, so
        // TearDown destroys the renderer's game object first and the mesh after it.
        renderer->SetSharedMesh(mesh->GetInstanceID());
        return renderer;
    }
    // Makes the managed object only. Callers follow with the call that creates the native side,
    // such as Init for a curve or Internal_CreateAnimationClip for a clip.
    static ScriptingObjectPtr NewManaged(const char* className)
    {
        return ScriptApi::NewObject(ScriptApi::FindClassInEngineAssembly(className, true));
    }
    // A managed curve through the keys.
    static ScriptingObjectPtr NewCurve(const std::vector<MovraEngine::Keyframe>& keys)
    {
        ScriptingObjectPtr curve = NewManaged("AnimationCurve");
        ScriptingArrayPtr array = ScriptApi::NewArray(ScriptApi::FindClassInEngineAssembly("Keyframe", true),
                                                      static_cast<int>(keys.size()));
        // Keys are written in place at each element's address, with the element size taken from
        // the C++ Keyframe, so that struct must have the same layout as the elements of the
        // managed array. The array is filled before Init, which builds the curve from it.
        for (size_t i = 0; i < keys.size(); ++i)
            *static_cast<MovraEngine::Keyframe*>(ScriptApi::ArrayElementAddress(
                array, static_cast<int>(i), sizeof(MovraEngine::Keyframe))) = keys[i];
        Call<void>(CURVE_CALL("Init"), curve, array);
        return curve;
    }
    // Instance IDs in the order the objects were made, which is also the order they are destroyed
    // in. An ID whose object is already gone may stay in the list.
    std::vector<int32_t> m_Made;
};
} // namespace

TEST_F(AnimationBindingsTest, EveryLegacyAnimationCallThisUnitServesHasABody)
{
    // The failure text prints the name, and EXPECT lets the loop go on, so one run reports each
    // call that lacks a body.
    for (const char* name :
         {CURVE_CALL("Init"), CURVE_CALL("Cleanup"), CURVE_CALL("Evaluate"), CURVE_CALL("get_length"),
          CLIP_CALL("Internal_CreateAnimationClip"), CLIP_CALL("get_length"), CLIP_CALL("SetCurve"),
          CLIP_CALL("INTERNAL_CALL_ClearCurves"), CLIP_CALL("get_wrapMode"), CLIP_CALL("set_wrapMode"),
          ANIMATION_CALL("Play"), ANIMATION_CALL("GetState"), ANIMATION_CALL("AddClip"), ANIMATION_CALL("IsPlaying"),
          ANIMATION_CALL("INTERNAL_CALL_Stop"), ANIMATION_CALL("Internal_RewindByName"), ANIMATION_CALL("get_isPlaying"),
          ANIMATION_CALL("set_playAutomatically"), STATE_CALL("set_layer"), STATE_CALL("set_blendMode"),
          STATE_CALL("set_wrapMode"), STATE_CALL("get_time")})
        EXPECT_TRUE(InternalCallHasBody(name)) << name;
}

TEST_F(AnimationBindingsTest, CurvesAreMadeFromKeysAndEvaluated)
{
    // A key reads time, value, then its two slopes. The slope of 50 is (100 - 0) / (2 - 0), which
    // makes the curve a straight line: at 0.5 s it gives 0.5 * 50 = 25.
    ScriptingObjectPtr line = NewCurve({{0.0f, 0.0f, 50.0f, 50.0f}, {2.0f, 100.0f, 50.0f, 50.0f}});
    EXPECT_EQ(Call<int32_t>(CURVE_CALL("get_length"), line), 2);
    EXPECT_NEAR(Call<float>(CURVE_CALL("Evaluate"), line, 0.5f), 25.0f, 1e-3f);
    // Two keys at one time are both kept; no keys: an empty curve that answers 0.
    ScriptingObjectPtr twice = NewCurve({{1.0f, 1.0f, 0, 0}, {1.0f, 5.0f, 0, 0}});
    EXPECT_EQ(Call<int32_t>(CURVE_CALL("get_length"), twice), 2);
    // The segment between the two keys at time 1 has no length, so a plain interpolation over it
    // would divide by zero. The test asks for a finite answer before, on and after the step, and
    // leaves the exact value open.
    ScriptingObjectPtr step = NewCurve({{0.0f, 0.0f, 0, 0}, {1.0f, 1.0f, 0, 0}, {1.0f, 5.0f, 0, 0}});
    for (float t : {0.5f, 1.0f, 1.5f})
        EXPECT_TRUE(std::isfinite(Call<float>(CURVE_CALL("Evaluate"), step, t))) << t;
    ScriptingObjectPtr empty = NewManaged("AnimationCurve");
    Call<void>(CURVE_CALL("Init"), empty, static_cast<ScriptingArrayPtr>(nullptr));
    EXPECT_EQ(Call<float>(CURVE_CALL("Evaluate"), empty, 3.0f), 0.0f);
    // The managed curve outlives its native one. Evaluate now raises, where the empty curve a
    // moment ago answered 0, so the two conditions stay distinct.
    Call<void>(CURVE_CALL("Cleanup"), empty);
    EXPECT_EQ(Raised([&] { Call<float>(CURVE_CALL("Evaluate"), empty, 3.0f); }), "NullReferenceException: GetRef");
}

// Follows one value all the way: managed keys become a curve, SetCurve files it in the clip under
// a class and attribute, playing binds it to the renderer, and an update writes the blend shape
// weight. The same playing state is then read, changed and destroyed through its managed object.
TEST_F(AnimationBindingsTest, AScriptMadeClipDrivesABlendShapeThroughTheBinding)
{
    SkinnedMeshRenderer* renderer = NewBulgingRenderer();
    ScriptingObjectPtr clip = NewManaged("AnimationClip");
    // This call creates the native clip. Only after it can the managed object be converted to a
    // native pointer, and the clip is listed for TearDown since no game object holds it.
    Call<void>(CLIP_CALL("Internal_CreateAnimationClip"), clip);
    auto* native = ScriptApi::ObjectFromManaged<AnimationClip>(clip);
    ASSERT_NE(native, nullptr);
    m_Made.push_back(native->GetInstanceID());
    // The wrap mode and the curve are set before AddClip. The clip is added under another name and
    // therefore copied, so settings made on this one afterwards would not be in the copy that
    // plays.
    Call<void>(CLIP_CALL("set_wrapMode"), clip, 1);
    ScriptingObjectPtr type = ScriptApi::TypeObjectForClass(ScriptApi::FindClassInEngineAssembly("SkinnedMeshRenderer", true));
    ScriptingObjectPtr line = NewCurve({{0.0f, 0.0f, 50.0f, 50.0f}, {2.0f, 100.0f, 50.0f, 50.0f}});
    // The empty path means the game object that carries the Animation, which is why the component
    // is added below to the renderer's own game object. The managed type supplies the class ID
    // that the curve is checked for next.
    Call<void>(CLIP_CALL("SetCurve"), clip, ScriptApi::NewString(""), type, ScriptApi::NewString("blendShape.bulge"), line);
    ASSERT_EQ(native->GetFloatCurves().size(), 1u);
    EXPECT_EQ(native->GetFloatCurves()[0].classID, SkinnedMeshRenderer::kClassId);
    EXPECT_FLOAT_EQ(Call<float>(CLIP_CALL("get_length"), clip), 2.0f);

    std::string error;
    auto* animation = dynamic_cast<Animation*>(
        AddComponentToGameObject(*renderer->GetGameObject(), Animation::kClassId, nullptr, &error));
    ASSERT_NE(animation, nullptr) << error;
    ScriptingObjectPtr self = GetScriptingWrapper(animation);
    Call<void>(ANIMATION_CALL("AddClip"), self, clip, ScriptApi::NewString("Bulge"), INT32_MIN, INT32_MAX, false);
    EXPECT_EQ(Call<int32_t>(ANIMATION_CALL("GetClipCount"), self), 1);
    EXPECT_TRUE(Call<bool>(ANIMATION_CALL("Play"), self, ScriptApi::NewString("Bulge"), 0));
    EXPECT_TRUE(Call<bool>(ANIMATION_CALL("get_isPlaying"), self));

    // Read after Play and used as the base of both updates. One second in, the line with slope 50
    // gives a weight of 50.
    const double start = Now();
    animation->UpdateAnimation(start + 1.0);
    EXPECT_NEAR(renderer->GetBlendShapeWeight(0), 50.0f, 1e-3f);
    animation->UpdateAnimation(start + 3.0); // past the end of a clip played once
    // Three seconds is past the last key at 2 s, so the state has stopped. Its last sample is
    // still applied: the weight rests at 100, neither left at the 50 of the earlier update nor put
    // back to 0.
    EXPECT_FALSE(Call<bool>(ANIMATION_CALL("IsPlaying"), self, ScriptApi::NewString("Bulge")));
    EXPECT_NEAR(renderer->GetBlendShapeWeight(0), 100.0f, 1e-3f);

    // The state through its managed object.
    ScriptingObjectPtr state = Call<ScriptingObjectPtr>(ANIMATION_CALL("GetState"), self, ScriptApi::NewString("Bulge"));
    ASSERT_NE(state, nullptr);
    // Written through the managed object and read from the component's own state, which shows that
    // both reach the same record.
    Call<void>(STATE_CALL("set_layer"), state, 3);
    EXPECT_EQ(animation->GetState("Bulge")->GetLayer(), 3);
    Call<void>(STATE_CALL("set_wrapMode"), state, 2);
    EXPECT_EQ(Call<int32_t>(STATE_CALL("get_wrapMode"), state), 2);
    // An unknown name is an ordinary answer of null and raises nothing.
    EXPECT_EQ(Call<ScriptingObjectPtr>(ANIMATION_CALL("GetState"), self, ScriptApi::NewString("Other")), nullptr);
    // Added under another name, the clip was copied: removing the original changes nothing,
    // removing by name destroys the state and leaves its managed object without a record.
    Call<void>(ANIMATION_CALL("RemoveClip"), self, clip);
    EXPECT_EQ(Call<int32_t>(ANIMATION_CALL("GetClipCount"), self), 1);
    Call<void>(ANIMATION_CALL("RemoveClip2"), self, ScriptApi::NewString("Bulge"));
    EXPECT_EQ(Call<int32_t>(ANIMATION_CALL("GetClipCount"), self), 0);
    EXPECT_EQ(Raised([&] { Call<int32_t>(STATE_CALL("get_layer"), state); }), "NullReferenceException: GetRef");
}

TEST_F(AnimationBindingsTest, SetCurveRefusesTypesThatAreNotComponentsAndNullThisRaises)
{
    ScriptingObjectPtr clip = NewManaged("AnimationClip");
    Call<void>(CLIP_CALL("Internal_CreateAnimationClip"), clip);
    auto* native = ScriptApi::ObjectFromManaged<AnimationClip>(clip);
    m_Made.push_back(native->GetInstanceID());
    ScriptingObjectPtr line = NewCurve({{0.0f, 0.0f, 0, 0}, {1.0f, 1.0f, 0, 0}});
    // A type the engine has no class for, and no type at all.
    ScriptingObjectPtr curveType = ScriptApi::TypeObjectForClass(ScriptApi::FindClassInEngineAssembly("AnimationCurve", true));
    // This call is not wrapped in Raised, so it also has to return without an exception. The
    // refusal shows only in the list of curves, which is still empty further down; a missing type,
    // by contrast, raises.
    Call<void>(CLIP_CALL("SetCurve"), clip, ScriptApi::NewString(""), curveType, ScriptApi::NewString("x"), line);
    EXPECT_EQ(Raised([&] {
                  Call<void>(CLIP_CALL("SetCurve"), clip, ScriptApi::NewString(""),
                             static_cast<ScriptingObjectPtr>(nullptr), ScriptApi::NewString("x"), line);
              }),
              "NullReferenceException: (null)");
    EXPECT_TRUE(native->GetFloatCurves().empty());
    // Clearing a clip that holds no curves has to be accepted as well.
    Call<void>(CLIP_CALL("INTERNAL_CALL_ClearCurves"), clip);

    // The text after the exception's name separates the cases: it is empty for a null component or
    // clip, "(null)" for the missing type given to SetCurve, and "GetRef" for a curve or state
    // without its native record.
    EXPECT_EQ(Raised([&] { Call<bool>(ANIMATION_CALL("get_isPlaying"), static_cast<ScriptingObjectPtr>(nullptr)); }),
              "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { Call<float>(CLIP_CALL("get_length"), static_cast<ScriptingObjectPtr>(nullptr)); }),
              "NullReferenceException: ");
    // Here only the fact that something was raised is checked, not its text.
    EXPECT_NE(Raised([&] {
                  Call<void>(ANIMATION_CALL("AddClip"), static_cast<ScriptingObjectPtr>(nullptr), clip,
                             ScriptApi::NewString("A"), INT32_MIN, INT32_MAX, false);
              }),
              "");
}

TEST_F(AnimationBindingsTest, ClipFrameRateContinuityAndDefaultClipThroughTheLookup)
{
    ScriptingObjectPtr clip = NewManaged("AnimationClip");
    Call<void>(CLIP_CALL("Internal_CreateAnimationClip"), clip);
    auto* native = ScriptApi::ObjectFromManaged<AnimationClip>(clip);
    ASSERT_NE(native, nullptr);
    m_Made.push_back(native->GetInstanceID());
    // A clip that has just been created runs at 60 frames per second, so the later 24 can only
    // come from the setter.
    EXPECT_FLOAT_EQ(Call<float>(CLIP_CALL("get_frameRate"), clip), 60.0f);
    Call<void>(CLIP_CALL("set_frameRate"), clip, 24.0f);
    EXPECT_FLOAT_EQ(native->GetSampleRate(), 24.0f);
    QuaternionCurve turn;
    QuaternionKeyframe a, b;
    b.time = 1.0f;
    // This is the identity rotation written with w = -1. A quaternion and its negative are the
    // same rotation, but interpolating between keys of opposite sign does not hold still, so the
    // signs of neighbouring keys have to agree.
    b.value = Quaternionf(0.0f, 0.0f, 0.0f, -1.0f);
    turn.curve.keys = {a, b};
    native->AddRotationCurve(turn);
    Call<void>(CLIP_CALL("INTERNAL_CALL_EnsureQuaternionContinuity"), clip);
    // The first key is measured against the last one: both end in its hemisphere.
    EXPECT_FLOAT_EQ(native->GetRotationCurves()[0].curve.keys[0].value.w, -1.0f);
    EXPECT_FLOAT_EQ(native->GetRotationCurves()[0].curve.keys[1].value.w, -1.0f);

    GameObject* holder = CreateGameObject("Holder", "Transform", nullptr);
    m_Made.push_back(holder->GetInstanceID());
    std::string error;
    auto* animation = dynamic_cast<Animation*>(AddComponentToGameObject(*holder, Animation::kClassId, nullptr, &error));
    ASSERT_NE(animation, nullptr) << error;
    ScriptingObjectPtr self = GetScriptingWrapper(animation);
    Call<void>(ANIMATION_CALL("set_clip"), self, clip);
    // Reading the clip back gives the very managed object that was set, not a second wrapper for
    // the same clip.
    EXPECT_EQ(Call<ScriptingObjectPtr>(ANIMATION_CALL("get_clip"), self), clip);
    // Not a clip: stored without a raise, replacing the clip; read back it resolves to no clip.
    EXPECT_EQ(Raised([&] { Call<void>(ANIMATION_CALL("set_clip"), self, GetScriptingWrapper(holder)); }), "");
    EXPECT_EQ(animation->GetDefaultClip(), nullptr);
    EXPECT_EQ(Call<ScriptingObjectPtr>(ANIMATION_CALL("get_clip"), self), nullptr);
    // The clip is set once more so that the null assigned after it has something to clear.
    Call<void>(ANIMATION_CALL("set_clip"), self, clip);
    EXPECT_EQ(animation->GetDefaultClip(), native);
    Call<void>(ANIMATION_CALL("set_clip"), self, static_cast<ScriptingObjectPtr>(nullptr));
    EXPECT_EQ(animation->GetDefaultClip(), nullptr);
}

namespace
{
// A component holding one clip of `length` seconds named "Walk", and its managed wrapper.
struct WalkingHolder
{
    // None of these pointers owns its target. The game object and the clip are listed in the
    // fixture's m_Made and go in TearDown, so a holder must not be used beyond its test.
    Animation* animation = nullptr;
    ScriptingObjectPtr self = nullptr;
    AnimationClip* clip = nullptr;
};
} // namespace

// Adds a ready component with one state to the base fixture and relies on the base TearDown to
// destroy what it makes.
class AnimationStateBindingsTest : public AnimationBindingsTest
{
protected:
    // The clip is as long as the time of its last key, so the argument is also the length of the
    // state: with 4, a normalised time of 0.5 lies at 2 s.
    WalkingHolder MakeWalker(float length)
    {
        WalkingHolder holder;
        GameObject* object = CreateGameObject("Walker", "Transform", nullptr);
        m_Made.push_back(object->GetInstanceID());
        // Made directly as a native object, without the managed creation call; tests that need the
        // managed clip ask for its wrapper.
        holder.clip = dynamic_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassId, 0, 40, kCreateObjectDefault));
        holder.clip->SetName("Walk");
        m_Made.push_back(holder.clip->GetInstanceID());
        AnimationCurve line;
        line.AddKey(Keyframe(0.0f, 0.0f));
        line.AddKey(Keyframe(length, 1.0f));
        holder.clip->SetCurve("", 4, 0, "m_LocalScale.x", &line);
        std::string error;
        holder.animation =
            dynamic_cast<Animation*>(AddComponentToGameObject(*object, Animation::kClassId, nullptr, &error));
        // The name given is the clip's own, so the component uses this clip and not a copy. The
        // tests count on that when get_clip has to answer it and when RemoveClip is called with
        // it.
        holder.animation->AddClip(holder.clip, "Walk");
        holder.self = GetScriptingWrapper(holder.animation);
        return holder;
    }
};

// Managed code can compare states by reference, so asking twice by name or once by index has to
// give one and the same object. That object stays behind when the state is destroyed, and from
// then on its calls raise.
TEST_F(AnimationStateBindingsTest, StatesAreTrackedReferencesOneManagedObjectPerState)
{
    WalkingHolder walker = MakeWalker(4.0f);
    EXPECT_EQ(Call<int32_t>(ANIMATION_CALL("GetStateCount"), walker.self), 1);
    ScriptingObjectPtr first = Call<ScriptingObjectPtr>(ANIMATION_CALL("GetState"), walker.self, ScriptApi::NewString("Walk"));
    ScriptingObjectPtr again = Call<ScriptingObjectPtr>(ANIMATION_CALL("GetState"), walker.self, ScriptApi::NewString("Walk"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(Call<ScriptingObjectPtr>(ANIMATION_CALL("GetStateAtIndex"), walker.self, 0), first);
    // With a single state, 0 is the only valid index; -1 and 1 are its neighbours on either side.
    for (int32_t index : {-1, 1})
        EXPECT_EQ(Raised([&] { Call<ScriptingObjectPtr>(ANIMATION_CALL("GetStateAtIndex"), walker.self, index); }),
                  "MovraException: Animation State out of bounds!")
            << index;

    // Normalised speed 2 on a 4 s state is a speed of 8; normalised time 0.5 is 2 s.
    Call<void>(STATE_CALL("set_normalizedSpeed"), first, 2.0f);
    EXPECT_FLOAT_EQ(Call<float>(STATE_CALL("get_speed"), first), 8.0f);
    EXPECT_FLOAT_EQ(Call<float>(STATE_CALL("get_normalizedSpeed"), first), 2.0f);
    Call<void>(STATE_CALL("set_normalizedTime"), first, 0.5f);
    EXPECT_FLOAT_EQ(Call<float>(STATE_CALL("get_time"), first), 2.0f);
    EXPECT_FLOAT_EQ(Call<float>(STATE_CALL("get_normalizedTime"), first), 0.5f);
    // The state reports the wrapper of the native clip it was made from, which is the same object
    // GetScriptingWrapper answers.
    EXPECT_EQ(Call<ScriptingObjectPtr>(STATE_CALL("get_clip"), first), GetScriptingWrapper(walker.clip));
    Call<void>(STATE_CALL("set_name"), first, ScriptApi::NewString("Stroll"));
    EXPECT_EQ(ScriptApi::StringToUtf8(Call<ScriptingStringPtr>(STATE_CALL("get_name"), first)), "Stroll");
    // The old name is put back because the lookup of the state below goes by "Walk".
    Call<void>(STATE_CALL("set_name"), first, ScriptApi::NewString("Walk"));

    // Mixing transforms through the managed Transform; a null one raises.
    ScriptingObjectPtr transform = GetScriptingWrapper(walker.animation->GetGameObject()->GetTransform());
    // Once a mixing transform is listed, the state leaves out transforms that lie outside it.
    // "Elsewhere" is a game object of its own, not below the walker, so it must not be mixed.
    Call<void>(STATE_CALL("AddMixingTransform"), first, transform, true);
    EXPECT_FALSE(walker.animation->GetState("Walk")->ShouldMixTransform(
        *dynamic_cast<Transform*>(CreateGameObject("Elsewhere", "Transform", nullptr)->GetTransform())));
    Call<void>(STATE_CALL("RemoveMixingTransform"), first, transform);
    EXPECT_EQ(Raised([&] { Call<void>(STATE_CALL("RemoveMixingTransform"), first, static_cast<ScriptingObjectPtr>(nullptr)); }),
              "NullReferenceException: ");

    // A state the component destroys leaves its managed object without a record.
    Call<void>(ANIMATION_CALL("RemoveClip"), walker.self, GetScriptingWrapper(walker.clip));
    EXPECT_EQ(Raised([&] { Call<float>(STATE_CALL("get_speed"), first); }), "NullReferenceException: GetRef");
    // A null state gives the same text as a state whose record is gone, so the message alone does
    // not tell the two apart.
    EXPECT_EQ(Raised([&] { Call<float>(STATE_CALL("get_speed"), static_cast<ScriptingObjectPtr>(nullptr)); }),
              "NullReferenceException: GetRef");
}

TEST_F(AnimationStateBindingsTest, ComponentSettingsQueuesAndLayersThroughTheLookup)
{
    WalkingHolder walker = MakeWalker(1.0f);
    Call<void>(ANIMATION_CALL("set_animateOnlyIfVisible"), walker.self, true);
    // The flag and the culling type are two views of one setting: turning the flag on reads back
    // as type 1, and the flag then reads as true.
    EXPECT_EQ(Call<int32_t>(ANIMATION_CALL("get_cullingType"), walker.self), 1);
    EXPECT_TRUE(Call<bool>(ANIMATION_CALL("get_animateOnlyIfVisible"), walker.self));
    // A value of 3 is not taken over and nothing is raised; the type set before stays at 1.
    Call<void>(ANIMATION_CALL("set_cullingType"), walker.self, 3);
    EXPECT_EQ(Call<int32_t>(ANIMATION_CALL("get_cullingType"), walker.self), 1);
    Call<void>(ANIMATION_CALL("set_cullingType"), walker.self, 0);
    Call<void>(ANIMATION_CALL("set_animatePhysics"), walker.self, true);
    EXPECT_TRUE(Call<bool>(ANIMATION_CALL("get_animatePhysics"), walker.self));
    // Syncing a layer that is already synced adds no second entry, so the list holds 2 once.
    Call<void>(ANIMATION_CALL("INTERNAL_CALL_SyncLayer"), walker.self, 2);
    Call<void>(ANIMATION_CALL("INTERNAL_CALL_SyncLayer"), walker.self, 2);
    EXPECT_EQ(walker.animation->GetSyncedLayers(), (std::vector<int>{2}));

    // The component keeps no bounds: whatever is set, zero comes back.
    float bounds[6] = {1, 2, 3, 4, 5, 6};
    // One array serves both calls. It starts with six values other than zero, so finding zeros
    // afterwards proves that the getter wrote each of them.
    Call<void>(ANIMATION_CALL("INTERNAL_set_localBounds"), walker.self, bounds);
    Call<void>(ANIMATION_CALL("INTERNAL_get_localBounds"), walker.self, bounds);
    for (float value : bounds)
        EXPECT_EQ(value, 0.0f);

    // The default clip plays; queued plays answer their clone, a missing name null.
    walker.animation->SetDefaultClip(walker.clip->GetInstanceID());
    EXPECT_TRUE(Call<bool>(ANIMATION_CALL("PlayDefaultAnimation"), walker.self, 0));
    // The queued play gets a state of its own beside the original, with a name derived from it, so
    // the count of states goes from 1 to 2.
    ScriptingObjectPtr clone = Call<ScriptingObjectPtr>(ANIMATION_CALL("PlayQueued"), walker.self,
                                                        ScriptApi::NewString("Walk"), 0, 0);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(ScriptApi::StringToUtf8(Call<ScriptingStringPtr>(STATE_CALL("get_name"), clone)), "Walk - Queued Clone");
    EXPECT_EQ(Call<int32_t>(ANIMATION_CALL("GetStateCount"), walker.self), 2);
    EXPECT_EQ(Call<ScriptingObjectPtr>(ANIMATION_CALL("CrossFadeQueued"), walker.self, ScriptApi::NewString("None"), 0.3f,
                                       0, 0),
              nullptr);
    // Stopping also empties the queue and destroys the clone made for it. The managed object of
    // the clone is still held here, and a call through it raises.
    Call<void>(ANIMATION_CALL("INTERNAL_CALL_Stop"), walker.self);
    EXPECT_EQ(Call<int32_t>(ANIMATION_CALL("GetStateCount"), walker.self), 1); // the clone went with its entry
    EXPECT_EQ(Raised([&] { Call<float>(STATE_CALL("get_time"), clone); }), "NullReferenceException: GetRef");
    Call<void>(ANIMATION_CALL("RemoveClip2"), walker.self, ScriptApi::NewString("Walk"));
    EXPECT_EQ(Call<int32_t>(ANIMATION_CALL("GetClipCount"), walker.self), 0);
}

// The managed event carries a native record behind m_Ptr, which the explicit Create and Destroy
// calls make and free. The test fills that record, hands the event to a clip, then takes the
// record away.
TEST_F(AnimationStateBindingsTest, ClipEventsAndBoundsThroughTheManagedEvent)
{
    WalkingHolder walker = MakeWalker(1.0f);
    ScriptingObjectPtr clip = GetScriptingWrapper(walker.clip);
    ScriptingObjectPtr event = NewManaged("AnimationEvent");
    Call<void>("MovraEngine.AnimationEvent::Create", event);
    // The offset of m_Ptr is asked of the run time, and the native pointer is then read straight
    // out of the managed object's memory. This lets the test fill in the record without going
    // through managed properties.
    const int offset = ScriptApi::FieldOffset(
        ScriptApi::FieldByName(ScriptApi::FindClassInEngineAssembly("AnimationEvent", true), "m_Ptr"));
    auto* record = *reinterpret_cast<AnimationEvent**>(reinterpret_cast<char*>(event) + offset);
    ASSERT_NE(record, nullptr);
    record->time = 0.5f;
    record->functionName = "Step";
    Call<void>(CLIP_CALL("AddEvent"), clip, event);
    ASSERT_EQ(walker.clip->GetEvents().size(), 1u);
    EXPECT_EQ(walker.clip->GetEvents()[0].functionName, "Step");
    Call<void>("MovraEngine.AnimationEvent::Destroy", event);
    Call<void>("MovraEngine.AnimationEvent::Destroy", event); // twice: nothing more to free
    // The event object still exists but has no record any more, so AddEvent refuses it by raising.
    EXPECT_EQ(Raised([&] { Call<void>(CLIP_CALL("AddEvent"), clip, event); }),
              "NullReferenceException: (null)");
    // The refused call added nothing, and freeing the managed event's record did not take away the
    // event that the clip already had.
    EXPECT_EQ(walker.clip->GetEvents().size(), 1u);

    // The first three floats are the centre and the last three the extent, so index 4 is the
    // extent's y of 1 and index 3 its x of 0.5.
    float bounds[6] = {0, 1, 0, 0.5f, 1, 0.5f};
    Call<void>(CLIP_CALL("INTERNAL_set_localBounds"), clip, bounds);
    EXPECT_FLOAT_EQ(walker.clip->GetBounds().m_Extent.y, 1.0f);
    float back[6] = {};
    Call<void>(CLIP_CALL("INTERNAL_get_localBounds"), clip, back);
    EXPECT_FLOAT_EQ(back[3], 0.5f);
}

TEST_F(AnimationBindingsTest, AllFiftyNineAnimationAndStateCallsHaveBodies)
{
    const char* const animationCalls[] = {
        "get_clip", "set_clip", "get_playAutomatically", "set_playAutomatically", "get_wrapMode", "set_wrapMode",
        "INTERNAL_CALL_Stop", "Internal_StopByName", "Internal_RewindByName", "INTERNAL_CALL_Rewind",
        "INTERNAL_CALL_Sample", "get_isPlaying", "IsPlaying", "Play", "CrossFade", "Blend", "CrossFadeQueued",
        "PlayQueued", "AddClip", "RemoveClip", "RemoveClip2", "GetClipCount", "PlayDefaultAnimation",
        "INTERNAL_CALL_SyncLayer", "GetState", "GetStateAtIndex", "GetStateCount", "get_animatePhysics",
        "set_animatePhysics", "get_animateOnlyIfVisible", "set_animateOnlyIfVisible", "get_cullingType",
        "set_cullingType", "INTERNAL_get_localBounds", "INTERNAL_set_localBounds"};
    const char* const stateCalls[] = {
        "get_enabled", "set_enabled", "get_weight", "set_weight", "get_wrapMode", "set_wrapMode", "get_time",
        "set_time", "get_normalizedTime", "set_normalizedTime", "get_speed", "set_speed", "get_normalizedSpeed",
        "set_normalizedSpeed", "get_length", "get_layer", "set_layer", "get_clip", "AddMixingTransform",
        "RemoveMixingTransform", "get_name", "set_name", "get_blendMode", "set_blendMode"};
    // 35 component calls and 24 state calls. The sum guards the lists themselves: a name dropped
    // from one of them would otherwise go unchecked without any failure.
    EXPECT_EQ(std::size(animationCalls) + std::size(stateCalls), 59u);
    for (const char* name : animationCalls)
        EXPECT_TRUE(InternalCallHasBody((std::string("MovraEngine.Animation::") + name).c_str())) << name;
    for (const char* name : stateCalls)
        EXPECT_TRUE(InternalCallHasBody((std::string("MovraEngine.AnimationState::") + name).c_str())) << name;
}

namespace
{
// Script classes that record the events they receive, by parameter kind.
std::vector<std::string>& HeardEvents()
{
    // Built on first use, so it does not depend on the order in which static objects start. Both
    // listener classes write to this one list, which keeps their order, and the test empties it
    // before each event.
    static std::vector<std::string> heard;
    return heard;
}

// Each method adds one text that names its parameter kind and value, so a comparison shows both
// which method ran and what it was given. OnTwo and OnKey have signatures that events cannot fill;
// their texts must not turn up.
struct EventListener : MovraEngine::MovraBehaviour
{
    void OnNothing() { HeardEvents().push_back("nothing"); }
    // std::to_string prints six decimals, so 1.5 is heard as "float 1.500000".
    void OnFloat(float value) { HeardEvents().push_back("float " + std::to_string(value)); }
    void OnInt(int32_t value) { HeardEvents().push_back("int " + std::to_string(value)); }
    void OnText(tressel::String* text) { HeardEvents().push_back("text " + tressel::StringToUtf8(text)); }
    void OnMode(MovraEngine::WrapMode mode) { HeardEvents().push_back("enum " + std::to_string(int(mode))); }
    void OnEvent(MovraEngine::AnimationEvent* event)
    {
        // m_Ptr holds the address of the native record as an integer. The text notes whether a
        // record and a firing state were there during the call, because neither can be checked
        // through the event afterwards.
        auto* record = reinterpret_cast<::AnimationEvent*>(event->m_Ptr);
        HeardEvents().push_back("event " + (record != nullptr ? record->functionName : std::string("none")) +
                                (record != nullptr && record->stateSender != nullptr ? " with state" : ""));
        // Kept beyond the call on purpose, so that the test can see what is left in the event once
        // the call is over.
        s_LastEvent = event;
    }
    void OnTwo(float, int32_t) { HeardEvents().push_back("two"); }
    void OnKey(MovraEngine::Keyframe) { HeardEvents().push_back("struct"); }
    static inline MovraEngine::AnimationEvent* s_LastEvent = nullptr;
};

// Shares only OnNothing with the first listener. That one event shows that several behaviours are
// reached, while the others are heard from the first alone.
struct SecondListener : MovraEngine::MovraBehaviour
{
    void OnNothing() { HeardEvents().push_back("second nothing"); }
};

// Static objects are built before main, so the classes are registered before the environment
// starts the engine assembly. Methods are listed with their names here because events look them up
// by name; a new listener method needs a line of its own.
tressel::ClassDef<EventListener, MovraEngine::MovraBehaviour> s_EventListener(
    "AnimationEventTests.dll", "Tests", "EventListener", [](tressel::ClassBuilder<EventListener>& c) {
        c.Method<&EventListener::OnNothing>("OnNothing");
        c.Method<&EventListener::OnFloat>("OnFloat");
        c.Method<&EventListener::OnInt>("OnInt");
        c.Method<&EventListener::OnText>("OnText");
        c.Method<&EventListener::OnMode>("OnMode");
        c.Method<&EventListener::OnEvent>("OnEvent");
        c.Method<&EventListener::OnTwo>("OnTwo");
        c.Method<&EventListener::OnKey>("OnKey");
    });
tressel::ClassDef<SecondListener, MovraEngine::MovraBehaviour> s_SecondListener(
    "AnimationEventTests.dll", "Tests", "SecondListener",
    [](tressel::ClassBuilder<SecondListener>& c) { c.Method<&SecondListener::OnNothing>("OnNothing"); });
} // namespace

TEST_F(AnimationBindingsTest, EventsReachScriptMethodsByTheirParameterKind)
{
    GameObject* holder = CreateGameObject("Listener", "Transform", nullptr);
    m_Made.push_back(holder->GetInstanceID());
    // The two behaviours are added in this order, and the event that both receive is expected to
    // arrive in the same order.
    auto* first = static_cast<MovraBehaviour*>(AddComponentToGameObject(*holder, MovraBehaviour::kClassId, nullptr, nullptr));
    first->CreateScriptInstance(tressel::ClassOf<EventListener>(), nullptr);
    auto* second = static_cast<MovraBehaviour*>(AddComponentToGameObject(*holder, MovraBehaviour::kClassId, nullptr, nullptr));
    second->CreateScriptInstance(tressel::ClassOf<SecondListener>(), nullptr);

    ::AnimationEvent event;
    // One event carries all three parameters at once, so the method's signature alone decides
    // which is passed: 1.5 for a float, 4 for an integer or an enum, "hello" for a string.
    event.floatParameter = 1.5f;
    event.intParameter = 4;
    event.data = "hello";
    // An empty list of heard texts has two meanings, which the flag separates: OnTwo exists but is
    // refused with a console message, while OnMissing is passed over without that message.
    struct Case
    {
        const char* function;
        std::vector<std::string> heard;
        bool refused;
    } cases[] = {
        {"OnNothing", {"nothing", "second nothing"}, false}, // both behaviours, in component order
        {"OnFloat", {"float 1.500000"}, false},
        {"OnInt", {"int 4"}, false},
        {"OnText", {"text hello"}, false},
        {"OnMode", {"enum 4"}, false},
        {"OnTwo", {}, true},
        {"OnKey", {}, true},
        {"OnMissing", {}, false},
    };
    ::AnimationState firing;
    for (const Case& c : cases)
    {
        // Both records are emptied for each case, so what the case before left behind can neither
        // satisfy nor spoil the checks.
        HeardEvents().clear();
        TestConsoleText().clear();
        // The console is captured only around the call and released before the checks.
        SetConsoleOutputHook(CaptureTestConsole);
        event.functionName = c.function;
        // True even for refused and missing methods, so the answer does not mean that a method
        // ran. Among these calls, only the one on the inactive game object gives false.
        EXPECT_TRUE(FireAnimationEvent(event, &firing, *first));
        SetConsoleOutputHook(nullptr);
        EXPECT_EQ(HeardEvents(), c.heard) << c.function;
        // Both sides are booleans, so a missing message for a refused method and an unexpected one
        // for an accepted method fail alike.
        EXPECT_EQ(TestConsoleText().find("Failed to call AnimationEvent " + std::string(c.function) +
                                         " of class EventListener.") != std::string::npos,
                  c.refused)
            << c.function << ": " << TestConsoleText();
    }
    // The managed event borrows the record for the call only, with the firing state.
    HeardEvents().clear();
    event.functionName = "OnEvent";
    FireAnimationEvent(event, &firing, *first);
    EXPECT_EQ(HeardEvents(), (std::vector<std::string>{"event OnEvent with state"}));
    ASSERT_NE(EventListener::s_LastEvent, nullptr);
    // A script may hold on to the event, so its link to the record is cut when the call ends. The
    // state was lent in the same way: the native event has no sender afterwards, although it had
    // one during the call.
    EXPECT_EQ(EventListener::s_LastEvent->m_Ptr, 0);
    EXPECT_EQ(event.stateSender, nullptr);
    // An inactive game object hears nothing.
    holder->Deactivate(0);
    // Both listeners heard OnNothing earlier, so the silence here can only come from the game
    // object being inactive.
    HeardEvents().clear();
    event.functionName = "OnNothing";
    EXPECT_FALSE(FireAnimationEvent(event, &firing, *first));
    EXPECT_TRUE(HeardEvents().empty());
}
