// Legacy animation bodies reached through the run time's lookup by name, as managed code
// reaches them, with the managed engine classes: a clip made and filled from script drives a
// skinned mesh's blend shape through the animation binding registry.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Concurrency/ThreadId.h"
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
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

namespace
{
class AnimationBindingsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterMeshClasses();
            RegisterAnimationClasses();
        });
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineRendering();
        MovraEngine::LinkAnimationApi();
        AnimationBindings::LinkAnimationBindings();
        StartEngineAssemblyForTests();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new AnimationBindingsEnvironment);

using InternalCallTests::Call;
using InternalCallTests::Raised;

#define CURVE_CALL(name) "MovraEngine.AnimationCurve::" name
#define CLIP_CALL(name) "MovraEngine.AnimationClip::" name
#define ANIMATION_CALL(name) "MovraEngine.Animation::" name
#define STATE_CALL(name) "MovraEngine.AnimationState::" name

double Now()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

class AnimationBindingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
            {
                if (object->GetClassID() == GameObject::kClassId)
                    DestroyObjectImmediately(object);
                else
                    DestroyObjectNoChecks(object);
            }
    }
    // A skinned renderer whose mesh has the blend shape "bulge".
    SkinnedMeshRenderer* NewBulgingRenderer()
    {
        GameObject* holder = CreateGameObject("Limb", "Transform", "SkinnedMeshRenderer", nullptr);
        m_Made.push_back(holder->GetInstanceID());
        auto* renderer = dynamic_cast<SkinnedMeshRenderer*>(holder->FindComponentExact(SkinnedMeshRenderer::kClassId));
        Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        m_Made.push_back(mesh->GetInstanceID());
        MeshBlendShapeChannel channel;
        channel.name = "bulge";
        channel.nameHash = AnimationAttributeHash("bulge");
        mesh->GetBlendShapeData().channels.push_back(channel);
        mesh->GetBlendShapeData().fullWeights.push_back(100.0f);
        renderer->SetSharedMesh(mesh->GetInstanceID());
        return renderer;
    }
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
        for (size_t i = 0; i < keys.size(); ++i)
            *static_cast<MovraEngine::Keyframe*>(ScriptApi::ArrayElementAddress(
                array, static_cast<int>(i), sizeof(MovraEngine::Keyframe))) = keys[i];
        Call<void>(CURVE_CALL("Init"), curve, array);
        return curve;
    }
    std::vector<int32_t> m_Made;
};
} // namespace

TEST_F(AnimationBindingsTest, EveryLegacyAnimationCallThisUnitServesHasABody)
{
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
    ScriptingObjectPtr line = NewCurve({{0.0f, 0.0f, 50.0f, 50.0f, 0}, {2.0f, 100.0f, 50.0f, 50.0f, 0}});
    EXPECT_EQ(Call<int32_t>(CURVE_CALL("get_length"), line), 2);
    EXPECT_NEAR(Call<float>(CURVE_CALL("Evaluate"), line, 0.5f), 25.0f, 1e-3f);
    // Two keys at one time: the second is dropped; no keys: an empty curve that answers 0.
    ScriptingObjectPtr twice = NewCurve({{1.0f, 1.0f, 0, 0, 0}, {1.0f, 5.0f, 0, 0, 0}});
    EXPECT_EQ(Call<int32_t>(CURVE_CALL("get_length"), twice), 1);
    ScriptingObjectPtr empty = NewManaged("AnimationCurve");
    Call<void>(CURVE_CALL("Init"), empty, static_cast<ScriptingArrayPtr>(nullptr));
    EXPECT_EQ(Call<float>(CURVE_CALL("Evaluate"), empty, 3.0f), 0.0f);
    Call<void>(CURVE_CALL("Cleanup"), empty);
    EXPECT_EQ(Raised([&] { Call<float>(CURVE_CALL("Evaluate"), empty, 3.0f); }), "NullReferenceException: ");
}

TEST_F(AnimationBindingsTest, AScriptMadeClipDrivesABlendShapeThroughTheBinding)
{
    SkinnedMeshRenderer* renderer = NewBulgingRenderer();
    ScriptingObjectPtr clip = NewManaged("AnimationClip");
    Call<void>(CLIP_CALL("Internal_CreateAnimationClip"), clip, clip);
    auto* native = ScriptApi::ObjectFromManaged<AnimationClip>(clip);
    ASSERT_NE(native, nullptr);
    m_Made.push_back(native->GetInstanceID());
    Call<void>(CLIP_CALL("set_wrapMode"), clip, 1);
    ScriptingObjectPtr type = ScriptApi::TypeObjectForClass(ScriptApi::FindClassInEngineAssembly("SkinnedMeshRenderer", true));
    ScriptingObjectPtr line = NewCurve({{0.0f, 0.0f, 50.0f, 50.0f, 0}, {2.0f, 100.0f, 50.0f, 50.0f, 0}});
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

    const double start = Now();
    animation->UpdateAnimation(start + 1.0);
    EXPECT_NEAR(renderer->GetBlendShapeWeight(0), 50.0f, 1e-3f);
    animation->UpdateAnimation(start + 3.0); // past the end of a clip played once
    EXPECT_FALSE(Call<bool>(ANIMATION_CALL("IsPlaying"), self, ScriptApi::NewString("Bulge")));
    EXPECT_NEAR(renderer->GetBlendShapeWeight(0), 100.0f, 1e-3f);

    // The state through its managed object.
    ScriptingObjectPtr state = Call<ScriptingObjectPtr>(ANIMATION_CALL("GetState"), self, ScriptApi::NewString("Bulge"));
    ASSERT_NE(state, nullptr);
    Call<void>(STATE_CALL("set_layer"), state, 3);
    EXPECT_EQ(animation->GetState("Bulge")->GetLayer(), 3);
    Call<void>(STATE_CALL("set_wrapMode"), state, 2);
    EXPECT_EQ(Call<int32_t>(STATE_CALL("get_wrapMode"), state), 2);
    EXPECT_EQ(Call<ScriptingObjectPtr>(ANIMATION_CALL("GetState"), self, ScriptApi::NewString("Other")), nullptr);
    Call<void>(ANIMATION_CALL("RemoveClip"), self, clip);
    EXPECT_EQ(Raised([&] { Call<int32_t>(STATE_CALL("get_layer"), state); }),
              "NullReferenceException: The animation state Bulge is no longer attached");
}

TEST_F(AnimationBindingsTest, SetCurveRefusesTypesThatAreNotComponentsAndNullThisRaises)
{
    ScriptingObjectPtr clip = NewManaged("AnimationClip");
    Call<void>(CLIP_CALL("Internal_CreateAnimationClip"), clip, clip);
    auto* native = ScriptApi::ObjectFromManaged<AnimationClip>(clip);
    m_Made.push_back(native->GetInstanceID());
    ScriptingObjectPtr line = NewCurve({{0.0f, 0.0f, 0, 0, 0}, {1.0f, 1.0f, 0, 0, 0}});
    // A type the engine has no class for, and no type at all.
    ScriptingObjectPtr curveType = ScriptApi::TypeObjectForClass(ScriptApi::FindClassInEngineAssembly("AnimationCurve", true));
    Call<void>(CLIP_CALL("SetCurve"), clip, ScriptApi::NewString(""), curveType, ScriptApi::NewString("x"), line);
    Call<void>(CLIP_CALL("SetCurve"), clip, ScriptApi::NewString(""), static_cast<ScriptingObjectPtr>(nullptr),
               ScriptApi::NewString("x"), line);
    EXPECT_TRUE(native->GetFloatCurves().empty());
    Call<void>(CLIP_CALL("INTERNAL_CALL_ClearCurves"), clip);

    EXPECT_EQ(Raised([&] { Call<bool>(ANIMATION_CALL("get_isPlaying"), static_cast<ScriptingObjectPtr>(nullptr)); }),
              "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { Call<float>(CLIP_CALL("get_length"), static_cast<ScriptingObjectPtr>(nullptr)); }),
              "NullReferenceException: ");
    EXPECT_NE(Raised([&] {
                  Call<void>(ANIMATION_CALL("AddClip"), static_cast<ScriptingObjectPtr>(nullptr), clip,
                             ScriptApi::NewString("A"), INT32_MIN, INT32_MAX, false);
              }),
              "");
}

TEST_F(AnimationBindingsTest, ClipFrameRateContinuityAndDefaultClipThroughTheLookup)
{
    ScriptingObjectPtr clip = NewManaged("AnimationClip");
    Call<void>(CLIP_CALL("Internal_CreateAnimationClip"), clip, clip);
    auto* native = ScriptApi::ObjectFromManaged<AnimationClip>(clip);
    ASSERT_NE(native, nullptr);
    m_Made.push_back(native->GetInstanceID());
    EXPECT_FLOAT_EQ(Call<float>(CLIP_CALL("get_frameRate"), clip), 60.0f);
    Call<void>(CLIP_CALL("set_frameRate"), clip, 24.0f);
    EXPECT_FLOAT_EQ(native->GetSampleRate(), 24.0f);
    QuaternionCurve turn;
    QuaternionKeyframe a, b;
    b.time = 1.0f;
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
    EXPECT_EQ(Call<ScriptingObjectPtr>(ANIMATION_CALL("get_clip"), self), clip);
    // Not a clip: refused, the default clip stays.
    EXPECT_NE(Raised([&] { Call<void>(ANIMATION_CALL("set_clip"), self, GetScriptingWrapper(holder)); }), "");
    EXPECT_EQ(animation->GetDefaultClip(), native);
    Call<void>(ANIMATION_CALL("set_clip"), self, static_cast<ScriptingObjectPtr>(nullptr));
    EXPECT_EQ(animation->GetDefaultClip(), nullptr);
}
