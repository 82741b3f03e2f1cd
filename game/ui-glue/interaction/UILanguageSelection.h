#pragma once
// Two components tying widgets to outside state: the popup list on the object becomes the
// language chooser (the known languages, the current one selected; a choice switches the
// language), and a widget kept as wide as the distance from its origin to the screen's right
// edge, refreshing the progress bar above it on each change.
#include <cstdint>

#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIPopupList;
struct UIProgressBar;
struct UIWidget;

struct UILanguageSelection : MovraEngine::MovraBehaviour
{
    UIPopupList* popupList;

    // Start-up (not wake-up: the demo data tool wakes scripts without the engine's bodies).
    void Start() { FillList(); }
    void FillList();
    void OnChange();
};

struct UIScreenEdgeWidth : MovraEngine::MovraBehaviour
{
    UIWidget* widget;
    MovraEngine::Camera* renderCamera;
    UIProgressBar* progressBar;
    int32_t lastWidth;

    void Start() { CacheReferences(); }
    void CacheReferences();
    void Update();
};

namespace detail
{
void LinkUILanguageSelection();
}
} // namespace XUI
