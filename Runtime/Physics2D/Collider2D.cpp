/*
 * Builds and rebuilds the Box2D fixtures of the box, circle and edge colliders. Recreate is the
 * common path: DestroyFixtures drops the old set, then the subclass's CreateShapes asks
 * GetBodyAndShapeMatrix for a body and the matrix into its space, maps its geometry and hands the
 * shapes to CreateFixtures. The geometry is baked in at that moment, so a new size, trigger flag
 * or transform means a rebuild. The fixtures of one collider share one body, and the world
 * generation stored with them tells whether their world still exists.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Meshes/ObjectBounds.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Physics2DHelpers.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(Collider2D)
IMPLEMENT_OBJECT_SERIALIZE(BoxCollider2D)
IMPLEMENT_OBJECT_SERIALIZE(CircleCollider2D)
IMPLEMENT_OBJECT_SERIALIZE(EdgeCollider2D)

namespace Collider2DUnit
{
// Also stands in for a NaN radius or box size in the setters.
constexpr float kColliderMinimumExtent = 0.0001f;
constexpr float kColliderMaximumExtent = 1000000.0f;
// Edge points closer than this (squared) to the previous one are dropped.
constexpr float kEdgeColliderWeldSquared = 0.00005025f;

// Infinity comes out as 1000000, but a NaN passes through, since std::max and std::min return
// their first argument when the comparison is false. The circle's CheckConsistency, SetRadius and
// CreateShapes therefore test for NaN first.
float ClampExtent(float value) { return std::min(std::max(value, kColliderMinimumExtent), kColliderMaximumExtent); }

// A body counts only while its game object is active and its Box2D body exists. The ignored one is
// treated as absent, so colliders can be rebuilt as if it were already gone.
Rigidbody2D* UsableRigidbody(GameObject* gameObject, Rigidbody2D* ignored)
{
    if (gameObject == nullptr)
        return nullptr;
    auto* body = dynamic_cast<Rigidbody2D*>(gameObject->FindComponentExact(Rigidbody2D::kClassId));
    if (body == nullptr || body == ignored || !gameObject->IsActive() || body->GetBody() == nullptr)
        return nullptr;
    return body;
}

// Called after fixtures are added or removed, as the owner's mass data depends on them. A body
// with null user data has no owner, and nothing happens.
void UpdateBodyMass(b2Body* body)
{
    if (body == nullptr)
        return;
    if (auto* owner = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
        owner->ApplyMassData();
}

void OnColliderTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->OnTransformChanged(data.data.intValue);
}

void OnColliderLayersChanged(void* receiver, int, MessageData&) { static_cast<Collider2D*>(receiver)->OnLayersChanged(); }
} // namespace Collider2DUnit

using namespace Collider2DUnit;

void RegisterCollider2DMessageHandlers()
{
    RegisterMessageHandler(Collider2D::kClassId, kTransformChanged, &OnColliderTransformChanged, kMessageParameterInt);
    RegisterMessageHandler(Collider2D::kClassId, kLayerChanged, &OnColliderLayersChanged, kMessageParameterNone);
}

// Maps the local point (x, y, 0). The matrix's third column is left out because it would be
// multiplied by zero; callers that have a z must add that part themselves. With a scale of 2 and a
// translation of (3, 4), the point (1, 1) lands on (5, 6).
Vector3f MapShapePoint(const Matrix4x4f& m, float x, float y)
{
    return Vector3f(m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 3), m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 3),
                    m.Get(2, 0) * x + m.Get(2, 1) * y + m.Get(2, 3));
}

Collider2D::~Collider2D() { DestroyFixtures(false); }

void Collider2D::SetDefaultValues()
{
    Behaviour::SetDefaultValues();
    m_Material.instanceID = 0;
    m_IsTrigger = false;
}

bool Collider2D::HasActiveGameObject()
{
    GameObject* owner = GetGameObject();
    return owner != nullptr && owner->IsActive();
}

float Collider2D::GetDepth()
{
    Transform* transform = Physics2DTransformOf(*this);
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

void Collider2D::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    // Recreate and not CreateShapes, because loading can also hit a collider that already has
    // fixtures, which must go first.
    if (HasActiveGameObject() && (mode == 0 || mode == 4 || mode == 16))
        Recreate(mode == 16, nullptr);
}

void Collider2D::AddToManager()
{
    // Loading may have built the fixtures already; without this test a second set would be added
    // to the body.
    if (m_Fixtures.empty())
        CreateShapes(nullptr);
}

void Collider2D::RemoveFromManager() { DestroyFixtures(false); }

void Collider2D::Deactivate(int mode)
{
    Behaviour::Deactivate(mode);
    // Comes before ColliderRemoved because DestroyFixtures itself reports a change of this
    // collider to the manager.
    DestroyFixtures(false);
    if (Physics2DManager* manager = GetPhysics2DManager())
    {
        manager->ColliderRemoved(*this);
        manager->RemoveIgnoredPairs(this);
    }
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    // The flag reaches Box2D through the fixture definition, hence the rebuild. An inactive or
    // disabled collider only stores it, and CreateFixtures reads it later.
    if (HasActiveGameObject() && GetEnabled())
        Recreate(true, nullptr);
}

Rigidbody2D* Collider2D::GetAttachedRigidbody() const
{
    if (m_Fixtures.empty())
        return nullptr;
    // The first fixture speaks for the whole set, as they share one body. A static body, such as
    // the ground used for colliders without a rigidbody, is reported as null.
    b2Body* body = m_Fixtures.front()->GetBody();
    if (body->GetType() == b2_staticBody)
        return nullptr;
    return reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
}

void Collider2D::Recreate(bool keepContacts, Rigidbody2D* ignoredBody)
{
    if (!HasActiveGameObject())
    {
        DestroyFixtures(false);
        return;
    }
    // Keeping contacts makes sense only if a new set follows, so a disabled collider drops them
    // whatever the caller asked.
    DestroyFixtures(GetEnabled() && keepContacts);
    if (GetEnabled())
        CreateShapes(ignoredBody);
}

void Collider2D::DestroyFixtures(bool keepContacts)
{
    if (m_Fixtures.empty())
        return;
    // Fixtures of a world that has been torn down went with it.
    if (GetPhysics2DWorld() != nullptr && m_FixturesWorld == GetPhysics2DWorldGeneration())
    {
        // The manager is told while the fixtures are still valid.
        if (Physics2DManager* manager = GetPhysics2DManager())
            manager->ColliderChanged(*this, keepContacts);
        // Fetched before the loop, since the first fixture no longer exists after it.
        b2Body* body = m_Fixtures.front()->GetBody();
        for (b2Fixture* fixture : m_Fixtures)
            body->DestroyFixture(fixture);
        UpdateBodyMass(body);
    }
    m_Fixtures.clear();
    m_Fixtures.shrink_to_fit();
}

// Gives the body to attach to and the matrix from the collider's local space into that body's
// space. A Box2D body has a position and a Z angle but no scale, so only those two are taken out
// of the world matrix; scale and tilt stay in the shape. The collider's own rigidbody comes first,
// then the nearest usable ancestor's, then the ground body.
b2Body* Collider2D::GetBodyAndShapeMatrix(Rigidbody2D* ignoredBody, Matrix4x4f& matrix)
{
    Transform* transform = Physics2DTransformOf(*this);
    if (transform == nullptr)
    {
        matrix.SetIdentity();
        return GetGroundBody2D();
    }
    const Matrix4x4f world = transform->GetLocalToWorldMatrix();
    if (Rigidbody2D* own = UsableRigidbody(GetGameObject(), ignoredBody))
    {
        Matrix4x4f scaleAndTilt = world;
        // On its own body the collider sits at the origin, so the translation is dropped and the Z
        // turn undone. For an object turned by 90 degrees with a scale of 2, the local point (1,
        // 0) becomes (0, 2) in world axes and (2, 0) on the body.
        scaleAndTilt.Get(0, 3) = scaleAndTilt.Get(1, 3) = scaleAndTilt.Get(2, 3) = 0.0f;
        matrix.SetTR(Vector3f(0.0f, 0.0f, 0.0f), Physics2DZRotation(-Physics2DZAngle(transform->GetRotation())));
        matrix.Multiply(scaleAndTilt);
        return own->GetBody();
    }
    for (Transform* parent = transform->GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        Rigidbody2D* body = UsableRigidbody(parent->GetGameObject(), ignoredBody);
        if (body == nullptr)
            continue;
        const Vector3f position = parent->GetPosition();
        const Quaternionf unturn = Physics2DZRotation(-Physics2DZAngle(parent->GetRotation()));
        Matrix4x4f inverse;
        inverse.SetTR(Vector3f(0.0f, 0.0f, 0.0f), unturn);
        // Builds the inverse of the ancestor's pose as the reverse turn followed by minus the
        // turned position. MapShapePoint leaves out z, so the third column is added by hand. With
        // the ancestor at (3, 0) turned by 90 degrees, the offset is (0, 3), and a collider at
        // world (3, 2) ends up at (2, 0).
        const Vector3f moved = MapShapePoint(inverse, position.x, position.y) +
                               Vector3f(inverse.Get(0, 2), inverse.Get(1, 2), inverse.Get(2, 2)) * position.z;
        inverse.Get(0, 3) = -moved.x;
        inverse.Get(1, 3) = -moved.y;
        inverse.Get(2, 3) = -moved.z;
        matrix = inverse;
        matrix.Multiply(world);
        return body->GetBody();
    }
    // Without a rigidbody the shape is laid out in world coordinates on the ground body.
    matrix = world;
    return GetGroundBody2D();
}

// With null shapes the definition's own shape makes one fixture; otherwise each listed shape gets
// a fixture with the same settings. Friction and bounce come from the collider's material, then
// the default material, then 0.4 and 0.
void Collider2D::CreateFixtures(b2FixtureDef& definition, b2Body* body, const std::vector<b2Shape*>* shapes)
{
    if (body == nullptr || !HasActiveGameObject() || !GetEnabled())
        return;
    float friction = 0.4f;
    float restitution = 0.0f;
    if (PhysicsMaterial2D* material = m_Material.Resolve())
    {
        friction = material->friction;
        restitution = material->bounciness;
    }
    else if (PhysicsMaterial2D* fallback = Physics2DTuning::GetDefaultMaterial())
    {
        friction = fallback->friction;
        restitution = fallback->bounciness;
    }
    definition.friction = friction;
    definition.restitution = restitution;
    definition.restitutionThreshold = Physics2DTuning::GetVelocityThreshold();
    // At density 1 Box2D computes a fixture's mass as its area: a 2 by 3 box counts as 6.
    definition.density = 1.0f;
    // Lets code that receives a fixture find its way back to the collider.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    definition.isSensor = m_IsTrigger;
    // DestroyFixtures compares this stamp before it touches the pointers, so it has to be set
    // along with each new set.
    m_FixturesWorld = GetPhysics2DWorldGeneration();
    if (shapes == nullptr)
    {
        // Box2D returns null while the world is stepping; the list then takes no entry. It also
        // clones the shape, which is why callers may pass shapes from their own stack.
        if (b2Fixture* fixture = body->CreateFixture(&definition))
            m_Fixtures.assign(1, fixture);
    }
    else
    {
        m_Fixtures.reserve(shapes->size());
        for (b2Shape* shape : *shapes)
        {
            b2FixtureDef copy = definition;
            copy.shape = shape;
            if (b2Fixture* fixture = body->CreateFixture(&copy))
                m_Fixtures.push_back(fixture);
        }
    }
    UpdateBodyMass(body);
}

// Takes a world point. An edge collider answers false everywhere, as Box2D's chain shapes have no
// inside.
bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    GameObject* owner = const_cast<Collider2D*>(this)->GetGameObject();
    if (owner == nullptr || !owner->IsActive())
        return false;
    const b2Vec2 p(point.x, point.y);
    for (b2Fixture* fixture : m_Fixtures)
        if (fixture->TestPoint(p))
            return true;
    return false;
}

void Collider2D::OnTransformChanged(int flags)
{
    Physics2DManager* manager = GetPhysics2DManager();
    // The manager can mute these messages; while it does, a moved transform causes no rebuild.
    if (!IsAddedToManager() || manager == nullptr || !manager->GetTransformMessagesEnabled())
        return;
    if ((flags & kPhysics2DParentChanged) != 0)
    {
        GameObject* owner = GetGameObject();
        // A new parent matters by itself only if it changes the owning body. If the body is the
        // same, the flags below still decide, and the return avoids rebuilding twice.
        if (owner != nullptr && GetAttachedRigidbody() != Rigidbody2D::FindForCollider(*owner, nullptr))
        {
            Recreate(true, nullptr);
            return;
        }
    }
    if ((flags & (kPhysics2DScaled | kPhysics2DMoved | kPhysics2DTurned)) != 0)
        Recreate(true, nullptr);
}

// Removes only the pointer and destroys nothing, for a fixture whose lifetime ends elsewhere.
void Collider2D::ForgetFixture(b2Fixture* fixture)
{
    m_Fixtures.erase(std::remove(m_Fixtures.begin(), m_Fixtures.end(), fixture), m_Fixtures.end());
}

// The shape does not depend on the layer, so Box2D only has to filter the existing contacts again.
void Collider2D::OnLayersChanged()
{
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
}

// Box.

void BoxCollider2D::SetDefaultValues()
{
    Collider2D::SetDefaultValues();
    m_Size = StoredVector2f(1.0f, 1.0f);
    m_Center = StoredVector2f(0.0f, 0.0f);
}

void BoxCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    // One non-finite axis resets both. Finite values are only raised to the minimum: (-2, 3)
    // becomes (0.0001, 3).
    if (!std::isfinite(m_Size.x) || !std::isfinite(m_Size.y))
        m_Size = StoredVector2f(1.0f, 1.0f);
    else
        m_Size = StoredVector2f(std::max(m_Size.x, kColliderMinimumExtent), std::max(m_Size.y, kColliderMinimumExtent));
    if (!std::isfinite(m_Center.x) || !std::isfinite(m_Center.y))
        m_Center = StoredVector2f(0.0f, 0.0f);
}

void BoxCollider2D::Reset()
{
    Collider2D::Reset();
    AABB bounds;
    GameObject* owner = GetGameObject();
    if (owner != nullptr && GetObjectLocalBounds(*owner, bounds))
    {
        // Extents are half sizes, so (0.5, 1) gives a box of 1 by 2.
        m_Size = StoredVector2f(2.0f * bounds.m_Extent.x, 2.0f * bounds.m_Extent.y);
        m_Center = StoredVector2f(bounds.m_Center.x, bounds.m_Center.y);
    }
    else
    {
        m_Size = StoredVector2f(1.0f, 1.0f);
        m_Center = StoredVector2f(0.0f, 0.0f);
    }
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    if (size.x == m_Size.x && size.y == m_Size.y)
        return;
    // std::max(NaN, m) would keep the NaN.
    auto atLeast = [](float v) { return v > kColliderMinimumExtent ? v : kColliderMinimumExtent; };
    m_Size = StoredVector2f(atLeast(size.x), atLeast(size.y));
    // Contacts are not kept when the geometry itself is edited, unlike in the trigger and
    // transform paths.
    Recreate(false, nullptr);
}

void BoxCollider2D::SetCenter(const Vector2f& center)
{
    if (center.x == m_Center.x && center.y == m_Center.y)
        return;
    m_Center = StoredVector2f(center);
    Recreate(false, nullptr);
}

void BoxCollider2D::CreateShapes(Rigidbody2D* ignoredBody)
{
    if (!HasActiveGameObject())
        return;
    Matrix4x4f matrix;
    b2Body* body = GetBodyAndShapeMatrix(ignoredBody, matrix);
    const float hw = m_Size.x * 0.5f;
    const float hh = m_Size.y * 0.5f;
    const float cx = m_Center.x;
    const float cy = m_Center.y;
    // Counter-clockwise from the lower left: a size of (2, 1) around the origin gives (-1, -0.5),
    // (1, -0.5), (1, 0.5), (-1, 0.5). Each corner is mapped on its own because tilt and uneven
    // scale can turn the box into another parallelogram, which a size and an angle could not
    // express.
    const float corners[4][2] = {{cx - hw, cy - hh}, {cx + hw, cy - hh}, {cx + hw, cy + hh}, {cx - hw, cy + hh}};
    b2Vec2 points[4];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f p = MapShapePoint(matrix, corners[i][0], corners[i][1]);
        points[i].Set(p.x, p.y);
    }
    // Refused corners leave the collider enabled but without a fixture.
    if (!IsValidBox2DPolygon(points, 4))
        return;
    b2PolygonShape shape;
    shape.Set(points, 4);
    shape.m_radius = Physics2DTuning::GetPolygonSkinRadius();
    b2FixtureDef definition;
    definition.shape = &shape;
    CreateFixtures(definition, body, nullptr);
}

// Circle.

void CircleCollider2D::SetDefaultValues()
{
    Collider2D::SetDefaultValues();
    m_Radius = 0.5f;
    m_Center = StoredVector2f(0.0f, 0.0f);
}

void CircleCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    m_Radius = std::isnan(m_Radius) ? kColliderMinimumExtent : ClampExtent(m_Radius);
    if (!std::isfinite(m_Center.x) || !std::isfinite(m_Center.y))
        m_Center = StoredVector2f(0.0f, 0.0f);
}

void CircleCollider2D::Reset()
{
    Collider2D::Reset();
    AABB bounds;
    GameObject* owner = GetGameObject();
    if (owner != nullptr && GetObjectLocalBounds(*owner, bounds))
    {
        // The longer half side wins: extents of (0.5, 2) give a radius of 2.
        m_Radius = ClampExtent(std::max(bounds.m_Extent.x, bounds.m_Extent.y));
        m_Center = StoredVector2f(bounds.m_Center.x, bounds.m_Center.y);
    }
    else
    {
        m_Radius = 0.5f;
        m_Center = StoredVector2f(0.0f, 0.0f);
    }
}

void CircleCollider2D::SetRadius(float radius)
{
    // Clamped before the comparison, so passing 0 to a circle already at 0.0001 rebuilds nothing.
    const float clamped = std::isnan(radius) ? kColliderMinimumExtent : ClampExtent(radius);
    if (clamped == m_Radius)
        return;
    m_Radius = clamped;
    Recreate(false, nullptr);
}

void CircleCollider2D::SetCenter(const Vector2f& center)
{
    if (center.x == m_Center.x && center.y == m_Center.y)
        return;
    m_Center = StoredVector2f(center);
    Recreate(false, nullptr);
}

void CircleCollider2D::CreateShapes(Rigidbody2D* ignoredBody)
{
    if (!HasActiveGameObject())
        return;
    Matrix4x4f matrix;
    b2Body* body = GetBodyAndShapeMatrix(ignoredBody, matrix);
    Transform* transform = Physics2DTransformOf(*this);
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    const Vector3f centre = MapShapePoint(matrix, m_Center.x, m_Center.y);
    // A circle stays a circle under uneven scale by following the larger axis: radius 0.5 with a
    // scale of (1, -3) gives 1.5. The result is clamped again, because scaling can push a valid
    // stored radius out of range.
    float radius = m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
    radius = std::isnan(radius) ? kColliderMinimumExtent : ClampExtent(std::max(radius, kColliderMinimumExtent));
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y))
        return;
    b2CircleShape shape;
    shape.m_p.Set(centre.x, centre.y);
    shape.m_radius = radius;
    b2FixtureDef definition;
    definition.shape = &shape;
    CreateFixtures(definition, body, nullptr);
}

// Edge.

void EdgeCollider2D::SetDefaultValues()
{
    Collider2D::SetDefaultValues();
    m_Points = {StoredVector2f(-0.5f, 0.0f), StoredVector2f(0.5f, 0.0f)};
}

void EdgeCollider2D::Reset()
{
    Collider2D::Reset();
    GameObject* owner = GetGameObject();
    AABB bounds;
    if (owner == nullptr || !GetObjectLocalBounds(*owner, bounds))
        return;
    // Bounds with almost no width would put both end points on the same spot, so the default
    // segment is used.
    if (bounds.m_Extent.x < 0.00005025f)
    {
        m_Points = {StoredVector2f(-0.5f, 0.0f), StoredVector2f(0.5f, 0.0f)};
        return;
    }
    // The extents cancel out, leaving the centre's height: a centre of 1 with an extent of 0.5
    // gives (0.5 + 1.5) / 2 = 1.
    const float y = ((bounds.m_Center.y - bounds.m_Extent.y) + (bounds.m_Center.y + bounds.m_Extent.y)) * 0.5f;
    const Vector2f points[2] = {Vector2f(bounds.m_Center.x - bounds.m_Extent.x, y),
                                Vector2f(bounds.m_Center.x + bounds.m_Extent.x, y)};
    SetPoints(points, 2);
}

// Refused input leaves the old points in place. True means the points were stored, not that
// fixtures exist: CreateShapes can still find too few distinct points.
bool EdgeCollider2D::SetPoints(const Vector2f* points, int count)
{
    if (points == nullptr || count < 2)
        return false;
    m_Points.clear();
    for (int i = 0; i < count; ++i)
        m_Points.emplace_back(points[i]);
    Recreate(false, nullptr);
    return true;
}

int EdgeCollider2D::TransformPoints(const Matrix4x4f& matrix, const StoredVector2f* points, int count, Vector2f* out)
{
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f p = MapShapePoint(matrix, points[i].x, points[i].y);
        if (kept > 0)
        {
            const float dx = p.x - out[kept - 1].x;
            const float dy = p.y - out[kept - 1].y;
            // Written as a negation so that a NaN distance also drops the point. The first point
            // is kept untested and an infinite one can pass, so CreateShapes checks the result.
            if (!(dx * dx + dy * dy > kEdgeColliderWeldSquared))
                continue;
        }
        out[kept++] = Vector2f(p.x, p.y);
    }
    return kept;
}

void EdgeCollider2D::CreateShapes(Rigidbody2D* ignoredBody)
{
    if (!HasActiveGameObject() || m_Points.size() < 2)
        return;
    Matrix4x4f matrix;
    b2Body* body = GetBodyAndShapeMatrix(ignoredBody, matrix);
    Physics2DTempBuffer<Vector2f> mapped(m_Points.size());
    const int kept = TransformPoints(matrix, m_Points.data(), static_cast<int>(m_Points.size()), mapped.data());
    // Counted again after welding, since the ghost vertices below need two distinct points.
    if (kept < 2)
        return;
    for (int i = 0; i < kept; ++i)
        if (!std::isfinite(mapped[static_cast<size_t>(i)].x) || !std::isfinite(mapped[static_cast<size_t>(i)].y))
            return;
    // Box2D's chains collide from one side only (the right of each edge): the chain is made
    // once in each direction so that the edge stops bodies from both sides. Each chain has
    // ghost vertices continuing its end edges, so bodies slide over its inner corners.
    const size_t n = static_cast<size_t>(kept);
    Physics2DTempBuffer<b2Vec2> forward(n);
    Physics2DTempBuffer<b2Vec2> backward(n);
    for (size_t i = 0; i < n; ++i)
    {
        forward[i].Set(mapped[i].x, mapped[i].y);
        backward[n - 1 - i] = forward[i];
    }
    b2ChainShape chains[2];
    const b2Vec2* paths[2] = {forward.data(), backward.data()};
    std::vector<b2Shape*> shapes;
    for (int c = 0; c < 2; ++c)
    {
        const b2Vec2* path = paths[c];
        // Each ghost mirrors the neighbour through the end point. For (0, 0), (1, 0), (2, 1) they
        // are (-1, 0) and (3, 2).
        const b2Vec2 before = 2.0f * path[0] - path[1];
        const b2Vec2 after = 2.0f * path[n - 1] - path[n - 2];
        chains[c].CreateChain(path, static_cast<int32>(n), before, after);
        chains[c].m_radius = Physics2DTuning::GetPolygonSkinRadius();
        shapes.push_back(&chains[c]);
    }
    b2FixtureDef definition;
    // Both chains become fixtures of this collider, so one edge holds two entries in m_Fixtures.
    CreateFixtures(definition, body, &shapes);
}
