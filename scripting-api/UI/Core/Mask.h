#pragma once
// Turns the graphic on its object into a mask for everything below it: the renderer is
// flagged as a mask, the graphic draws with a copy of its material that writes colour or not,
// the masked graphics below are told, and hits outside the mask's rect are filtered out.
#include "scripting-api/UI/Core/Graphic.h"

namespace MovraEngine::UI
{
struct Mask : UIComponentBase
{
    // The colour-write-mask property of the UI shaders.
    static constexpr const char* kColorMaskProperty = "_ColorMask";

    bool showMaskGraphic;
    Material* maskMaterial;
    Graphic* cachedGraphic;
    RectTransform* cachedRectTransform;

    void Construct();
    bool get_showMaskGraphic() { return showMaskGraphic; }
    void set_showMaskGraphic(bool value);
    Graphic* get_graphic();
    RectTransform* get_rectTransform();
    bool IsMasking();
    void OnSiblingGraphicEnabledDisabled() { NotifyMaskStateChanged(); }
    bool AcceptsRaycastAt(Vector2 screenPoint, Camera* eventCamera);
    Material* GetModifiedMaterial(Material* baseMaterial);
    void NotifyMaskStateChanged();
    void DropMaskCopy();
    void OnEnable();
    void OnDisable();
};

namespace detail
{
void LinkMask();
}
} // namespace MovraEngine::UI
