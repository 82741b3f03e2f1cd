/*
 * Registers the 2D body, contact point and collision with the scripting runtime through static
 * ClassDef objects, and defines the two Collision2D getters that have to choose a source. Each
 * registration ties a name string to a C++ member, and the data fields are marked private, so the
 * getters are the public way in. Both getters try the body first, then the collider, then answer
 * null.
 */
#include "scripting-api/MovraEngine/Physics/Physics2DContacts.h"

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace MovraEngine
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

// The empty lambda adds no members; the type contributes only its name and its Component base.
ClassDef<Rigidbody2D, Component> s_Rigidbody2D(kEngineImageName, "MovraEngine", "Rigidbody2D",
                                               [](ClassBuilder<Rigidbody2D>&) {});

// Unlike Collision2D, this type has no tressel::Object base: it is a plain struct, and its getters
// hand out copies of the vectors.
ClassDef<ContactPoint2D> s_ContactPoint2D(kEngineImageName, "MovraEngine", "ContactPoint2D",
                                          [](ClassBuilder<ContactPoint2D>& c) {
    c.Field("m_Point", &ContactPoint2D::m_Point, tressel::kFieldPrivate);
    c.Field("m_Normal", &ContactPoint2D::m_Normal, tressel::kFieldPrivate);
    c.Field("m_Collider", &ContactPoint2D::m_Collider, tressel::kFieldPrivate);
    c.Field("m_OtherCollider", &ContactPoint2D::m_OtherCollider, tressel::kFieldPrivate);
    c.Method<&ContactPoint2D::get_point>("get_point");
    c.Method<&ContactPoint2D::get_normal>("get_normal");
    c.Method<&ContactPoint2D::get_collider>("get_collider");
    c.Method<&ContactPoint2D::get_otherCollider>("get_otherCollider");
});

ClassDef<Collision2D> s_Collision2D(kEngineImageName, "MovraEngine", "Collision2D", [](ClassBuilder<Collision2D>& c) {
    c.Field("m_Rigidbody", &Collision2D::m_Rigidbody, tressel::kFieldPrivate);
    c.Field("m_Collider", &Collision2D::m_Collider, tressel::kFieldPrivate);
    c.Field("m_Contacts", &Collision2D::m_Contacts, tressel::kFieldPrivate);
    c.Field("m_RelativeVelocity", &Collision2D::m_RelativeVelocity, tressel::kFieldPrivate);
    c.Method<&Collision2D::get_rigidbody>("get_rigidbody");
    c.Method<&Collision2D::get_collider>("get_collider");
    c.Method<&Collision2D::get_transform>("get_transform");
    c.Method<&Collision2D::get_gameObject>("get_gameObject");
    c.Method<&Collision2D::get_contacts>("get_contacts");
    c.Method<&Collision2D::get_relativeVelocity>("get_relativeVelocity");
});
} // namespace

Transform* Collision2D::get_transform()
{
    // The body may be null, so IsAlive has to pass before the pointer is followed.
    if (MovraEngine::Object::IsAlive(m_Rigidbody))
        return m_Rigidbody->get_transform();
    // With neither a live body nor a live collider the answer is null, which callers must expect.
    return MovraEngine::Object::IsAlive(m_Collider) ? m_Collider->get_transform() : nullptr;
}

GameObject* Collision2D::get_gameObject()
{
    // Keep this order the same as in get_transform, or the two getters could answer from different
    // objects for one collision.
    if (MovraEngine::Object::IsAlive(m_Rigidbody))
        return m_Rigidbody->get_gameObject();
    return MovraEngine::Object::IsAlive(m_Collider) ? m_Collider->get_gameObject() : nullptr;
}
} // namespace MovraEngine
