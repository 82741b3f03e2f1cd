// Layout fixtures: a size provider script with settable sizes and priority that counts its
// compute calls, and a fixture with helpers that read where a child was placed.
#pragma once
#include <cstdint>

#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/UI/Core/UIComponentBase.h"
#include "tests/scripting-api/UI/GraphicTestSupport.h"

namespace UITests
{
struct SizedProvider : MovraEngine::UI::UIComponentBase
{
    float minWidth, preferredWidth, flexibleWidth;
    float minHeight, preferredHeight, flexibleHeight;
    int32_t priority;
    int32_t horizontalComputes, verticalComputes;

    void Construct();
    void ComputeHorizontalInput() { ++horizontalComputes; }
    void ComputeVerticalInput() { ++verticalComputes; }
    float get_minWidth() { return minWidth; }
    float get_preferredWidth() { return preferredWidth; }
    float get_flexibleWidth() { return flexibleWidth; }
    float get_minHeight() { return minHeight; }
    float get_preferredHeight() { return preferredHeight; }
    float get_flexibleHeight() { return flexibleHeight; }
    int32_t get_sizePriority() { return priority; }
};

class UILayoutTest : public UIGraphicTest
{
protected:
    void SetUp() override;
    // A child of the parent with a provider of these sizes on both axes.
    MovraEngine::GameObject* Sized(const char* name, MovraEngine::GameObject* parent, float minimum, float preferred,
                                   float flexible = -1.0f);
    // Where the child sits in its parent's rect: left and top insets, width and height.
    static float Left(MovraEngine::GameObject* child);
    static float Top(MovraEngine::GameObject* child);
    static float Width(MovraEngine::GameObject* child);
    static float Height(MovraEngine::GameObject* child);
    MovraEngine::GameObject* canvasObject = nullptr;
};
} // namespace UITests
