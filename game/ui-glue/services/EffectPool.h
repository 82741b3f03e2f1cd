#pragma once
// Pooled effects ("Game.dll", namespace Game). Effects are prefabs loaded by name once into a
// pool; copies are reused. EffectPoolManager hands out PooledEffect instances (at most
// maxActive, a spawn beyond that evicting a less important one or being refused), trims pools
// unused for 10 seconds, and keeps the effect budget: per tier (from the effect level) and
// category, at most budgetLimits effects are shown in full, the others at level 0.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace Game
{
struct EffectPool;

struct PooledEffect : MovraEngine::MovraBehaviour
{
    tressel::String* poolName;
    int32_t userTag;
    EffectPool* owner; // the pool's release and state callbacks; null when unbound
    bool playing;
    float startTime;
    float lifetime;
    int32_t priority;
    MovraEngine::GameObject* effectObject;
    int32_t effectLayer;
    bool replayable;
    bool ignoreBudget;
    int32_t budgetRow;
    bool quitting;
    bool stopPending;

    void Construct();
    void Play(bool ignore, float seconds);
    void Play(float seconds) { Play(false, seconds); }
    void Stop();
    void Activate();
    void Deactivate();
    void ScheduleStop(float seconds);
    void ApplyLevel(bool show);
    bool get_playing() { return playing; }
    bool get_replayable() { return replayable; }
    void set_replayable(bool value) { replayable = value; }
    // The timed stop (run by the engine's delayed call).
    void TimedStop();
    void OnApplicationQuit() { quitting = true; }
    void OnDestroy();
};

struct EffectPool : MovraEngine::MovraBehaviour
{
    tressel::String* effectName;
    int32_t boundCount;
    float lastUsedTime;
    float defaultLifetime;
    MovraEngine::GameObject* prefab;
    bool loading;
    bool closed;
    tressel::List<PooledEffect*>* pending;

    void Construct();
    void Load(tressel::String* name);
    void OnLoaded(tressel::Object* asset);
    bool Bind(PooledEffect* effect);
    void OnInstanceState(PooledEffect* effect, int32_t state);
    void AttachEffect(PooledEffect* effect);
    void DetachEffect(PooledEffect* effect);
    void OnInstanceReleased(PooledEffect* effect, bool destroyed);
    void Clear();
    void OnDestroy() { closed = true; }
};

struct EffectPoolManager : MovraEngine::MovraBehaviour
{
    static constexpr const char* kObjectName = "EffectPoolManager";
    static EffectPoolManager* instance;
    static int32_t effectLevel;
    static int32_t highLevelThreshold;
    static int32_t lowLevelThreshold;
    static int32_t budgetLimits[2][3];
    static int32_t budgetCounts[2][3];
    static int32_t budgetTier;

    tressel::List<EffectPool*>* pools;
    tressel::List<PooledEffect*>* active;
    int32_t maxActive;
    int32_t maxIdle;
    MovraEngine::Transform* idleRoot;
    MovraEngine::Transform* poolsRoot;
    bool hideEffects;

    void Construct();
    static EffectPoolManager* get_Instance();
    void CreateRoots();
    PooledEffect* Spawn(tressel::String* name, int32_t priority);
    PooledEffect* TakeIdleInstance();
    void Recycle(PooledEffect* effect);
    void Forget(PooledEffect* effect);
    // Every 60th frame: drops one pool unused for 10 seconds, and idle instances past maxIdle.
    void TrimPools();
    void Update() { TrimPools(); }
    EffectPool* FindPool(tressel::String* name);

    int32_t get_maxActive() { return maxActive; }
    void set_maxActive(int32_t value);
    int32_t get_maxIdle() { return maxIdle; }
    void set_maxIdle(int32_t value);
    bool get_hideEffects() { return hideEffects; }
    void set_hideEffects(bool value) { hideEffects = value; }
    static int32_t get_effectLevel() { return effectLevel; }
    static void set_effectLevel(int32_t value);
    static int32_t get_budgetTier() { return budgetTier; }
    // Cells outside rows 0..1 and columns 0..2 raise an index error.
    static int32_t GetBudgetLimit(int32_t row, int32_t column);
    static void SetBudgetLimit(int32_t row, int32_t column, int32_t value);
    static int32_t GetBudgetCount(int32_t row, int32_t column);
    static void SetBudgetCount(int32_t row, int32_t column, int32_t value);

    // Where pools get their prefabs (default: the game's asset loader); the callback takes the
    // loaded asset or null. The tests hand prefabs over directly.
    using PrefabSource = std::function<void(const std::string& name, std::function<void(tressel::Object*)> done)>;
    static void SetPrefabSource(PrefabSource source);
    // The statics back to their start values (tests).
    static void ResetStatics();
    void OnDestroy();
};

void LinkEffectPool();
} // namespace Game
