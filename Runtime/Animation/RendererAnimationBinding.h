#pragma once
// The renderer's animatable properties: the material of a slot (object-reference curves
// "m_Materials.Array.data[n]") and a float, vector component or colour component of a
// material property in the renderer's property block (float curves "material.<name>[.c]").
// One instance of each lives for the whole run; the binding registry holds them in slots 21
// and 22.
#include "Runtime/Animation/AnimationBinding.h"

class RendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int value) const override;
    int GetPPtrValue(const BoundCurve& bound) const override;
    bool ParseAttribute(const std::string& attribute, bool pptrCurve, GenericBinding& binding) const override;
    int ResolveTarget(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
    std::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const override { return std::string(); }
    std::string CurveAttributeToSerializedPath(const BoundCurve&) const override { return std::string(); }
};

class RendererMaterialAnimationBinding final : public IAnimationBinding
{
public:
    // Packed attribute: the property name's 28-bit hash, the component (bits 28-29), a colour
    // component (bit 30), a plain float (bit 31).
    static constexpr uint32_t kNameMask = 0x0FFFFFFFu;
    static constexpr uint32_t kColorBit = 0x40000000u;
    static constexpr uint32_t kFloatBit = 0x80000000u;
    static constexpr int kComponentShift = 28;

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool ParseAttribute(const std::string& attribute, bool pptrCurve, GenericBinding& binding) const override;
    int ResolveTarget(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
    std::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const override { return std::string(); }
    std::string CurveAttributeToSerializedPath(const BoundCurve&) const override { return std::string(); }
};

RendererAnimationBinding& GetRendererAnimationBinding();
RendererMaterialAnimationBinding& GetRendererMaterialAnimationBinding();
