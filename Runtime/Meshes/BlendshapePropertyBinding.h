#pragma once
// The animation binding of a skinned mesh renderer's blend-shape weights: a curve attribute
// "blendShape.<channel name>" is bound, by the CRC-32 of the name, to that channel's index in
// the renderer's mesh, and the weight at that index is read and written. It also translates
// between stored property paths ("m_BlendShapeWeights.Array.data[<index>]") and attributes.
#include <cstdint>
#include <string>

#include "Runtime/Scripting/MovraBehaviourPropertyBinding.h"

// A curve's binding record and bound record for this binding: the attribute identifier from
// parsing, and the channel index found when binding to a target (also kept in targetPtr, where
// the registry's records carry it).
struct BlendshapeBoundCurve : BoundCurve
{
    uint32_t attribute = 0;
    int boundIndex = -1;
};

class BlendshapePropertyBinding final : public IAnimationBinding
{
public:
    enum
    {
        kBoundValueType = 100002,
        kBindingTypeIndex = 20,
    };

    // Own forms of the operations, with the records they fill.
    bool ParseAttribute(const std::string& attribute, bool pptrCurve, BlendshapeBoundCurve& binding) const;
    // The float value type with binding.boundIndex set; -1 without a mesh or a channel of that hash.
    int BindValueType(Object& target, BlendshapeBoundCurve& binding) const;

    // The interface: bound records are BlendshapeBoundCurve.
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool ParseAttribute(const std::string& attribute, bool pptrCurve, GenericBinding& binding) const override;
    // Stores the channel index in bound.targetPtr.
    int ResolveTarget(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
    std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override;
    std::string CurveAttributeToSerializedPath(const BoundCurve& bound) const override;
};

// The process's one instance (made on first use).
BlendshapePropertyBinding& GetBlendshapePropertyBinding();
// Hands the instance to the animation binding registry (class 137, slot 20).
void RegisterBlendshapePropertyBinding();
