#pragma once
// Make a widget cover a container's rectangle (a widget's bounds, a clipped panel's region, the
// whole UI screen or the widgets under an object): the stretch sets the widget's own rectangle,
// the scale keeps its size and scales and moves its transform. Both fit at start and again on
// screen-size changes; Lua runs the fit directly.
#include <cstdint>

#include "game/ui-toolkit/UIRoot.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIPanel;
struct UIWidget;

// The fields and steps the two fitters share.
struct UIContainerFitter : MovraEngine::MovraBehaviour
{
    MovraEngine::GameObject* container;
    bool runOnlyOnce;
    UIWidget* widget;
    MovraEngine::Transform* ownTransform;
    MovraEngine::Rect fitRect;
    UIRoot* root;
    bool cached;
    bool started;

    void FitterCtor() { runOnlyOnce = true; }
    void CacheReferences();
    // The container's rectangle into fitRect; false when there is none to cover. The panel
    // and the container's parent come back for the conversions.
    bool ContainerRect(UIPanel*& panel, MovraEngine::Transform*& containerParent);
    void SubscribeResize();
    void UnsubscribeResize();
};

// The wake-up step (the resize subscription) runs from Start: the demo data tool wakes scripts
// without the engine's bodies, and a wake that fails would store the component switched off.
struct UIStretchToContainer : UIContainerFitter
{
    void Ctor() { FitterCtor(); }
    void Awake() { SubscribeResize(); }
    void OnDestroy() { UnsubscribeResize(); }
    void Start();
    void Execute();
    void Fit();
    void ScreenSizeChanged();
};

struct UIScaleToContainer : UIContainerFitter
{
    void Ctor() { FitterCtor(); }
    void Awake() { SubscribeResize(); }
    void OnDestroy() { UnsubscribeResize(); }
    void Start();
    void Execute();
    void Fit();
    void ScreenSizeChanged();
};

namespace detail
{
void LinkUIStretchToContainer();
void AddUIStretchToContainerLua();
}
} // namespace XUI
