// Sampling of the legacy Animation component: clip curves bound to transforms, material
// values and registered properties, the enabled states blended by layer and weight, and the
// additive states applied on top.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveKeys.h"
#include "Runtime/Animation/AnimationInternal.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Transform.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace AnimationUnit
{
// Turns the curves of a component's clips into written values on transforms, materials and other
// objects. Sample enters SampleInternal only when some enabled state has weight; that rebinds or
// sorts if the dirty mask asks, picks one of two blending routines, then applies the additive
// states and announces the moved transforms. RebuildBoundCurves gives each distinct curve key one
// index, and m_BoundCurves and every state's slots are addressed by that same index, so they have
// to be rebuilt together. Weighted states overwrite a target while additive ones start from its
// current value, which is why the additive pass must come second.
constexpr int kRendererClassId = 25;
constexpr int kMaterialClassId = 21;
// Change-mask bit of transforms that animation moves inside the physics step: bodies on them
// are moved there rather than placed.
constexpr int kTransformAnimatedByPhysics = 0x10;

// Blend weights by layer: a higher layer takes as much of the total as its summed weight and
// lower layers share what is left; the result sums to 1 (or is all 0).
void ComputeLayerWeights(const AnimationState* const* states, float* weights, size_t count)
{
    // The share of the total still free for the layers not yet visited. The walk groups neighbours
    // only, so entries of one layer have to be adjacent and higher layers have to come first.
    float remaining = 1.0f;
    float total = 0.0f;
    size_t i = 0;
    while (i < count)
    {
        size_t end = i;
        float sum = 0.0f;
        while (end < count && states[end]->GetLayer() == states[i]->GetLayer())
            sum += weights[end++];
        // Dividing by at least 1 scales an overfull layer down but leaves a partly filled one as
        // it is. Weight 0.25 on the upper layer and 1 and 1 on the lower: the first keeps 0.25,
        // 0.75 remains, and the other two get 0.75 / 2 = 0.375 each.
        const float factor = remaining / std::max(sum, 1.0f);
        remaining = remaining - remaining * sum;
        // A layer summing to more than 1 drives the rest negative, as 1 - 1 * 1.5 = -0.5, and
        // lower layers then get nothing. The negated test also turns NaN into 0.
        if (!(remaining > 0.0f))
            remaining = 0.0f;
        for (size_t k = i; k < end; ++k)
        {
            weights[k] *= factor;
            total += weights[k];
        }
        i = end;
    }
    // Scales what was handed out up to a full 1, so a lone state of weight 0.3 ends at 1 and shows
    // its whole pose. A total at or below the threshold gives zeros instead of a division by
    // almost nothing.
    for (size_t k = 0; k < count; ++k)
        weights[k] = total > kWeightThreshold ? weights[k] / total : 0.0f;
}

// Adds q, scaled by w, to a running sum. q and -q are the same rotation, so q is first flipped to
// the sum's side; otherwise two nearly equal rotations of opposite sign would cancel. The result
// is not of unit length and the caller has to normalize it.
Quaternionf Accumulate(const Quaternionf& sum, const Quaternionf& q, float w)
{
    const Quaternionf signed_ = Dot(sum, q) < 0.0f ? q * -1.0f : q;
    return Quaternionf(sum.x + signed_.x * w, sum.y + signed_.y * w, sum.z + signed_.z * w, sum.w + signed_.w * w);
}

// Contributions can cancel out or all be zero; such a sum has no direction to normalize, so it
// becomes the identity rather than a division by zero.
Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(Dot(q, q));
    return length < 1e-5f ? Quaternionf::Identity() : q * (1.0f / length);
}
} // namespace AnimationUnit

using namespace AnimationUnit;

// Material values a clip names on class 21: "[slot].name", "name.x"/".r"..., "name_ST.sx".
// False when the text names no material value.
bool ParseLegacyMaterialAttribute(const std::string& attribute, int& slot, std::string& name, int& kind,
                                  int& component)
{
    std::string rest = attribute;
    slot = 0;
    if (!attribute.empty() && attribute[0] == '[')
    {
        // The slot is the number after the bracket: "[2]._Color.r" gives slot 2 and leaves
        // "_Color.r" to parse. atoi stops at the closing bracket and yields 0 for text that is no
        // number. A bracket without any dot after it is refused.
        const size_t dot = attribute.find('.');
        if (dot == std::string::npos)
            return false;
        slot = std::atoi(attribute.substr(1, dot - 1).c_str());
        rest = attribute.substr(dot + 1);
    }
    const size_t dot = rest.find('.');
    if (dot == std::string::npos)
    {
        // With no dot left the whole text is the property name of a plain float, and the component
        // has no meaning.
        name = rest;
        kind = 11;
        component = 0;
        return true;
    }
    // The name and kind are written before the suffix has been accepted, so the outputs may be
    // used only when the result is true.
    name = rest.substr(0, dot);
    const std::string suffix = rest.substr(dot + 1);
    const char first = suffix.empty() ? '\0' : suffix[0];
    const char last = attribute.back();
    kind = 12;
    switch (first)
    {
    case 'x':
        component = 0;
        return true;
    case 'y':
    case 'g':
        component = 1;
        return true;
    case 'z':
    case 'b':
        component = 2;
        return true;
    case 'w':
    case 'a':
        component = 3;
        return true;
    // Other letters are judged by the first character alone, but 'r' counts only when it is the
    // entire suffix: ".r" is accepted and ".rx" is not.
    case 'r':
        component = 0;
        return suffix.size() == 1;
    // Texture scale and offset share one four-part value: scale takes components 0 and 1, offset 2
    // and 3. "_MainTex_ST.sy" gives component 1 and "_MainTex_ST.ox" gives component 2; the axis
    // is read from the last character.
    case 's':
        kind = 13;
        component = last == 'x' ? 0 : 1;
        return true;
    case 'o':
        kind = 13;
        component = last == 'x' ? 2 : 3;
        return true;
    default:
        return false;
    }
}

// Mixes the hashes of path and attribute only. Keys that differ just in class or script get the
// same value, so a match has to be confirmed by comparing whole keys.
uint32_t LegacyCurveKeyHash(const char* path, const char* attribute)
{
    auto elf = [](const char* text) {
        uint32_t h = 0;
        for (const char* c = text; *c != '\0'; ++c)
        {
            // Bytes are taken sign-extended, as the stored hashes were made.
            h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
            // The top four bits are folded into bits 4 to 7 and then cleared. That keeps h below
            // 2^28, so the next shift by four loses nothing.
            const uint32_t g = h & 0xF0000000u;
            if (g != 0)
                h ^= g >> 24;
            h &= ~g;
        }
        return h;
    };
    const uint32_t hash = elf(path) ^ 4u ^ elf(attribute);
    // Results 0 and 1 are both moved to 2, so a caller never receives either of them.
    return hash < 2 ? 2 : hash;
}

// Resolves each key to its target below root. boundCurves[k] always belongs to keys[k]: a key
// whose target isn't found keeps its default record instead of being dropped, because callers
// address curves by key index. Returns which of rotation, position and scale were bound, and
// nothing is bound without a root.
int Animation::BindCurves(const std::vector<LegacyCurveKey>& keys, Transform* root,
                          std::vector<LegacyBoundCurve>& boundCurves, std::vector<Transform*>& animatedTransforms)
{
    boundCurves.assign(keys.size(), LegacyBoundCurve());
    animatedTransforms.clear();
    int kinds = 0;
    if (root == nullptr)
        return kinds;
    AnimationBindingRegistry& registry = AnimationBindingRegistry::Get();
    std::unordered_set<Transform*> animated;
    for (size_t k = 0; k < keys.size(); ++k)
    {
        const LegacyCurveKey& key = keys[k];
        LegacyBoundCurve& bound = boundCurves[k];
        Transform* target = key.path.empty() ? root : root->FindByPath(key.path.c_str());
        if (target == nullptr)
            continue;
        int slot = 0, kind = 0, component = 0;
        std::string property;
        if (key.classID == Transform::kClassId &&
            (key.attribute == "m_LocalRotation" || key.attribute == "m_LocalPosition" ||
             key.attribute == "m_LocalScale"))
        {
            bound.bound.targetObject = target;
            bound.targetID = target->GetInstanceID();
            if (key.attribute == "m_LocalRotation")
            {
                bound.rotation = true;
                bound.bound.targetType = kBindLocalRotation;
                kinds |= kBoundRotation;
            }
            else
            {
                bound.vectorKind = key.attribute == "m_LocalPosition" ? kBindLocalPosition : kBindLocalScale;
                bound.bound.targetType = bound.vectorKind;
                kinds |= bound.vectorKind == kBindLocalPosition ? kBoundPosition : kBoundScale;
            }
            // A set, because a transform often has rotation, position and scale curves and must
            // still count once.
            animated.insert(target);
        }
        else if (key.classID == kMaterialClassId)
        {
            // Material values go to the first renderer's own material of the slot.
            GameObject* holder = target->GetGameObject();
            Renderer* renderer =
                holder != nullptr ? dynamic_cast<Renderer*>(holder->FindComponentDerived(kRendererClassId)) : nullptr;
            // A missing renderer or an attribute that doesn't parse leaves the record at its
            // default, so the half-filled parse outputs are never copied.
            if (renderer != nullptr && ParseLegacyMaterialAttribute(key.attribute, slot, property, kind, component))
            {
                bound.materialKind = kind;
                bound.materialSlot = slot;
                bound.materialProperty = FastPropertyName(property.c_str()).index;
                bound.materialComponent = component;
                bound.bound.targetObject = renderer;
                bound.bound.targetType = kBindRendererMaterialProperty;
                bound.targetID = renderer->GetInstanceID();
            }
        }
        else
        {
            GenericBinding generic;
            generic.path = key.path.empty() ? 0 : AnimationAttributeHash(key.path);
            generic.script = key.script;
            generic.classID = static_cast<uint16_t>(key.classID);
            // Properties a component module animates first, then the built-in kinds.
            if (!registry.ParseCustomAttribute(key.classID, key.attribute, false, generic))
                generic.attribute = AnimationAttributeHash(key.attribute);
            // The root's own activity stays unbound: switching off its object mid-pass would
            // clear the very curves being written.
            registry.BindFloat(generic, *target, bound.bound);
            if (bound.bound.targetObject != nullptr)
            {
                bound.targetID = bound.bound.targetObject->GetInstanceID();
                // Transform properties bound through the registry count as animated too, but add
                // no bit to the returned kinds.
                if (key.classID == Transform::kClassId)
                    animated.insert(target);
            }
        }
    }
    // Change handling starts at the topmost animated transforms: what lies below them hears it
    // through them.
    std::vector<Transform*> pending{root};
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        if (animated.count(transform) != 0)
        {
            // The walk doesn't go below an animated transform. If "Hips" and "Hips/Spine" are both
            // animated, only "Hips" is listed.
            animatedTransforms.push_back(transform);
            continue;
        }
        // Children are pushed last to first so that they come off the stack in their own order,
        // and each branch is finished before the next sibling is visited.
        for (int i = transform->GetChildCount(); i-- > 0;)
            if (Transform* child = transform->GetChild(i))
                pending.push_back(child);
    }
    return kinds;
}

void Animation::RebuildBoundCurves()
{
    m_BoundCurves.clear();
    m_AnimatedTransforms.clear();
    m_AnimatedTransformKinds = 0;
    // The new bound curves have no state masks yet. With the active count at zero, the next pass
    // in SampleInternal that finds a candidate sees a difference and fills the masks in.
    m_ActiveCount = 0;
    m_DirtyMask &= ~kDirtyRebind;
    GameObject* gameObject = GetGameObject();
    Transform* root = gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    // Identical curves of all clips share one bound curve: keys by hash, then compared whole.
    using Key = LegacyCurveKey;
    std::vector<Key> keys;
    std::unordered_multimap<uint32_t, int> lookup;
    auto indexOf = [&keys, &lookup](const Key& key) {
        auto [first, last] = lookup.equal_range(LegacyCurveKeyHash(key.path.c_str(), key.attribute.c_str()));
        for (auto it = first; it != last; ++it)
        {
            const Key& k = keys[size_t(it->second)];
            // The multimap may hold several keys under one hash, so all four fields decide; the
            // integers go first because they are cheaper to compare than the strings.
            if (k.classID == key.classID && k.script == key.script && k.path == key.path && k.attribute == key.attribute)
                return it->second;
        }
        return -1;
    };
    auto bind = [&](const Key& key) {
        // The first clip that names a curve fixes its index; a later clip with the same key reuses
        // it, which is what lets their values blend on one target.
        if (indexOf(key) >= 0)
            return;
        lookup.emplace(LegacyCurveKeyHash(key.path.c_str(), key.attribute.c_str()), static_cast<int>(keys.size()));
        keys.push_back(key);
    };
    // Keys in state order (rotations, positions, scales, then float curves), then each
    // state's slots.
    for (AnimationState* state : m_States)
    {
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr)
            continue;
        // The loop that fills the slots builds these keys again, and finds the index only if both
        // places use the same class, attribute and script.
        for (const QuaternionCurve& c : clip->GetRotationCurves())
            bind(Key{c.path, 4, "m_LocalRotation", 0});
        for (const Vector3Curve& c : clip->GetPositionCurves())
            bind(Key{c.path, 4, "m_LocalPosition", 0});
        for (const Vector3Curve& c : clip->GetScaleCurves())
            bind(Key{c.path, 4, "m_LocalScale", 0});
        for (const FloatCurve& c : clip->GetFloatCurves())
            bind(Key{c.path, c.classID, c.attribute, c.script});
    }
    std::vector<Transform*> animated;
    m_AnimatedTransformKinds = BindCurves(keys, root, m_BoundCurves, animated);
    for (Transform* transform : animated)
        m_AnimatedTransforms.push_back(transform->GetInstanceID());
    // Needs a second pass: the slot count is known only once the keys of all clips are collected,
    // and the mixing test needs targets that BindCurves has resolved.
    for (AnimationState* state : m_States)
    {
        std::vector<AnimationState::CurveSlot>& slots = state->GetCurveSlots();
        // Done before the clip test, so a state without a clip also has one empty slot per curve
        // and can be indexed like the others.
        slots.assign(m_BoundCurves.size(), AnimationState::CurveSlot());
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr)
            continue;
        // Transforms outside a state's mixing transforms stay with the other states.
        auto admits = [this, state](int index) {
            const LegacyBoundCurve& bound = m_BoundCurves[size_t(index)];
            // A target that isn't a transform, or a curve left unbound, gives null here and passes
            // the mixing test.
            Transform* transform = dynamic_cast<Transform*>(bound.bound.targetObject);
            return transform == nullptr || state->ShouldMixTransform(*transform);
        };
        // Curves with fewer than two keys are bound but drive nothing.
        for (const QuaternionCurve& c : clip->GetRotationCurves())
        {
            const int index = indexOf(Key{c.path, 4, "m_LocalRotation", 0});
            // The index can't be -1, since the first loop registered this very key. The slot keeps
            // a pointer into the clip's own curve, so a clip whose curves change has to cause a
            // rebind before the next evaluation.
            if (c.curve.keys.size() > 1 && admits(index))
                slots[size_t(index)].rotationCurve = &c.curve;
        }
        for (const Vector3Curve& c : clip->GetPositionCurves())
        {
            const int index = indexOf(Key{c.path, 4, "m_LocalPosition", 0});
            if (c.curve.keys.size() > 1 && admits(index))
                slots[size_t(index)].vectorCurve = &c.curve;
        }
        for (const Vector3Curve& c : clip->GetScaleCurves())
        {
            const int index = indexOf(Key{c.path, 4, "m_LocalScale", 0});
            // Position and scale use the same slot member without clashing, because their
            // attributes differ and so give them separate indices.
            if (c.curve.keys.size() > 1 && admits(index))
                slots[size_t(index)].vectorCurve = &c.curve;
        }
        // Float curves are taken without the mixing test, so mixing transforms restrict only
        // rotation, position and scale.
        for (const FloatCurve& c : clip->GetFloatCurves())
            if (c.curve.GetKeyCount() > 1)
                slots[size_t(indexOf(Key{c.path, c.classID, c.attribute, c.script}))].floatCurve = &c.curve;
    }
}

namespace
{
// Expects a curve with a material kind, which BindCurves sets only together with a renderer as
// target; the cast depends on that. The slot number comes from clip text and is checked against
// the renderer at each write.
bool WriteMaterialValue(const Animation::LegacyBoundCurve& curve, float value)
{
    Renderer* renderer = static_cast<Renderer*>(curve.bound.targetObject);
    if (curve.materialSlot < 0 || curve.materialSlot >= renderer->GetMaterialCount())
        return false;
    Material* material = renderer->GetMaterialInstance(curve.materialSlot);
    if (material == nullptr)
        return false;
    // The kinds are those set by ParseLegacyMaterialAttribute: 11 a plain float, 12 one colour
    // component, and otherwise a part of the texture scale and offset.
    if (curve.materialKind == 11)
        material->SetFloat(curve.materialProperty, value);
    else if (curve.materialKind == 12)
        material->SetColorComponent(curve.materialProperty, curve.materialComponent, value);
    else
        material->SetTextureScaleOffsetComponent(curve.materialProperty, curve.materialComponent, value);
    return true;
}
} // namespace

// Writes one blended number and tells whether the curve was of a kind handled here. Material
// curves branch off first because they carry a target type as well and would pass the next test;
// rotation and vector curves are refused.
bool Animation::SetFloatValue(const LegacyBoundCurve& curve, float value)
{
    if (curve.materialKind != 0)
        return WriteMaterialValue(curve, value);
    if (curve.bound.targetType == kUnbound || curve.rotation || curve.vectorKind != kUnbound)
        return false;
    // The bound record answers whether the value changed; every handled write counts here.
    curve.bound.SetFloatValue(value);
    return true;
}

// Sums the states' values for curve c by weight and writes the result to its target. Each state
// passed in must have a curve of the matching kind in slot c, as the pointers are followed
// unchecked; both callers pick states through Drives() for this reason.
void Animation::WriteBlendedCurve(size_t c, const AnimationState* const* states, const float* weights, size_t count,
                                  Object*& pendingNotify)
{
    LegacyBoundCurve& curve = m_BoundCurves[c];
    if (curve.rotation)
    {
        Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
        for (size_t k = 0; k < count; ++k)
            sum = Accumulate(sum,
                             EvaluateCachedSegment(*states[k]->m_Slots[c].rotationCurve, states[k]->GetWrappedTime()),
                             weights[k]);
        static_cast<Transform*>(curve.bound.targetObject)->SetLocalRotationDeferred(NormalizeOrIdentity(sum));
        return;
    }
    if (curve.vectorKind != kUnbound)
    {
        Vector3f sum{0.0f, 0.0f, 0.0f};
        for (size_t k = 0; k < count; ++k)
        {
            // A plain weighted sum, which is an average only because the weights were brought to a
            // total of 1: values 2 and 4 at weights 0.25 and 0.75 give 3.5.
            const Vector3f v = EvaluateCachedSegment(*states[k]->m_Slots[c].vectorCurve, states[k]->GetWrappedTime());
            sum = Vector3f{sum.x + v.x * weights[k], sum.y + v.y * weights[k], sum.z + v.z * weights[k]};
        }
        Transform* transform = static_cast<Transform*>(curve.bound.targetObject);
        if (curve.vectorKind == kBindLocalPosition)
            transform->SetLocalPositionDeferred(sum);
        else
            transform->SetLocalScaleDeferred(sum);
        return;
    }
    float value = 0.0f;
    for (size_t k = 0; k < count; ++k)
        value += weights[k] * const_cast<AnimationCurve*>(states[k]->m_Slots[c].floatCurve)
                                  ->Evaluate(states[k]->GetWrappedTime());
    SetFloatValue(curve, value);
    // Fields written on one object are announced to it once per run of curves, whether or not
    // the value changed.
    const bool field = curve.materialKind == 0 && (curve.bound.targetType == kBindFieldFloat ||
                                                   curve.bound.targetType == kBindFieldBool);
    // An object is announced when the next one takes its place, and the callers announce the last
    // one after their loop. Curves on A, A, B give one call for A on reaching B and one for B at
    // the end.
    if (field && curve.bound.targetObject != nullptr && curve.bound.targetObject != pendingNotify)
    {
        if (pendingNotify != nullptr)
            pendingNotify->OnAfterLoad(0);
        pendingNotify = curve.bound.targetObject;
    }
}

namespace AnimationUnit
{
// Additive states are turned away here, so they take no part in the layer weights;
// ApplyAdditiveStates picks them up by its own test.
bool IsBlendCandidate(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetBlendMode() == kBlendWeighted &&
           state.GetWeight() > kWeightThreshold;
}
} // namespace AnimationUnit

void Animation::BlendActiveStates()
{
    // Sized to the 32 bits of a state mask, the same limit at which SampleInternal stops
    // collecting active states.
    const AnimationState* states[32];
    float weights[32];
    size_t count = 0;
    uint32_t weightsMask = 0;
    bool weightsValid = false;
    Object* pendingNotify = nullptr;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        const uint32_t mask = m_BoundCurves[c].stateMask;
        if (mask == 0 || m_BoundCurves[c].bound.targetType == kUnbound)
            continue;
        // The weights depend only on which states take part, so a run of curves with the same mask
        // reuses them, and they are recomputed when the mask changes.
        if (!weightsValid || mask != weightsMask)
        {
            count = 0;
            // Bit k stands for m_ActiveStates[k]. Going through the bits upwards keeps the order
            // of the states, which the layer grouping relies on.
            for (int k = 0; k < m_ActiveCount; ++k)
                if (mask & (1u << k))
                {
                    states[count] = m_ActiveStates[k];
                    weights[count] = m_ActiveStates[k]->GetWeight();
                    ++count;
                }
            ComputeLayerWeights(states, weights, count);
            weightsMask = mask;
            weightsValid = true;
        }
        WriteBlendedCurve(c, states, weights, count, pendingNotify);
    }
    if (pendingNotify != nullptr)
        pendingNotify->OnAfterLoad(0);
}

void Animation::BlendAllStates()
{
    std::vector<const AnimationState*> states;
    std::vector<float> weights;
    Object* pendingNotify = nullptr;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        if (m_BoundCurves[c].bound.targetType == kUnbound)
            continue;
        states.clear();
        weights.clear();
        // Without masks, the states driving this curve are gathered anew for each curve, which
        // costs more but sets no limit on their number.
        for (const AnimationState* state : m_States)
            if (IsBlendCandidate(*state) && state->SlotAt(c).Drives())
            {
                states.push_back(state);
                weights.push_back(state->GetWeight());
            }
        ComputeLayerWeights(states.data(), weights.data(), states.size());
        // Packs the states that still have weight to the front; kept never passes k, so no entry
        // is lost before it is read. A full upper layer leaves lower ones at 0, and their curves
        // then needn't be evaluated.
        size_t kept = 0;
        for (size_t k = 0; k < states.size(); ++k)
            if (weights[k] > kWeightThreshold)
            {
                states[kept] = states[k];
                weights[kept] = weights[k];
                ++kept;
            }
        if (kept > 0)
            WriteBlendedCurve(c, states.data(), weights.data(), kept, pendingNotify);
    }
    if (pendingNotify != nullptr)
        pendingNotify->OnAfterLoad(0);
}

void Animation::ApplyAdditiveStates()
{
    std::vector<const AnimationState*> additive;
    for (const AnimationState* state : m_States)
        if (state->GetBlendMode() == kBlendAdditive && state->GetClip() != nullptr && state->IsEnabled() &&
            state->GetWeight() > kWeightThreshold)
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        const LegacyBoundCurve& curve = m_BoundCurves[c];
        Transform* transform = dynamic_cast<Transform*>(curve.bound.targetObject);
        // Only rotation, position and scale take additive changes; float and material curves are
        // passed over.
        if (transform == nullptr || (!curve.rotation && curve.vectorKind == kUnbound))
            continue;
        if (curve.rotation)
        {
            Quaternionf target = transform->GetLocalRotation();
            bool contributed = false;
            for (const AnimationState* state : additive)
            {
                const QuaternionAnimationCurve* rotation = state->SlotAt(c).rotationCurve;
                if (rotation == nullptr)
                    continue;
                // Weights above 1 add the change once.
                const float f = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                // The first key is the pose the change is measured from, so a state standing at
                // that key adds nothing. It exists because slots only receive curves with more
                // than one key.
                const Quaternionf reference = rotation->keys.front().value;
                Quaternionf d = Conjugate(reference) * EvaluateCachedSegment(*rotation, state->GetWrappedTime());
                if (d.w < 0.0f)
                    d = d * -1.0f;
                // Moves from no rotation towards d by the weight and normalizes. A quarter turn
                // about x is (0.707, 0, 0, 0.707); at f = 0.5 it becomes (0.354, 0, 0, 0.854),
                // normalized (0.383, 0, 0, 0.924), which is 45 degrees.
                const Quaternionf e =
                    NormalizeOrIdentity(Quaternionf(f * d.x, f * d.y, f * d.z, (1.0f - f) + f * d.w));
                // Rotations don't commute, so the order of the states affects the result when
                // several contribute.
                target = target * e;
                contributed = true;
            }
            if (contributed)
                transform->SetLocalRotationDeferred(NormalizeOrIdentity(target));
            continue;
        }
        Vector3f target = curve.vectorKind == kBindLocalPosition ? transform->GetLocalPosition()
                                                                 : transform->GetLocalScale();
        bool contributed = false;
        for (const AnimationState* state : additive)
        {
            const Vector3AnimationCurve* vector = state->SlotAt(c).vectorCurve;
            if (vector == nullptr)
                continue;
            const float f = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            const Vector3f r = vector->keys.front().value;
            const Vector3f v = EvaluateCachedSegment(*vector, state->GetWrappedTime());
            // The change is added for scale as well, not multiplied: with scale 2, a curve going
            // from 1 to 1.5 gives 2.5 at full weight.
            target = Vector3f{target.x + f * (v.x - r.x), target.y + f * (v.y - r.y), target.z + f * (v.z - r.z)};
            contributed = true;
        }
        if (!contributed)
            continue;
        if (curve.vectorKind == kBindLocalPosition)
            transform->SetLocalPositionDeferred(target);
        else
            transform->SetLocalScaleDeferred(target);
    }
}

void Animation::SampleInternal()
{
    // A target that died asks for a rebind.
    for (const LegacyBoundCurve& curve : m_BoundCurves)
    {
        // The stored pointer is only compared, never followed, so this works even after the target
        // has been destroyed.
        if (curve.bound.targetObject != nullptr && FindObjectByInstanceId(curve.targetID) != curve.bound.targetObject)
        {
            m_DirtyMask |= kDirtyRebind;
            break;
        }
    }
    // A clip's changes and its destruction reach its states through their links.
    for (AnimationState* state : m_States)
        m_DirtyMask |= state->TakeDirtyMask();
    if (m_DirtyMask & kDirtyRebind)
        RebuildBoundCurves();
    // Sorting may follow binding because the slots belong to the states and move with them; a new
    // order shows below as a changed entry in m_ActiveStates.
    if (m_DirtyMask & kDirtySort)
        SortStates();
    if (m_BoundCurves.empty())
        return;

    // Up to 32 candidates, all at the head of the states, blend through per-curve masks of
    // the active states; more take the per-curve path.
    bool changed = false;
    int count = 0;
    size_t next = 0;
    for (; next < m_States.size() && count < 32; ++next)
    {
        AnimationState* state = m_States[next];
        if (!IsBlendCandidate(*state))
            continue;
        changed = changed || m_ActiveStates[count] != state;
        m_ActiveStates[count++] = state;
    }
    // True when 32 candidates were found with states left over. Forty states with ten candidates
    // use the masks; thirty-three whose first 32 are candidates do not, whatever the last one is.
    if (next < m_States.size())
    {
        // The loop above has already overwritten m_ActiveStates without updating the masks. A zero
        // count makes them be rebuilt before they are used again.
        m_ActiveCount = 0;
        BlendAllStates();
    }
    else
    {
        if (changed || count != m_ActiveCount)
        {
            m_ActiveCount = count;
            // Records for each curve which active states drive it: the first and third give binary
            // 101, or 5. The weights aren't part of this, so a fade alone doesn't cause the work.
            for (size_t c = 0; c < m_BoundCurves.size(); ++c)
            {
                uint32_t mask = 0;
                for (int k = 0; k < count; ++k)
                    if (m_ActiveStates[k]->SlotAt(c).Drives())
                        mask |= 1u << k;
                m_BoundCurves[c].stateMask = mask;
            }
        }
        if (m_ActiveCount != 0)
            BlendActiveStates();
    }
    ApplyAdditiveStates();
    NotifyAnimatedTransforms();
}

void Animation::NotifyAnimatedTransforms()
{
    const int mask = m_AnimatedTransformKinds | (m_AnimatePhysics ? kTransformAnimatedByPhysics : 0);
    // Ids are looked up afresh, and a transform that no longer exists is simply passed over.
    for (int32_t id : m_AnimatedTransforms)
        if (Transform* transform = dynamic_cast<Transform*>(FindObjectByInstanceId(id)))
            transform->SendTransformChanged(mask);
}

void Animation::Sample()
{
    BuildAnimationStates();
    // The bits are gathered before the test for contributing states, so changes seen while nothing
    // plays stay in m_DirtyMask until a later sample acts on them.
    for (AnimationState* state : m_States)
        m_DirtyMask |= state->TakeDirtyMask();
    // Blend mode isn't asked for, so additive states alone are enough to sample.
    for (const AnimationState* state : m_States)
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > kWeightThreshold)
        {
            SampleInternal();
            return;
        }
}
