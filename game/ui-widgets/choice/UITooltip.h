#pragma once
// The interface's one tooltip: a label with an optional background that shows a text near
// the pointer, kept inside the screen, fading in and out while it slides and scales. The
// latest tooltip to wake up is the one ShowText addresses.
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/text/UILabel.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UITooltip : MovraEngine::MovraBehaviour
{
    MovraEngine::Camera* uiCamera;
    UILabel* text;
    UISprite* background;
    float appearSpeed;
    bool scalingTransitions;
    MovraEngine::Transform* cachedTransform;
    float target;
    float current;
    MovraEngine::Vector3 restingPosition;
    MovraEngine::Vector3 size;
    tressel::ArrayOf<UIWidget*>* widgets;

    static UITooltip* instance;

    void Ctor();
    static bool get_isVisible();
    static void ShowText(tressel::String* tooltipText);
    void SetText(tressel::String* tooltipText);
    void SetAlpha(float alpha);

    // Engine messages.
    void Awake();
    void OnDestroy();
    void Start();
    void Update();
};

namespace detail
{
void LinkUITooltip();
}
} // namespace XUI
