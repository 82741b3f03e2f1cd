#pragma once
// The record of which properties of a rect transform a layout component drives: the
// component registers them each time it sets them and clears them when it stops (on
// disable, or before it drives again). It holds one rect: each driver drives only one.
#include <cstdint>

namespace MovraEngine
{
struct Object;
struct RectTransform;
} // namespace MovraEngine

namespace MovraEngine::UI
{
enum class DrivenProperties : int32_t
{
    None = 0,
    AnchoredPositionX = 1 << 0,
    AnchoredPositionY = 1 << 1,
    AnchorMinX = 1 << 2,
    AnchorMinY = 1 << 3,
    AnchorMaxX = 1 << 4,
    AnchorMaxY = 1 << 5,
    SizeDeltaX = 1 << 6,
    SizeDeltaY = 1 << 7,
    AnchoredPosition = AnchoredPositionX | AnchoredPositionY,
    Anchors = AnchorMinX | AnchorMinY | AnchorMaxX | AnchorMaxY,
    SizeDelta = SizeDeltaX | SizeDeltaY,
};

constexpr DrivenProperties operator|(DrivenProperties a, DrivenProperties b)
{
    return static_cast<DrivenProperties>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

// A plain value inside its managed owner, so the references it holds are the owner's fields.
struct DrivenRectTransformTracker
{
    Object* driver;
    RectTransform* rect;
    DrivenProperties properties;

    // Adds to what is recorded for `target`; another rect replaces the recorded one.
    void Add(Object* by, RectTransform* target, DrivenProperties driven)
    {
        if (target == nullptr)
            return;
        if (target != rect)
        {
            rect = target;
            properties = DrivenProperties::None;
        }
        driver = by;
        properties = properties | driven;
    }
    void Clear()
    {
        driver = nullptr;
        rect = nullptr;
        properties = DrivenProperties::None;
    }
    bool Drives(RectTransform* target, DrivenProperties driven) const
    {
        return target != nullptr && target == rect &&
               (static_cast<int32_t>(properties) & static_cast<int32_t>(driven)) == static_cast<int32_t>(driven);
    }
};
} // namespace MovraEngine::UI
