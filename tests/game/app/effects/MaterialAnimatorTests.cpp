// MaterialAnimator with frame-driven clips: the run time with the managed engine and game
// classes, the binding bodies, and an OpenGL ES 3.0 device on Mesa for the materials. A
// character has a mesh renderer and a trail renderer whose materials declare the effect
// properties; clips animate the parameter behaviour's fields through the animation bindings.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "base/ThreadId.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Meshes/TrailRenderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptSerialization/ScriptFieldTransferInstall.h"
#include "Runtime/ScriptingBindings/Animation/AnimationBindings.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "game/app/effects/MaterialAnimator.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Core/CoreRegistration.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tools/prismel/PrismelDevice.h"
#include "Runtime/Core/FastPropertyName.h"
#include "platform/tressel/ListOps.h"

namespace
{
// A file that cannot be opened gives an empty text, which then shows up as failed replacements in
// EffectShaderText. Binary mode keeps the line ends as they are, which the patterns ending in a
// newline rely on.
std::string ReadDemoShader(const char* file)
{
    std::ifstream in(std::filesystem::path(MOVRA_SOURCE_DIR "/data/demo/shaders") / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The demo's unlit colour shader renamed, with the effect properties declared.
std::string EffectShaderText()
{
    std::string text = ReadDemoShader("Unlit-Color.shader");
    // Replaces the first match only and reports a pattern that is missing. If the demo shader's
    // wording changes, the failure names the text and not some later material property.
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    replace("\"Unlit/Color\"", "\"Test/Effect\"");
    // These defaults are the values the tests expect back after a clip: a tint of (0.2, 0.3, 0.4)
    // and a glow of 0.25. Both differ from what the clips write, so a driven property and a
    // restored one cannot be confused.
    replace("  _Color (\"Main Color\", Color) = (1, 1, 1, 1)\n",
            "  _Color (\"Main Color\", Color) = (1, 1, 1, 1)\n"
            "  _AnimColor1 (\"Tint\", Color) = (0.2, 0.3, 0.4, 1)\n"
            "  _AnimFloat2 (\"Glow\", Float) = 0.25\n");
    return text;
}

// Starts the engine once for the whole test program, as the tests share its classes, managers and
// graphics device. The order matters: classes are registered before objects of them are produced,
// bindings are linked before the script runtime starts, and shaders are made only once the device
// is running.
class EffectsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterMeshClasses();
            RegisterShaderAssetClasses();
            RegisterAnimationClasses();
        });
        MovraEngine::RegisterMovraEngineCore();
        MovraEngine::RegisterMovraEngineMaths();
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineRendering();
        MovraEngine::LinkAnimationApi();
        Game::RegisterMaterialAnimator();
        RegisterBehaviourBindings();
        RegisterEngineBindings();
        RegisterRenderingBindings();
        AnimationBindings::LinkAnimationBindings();
        // Animated script fields are bound through the behaviour's stored fields.
        InstallScriptFieldTransfer();
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        MovraManager* manager =
            dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        // The assembly list is filled in by hand, because the manager is produced here and not
        // loaded from saved settings. It is in place before the load step runs.
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
        manager->OnAfterLoad(0);
        SetManagerInTable(kDelayedCallManager, ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        // A freshly produced object has no loaded data, so its settings are given their defaults
        // before the manager is used.
        time->SetDefaultValues();
        SetManagerInTable(kTimeManager, time);
        std::string error;
        // A failed assertion leaves SetUp at once, so the shader work below is not tried without a
        // device.
        ASSERT_TRUE(prismel_device::Start(3, error)) << "OpenGL ES 3 device on Mesa could not start: " << error;
        ::Shader* errorShader = dynamic_cast<::Shader*>(ProduceObject(::Shader::kClassId, 0, 40, kCreateObjectDefault));
        errorShader->SetScript(ReadDemoShader("Internal-ErrorShader.shader"), true);
        ::Shader::InstallErrorShader(errorShader);
        SetManagerInTable(kScriptMapper, ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
    }
    // Shaders are released while the device still exists, and the device stops last.
    void TearDown() override
    {
        ::Shader::CleanupAll();
        prismel_device::Stop();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new EffectsEnvironment);

using MovraEngine::Color;
using tressel::NewString;

int PropertyID(const char* name) { return FastPropertyName(name).index; }

// Builds a small character for each test: a body with a mesh renderer, a child with a trail
// renderer and a child that carries the animator. Tests make clips with MakeClip, start them on
// the animator and then step time with Frame. Everything made along the way is noted in m_Made for
// TearDown.
class MaterialAnimatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Shader = dynamic_cast<::Shader*>(ProduceObject(::Shader::kClassId, 0, 40, kCreateObjectDefault));
        // Ids are noted as soon as an object exists, so TearDown can find it even when a later
        // step fails.
        m_Made.push_back(m_Shader->GetInstanceID());
        m_Shader->SetScript(EffectShaderText(), true);

        m_Character = CreateGameObject("Character", "Transform", "MeshRenderer", nullptr);
        m_Made.push_back(m_Character->GetInstanceID());
        m_Body = MakeMaterial();
        SetOnlyMaterial(m_Character, m_Body);
        GameObject* sparks = CreateGameObject("Sparks", "Transform", "TrailRenderer", nullptr);
        m_Made.push_back(sparks->GetInstanceID());
        Parent(sparks, m_Character);
        m_Trail = MakeMaterial();
        SetOnlyMaterial(sparks, m_Trail);

        GameObject* effects = CreateGameObject("Effects", "Transform", nullptr);
        m_Made.push_back(effects->GetInstanceID());
        // The object joins the character before it gets its behaviour, so the whole hierarchy is
        // in place when Awake runs.
        Parent(effects, m_Character);
        auto* behaviour =
            static_cast<MovraBehaviour*>(AddComponentToGameObject(*effects, MovraBehaviour::kClassId, nullptr, nullptr));
        behaviour->CreateScriptInstance(tressel::ClassOf<Game::MaterialAnimator>(), nullptr);
        m_Animator = static_cast<Game::MaterialAnimator*>(behaviour->GetInstance());
        // A missing animation means that Awake has not run yet, so it is called by hand. The check
        // keeps it from running twice.
        if (m_Animator->animation == nullptr)
            m_Animator->Awake();
        // The script side holds a managed wrapper; Frame needs the native component behind it to
        // sample clips.
        m_Animation = ScriptApi::ObjectFromManaged<::Animation>(m_Animator->animation);
        m_Now = 0.0;
        // The time manager is shared by all tests here, and an earlier one may have left it
        // seconds ahead.
        GetTimeManager().SetTime(0.0);
    }
    void TearDown() override
    {
        // Walks backwards, so that users go before what they use: the shader was made first and is
        // destroyed last, after the materials built on it. The ids are looked up again each time
        // because destroying one object can take others with it, and a stored pointer would then
        // dangle.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
            {
                // Game objects bring components and children with them and take the full scene
                // path; shaders, materials, clips and scripts are destroyed directly.
                if (object->GetClassID() == GameObject::kClassId)
                    DestroyObjectImmediately(object);
                else
                    DestroyObjectNoChecks(object);
            }
    }
    static void SetOnlyMaterial(GameObject* holder, ::Material* material)
    {
        auto* renderer = dynamic_cast<Renderer*>(holder->FindComponentDerived(Renderer::kClassId));
        // The slot has to exist before a material can be put into it.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, material->GetInstanceID());
    }
    static void Parent(GameObject* child, GameObject* parent)
    {
        dynamic_cast<Transform*>(child->GetTransform())->SetParent(dynamic_cast<Transform*>(parent->GetTransform()));
    }
    ::Material* MakeMaterial()
    {
        ::Material* material = ::Material::CreateMaterial(m_Shader, 0);
        m_Made.push_back(material->GetInstanceID());
        return material;
    }
    // A clip of the given length driving the fields named by the curves (constant values).
    Game::MaterialAnimClip* MakeClip(const char* key, int mode, float length,
                                     const std::vector<std::pair<const char*, float>>& fields,
                                     const std::vector<std::pair<const char*, bool>>& properties)
    {
        ::AnimationClip* clip = dynamic_cast<::AnimationClip*>(ProduceObject(::AnimationClip::kClassId, 0, 40, kCreateObjectDefault));
        m_Made.push_back(clip->GetInstanceID());
        // The name also becomes the name of the animation state, so tests can ask for "Flash" or
        // "Long" by the key they passed in.
        clip->SetName(key);
        // The curves name the parameters' script, as a managed SetCurve with the parameters' type does.
        if (m_ParamsScript == nullptr)
        {
            // Made on first use and shared by all clips of the test. A new fixture starts with
            // null, so each test gets its own.
            m_ParamsScript = CreateMovraScriptObject(tressel::ClassOf<Game::MaterialAnimParams>());
            m_Made.push_back(m_ParamsScript->GetInstanceID());
        }
        for (const auto& field : fields)
        {
            AnimationCurve curve;
            // Two keys with the same value and flat slopes hold the field constant, and the second
            // key gives the clip its length. For the clip "Short" the keys are 3.0 at 0 s and 3.0
            // at 0.5 s.
            Keyframe a(0.0f, field.second), b(length, field.second);
            a.inSlope = a.outSlope = b.inSlope = b.outSlope = 0.0f;
            curve.AddKey(a);
            curve.AddKey(b);
            clip->SetCurve("", MovraBehaviour::kClassId, m_ParamsScript->GetInstanceID(), field.first, &curve);
        }
        // The asset ties the native clip to the material properties it drives. The clip only moves
        // fields of the parameter object, and the names listed here say which properties the
        // animator copies from it.
        auto* asset = MovraEngine::ScriptableObject::CreateInstance<Game::MaterialAnimClip>();
        m_Made.push_back(ScriptApi::GetInstanceID(asset));
        asset->set_name(NewString(key));
        asset->mode = mode;
        asset->clip = static_cast<MovraEngine::AnimationClip*>(GetScriptingWrapper(clip));
        // Both arrays are indexed together: entry i of isColor tells whether name i is a colour or
        // a float, so they must have the same length.
        asset->names = tressel::NewArrayOf<tressel::String*>(tressel::ClassOf<tressel::String>(), static_cast<int>(properties.size()));
        asset->isColor = tressel::NewArrayOf<bool>(tressel::ClassOf<bool>(), static_cast<int>(properties.size()));
        for (size_t i = 0; i < properties.size(); ++i)
        {
            tressel::SetArrayElementRef(asset->names, static_cast<int>(i), NewString(properties[i].first));
            asset->isColor->Items()[i] = properties[i].second;
        }
        return asset;
    }
    // One frame: the clips are sampled, then the animator copies.
    void Frame(double seconds)
    {
        // Nothing here runs a player loop, so the steps are called by hand. Time is set first
        // because sampling reads it, and LateUpdate comes last so that it copies this frame's
        // values and not those of the frame before.
        m_Now += seconds;
        GetTimeManager().SetTime(m_Now);
        if (m_Animation != nullptr)
            m_Animation->UpdateAnimation(TimeNow());
        m_Animator->LateUpdate();
    }
    static double TimeNow() { return GetTimeManager().GetCurTime(); }
    static MaterialColor Tint(::Material* material) { return material->GetColor(PropertyID("_AnimColor1")); }
    // The renderer's own material: the animator works on per-renderer copies.
    ::Material* BodyMaterial()
    {
        // Looked up again on each call, because the slot may hold a different material once the
        // animator has started; m_Body stays the one first assigned.
        auto* renderer = dynamic_cast<Renderer*>(m_Character->FindComponentDerived(Renderer::kClassId));
        return dynamic_cast<::Material*>(FindObjectByInstanceId(renderer->GetMaterialID(0)));
    }

    ::Shader* m_Shader = nullptr;
    GameObject* m_Character = nullptr;
    ::Material* m_Body = nullptr;
    ::Material* m_Trail = nullptr;
    Game::MaterialAnimator* m_Animator = nullptr;
    ::Animation* m_Animation = nullptr;
    double m_Now = 0.0;
    // Instance ids in the order of creation. The animator is not listed, since it goes away with
    // the object that carries it.
    std::vector<int32_t> m_Made;
    MovraScript* m_ParamsScript = nullptr;
};
} // namespace

TEST_F(MaterialAnimatorTest, ParametersAnswerMagentaAndZeroForUnknownNames)
{
    Game::MaterialAnimParams* params = m_Animator->params;
    ASSERT_NE(params, nullptr);
    const Color tint = params->GetColor(NewString("_AnimColor1"));
    EXPECT_EQ(tint.r, 1.0f);
    // A known name answers its stored value. An unknown one would give 0, so 1.5 shows that the
    // lookup really found the field.
    EXPECT_EQ(params->GetFloat(NewString("_AnimFloat4")), 1.5f);
    // Neither this name nor _AnimFloat0 below is among the parameters. An unknown colour answers
    // opaque magenta, which stands out on screen, and an unknown or null float name answers 0.
    const Color unknown = params->GetColor(NewString("_AnimColor8"));
    EXPECT_EQ(unknown.r, 1.0f);
    EXPECT_EQ(unknown.g, 0.0f);
    EXPECT_EQ(unknown.b, 1.0f);
    EXPECT_EQ(unknown.a, 1.0f);
    EXPECT_EQ(params->GetFloat(NewString("_AnimFloat0")), 0.0f);
    EXPECT_EQ(params->GetFloat(nullptr), 0.0f);
    // The kind is judged from the name alone; no material or shader is involved.
    EXPECT_TRUE(Game::MaterialAnimParams::IsColorProperty(NewString("_AnimColor7")));
    EXPECT_FALSE(Game::MaterialAnimParams::IsColorProperty(NewString("_AnimFloat1")));
}

TEST_F(MaterialAnimatorTest, AnExclusiveClipTintsThenRestoresAndLeavesTrailsAlone)
{
    ASSERT_NE(m_Animation, nullptr);
    // Read before Play, while the material still has the shader's default tint of (0.2, 0.3, 0.4).
    const MaterialColor before = Tint(BodyMaterial());
    // Each colour channel has a curve of its own. Together they set the first colour field to
    // opaque red, which the animator copies into _AnimColor1.
    Game::MaterialAnimClip* flash = MakeClip("Flash", Game::MaterialAnimClip::kExclusive, 1.0f,
                                             {{"colorValue1.r", 1.0f}, {"colorValue1.g", 0.0f}, {"colorValue1.b", 0.0f},
                                              {"colorValue1.a", 1.0f}},
                                             {{"_AnimColor1", true}});
    m_Animator->Play(flash);
    ASSERT_TRUE(m_Animator->playing);
    ASSERT_NE(m_Animator->liveMaterials, nullptr);
    EXPECT_EQ(tressel::ListCount(m_Animator->liveMaterials), 1); // the body's material only
    EXPECT_TRUE(m_Animation->IsPlayingState("Flash"));
    Frame(0.1);
    EXPECT_FLOAT_EQ(Tint(BodyMaterial()).r, 1.0f);
    EXPECT_FLOAT_EQ(Tint(BodyMaterial()).g, 0.0f);
    EXPECT_FLOAT_EQ(Tint(m_Trail).r, before.r); // the trail renderer is excluded
    // The clock is at 0.6 s, still inside the 1 s clip, so the tint has to hold.
    Frame(0.5);
    EXPECT_FLOAT_EQ(Tint(BodyMaterial()).g, 0.0f);
    // Ended: the tint comes back from the snapshot and the animator switches itself off.
    Frame(1.0);
    // The frame before moved the clock to 1.6 s, past the end of the clip. This one gives the
    // animator a further LateUpdate, so the check does not depend on which of the two restores the
    // tint.
    Frame(0.1);
    EXPECT_FLOAT_EQ(Tint(BodyMaterial()).r, before.r);
    EXPECT_FLOAT_EQ(Tint(BodyMaterial()).g, before.g);
    EXPECT_FALSE(m_Animator->playing);
}

// Guards the hand-over between layered clips: when one ends, its property may be restored only if
// no other active clip still drives it.
TEST_F(MaterialAnimatorTest, APropertySharedByTwoClipsStaysDrivenUntilBothEnd)
{
    // This is the shader's 0.25. Both clips write 3.0, so a reading of 3.0 means driven and 0.25
    // means restored.
    const float before = BodyMaterial()->GetFloat(PropertyID("_AnimFloat2"));
    Game::MaterialAnimClip* shortGlow =
        MakeClip("Short", Game::MaterialAnimClip::kLayered, 0.5f, {{"floatValue2", 3.0f}}, {{"_AnimFloat2", false}});
    Game::MaterialAnimClip* longGlow =
        MakeClip("Long", Game::MaterialAnimClip::kLayered, 2.0f, {{"floatValue2", 3.0f}}, {{"_AnimFloat2", false}});
    m_Animator->Play(shortGlow);
    m_Animator->Play(longGlow);
    Frame(0.1);
    EXPECT_FLOAT_EQ(BodyMaterial()->GetFloat(PropertyID("_AnimFloat2")), 3.0f);
    // The clock is now at 1.1 s, past the 0.5 s of the short clip and before the 2 s of the long
    // one.
    Frame(1.0); // the short clip ended; the long one still drives the property
    EXPECT_EQ(tressel::ListCount(m_Animator->activeClips), 1);
    EXPECT_FLOAT_EQ(BodyMaterial()->GetFloat(PropertyID("_AnimFloat2")), 3.0f);
    // At 3.1 s the long clip is over too, so the last user of the property is gone and the value
    // returns.
    Frame(2.0);
    EXPECT_EQ(tressel::ListCount(m_Animator->activeClips), 0);
    EXPECT_FLOAT_EQ(BodyMaterial()->GetFloat(PropertyID("_AnimFloat2")), before);

    // Playing a clip again while it plays rewinds it rather than adding it twice.
    m_Animator->Play(longGlow);
    Frame(1.5);
    // The clip is 1.5 s into its run when it is played again; its time must go back to 0 and the
    // list must stay at one entry.
    m_Animator->Play(longGlow);
    EXPECT_EQ(tressel::ListCount(m_Animator->activeClips), 1);
    EXPECT_NEAR(m_Animation->GetState("Long")->GetTime(), 0.0, 1e-6);
    // Without the rewind the run would now stand at 3 s and have ended at 2 s, so a state that
    // still plays proves the restart.
    Frame(1.5);
    EXPECT_TRUE(m_Animation->IsPlayingState("Long")); // 1.5 s into a fresh 2 s run
    // Null stops whatever is playing. The property is back without another frame, so Stop restores
    // it directly and does not wait for LateUpdate.
    m_Animator->Stop(nullptr);
    EXPECT_FALSE(m_Animation->IsPlaying());
    EXPECT_FLOAT_EQ(BodyMaterial()->GetFloat(PropertyID("_AnimFloat2")), before);
}
