/*
 * Evaluates an animator controller for one frame. EvaluateStateMachines advances the machines and
 * leaves each one's current and next state in the workspace; EvaluateController then goes through
 * the layers in order, where EvaluateLayer samples the clips of those states into numbered slots,
 * blends the slots into one layer result, and the result is laid over the output by weight and
 * mask. ApplyRootMotion finally moves the stored avatar transform by the blended motion. The slot
 * buffers, masks and start/stop arrays are shared scratch that each clip or layer overwrites, so a
 * result must be consumed before the next one is sampled.
 */
#include "Runtime/Animator/Kelvo/ControllerEvaluation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Animator/Kelvo/KelvoMath.h"

namespace Kelvo
{
namespace
{
constexpr float kSingleWeightTolerance = 0.000001f;

// Lets blends replace the general path by a plain copy. A lone weight of 0.9999995 counts as full,
// 0.99999 does not. The count is tested first, so weights is not read when there are no slots.
bool SingleFullWeight(uint32_t count, const float* weights)
{
    return count == 1 && std::fabs(weights[0] - 1.0f) < kSingleWeightTolerance;
}

// One flag exists for each bool value, not just for triggers, so flag b and bool value b are the
// same parameter.
uint32_t TriggerCount(const ControllerMemory& memory)
{
    return memory.m_Values.IsNull() ? 0 : memory.m_Values->m_BoolCount;
}

// Length of the rotation vector of q, a scalar of exactly 0 taken as 1e-6.
float LayerRotationAngle(const float4& q)
{
    // Dividing by w makes q and -q give the same angle. The substitute for 0 and the clamp keep
    // the reciprocal finite at half turns. For a quarter turn about Y, q is (0, 0.7071, 0,
    // 0.7071): y/w is 1, 2*atan(1) is 1.5708, and that is the returned length.
    const float w = q.w == 0.0f ? 0.000001f : q.w;
    const float r = std::clamp(1.0f / w, -FLT_MAX, FLT_MAX);
    const float4 v = {2.0f * std::atan(q.x * r), 2.0f * std::atan(q.y * r), 2.0f * std::atan(q.z * r), 0};
    return Length(v);
}

// Linear and angular speed of a foot from its previous transform to `now`.
void LayerFootSpeed(const xform& previous, const xform& now, float dt, float& speedT, float& speedQ)
{
    // The move is expressed in the foot's previous frame and divided by its previous scale, so the
    // speed does not depend on how the foot was turned or scaled. A move of 0.05 in 0.02 seconds
    // at scale 1 gives 2.5.
    const float4 d = QuatRotate(QuatConj(previous.q), {now.t.x - previous.t.x, now.t.y - previous.t.y,
                                                       now.t.z - previous.t.z, 0});
    const float4 local = {d.x / previous.s.x, d.y / previous.s.y, d.z / previous.s.z, 0};
    // Keeps the larger of the old and new speed, so repeated calls collect the fastest slot. The
    // caller has to zero the speeds once per frame and must not pass a dt of 0.
    speedT = std::max(speedT, Length(local) / dt);
    const float4 r = Normalize(QuatMul(QuatConj(previous.q), now.q));
    speedQ = std::max(speedQ, LayerRotationAngle(r) / dt);
}

// The xform a skeleton node takes from its values, each part falling back to `fallback`.
xform LayerNodeFromValues(const ValueArray& values, const NodeBindingIndices& indices, const xform& fallback)
{
    // An index of -1 means that this part of the node has no value of its own, so position,
    // rotation and scale can each come from a different source.
    xform x = fallback;
    if (indices.m_Position != -1)
        x.t = values.m_PositionValues.Get()[indices.m_Position];
    if (indices.m_Rotation != -1)
        x.q = values.m_QuaternionValues.Get()[indices.m_Rotation];
    if (indices.m_Scale != -1)
        x.s = values.m_ScaleValues.Get()[indices.m_Scale];
    return x;
}

// The counterpart of LayerNodeFromValues: parts without an index are dropped, so a fallback read
// earlier is not written anywhere.
void LayerNodeToValues(ValueArray& values, const NodeBindingIndices& indices, const xform& x)
{
    if (indices.m_Position != -1)
        values.m_PositionValues.Get()[indices.m_Position] = x.t;
    if (indices.m_Rotation != -1)
        values.m_QuaternionValues.Get()[indices.m_Rotation] = x.q;
    if (indices.m_Scale != -1)
        values.m_ScaleValues.Get()[indices.m_Scale] = x.s;
}

// T composed with S weighted by w; T's scale stays.
void LayerAddWeighted(xform& target, const xform& source, float w)
{
    const xform weighted = XformWeight(source, {w, w, w, w});
    // Saved because the product would also fold the source's scale into the target; additive
    // layers are meant to add movement and turn only.
    const float4 scale = target.s;
    target = XformMul(target, weighted);
    target.s = scale;
}
} // namespace

// Runs each state machine once, however many layers share it. The layers are searched first for
// what the machine needs: a weight for each motion set they play, and the goto request of the
// layer that plays set 0.
void EvaluateStateMachines(const AnimatorBindingConstant& binding, const AvatarInput& input, AvatarMemory& memory,
                           AvatarWorkspace& workspace)
{
    ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    ControllerWorkspace* controllerWorkspace = workspace.m_ControllerWorkspace;
    if (!binding.m_Controller || !controllerMemory || !controllerWorkspace)
        return;
    const ControllerConstant& controller = *binding.m_Controller;
    const ClipBindingSet& clipSet = *binding.m_ClipSet;
    workspace.m_IKOnFeet = false;
    const uint32_t triggers = TriggerCount(*controllerMemory);
    // The flags are collected over all machines of this frame, so they are cleared once here and
    // not inside the loop.
    if (controllerWorkspace->m_TriggerConsumed)
        memset(controllerWorkspace->m_TriggerConsumed, 0, triggers);
    AnimationSetClipList clips;
    clips.m_Clips = clipSet.m_ClipList;
    clips.m_Count = clipSet.m_ClipCount;

    for (uint32_t i = 0; i < controllerMemory->m_StateMachineCount; ++i)
    {
        float* weights = controllerWorkspace->m_MotionSetWeights;
        GotoStateInfo* request = nullptr;
        for (uint32_t j = 0; j < controller.LayerCount(); ++j)
        {
            const LayerConstant& layer = *controller.Layer(j);
            if (layer.m_StateMachineIndex != i)
                continue;
            const uint32_t set = layer.m_StateMachineMotionSetIndex;
            // Set 0 drives the timing at full weight. A layer on another set contributes its own
            // weight only if it is marked as affecting timing; otherwise its set weighs 0 and the
            // layer simply follows the machine.
            if (set == 0)
            {
                request = input.m_GotoStateInfos ? &input.m_GotoStateInfos[j] : nullptr;
                weights[0] = 1.0f;
            }
            else
                weights[set] = layer.m_SyncedLayerAffectsTiming ? controllerMemory->m_LayerWeights.Get()[j] : 0.0f;
        }
        StateMachineInput machineInput;
        machineInput.m_DeltaTime = input.m_DeltaTime;
        machineInput.m_Values = controllerMemory->m_Values.Get();
        machineInput.m_MotionSetWeights = weights;
        machineInput.m_GotoInfo = request;
        StateMachineWorkspace& machineWorkspace = *controllerWorkspace->m_StateMachineWorkspaces[i];
        machineWorkspace.m_ValuesConstant = controller.m_Values.Get();
        machineWorkspace.m_TriggerResetFlags = controllerWorkspace->m_TriggerConsumed;
        // The count drops to 0 together with a null flag array, so the pair stays consistent for
        // the machine.
        machineWorkspace.m_TriggerResetCount = controllerWorkspace->m_TriggerConsumed ? triggers : 0;
        StateMachineOutput& output = *controllerWorkspace->m_StateMachineOutputs[i];
        StateMachine::Evaluate(*controller.StateMachine(i), machineInput, output, *controllerMemory->StateMachine(i),
                               machineWorkspace, clips);
        // Gathered over all machines: one current or next state that asks for feet IK is enough to
        // switch it on for the frame.
        workspace.m_IKOnFeet = workspace.m_IKOnFeet || output.m_Current.m_IKOnFeet || output.m_Next.m_IKOnFeet;
    }

    bool* values = controllerMemory->m_Values->m_BoolValues.Get();
    // Consumed triggers are lowered only after every machine has run. Doing it inside the loop
    // would hide a trigger from later machines that wait for it in the same frame.
    for (uint32_t b = 0; b < triggers && controllerWorkspace->m_TriggerConsumed; ++b)
        if (controllerWorkspace->m_TriggerConsumed[b])
            values[b] = false;
}

// Spreads the flat curve buffer of one clip over the typed value arrays. Each map entry holds the
// index of a value's first curve, or -1 when the clip does not animate it; a missing map counts as
// all -1. Every target value is written, from the curves or from the defaults, and the mask
// records which of the two it was, since blending, looping and layering later rely on that
// difference.
void ClipValuesToValueArray(const ValueArray& defaultValues, const float* curveValues, const ClipValueMap& clip,
                            int32_t referenceStride, ValueArray& target, ValueArrayMask& clipWriteMask)
{
    for (uint32_t k = 0; k < target.m_PositionCount; ++k)
    {
        const int32_t x = clip.m_PositionMap ? clip.m_PositionMap[k] : -1;
        clipWriteMask.m_PositionValues.Get()[k] = x != -1;
        target.m_PositionValues.Get()[k] =
            x == -1 ? defaultValues.m_PositionValues.Get()[k] : float4{curveValues[x], curveValues[x + 1], curveValues[x + 2], 0};
    }
    for (uint32_t k = 0; k < target.m_QuaternionCount; ++k)
    {
        const int32_t x = clip.m_RotationMap ? clip.m_RotationMap[k] : -1;
        clipWriteMask.m_QuaternionValues.Get()[k] = x != -1;
        target.m_QuaternionValues.Get()[k] =
            x == -1 ? defaultValues.m_QuaternionValues.Get()[k]
                    : float4{curveValues[x], curveValues[x + 1], curveValues[x + 2], curveValues[x + 3]};
    }
    for (uint32_t k = 0; k < target.m_ScaleCount; ++k)
    {
        const int32_t x = clip.m_ScaleMap ? clip.m_ScaleMap[k] : -1;
        clipWriteMask.m_ScaleValues.Get()[k] = x != -1;
        target.m_ScaleValues.Get()[k] =
            x == -1 ? defaultValues.m_ScaleValues.Get()[k] : float4{curveValues[x], curveValues[x + 1], curveValues[x + 2], 1};
    }
    for (uint32_t k = 0; k < target.m_FloatCount; ++k)
    {
        const int32_t x = clip.m_FloatMap ? clip.m_FloatMap[k] : -1;
        clipWriteMask.m_FloatValues.Get()[k] = x != -1;
        target.m_FloatValues.Get()[k] = x == -1 ? defaultValues.m_FloatValues.Get()[k] : curveValues[x];
    }
    // The stride is in bytes and falls back to 4, one table entry per key.
    const int32_t stride = referenceStride > 0 ? referenceStride : 4;
    for (uint32_t k = 0; k < target.m_IntCount; ++k)
    {
        const int32_t x = clip.m_ReferenceMap ? clip.m_ReferenceMap[k] : -1;
        int32_t& value = target.m_IntValues.Get()[k];
        bool& written = clipWriteMask.m_IntValues.Get()[k];
        written = false;
        value = defaultValues.m_IntValues.Get()[k];
        if (x == -1)
            continue;
        // The sampled value selects a reference-table entry; one outside the table (a
        // damaged or negative key) writes nothing, so the bound reference keeps its value.
        const float key = curveValues[x];
        // Written as a negated comparison so that a NaN key is refused along with negative ones.
        if (!(key >= 0.0f) || !clip.m_ReferenceTable)
            continue;
        // The fraction of the key is cut off before scaling. With a stride of 8, key 3.7 becomes
        // 3, byte 24 and entry 6. A stride of 6 puts key 1 at byte 6, which is not the start of an
        // entry, so nothing is written.
        const uint64_t byteOffset = static_cast<uint64_t>(key) * static_cast<uint64_t>(stride);
        const uint64_t entry = byteOffset / 4;
        if (byteOffset % 4 != 0 || entry >= clip.m_ReferenceTableCount)
            continue;
        value = clip.m_ReferenceTable[entry];
        written = true;
    }
}

// Fetches the clip's first and last values for the entries the mask marks as written. The mask
// must come from ClipValuesToValueArray with the same map, because a set flag is what proves that
// the map exists and its index is not -1. Entries with a clear flag are not touched and may still
// hold another clip's values, so later steps have to use the same mask.
void CopyClipStartStopValues(const ClipMuscleConstant& clip, const ClipValueMap& map,
                             const ValueArrayMask& clipWriteMask, ValueArray& startValues, ValueArray& stopValues)
{
    const ValueDelta* deltas = clip.m_ValueArrayDelta.data();
    const uint32_t deltaCount = clip.m_ValueArrayDelta.size();
    // Components past the end of the delta array keep the neutral value set by the caller. For a
    // rotation at index 10 with 12 deltas, x and y are read while z and w stay 0 and 1.
    auto read = [&](int32_t x, int components, float4& start, float4& stop) {
        float a[4] = {start.x, start.y, start.z, start.w}, b[4] = {stop.x, stop.y, stop.z, stop.w};
        for (int c = 0; c < components; ++c)
            if (static_cast<uint32_t>(x + c) < deltaCount)
            {
                a[c] = deltas[x + c].m_Start;
                b[c] = deltas[x + c].m_Stop;
            }
        start = {a[0], a[1], a[2], a[3]};
        stop = {b[0], b[1], b[2], b[3]};
    };
    for (uint32_t k = 0; k < startValues.m_PositionCount; ++k)
        if (clipWriteMask.m_PositionValues.Get()[k])
        {
            float4& s = startValues.m_PositionValues.Get()[k];
            float4& e = stopValues.m_PositionValues.Get()[k];
            s = e = {0, 0, 0, 0};
            read(map.m_PositionMap[k], 3, s, e);
        }
    for (uint32_t k = 0; k < startValues.m_QuaternionCount; ++k)
        if (clipWriteMask.m_QuaternionValues.Get()[k])
        {
            float4& s = startValues.m_QuaternionValues.Get()[k];
            float4& e = stopValues.m_QuaternionValues.Get()[k];
            // Identity, not zero, so that a rotation without deltas is still a valid quaternion;
            // scales start at 1 below for the same reason.
            s = e = {0, 0, 0, 1};
            read(map.m_RotationMap[k], 4, s, e);
        }
    for (uint32_t k = 0; k < startValues.m_ScaleCount; ++k)
        if (clipWriteMask.m_ScaleValues.Get()[k])
        {
            float4& s = startValues.m_ScaleValues.Get()[k];
            float4& e = stopValues.m_ScaleValues.Get()[k];
            s = e = {1, 1, 1, 1};
            read(map.m_ScaleMap[k], 3, s, e);
        }
    for (uint32_t k = 0; k < startValues.m_FloatCount; ++k)
        if (clipWriteMask.m_FloatValues.Get()[k])
        {
            float4 s = {0, 0, 0, 0}, e = {0, 0, 0, 0};
            read(map.m_FloatMap[k], 1, s, e);
            startValues.m_FloatValues.Get()[k] = s.x;
            stopValues.m_FloatValues.Get()[k] = e.x;
        }
}

// Combines the slots of one layer into target. A non-null outputValues tells that slot 0 was
// sampled there instead of into slotValues[0]. The return value is true when that sample already
// is the finished result; target is then left alone, and the caller must take the values from
// outputValues.
bool BlendValueArrays(const ValueArray& defaultValues, const ValueArrayMask& layerWriteMask,
                      ValueArray* const* slotValues, const float* weights, uint32_t count, ValueArray& target,
                      ValueArray* blendingValues, ValueArrayMask* blendingMask, ValueArray* outputValues,
                      bool additive)
{
    bool direct = false;
    // With no slots the defaults are copied under the layer's mask, so a cleared mask asks for
    // nothing.
    if (count == 0)
        ValueArray::CopyMasked(defaultValues, target, layerWriteMask);
    else if (SingleFullWeight(count, weights))
    {
        if (outputValues)
            direct = true;
        else
            ValueArray::CopyMasked(*slotValues[0], target, layerWriteMask);
    }
    else
    {
        const ValueArray* sources[64];
        // The local list bounds the blend to the first 64 slots, the same limit EvaluateLayer uses
        // when it fills slotValues.
        const uint32_t n = std::min<uint32_t>(count, 64);
        for (uint32_t i = 0; i < n; ++i)
            sources[i] = slotValues[i];
        // slotValues[0] was not written for this layer in that case, so the real first sample has
        // to take its place.
        if (outputValues)
            sources[0] = outputValues;
        // Additive layers hold differences, and blending those toward absolute default values
        // would mix two kinds of data, so no defaults are passed.
        ValueArray::Blend(additive ? nullptr : &defaultValues, target, sources, weights, n, layerWriteMask);
    }
    // Keeps the blended result and its mask beyond this frame. The source depends on direct,
    // because target holds nothing new when the copy was skipped.
    if (blendingValues && blendingMask)
    {
        ValueArray::CopyMasked(direct ? *outputValues : target, *blendingValues, layerWriteMask);
        ValueArrayMask::Copy(*blendingMask, layerWriteMask);
    }
    return direct;
}

void BlendMotionOutputs(MotionOutput* const* slotMotions, const float* weights, uint32_t count, MotionOutput& target,
                        MotionOutput* blendingMotion, bool hasRootMotion, bool isHumanoid,
                        const HumanPoseMask& bodyMask)
{
    if (count == 0)
        return;
    if (SingleFullWeight(count, weights))
        MotionOutput::CopyMasked(target, *slotMotions[0], hasRootMotion, isHumanoid, bodyMask);
    else
        MotionOutput::BlendWeighted(target, slotMotions, weights, count, hasRootMotion, isHumanoid, bodyMask);
    if (blendingMotion)
        MotionOutput::CopyMasked(*blendingMotion, target, hasRootMotion, isHumanoid, bodyMask);
}

void BlendHumanPoses(HumanPose* const* slotPoses, const float* weights, uint32_t count, HumanPose& target,
                     HumanPose* blendingPose)
{
    if (count == 0)
        return;
    if (SingleFullWeight(count, weights))
        HumanPose::Copy(target, *slotPoses[0], false);
    else
        HumanPose::Blend(target, slotPoses, weights, count);
    if (blendingPose)
        HumanPose::Copy(*blendingPose, target, false);
}

// Takes the clip's root motion out of the root motion bone, so that the avatar and the bone do not
// both carry it. The bone is the last node of the root motion skeleton. The values pass through a
// small skeleton pose: a holds local transforms, b global ones. The start and stop values get the
// same treatment as the current ones, because the loop blend afterwards compares all three.
void EvaluateGenericRootMotion(const AnimatorBindingConstant& binding, const MotionOutput& motion, ValueArray& values,
                               const ValueArray& startValues, const ValueArray& stopValues,
                               AvatarWorkspace& workspace)
{
    const AvatarConstant& avatar = *binding.m_Avatar;
    if (avatar.m_RootMotionSkeleton.IsNull() || !workspace.m_RootMotionSkeletonPoseA || !binding.m_NodeValueMap ||
        avatar.m_RootMotionSkeletonIndexArray.empty())
        return;
    const Skeleton& skeleton = *avatar.m_RootMotionSkeleton;
    const int32_t r = static_cast<int32_t>(skeleton.m_Count);
    // At least two nodes are needed, the root and the bone, and each skeleton node needs an entry
    // that leads to its avatar node.
    if (r < 2 || avatar.m_RootMotionSkeletonIndexArray.size() < skeleton.m_Count)
        return;
    SkeletonPose& a = *workspace.m_RootMotionSkeletonPoseA;
    SkeletonPose& b = *workspace.m_RootMotionSkeletonPoseB;
    xform* ax = a.m_X.Get();
    const SkeletonPose* defaults = !avatar.m_DefaultPose.IsNull() ? avatar.m_DefaultPose.Get()
                                                                   : avatar.m_AvatarSkeletonPose.Get();
    const Node* nodes = skeleton.m_Node.Get();
    const int32_t* toAvatar = avatar.m_RootMotionSkeletonIndexArray.data();
    // The bone's chain, child first, stopping before node 0.
    int32_t chain[64];
    // The list is bounded by the 64 entries of chain and runs from the bone upward; loops over it
    // count down so that parents are filled before children.
    int32_t length = 0;
    for (int32_t node = r - 1; node > 0 && length < 64; node = nodes[node].m_ParentId)
        chain[length++] = node;

    struct Pass
    {
        const xform* motionX;
        ValueArray* values;
    };
    // The passes write the corrected transforms back, so both arrays must be writable scratch.
    // EvaluateStateLeaves passes the workspace's start and stop arrays, which it owns for the
    // duration of a clip.
    ValueArray& start = const_cast<ValueArray&>(startValues);
    ValueArray& stop = const_cast<ValueArray&>(stopValues);
    const Pass passes[3] = {{&motion.m_MotionStartX, &start}, {&motion.m_MotionStopX, &stop}, {&motion.m_MotionX, &values}};
    const NodeBindingIndices none;
    for (const Pass& pass : passes)
    {
        for (int32_t i = length - 1; i >= 0; --i)
        {
            const int32_t node = chain[i];
            // An avatar node beyond the binding becomes -1 and then uses no value indices and an
            // identity fallback.
            const int32_t avatarNode = toAvatar[node] < static_cast<int32_t>(binding.m_NodeCount) ? toAvatar[node] : -1;
            const xform fallback = defaults && avatarNode >= 0 && static_cast<uint32_t>(avatarNode) < defaults->m_Count
                                       ? defaults->m_X.Get()[avatarNode]
                                       : xform::Identity();
            ax[node] = LayerNodeFromValues(*pass.values, avatarNode >= 0 ? binding.m_NodeValueMap[avatarNode] : none,
                                           fallback);
        }
        // Records the bone's global transform while the motion is still contained in its values;
        // the steps below need this old result in b.
        SkeletonPose::LocalToGlobal(skeleton, a, b);
        // Node 0 takes over the motion, and the globals are refreshed for the nodes above the bone
        // only. The bone's old global is then converted against its moved parent, which leaves
        // what the motion does not explain. With two nodes and plain offsets, a bone at 5 and a
        // motion of 3 give a new local offset of 2.
        ax[0] = *pass.motionX;
        if (avatar.m_RootMotionBoneIndex > 0 && r >= 2)
            SkeletonPose::LocalToGlobalChain(skeleton, a, b, r - 2, 0);
        SkeletonPose::GlobalToLocalChain(skeleton, b, a, r - 1, r - 1);
        // Put back to identity so that the next pass, or the next clip using this pose, does not
        // start with this pass's motion.
        ax[0] = xform::Identity();
        for (int32_t i = length - 1; i >= 0; --i)
        {
            const int32_t avatarNode = toAvatar[chain[i]];
            if (avatarNode >= 0 && avatarNode < static_cast<int32_t>(binding.m_NodeCount))
                LayerNodeToValues(*pass.values, binding.m_NodeValueMap[avatarNode], ax[chain[i]]);
        }
    }
}

// Samples the clips of one state into consecutive slots, starting at slotCount and advancing it,
// so calling it for the current state and then for the next one appends both. A leaf whose clip is
// out of range or has no memory is skipped without using a slot, and its weight is not shared out.
// Within a leaf the order matters: previous root, curves, values and mask, start and stop values,
// motion and pose, then the additive or loop correction.
void EvaluateStateLeaves(const AnimatorBindingConstant& binding, const AvatarInput& input, uint32_t layerIndex, bool additive,
                         bool isCurrentState, uint32_t& slotCount, AvatarWorkspace& workspace, float stateWeight,
                         ValueArray* outputValues, AnimationSetClipMemory& clipMemories)
{
    const ControllerConstant& controller = *binding.m_Controller;
    const LayerConstant& layer = *controller.Layer(layerIndex);
    if (layer.m_StateMachineIndex == LayerConstant::kNoStateMachine)
        return;
    ControllerWorkspace& cw = *workspace.m_ControllerWorkspace;
    const StateMachineOutput& out = *cw.m_StateMachineOutputs[layer.m_StateMachineIndex];
    const StateOutput& state = isCurrentState ? out.m_Current : out.m_Next;
    const uint32_t set = layer.m_StateMachineMotionSetIndex;
    if (!state.m_Leaves || set >= out.m_MotionSetCount)
        return;
    const MotionLeafList& leaves = state.m_Leaves[set];
    const ClipBindingSet& clipSet = *binding.m_ClipSet;
    const AvatarConstant& avatar = *binding.m_Avatar;
    const bool humanoid = IsHumanoid(avatar);
    ClipBlendingBuffers& buffers = *cw.m_ClipBuffers;
    // One curve buffer serves all leaves, so everything taken from it must be taken before the
    // next leaf is sampled.
    float* curves = clipMemories.m_Output ? clipMemories.m_Output->m_Values : nullptr;

    for (uint32_t i = 0; i < leaves.m_Count && slotCount < buffers.m_SlotCount; ++i)
    {
        const int32_t clipIndex = leaves.m_ClipIndex[i];
        if (clipIndex < 0 || static_cast<uint32_t>(clipIndex) >= clipSet.m_ClipCount)
            continue;
        const ClipValueMap& map = clipSet.m_Clips[clipIndex];
        if (!map.m_Clip || !clipMemories.m_Memories[clipIndex])
            continue;
        const ClipMuscleConstant& clip = *map.m_Clip;
        ClipMemory& memory = *clipMemories.m_Memories[clipIndex];
        // The slot number is fixed here, but slotCount moves only at the end of the body, after
        // the slot is complete.
        const uint32_t n = slotCount;
        MotionOutput* motion = buffers.m_Motions ? buffers.m_Motions[n] : nullptr;

        ClipInput clipInput;
        clipInput.m_Time = state.m_Time;
        clipInput.m_PreviousTime = state.m_PreviousTime;
        clipInput.m_TargetIndex = 0;
        clipInput.m_TargetTime = 1.0f;
        clipInput.m_Reverse = leaves.m_Reverse[i];
        clipInput.m_Mirror = leaves.m_Mirror[i];
        clipInput.m_CycleOffset = leaves.m_CycleOffset[i];
        // The previous references have to be in the motion slot before EvaluateHumanClip runs, as
        // it builds on them. The generic path needs no second step of sampling and does its whole
        // motion here.
        if (motion)
        {
            if (humanoid)
                EvaluateHumanPreviousRoot(clip, clipInput, *motion, memory);
            else
                EvaluateGenericClipMotion(clip, clipInput, *motion, memory);
        }

        // The first sample can go straight to the final output, which saves a copy when it turns
        // out to be the only one at full weight.
        ValueArray& target = outputValues && n == 0 ? *outputValues : *buffers.m_Values[n];
        float u = 0.0f, cycle = 0.0f;
        // The offsets of clip and leaf add up. Apart from the clip time this yields u, the
        // normalised position in the cycle, which the loop blend uses further down.
        const float clipTime = ClipTimeFromStateTime(clip.m_LoopTime, clipInput.m_Reverse, u, cycle, state.m_Time,
                                                     clip.m_StartTime, clip.m_StopTime,
                                                     clip.m_CycleOffset + clipInput.m_CycleOffset);
        KelvoEvaluateClip(*clip.m_Clip, clipTime, memory, curves);
        ClipValuesToValueArray(*binding.m_DefaultValues, curves, map, clipSet.m_ReferenceStride, target, *cw.m_ClipWriteMask);
        // The layer's first slot starts its write mask (EvaluateLayer clears it only when no
        // leaf takes slot 0).
        if (n == 0)
            ValueArrayMask::Copy(*cw.m_LayerWriteMask, *cw.m_ClipWriteMask);
        else
            ValueArrayMask::Or(*cw.m_LayerWriteMask, *cw.m_ClipWriteMask);
        const bool loopBlend = clip.m_LoopTime && clip.m_LoopBlend;
        // An additive clip needs its start as the reference to subtract, a looping blend needs
        // both ends. Other clips skip the copy, and the two arrays then hold leftovers.
        if (additive || loopBlend)
            CopyClipStartStopValues(clip, map, *cw.m_ClipWriteMask, *cw.m_ClipStartValues, *cw.m_ClipStopValues);

        if (motion)
        {
            if (humanoid)
            {
                // The range 0 to 5 covers MotionTargetRoot to MotionTargetRightHand, so an index
                // from outside cannot name a target that does not exist.
                clipInput.m_TargetIndex = std::clamp(input.m_TargetIndex, 0, 5);
                clipInput.m_TargetTime = input.m_TargetNormalizedTime;
                HumanPose& pose = *buffers.m_HumanPoses[n];
                EvaluateHumanClip(clip, clipInput, curves, *motion, pose, memory);
                if (additive && workspace.m_HumanPose)
                {
                    // The workspace pose serves as scratch for the clip's start pose, which is the
                    // reference the additive pose is measured from.
                    HumanPose& startPose = *workspace.m_HumanPose;
                    HumanPoseFromValueDeltas(clip, clip.m_ValueArrayDelta.data(), startPose);
                    if (clip.m_Mirror)
                        HumanPose::Mirror(startPose);
                    // The motion was split off from the body root, so it is multiplied back in
                    // before subtracting. The difference then covers the whole movement, and the
                    // slot's motion can be reset without losing it. Goals are set to identity, so
                    // an additive slot carries no goal offset.
                    pose.m_RootX = XformMul(motion->m_MotionX, pose.m_RootX);
                    HumanPose::Subtract(pose, pose, startPose);
                    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
                        pose.m_GoalArray[g].m_X = xform::Identity();
                    MotionOutput::Reset(*motion);
                }
            }
            else if (additive)
                MotionOutput::Reset(*motion);
            else
                EvaluateGenericRootMotion(binding, *motion, target, *cw.m_ClipStartValues, *cw.m_ClipStopValues,
                                          workspace);
            // A gravity curve is used only if this clip writes it; otherwise the clip's own
            // setting gives 1 or 0. This has to be read before the additive subtraction below,
            // which would turn the value into a difference.
            const int32_t gravity = clipSet.m_GravityWeightIndex;
            if (gravity != -1 && static_cast<uint32_t>(gravity) < target.m_FloatCount &&
                cw.m_ClipWriteMask->m_FloatValues.Get()[gravity])
                motion->m_GravityWeight = target.m_FloatValues.Get()[gravity];
            else
                motion->m_GravityWeight = clip.m_LoopBlendPositionY ? 1.0f : 0.0f;
        }

        if (additive)
            ValueArray::SubtractReference(*cw.m_ClipStartValues, target, *cw.m_ClipWriteMask);
        // Loop-pose blend: start minus stop spread over the cycle, so that the values meet at
        // the seam without a jump and do not drift from cycle to cycle.
        if (loopBlend)
            ValueArray::AddDelta(*cw.m_ClipStartValues, *cw.m_ClipStopValues, target, *cw.m_ClipWriteMask, u);

        // A leaf of 0.25 in a state fading at 0.6 weighs 0.15 in the layer.
        buffers.m_Weights[n] = leaves.m_Weight[i] * stateWeight;

        // Each layer fills at most m_SlotCount slots, so layers times slots is enough room for one
        // record per sampled clip.
        const uint32_t capacity = controller.LayerCount() * buffers.m_SlotCount;
        if (cw.m_EvaluatedClips && cw.m_EvaluatedClipCount < capacity)
        {
            float previousU = 0.0f, previousCycle = 0.0f;
            EvaluatedClipRecord& record = cw.m_EvaluatedClips[cw.m_EvaluatedClipCount++];
            record.m_ClipIndex = map.m_ClipIndex;
            record.m_LayerIndex = static_cast<int32_t>(layerIndex);
            record.m_Weight = buffers.m_Weights[n];
            record.m_PreviousTime = ClipTimeFromStateTime(clip.m_LoopTime, clipInput.m_Reverse, previousU, previousCycle,
                                                          state.m_PreviousTime, clip.m_StartTime, clip.m_StopTime,
                                                          clip.m_CycleOffset);
            record.m_Time = clipTime;
            record.m_Reverse = clipInput.m_Reverse;
        }
        slotCount = n + 1;
    }
}

// Evaluates one layer and returns its number of filled slots. Slots are filled by the current
// state, or by the stored blend of an interrupted transition, and then by the next state. The
// results are left in the workspace's layer values, motion, pose and write mask; if directOut is
// true, the values are in outputValues instead. EvaluateStateMachines must have run before, since
// its outputs say what to sample.
uint32_t EvaluateLayer(const AnimatorBindingConstant& binding, const AvatarInput& input, uint32_t layerIndex,
                       AvatarMemory& memory, AvatarWorkspace& workspace, ValueArray* outputValues,
                       AnimationSetClipMemory& clipMemories, bool& directOut)
{
    directOut = false;
    const ControllerConstant& controller = *binding.m_Controller;
    const LayerConstant& layer = *controller.Layer(layerIndex);
    ControllerWorkspace& cw = *workspace.m_ControllerWorkspace;
    ControllerMemory& cm = *memory.m_ControllerMemory;
    uint32_t n = 0;
    if (layer.m_StateMachineIndex == LayerConstant::kNoStateMachine)
    {
        // The mask is shared by the layers, so without this the previous layer's flags would look
        // like this layer's.
        ValueArrayMask::Fill(*cw.m_LayerWriteMask, false);
        return 0;
    }
    const StateMachineOutput& out = *cw.m_StateMachineOutputs[layer.m_StateMachineIndex];
    const StateMachineMemory& machine = *cm.StateMachine(layer.m_StateMachineIndex);
    BlendingState& blending = cm.Blending(layerIndex);
    ClipBlendingBuffers& buffers = *cw.m_ClipBuffers;
    const AvatarConstant& avatar = *binding.m_Avatar;
    const bool humanoid = IsHumanoid(avatar);
    const bool rootMotion = HasRootMotion(avatar);
    const bool additive = layer.IsAdditive();
    const uint32_t set = layer.m_StateMachineMotionSetIndex;
    // A state without clips for this motion set must not take part in the fade, and the two
    // weights below are chosen with this test.
    auto hasLeaves = [&](const StateOutput& state) {
        return state.m_Leaves && set < out.m_MotionSetCount && state.m_Leaves[set].m_Count > 0;
    };

    const bool interrupted = machine.m_InInterruptedTransition;
    if (interrupted && buffers.m_SlotCount > 0)
    {
        // The frozen pose takes slot 0: the next state's leaves add to a cleared mask.
        ValueArrayMask::Fill(*cw.m_LayerWriteMask, false);
        buffers.m_Weights[0] = 1.0f - out.m_TransitionWeight;
        // Copied into the slot rather than referenced, because the blend at the end may write to
        // this same stored array while reading its slots.
        ValueArray::Copy(*blending.m_DynamicValuesBlending, *buffers.m_Values[0]);
        if ((rootMotion || humanoid) && !blending.m_MotionBlending.IsNull())
            MotionOutput::CopyMasked(*buffers.m_Motions[0], *blending.m_MotionBlending, rootMotion, humanoid,
                                     layer.m_BodyMask);
        if (humanoid && !blending.m_HumanPoseBlending.IsNull())
            HumanPose::Copy(*buffers.m_HumanPoses[0], *blending.m_HumanPoseBlending, false);
        n = 1;
    }
    else
    {
        // At a transition weight of 0.3 the current state gets 0.7 and the next one 0.3. If the
        // next state has no clips the current one keeps 1, so the layer does not fade toward
        // defaults.
        const float weight = hasLeaves(out.m_Next) ? 1.0f - out.m_TransitionWeight : 1.0f;
        EvaluateStateLeaves(binding, input, layerIndex, additive, true, n, workspace, weight, outputValues,
                            clipMemories);
    }
    // The mirror case: with an empty current state the next one counts fully. The stored blend of
    // an interrupted transition counts as a source, so the fade applies there as well.
    const float nextWeight = hasLeaves(out.m_Current) || interrupted ? out.m_TransitionWeight : 1.0f;
    // A frozen pose in slot 0 must not be overwritten by the output shortcut. A next state
    // without leaves (none outside a transition) would add nothing.
    if (hasLeaves(out.m_Next))
        EvaluateStateLeaves(binding, input, layerIndex, additive, false, n, workspace, nextWeight,
                            interrupted ? nullptr : outputValues, clipMemories);
    if (n == 0)
        ValueArrayMask::Fill(*cw.m_LayerWriteMask, false);

    const bool inTransition = machine.m_InTransition;
    ValueArray* slotValues[64];
    for (uint32_t k = 0; k < n && k < 64; ++k)
        slotValues[k] = buffers.m_Values[k];
    // The output shortcut only holds slot 0 when it was sampled straight into the output.
    ValueArray* shortcut = !interrupted ? outputValues : nullptr;
    // The stored blend is refreshed only during a transition, so that an interruption has the last
    // mixed pose to continue from.
    directOut = BlendValueArrays(*binding.m_DefaultValues, *cw.m_LayerWriteMask, slotValues, buffers.m_Weights, n,
                                 *cw.m_LayerValues, inTransition ? blending.m_DynamicValuesBlending.Get() : nullptr,
                                 inTransition ? blending.m_DynamicValuesBlendingMask.Get() : nullptr, shortcut,
                                 additive);
    if (rootMotion || humanoid)
        BlendMotionOutputs(buffers.m_Motions, buffers.m_Weights, n, *cw.m_LayerMotion,
                           inTransition ? blending.m_MotionBlending.Get() : nullptr, rootMotion, humanoid,
                           layer.m_BodyMask);
    if (humanoid)
    {
        BlendHumanPoses(buffers.m_HumanPoses, buffers.m_Weights, n, *cw.m_LayerHumanPose,
                        inTransition ? blending.m_HumanPoseBlending.Get() : nullptr);
        // Speeds divide by the time step, so a frame without elapsed time leaves them at the 0 set
        // by EvaluateController.
        if (input.m_DeltaTime != 0.0f)
        {
            if (n == 0)
                return 0;
            const float dt = input.m_DeltaTime;
            // Looks at each slot on its own and ignores the weights, so the speeds are those of
            // the fastest foot among the sampled clips, not of the blended pose.
            for (uint32_t k = 0; k < n; ++k)
            {
                const MotionOutput& m = *buffers.m_Motions[k];
                const HumanPose& p = *buffers.m_HumanPoses[k];
                // The goal is relative to the current root and the stored foot to the previous
                // one. Multiplying by m_DX brings the goal into the previous root's frame, which
                // makes the two comparable.
                LayerFootSpeed(m.m_PrevLeftFootX, XformMul(m.m_DX, p.m_GoalArray[0].m_X), dt,
                               workspace.m_LeftFootSpeedT, workspace.m_LeftFootSpeedQ);
                LayerFootSpeed(m.m_PrevRightFootX, XformMul(m.m_DX, p.m_GoalArray[1].m_X), dt,
                               workspace.m_RightFootSpeedT, workspace.m_RightFootSpeedQ);
            }
        }
    }
    return n;
}

// Writes animated float outputs back into the controller's parameters, the same values
// EvaluateStateMachines reads as input. parameterMap gives the output float for each parameter,
// and negative entries leave the parameter alone.
void KelvoCopyAnimatedParameters(const ValueArrayConstant&, const ValueArray& output,
                                 const ValueArrayConstant& parameterConstant, ValueArray& parameters,
                                 const int32_t* parameterMap, uint32_t parameterCount)
{
    const uint32_t count = std::min(parameterCount, parameterConstant.m_ValueArray.size());
    for (uint32_t p = 0; p < count && parameterMap; ++p)
    {
        const int32_t k = parameterMap[p];
        const ValueConstant& parameter = parameterConstant.m_ValueArray[p];
        // Both indices are bounded by their own array, and other parameter types are skipped
        // because only m_FloatValues is written.
        if (k < 0 || static_cast<uint32_t>(k) >= output.m_FloatCount || parameter.m_Type != ValueTypeFloat ||
            parameter.m_Index >= parameters.m_FloatCount)
            continue;
        parameters.m_FloatValues.Get()[parameter.m_Index] = output.m_FloatValues.Get()[k];
    }
}

// Lays one layer's motion over the motion collected so far. Layer 0 replaces the target whole,
// without regard to weight and mask, so it must come first; later layers override or add only the
// parts their flags allow.
void BlendMotionOutputLayer(const MotionOutput& source, uint32_t layerIndex, bool additive, MotionOutput& target,
                            bool layerRootFlag, bool isHumanoid, const HumanPoseMask& bodyMask, float weight)
{
    if (layerIndex == 0)
    {
        target = source;
        return;
    }
    // The negated comparison also stops a NaN weight from reaching the output.
    if (!(weight > 0.0f))
        return;
    if (!additive)
    {
        MotionOutput::OverrideLayer(target, source, layerRootFlag, isHumanoid, bodyMask, weight);
        return;
    }
    // There are two ways to affect the root: the flag computed for generic bindings, and the root
    // bit of a humanoid body mask. Either one admits the delta motion, but the motion transforms
    // below depend on the flag alone.
    const bool root = isHumanoid && bodyMask.Test(HumanPoseMask::kRootBit);
    if (layerRootFlag || root)
    {
        LayerAddWeighted(target.m_DX, source.m_DX, weight);
        // Adds up without a clamp: a target of 1 plus a source of 0.5 at weight 0.4 gives 1.2.
        target.m_GravityWeight += source.m_GravityWeight * weight;
    }
    if (layerRootFlag)
    {
        LayerAddWeighted(target.m_MotionX, source.m_MotionX, weight);
        LayerAddWeighted(target.m_MotionStartX, source.m_MotionStartX, weight);
        LayerAddWeighted(target.m_MotionStopX, source.m_MotionStopX, weight);
    }
    if (isHumanoid)
    {
        // The previous root and feet go together, as the feet are stored relative to that root.
        if (HumanPoseMask::HasLegs(bodyMask))
        {
            LayerAddWeighted(target.m_PrevRootX, source.m_PrevRootX, weight);
            LayerAddWeighted(target.m_PrevLeftFootX, source.m_PrevLeftFootX, weight);
            LayerAddWeighted(target.m_PrevRightFootX, source.m_PrevRightFootX, weight);
        }
        if (root)
            LayerAddWeighted(target.m_TargetX, source.m_TargetX, weight);
    }
}

// Maintains two poses at once. humanPose receives each layer, while rootLayersPose follows only
// the layers whose mask includes the root, apart from layer 0, which starts both.
void BlendHumanPoseLayer(const Human& human, const HumanPose& source, const HumanPoseMask& bodyMask,
                         uint32_t layerIndex, bool additive, HumanPose& humanPose, HumanPose& rootLayersPose,
                         float weight)
{
    HumanPoseMask mask = bodyMask;
    if (layerIndex == 0)
    {
        HumanPose::CopyMasked(rootLayersPose, source, mask);
        HumanPose::CopyMasked(humanPose, source, mask);
        return;
    }
    if (!(weight > 0.0f))
        return;
    // Hands the human lacks are removed from a local copy of the mask, so blending does not touch
    // them and the layer's own mask stays as it was.
    if (!human.m_HasLeftHand)
        mask.Set(HumanPoseMask::kLeftHandBit, false);
    if (!human.m_HasRightHand)
        mask.Set(HumanPoseMask::kRightHandBit, false);
    const bool root = mask.Test(HumanPoseMask::kRootBit);
    if (additive)
    {
        HumanPose::AddLayer(humanPose, source, mask, weight);
        if (root)
            HumanPose::AddLayer(rootLayersPose, source, mask, weight);
    }
    else
    {
        HumanPose::BlendLayer(humanPose, source, mask, weight);
        if (root)
            HumanPose::BlendLayer(rootLayersPose, source, mask, weight);
    }
}

// Combines the layers into the frame's values, motion and pose, then handles foot pivoting and the
// resulting avatar transform for humanoids. m_OutputWriteMask marks the values that no layer has
// written yet; layers clear flags in it, and what is left at the end is filled with defaults. The
// state machines must already be evaluated for this frame.
void EvaluateController(const AnimatorBindingConstant& binding, const AvatarInput& input, AvatarOutput& output,
                        AvatarMemory& memory, AvatarWorkspace& workspace, AnimationSetClipMemory& clipMemories)
{
    const AvatarConstant& avatar = *binding.m_Avatar;
    const bool humanoid = IsHumanoid(avatar);
    const bool rootMotion = HasRootMotion(avatar);
    ControllerWorkspace* cw = workspace.m_ControllerWorkspace;
    ControllerMemory* cm = memory.m_ControllerMemory.Get();
    // The output mask starts all set (nothing written); a first layer written straight into
    // the output replaces it whole, so it is filled only when something else reads it first.
    // The layers only clear its flags: once none is left, no default needs copying.
    bool outputMaskFilled = false;
    bool anyUnwritten = true;
    auto fillOutputMask = [&] {
        if (!outputMaskFilled)
            ValueArrayMask::Fill(*cw->m_OutputWriteMask, true);
        outputMaskFilled = true;
    };
    if (cw)
        cw->m_EvaluatedClipCount = 0;
    if ((rootMotion || humanoid) && output.m_Motion)
        MotionOutput::Reset(*output.m_Motion);
    // LayerFootSpeed only ever raises these numbers, so without the reset a single fast frame
    // would persist.
    if (humanoid)
        workspace.m_LeftFootSpeedT = workspace.m_LeftFootSpeedQ = workspace.m_RightFootSpeedT =
            workspace.m_RightFootSpeedQ = 0.0f;

    if (binding.m_Controller && cm && cw && cm->m_StateMachineCount > 0 && output.m_Values)
    {
        const ControllerConstant& controller = *binding.m_Controller;
        const ClipBindingSet& clipSet = *binding.m_ClipSet;
        for (uint32_t i = 0; i < controller.LayerCount(); ++i)
        {
            const LayerConstant& layer = *controller.Layer(i);
            if (layer.m_StateMachineIndex == LayerConstant::kNoStateMachine)
                continue;
            const StateMachineMemory& machine = *cm->StateMachine(layer.m_StateMachineIndex);
            // The first layer is always full. Others multiply their own weight by the automatic
            // weight of the motion set they play, so 0.5 and 0.8 give 0.4.
            const float w = i == 0 ? 1.0f
                                   : cm->m_LayerWeights.Get()[i] *
                                         machine.m_MotionSetAutoWeightArray.Get()[layer.m_StateMachineMotionSetIndex];
            bool direct = false;
            const uint32_t n = EvaluateLayer(binding, input, i, memory, workspace, i == 0 ? output.m_Values : nullptr,
                                             clipMemories, direct);
            // Narrows what the layer may write to its skeleton mask. A mask that admits everything
            // is skipped, since combining with it would change nothing.
            const bool everyValue = clipSet.m_LayerMaskAll && i < clipSet.m_LayerCount && clipSet.m_LayerMaskAll[i];
            if (clipSet.m_LayerMasks && i < clipSet.m_LayerCount && clipSet.m_LayerMasks[i] && !everyValue)
                ValueArrayMask::And(*cw->m_LayerWriteMask, *clipSet.m_LayerMasks[i]);
            const bool additive = layer.IsAdditive();
            if (direct)
            {
                // Values sampled into the output but then masked off become unwritten again by
                // this inversion, so the default copy at the end replaces them.
                anyUnwritten = ValueArrayMask::CopyInverted(*cw->m_OutputWriteMask, *cw->m_LayerWriteMask);
                outputMaskFilled = true;
            }
            else
            {
                fillOutputMask();
                ValueArray::BlendLayer(*binding.m_DefaultValues, *cw->m_LayerValues, *cw->m_LayerWriteMask, additive,
                                       *output.m_Values, *cw->m_OutputWriteMask, w);
            }
            if ((rootMotion || humanoid) && output.m_Motion && !cw->m_LayerMotion.IsNull())
            {
                // A first layer without slots has no blended motion to copy, so the output is
                // reset instead; the pose below is treated the same way.
                if (n == 0 && i == 0)
                    MotionOutput::Reset(*output.m_Motion);
                else
                    BlendMotionOutputLayer(*cw->m_LayerMotion, i, additive, *output.m_Motion,
                                           rootMotion && binding.m_LayerRootFlags ? binding.m_LayerRootFlags[i] : false,
                                           humanoid, layer.m_BodyMask, w);
            }
            if (humanoid && output.m_HumanPose && output.m_RootLayersPose && !cw->m_LayerHumanPose.IsNull())
            {
                if (n == 0 && i == 0)
                {
                    output.m_HumanPose->Reset();
                    output.m_RootLayersPose->Reset();
                }
                else
                    BlendHumanPoseLayer(*avatar.m_Human, *cw->m_LayerHumanPose, layer.m_BodyMask, i, additive,
                                        *output.m_HumanPose, *output.m_RootLayersPose, w);
            }
        }
        // Covers the case where no layer ran: the mask is then all set, and the whole output
        // becomes defaults.
        fillOutputMask();
        if (anyUnwritten)
            ValueArray::CopyMasked(*binding.m_DefaultValues, *output.m_Values, *cw->m_OutputWriteMask);
        // Comes after the defaults are filled in, so that each output value read here is defined.
        if (!cm->m_Values.IsNull() && !controller.m_Values.IsNull())
            KelvoCopyAnimatedParameters(*binding.m_ValueConstant, *output.m_Values, *controller.m_Values,
                                        *cm->m_Values, clipSet.m_ParameterMap, clipSet.m_ParameterCount);
    }

    if (!humanoid || !output.m_Motion || !output.m_HumanPose)
        return;
    MotionOutput& m = *output.m_Motion;
    const HumanPose& p = *output.m_HumanPose;
    // Holds the pivot point between the feet in place. The pivot stored last frame is compared
    // with the same weighted point between the previous feet of the blended motion, and the
    // horizontal difference is added to the root's step. The first evaluation has no stored pivot
    // to compare with.
    if (!memory.m_FirstEval)
    {
        const float4 left = m.m_PrevLeftFootX.t, right = m.m_PrevRightFootX.t;
        // This must still be last frame's weight, the one m_Pivot was computed with; the new
        // weight is stored only after the correction.
        const float k = memory.m_PivotWeight;
        float4 d = {memory.m_Pivot.x - (left.x + (right.x - left.x) * k), 0.0f,
                    memory.m_Pivot.z - (left.z + (right.z - left.z) * k), 0.0f};
        // Scales the correction, so 0 turns pivoting off and 1 applies it in full.
        const float active = input.m_FeetPivotActive;
        d = {d.x * active * m.m_DX.s.x, 0.0f, d.z * active * m.m_DX.s.z, 0.0f};
        const float4 turned = QuatRotate(m.m_DX.q, d);
        m.m_DX.t = {m.m_DX.t.x + turned.x, m.m_DX.t.y + turned.y, m.m_DX.t.z + turned.z, m.m_DX.t.w};
    }
    const float l = workspace.m_LeftFootSpeedT, r = workspace.m_RightFootSpeedT;
    // Simplifies to (l + 0.25) / (l + r + 0.5), where 0 is the left foot and 1 the right. Two
    // resting feet give 0.5. With l at 0 and r at 2 it is 0.1, so the pivot leans to the slower
    // foot. The constants keep the divisor above 0.
    memory.m_PivotWeight = std::clamp(((2.0f * l + 0.5f) * 0.5f) / (l + 0.5f + r), 0.0f, 1.0f);
    const float4 g0 = p.m_GoalArray[0].m_X.t, g1 = p.m_GoalArray[1].m_X.t;
    const float pw = memory.m_PivotWeight;
    // Stored with its height, although the correction next frame uses x and z only.
    memory.m_Pivot = {g0.x + (g1.x - g0.x) * pw, g0.y + (g1.y - g0.y) * pw, g0.z + (g1.z - g0.z) * pw, 0.0f};

    // Predicts the transform after this frame's motion in the workspace while memory keeps the old
    // one; ApplyRootMotion makes the same step permanent. Humanoid motion is in units of the
    // human's scale: a step of 0.1 at human scale 0.9 and avatar scale 2 becomes 0.18.
    const float scale = avatar.m_Human->m_Scale;
    const xform& x = memory.m_AvatarX;
    const float4 step = {m.m_DX.t.x * scale * x.s.x, m.m_DX.t.y * scale * x.s.y, m.m_DX.t.z * scale * x.s.z, 0};
    const float4 moved = QuatRotate(x.q, step);
    workspace.m_AvatarX.t = {x.t.x + moved.x, x.t.y + moved.y, x.t.z + moved.z, x.t.w};
    workspace.m_AvatarX.q = Normalize(QuatMul(x.q, m.m_DX.q));
    workspace.m_AvatarX.s = {x.s.x * m.m_DX.s.x, x.s.y * m.m_DX.s.y, x.s.z * m.m_DX.s.z, x.s.w * m.m_DX.s.w};
}

// Commits the frame's delta motion to the stored avatar transform. It reads the m_DX that
// EvaluateController left in the output, pivot correction included, and accumulates, so it should
// run once per evaluated frame.
void ApplyRootMotion(const AvatarConstant& avatar, const AvatarInput&, const AvatarOutput& output, AvatarMemory& memory,
                     AvatarWorkspace&)
{
    const bool humanoid = IsHumanoid(avatar);
    if ((!humanoid && !HasRootMotion(avatar)) || !output.m_Motion)
        return;
    const xform& dx = output.m_Motion->m_DX;
    // Only humanoid motion is normalised by the human's scale; generic motion is already in the
    // avatar's units.
    const float k = humanoid ? avatar.m_Human->m_Scale : 1.0f;
    xform& x = memory.m_AvatarX;
    // The step uses the old scale and rotation, so the position has to be updated before x.q and
    // x.s change.
    const float4 step = {dx.t.x * k * x.s.x, dx.t.y * k * x.s.y, dx.t.z * k * x.s.z, 0};
    const float4 moved = QuatRotate(x.q, step);
    x.t = {x.t.x + moved.x, x.t.y + moved.y, x.t.z + moved.z, x.t.w};
    // Normalised each time because rounding errors would otherwise build up over many frames of
    // multiplication.
    x.q = Normalize(QuatMul(x.q, dx.q));
    x.s = {dx.s.x * x.s.x, dx.s.y * x.s.y, dx.s.z * x.s.z, dx.s.w * x.s.w};
}
} // namespace Kelvo
