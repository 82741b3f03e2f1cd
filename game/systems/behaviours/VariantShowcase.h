#pragma once
// VariantShowcase: a keyboard-driven display. The show key shows a random variant of each
// item of a row one after another (its child of the variant's first and second name); the
// reset key hides the variants and puts the items back.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace Game
{
struct VariantShowcase : MovraEngine::MovraBehaviour
{
    int32_t showKey;
    int32_t resetKey;
    MovraEngine::GameObject* restObject;
    MovraEngine::GameObject* showObject;
    float startDelay;
    tressel::ArrayOf<float>* stepDelays;
    tressel::ArrayOf<MovraEngine::GameObject*>* items;
    tressel::ArrayOf<MovraEngine::Vector3>* savedPositions;
    tressel::ArrayOf<int32_t>* order;
    tressel::ArrayOf<tressel::String*>* firstNames;
    tressel::ArrayOf<tressel::String*>* secondNames;
    // The show in progress (the next entry of `order`, -1 when none) and its wait.
    int32_t showStep;
    float showWait;

    void Construct();
    void Start();
    void Update();
    // One frame: the keys of this frame, then the show's progress.
    void Step(bool showDown, bool resetDown, float delta);
    void BeginShow();
    void ShowVariant(int32_t index, int32_t variant);
    void ResetItems();

    // The variant draw; null draws from the engine's range (a test seam over that default).
    static int32_t (*random)(int32_t min, int32_t max);
};

void LinkVariantShowcase();
} // namespace Game
