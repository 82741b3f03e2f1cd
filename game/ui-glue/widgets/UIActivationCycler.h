#pragma once
// Small timed and positioning behaviours for UI and effect objects: a cycler that shows one
// object of a list at a time in a loop, a timer that hides its object, a timer that destroys
// it, a placer that keeps its object at a fraction of the way to the screen's right edge, and a
// marker without behaviour.
#include <cstdint>

#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
struct UIWidget;

struct UIActivationCycler : MovraEngine::MovraBehaviour
{
    float rate;
    bool realTime;
    tressel::ArrayOf<MovraEngine::GameObject*>* objects;
    int32_t index;
    float nextTime;

    void Ctor();
    float Now();
    void Start();
    void Update();
};

struct AutoDeactivate : MovraEngine::MovraBehaviour
{
    float duration;
    float startTime;

    void Ctor() { duration = 1.0f; }
    void Start();
    void Update();
    void DeactivateNow();
};

struct AutoDestroy : MovraEngine::MovraBehaviour
{
    float lifetime;
    float startTime;

    void Ctor() { lifetime = 1.0f; }
    void Start();
    void Update();
    void DestroyNow();
};

struct UIScreenEdgePlacer : MovraEngine::MovraBehaviour
{
    UIWidget* widget;
    MovraEngine::Camera* uiCamera;
    int32_t numerator;
    int32_t denominator;
    int32_t baseX;

    void Ctor() { denominator = 1; }
    void Start();
    void Update();
};

// No fields, no behaviour.
struct UIBehaviourMarker : MovraEngine::MovraBehaviour
{
};

namespace detail
{
void LinkUIActivationCycler();
}
} // namespace XUI
