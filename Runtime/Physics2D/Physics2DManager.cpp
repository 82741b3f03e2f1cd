/*
 * Runs one Box2D world in step with the engine's transforms and reports which colliders meet.
 * FixedStepHook calls FixedUpdate, which saves poses for blending, steps the world, adds the
 * trigger pairs Box2D leaves out, writes bodies back to transforms and then reports collisions;
 * InterpolationHook later blends or extrapolates the saved poses. World, ground body, listeners
 * and manager sit in one shared ModuleState, whose generation number rises with each world
 * created. Initialize makes the manager and world and installs the hooks; Shutdown destroys the
 * world before it deletes the manager.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include <box2d/box2d.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/Camera/GlobalCallbacks.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DHelpers.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/TypeTree.h"

namespace Physics2DManagerUnit
{
// Drops each pair that names the collider on either side. erase returns the iterator after the
// removed pair, so both branches advance the loop.
void ForgetTriggerOverlaps(std::set<std::pair<int32_t, int32_t>>& pairs, int32_t colliderID)
{
    for (auto it = pairs.begin(); it != pairs.end();)
        it = it->first == colliderID || it->second == colliderID ? pairs.erase(it) : std::next(it);
}

// The fixtures of other non-dynamic bodies whose shapes overlap one child of a trigger fixture
// and that the contact filter lets meet it (dynamic bodies are Box2D's own pairs).
class TriggerOverlapQuery : public b2QueryCallback
{
public:
    TriggerOverlapQuery(b2ContactFilter& filter, b2Fixture* trigger, int child)
        : m_Filter(filter), m_Trigger(trigger), m_Child(child)
    {
    }
    // Box2D calls this for fixtures whose broad-phase box touches the queried one. Boxes are
    // larger than shapes, so the exact test still follows. Each path returns true, because false
    // would end the query and lose the remaining fixtures.
    bool ReportFixture(b2Fixture* other) override
    {
        b2Body* body = other->GetBody();
        if (body == m_Trigger->GetBody() || body->GetType() == b2_dynamicBody || !body->IsEnabled())
            return true;
        if (!m_Filter.ShouldCollide(m_Trigger, other))
            return true;
        auto* a = reinterpret_cast<Collider2D*>(m_Trigger->GetUserData().pointer);
        auto* b = reinterpret_cast<Collider2D*>(other->GetUserData().pointer);
        if (a == nullptr || b == nullptr || a == b)
            return true;
        // A shape such as a chain has several children. The first that overlaps is enough, and the
        // break keeps the pair from being added once per child.
        for (int child = 0; child < other->GetShape()->GetChildCount(); ++child)
            if (b2TestOverlap(m_Trigger->GetShape(), m_Child, other->GetShape(), child,
                              m_Trigger->GetBody()->GetTransform(), body->GetTransform()))
            {
                found.emplace_back(a, b);
                break;
            }
        return true;
    }
    std::vector<std::pair<Collider2D*, Collider2D*>> found;

private:
    // The query borrows the filter and the fixture; UpdateTriggerOverlaps makes one query per
    // child and drops it after QueryAABB.
    b2ContactFilter& m_Filter;
    b2Fixture* m_Trigger;
    int m_Child;
};

// Static and kinematic bodies meet only through triggers; disabled colliders never meet; then
// layers and ignored pairs decide.
class ContactFilter2D : public b2ContactFilter
{
public:
    // Box2D asks this before it creates a contact, and TriggerOverlapQuery calls it directly, so
    // both ways of meeting obey the same rules.
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override
    {
        // One sensor is enough to get past: a static wall against a kinematic platform stops here,
        // a static trigger against the same platform goes on.
        if (fixtureA->GetBody()->GetType() != b2_dynamicBody && fixtureB->GetBody()->GetType() != b2_dynamicBody &&
            !fixtureA->IsSensor() && !fixtureB->IsSensor())
            return false;
        auto* a = reinterpret_cast<Collider2D*>(fixtureA->GetUserData().pointer);
        auto* b = reinterpret_cast<Collider2D*>(fixtureB->GetUserData().pointer);
        if (a == nullptr || b == nullptr || !a->GetEnabled() || !b->GetEnabled())
            return false;
        GameObject* ownerA = a->GetGameObject();
        GameObject* ownerB = b->GetGameObject();
        if (ownerA == nullptr || ownerB == nullptr)
            return false;
        if (!Physics2DTuning::LayersCollide(static_cast<int>(ownerA->GetLayer()), static_cast<int>(ownerB->GetLayer())))
            return false;
        // Without a manager there are no ignored pairs, so the fixtures may meet.
        Physics2DManager* manager = GetPhysics2DManager();
        return manager == nullptr || !manager->GetIgnoreCollision(a, b);
    }
};

// Box2D destroys the fixtures and joints of a body it destroys; their owners let go of them.
class DestructionListener2D : public b2DestructionListener
{
public:
    // Box2D calls this for joints that go because their body goes, not for an explicit
    // DestroyJoint. A pointer kept by the component would dangle.
    void SayGoodbye(b2Joint* joint) override
    {
        if (auto* component = reinterpret_cast<Joint2D*>(joint->GetUserData().pointer))
            component->ForgetBox2DJoint();
    }
    void SayGoodbye(b2Fixture* fixture) override
    {
        if (auto* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer))
            collider->ForgetFixture(fixture);
    }
};

// The world keeps raw pointers to the listener, filter and destruction listener, so these live
// beside it and are reused for each new world.
struct ModuleState
{
    Physics2DManager* manager = nullptr;
    std::unique_ptr<b2World> world;
    // Owned by the world; null while there is no world.
    b2Body* ground = nullptr;
    CollisionListener2D listener;
    ContactFilter2D filter;
    DestructionListener2D destruction;
    // The first world gets 1, so an object that remembers 0 belongs to no world.
    uint32_t generation = 0;
};

ScriptCollision2DFactory g_ScriptCollisionFactory = nullptr;

// A function-local static is built on the first call, so static initialisers of other units cannot
// meet it unconstructed.
ModuleState& State()
{
    static ModuleState state;
    return state;
}

// Null when the body has no game object or no Transform; the callers test for it.
Transform* BodyTransform(Rigidbody2D& body)
{
    GameObject* owner = body.GetGameObject();
    return owner != nullptr ? dynamic_cast<Transform*>(owner->GetTransform()) : nullptr;
}

// The hook is a plain function pointer, so it looks the manager up at each call and does nothing
// when there is none.
void FixedStepHook()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->FixedUpdate();
}

void InterpolationHook()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->Interpolate();
}

// The base needs a class record before the derived class is registered, so a missing base is
// registered on demand.
template <class T, class Base>
void RegisterConcrete2DClass()
{
    if (FindClassRecord(Base::kClassId) == nullptr)
        EnsureClassRegistered(Base::kClassId);
    RegisterClass(T::kClassId, Base::kClassId, T::GetClassStringStatic(), sizeof(T), &ProduceObjectOf<T>, false);
}

// Takes the base first as for concrete classes, but passes no producer function, since an abstract
// class has no instances of its own.
template <class T, class Base>
void RegisterAbstract2DClass()
{
    if (FindClassRecord(Base::kClassId) == nullptr)
        EnsureClassRegistered(Base::kClassId);
    RegisterClass(T::kClassId, Base::kClassId, T::GetClassStringStatic(), sizeof(T), nullptr, true);
}

void InitializeSettingsClass()
{
    RegisterRenamedField("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    GetGlobalCallbackLists()[kWorldUnloadedCallbacks].Register(&Physics2DModule::ResetWorldIfEmpty);
    Physics2DModule::Initialize();
}

// The callback goes before the world and manager it works on. It must be the same function pointer
// that InitializeSettingsClass registered.
void CleanupSettingsClass()
{
    GetGlobalCallbackLists()[kWorldUnloadedCallbacks].Unregister(&Physics2DModule::ResetWorldIfEmpty);
    Physics2DModule::Shutdown();
}
} // namespace Physics2DManagerUnit

using namespace Physics2DManagerUnit;

Physics2DManager* GetPhysics2DManager() { return State().manager; }
b2World* GetPhysics2DWorld() { return State().world.get(); }
b2Body* GetGroundBody2D() { return State().ground; }
CollisionListener2D* GetCollisionListener2D() { return &State().listener; }
uint32_t GetPhysics2DWorldGeneration() { return State().generation; }

void SetScriptCollision2DFactory(ScriptCollision2DFactory factory) { g_ScriptCollisionFactory = factory; }
ScriptCollision2DFactory GetScriptCollision2DFactory() { return g_ScriptCollisionFactory; }

Physics2DManager::Physics2DManager() = default;

// The record arrives untyped and must point to a ContactRecord2D, since the cast cannot tell. The
// result is null when the record or the factory is missing.
tressel::Object* Physics2DManager::MakeScriptCollision2D(void* record)
{
    if (record == nullptr || g_ScriptCollisionFactory == nullptr)
        return nullptr;
    return g_ScriptCollisionFactory(*static_cast<const ContactRecord2D*>(record));
}

// The links live inside the bodies. A body that outlives the manager must not keep pointers to the
// list heads destroyed here.
Physics2DManager::~Physics2DManager()
{
    for (Rigidbody2DList& list : m_DepthLists)
        list.Clear();
    m_InterpolationList.Clear();
}

// Puts the lower instance ID first so that both argument orders give one key: IDs 12 and 7 become
// (7, 12) either way. Neither pointer may be null.
std::pair<const Collider2D*, const Collider2D*> Physics2DManager::OrderedPair(const Collider2D* a, const Collider2D* b)
{
    return a->GetInstanceID() < b->GetInstanceID() ? std::make_pair(a, b) : std::make_pair(b, a);
}

size_t Physics2DManager::PairHash::operator()(const std::pair<const Collider2D*, const Collider2D*>& pair) const
{
    return std::hash<const void*>()(pair.first) * 31u + std::hash<const void*>()(pair.second);
}

// The contact filter asks this for each pair that passes the layer test; the check for an empty
// set spares the hashing when nothing is ignored.
bool Physics2DManager::GetIgnoreCollision(const Collider2D* a, const Collider2D* b) const
{
    if (a == nullptr || b == nullptr || a == b || m_IgnoredPairs.empty())
        return false;
    return m_IgnoredPairs.count(OrderedPair(a, b)) != 0;
}

// The set holds each ordered pair once, so ignoring twice or restoring an absent pair changes
// nothing.
void Physics2DManager::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore)
{
    if (a == nullptr || b == nullptr || a == b)
        return;
    if (ignore)
        m_IgnoredPairs.insert(OrderedPair(a, b));
    else
        m_IgnoredPairs.erase(OrderedPair(a, b));
}

// The keys are raw pointers. A collider's pairs must go before it is destroyed, or a new collider
// at the same address would inherit them.
void Physics2DManager::RemoveIgnoredPairs(const Collider2D* collider)
{
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end();)
        it = (it->first == collider || it->second == collider) ? m_IgnoredPairs.erase(it) : std::next(it);
}

// PushFront unlinks first, so a second call moves a listed body to its new depth. A body under 70
// parents goes into list 63 while 70 is returned. The changed flag makes the next FixedUpdate
// rebuild the interpolation list.
int Physics2DManager::AddRigidbody(Rigidbody2D& body)
{
    Transform* transform = BodyTransform(body);
    const int depth = transform != nullptr ? transform->CountParents() : 0;
    m_DepthLists[depth < kDepthLists ? depth : kDepthLists - 1].PushFront(body.m_DepthLink);
    m_DepthListsChanged = true;
    return depth;
}

// Unlinking a link that is in no list does nothing, so removal may be repeated.
void Physics2DManager::RemoveRigidbody(Rigidbody2D& body)
{
    body.m_DepthLink.Unlink();
    body.m_InterpolationLink.Unlink();
    m_DepthListsChanged = true;
}

// With its overlaps forgotten, a pair that still overlaps counts as new in the next
// UpdateTriggerOverlaps and begins again.
void Physics2DManager::ColliderChanged(Collider2D& collider, bool keepContacts)
{
    State().listener.MarkColliderContacts(&collider, keepContacts ? kContactRecreated : kContactDead);
    ForgetTriggerOverlaps(m_TriggerOverlaps, collider.GetInstanceID());
}

void Physics2DManager::ColliderRemoved(Collider2D& collider)
{
    State().listener.ForgetCollider(&collider);
    ForgetTriggerOverlaps(m_TriggerOverlaps, collider.GetInstanceID());
}

// Compares this step's overlaps with those kept from the last one. If (1, 2) and (3, 4) were kept
// and (3, 4) and (5, 6) are found, then (1, 2) ends, (5, 6) begins and (3, 4) is left alone.
void Physics2DManager::UpdateTriggerOverlaps()
{
    ModuleState& state = State();
    b2World* world = state.world.get();
    if (world == nullptr)
        return;
    // Pairs from an earlier world are dropped without an end, since CreateWorld has already
    // cleared the listener that knew them.
    if (m_TriggerOverlapsGeneration != state.generation)
    {
        m_TriggerOverlaps.clear();
        m_TriggerOverlapsGeneration = state.generation;
    }
    typedef std::pair<int32_t, int32_t> Key;
    // The ordered key merges repeats: two overlapping static triggers find each other from both
    // sides, and a collider with several fixtures can be found more than once.
    std::map<Key, std::pair<Collider2D*, Collider2D*>> now;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == b2_dynamicBody || !body->IsEnabled())
            continue;
        for (b2Fixture* trigger = body->GetFixtureList(); trigger != nullptr; trigger = trigger->GetNext())
        {
            if (!trigger->IsSensor())
                continue;
            for (int child = 0; child < trigger->GetShape()->GetChildCount(); ++child)
            {
                TriggerOverlapQuery query(state.filter, trigger, child);
                world->QueryAABB(&query, trigger->GetAABB(child));
                for (const auto& [a, b] : query.found)
                {
                    const int32_t idA = a->GetInstanceID();
                    const int32_t idB = b->GetInstanceID();
                    now.emplace(idA < idB ? Key(idA, idB) : Key(idB, idA), idA < idB ? std::make_pair(a, b)
                                                                                     : std::make_pair(b, a));
                }
            }
        }
    }
    for (auto it = m_TriggerOverlaps.begin(); it != m_TriggerOverlaps.end();)
    {
        if (now.count(*it) != 0)
        {
            ++it;
            continue;
        }
        // IDs are looked up because a collider may have been destroyed since the last step; its
        // pair is then erased without an end.
        auto* a = dynamic_cast<Collider2D*>(FindObjectByInstanceId(it->first));
        auto* b = dynamic_cast<Collider2D*>(FindObjectByInstanceId(it->second));
        if (a != nullptr && b != nullptr)
            state.listener.EndPair(a, b);
        it = m_TriggerOverlaps.erase(it);
    }
    // insert reports false for a pair kept from the last step, so BeginPair runs once for an
    // overlap that lasts.
    for (const auto& [key, pair] : now)
        if (m_TriggerOverlaps.insert(key).second)
            state.listener.BeginPair(pair.first, pair.second, true);
}

void Physics2DManager::RigidbodyRemoved(Rigidbody2D& body) { State().listener.ForgetRigidbody(&body); }

// The order matters: old poses are saved before the step replaces them, and transforms are written
// before collisions are reported, so that callbacks see the positions after the step.
void Physics2DManager::FixedUpdate()
{
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;
    TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;

    for (Rigidbody2DLink* link = m_InterpolationList.First(); link != m_InterpolationList.End(); link = link->next)
    {
        Rigidbody2D& body = *link->owner;
        if (!body.IsBodyActive())
            continue;
        // The pose reached by the last step becomes the start of the next blend. Clearing the flag
        // otherwise keeps Interpolate from using a stale pose when interpolation is switched on
        // later.
        if (body.GetInterpolation() != 0)
        {
            body.m_PreviousPose = body.m_CurrentPose;
            body.m_HasPreviousPose = true;
        }
        else
            body.m_HasPreviousPose = false;
    }

    TuneJointSprings(*world);
    world->Step(delta, Physics2DTuning::GetVelocityIterations(), Physics2DTuning::GetPositionIterations());
    // Needs the positions the step has just produced, and runs before ReportCollisions so that
    // trigger pairs are part of the same report.
    UpdateTriggerOverlaps();

    SetTransformMessagesEnabled(false);
    if (m_DepthListsChanged)
        m_InterpolationList.Clear();
    // List 0 holds the roots. Moving a parent carries its children along, so each child's world
    // pose has to be written after it. Pushing to the front in this order leaves the deepest
    // bodies first in the interpolation list.
    for (Rigidbody2DList& list : m_DepthLists)
    {
        for (Rigidbody2DLink* link = list.First(); link != list.End();)
        {
            // The successor is read before the body is handled, so the walk goes on even if the
            // handling unlinks this body.
            Rigidbody2DLink* next = link->next;
            Rigidbody2D& body = *link->owner;
            link = next;
            b2Body* box2dBody = body.GetBody();
            if (box2dBody == nullptr || !box2dBody->IsEnabled())
                continue;
            // Comes before the awake test so that the override also ends for a body that fell
            // asleep in this step.
            body.EndAngularOverride();
            if (m_DepthListsChanged && body.GetInterpolation() != 0)
                m_InterpolationList.PushFront(body.m_InterpolationLink);
            if (!box2dBody->IsAwake())
                continue;
            // A NaN or infinite pose is reset before it can reach the transform and its children.
            if (!std::isfinite(box2dBody->GetPosition().x) || !std::isfinite(box2dBody->GetPosition().y) ||
                !std::isfinite(box2dBody->GetAngle()))
                body.ResetInvalidBody();
            Transform* transform = BodyTransform(body);
            if (transform == nullptr)
                continue;
            Vector3f position;
            Quaternionf rotation;
            transform->GetPositionAndRotation(position, rotation);
            // atan2 gives half the transform's angle about Z. With a body at 1.5 radians and shown
            // at 0.5, the transform stands at 1.0 and is turned by 0.5. Turning by the difference
            // keeps any tilt about X and Y.
            const float shown = std::atan2(rotation.z, rotation.w);
            const Quaternionf turned = Physics2DZRotation(box2dBody->GetAngle() - 2.0f * shown) * rotation;
            // Box2D has no depth, so z stays what the transform had.
            const Vector3f moved(box2dBody->GetPosition().x, box2dBody->GetPosition().y, position.z);
            body.m_WritingTransform = true;
            transform->SetPositionAndRotation(moved, turned);
            // Both poses are equal here; Interpolate later changes only m_WrittenPose.
            body.m_WrittenPose = body.m_CurrentPose = Pose2D{moved, turned};
            body.m_WritingTransform = false;
        }
    }
    m_DepthListsChanged = false;
    SetTransformMessagesEnabled(true);

    // The earlier value is put back, not simply false, so a ban set by a caller outlasts the
    // report.
    const bool disallowed = IsDestroyImmediateDisallowed();
    SetDestroyImmediateDisallowed(true);
    State().listener.ReportCollisions();
    SetDestroyImmediateDisallowed(disallowed);
}

// Starts from the poses of the last step and leaves m_CurrentPose alone, so several frames between
// two steps do not add up errors.
void Physics2DManager::Interpolate()
{
    if (m_InterpolationList.IsEmpty())
        return;
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    SetTransformMessagesEnabled(false);
    m_RigidbodyTransformMessagesEnabled = false;
    const float elapsed = static_cast<float>(time->GetCurTime()) - static_cast<float>(time->GetFixedTime());
    const float delta = time->GetFixedDeltaTime();
    // With 0.005 s elapsed of a 0.02 s step, t is 0.25: a quarter of the current pose and three
    // quarters of the previous one. A zero step shows the current pose.
    float t = delta > 0.0f ? elapsed / delta : 1.0f;
    if (t > 1.0f)
        t = 1.0f;
    for (Rigidbody2DLink* link = m_InterpolationList.First(); link != m_InterpolationList.End(); link = link->next)
    {
        Rigidbody2D& body = *link->owner;
        if (!body.IsBodyActive() || body.GetInterpolation() == 0 || !body.m_HasPreviousPose || body.IsSleeping())
            continue;
        Transform* transform = BodyTransform(body);
        if (transform == nullptr)
            continue;
        const Pose2D& current = body.m_CurrentPose;
        const Pose2D& previous = body.m_PreviousPose;
        Vector3f position;
        Quaternionf rotation;
        if (body.GetInterpolation() == 1)
        {
            const float s = t < 0.0f ? 0.0f : t;
            position = current.position * s + previous.position * (1.0f - s);
            rotation = Quaternionf::Slerp(previous.rotation, current.rotation, s);
        }
        else
        {
            b2Body* box2dBody = body.GetBody();
            // Extrapolation runs ahead of the current pose by the elapsed time: at 4 units a
            // second, 0.005 s adds 0.02 units.
            const b2Vec2 velocity = box2dBody->GetLinearVelocity();
            position = Vector3f(current.position.x + elapsed * velocity.x, current.position.y + elapsed * velocity.y,
                                current.position.z);
            // While an angular override is pending, the body's own angular velocity is not the one
            // to show, so the saved one is used.
            const float omega =
                body.m_AngularOverridePending ? body.m_SavedAngularVelocity : box2dBody->GetAngularVelocity();
            // The factor turns radians into degrees; a spin of at most 0.00001 degrees a second
            // leaves the rotation untouched.
            if (std::fabs(omega) * 57.29578f > 0.00001f)
                rotation = Physics2DZRotation(omega * elapsed) * current.rotation;
            else
                rotation = current.rotation;
        }
        body.m_WritingTransform = true;
        transform->SetPositionAndRotation(position, rotation);
        body.m_WrittenPose = Pose2D{position, rotation};
        body.m_WritingTransform = false;
    }
    m_RigidbodyTransformMessagesEnabled = true;
    SetTransformMessagesEnabled(true);
}

// May be called again: an existing manager or world is kept and only the hooks are set anew.
void Physics2DModule::Initialize()
{
    ModuleState& state = State();
    if (state.manager == nullptr)
    {
        state.manager = new Physics2DManager();
        SetPhysics2DInterface(state.manager);
    }
    if (!state.world)
        CreateWorld(0.0f, -9.81f);
    PlayerLoopModuleHooks& hooks = GetPlayerLoopModuleHooks();
    hooks.physics2DFixedStep = &FixedStepHook;
    hooks.physics2DAfterFixedSteps = &InterpolationHook;
}

// Raising the generation tells holders of older Box2D objects that those are no longer valid. The
// listener is cleared before it is attached, so no contact of an earlier world remains in it.
void Physics2DModule::CreateWorld(float gravityX, float gravityY)
{
    ModuleState& state = State();
    state.world = std::make_unique<b2World>(b2Vec2(gravityX, gravityY));
    ++state.generation;
    state.listener.Clear();
    state.world->SetContactListener(&state.listener);
    state.world->SetContactFilter(&state.filter);
    state.world->SetDestructionListener(&state.destruction);
    // A default body definition is a static body at the origin.
    b2BodyDef ground;
    state.ground = state.world->CreateBody(&ground);
}

void Physics2DModule::DestroyWorld()
{
    ModuleState& state = State();
    if (!state.world)
        return;
    // DestroyBody makes the destruction listener run for joints and fixtures on the ground. The
    // world's own destructor would not call it, and their owners would keep dangling pointers.
    if (state.ground != nullptr)
        state.world->DestroyBody(state.ground);
    state.ground = nullptr;
    state.world.reset();
    state.listener.Clear();
    if (state.manager != nullptr)
    {
        // Bodies of the old world are gone: nothing stays listed.
        for (int i = 0; i < Physics2DManager::kDepthLists; ++i)
            state.manager->GetDepthList(i).Clear();
        state.manager->GetInterpolationList().Clear();
    }
}

// The world goes first because DestroyWorld still empties the manager's lists. The hooks are
// cleared only if they are the ones Initialize set.
void Physics2DModule::Shutdown()
{
    DestroyWorld();
    ModuleState& state = State();
    PlayerLoopModuleHooks& hooks = GetPlayerLoopModuleHooks();
    if (hooks.physics2DFixedStep == &FixedStepHook)
    {
        hooks.physics2DFixedStep = nullptr;
        hooks.physics2DAfterFixedSteps = nullptr;
    }
    delete state.manager;
    state.manager = nullptr;
    SetPhysics2DInterface(nullptr);
}

void Physics2DModule::ResetWorldIfEmpty()
{
    ModuleState& state = State();
    b2World* world = state.world.get();
    // The ground is itself one body, so a count of 1 means no others.
    if (world == nullptr || world->GetBodyCount() > 1 || world->GetJointCount() > 0)
        return;
    // Fixtures attached to the ground do not raise the body count and need their own test.
    if (state.ground != nullptr && (state.ground->GetFixtureList() != nullptr || state.ground->GetJointList() != nullptr))
        return;
    DestroyWorld();
    const Vector2f gravity = Physics2DTuning::GetGravity();
    CreateWorld(gravity.x, gravity.y);
}

// The order of the entries is free, since each registration function first ensures its base:
// PolygonCollider2D stands before PolygonColliderBase2D.
void Physics2DModule::RegisterClasses()
{
    AddClassRegistration(Physics2DSettings::kClassId, &RegisterConcrete2DClass<Physics2DSettings, GlobalGameManager>,
                         &InitializeSettingsClass, nullptr, &CleanupSettingsClass);
    AddClassRegistration(Rigidbody2D::kClassId, &RegisterConcrete2DClass<Rigidbody2D, Component>,
                         &RegisterRigidbody2DMessageHandlers);
    AddClassRegistration(Collider2D::kClassId, &RegisterAbstract2DClass<Collider2D, Behaviour>,
                         &RegisterCollider2DMessageHandlers);
    AddClassRegistration(CircleCollider2D::kClassId, &RegisterConcrete2DClass<CircleCollider2D, Collider2D>);
    AddClassRegistration(PolygonCollider2D::kClassId,
                         &RegisterConcrete2DClass<PolygonCollider2D, PolygonColliderBase2D>);
    AddClassRegistration(PolygonColliderBase2D::kClassId,
                         &RegisterAbstract2DClass<PolygonColliderBase2D, Collider2D>);
    AddClassRegistration(BoxCollider2D::kClassId, &RegisterConcrete2DClass<BoxCollider2D, Collider2D>);
    AddClassRegistration(EdgeCollider2D::kClassId, &RegisterConcrete2DClass<EdgeCollider2D, Collider2D>);
    AddClassRegistration(Joint2D::kClassId, &RegisterAbstract2DClass<Joint2D, Behaviour>);
    AddClassRegistration(AnchoredJoint2D::kClassId, &RegisterAbstract2DClass<AnchoredJoint2D, Joint2D>);
    AddClassRegistration(SpringJoint2D::kClassId, &RegisterConcrete2DClass<SpringJoint2D, AnchoredJoint2D>);
    AddClassRegistration(DistanceJoint2D::kClassId, &RegisterConcrete2DClass<DistanceJoint2D, AnchoredJoint2D>);
    AddClassRegistration(HingeJoint2D::kClassId, &RegisterConcrete2DClass<HingeJoint2D, AnchoredJoint2D>);
    AddClassRegistration(SliderJoint2D::kClassId, &RegisterConcrete2DClass<SliderJoint2D, AnchoredJoint2D>);
    AddClassRegistration(WheelJoint2D::kClassId, &RegisterConcrete2DClass<WheelJoint2D, AnchoredJoint2D>);
    AddClassRegistration(PhysicsMaterial2D::kClassId, &RegisterConcrete2DClass<PhysicsMaterial2D, NamedObject>);
}

void Physics2DModule::Register() { AddNativeClassRegistrar(&Physics2DModule::RegisterClasses); }
