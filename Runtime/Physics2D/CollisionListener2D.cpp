/*
 * Turns begin and end callbacks into one state per collider pair, then walks those states to send
 * messages. BeginPair and EndPair count the overlapping fixtures of a pair, and PreSolve fills in
 * the geometry of a pair already begun. The Mark and Forget calls change or remove records when a
 * collider or body does. ReportCollisions first copies what is to be sent into m_Pending and
 * advances or erases the records, then sends from the copies, so handlers may alter m_Contacts
 * meanwhile. Every change to the map's set of records is mirrored in m_Index, which points into
 * the map's nodes.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"

#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace CollisionListener2DUnit
{
// The fixture's user data holds the address of its Collider2D, so whoever creates a fixture must
// store exactly that type. It is null for a fixture with no collider, and the callbacks then
// ignore the contact.
Collider2D* ColliderOfFixture(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

bool IsLive(Collider2D* collider)
{
    GameObject* owner = collider->GetGameObject();
    return owner != nullptr && owner->IsActive() && collider->GetEnabled();
}

// Velocity of a point fixed to the body: the linear velocity plus the spin crossed with the offset
// from the centre of mass. With w = 2 and r = (3, 0), the spin adds (0, 6).
b2Vec2 PointVelocity(b2Body* body, const b2Vec2& point)
{
    const b2Vec2 r = point - body->GetWorldCenter();
    const float w = body->GetAngularVelocity();
    return body->GetLinearVelocity() + b2Vec2(-w * r.y, w * r.x);
}

// Whether any class has a handler for the message: without one, sending it reaches nobody.
bool AnyClassHandles(const MessageIdentifier& message)
{
    const MessageRegistry* registry = GetMessageRegistry();
    if (registry == nullptr || message.messageID < 0 || message.messageID >= registry->m_MessageCount)
        return false;
    // The message's bits are one run of m_ClassCount bits.
    const size_t end = static_cast<size_t>(message.messageID + 1) * static_cast<size_t>(registry->m_ClassCount);
    // Reads the run a word at a time. With 100 classes, message 1 owns bits 100 to 199: 28 bits
    // from word 1, all 64 of word 2, then 8 of word 3.
    for (size_t bit = end - static_cast<size_t>(registry->m_ClassCount); bit < end;)
    {
        const size_t offset = bit % 64;
        const size_t take = std::min<size_t>(64 - offset, end - bit);
        uint64_t bits = registry->m_Bits[bit / 64] >> offset;
        // Masks off bits of the next message. A full word skips this, because shifting a 64-bit
        // value by 64 is undefined.
        if (take < 64)
            bits &= (uint64_t(1) << take) - 1;
        if (bits != 0)
            return true;
        bit += take;
    }
    return false;
}

bool AnyCollisionMessageHandled()
{
    for (const MessageIdentifier* message : {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D,
                                             &kOnTriggerEnter2D, &kOnTriggerStay2D, &kOnTriggerExit2D})
        if (AnyClassHandles(*message))
            return true;
    return false;
}

// Only when the setting is on does a mark made by a handler stop the remaining receivers of this
// copy.
bool Cancelled(const ContactRecord2D& copy)
{
    return Physics2DTuning::GetChangeStopsCallbacks() &&
           (copy.state == kContactDead || copy.state == kContactRecreated);
}
} // namespace CollisionListener2DUnit

using namespace CollisionListener2DUnit;

// Makes the lookup independent of argument order: IDs 7 and 3 give (3, 7) either way round. The
// record's own A and B follow the order of the BeginPair call instead.
CollisionListener2D::Key CollisionListener2D::MakeKey(const Collider2D* a, const Collider2D* b)
{
    const int32_t idA = a->GetInstanceID();
    const int32_t idB = b->GetInstanceID();
    return idA < idB ? Key(idA, idB) : Key(idB, idA);
}

ContactRecord2D* CollisionListener2D::Find(const Key& key) const
{
    auto found = m_Index.find(key);
    return found != m_Index.end() ? found->second : nullptr;
}

std::map<CollisionListener2D::Key, ContactRecord2D>::iterator CollisionListener2D::Erase(
    std::map<Key, ContactRecord2D>::iterator it)
{
    // The index entry goes first, since the key is read from the map node that the next line
    // frees.
    m_Index.erase(it->first);
    return m_Contacts.erase(it);
}

const ContactRecord2D* CollisionListener2D::FindRecord(const Collider2D* a, const Collider2D* b) const
{
    return Find(MakeKey(a, b));
}

void CollisionListener2D::Clear()
{
    m_Contacts.clear();
    m_Index.clear();
    m_Pending.clear();
}

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    Collider2D* a = ColliderOfFixture(contact->GetFixtureA());
    Collider2D* b = ColliderOfFixture(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    BeginPair(a, b, contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor());
}

void CollisionListener2D::BeginPair(Collider2D* a, Collider2D* b, bool trigger)
{
    const Key key = MakeKey(a, b);
    ContactRecord2D* found = Find(key);
    const bool inserted = found == nullptr;
    if (inserted)
    {
        found = &m_Contacts.try_emplace(key).first->second;
        m_Index.emplace(key, found);
    }
    ContactRecord2D& record = *found;
    // Another fixture of a pair already touching only raises the count, so a collider made of
    // several fixtures still gives one enter and one exit.
    if (!inserted && (record.state == kContactEntered || record.state == kContactStaying))
    {
        ++record.touchingCount;
        return;
    }
    // A re-created collider that still touches carries on with "stay".
    const bool continues = !inserted && record.state == kContactRecreated;
    // Keeps the fact that the pair was reported before. Without it, a re-created pair that
    // separates before the next report would be erased by EndPair with no exit message.
    const uint8_t reported = continues ? record.reported : 0;
    record = ContactRecord2D();
    record.rigidbodyA = a->GetAttachedRigidbody();
    record.rigidbodyB = b->GetAttachedRigidbody();
    record.colliderA = a;
    record.colliderB = b;
    record.touchingCount = 1;
    record.trigger = trigger ? 1 : 0;
    record.state = continues ? kContactStaying : kContactEntered;
    record.reported = reported;
}

// Stores the geometry of the latest contact solved for the pair. Where several fixtures touch,
// each call overwrites the one before.
void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    Collider2D* a = ColliderOfFixture(fixtureA);
    Collider2D* b = ColliderOfFixture(fixtureB);
    if (a == nullptr || b == nullptr)
        return;
    ContactRecord2D* found = Find(MakeKey(a, b));
    if (found == nullptr)
        return;
    ContactRecord2D& record = *found;
    if (record.state != kContactEntered && record.state != kContactStaying && record.state != kContactRecreated)
        return;
    const b2Manifold* manifold = contact->GetManifold();
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();
    b2WorldManifold world;
    // The manifold is stored in the shapes' local frames; the transforms and radii turn it into
    // world points and a normal from fixture A to fixture B.
    world.Initialize(manifold, bodyA->GetTransform(), fixtureA->GetShape()->m_radius, bodyB->GetTransform(),
                     fixtureB->GetShape()->m_radius);
    // The record runs from its own collider A; this contact may name the pair the other way.
    const float sign = record.colliderA == a ? 1.0f : -1.0f;
    record.pointCount = manifold->pointCount;
    record.normal = Vector2f(sign * world.normal.x, sign * world.normal.y);
    for (int i = 0; i < 2; ++i)
    {
        record.points[i] = Vector2f(world.points[i].x, world.points[i].y);
        record.separations[i] = world.separations[i];
    }
    // Velocity of B as seen from A, taken at the first contact point and then turned by the same
    // sign as the normal. If the record's A is this contact's B, a normal of (0, 1) is stored as
    // (0, -1).
    const b2Vec2 relative = PointVelocity(bodyB, world.points[0]) - PointVelocity(bodyA, world.points[0]);
    record.relativeVelocity = Vector2f(sign * relative.x, sign * relative.y);
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    Collider2D* a = ColliderOfFixture(contact->GetFixtureA());
    Collider2D* b = ColliderOfFixture(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    EndPair(a, b);
}

void CollisionListener2D::EndPair(Collider2D* a, Collider2D* b)
{
    const Key key = MakeKey(a, b);
    ContactRecord2D* found = Find(key);
    if (found == nullptr)
        return;
    ContactRecord2D& record = *found;
    // With three fixture overlaps, the first two ends stop here and only the third ends the pair.
    if (--record.touchingCount > 0)
        return;
    if (IsLive(a) && IsLive(b))
    {
        // The mark has to outlast the end of the old fixtures: Recreated lets BeginPair carry the
        // pair on, and Dead lets ReportCollisions drop it silently.
        if (record.state == kContactDead || record.state == kContactRecreated)
            return;
        // A pair that began and ended between two reports was never announced, so it is erased and
        // neither enter nor exit is sent.
        if (record.reported != 0)
            record.state = kContactExited;
        else
            Erase(m_Contacts.find(key));
    }
    else
    {
        // A missing or inactive game object or a disabled collider on either side ends the pair
        // with no exit message.
        record.state = kContactDead;
    }
}

// Records take the given state, except Dead ones, which cannot be revived here. Copies waiting to
// be sent become Dead whatever state is given.
void CollisionListener2D::MarkColliderContacts(const Collider2D* collider, int32_t state)
{
    for (auto& [key, record] : m_Contacts)
        if (record.state != kContactDead && (record.colliderA == collider || record.colliderB == collider))
            record.state = state;
    for (ContactRecord2D& copy : m_Pending)
        if (copy.colliderA == collider || copy.colliderB == collider)
            copy.state = kContactDead;
}

// Erases the records at once, so no exit follows and a later EndPair for the pair finds nothing.
// Waiting copies are only marked, because ReportCollisions may be walking m_Pending and a handler
// may hold a pointer to an element.
void CollisionListener2D::ForgetCollider(const Collider2D* collider)
{
    for (auto it = m_Contacts.begin(); it != m_Contacts.end();)
        it = (it->second.colliderA == collider || it->second.colliderB == collider) ? Erase(it) : std::next(it);
    for (ContactRecord2D& copy : m_Pending)
        if (copy.colliderA == collider || copy.colliderB == collider)
            copy.state = kContactDead;
}

void CollisionListener2D::ForgetRigidbody(const Rigidbody2D* body)
{
    for (auto it = m_Contacts.begin(); it != m_Contacts.end();)
        it = (it->second.rigidbodyA == body || it->second.rigidbodyB == body) ? Erase(it) : std::next(it);
    for (ContactRecord2D& copy : m_Pending)
        if (copy.rigidbodyA == body || copy.rigidbodyB == body)
            copy.state = kContactDead;
}

void CollisionListener2D::ReportCollisions()
{
    // With no class to receive them, the records only change state and no copy is made.
    const bool sending = AnyCollisionMessageHandled();
    // At most one copy per record: one allocation, and no copying as the list grows.
    if (sending)
        m_Pending.reserve(m_Contacts.size());
    for (auto it = m_Contacts.begin(); it != m_Contacts.end();)
    {
        ContactRecord2D& record = it->second;
        switch (record.state)
        {
        case kContactDead:
            it = Erase(it);
            continue;
        case kContactRecreated:
            // Still Recreated means no fixture touched again since the mark, so the pair leaves.
            // The state is set before copying because the copy's state picks the message.
            record.state = kContactExited;
            [[fallthrough]];
        case kContactExited:
            if (sending)
                m_Pending.push_back(record);
            it = Erase(it);
            continue;
        case kContactEntered:
            // Set even when nothing is sent, so EndPair treats the pair as announced.
            record.reported = 1;
            if (sending)
                m_Pending.push_back(record);
            // Must follow the copy, which has to keep Entered to be sent as an enter message.
            record.state = kContactStaying;
            break;
        default:
            record.reported = 1;
            // Stay messages pause only while both sides have a rigid body and both sleep. A
            // sleeping body on a collider without one still gets them.
            if (sending && !(record.rigidbodyA != nullptr && record.rigidbodyB != nullptr && record.rigidbodyA->IsSleeping() &&
                  record.rigidbodyB->IsSleeping()))
                m_Pending.push_back(record);
            break;
        }
        ++it;
    }

    for (size_t i = 0; i < m_Pending.size(); ++i)
    {
        // Handlers may cancel this copy: it is read afresh after every message.
        const ContactRecord2D snapshot = m_Pending[i];
        Component* receivers[4] = {snapshot.rigidbodyA, snapshot.colliderA, snapshot.rigidbodyB, snapshot.colliderB};
        // If body and collider share a game object, the body alone stands for that side, so the
        // object is not addressed twice.
        if (snapshot.rigidbodyA != nullptr && snapshot.colliderA->GetGameObject() == snapshot.rigidbodyA->GetGameObject())
            receivers[1] = nullptr;
        if (snapshot.rigidbodyB != nullptr && snapshot.colliderB->GetGameObject() == snapshot.rigidbodyB->GetGameObject())
            receivers[3] = nullptr;
        const bool trigger = snapshot.trigger != 0;
        const MessageIdentifier& message =
            snapshot.state == kContactEntered
                ? (trigger ? kOnTriggerEnter2D : kOnCollisionEnter2D)
                : (snapshot.state == kContactExited ? (trigger ? kOnTriggerExit2D : kOnCollisionExit2D)
                                                    : (trigger ? kOnTriggerStay2D : kOnCollisionStay2D));
        for (int r = 0; r < 4; ++r)
        {
            Component* receiver = receivers[r];
            if (receiver == nullptr)
                continue;
            MessageData data;
            const bool sideA = r < 2;
            // A trigger message carries just the other side's collider; a collision message
            // carries the whole record.
            if (trigger)
                data = MessageData::ObjectOf(sideA ? snapshot.colliderB : snapshot.colliderA, Collider2D::kClassId);
            else
            {
                // Both sides receive the same copy, so forA is rewritten before each send to tell
                // the receiver which side it is.
                m_Pending[i].forA = sideA ? 1 : 0;
                data.type = kMessageParameterCollision2D;
                data.data.pointer = &m_Pending[i];
            }
            receiver->SendMessage(message, data);
            if (Cancelled(m_Pending[i]))
                break;
        }
    }
    m_Pending.clear();
    // Clearing alone would keep the capacity reserved for every record; this asks for it to be
    // released.
    m_Pending.shrink_to_fit();
}
