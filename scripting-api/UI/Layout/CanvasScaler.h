#pragma once
// Sets a root canvas's scale factor and reference pixels per unit every frame: a constant
// factor, one that makes a reference resolution fit the screen, or one that keeps physical
// sizes from the screen's DPI. World-space canvases get the dynamic pixels per unit instead.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/UI/Core/UIComponentBase.h"

namespace MovraEngine
{
struct Canvas;
}

namespace MovraEngine::UI
{
enum class ScaleMode : int32_t
{
    FixedPixelSize = 0,
    ScreenSizeScaled = 1,
    FixedPhysicalSize = 2,
};
enum class ScreenMatchMode : int32_t
{
    BlendWidthHeight = 0,
    Expand = 1,
    Shrink = 2,
};
enum class PhysicalUnit : int32_t
{
    Centimeters = 0,
    Millimeters = 1,
    Inches = 2,
    Points = 3,
    Picas = 4,
};

struct CanvasScaler : UIComponentBase
{
    ScaleMode scaleMode;
    float referencePixelsPerUnit;
    float scaleFactor;
    Vector2 referenceResolution;
    ScreenMatchMode screenMatchMode;
    float matchWidthOrHeight;
    PhysicalUnit physicalUnit;
    float fallbackScreenDPI;
    float defaultSpriteDPI;
    float dynamicPixelsPerUnit;
    Canvas* cachedCanvas;
    float lastScaleFactor;
    float lastReferencePixelsPerUnit;

    void Construct();

    ScaleMode get_scaleMode() { return scaleMode; }
    void set_scaleMode(ScaleMode value) { scaleMode = value; }
    float get_referencePixelsPerUnit() { return referencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { referencePixelsPerUnit = value; }
    float get_scaleFactor() { return scaleFactor; }
    void set_scaleFactor(float value) { scaleFactor = value; }
    Vector2 get_referenceResolution() { return referenceResolution; }
    void set_referenceResolution(Vector2 value) { referenceResolution = value; }
    ScreenMatchMode get_screenMatchMode() { return screenMatchMode; }
    void set_screenMatchMode(ScreenMatchMode value) { screenMatchMode = value; }
    float get_matchWidthOrHeight() { return matchWidthOrHeight; }
    void set_matchWidthOrHeight(float value) { matchWidthOrHeight = value; }
    PhysicalUnit get_physicalUnit() { return physicalUnit; }
    void set_physicalUnit(PhysicalUnit value) { physicalUnit = value; }
    float get_fallbackScreenDPI() { return fallbackScreenDPI; }
    void set_fallbackScreenDPI(float value) { fallbackScreenDPI = value; }
    float get_defaultSpriteDPI() { return defaultSpriteDPI; }
    void set_defaultSpriteDPI(float value) { defaultSpriteDPI = value; }
    float get_dynamicPixelsPerUnit() { return dynamicPixelsPerUnit; }
    void set_dynamicPixelsPerUnit(float value) { dynamicPixelsPerUnit = value; }

    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);
    void Handle();
    void HandleWorldCanvas();
    void HandleFixedPixelSize();
    void HandleScreenSize();
    void HandleFixedPhysicalSize();
    // Through the managed slots, so subclasses may override the handlers.
    void CallHandle();

    void OnEnable();
    void Update() { CallHandle(); }
    void OnDisable();
};

namespace detail
{
void LinkCanvasScaler();
}
} // namespace MovraEngine::UI
