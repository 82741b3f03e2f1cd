#pragma once
// Small components that carry one animatable field each and copy it every frame, after the
// engine's animations ran, onto their object's widget (and panel) through the proper
// setters; and the snapshot point, which only tags its object.
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct AnimatedAlpha : MovraEngine::MovraBehaviour
{
    float alpha;
    UIWidget* widget;
    UIPanel* panel;

    void Ctor() { alpha = 1.0f; }
    void OnEnable();
    void LateUpdate();
};

struct AnimatedColor : MovraEngine::MovraBehaviour
{
    MovraEngine::Color color;
    UIWidget* widget;

    void Ctor() { color = MovraEngine::Color(1.0f, 1.0f, 1.0f, 1.0f); }
    void OnEnable();
    void LateUpdate();
};

struct UISnapshotPoint : MovraEngine::MovraBehaviour
{
    bool isOrthographic;
    float nearClip;
    float farClip;
    int32_t fieldOfView;
    float orthoSize;

    void Ctor();
    void Start();
};

// The tag a snapshot point gives its object (one of the engine's built-in tags).
inline constexpr const char* kSnapshotPointTag = "EditorOnly";

namespace detail
{
void LinkAnimatedComponents();
}
} // namespace XUI
