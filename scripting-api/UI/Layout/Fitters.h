#pragma once
// Components that size their own rect transform: the content size fitter sets its width
// and/or height to what the components on its object report (inside the layout rebuild,
// before any group on the object), the aspect ratio fitter keeps a width-to-height ratio at
// once whenever it is dirtied.
#include <cstdint>

#include "scripting-api/UI/Core/UIComponentBase.h"
#include "scripting-api/UI/Layout/DrivenRectTransformTracker.h"
#include "scripting-api/UI/Layout/LayoutInterfaces.h"

namespace MovraEngine
{
struct RectTransform;
}

namespace MovraEngine::UI
{
enum class FitMode : int32_t
{
    Unconstrained = 0,
    Minimum = 1,
    Preferred = 2,
};

struct ContentSizeFitter : UIComponentBase
{
    FitMode horizontalFit;
    FitMode verticalFit;
    RectTransform* cachedRect;
    DrivenRectTransformTracker tracker;

    void Construct() { UIComponentBase::Construct(); }
    FitMode get_horizontalFit() { return horizontalFit; }
    void set_horizontalFit(FitMode value);
    FitMode get_verticalFit() { return verticalFit; }
    void set_verticalFit(FitMode value);
    RectTransform* get_rectTransform();

    void SetDirty();
    void DriveHorizontal()
    {
        tracker.Clear();
        FitAxis(0);
    }
    void DriveVertical() { FitAxis(1); }
    void FitAxis(int32_t axis);
    void OnEnable() { SetDirty(); }
    void OnDisable();
    void OnRectTransformDimensionsChange() { SetDirty(); }
};

enum class AspectMode : int32_t
{
    Off = 0,
    WidthDrivesHeight = 1,
    HeightDrivesWidth = 2,
    FitInside = 3,
    Cover = 4,
};

struct AspectRatioFitter : UIComponentBase
{
    AspectMode aspectMode;
    float aspectRatio;
    RectTransform* cachedRect;
    DrivenRectTransformTracker tracker;

    void Construct();
    AspectMode get_aspectMode() { return aspectMode; }
    void set_aspectMode(AspectMode value);
    float get_aspectRatio() { return aspectRatio; }
    void set_aspectRatio(float value);
    RectTransform* get_rectTransform();

    void SetDirty();
    void UpdateRect();
    void DriveHorizontal() {}
    void DriveVertical() {}
    void OnEnable() { SetDirty(); }
    void OnDisable();
    void OnRectTransformDimensionsChange() { UpdateRect(); }
    // The size delta that gives the rect `size` on the axis under its current anchors.
    float SizeDeltaFor(float size, int32_t axis);
};

namespace detail
{
void LinkFitters();
}
} // namespace MovraEngine::UI
