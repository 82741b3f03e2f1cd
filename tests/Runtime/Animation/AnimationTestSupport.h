// Shared set-up of the animation tests: the object system with the scene and animation
// classes, console capture, game objects made per test and destroyed after it, and a
// stand-in component binding (slot 22 on transforms) that records the values written to it.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Shader.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace AnimationTests
{
// Accepts float curves "probe.<name>" (attribute = hash of the name) on any transform and
// keeps the written values per target; the name "absent" never resolves.
class ProbeBinding final : public IAnimationBinding
{
public:
    std::map<Object*, float> values;
    int setCalls = 0;
    std::vector<Object*> writes; // the targets in the order they were written

    float GetFloatValue(const BoundCurve& bound) const override
    {
        auto found = values.find(bound.targetObject);
        return found != values.end() ? found->second : 0.0f;
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        auto* self = const_cast<ProbeBinding*>(this);
        self->values[bound.targetObject] = value;
        self->writes.push_back(bound.targetObject);
        ++self->setCalls;
    }
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool ParseAttribute(const std::string& attribute, bool pptrCurve, GenericBinding& binding) const override
    {
        if (pptrCurve || attribute.rfind("probe.", 0) != 0)
            return false;
        binding.attribute = AnimationAttributeHash(attribute.substr(6));
        return true;
    }
    int ResolveTarget(Object&, const GenericBinding& binding, BoundCurve& bound) const override
    {
        if (binding.attribute == AnimationAttributeHash("absent"))
            return -1;
        bound.targetPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(binding.attribute));
        return kBindFloatValue;
    }
    std::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const override { return std::string(); }
    std::string CurveAttributeToSerializedPath(const BoundCurve&) const override { return std::string(); }
};

constexpr int kProbeSlot = 22;

// How many "OnDidModifyMotion" messages Animation components received (the tests make them
// users of clips); the handler is installed with the classes, as message handlers must be.
inline int& MotionChangesHeard()
{
    static int count = 0;
    return count;
}

inline void CountMotionChange(void*, int, MessageData&) { ++MotionChangesHeard(); }

// The change masks of the transform changes Animation components heard, in order.
inline std::vector<int>& TransformChangesHeard()
{
    static std::vector<int> masks;
    return masks;
}

inline void RecordTransformChange(void*, int, MessageData& data) { TransformChangesHeard().push_back(data.data.intValue); }

// A class slot no class uses, for the test's own class initialisation step.
constexpr int kTestHandlersClassSlot = 9901;

class AnimationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterMeshClasses();
            RegisterMeshRendererClass();
            // Shaders let material curves reach real materials (a default one among them).
            RegisterShaderClass();
            RegisterAnimationClasses();
            AddClassRegistration(kTestHandlersClassSlot, nullptr, [] {
                RegisterMessageHandler(Animation::kClassId, kDidModifyMotion, &CountMotionChange,
                                       kMessageParameterNone);
                RegisterMessageHandler(Animation::kClassId, kTransformChanged, &RecordTransformChange,
                                       kMessageParameterInt);
            });
        });
    }
};
inline ::testing::Environment* const g_AnimationEnvironment =
    ::testing::AddGlobalTestEnvironment(new AnimationEnvironment);

class AnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        AnimationBindingRegistry::Get().Register(4, kProbeSlot, &m_Probe);
    }
    void TearDown() override
    {
        for (int32_t id : m_Made)
        {
            Object* object = FindObjectByInstanceId(id);
            if (object == nullptr)
                continue;
            if (object->GetClassID() == GameObject::kClassId)
                DestroyObjectImmediately(object);
            else
                DestroyObjectNoChecks(object);
        }
        AnimationBindingRegistry::Get().Unregister(kProbeSlot, &m_Probe);
        SetConsoleOutputHook(nullptr);
    }
    GameObject* MakeObject(const char* name, const char* component = "Transform")
    {
        GameObject* gameObject = CreateGameObject(name, component, nullptr);
        if (gameObject != nullptr)
            m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    static Transform* TransformOf(GameObject* gameObject)
    {
        return dynamic_cast<Transform*>(gameObject->GetTransform());
    }
    GameObject* MakeChild(GameObject* parent, const char* name)
    {
        GameObject* child = MakeObject(name);
        TransformOf(child)->SetParent(TransformOf(parent));
        return child;
    }
    AnimationClip* MakeClip(const char* name)
    {
        Object* object = ProduceObject(AnimationClip::kClassId, 0, 40, kCreateObjectDefault);
        AnimationClip* clip = dynamic_cast<AnimationClip*>(object);
        if (clip != nullptr)
        {
            clip->SetName(name);
            m_Made.push_back(clip->GetInstanceID());
        }
        return clip;
    }
    static bool Logged(const std::string& text) { return TestConsoleText().find(text) != std::string::npos; }

    ProbeBinding m_Probe;
    std::vector<int32_t> m_Made;
};

// A float curve through the given (time, value) keys with zero slopes.
inline AnimationCurve MakeCurve(std::initializer_list<std::pair<float, float>> keys)
{
    AnimationCurve curve;
    for (const auto& k : keys)
    {
        Keyframe key(k.first, k.second);
        key.inSlope = key.outSlope = 0.0f;
        curve.AddKey(key);
    }
    return curve;
}

// A straight line from (t0, v0) to (t1, v1): both keys slope along it.
inline AnimationCurve MakeLine(float t0, float v0, float t1, float v1)
{
    AnimationCurve curve;
    const float slope = (v1 - v0) / (t1 - t0);
    Keyframe a(t0, v0), b(t1, v1);
    a.inSlope = a.outSlope = b.inSlope = b.outSlope = slope;
    curve.AddKey(a);
    curve.AddKey(b);
    return curve;
}
} // namespace AnimationTests
