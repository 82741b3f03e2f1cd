#pragma once
// VariantShowcase: a keyboard-driven display. The show key starts a show of a random variant
// of each item of a row one after another (its child of the variant's first and second name),
// one variant per frame at most; a second press starts another show beside it. The reset key
// hides the variants and puts the items back.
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
    // The shows in progress, each its own run beside the others: the next entry of `order`
    // and the time left of its wait.
    tressel::ArrayOf<int32_t>* showSteps;
    tressel::ArrayOf<float>* showWaits;

    void Construct();
    void Start();
    void Update();
    // One frame: the keys of this frame, then the show's progress.
    void Step(bool showDown, bool resetDown, float delta);
    void BeginShow();
    int32_t ShowCount() const;
    void ShowVariant(int32_t index, int32_t variant);
    void ResetItems();

    // The variant draw; null draws from the engine's range (a test seam over that default).
    static int32_t (*random)(int32_t min, int32_t max);
};

void LinkVariantShowcase();
} // namespace Game
