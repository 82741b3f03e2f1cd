#pragma once
// The 2D world's contact listener: one record per touching pair of colliders, updated from
// Box2D's callbacks during the step and turned into enter, stay and exit messages (collision
// or trigger family) after it, when the scene may change. Records survive fixture re-creation
// with keep-contacts, so a pair that still touches continues with "stay".
#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Maths/Vector2.h"

class Collider2D;
class Rigidbody2D;

enum ContactState2D : int32_t
{
    kContactDead = 0,
    kContactEntered = 1,
    kContactExited = 2,
    kContactStaying = 3,
    kContactRecreated = 4,
};

// One pair of colliders; the argument of collision messages is a copy of it.
struct ContactRecord2D
{
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int32_t pointCount = 0;
    int32_t touchingCount = 0;
    Vector2f normal;
    Vector2f points[2];
    float separations[2] = {0.0f, 0.0f};
    Vector2f relativeVelocity;
    int32_t state = kContactDead;
    uint8_t forA = 0;
    uint8_t trigger = 0;
    uint8_t reported = 0;
};

class CollisionListener2D : public b2ContactListener
{
public:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    // The same for a pair of colliders that Box2D itself does not pair (two bodies neither of
    // which is dynamic, one side a trigger): their fixtures began or stopped overlapping.
    void BeginPair(Collider2D* a, Collider2D* b, bool trigger);
    void EndPair(Collider2D* a, Collider2D* b);
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    void ReportCollisions();
    void MarkColliderContacts(const Collider2D* collider, int32_t state);
    void ForgetCollider(const Collider2D* collider);
    void ForgetRigidbody(const Rigidbody2D* body);
    // Drops every record (the world is made afresh).
    void Clear();

    size_t GetRecordCount() const { return m_Contacts.size(); }
    const ContactRecord2D* FindRecord(const Collider2D* a, const Collider2D* b) const;

private:
    // Instance IDs, the lower first: pairs are reported in the same order on every run.
    typedef std::pair<int32_t, int32_t> Key;
    static Key MakeKey(const Collider2D* a, const Collider2D* b);

    struct KeyHash
    {
        size_t operator()(const Key& key) const
        {
            return std::hash<uint64_t>()(static_cast<uint64_t>(static_cast<uint32_t>(key.first)) << 32 |
                                         static_cast<uint32_t>(key.second));
        }
    };
    ContactRecord2D* Find(const Key& key) const;
    std::map<Key, ContactRecord2D>::iterator Erase(std::map<Key, ContactRecord2D>::iterator it);

    // The records in report order, and a hash index of them for the lookups Box2D's callbacks
    // make per contact per step (the map's nodes stay put, so the index holds their records).
    std::map<Key, ContactRecord2D> m_Contacts;
    std::unordered_map<Key, ContactRecord2D*, KeyHash> m_Index;
    std::vector<ContactRecord2D> m_Pending;
};
