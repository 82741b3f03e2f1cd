/*
 * Builds the bindings, clips and controllers that the animator suites hand to the code they test.
 * The binding helpers say which property a curve drives; ClipMaker lays out curves for a list of
 * them, serialises the muscle clip and loads the bytes into a registered AnimationClip.
 * ControllerMaker assembles a controller constant inside its own builder, so the constant must not
 * be used after the maker is gone. Curves follow the order of the bindings, dense ones first,
 * which is how a test knows which constant belongs to which property.
 */
#pragma once
// Clips for the binding suites: an Animator clip of a length whose muscle clip holds `animated` dense
// curves followed by constant curves of given values, over a list of bindings; controllers
// of one layer with an optional skeleton mask and parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Kelvo/ClipMuscle.h"
#include "Runtime/Animator/Kelvo/Controller.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/DestroyObject.h"
#include "tests/Runtime/Animator/Kelvo/ControllerTestSupport.h"

namespace AnimatorBindingTests
{
using namespace Kelvo;

inline GenericBinding TransformBindingOf(uint32_t path, uint32_t attribute)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = attribute;
    binding.classID = 4;
    return binding;
}

// Any class other than 4 counts as a single curve in ClipMaker::Make, whatever its attribute.
inline GenericBinding FloatBindingOf(uint32_t path, uint16_t classID, uint32_t attribute, uint8_t customType = 0)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = attribute;
    binding.classID = classID;
    binding.customType = customType;
    return binding;
}

inline GenericBinding ReferenceBindingOf(uint32_t path, uint16_t classID, uint32_t attribute, uint8_t customType)
{
    GenericBinding binding = FloatBindingOf(path, classID, attribute, customType);
    binding.isPPtrCurve = 1;
    return binding;
}

// Owns the clips it makes and destroys them in its destructor, so the maker has to outlive
// whatever still reads them.
class ClipMaker
{
public:
    ~ClipMaker()
    {
        for (Object* object : m_Made)
            DestroyObjectNoChecks(object);
    }

    // An Animator clip over `bindings`: its first `animated` curves dense (two frames),
    // the rest constants with `constants` as values (zeros when short).
    AnimationClip* Make(const char* name, const std::vector<GenericBinding>& bindings, uint32_t animated,
                        const std::vector<float>& constants = {}, const std::vector<int32_t>& indexSlots = {},
                        float length = 1.0f)
    {
        // Attribute 2 of class 4 takes four curves, attributes 1 and 3 take three, and anything
        // else one. Two positions and a rotation therefore give 3 + 3 + 4 = 10; with `animated` at
        // 3, seven constants remain.
        uint32_t curves = 0;
        for (const GenericBinding& binding : bindings)
            curves += binding.classID == 4 ? (binding.attribute == 2 ? 4 : binding.attribute == 1 || binding.attribute == 3 ? 3 : 1) : 1;
        // `animated` must not exceed the curve count: the subtraction that sizes the constants
        // below is unsigned.
        EXPECT_LE(animated, curves);
        KelvoControllerTests::ControllerBuilder b;
        ClipMuscleConstant* muscle = CreateClipMuscleConstant(b.arena);
        Clip* clip = b.New<Clip>();
        clip->m_DenseClip.m_FrameCount = animated ? 2 : 0;
        clip->m_DenseClip.m_CurveCount = animated;
        clip->m_DenseClip.m_SampleRate = 1.0f;
        // Both frames hold 0.5 for each dense curve, so sampling gives 0.5 at whatever time a test
        // picks.
        b.Fill(clip->m_DenseClip.m_SampleArray, std::vector<float>(2 * animated, 0.5f));
        std::vector<float> values(curves - animated, 0.0f);
        for (size_t i = 0; i < values.size() && i < constants.size(); ++i)
            values[i] = constants[i];
        b.Fill(clip->m_ConstantClip.data, values);
        muscle->m_Clip.Set(clip);
        muscle->m_StopTime = length;
        // `indexSlots` is a flat list of (slot, value) pairs, so its length must be even: {3, 7}
        // stores 7 in slot 3.
        for (size_t i = 0; i < indexSlots.size(); i += 2)
            muscle->m_IndexArray[static_cast<uint32_t>(indexSlots[i])] = indexSlots[i + 1];
        const std::vector<uint8_t> bytes = WriteClipMuscleConstant(*muscle, b.arena);
        auto* made = dynamic_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassId, 0, 40, kCreateObjectDefault));
        if (made == nullptr)
        {
            ADD_FAILURE() << "the clip class is not registered";
            return nullptr;
        }
        made->SetName(name);
        made->SetAnimationType(2);
        made->GetGenericBindings() = bindings;
        EXPECT_TRUE(made->SetMuscleClipStream(bytes.data(), bytes.size()));
        m_Made.push_back(made);
        return made;
    }

private:
    std::vector<Object*> m_Made;
};

// A controller constant of `layers` layers without state machines; layer masks name
// (path hash, weight) pairs; parameters as (id, type).
class ControllerMaker
{
public:
    // Public because tests also build state machines with it directly; it holds the memory of the
    // constants.
    KelvoControllerTests::ControllerBuilder b;
    ControllerConstant* constant = nullptr;

    // Adds one layer per entry of `layerMasks`, so {{}} means a single layer whose mask has no
    // elements, while {} means no layer at all.
    ControllerConstant* Make(const std::vector<std::vector<SkeletonMaskElement>>& layerMasks,
                             std::initializer_list<std::pair<uint32_t, uint32_t>> parameters = {})
    {
        // Comes first because the builder's `valuesConstant` and `values`, attached to the
        // constant at the end, belong to these parameters.
        b.Parameters(parameters);
        constant = b.New<ControllerConstant>();
        std::vector<LayerConstant*> layers;
        for (const auto& elements : layerMasks)
        {
            LayerConstant* layer = b.New<LayerConstant>();
            layer->m_StateMachineIndex = LayerConstant::kNoStateMachine;
            SkeletonMask* mask = b.New<SkeletonMask>();
            b.Fill(mask->m_Data, elements);
            layer->m_SkeletonMask.Set(mask);
            layers.push_back(layer);
        }
        b.Point(constant->m_LayerArray, layers);
        constant->m_Values.Set(b.valuesConstant);
        constant->m_DefaultValues.Set(b.values);
        return constant;
    }
};
} // namespace AnimatorBindingTests
