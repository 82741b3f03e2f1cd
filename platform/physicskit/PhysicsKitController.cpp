/*
 * Moves a capsule through the collision scene by sweeping it and sliding along what it meets. Move
 * splits a motion into rise, sideways and fall, and runs Slide for each part that is needed, in
 * that order; Slide calls Sweep up to four times and turns each hit into a contact record, flag
 * bits and a shortened remaining motion. The passes work on a copy of the position, so the stored
 * one changes only once Move has settled on a result. Each sweep takes the scene's lock by itself,
 * so a caller must not already hold that mutex.
 */
#include "platform/physicskit/PhysicsKitController.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/physicskit/PhysicsKitSceneAccess.h"

namespace physicskit
{
namespace
{
btVector3 ControllerVec(const KitVec3& v) { return btVector3(v.x, v.y, v.z); }
KitVec3 ControllerKitVec(const btVector3& v) { return KitVec3{v.x(), v.y(), v.z()}; }

// The closest solid shape of the active groups, passing over the controller's own shape,
// triggers and the bodies themselves (their shapes answer for them).
struct ControllerSweepResult : btCollisionWorld::ClosestConvexResultCallback
{
    ControllerSweepResult(const btVector3& from, const btVector3& to, uint32_t groups, KitShapeHandle own)
        : ClosestConvexResultCallback(from, to), m_Groups(groups), m_Own(own)
    {
        m_collisionFilterGroup = -1;
        m_collisionFilterMask = static_cast<int>(groups);
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const int handle = object->getUserIndex2();
        // Bullet's second user index is -1 until set, so an object that was never given a shape
        // handle fails the first test and is passed over.
        return handle >= 0 && handle != m_Own && (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & m_Groups) != 0 &&
               (static_cast<uint32_t>(object->getUserIndex()) & kKitTriggerFlags) == 0;
    }
    uint32_t m_Groups;
    KitShapeHandle m_Own;
};

// Sweeps per Slide call; motion still left after the last one is dropped, which bounds the cost in
// a tight corner.
constexpr int kControllerIterations = 4;
constexpr float kControllerTiny = 1e-6f;
} // namespace

KitCapsuleController::KitCapsuleController(PhysicsKitScene& scene, const KitControllerDesc& desc)
    : m_Scene(scene), m_Desc(desc)
{
}

bool KitCapsuleController::Sweep(const KitVec3& from, const KitVec3& motion, uint32_t activeGroups, KitSweepHit& hit,
                                 KitShapeHandle& shape) const
{
    shape = kNoKitShape;
    const btVector3 move = ControllerVec(motion);
    // Written as a negated comparison so that a NaN length is refused too; the second test catches
    // infinity.
    if (!(move.length2() > kControllerTiny * kControllerTiny) || !std::isfinite(move.length2()))
        return false;
    // Bullet's capsule height is the distance between the two sphere centres, so the whole capsule
    // stands height + 2 * radius tall along Y.
    btCapsuleShape capsule(std::max(m_Desc.radius, 1e-5f), std::max(m_Desc.height, 1e-5f));
    const btTransform start(btQuaternion::getIdentity(), ControllerVec(from));
    const btTransform end(btQuaternion::getIdentity(), ControllerVec(from) + move);
    // Held until return, because the hit object is still read after the sweep.
    std::lock_guard<std::mutex> guard(KitSceneAccess::Lock(m_Scene));
    ControllerSweepResult result(start.getOrigin(), end.getOrigin(), activeGroups, m_OwnShape);
    KitSceneAccess::ConvexSweep(m_Scene, capsule, start, end, result);
    if (!result.hasHit())
        return false;
    hit.point = ControllerKitVec(result.m_hitPointWorld);
    btVector3 normal = result.m_hitNormalWorld;
    if (normal.length2() > 0.0f)
        normal.normalize();
    // The normal faces the capsule.
    if (normal.dot(move) > 0.0f)
        normal = -normal;
    hit.normal = ControllerKitVec(normal);
    // A fraction of the motion passed in, which for Slide includes the skin.
    hit.fraction = result.m_closestHitFraction;
    hit.userData = static_cast<int64_t>(reinterpret_cast<intptr_t>(result.m_hitCollisionObject->getUserPointer()));
    shape = result.m_hitCollisionObject->getUserIndex2();
    return true;
}

// Moves position by motion, sliding along what it meets. With walkOnly (the downward pass)
// a walkable surface ends the motion; otherwise surfaces steeper than the slope limit act
// as walls, so the capsule cannot climb them.
void KitCapsuleController::Slide(KitVec3& position, KitVec3 motion, uint32_t groups, bool walkOnly, uint32_t& flags,
                                 std::vector<KitControllerHit>& hits, const KitVec3& direction, float length,
                                 KitVec3* groundNormal)
{
    btVector3 p = ControllerVec(position);
    btVector3 remaining = ControllerVec(motion);
    // Compared with the normal's y, so the limit is the cosine of the steepest walkable angle:
    // 0.707 is about 45 degrees. The floor keeps vertical walls unwalkable even with a limit of 0.
    const float walkable = std::max(m_Desc.slopeLimit, 1e-3f);
    for (int i = 0; i < kControllerIterations && remaining.length() > kControllerTiny; ++i)
    {
        KitSweepHit hit;
        KitShapeHandle shape = kNoKitShape;
        const float distance = remaining.length();
        const btVector3 unit = remaining / distance;
        // Swept a skin further, so a surface within the skin of the end counts as touched.
        const float reach = distance + m_Desc.skinWidth;
        if (!Sweep(ControllerKitVec(p), ControllerKitVec(unit * reach), groups, hit, shape))
        {
            p += remaining;
            break;
        }
        // Stops a skin short of the surface. With distance 1, skin 0.1 and a hit at fraction 0.5,
        // travel is 1.1 * 0.5 - 0.1 = 0.45. A surface already inside the skin gives a negative
        // value, clamped to 0 so the capsule is not moved backwards.
        const float travel = std::clamp(reach * hit.fraction - m_Desc.skinWidth, 0.0f, distance);
        p += unit * travel;
        hits.push_back(KitControllerHit{shape, hit.point, hit.normal, direction, length});
        const btVector3 n = ControllerVec(hit.normal);
        if (n.y() >= walkable)
            flags |= kKitControllerBelow;
        else if (n.y() < -1e-3f)
            flags |= kKitControllerAbove;
        else
            flags |= kKitControllerSides;
        // Steep slopes are recorded too, and the last upward-facing hit wins; Move relies on this
        // to judge where a step ended.
        if (groundNormal != nullptr && n.y() > 1e-3f)
            *groundNormal = hit.normal;
        if (walkOnly && n.y() >= walkable)
            break;
        btVector3 left = remaining - unit * travel;
        btVector3 plane = n;
        // Too steep to walk: push back horizontally only, so it cannot be climbed.
        if (!walkOnly && n.y() > 1e-3f && n.y() < walkable)
        {
            // For normal (0.8, 0.6, 0), limit 0.7 and motion (-1, 0, 0), the full normal would
            // leave (-0.36, 0.48, 0), a climb. The flattened normal (1, 0, 0) leaves nothing.
            plane.setY(0.0f);
            plane = plane.length2() > kControllerTiny ? plane.normalized() : n;
        }
        left -= plane * left.dot(plane);
        remaining = left;
    }
    position = ControllerKitVec(p);
}

uint32_t KitCapsuleController::Move(const KitVec3& motion, uint32_t activeGroups, float minDistance,
                                    std::vector<KitControllerHit>& hits)
{
    const btVector3 move = ControllerVec(motion);
    const float length = move.length();
    // A zero length must stop here even when minDistance is 0, since the direction below divides
    // by it.
    if (!std::isfinite(length) || length < minDistance || length <= 0.0f)
        return 0;
    if (!m_Collision)
    {
        m_Desc.position = ControllerKitVec(ControllerVec(m_Desc.position) + move);
        return 0;
    }
    const KitVec3 direction = ControllerKitVec(move / length);
    const KitVec3 horizontal{motion.x, 0.0f, motion.z};
    const float rise = std::max(motion.y, 0.0f);
    const float fall = std::max(-motion.y, 0.0f);
    const bool sideways = horizontal.x * horizontal.x + horizontal.z * horizontal.z > kControllerTiny * kControllerTiny;

    // Runs the whole move from the stored position without changing it, so it can be run again
    // without the step.
    auto attempt = [&](bool step, KitVec3& end, std::vector<KitControllerHit>& found, KitVec3& ground) {
        uint32_t flags = 0;
        KitVec3 p = m_Desc.position;
        const float stepUp = step ? m_Desc.stepOffset : 0.0f;
        float raised = 0.0f;
        if (rise + stepUp > 0.0f)
        {
            const float start = p.y;
            uint32_t upFlags = 0;
            std::vector<KitControllerHit> upHits;
            Slide(p, KitVec3{0.0f, rise + stepUp, 0.0f}, activeGroups, false, upFlags, upHits, direction, length,
                  nullptr);
            raised = p.y - start;
            // Meeting something during the step's own rise is no ceiling of the move.
            if (raised < rise - 1e-5f)
            {
                flags |= upFlags;
                found.insert(found.end(), upHits.begin(), upHits.end());
            }
        }
        if (sideways)
            Slide(p, horizontal, activeGroups, false, flags, found, direction, length, &ground);
        // Only the height gained beyond the requested rise is taken back: raised 0.3 with rise 0.1
        // goes down 0.2, plus any fall.
        const float stepBack = std::max(raised - rise, 0.0f);
        if (stepBack + fall > 0.0f)
            Slide(p, KitVec3{0.0f, -(stepBack + fall), 0.0f}, activeGroups, true, flags, found, direction, length,
                  &ground);
        end = p;
        return flags;
    };

    KitVec3 end;
    // Starts straight up, so a move that touches no upward-facing surface does not count as ending
    // on a steep slope.
    KitVec3 ground{0.0f, 1.0f, 0.0f};
    std::vector<KitControllerHit> found;
    const bool step = sideways && m_Desc.stepOffset > 0.0f;
    uint32_t flags = attempt(step, end, found, ground);
    // A step that ends up on a slope too steep to walk is not taken: the plain slide stands.
    if (step && ground.y < m_Desc.slopeLimit && end.y > m_Desc.position.y + 1e-4f)
    {
        // The first attempt's contacts and ground normal must go, because attempt appends to the
        // one and may leave the other untouched.
        found.clear();
        ground = KitVec3{0.0f, 1.0f, 0.0f};
        flags = attempt(false, end, found, ground);
    }
    m_Desc.position = end;
    // Appended after whatever the caller's list already holds; it is not cleared here.
    hits.insert(hits.end(), found.begin(), found.end());
    return flags;
}
} // namespace physicskit
