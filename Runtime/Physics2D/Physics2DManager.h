#pragma once
// The 2D physics module: one Box2D world with its static ground body for the whole process,
// the manager that steps it in the fixed step, writes body poses back to transforms (parent
// first), interpolates or extrapolates them per frame (deepest first), keeps colliders from
// reacting to the transform moves physics makes itself, and filters contacts by enabled state,
// body kinds and layers.
#include <cstdint>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"

class b2World;
class b2Body;
class Collider2D;
class Rigidbody2D;
class CollisionListener2D;
struct ContactRecord2D;

// Builds the managed 2D collision of a contact record copy; installed by the scripting bindings.
typedef tressel::Object* (*ScriptCollision2DFactory)(const ContactRecord2D& copy);
void SetScriptCollision2DFactory(ScriptCollision2DFactory factory);
ScriptCollision2DFactory GetScriptCollision2DFactory();

// An intrusive link of a rigid body in one of the manager's lists.
struct Rigidbody2DLink
{
    Rigidbody2DLink* previous = nullptr;
    Rigidbody2DLink* next = nullptr;
    Rigidbody2D* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink()
    {
        if (next == nullptr)
            return;
        previous->next = next;
        next->previous = previous;
        previous = next = nullptr;
    }
};

// A circular list around a sentinel; walking and linking allocate nothing.
class Rigidbody2DList
{
public:
    Rigidbody2DList() { m_Head.previous = m_Head.next = &m_Head; }
    Rigidbody2DList(const Rigidbody2DList&) = delete;
    Rigidbody2DList& operator=(const Rigidbody2DList&) = delete;
    ~Rigidbody2DList() { Clear(); }

    void PushFront(Rigidbody2DLink& link)
    {
        link.Unlink();
        link.previous = &m_Head;
        link.next = m_Head.next;
        m_Head.next->previous = &link;
        m_Head.next = &link;
    }
    bool IsEmpty() const { return m_Head.next == &m_Head; }
    Rigidbody2DLink* First() { return m_Head.next; }
    const Rigidbody2DLink* End() const { return &m_Head; }
    void Clear()
    {
        while (!IsEmpty())
            m_Head.next->Unlink();
    }
    int Count() const
    {
        int count = 0;
        for (const Rigidbody2DLink* link = m_Head.next; link != &m_Head; link = link->next)
            ++count;
        return count;
    }

private:
    Rigidbody2DLink m_Head;
};

class Physics2DManager : public IPhysics2D
{
public:
    static constexpr int kDepthLists = 64;

    Physics2DManager();
    ~Physics2DManager() override;

    // One simulation step of the fixed delta time.
    virtual void FixedUpdate();
    // Once per frame after the fixed steps: interpolated and extrapolated poses.
    virtual void Interpolate();
    tressel::Object* MakeScriptCollision2D(void* record) override;

    void SetTransformMessagesEnabled(bool enabled) { m_TransformMessagesEnabled = enabled; }
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }
    // Off while Interpolate writes: rigid bodies then ignore every transform change.
    bool GetRigidbodyTransformMessagesEnabled() const { return m_RigidbodyTransformMessagesEnabled; }

    bool GetIgnoreCollision(const Collider2D* a, const Collider2D* b) const;
    // No operation of 2D physics adds pairs; this is for callers that do.
    void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore);
    void RemoveIgnoredPairs(const Collider2D* collider);

    // Files the rigid body under its hierarchy depth (at most 63) and returns the depth.
    int AddRigidbody(Rigidbody2D& body);
    void RemoveRigidbody(Rigidbody2D& body);

    void ColliderChanged(Collider2D& collider, bool keepContacts);
    void ColliderRemoved(Collider2D& collider);
    void RigidbodyRemoved(Rigidbody2D& body);

    // Box2D pairs no two bodies of which neither is dynamic; where one side is a trigger they
    // still meet: each step their overlapping fixtures begin and end pairs of the listener.
    void UpdateTriggerOverlaps();

    Rigidbody2DList& GetDepthList(int index) { return m_DepthLists[index]; }
    Rigidbody2DList& GetInterpolationList() { return m_InterpolationList; }

private:
    static std::pair<const Collider2D*, const Collider2D*> OrderedPair(const Collider2D* a, const Collider2D* b);
    struct PairHash
    {
        size_t operator()(const std::pair<const Collider2D*, const Collider2D*>& pair) const;
    };

    std::unordered_set<std::pair<const Collider2D*, const Collider2D*>, PairHash> m_IgnoredPairs;
    Rigidbody2DList m_DepthLists[kDepthLists];
    Rigidbody2DList m_InterpolationList;
    bool m_TransformMessagesEnabled = true;
    bool m_RigidbodyTransformMessagesEnabled = true;
    bool m_DepthListsChanged = true;
    // The collider pairs (instance IDs, the lower first) that UpdateTriggerOverlaps found
    // overlapping, in the world of that generation.
    std::set<std::pair<int32_t, int32_t>> m_TriggerOverlaps;
    uint32_t m_TriggerOverlapsGeneration = 0;
};

namespace Physics2DModule
{
// Creates the manager and the world (gravity (0, -9.81)) and installs the player-loop hooks.
void Initialize();
void CreateWorld(float gravityX, float gravityY);
void DestroyWorld();
void Shutdown();
// After a scene unload: a world left with nothing but the bare ground body is made afresh
// with the settings' gravity.
void ResetWorldIfEmpty();
// Adds the class registrations of every 2D physics class.
void RegisterClasses();
// Hands RegisterClasses to the engine's class registration.
void Register();
} // namespace Physics2DModule

Physics2DManager* GetPhysics2DManager();
b2World* GetPhysics2DWorld();
b2Body* GetGroundBody2D();
CollisionListener2D* GetCollisionListener2D();
// Counts the worlds made so far: Box2D objects remember the one they were made in.
uint32_t GetPhysics2DWorldGeneration();
