/*
 * Builds, in memory, the controller that name-driven suites bind to an Animator. The constructor
 * turns parameters and states into constants placed in one arena, then makes the controller object
 * and gives it the top constant and the clip ids. Names are stored only as hashes, a state's both
 * alone and behind its layer's name. If a clip or the controller can't be made, the constructor
 * returns early with m_Controller still null, and Bind() then answers false.
 */
#include "tests/Runtime/Animator/NamedStateController.h"

#include <string>

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Kelvo/AnimatorRuntime.h"
#include "Runtime/Animator/Kelvo/BlendTree.h"
#include "tests/Runtime/Animator/AnimatorBindingTestSupport.h"

namespace AnimatorBindingTests
{
using namespace Kelvo;

static_assert(kFloatParameter == uint32_t(ValueTypeFloat) && kIntParameter == uint32_t(ValueTypeInt) &&
                  kBoolParameter == uint32_t(ValueTypeBool) && kTriggerParameter == uint32_t(ValueTypeTrigger),
              "the helper's parameter types are the controller's");

// Holds the arena with every constant and the maker of the clips, so it has to live as long as the
// controller that uses them.
struct NamedStateController::Parts
{
    ControllerMaker maker;
    ClipMaker clips;
};

NamedStateController::NamedStateController(const std::vector<NamedState>& states,
                                           const std::vector<std::pair<const char*, uint32_t>>& parameters)
    : m_Parts(std::make_unique<Parts>())
{
    KelvoControllerTests::ControllerBuilder& b = m_Parts->maker.b;
    // The builder takes its parameters as (id, type) pairs in one initializer list.
    std::vector<uint32_t> types;
    for (const auto& parameter : parameters)
        types.push_back(parameter.second);
    b.valuesConstant = ValueArrayConstant::CreateFromTypes(types.data(), static_cast<uint32_t>(types.size()), b.arena);
    for (uint32_t i = 0; i < parameters.size(); ++i)
        b.valuesConstant->m_ValueArray[i].m_ID = AnimatorNameHash(parameters[i].first);
    b.values = ValueArray::CreateDefault(*b.valuesConstant, b.arena);

    std::vector<StateConstant*> constants;
    std::vector<int> clipIds;
    for (const NamedState& state : states)
    {
        const uint32_t index = static_cast<uint32_t>(constants.size());
        // The tree names its clip by position, so state 2 plays entry 2 of clipIds. Both lists
        // grow once per state and must stay in step.
        BlendTreeConstant* trees[1] = {CreateSingleClipBlendTree(index, b.arena)};
        StateConstant* made = StateConstant::Create(nullptr, 0, false, false, trees, 1, AnimatorNameHash(state.name),
                                                    AnimatorNameHash(std::string("Base Layer.") + state.name), 1.0f,
                                                    0.0f, 0, state.loop, b.arena);
        // The state's one leaf lists the same single clip index as its tree.
        made->m_LeafInfoArray.Get()[0].m_IDArray.m_Count = 1;
        made->m_LeafInfoArray.Get()[0].m_IDArray.m_Data.Set(b.Array<uint32_t>({index}));
        constants.push_back(made);
        AnimationClip* clip = m_Parts->clips.Make(state.name, {}, 0, {}, {}, state.length);
        if (clip == nullptr)
            return;
        clipIds.push_back(clip->GetInstanceID());
    }
    StateMachineConstant* machine = StateMachineConstant::Create(
        constants.data(), static_cast<uint32_t>(constants.size()), 0, nullptr, 0, 1, b.arena);
    LayerConstant* layer = CreateLayerConstant(0, 0, b.arena);
    layer->m_DefaultWeight = 1.0f;
    layer->m_BodyMask = HumanPoseMask::FromBits(HumanPoseMask::Full());
    ControllerConstant* constant = CreateControllerConstant(1, &layer, 1, &machine, b.valuesConstant, b.values, b.arena);

    m_Controller = dynamic_cast<AnimatorController*>(
        ProduceObject(AnimatorController::kClassId, 0, 40, kCreateObjectDefault));
    EXPECT_NE(m_Controller, nullptr);
    if (m_Controller == nullptr)
        return;
    // The constant goes in first, then the clip ids its indices refer to.
    m_Controller->SetController(constant, 0);
    m_Controller->SetAnimationClips(clipIds);
}

// Defined here because destroying the unique_ptr needs the complete Parts. Members are destroyed
// after this body, so m_Parts is still whole while the controller goes.
NamedStateController::~NamedStateController()
{
    // Before the clips and the constant's storage: the Animators bound to it let go first.
    if (m_Controller != nullptr)
        DestroyObjectImmediately(m_Controller);
}

void RegisterNamedStateClipClass() { RegisterAnimationClipClass(); }

bool NamedStateController::Bind(Animator& animator) const
{
    if (m_Controller == nullptr)
        return false;
    animator.SetRuntimeAnimatorController(m_Controller);
    return animator.IsBound();
}
} // namespace AnimatorBindingTests
