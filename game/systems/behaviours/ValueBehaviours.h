#pragma once
// Small game behaviours that scripts attach and fill with values: two single-value
// behaviours, one of four values, and a marker that only reports its wake-up. What a
// scene does with the values is up to whoever reads them (the demo's engine UI reads the
// four as a tint and the single value as its slider value).
#include <cstdint>

#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace Game
{
struct ValueBehaviourA : MovraEngine::MovraBehaviour
{
    float value;
};

struct ValueBehaviourB : MovraEngine::MovraBehaviour
{
    float value;
};

struct QuadValueBehaviour : MovraEngine::MovraBehaviour
{
    float a;
    float b;
    float c;
    float d;
};

// The fixed component scripts attach with GameLib.AttachFixedComponent: it logs its
// wake-up as "MarkerBehaviour: Awake NAME".
struct MarkerBehaviour : MovraEngine::MovraBehaviour
{
    void Awake();
};

void LinkValueBehaviours();
} // namespace Game
