#pragma once
// LayoutElement states sizes by hand (priority 1, above the automatic providers), and
// LayoutQuery resolves the size all the providers of one rect transform declare: the highest
// priority that specifies a value wins, the largest value among equals, 0 when none does.
#include <cstdint>

#include "scripting-api/UI/Core/UIComponentBase.h"
#include "scripting-api/UI/Layout/LayoutInterfaces.h"

namespace MovraEngine
{
struct RectTransform;
}

namespace MovraEngine::UI
{
struct LayoutElement : UIComponentBase
{
    bool excludeFromLayout;
    float minWidth;
    float minHeight;
    float preferredWidth;
    float preferredHeight;
    float flexibleWidth;
    float flexibleHeight;

    void Construct();

    bool get_excludeFromLayout() { return excludeFromLayout; }
    void set_excludeFromLayout(bool value);
    float get_minWidth() { return minWidth; }
    void set_minWidth(float value);
    float get_minHeight() { return minHeight; }
    void set_minHeight(float value);
    float get_preferredWidth() { return preferredWidth; }
    void set_preferredWidth(float value);
    float get_preferredHeight() { return preferredHeight; }
    void set_preferredHeight(float value);
    float get_flexibleWidth() { return flexibleWidth; }
    void set_flexibleWidth(float value);
    float get_flexibleHeight() { return flexibleHeight; }
    void set_flexibleHeight(float value);
    int32_t get_sizePriority() { return 1; }
    void ComputeHorizontalInput() {}
    void ComputeVerticalInput() {}

    void SetDirty();
    void OnEnable();
    void OnDisable();
    void OnBeforeTransformParentChanged() { SetDirty(); }
    void OnTransformParentChanged() { SetDirty(); }
    void OnDidApplyAnimationProperties() { SetDirty(); }
};

// The size properties a query reads, one per kind.
enum class LayoutProperty : int32_t
{
    MinWidth,
    PreferredWidth,
    FlexibleWidth,
    MinHeight,
    PreferredHeight,
    FlexibleHeight,
};

struct LayoutQuery : tressel::Object
{
    // Axis 0 is horizontal, 1 vertical.
    static float MinSize(RectTransform* rect, int32_t axis);
    static float PreferredSize(RectTransform* rect, int32_t axis);
    static float FlexibleSize(RectTransform* rect, int32_t axis);
    static float MinWidth(RectTransform* rect);
    static float MinHeight(RectTransform* rect);
    static float PreferredWidth(RectTransform* rect);
    static float PreferredHeight(RectTransform* rect);
    static float FlexibleWidth(RectTransform* rect);
    static float FlexibleHeight(RectTransform* rect);
    static float ResolveProperty(RectTransform* rect, LayoutProperty property, float defaultValue);
    // The same, also giving the component that supplied the value (null when the default was kept).
    static float ResolveProperty(RectTransform* rect, LayoutProperty property, float defaultValue,
                                 Component*& source);
    // Minimum, preferred (never below the minimum) and flexible size on the axis, each
    // resolved as its own query would, from one look at the rect's providers.
    static void AxisSizes(RectTransform* rect, int32_t axis, float& minimum, float& preferred, float& flexible);
};

namespace detail
{
void LinkLayoutElement();
}
} // namespace MovraEngine::UI
