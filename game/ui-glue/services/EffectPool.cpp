#include "game/ui-glue/services/EffectPool.h"

#include <algorithm>
#include <memory>

#include "Runtime/Scripting/ScriptApi.h"
#include "game/lua/LuaSceneLookups.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/systems/behaviours/EffectComponents.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/GCHandle.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
constexpr const char* kEffectImage = "Game.dll";
constexpr const char* kIdleRootName = "IdleEffects";
constexpr const char* kPoolsRootName = "EffectPools";
constexpr const char* kInstanceName = "PooledEffect";
constexpr const char* kIdleName = "PooledEffect (idle)";
constexpr const char* kTimedStopName = "TimedStop";
constexpr int32_t kTrimFrames = 60;
constexpr float kPoolIdleSeconds = 10.0f;
constexpr int32_t kStartLimits[2][3] = {{3, 6, 10}, {5, 10, 20}};

EffectPoolManager::PrefabSource& Source()
{
    static EffectPoolManager::PrefabSource source;
    return source;
}

float Now() { return MovraEngine::Time::get_time(); }

bool Alive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

::GameObject* Native(MovraEngine::GameObject* object) { return ScriptApi::ObjectFromManaged<::GameObject>(object); }

void ResetPose(MovraEngine::Transform* t, bool local)
{
    if (local)
    {
        t->set_localPosition(MovraEngine::Vector3{0, 0, 0});
        t->set_localRotation(MovraEngine::Quaternion::get_identity());
    }
    else
    {
        t->set_position(MovraEngine::Vector3{0, 0, 0});
        t->set_rotation(MovraEngine::Quaternion::get_identity());
    }
    t->set_localScale(MovraEngine::Vector3{1, 1, 1});
}

template <class T>
void RemoveAt(tressel::List<T>* list, int32_t index)
{
    for (int32_t k = index; k + 1 < list->size; ++k)
        list->items->Items()[k] = list->items->Items()[k + 1];
    list->items->Items()[--list->size] = T();
    ++list->version;
}

template <class T>
bool ListRemove(tressel::List<T>* list, T item)
{
    for (int32_t i = 0; i < tressel::ListCount(list); ++i)
        if (tressel::ListAt(list, i) == item)
        {
            RemoveAt(list, i);
            return true;
        }
    return false;
}

template <class T>
tressel::List<T>* ListCopy(tressel::List<T>* list)
{
    auto* copy = tressel::NewList<T>();
    for (int32_t i = 0; i < tressel::ListCount(list); ++i)
        tressel::ListAdd(copy, tressel::ListAt(list, i));
    return copy;
}

// The budget tables are two rows of three: a cell outside them raises the index error.
void CheckCell(int32_t row, int32_t column)
{
    if (row < 0 || row >= 2 || column < 0 || column >= 3)
        tressel::RaiseIndexOutOfRange("budget cell (%d, %d) is outside the two rows of three", row, column);
}

tressel::ClassDef<PooledEffect, MovraEngine::MovraBehaviour> s_PooledEffect(
    kEffectImage, "Game", "PooledEffect", [](tressel::ClassBuilder<PooledEffect>& c) {
        c.Field("userTag", &PooledEffect::userTag);
        c.Field("poolName", &PooledEffect::poolName, tressel::kFieldPrivate);
        c.Field("effectObject", &PooledEffect::effectObject, tressel::kFieldPrivate);
        c.Method<&PooledEffect::Construct>(".ctor");
        c.Method<&PooledEffect::TimedStop>(kTimedStopName);
        c.Method<&PooledEffect::OnApplicationQuit>("OnApplicationQuit", MovraEngine::kPrivateMethod);
        c.Method<&PooledEffect::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });
tressel::ClassDef<EffectPool, MovraEngine::MovraBehaviour> s_EffectPool(
    kEffectImage, "Game", "EffectPool", [](tressel::ClassBuilder<EffectPool>& c) {
        c.Field("effectName", &EffectPool::effectName, tressel::kFieldPrivate);
        c.Field("prefab", &EffectPool::prefab, tressel::kFieldPrivate);
        c.Field("pending", &EffectPool::pending, tressel::kFieldPrivate);
        c.Method<&EffectPool::Construct>(".ctor");
        c.Method<&EffectPool::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });
tressel::ClassDef<EffectPoolManager, MovraEngine::MovraBehaviour> s_EffectPoolManager(
    kEffectImage, "Game", "EffectPoolManager", [](tressel::ClassBuilder<EffectPoolManager>& c) {
        c.Field("pools", &EffectPoolManager::pools, tressel::kFieldPrivate);
        c.Field("active", &EffectPoolManager::active, tressel::kFieldPrivate);
        c.Field("idleRoot", &EffectPoolManager::idleRoot, tressel::kFieldPrivate);
        c.Field("poolsRoot", &EffectPoolManager::poolsRoot, tressel::kFieldPrivate);
        c.StaticField("instance", &EffectPoolManager::instance, tressel::kFieldPrivate);
        c.Method<&EffectPoolManager::Construct>(".ctor");
        c.Method<&EffectPoolManager::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&EffectPoolManager::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });
} // namespace

EffectPoolManager* EffectPoolManager::instance = nullptr;
int32_t EffectPoolManager::effectLevel = 10;
int32_t EffectPoolManager::highLevelThreshold = 10;
int32_t EffectPoolManager::lowLevelThreshold = 5;
int32_t EffectPoolManager::budgetLimits[2][3] = {{3, 6, 10}, {5, 10, 20}};
int32_t EffectPoolManager::budgetCounts[2][3] = {};
int32_t EffectPoolManager::budgetTier = 1;

// ---- PooledEffect ----
void PooledEffect::Construct()
{
    lifetime = -1.0f;
    priority = 10;
    budgetRow = -1;
}

void PooledEffect::Play(bool ignore, float seconds)
{
    if (playing)
    {
        if (!replayable)
            return;
        Stop();
    }
    playing = true;
    if (stopPending)
    {
        CancelInvoke();
        stopPending = false;
    }
    lifetime = -1.0f;
    startTime = Now();
    if (seconds >= 0.0f)
    {
        lifetime = seconds;
        Invoke(tressel::NewString(kTimedStopName), seconds);
        stopPending = true;
    }
    ignoreBudget = ignore;
    Activate();
}

void PooledEffect::Activate()
{
    if (owner != nullptr)
        owner->OnInstanceState(this, 0);
    get_gameObject()->SetActive(true);
    ApplyLevel(true);
}

void PooledEffect::Stop()
{
    if (stopPending)
    {
        CancelInvoke();
        stopPending = false;
    }
    Deactivate();
}

void PooledEffect::TimedStop()
{
    stopPending = false;
    Stop();
}

void PooledEffect::Deactivate()
{
    playing = false;
    ApplyLevel(false);
    get_gameObject()->SetActive(false);
    userTag = 0;
    EffectPool* pool = owner;
    if (pool != nullptr)
        pool->OnInstanceState(this, 1);
    if (pool != nullptr)
        pool->OnInstanceReleased(this, false);
}

void PooledEffect::ScheduleStop(float seconds)
{
    if (seconds > 0.0f && !stopPending)
    {
        Invoke(tressel::NewString(kTimedStopName), seconds);
        stopPending = true;
    }
}

void PooledEffect::ApplyLevel(bool show)
{
    if (!Alive(effectObject))
        return;
    EffectLevelSwitch* level = effectObject->GetComponent<EffectLevelSwitch>();
    if (level == nullptr)
        return;
    const int32_t c = level->category;
    if (c < 1 || c > 3)
    {
        level->Apply(show, EffectPoolManager::effectLevel);
        return;
    }
    if (show)
    {
        budgetRow = EffectPoolManager::budgetTier;
        if (budgetRow >= 0)
        {
            const int32_t n = EffectPoolManager::budgetCounts[budgetRow][c - 1];
            if (!ignoreBudget && n >= EffectPoolManager::budgetLimits[budgetRow][c - 1])
            {
                budgetRow = -1;
                level->Apply(true, 0);
                return;
            }
            EffectPoolManager::budgetCounts[budgetRow][c - 1] = n + 1;
        }
        level->Apply(true, EffectPoolManager::effectLevel);
        return;
    }
    if (budgetRow >= 0)
    {
        EffectPoolManager::budgetCounts[budgetRow][c - 1] -= 1;
        budgetRow = -1;
    }
    level->Apply(false, EffectPoolManager::effectLevel);
}

void PooledEffect::OnDestroy()
{
    if (playing && !quitting && stopPending)
    {
        CancelInvoke();
        stopPending = false;
    }
    if (owner != nullptr)
        owner->OnInstanceReleased(this, true);
    else if (Alive(EffectPoolManager::instance))
        EffectPoolManager::instance->Forget(this);
}

// ---- EffectPool ----
void EffectPool::Construct()
{
    defaultLifetime = -1.0f;
    loading = true;
    pending = tressel::NewList<PooledEffect*>();
}

void EffectPool::Load(tressel::String* name)
{
    effectName = name;
    // The load may end after the pool is gone (a restart tears the scene down meanwhile): the
    // answer follows the pool through a weak handle and reaches it only while it still exists.
    struct WeakPool
    {
        explicit WeakPool(EffectPool* pool) : handle(tressel::NewWeakGCHandle(pool)) {}
        WeakPool(const WeakPool&) = delete;
        WeakPool& operator=(const WeakPool&) = delete;
        ~WeakPool() { tressel::FreeGCHandle(handle); }
        tressel::GCHandle handle;
    };
    const auto weak = std::make_shared<WeakPool>(this);
    auto done = [weak](tressel::Object* asset) {
        auto* pool = static_cast<EffectPool*>(tressel::GCHandleTarget(weak->handle));
        if (pool != nullptr && Alive(pool))
            pool->OnLoaded(asset);
    };
    const std::string text = tressel::StringToUtf8(name);
    if (Source())
    {
        Source()(text, done);
        return;
    }
    const GameLibHooks::AssetServices& assets = GameLibHooks::Assets();
    if (!assets.loadAsyncWithTarget)
    {
        done(nullptr);
        return;
    }
    // The pool keeps the prefab itself, so the loader's entry is let go once it is delivered.
    assets.loadAsyncWithTarget(text, false, false, [done](void* asset) {
        const GameLibHooks::AssetServices& services = GameLibHooks::Assets();
        done(asset != nullptr && services.toManaged ? services.toManaged(asset) : nullptr);
    });
}

void EffectPool::OnLoaded(tressel::Object* asset)
{
    prefab = asset != nullptr && tressel::IsInstanceOf(asset, tressel::ClassOf<MovraEngine::GameObject>())
                 ? static_cast<MovraEngine::GameObject*>(asset)
                 : nullptr;
    loading = false;
    tressel::List<PooledEffect*>* waiting = ListCopy(pending);
    const bool usable = prefab != nullptr && !closed;
    if (usable)
        if (EffectLifetime* life = prefab->GetComponent<EffectLifetime>())
            defaultLifetime = life->lifetime;
    const float now = Now();
    for (int32_t i = 0; i < tressel::ListCount(waiting); ++i)
    {
        PooledEffect* e = tressel::ListAt(waiting, i);
        if (!Alive(e))
            continue;
        if (!usable || !e->playing)
        {
            e->Stop();
            continue;
        }
        const float l = e->lifetime >= 0.0f ? e->lifetime : defaultLifetime;
        if (l >= 0.0f && e->startTime + l <= now)
        {
            e->Stop();
            continue;
        }
        e->Activate();
        if (EffectPoolManager::instance != nullptr && EffectPoolManager::instance->hideEffects && e->effectObject)
            LuaMarshal::SetRenderersHidden(Native(e->effectObject), true);
        if (l > 0.0f)
            e->ScheduleStop(e->startTime + l - now);
    }
    tressel::ListClear(pending);
}

bool EffectPool::Bind(PooledEffect* effect)
{
    effect->poolName = effectName;
    effect->owner = nullptr;
    if (!loading && prefab == nullptr)
        return false;
    ++boundCount;
    effect->owner = this;
    return true;
}

void EffectPool::OnInstanceState(PooledEffect* effect, int32_t state)
{
    if (state == 0)
        AttachEffect(effect);
    else if (state == 1)
        DetachEffect(effect);
}

void EffectPool::AttachEffect(PooledEffect* e)
{
    if (loading)
    {
        tressel::ListAdd(pending, e);
        return;
    }
    if (prefab == nullptr)
        return;
    MovraEngine::Transform* own = get_transform();
    MovraEngine::GameObject* g;
    if (own->get_childCount() == 0)
        g = static_cast<MovraEngine::GameObject*>(MovraEngine::Object::Instantiate(prefab));
    else
    {
        g = own->GetChild(0)->get_gameObject();
        g->SetActive(true);
    }
    g->get_transform()->SetParent(e->get_transform(), false);
    ResetPose(g->get_transform(), true);
    e->effectObject = g;
    e->effectLayer = g->get_layer();
    const int32_t layer = e->get_gameObject()->get_layer();
    if (layer != 0)
        LuaMarshal::SetLayer(Native(g), layer, true);
    if (EffectPoolManager::instance != nullptr && EffectPoolManager::instance->hideEffects)
        LuaMarshal::SetRenderersHidden(Native(g), true);
    if (e->lifetime < 0.0f)
    {
        e->lifetime = defaultLifetime;
        e->ScheduleStop(defaultLifetime);
    }
}

void EffectPool::DetachEffect(PooledEffect* e)
{
    if (loading)
    {
        ListRemove(pending, e);
        return;
    }
    if (!Alive(e->effectObject))
    {
        e->effectObject = nullptr;
        return;
    }
    if (e->get_gameObject()->get_layer() != 0)
        LuaMarshal::SetLayer(Native(e->effectObject), e->effectLayer, true);
    e->effectObject->get_transform()->SetParent(get_transform(), false);
    e->effectObject->SetActive(false);
    e->effectObject = nullptr;
}

void EffectPool::OnInstanceReleased(PooledEffect* e, bool destroyed)
{
    --boundCount;
    e->owner = nullptr;
    lastUsedTime = Now();
    ListRemove(pending, e);
    EffectPoolManager* manager = EffectPoolManager::instance;
    if (!Alive(manager))
        return;
    if (destroyed)
        manager->Forget(e);
    else
        manager->Recycle(e);
}

void EffectPool::Clear()
{
    tressel::List<PooledEffect*>* waiting = ListCopy(pending);
    for (int32_t i = 0; i < tressel::ListCount(waiting); ++i)
        if (Alive(tressel::ListAt(waiting, i)))
            tressel::ListAt(waiting, i)->Stop();
    tressel::ListClear(pending);
    closed = true;
}

// ---- EffectPoolManager ----
void EffectPoolManager::Construct()
{
    pools = tressel::NewList<EffectPool*>();
    active = tressel::NewList<PooledEffect*>();
    maxActive = 20;
    maxIdle = 20;
}

EffectPoolManager* EffectPoolManager::get_Instance()
{
    if (Alive(instance))
        return instance;
    instance = MovraEngine::AsInstance<EffectPoolManager>(
        MovraEngine::Object::FindObjectOfType(MovraEngine::TypeOfClass<EffectPoolManager>()));
    if (Alive(instance))
    {
        if (instance->pools == nullptr)
            instance->Construct();
        if (instance->idleRoot == nullptr)
            instance->CreateRoots();
        return instance;
    }
    instance = nullptr;
    MovraEngine::GameObject* holder = MovraEngine::GameObject::New(kObjectName);
    EffectPoolManager* manager = holder->AddComponent<EffectPoolManager>();
    if (manager->pools == nullptr)
        manager->Construct();
    instance = manager;
    manager->CreateRoots();
    return instance;
}

void EffectPoolManager::CreateRoots()
{
    MovraEngine::GameObject* idle = MovraEngine::GameObject::New(kIdleRootName);
    MovraEngine::GameObject* pool = MovraEngine::GameObject::New(kPoolsRootName);
    idleRoot = idle->get_transform();
    poolsRoot = pool->get_transform();
    idleRoot->SetParent(get_transform(), false);
    poolsRoot->SetParent(get_transform(), false);
}

EffectPool* EffectPoolManager::FindPool(tressel::String* name)
{
    const std::string text = tressel::StringToUtf8(name);
    for (int32_t i = 0; i < tressel::ListCount(pools); ++i)
    {
        EffectPool* pool = tressel::ListAt(pools, i);
        if (Alive(pool) && tressel::StringToUtf8(pool->effectName) == text)
            return pool;
    }
    return nullptr;
}

PooledEffect* EffectPoolManager::Spawn(tressel::String* name, int32_t p)
{
    if (name == nullptr)
        return nullptr;
    if (tressel::ListCount(active) > maxActive)
    {
        int32_t count = 0;
        int32_t largest = -1;
        for (int32_t i = 0; i < tressel::ListCount(active); ++i)
        {
            PooledEffect* e = tressel::ListAt(active, i);
            if (Alive(e) && !e->replayable)
            {
                ++count;
                largest = std::max(largest, e->priority);
            }
        }
        if (count > maxActive)
        {
            if (largest <= p)
                return nullptr;
            for (int32_t i = 0; i < tressel::ListCount(active); ++i)
            {
                PooledEffect* e = tressel::ListAt(active, i);
                if (!Alive(e))
                {
                    RemoveAt(active, i);
                    break;
                }
                if (!e->replayable && e->priority >= p)
                {
                    RemoveAt(active, i);
                    e->Stop();
                    break;
                }
            }
        }
    }
    EffectPool* pool = FindPool(name);
    if (pool == nullptr)
    {
        MovraEngine::GameObject* holder = MovraEngine::GameObject::New(tressel::StringToUtf8(name).c_str());
        pool = holder->AddComponent<EffectPool>();
        if (pool->pending == nullptr)
            pool->Construct();
        holder->get_transform()->SetParent(poolsRoot, false);
        tressel::ListAdd(pools, pool);
        ResetPose(holder->get_transform(), false);
        holder->SetActive(false);
        pool->Load(name);
    }
    PooledEffect* e = TakeIdleInstance();
    e->priority = p;
    if (pool->Bind(e))
        return e;
    Recycle(e);
    return nullptr;
}

PooledEffect* EffectPoolManager::TakeIdleInstance()
{
    PooledEffect* e;
    if (idleRoot->get_childCount() == 0)
    {
        MovraEngine::GameObject* holder = MovraEngine::GameObject::New(kInstanceName);
        holder->get_transform()->SetParent(get_transform(), false);
        e = holder->AddComponent<PooledEffect>();
        if (e->priority == 0 && e->budgetRow == 0)
            e->Construct();
    }
    else
    {
        e = idleRoot->GetChild(0)->get_gameObject()->GetComponent<PooledEffect>();
        e->get_transform()->SetParent(get_transform(), false);
    }
    MovraEngine::GameObject* g = e->get_gameObject();
    g->set_layer(0);
    ResetPose(g->get_transform(), false);
    g->set_name(tressel::NewString(kInstanceName));
    tressel::ListAdd(active, e);
    return e;
}

void EffectPoolManager::Recycle(PooledEffect* e)
{
    Forget(e);
    MovraEngine::GameObject* g = e->get_gameObject();
    g->set_name(tressel::NewString(kIdleName));
    g->get_transform()->SetParent(idleRoot, false);
    g->SetActive(false);
}

void EffectPoolManager::Forget(PooledEffect* e) { ListRemove(active, e); }

void EffectPoolManager::TrimPools()
{
    if (MovraEngine::Time::get_frameCount() % kTrimFrames != 0)
        return;
    const float now = Now();
    for (int32_t i = 0; i < poolsRoot->get_childCount(); ++i)
    {
        EffectPool* pool = poolsRoot->GetChild(i)->get_gameObject()->GetComponent<EffectPool>();
        if (pool == nullptr || pool->boundCount != 0 || now - pool->lastUsedTime < kPoolIdleSeconds)
            continue;
        ListRemove(pools, pool);
        pool->Clear();
        MovraEngine::Object::Destroy(pool->get_gameObject());
        break;
    }
    const int32_t surplus = idleRoot->get_childCount() - maxIdle;
    for (int32_t i = 0; i < surplus; ++i)
        MovraEngine::Object::Destroy(idleRoot->GetChild(i)->get_gameObject());
}

void EffectPoolManager::set_maxActive(int32_t value)
{
    if (value >= 1)
        maxActive = value;
}

void EffectPoolManager::set_maxIdle(int32_t value)
{
    if (value >= 1)
        maxIdle = value;
}

void EffectPoolManager::set_effectLevel(int32_t value)
{
    if (value < 0)
        return;
    effectLevel = value;
    budgetTier = value >= highLevelThreshold ? 1 : (value < lowLevelThreshold ? -1 : 0);
}

int32_t EffectPoolManager::GetBudgetLimit(int32_t row, int32_t column)
{
    CheckCell(row, column);
    return budgetLimits[row][column];
}
void EffectPoolManager::SetBudgetLimit(int32_t row, int32_t column, int32_t value)
{
    CheckCell(row, column);
    budgetLimits[row][column] = value;
}
int32_t EffectPoolManager::GetBudgetCount(int32_t row, int32_t column)
{
    CheckCell(row, column);
    return budgetCounts[row][column];
}
void EffectPoolManager::SetBudgetCount(int32_t row, int32_t column, int32_t value)
{
    CheckCell(row, column);
    budgetCounts[row][column] = value;
}

void EffectPoolManager::SetPrefabSource(PrefabSource source) { Source() = std::move(source); }

void EffectPoolManager::ResetStatics()
{
    instance = nullptr;
    effectLevel = 10;
    highLevelThreshold = 10;
    lowLevelThreshold = 5;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
        {
            budgetLimits[r][c] = kStartLimits[r][c];
            budgetCounts[r][c] = 0;
        }
    budgetTier = 1;
}

void EffectPoolManager::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

void LinkEffectPool() {}
} // namespace Game
