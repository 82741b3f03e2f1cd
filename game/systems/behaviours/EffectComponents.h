#pragma once
// The least effect components the pooled effects need ("Game.dll", namespace Game).
// EffectLevelSwitch shows the children of an effect by the game's effect level: child i shows
// while the effect is shown and the level is at least its minimum level (0 for children past
// the list), and the effect's category (1 to 3 are budgeted) says which budget it counts in.
// EffectLifetime gives an effect prefab's play time in seconds.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
struct ParticleSystem;
}

namespace Game
{
// Shown, the particle systems in active objects restart from empty; hidden, every one stops
// and empties.
struct EffectLevelSwitch : MovraEngine::MovraBehaviour
{
    int32_t category;
    tressel::ArrayOf<int32_t>* minimumLevels;
    // The particle systems below it that were active when it woke.
    tressel::ArrayOf<MovraEngine::ParticleSystem*>* particles;

    void Awake();
    int32_t get_category() { return category; }
    // Minimum level of child `index`.
    int32_t MinimumLevel(int32_t index);
    void Apply(bool show, int32_t level);
};

// Switches a set of decoration objects by a level: object j shows while on and the level is
// at least minLevels[j]; on, the particle systems in active objects restart from empty, off,
// every one stops and empties.
struct ParticleToggle : MovraEngine::MovraBehaviour
{
    tressel::ArrayOf<MovraEngine::GameObject*>* objects;
    tressel::ArrayOf<int32_t>* minLevels;
    // The particle systems below it that were active when it woke.
    tressel::ArrayOf<MovraEngine::ParticleSystem*>* particles;

    void Awake();
    void Show(bool on, int32_t level);
};

struct EffectLifetime : MovraEngine::MovraBehaviour
{
    float lifetime;
    void Construct();
};

// A scene marker with the engine's start and frame messages and nothing in them.
struct EffectIdleBehaviour : MovraEngine::MovraBehaviour
{
    void Start() {}
    void Update() {}
};

// Equality of int keys for the game's keyed tables: ==, and the int as its own hash.
struct IntEqualityComparer : tressel::Object
{
    static IntEqualityComparer* s_Default;
    bool Equals(int32_t a, int32_t b) { return a == b; }
    int32_t GetHashCode(int32_t value) { return value; }
    // One shared instance, made on first use.
    static IntEqualityComparer* get_Default();
};

void LinkEffectComponents();
} // namespace Game
