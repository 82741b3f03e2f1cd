#pragma once
// The graphic base of the widgets masks can clip: under one or more enabled masks it renders
// with a shared stencil copy of its material whose reference encodes the nesting depth.
#include <cstdint>

#include "scripting-api/UI/Core/Graphic.h"

namespace MovraEngine::UI
{
// Components that mask their descendants answer IsMasking(); masked graphics are told by
// OnAncestorMaskChanged() when a mask above them changed.
struct MaskSource : tressel::Object
{
    static bool IsMasking(tressel::Object* source);
};
struct MaskReceiver : tressel::Object
{
    static void OnAncestorMaskChanged(tressel::Object* receiver);
};

struct MaskedGraphic : Graphic
{
    static constexpr int32_t kMaxStencilDepth = 8;

    bool honoursMasks;
    Material* maskMaterial;
    bool includedInMask;
    int32_t stencilDepth;
    bool needsRecalc;

    void Construct();

    bool get_honoursMasks() { return honoursMasks; }
    void set_honoursMasks(bool value);
    Material* get_material();
    void OnEnable();
    void OnDisable();
    void OnTransformParentChanged();
    void OnAncestorMaskChanged();
    void MarkMaterialDirty();
    void ReleaseMaskMaterial();
    void RecalculateMasking();
    int32_t StencilDepth();
    // 2^depth - 1: 1 under one mask, 255 under eight or more.
    int32_t StencilId() const { return (1 << stencilDepth) - 1; }
};

namespace detail
{
void LinkMaskedGraphic();
}
} // namespace MovraEngine::UI
