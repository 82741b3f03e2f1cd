#pragma once
// MovraEngine 2D physics classes of the contact messages: the 2D rigid body, one contact
// point and the collision a 2D collision message hands its receiver (the other side's body
// and collider, the contact points and the relative velocity, as the receiver sees them).
#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"

namespace MovraEngine
{
// A moving body of the 2D world; reached as an engine object.
struct Rigidbody2D : Component
{
};

struct ContactPoint2D
{
    Vector2 m_Point;
    Vector2 m_Normal;
    Collider2D* m_Collider;
    Collider2D* m_OtherCollider;

    Vector2 get_point() { return m_Point; }
    // Points from the other collider towards the receiver's.
    Vector2 get_normal() { return m_Normal; }
    Collider2D* get_collider() { return m_Collider; }
    Collider2D* get_otherCollider() { return m_OtherCollider; }
};

struct Collision2D : tressel::Object
{
    Rigidbody2D* m_Rigidbody;
    Collider2D* m_Collider;
    tressel::ArrayOf<ContactPoint2D>* m_Contacts;
    Vector2 m_RelativeVelocity;

    // The other side's body (null without one) and collider.
    Rigidbody2D* get_rigidbody() { return m_Rigidbody; }
    Collider2D* get_collider() { return m_Collider; }
    // The other body's transform when it has one, else its collider's.
    Transform* get_transform();
    GameObject* get_gameObject();
    tressel::ArrayOf<ContactPoint2D>* get_contacts() { return m_Contacts; }
    Vector2 get_relativeVelocity() { return m_RelativeVelocity; }
};
} // namespace MovraEngine
