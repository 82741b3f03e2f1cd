#pragma once
// The controller constant of the Animator suites: one layer (full body mask, weight 1) whose
// state machine has one state, "Base Layer.Swing", playing the controller's clip 0.
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Kelvo/AnimatorRuntime.h"
#include "Runtime/Animator/Kelvo/BlendTree.h"
#include "tests/Runtime/Animator/Kelvo/ControllerTestSupport.h"

namespace AnimatorTestControllers
{
inline Kelvo::ControllerConstant* SwingController(KelvoControllerTests::ControllerBuilder& b)
{
    using namespace Kelvo;
    b.Parameters({});
    BlendTreeConstant* tree = CreateSingleClipBlendTree(0, b.arena);
    StateConstant* state = StateConstant::Create(nullptr, 0, false, false, &tree, 1, AnimatorNameHash("Swing"),
                                                 AnimatorNameHash("Base Layer.Swing"), 1.0f, 0.0f, 0, true, b.arena);
    state->m_LeafInfoArray.Get()[0].m_IDArray.m_Count = 1;
    state->m_LeafInfoArray.Get()[0].m_IDArray.m_Data.Set(b.Array<uint32_t>({0}));
    StateMachineConstant* machine = StateMachineConstant::Create(&state, 1, 0, nullptr, 0, 1, b.arena);
    LayerConstant* layer = CreateLayerConstant(0, 0, b.arena);
    layer->m_DefaultWeight = 1.0f;
    layer->m_BodyMask = HumanPoseMask::FromBits(HumanPoseMask::Full());
    return CreateControllerConstant(1, &layer, 1, &machine, b.valuesConstant, b.values, b.arena);
}
} // namespace AnimatorTestControllers
