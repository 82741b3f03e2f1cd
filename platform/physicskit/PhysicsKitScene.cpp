// The kit scene: its shapes (boxes, spheres, capsules, hulls, cooked and height-field meshes)
// placed as static or actor-owned entries, the combination of contact materials, collision
// groups, materials, the step with its reports, and the SDK object that makes scenes.
#include "platform/physicskit/PhysicsKitScene.h"

#include "platform/physicskit/PhysicsKitCooking.h"
#include "platform/physicskit/PhysicsKitHeightField.h"
#include "platform/physicskit/PhysicsKitMeshAccess.h"
#include "platform/physicskit/PhysicsKitSceneAccess.h"
#include "platform/physicskit/PhysicsKitSceneImpl.h"
#include "platform/physicskit/PhysicsKitWheel.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace physicskit
{
namespace
{
// The triangles live as long as the tree over them (the storage base is built first).
struct KitMeshStorage
{
    explicit KitMeshStorage(std::unique_ptr<btTriangleMesh> mesh) : triangles(std::move(mesh)) {}
    std::unique_ptr<btTriangleMesh> triangles;
};

// The order of the two bases matters: C++ builds bases in the order they are listed, so the
// storage holds the triangles before the tree's constructor reads them, and it is destroyed after
// the tree.
struct KitMeshShape : KitMeshStorage, btBvhTriangleMeshShape
{
    // Bullet's two flags ask for compressed bounds and for the tree to be built at once, so the
    // mesh has to be complete here. A triangle added afterwards would be missing from the tree.
    explicit KitMeshShape(std::unique_ptr<btTriangleMesh> mesh)
        : KitMeshStorage(std::move(mesh)), btBvhTriangleMeshShape(triangles.get(), true, true)
    {
    }
};

// Calls keep(a, b, c, source triangle) for each triangle of a vertex-list mesh that has an area;
// false when an index lies outside the vertices.
template <class Keep> bool ForEachTriangleWithArea(const KitShapeDesc& desc, Keep&& keep)
{
    const std::vector<KitVec3>& v = desc.meshVertices;
    const std::vector<uint32_t>& index = desc.meshIndices;
    // Written as k + 2 < size so that an empty list does not underflow. One or two left-over
    // indices at the end are ignored here; MakeMeshShape refuses such a list beforehand.
    for (size_t k = 0; k + 2 < index.size(); k += 3)
    {
        // The walk stops at the first bad index, when keep may already have run for earlier
        // triangles. A caller that gets false has to throw away what it collected, as both callers
        // do.
        if (index[k] >= v.size() || index[k + 1] >= v.size() || index[k + 2] >= v.size())
            return false;
        const btVector3 a = ToBullet(v[index[k]]);
        const btVector3 b = ToBullet(v[index[k + 1]]);
        const btVector3 c = ToBullet(v[index[k + 2]]);
        // Triangles without area add nothing a body could rest on.
        if ((b - a).cross(c - a).length2() > 0.0f)
            keep(a, b, c, static_cast<uint32_t>(k / 3));
    }
    // The source number counts the triangles of the list, skipped ones included: with indices 0 1
    // 2, 2 2 3, 0 2 3 the middle one has no area, so keep is called with sources 0 and 2.
    return true;
}

// Builds a static triangle mesh from the vertex and index lists. It gives null for an incomplete
// list, a vertex that is not finite, an index out of range or a mesh left with no triangle.
std::unique_ptr<btCollisionShape> MakeMeshShape(const KitShapeDesc& desc)
{
    const std::vector<uint32_t>& index = desc.meshIndices;
    if (index.size() < 3 || index.size() % 3 != 0)
        return nullptr;
    // The check covers vertices that no triangle uses too, so one bad coordinate refuses the whole
    // mesh.
    for (const KitVec3& p : desc.meshVertices)
        if (!FiniteVec(p))
            return nullptr;
    // Bullet's flags choose 32-bit indices and three-component vertices. The false passed to
    // addTriangle below skips the search for duplicate vertices, so triangles are stored in
    // exactly the order they are added.
    auto mesh = std::make_unique<btTriangleMesh>(true, false);
    if (!ForEachTriangleWithArea(desc, [&](const btVector3& a, const btVector3& b, const btVector3& c, uint32_t) {
            mesh->addTriangle(a, b, c, false);
        }))
        return nullptr;
    if (mesh->getNumTriangles() == 0)
        return nullptr;
    return std::make_unique<KitMeshShape>(std::move(mesh));
}

// The source triangle of each triangle a vertex-list mesh shape keeps.
std::shared_ptr<const std::vector<uint32_t>> MeshSourceTriangles(const KitShapeDesc& desc)
{
    // This list and the mesh in MakeMeshShape are filled by the same walk, so entry n here belongs
    // to triangle n of the tree. A filter added to one of the two but not the other would shift
    // the numbers and make them name the wrong triangles.
    auto kept = std::make_shared<std::vector<uint32_t>>();
    if (!ForEachTriangleWithArea(desc, [&](const btVector3&, const btVector3&, const btVector3&, uint32_t source) {
            kept->push_back(source);
        }))
        return nullptr;
    return kept;
}

// Computes the convex hull of the vertices, then keeps both its corners, for Bullet's collision,
// and one outward plane per face. The mesh indices play no part.
std::unique_ptr<btCollisionShape> MakeHullShape(const KitShapeDesc& desc)
{
    // Fewer than four points cannot enclose a volume.
    if (desc.meshVertices.size() < 4)
        return nullptr;
    // The hull computer reads a flat array with a byte stride. Copying into btScalar first keeps
    // the stride of three scalars right, however KitVec3 is laid out.
    std::vector<btScalar> coordinates;
    coordinates.reserve(desc.meshVertices.size() * 3);
    for (const KitVec3& p : desc.meshVertices)
    {
        if (!FiniteVec(p))
            return nullptr;
        coordinates.insert(coordinates.end(), {p.x, p.y, p.z});
    }
    btConvexHullComputer computer;
    computer.compute(coordinates.data(), static_cast<int>(sizeof(btScalar) * 3),
                     static_cast<int>(desc.meshVertices.size()), 0.0f, 0.0f);
    // Flat or degenerate point sets give fewer than four faces: nothing a body could hit from all sides.
    if (computer.vertices.size() < 4 || computer.faces.size() < 4)
        return nullptr;
    // addPoint is told not to recompute the bounds for each corner; the one recalcLocalAabb after
    // the loop does it, and without it the hull would keep stale bounds.
    auto hull = std::make_unique<KitHullShape>();
    for (int k = 0; k < computer.vertices.size(); ++k)
        hull->addPoint(computer.vertices[k], false);
    hull->recalcLocalAabb();
    // Without a margin the hull's faces are where the mesh puts them.
    hull->setMargin(0.0f);
    // The average of a convex solid's corners lies strictly inside it, which is what the loop
    // below needs to tell outward from inward.
    btVector3 centre(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < computer.vertices.size(); ++k)
        centre += computer.vertices[k];
    centre /= static_cast<btScalar>(computer.vertices.size());
    for (int f = 0; f < computer.faces.size(); ++f)
    {
        // Each entry of faces is the index of one edge of that face. Its two ends and the end of
        // the next edge give three successive corners, enough for the plane of a face with any
        // number of corners.
        const btConvexHullComputer::Edge* edge = &computer.edges[computer.faces[f]];
        const btVector3 a = computer.vertices[edge->getSourceVertex()];
        const btVector3 b = computer.vertices[edge->getTargetVertex()];
        const btVector3 c = computer.vertices[edge->getNextEdgeOfFace()->getTargetVertex()];
        btVector3 n = (b - a).cross(c - a);
        // Written as a negated comparison so that a NaN length is skipped too. Normalizing such a
        // vector would spoil the plane.
        if (!(n.length2() > 0.0f))
            continue;
        n.normalize();
        // Outward whatever the face's winding: the centre lies inside.
        if (n.dot(centre - a) > 0.0f)
            n = -n;
        // A plane is stored so that n.dot(x) + offset is zero on the face and negative inside. For
        // a face at x = 2 with normal (1, 0, 0) the offset is -2, and a point at x = 1 gives -1.
        hull->normals.push_back(n);
        hull->offsets.push_back(-n.dot(a));
    }
    // Faces may have been skipped above, so the count is checked again: fewer than four planes
    // cannot close a solid.
    if (hull->normals.size() < 4)
        return nullptr;
    return hull;
}

// A shape on a cooked triangle mesh: a thin wrapper over the mesh's shared tree, keeping the
// mesh alive as long as the shape.
struct KitSharedMeshShape : btScaledBvhTriangleMeshShape
{
    // The scale of one leaves the cooked vertices as they are. Bullet's wrapper stores the tree as
    // a plain pointer and does not own it, hence the shared pointer beside it.
    KitSharedMeshShape(std::shared_ptr<const KitMesh> mesh, btBvhTriangleMeshShape* tree)
        : btScaledBvhTriangleMeshShape(tree, btVector3(1.0f, 1.0f, 1.0f)), keep(std::move(mesh))
    {
    }
    std::shared_ptr<const KitMesh> keep;
};

// The caller must have checked that cookedMesh is set. The kind asked for has to match the way the
// mesh was cooked: a convex mesh has no tree and a triangle mesh no hull, and either mismatch
// gives null.
std::unique_ptr<btCollisionShape> MakeCookedShape(const KitShapeDesc& desc)
{
    if (desc.kind == KitShapeKind::TriangleMesh)
    {
        btBvhTriangleMeshShape* tree = KitMeshTree(*desc.cookedMesh);
        if (tree == nullptr)
            return nullptr;
        return std::make_unique<KitSharedMeshShape>(desc.cookedMesh, tree);
    }
    const std::vector<btVector3>* points = nullptr;
    const std::vector<btVector3>* normals = nullptr;
    const std::vector<btScalar>* offsets = nullptr;
    if (!KitMeshHull(*desc.cookedMesh, points, normals, offsets))
        return nullptr;
    // The hull was computed at cooking: its corners and planes are copied, not recomputed.
    auto hull = std::make_unique<KitHullShape>();
    // Since the hull holds its own copies, it does not need to keep the cooked mesh alive the way
    // the triangle wrapper does.
    for (const btVector3& p : *points)
        hull->addPoint(p, false);
    hull->recalcLocalAabb();
    hull->setMargin(0.0f);
    hull->normals = *normals;
    hull->offsets = *offsets;
    return hull;
}

// Turns a descriptor into a Bullet shape, or null when its sizes or data cannot be used. It
// touches no scene state, so CreateShape and SetShapeGeometry call it before taking the lock and a
// slow tree build does not hold up other threads.
std::unique_ptr<btCollisionShape> MakeShape(const KitShapeDesc& desc)
{
    // A cooked mesh takes precedence over the vertex lists of the same descriptor. For the other
    // kinds a cooked mesh is ignored.
    if (desc.cookedMesh != nullptr &&
        (desc.kind == KitShapeKind::TriangleMesh || desc.kind == KitShapeKind::ConvexHull))
        return MakeCookedShape(desc);
    switch (desc.kind)
    {
    case KitShapeKind::Box:
    {
        if (!UsableSize(desc.halfExtents.x) || !UsableSize(desc.halfExtents.y) || !UsableSize(desc.halfExtents.z))
            return nullptr;
        auto box = std::make_unique<btBoxShape>(ToBullet(desc.halfExtents));
        // Without a margin the box's corners stay sharp.
        box->setMargin(0.0f);
        return box;
    }
    case KitShapeKind::Sphere:
        if (!UsableSize(desc.radius))
            return nullptr;
        return std::make_unique<btSphereShape>(desc.radius);
    case KitShapeKind::Capsule:
    {
        if (!UsableSize(desc.radius) || !UsableSize(desc.height))
            return nullptr;
        // The described height includes both round caps, while Bullet wants the straight part
        // alone: height 2 with radius 0.5 gives 1. Height 0.8 with radius 0.5 would give -0.2 and
        // becomes 0, which leaves a sphere of that radius.
        const float cylinder = std::max(0.0f, desc.height - 2.0f * desc.radius);
        // Axis 0 is x and 2 is z; any other value gives Bullet's plain capsule, which stands along
        // y.
        if (desc.axis == 0)
            return std::make_unique<btCapsuleShapeX>(desc.radius, cylinder);
        if (desc.axis == 2)
            return std::make_unique<btCapsuleShapeZ>(desc.radius, cylinder);
        return std::make_unique<btCapsuleShape>(desc.radius, cylinder);
    }
    case KitShapeKind::TriangleMesh:
        return MakeMeshShape(desc);
    case KitShapeKind::HeightField:
        return desc.heightField != nullptr ? MakeKitHeightFieldShape(*desc.heightField) : nullptr;
    case KitShapeKind::ConvexHull:
        return MakeHullShape(desc);
    }
    return nullptr;
}

} // namespace

// Records what the Bullet shape itself does not hold. It overwrites all three fields, the skeleton
// included, so SetShapeGeometry has to save the skeleton around this call.
void PhysicsKitScene::Impl::Entry::KeepDescribed(const KitShapeDesc& desc)
{
    // Cleared first, so an entry that changes from a mesh to another kind does not keep the old
    // triangle numbers.
    sourceTriangles = nullptr;
    if (desc.kind == KitShapeKind::TriangleMesh)
        sourceTriangles =
            desc.cookedMesh != nullptr ? KitMeshSourceTriangles(*desc.cookedMesh) : MeshSourceTriangles(desc);
    meshFlags = desc.meshFlags;
    ccdSkeleton = desc.ccdSkeleton;
}

// Bullet's contact callback is a plain function that is not told which scene is stepping, so
// Simulate leaves the scene here for the length of the step. Being per thread, it lets scenes that
// step on different threads each find their own.
thread_local const PhysicsKitScene::Impl* PhysicsKitScene::Impl::s_Stepping = nullptr;

// Finds the material of one side of a contact. The returned reference points into the scene's
// list, so it holds only until that list changes.
const KitMaterialDesc& PhysicsKitScene::Impl::MaterialOfSide(const btCollisionObject* object, int childIndex) const
{
    int material = 0;
    // The second user index says what the object is: zero or more is a shape handle, a negative
    // value an actor stored as -1 - actor. Actor 3 is thus -4, and -1 - (-4) gives 3 again.
    const int id = object->getUserIndex2();
    if (id >= 0)
    {
        if (const Entry* entry = Find(id))
            material = entry->material;
    }
    else if (const Actor* actor = FindActor(-1 - id))
    {
        // An actor collides as one body with several children, so the child index is needed to
        // find the shape that was touched and with it the material.
        if (const Entry* entry = Find(SolidShape(*actor, childIndex)))
            material = entry->material;
    }
    // An index that is out of range or belongs to a released material falls back to material 0,
    // which ReleaseMaterial refuses to release.
    if (material < 0 || material >= static_cast<int>(materials.size()) || !materialLive[static_cast<size_t>(material)])
        material = 0;
    return materials[static_cast<size_t>(material)];
}

namespace
{
// Combine modes: 0 average, 1 minimum, 2 multiply, 3 maximum; of two modes the larger wins.
float CombineMaterialValues(float a, float b, int modeA, int modeB)
{
    // Taking the larger mode makes the result independent of which side comes first: minimum
    // against multiply multiplies, so 0.5 and 0.4 give 0.2. The clamp turns a negative mode into
    // average and one above 3 into maximum.
    switch (std::clamp(std::max(modeA, modeB), 0, 3))
    {
    case 1:
        return std::min(a, b);
    case 2:
        return a * b;
    case 3:
        return std::max(a, b);
    default:
        return (a + b) * 0.5f;
    }
}

// Friction of one side before combining: the dynamic coefficient, with negative values raised to
// zero.
float FrictionOf(const KitMaterialDesc& material)
{
    return (material.flags & kKitMaterialDisableFriction) != 0 ? 0.0f : std::max(material.dynamicFriction, 0.0f);
}
} // namespace

// Replaces the friction and restitution Bullet has put in a contact point by values from the two
// kit materials. Bullet calls it for pairs in which at least one object carries the custom
// material flag, which CreateShape sets.
bool PhysicsKitScene::Impl::ContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* side0, int, int index0,
                                         const btCollisionObjectWrapper* side1, int, int index1)
{
    const Impl* scene = s_Stepping;
    // Contacts found outside a step keep Bullet's own values.
    if (scene == nullptr)
        return false;
    const KitMaterialDesc& a = scene->MaterialOfSide(side0->getCollisionObject(), index0);
    const KitMaterialDesc& b = scene->MaterialOfSide(side1->getCollisionObject(), index1);
    // Checked apart from FrictionOf because a zero on one side is not enough: against 0.6, maximum
    // would still give 0.6 and average 0.3. The flag on either side has to win over the combine
    // mode.
    const bool noFriction = ((a.flags | b.flags) & kKitMaterialDisableFriction) != 0;
    point.m_combinedFriction =
        noFriction ? 0.0f : CombineMaterialValues(FrictionOf(a), FrictionOf(b), a.frictionCombineMode, b.frictionCombineMode);
    // Clamped so that a bounce cannot add energy and a negative value cannot reach the solver.
    point.m_combinedRestitution = std::clamp(
        CombineMaterialValues(a.restitution, b.restitution, a.restitutionCombineMode, b.restitutionCombineMode), 0.0f,
        1.0f);
    return true;
}

// An entry has one of two homes. A static shape joins the dynamics world as an object of its own;
// a shape owned by an actor gets just a proxy in queryBroadphase, as the actor's body does the
// colliding.
void PhysicsKitScene::Impl::AddToWorld(Entry& entry)
{
    if (entry.actor >= 0)
    {
        btVector3 lo, hi;
        entry.shape->getAabb(entry.object->getWorldTransform(), lo, hi);
        // The mask is 0, so the proxy names no group it would collide with. These bounds are
        // provisional: UpdateQueryBounds replaces them with the widened ones straight away.
        entry.object->setBroadphaseHandle(queryBroadphase.createProxy(
            lo, hi, entry.shape->getShapeType(), entry.object.get(), GroupBit(entry.group), 0, &dispatcher));
        UpdateQueryBounds(entry);
        return;
    }
    // The mask of -1 admits all groups at this point. Which groups meet is held in filter.table,
    // so SetGroupCollisionFlag can change it without adding the objects again.
    world.addCollisionObject(entry.object.get(), GroupBit(entry.group), -1);
    // A static shape never wakes on its own: pairs of it and a resting body stay out of the
    // narrow phase (their contacts kept) until the body wakes. The world updates awake
    // objects' bounds only: a static shape moves when it is placed (SetShapePose).
    entry.object->forceActivationState(ISLAND_SLEEPING);
    // The no-response flag is derived afresh at each add, in both directions. SetShapeFlags relies
    // on this when it removes and adds a shape whose trigger state has changed.
    const bool trigger = (FlagsOf(*entry.object) & kKitTriggerFlags) != 0;
    int cf = entry.object->getCollisionFlags();
    cf = trigger ? (cf | btCollisionObject::CF_NO_CONTACT_RESPONSE) : (cf & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
    entry.object->setCollisionFlags(cf);
}

// Chooses the home to leave by entry.actor, so it has to run before that field is changed;
// ReleaseShape keeps to this order.
void PhysicsKitScene::Impl::RemoveFromWorld(Entry& entry)
{
    btBroadphaseProxy* proxy = entry.object->getBroadphaseHandle();
    if (entry.actor < 0 || proxy == nullptr)
    {
        world.removeCollisionObject(entry.object.get());
        return;
    }
    queryBroadphase.destroyProxy(proxy, &dispatcher);
    // Clearing the handle keeps the object from pointing at a destroyed proxy.
    entry.object->setBroadphaseHandle(nullptr);
}

// Refreshes the proxy of an actor-owned entry, which must already have one in queryBroadphase. The
// box is widened on all sides by Bullet's contact breaking threshold, as Bullet's world does for
// its own objects: with 0.02, a span of 0 to 1 becomes -0.02 to 1.02.
void PhysicsKitScene::Impl::UpdateQueryBounds(Entry& entry)
{
    btVector3 lo, hi;
    entry.shape->getAabb(entry.object->getWorldTransform(), lo, hi);
    const btVector3 grow(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    queryBroadphase.setAabb(entry.object->getBroadphaseHandle(), lo - grow, hi + grow, &dispatcher);
}

// The callback pointer is global to the process. Each scene sets the same function, so several
// scenes do not disturb one another; s_Stepping tells them apart.
PhysicsKitScene::PhysicsKitScene() : m_Impl(std::make_unique<Impl>()) { gContactAddedCallback = &Impl::ContactAdded; }

// The Bullet world holds plain pointers to objects and bodies owned by the entries and actors, so
// they are taken out before Impl is destroyed.
PhysicsKitScene::~PhysicsKitScene()
{
    for (Impl::Entry& entry : m_Impl->entries)
        if (entry.object)
            m_Impl->RemoveFromWorld(entry);
    for (auto& actor : m_Impl->actors)
        if (actor && actor->inWorld)
            m_Impl->world.removeRigidBody(actor->body.get());
}

// Checks the pose, builds the shape, then under the lock finds the owner, takes a slot, fills it
// and adds it to its home. Failures come back as kNoKitShape, before any scene state has changed.
KitShapeHandle PhysicsKitScene::CreateShape(const KitShapeDesc& desc, const KitVec3& position,
                                            const KitQuat& rotation, int group, int64_t userData, uint32_t flags,
                                            int materialIndex, KitActorHandle actor, KitRefusal* refusal)
{
    // The local stands in when the caller passes no refusal, so the code below can write the
    // reason without testing for null.
    KitRefusal ignored = KitRefusal::None;
    KitRefusal& why = refusal != nullptr ? *refusal : ignored;
    // Set in advance as the reason for the early returns, including an unknown actor. It becomes
    // ActorLimit or None once that is known.
    why = KitRefusal::Descriptor;
    if (!FiniteVec(position) || !std::isfinite(rotation.x) || !std::isfinite(rotation.y) ||
        !std::isfinite(rotation.z) || !std::isfinite(rotation.w))
    {
        ReportKitMessage(KitMessageLevel::Warning, "Physics kit: shape descriptor refused (pose not finite)");
        return kNoKitShape;
    }
    std::unique_ptr<btCollisionShape> shape = MakeShape(desc);
    if (!shape)
    {
        ReportKitMessage(KitMessageLevel::Warning, "Physics kit: shape descriptor refused (invalid geometry)");
        return kNoKitShape;
    }
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Actor* owner = actor != kNoKitActor ? m_Impl->FindActor(actor) : nullptr;
    if (actor != kNoKitActor && owner == nullptr)
        return kNoKitShape;
    // The limit is tested for static shapes alone: each counts as an actor in GetActorCount, while
    // an owned shape belongs to an actor already counted.
    if (owner == nullptr && m_Impl->ActorLimitReached())
    {
        why = KitRefusal::ActorLimit;
        return kNoKitShape;
    }
    why = KitRefusal::None;
    KitShapeHandle handle;
    // The handle released last is used first. Otherwise entries and poses grow together, since one
    // handle indexes both.
    if (!m_Impl->freeHandles.empty())
    {
        handle = m_Impl->freeHandles.back();
        m_Impl->freeHandles.pop_back();
    }
    else
    {
        handle = static_cast<KitShapeHandle>(m_Impl->entries.size());
        m_Impl->entries.emplace_back();
        m_Impl->poses.emplace_back();
    }
    m_Impl->poses[handle].Set(position, rotation);
    Impl::Entry& entry = m_Impl->entries[handle];
    entry.shape = std::move(shape);
    entry.object = std::make_unique<btCollisionObject>();
    entry.object->setCollisionShape(entry.shape.get());
    entry.object->setWorldTransform(PoseOf(position, rotation));
    // The 64-bit user value travels in the pointer field and is cast back by GetShapeUserData. It
    // is a number, not an address to follow.
    entry.object->setUserPointer(reinterpret_cast<void*>(static_cast<intptr_t>(userData)));
    entry.object->setUserIndex(static_cast<int>(flags));
    // The handle is zero or more, which is how MaterialOfSide recognizes a shape object. The first
    // user index holds the flags that FlagsOf reads.
    entry.object->setUserIndex2(handle);
    entry.object->setCollisionFlags(entry.object->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    // Groups wrap into 0 to 31 so that each fits one bit of a 32-bit mask: 33 becomes 1.
    entry.group = group & 31;
    entry.material = materialIndex;
    entry.actor = owner != nullptr ? actor : kNoKitActor;
    entry.local = PoseOf(position, rotation);
    entry.KeepDescribed(desc);
    m_Impl->AddToWorld(entry);
    ++m_Impl->count;
    if (owner != nullptr)
    {
        // The handle has to be in the owner's list before the rebuild, which is given nothing but
        // the owner.
        owner->shapes.push_back(handle);
        m_Impl->RebuildCompound(*owner);
        m_Impl->SyncShapeProxies(*owner);
    }
    return handle;
}

// Swaps the geometry while keeping the handle, pose, group, material, flags and user data. If the
// new descriptor is unusable, the shape stays as it was.
bool PhysicsKitScene::SetShapeGeometry(KitShapeHandle handle, const KitShapeDesc& desc)
{
    std::unique_ptr<btCollisionShape> shape = MakeShape(desc);
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Entry* entry = m_Impl->Find(handle);
    if (entry == nullptr || !shape)
        return false;
    // The proxy was made with the old shape's type and bounds, so the entry leaves its home and is
    // added again with the new ones.
    m_Impl->RemoveFromWorld(*entry);
    entry->object->setCollisionShape(shape.get());
    entry->shape = std::move(shape);
    // The skeleton is the collider's to replace; the rest follows the new geometry.
    std::shared_ptr<const KitCCDSkeleton> skeleton = entry->ccdSkeleton;
    entry->KeepDescribed(desc);
    entry->ccdSkeleton = std::move(skeleton);
    m_Impl->AddToWorld(*entry);
    if (Impl::Actor* owner = m_Impl->FindActor(entry->actor))
    {
        m_Impl->RebuildCompound(*owner);
        m_Impl->SyncShapeProxies(*owner);
    }
    return true;
}

void PhysicsKitScene::SetShapePose(KitShapeHandle handle, const KitVec3& position, const KitQuat& rotation)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Entry* entry = m_Impl->Find(handle);
    // Shapes owned by an actor are left alone here: their place follows from the actor.
    if (entry == nullptr || !FiniteVec(position) || entry->actor >= 0)
        return;
    entry->object->setWorldTransform(PoseOf(position, rotation));
    m_Impl->poses[handle].Set(position, rotation);
    m_Impl->world.updateSingleAabb(entry->object.get());
}

void PhysicsKitScene::SetShapeGroup(KitShapeHandle handle, int group)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Entry* entry = m_Impl->Find(handle);
    // Compared after wrapping, so asking for group 33 on a shape in group 1 does nothing.
    if (entry == nullptr || entry->group == (group & 31))
        return;
    // The group bit is fixed when the proxy is made, so a new group means leaving and joining
    // again.
    m_Impl->RemoveFromWorld(*entry);
    entry->group = group & 31;
    m_Impl->AddToWorld(*entry);
    if (Impl::Actor* owner = m_Impl->FindActor(entry->actor))
        m_Impl->RebuildCompound(*owner);
}

void PhysicsKitScene::SetShapeFlags(KitShapeHandle handle, uint32_t flags)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Entry* entry = m_Impl->Find(handle);
    if (entry == nullptr)
        return;
    // Read before the flags are overwritten, as the old state is in the same field. Any one of the
    // trigger bits makes a trigger, so switching between two such bits is no change of state.
    const bool wasTrigger = (FlagsOf(*entry->object) & kKitTriggerFlags) != 0;
    entry->object->setUserIndex(static_cast<int>(flags));
    if (wasTrigger == ((flags & kKitTriggerFlags) != 0))
        return;
    m_Impl->RemoveFromWorld(*entry);
    m_Impl->AddToWorld(*entry);
    if (Impl::Actor* owner = m_Impl->FindActor(entry->actor))
        m_Impl->RebuildCompound(*owner);
}

uint32_t PhysicsKitScene::GetShapeFlags(KitShapeHandle handle) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const Impl::Entry* entry = m_Impl->Find(handle);
    return entry != nullptr ? FlagsOf(*entry->object) : 0u;
}

// The index is stored unchecked; one that is not live acts as material 0 at contact time. The
// change shows the next time ContactAdded runs for a contact.
void PhysicsKitScene::SetShapeMaterial(KitShapeHandle handle, int materialIndex)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    if (Impl::Entry* entry = m_Impl->Find(handle))
        entry->material = materialIndex;
}

int PhysicsKitScene::GetShapeMaterial(KitShapeHandle handle) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const Impl::Entry* entry = m_Impl->Find(handle);
    return entry != nullptr ? entry->material : 0;
}

int64_t PhysicsKitScene::GetShapeUserData(KitShapeHandle handle) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const Impl::Entry* entry = m_Impl->Find(handle);
    return entry != nullptr ? static_cast<int64_t>(reinterpret_cast<intptr_t>(entry->object->getUserPointer())) : 0;
}

uint32_t PhysicsKitScene::GetShapeMeshFlags(KitShapeHandle handle) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const Impl::Entry* entry = m_Impl->Find(handle);
    return entry != nullptr ? entry->meshFlags : 0;
}

// The caller gets a share of the skeleton, which stays valid even if the shape is released or
// given another one.
std::shared_ptr<const KitCCDSkeleton> PhysicsKitScene::GetShapeCCDSkeleton(KitShapeHandle handle) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const Impl::Entry* entry = m_Impl->Find(handle);
    return entry != nullptr ? entry->ccdSkeleton : nullptr;
}

void PhysicsKitScene::SetShapeCCDSkeleton(KitShapeHandle handle, std::shared_ptr<const KitCCDSkeleton> skeleton)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    if (Impl::Entry* entry = m_Impl->Find(handle))
        entry->ccdSkeleton = std::move(skeleton);
}

// Gives the exact box of the shape, without the widening used for the proxies. Pending query
// copies are flushed first so that the transform is current; for an unknown handle bounds is left
// untouched.
bool PhysicsKitScene::GetShapeWorldBounds(KitShapeHandle handle, KitBounds& bounds) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    m_Impl->FlushQueryCopies();
    const Impl::Entry* entry = m_Impl->Find(handle);
    if (entry == nullptr)
        return false;
    btVector3 lo, hi;
    entry->shape->getAabb(entry->object->getWorldTransform(), lo, hi);
    bounds.min = FromBullet(lo);
    bounds.max = FromBullet(hi);
    return true;
}

void PhysicsKitScene::ReleaseShape(KitShapeHandle handle)
{
    // Dropped for any handle, wheel or not, before the handle can be given out again; otherwise a
    // new shape with the same number could meet an old wheel.
    if (m_Wheels)
        m_Wheels->Remove(handle);
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Entry* entry = m_Impl->Find(handle);
    if (entry == nullptr)
        return;
    m_Impl->RemoveFromWorld(*entry);
    Impl::Actor* owner = m_Impl->FindActor(entry->actor);
    if (owner != nullptr)
    {
        owner->shapes.erase(std::remove(owner->shapes.begin(), owner->shapes.end(), handle), owner->shapes.end());
        // The compound still points at the shape: rebuild it before the shape goes.
        entry->actor = kNoKitActor;
        m_Impl->RebuildCompound(*owner);
    }
    const btCollisionObject* object = entry->object.get();
    // The last step's contacts are remembered by object address. A new object may be allocated at
    // the same address, so pairs with this one must go or they would pass for its contacts.
    auto& last = m_Impl->lastContacts;
    last.erase(std::remove_if(last.begin(), last.end(),
                              [object](const Impl::PairKey& k) { return k.a == object || k.b == object; }),
               last.end());
    m_Impl->lastManifolds.clear();
    // Trigger pairs are remembered by handle, which will be reused, so the same care is needed
    // here.
    auto& triggers = m_Impl->lastTriggers;
    triggers.erase(std::remove_if(triggers.begin(), triggers.end(),
                                  [handle](const auto& t) { return t.first == handle || t.second == handle; }),
                   triggers.end());
    // The object points at the shape, so it goes first.
    entry->object.reset();
    entry->shape.reset();
    entry->actor = kNoKitActor;
    entry->sourceTriangles = nullptr;
    entry->meshFlags = 0;
    entry->ccdSkeleton = nullptr;
    // The next CreateShape may return this very number. A caller that kept the old handle would
    // then be acting on the new shape.
    m_Impl->freeHandles.push_back(handle);
    --m_Impl->count;
}

int PhysicsKitScene::GetShapeCount() const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    return m_Impl->count;
}

void PhysicsKitScene::SetActorLimit(int limit)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    m_Impl->actorLimit = limit > 0 ? limit : 0;
}

int PhysicsKitScene::GetActorLimit() const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    return m_Impl->actorLimit;
}

// Counts each static shape as one actor, plus the real actors. Three static shapes and two actors
// owning five shapes make 5, not 10.
int PhysicsKitScene::GetActorCount() const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    int statics = 0;
    // An entry without an object is a released slot awaiting reuse, so it is not counted.
    for (const Impl::Entry& entry : m_Impl->entries)
        statics += entry.object && entry.actor < 0 ? 1 : 0;
    return statics + m_Impl->actorCount;
}

int PhysicsKitScene::GetStaticShapeCount() const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    int statics = 0;
    for (const Impl::Entry& entry : m_Impl->entries)
        statics += entry.object && entry.actor < 0 ? 1 : 0;
    return statics;
}

void PhysicsKitScene::SetGravity(const KitVec3& gravity)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    m_Impl->world.setGravity(ToBullet(gravity));
}

KitVec3 PhysicsKitScene::GetGravity() const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    return FromBullet(m_Impl->world.getGravity());
}

void PhysicsKitScene::SetGroupCollisionFlag(int a, int b, bool collide)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const unsigned ga = static_cast<unsigned>(a) & 31u;
    const unsigned gb = static_cast<unsigned>(b) & 31u;
    // Both directions are written to keep the table symmetric, which lets GetGroupCollisionFlag
    // read one side. For groups 1 and 3 this sets bit 3 of row 1 and bit 1 of row 3.
    if (collide)
    {
        m_Impl->filter.table[ga] |= 1u << gb;
        m_Impl->filter.table[gb] |= 1u << ga;
    }
    else
    {
        m_Impl->filter.table[ga] &= ~(1u << gb);
        m_Impl->filter.table[gb] &= ~(1u << ga);
    }
}

bool PhysicsKitScene::GetGroupCollisionFlag(int a, int b) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    return ((m_Impl->filter.table[static_cast<unsigned>(a) & 31u] >> (static_cast<unsigned>(b) & 31u)) & 1u) != 0;
}

void PhysicsKitScene::SetActorGroupPairFlags(int a, int b, uint32_t flags)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    // Stored both ways round, so the order of the two groups makes no difference when reading.
    m_Impl->pairFlags[a & 31][b & 31] = flags;
    m_Impl->pairFlags[b & 31][a & 31] = flags;
}

uint32_t PhysicsKitScene::GetActorGroupPairFlags(int a, int b) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    return m_Impl->pairFlags[a & 31][b & 31];
}

int PhysicsKitScene::CreateMaterial(const KitMaterialDesc& desc)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    // The search starts at 1 because slot 0 is the fallback material. A shape that still holds the
    // index of a released material takes on the new material once the slot is reused.
    for (size_t i = 1; i < m_Impl->materials.size(); ++i)
    {
        if (!m_Impl->materialLive[i])
        {
            m_Impl->materials[i] = desc;
            m_Impl->materialLive[i] = true;
            return static_cast<int>(i);
        }
    }
    m_Impl->materials.push_back(desc);
    m_Impl->materialLive.push_back(true);
    return static_cast<int>(m_Impl->materials.size() - 1);
}

void PhysicsKitScene::ReleaseMaterial(int index)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    // Marks the slot dead without shrinking the list, so other indices stay valid. Shapes that use
    // this one fall back to material 0.
    if (index > 0 && index < static_cast<int>(m_Impl->materials.size()))
        m_Impl->materialLive[index] = false;
}

// Overwrites a live material in place, index 0 included, so all shapes using that index follow,
// and for index 0 also those that fall back to it.
bool PhysicsKitScene::LoadMaterial(int index, const KitMaterialDesc& desc)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    if (index < 0 || index >= static_cast<int>(m_Impl->materials.size()) || !m_Impl->materialLive[index])
        return false;
    m_Impl->materials[index] = desc;
    return true;
}

bool PhysicsKitScene::SaveMaterial(int index, KitMaterialDesc& desc) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    if (index < 0 || index >= static_cast<int>(m_Impl->materials.size()) || !m_Impl->materialLive[index])
        return false;
    desc = m_Impl->materials[index];
    return true;
}

int PhysicsKitScene::GetMaterialCount() const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    return static_cast<int>(std::count(m_Impl->materialLive.begin(), m_Impl->materialLive.end(), true));
}

btDiscreteDynamicsWorld& KitSceneAccess::World(const PhysicsKitScene& scene) { return scene.m_Impl->world; }

btRigidBody* KitSceneAccess::Body(const PhysicsKitScene& scene, KitActorHandle actor)
{
    const PhysicsKitScene::Impl::Actor* entry = scene.m_Impl->FindActor(actor);
    return entry != nullptr ? entry->body.get() : nullptr;
}

KitJointSet& KitSceneAccess::Joints(const PhysicsKitScene& scene)
{
    // Made on first use, so a scene without joints has no set and Simulate skips that part.
    if (!scene.m_Impl->joints)
        scene.m_Impl->joints = MakeKitJointSet(scene.m_Impl->world);
    return *scene.m_Impl->joints;
}

// Hands out the mutex that the scene's own methods lock. It is not recursive: a thread holding it
// must not call a PhysicsKitScene method that locks, or it would block on itself.
std::mutex& KitSceneAccess::Lock(const PhysicsKitScene& scene) { return scene.m_Impl->lock; }

void KitSceneAccess::ConvexSweep(const PhysicsKitScene& scene, const btConvexShape& shape, const btTransform& from,
                                 const btTransform& to, btCollisionWorld::ConvexResultCallback& result)
{
    scene.m_Impl->ConvexSweep(shape, from, to, result);
}

const btCollisionObject* KitSceneAccess::ShapeObject(const PhysicsKitScene& scene, KitShapeHandle shape)
{
    // Flushed before the lookup so that the object handed out has its current transform.
    scene.m_Impl->FlushQueryCopies();
    const PhysicsKitScene::Impl::Entry* entry = scene.m_Impl->Find(shape);
    return entry != nullptr ? entry->object.get() : nullptr;
}

void KitSceneAccess::ForEachShapeObject(const PhysicsKitScene& scene,
                                        const std::function<void(const btCollisionObject&)>& visit)
{
    scene.m_Impl->FlushQueryCopies();
    for (const PhysicsKitScene::Impl::Entry& entry : scene.m_Impl->entries)
        if (entry.object)
            visit(*entry.object);
}

// Created on first use and without the lock. ReleaseShape and Simulate also reach the wheels
// before they lock.
KitWheelSet& PhysicsKitScene::Wheels()
{
    if (!m_Wheels)
        m_Wheels = std::make_unique<KitWheelSet>();
    return *m_Wheels;
}

// Runs one step in a fixed order: wheels, then under the lock kinematic targets, joints, the
// Bullet step, the copying of poses to the actors' shapes, and the reports.
void PhysicsKitScene::Simulate(float dt)
{
    // The wheels query the scene and push their actors before the step takes the lock.
    if (m_Wheels)
        m_Wheels->BeforeStep(*this, std::isfinite(dt) ? dt : 0.0f);
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    // A negative or non-finite time becomes zero: nothing moves forward, but collisions are still
    // detected and reports still built.
    if (!std::isfinite(dt) || dt < 0.0f)
        dt = 0.0f;
    for (auto& actor : m_Impl->actors)
    {
        if (!actor || !actor->hasTarget)
            continue;
        // A kinematic target is reached over the step, so touching bodies see its speed.
        btRigidBody& body = *actor->body;
        // Worked out from the pose the body still has, so it must come before setWorldTransform: a
        // target 0.1 away with dt 0.02 gives a speed of 5. With dt at zero there is no speed to
        // compute.
        if (dt > 0.0f)
        {
            btVector3 linear, angular;
            btTransformUtil::calculateVelocity(body.getWorldTransform(), actor->target, dt, linear, angular);
            body.setInterpolationLinearVelocity(linear);
            body.setInterpolationAngularVelocity(angular);
        }
        body.setWorldTransform(actor->target);
        body.setInterpolationWorldTransform(actor->target);
        // A target counts for one step. Clearing proxiesAtRest makes the loop after the step copy
        // the new pose even if the body is not active.
        actor->hasTarget = false;
        actor->proxiesAtRest = false;
    }
    if (m_Impl->joints)
        KitJointsBeforeStep(*m_Impl->joints, dt);
    Impl::s_Stepping = m_Impl.get();
    // With zero substeps allowed, Bullet takes a single step of exactly dt instead of saving up
    // time for fixed steps, so each call advances the scene by what was asked.
    if (dt > 0.0f)
        m_Impl->world.stepSimulation(dt, 0, dt);
    else
        m_Impl->world.performDiscreteCollisionDetection();
    // Cleared at once, so contacts found by later queries on this thread do not use this scene's
    // materials.
    Impl::s_Stepping = nullptr;
    for (auto& actor : m_Impl->actors)
    {
        if (!actor)
            continue;
        btRigidBody& body = *actor->body;
        const bool resting = !body.isActive();
        // A body that has just come to rest is copied one last time, as proxiesAtRest is still
        // false then. From the next step on it is skipped until it wakes or is given a target.
        if (resting && actor->proxiesAtRest)
            continue;
        actor->proxiesAtRest = resting;
        const btVector3 w = body.getAngularVelocity();
        const float a = w.length();
        // Scales the whole vector, so the axis is kept: a speed of 14 with a limit of 7 is halved.
        // As this follows the step, it bounds the speed the next one starts with.
        if (a > m_Impl->maxAngularVelocity)
            body.setAngularVelocity(w * (m_Impl->maxAngularVelocity / a));
        m_Impl->SyncShapeProxies(*actor, true);
    }
    // Called last, when the shapes have their new poses, and still under the lock.
    m_Impl->BuildReports(dt);
}

// Returns the scene's own list without locking. Read or copy it before the next Simulate, which
// builds the reports anew.
const std::vector<KitContactReport>& PhysicsKitScene::GetContactReports() const { return m_Impl->contactReports; }

const std::vector<KitTriggerReport>& PhysicsKitScene::GetTriggerReports() const { return m_Impl->triggerReports; }

// --- SDK ---

PhysicsKitSDK::PhysicsKitSDK()
{
    // Parameters not given a default below read as zero.
    std::fill(std::begin(m_Parameters), std::end(m_Parameters), 0.0f);
    // The kit's own defaults for the parameters the engine reads back.
    m_Parameters[1] = 0.01f;
    m_Parameters[2] = 0.0225f;
    m_Parameters[3] = 0.0196f;
    m_Parameters[4] = -2.0f;
    m_Parameters[7] = 7.0f;
}

std::unique_ptr<PhysicsKitSDK> PhysicsKitSDK::Create(uint32_t version, const KitAllocator* allocator,
                                                     KitOutputStream output)
{
    // Set before the version check so that a mismatch is reported to the caller's stream. The
    // stream stays in place even when no SDK is made; a null one leaves the current stream alone.
    if (output != nullptr)
        SetKitOutputStream(output);
    if (version != kVersion)
    {
        ReportKitMessage(KitMessageLevel::Error, "Physics kit version mismatch: the SDK was not created");
        return nullptr;
    }
    // Installed only once the version has matched, so a refused call leaves the current allocator
    // as it was.
    if (allocator != nullptr)
        SetKitAllocator(allocator);
    return std::unique_ptr<PhysicsKitSDK>(new PhysicsKitSDK());
}

void PhysicsKitSDK::SetParameter(int parameter, float value)
{
    // An index out of range is silently ignored.
    if (parameter >= 0 && parameter < kParameterCount)
        m_Parameters[parameter] = value;
}

float PhysicsKitSDK::GetParameter(int parameter) const
{
    // An index out of range reads as 0, which a caller cannot tell from a parameter that holds
    // zero.
    return parameter >= 0 && parameter < kParameterCount ? m_Parameters[parameter] : 0.0f;
}
} // namespace physicskit
