/*
 * Connects a game object to its member in the agent crowd and keeps the two in step. Settings flow
 * from the stored fields through ClampParameters and FillCrowdParams to the member, and movement
 * flows back through ApplyToTransform, while OnTransformChanged carries moves made by others into
 * the crowd. m_CrowdMember is -1 while the agent has no member, and most methods test it together
 * with the crowd, which is looked up again on each call. m_TargetPolygon remembers the polygon
 * last requested, and setting it to kNoTarget makes the next SetDestination ask for a whole new
 * path.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "Runtime/Meshes/ObjectBounds.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavigationClasses.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StoredValueCheck.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace
{
// Doubles as the "not set" value: an infinite m_Yaw means that the heading must be read from the
// transform again.
const float kInfinity = std::numeric_limits<float>::infinity();
// Differs from 0, which is what a nearest-polygon search leaves when it finds nothing.
const nmPolyHandle kNoTarget = 0xFFFFFFFFu;

// Null when there is no manager, so callers have to test the result before use.
nmAgentCrowd* Crowd()
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    return manager != nullptr ? manager->GetCrowd() : nullptr;
}

// Sets the class's bit for "OnTransformChanged" and answers what it was.
bool SetTransformChangedBit(int classId, bool on)
{
    MessageRegistry* registry = GetMessageRegistry();
    const int messageId = kTransformChanged.messageID;
    if (registry == nullptr || classId < 0 || classId >= registry->m_ClassCount || messageId < 0 ||
        messageId >= registry->m_MessageCount)
        return false;
    // The table is one row of class bits per message. With 300 classes, message 2 and class 45
    // give bit 645, which is bit 5 of word 10.
    const size_t bit = static_cast<size_t>(classId) + static_cast<size_t>(messageId) * registry->m_ClassCount;
    if (bit / 64 >= registry->m_Bits.size())
        return false;
    const uint64_t mask = uint64_t(1) << (bit % 64);
    const bool was = (registry->m_Bits[bit / 64] & mask) != 0;
    if (on)
        registry->m_Bits[bit / 64] |= mask;
    else
        registry->m_Bits[bit / 64] &= ~mask;
    return was;
}
}

IMPLEMENT_OBJECT_SERIALIZE(NavMeshAgent)

NavMeshAgent::NavMeshAgent(MemoryLabel label, int mode)
    : Behaviour(label, mode), m_Destination(kInfinity, kInfinity, kInfinity), m_Yaw(kInfinity), m_CrowdMember(-1),
      m_ManagerIndex(-1), m_TargetPolygon(kNoTarget), m_HasDestination(false), m_WithinStoppingDistance(false)
{
    // Fills the stored settings, which the initializer list leaves out; the list covers only
    // run-time state.
    SetDefaultValues();
}

NavMeshAgent::~NavMeshAgent()
{
    // Leaving the crowd and the manager here keeps them from holding a pointer to a freed agent.
    if (m_ManagerIndex >= 0)
    {
        RemoveCrowdAgent();
        if (NavMeshManager* manager = GetNavMeshManagerPtr())
            manager->RemoveAgent(m_ManagerIndex);
    }
}

// CheckConsistency repeats several of these numbers as the fallbacks for values that are not
// finite, so a default changed here has to be changed there too.
void NavMeshAgent::SetDefaultValues()
{
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_Speed = 3.5f;
    m_AngularSpeed = 120.0f;
    m_Acceleration = 8.0f;
    m_StoppingDistance = 0.0f;
    m_ObstacleAvoidanceType = 4;
    m_WalkableMask = 0xFFFFFFFFu;
    avoidancePriority = 50;
    m_AutoTraverseOffMeshLink = true;
    m_AutoBraking = true;
    m_AutoRepath = true;
}

// The order of the calls is the layout of the stored data, so fields cannot be reordered freely.
// Destination, heading and crowd state are not stored; they are built anew at run time.
template <class TransferFunction>
void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(avoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    // The three flags before this can leave the stream between alignment boundaries, so it is
    // padded before the next float.
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}

void NavMeshAgent::OnAfterLoad(int mode)
{
    // The base class finishes first; the loaded values are then clamped and, if a member already
    // exists, handed to it.
    Behaviour::OnAfterLoad(mode);
    UpdateCrowdParams();
}

void NavMeshAgent::CheckConsistency()
{
    Component::CheckConsistency();
    // A value the clamps would change is one no setter stores: it comes from a damaged record
    // and is told before it is clamped. One that is not finite gets its default, as a clamp
    // would keep an infinity (or an unbounded speed) that the crowd cannot step.
    const StoredValueCheck check(*this);
    // Reporting only: the stored number stays as it is until ClampParameters runs at the end. A
    // priority of 120 is reported with 99 as its replacement.
    if (avoidancePriority < 0 || avoidancePriority > 99)
        check.Report("avoidancePriority", std::to_string(avoidancePriority), "lie between 0 and 99",
                     std::to_string(std::clamp(avoidancePriority, 0, 99)) + " is used instead");
    if (check.Finite(m_Speed, "m_Speed", 3.5f))
        check.Clamped(m_Speed, 0.0f, 1e15f, "m_Speed", 3.5f);
    using Field = std::tuple<float*, const char*, float>;
    // The tuples hold pointers, so a fallback written by the check reaches the member itself and
    // not a copy. The range test runs only for values that were finite.
    for (auto [value, field, fallback] : {Field{&m_StoppingDistance, "m_StoppingDistance", 0.0f},
                                          Field{&m_Acceleration, "m_Acceleration", 8.0f},
                                          Field{&m_AngularSpeed, "m_AngularSpeed", 120.0f}})
    {
        if (check.Finite(*value, field, fallback) && *value < 0.0f)
            check.Report(field, StoredValueCheck::Number(*value), "be at least 0", "0 is used instead");
    }
    for (auto [value, field, fallback] : {Field{&m_Height, "m_Height", 2.0f}, Field{&m_Radius, "m_Radius", 0.5f}})
    {
        if (check.Finite(*value, field, fallback) && !(*value >= 0.00001f))
            check.Report(field, StoredValueCheck::Number(*value), "be at least 1e-05", "1e-05 is used instead");
    }
    check.Finite(m_BaseOffset, "m_BaseOffset", 0.0f);
    // ClampParameters does not cover this field, so its bounds are handled here. The replacement
    // is the nearer end: -3 gives 0 and 9 gives 4.
    check.Within(m_ObstacleAvoidanceType, 0, 4, "m_ObstacleAvoidanceType",
                 m_ObstacleAvoidanceType < 0 ? 0 : 4);
    // Has to come last, as clamping first would hide the bad values from the reports above.
    ClampParameters();
}

// Each float is kept only if it compares greater than its lower bound. A NaN fails that comparison
// and so ends up at the bound: 0 for the speed, 0.00001 for the radius. m_BaseOffset is left alone
// and may be negative.
void NavMeshAgent::ClampParameters()
{
    avoidancePriority = avoidancePriority < 0 ? 0 : (avoidancePriority > 99 ? 99 : avoidancePriority);
    m_Speed = m_Speed > 0.0f ? (m_Speed < 1e15f ? m_Speed : 1e15f) : 0.0f;
    m_StoppingDistance = m_StoppingDistance > 0.0f ? m_StoppingDistance : 0.0f;
    m_Acceleration = m_Acceleration > 0.0f ? m_Acceleration : 0.0f;
    m_AngularSpeed = m_AngularSpeed > 0.0f ? m_AngularSpeed : 0.0f;
    m_Height = m_Height > 0.00001f ? m_Height : 0.00001f;
    m_Radius = m_Radius > 0.00001f ? m_Radius : 0.00001f;
}

void NavMeshAgent::Reset()
{
    // The agent fits what draws its object; without bounds it takes its default size.
    AABB bounds;
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && GetObjectLocalBounds(*gameObject, bounds))
    {
        const Vector3f& c = bounds.GetCenter();
        const Vector3f& e = bounds.GetExtent();
        // Measured from the object's pivot in local space, as FillCrowdParams applies the scale
        // later. Bounds centred on the pivot with extents (0.5, 1, 0.3) give radius 0.5, height 2
        // and base offset 1.
        m_Radius = std::max(std::max(c.x + e.x, c.z + e.z), 0.00001f);
        UpdateCrowdParams();
        m_Height = std::max(2.0f * (c.y + e.y), 0.00001f);
        UpdateCrowdParams();
        // Comes after the size because it may also move the object, if the agent has a member.
        SetBaseOffset(c.y + e.y);
        return;
    }
    m_Radius = 0.5f;
    UpdateCrowdParams();
    m_Height = 2.0f;
    UpdateCrowdParams();
    SetBaseOffset(0.0f);
}

// Yields one factor for the radius and one for the height. The radius describes a circle, so the
// larger of the x and z scales is taken, and signs are dropped because a mirrored object has
// negative scale. A scale of (2, 3, -4) gives 4 and 3; without a transform both are 1.
void NavMeshAgent::GetScaleFactors(float& rs, float& hs) const
{
    rs = 1.0f;
    hs = 1.0f;
    GameObject* gameObject = const_cast<NavMeshAgent*>(this)->GetGameObject();
    Transform* transform = gameObject != nullptr ? GetTransformOf(gameObject) : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f s = transform->GetWorldScaleLossy();
    rs = std::max(std::fabs(s.x), std::fabs(s.z));
    hs = std::fabs(s.y);
}

// Builds the whole parameter block from the current fields and scale. Stopping distance, angular
// speed, base offset and repathing are absent because the agent handles them itself.
nmMemberParams NavMeshAgent::FillCrowdParams() const
{
    float rs, hs;
    GetScaleFactors(rs, hs);
    nmMemberParams p;
    // The lower bound is applied again after scaling, as a scale of zero would otherwise give a
    // radius of zero.
    p.radius = std::max(m_Radius * rs, 0.00001f);
    p.height = std::max(m_Height * hs, 0.00001f);
    p.maxAcceleration = m_Acceleration;
    p.maxSpeed = m_Speed;
    // The crowd's priority runs the other way: 0 becomes 99, 50 becomes 49 and 99 becomes 0.
    p.priority = 99 - avoidancePriority;
    p.updateFlags = static_cast<uint8_t>((m_ObstacleAvoidanceType != 0 ? MEMBER_AVOID : 0) |
                                         (m_AutoTraverseOffMeshLink ? MEMBER_TRAVERSE_OFFMESH : 0) |
                                         (m_AutoBraking ? MEMBER_AUTO_BRAKE : 0));
    // A stored quality outside 0..4 would wrap in the byte and pick an arbitrary slot.
    p.avoidanceType = static_cast<uint8_t>(m_ObstacleAvoidanceType < 0 ? 0 : (m_ObstacleAvoidanceType > 4 ? 4 : m_ObstacleAvoidanceType));
    p.includeFlags = m_WalkableMask;
    return p;
}

// Clamps even when the agent has no member, so the fields stay in range for the time it joins the
// crowd.
void NavMeshAgent::UpdateCrowdParams()
{
    ClampParameters();
    if (m_CrowdMember >= 0)
    {
        if (nmAgentCrowd* crowd = Crowd())
            crowd->updateMemberParams(m_CrowdMember, FillCrowdParams());
    }
}

// The feet lie m_BaseOffset below the pivot in the object's own space, so the transform decides
// where that is in the world. Without a transform the world origin is returned.
Vector3f NavMeshAgent::FeetPosition()
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? GetTransformOf(gameObject) : nullptr;
    if (transform == nullptr)
        return Vector3f(0, 0, 0);
    return transform->TransformPointFrom(Vector3f(0, -m_BaseOffset, 0));
}

void NavMeshAgent::SetBaseOffset(float value)
{
    m_BaseOffset = value;
    nmAgentCrowd* crowd = Crowd();
    if (m_CrowdMember < 0 || crowd == nullptr)
        return;
    // The member keeps its place and the object moves instead, so that its new feet point lies on
    // the member.
    const nmCrowdMember* m = crowd->member(m_CrowdMember);
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? GetTransformOf(gameObject) : nullptr;
    if (m != nullptr && transform != nullptr)
        transform->MoveLocalPointTo(Vector3f(m->position[0], m->position[1], m->position[2]), Vector3f(0, -value, 0));
}

void NavMeshAgent::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
    {
        // A negative index means not registered, so a repeated call does not add the agent twice.
        // The crowd member is still tried each time, and CreateCrowdAgent returns early if there
        // is one.
        if (m_ManagerIndex < 0)
            manager->AddAgent(this, m_ManagerIndex);
    }
    CreateCrowdAgent();
}

void NavMeshAgent::RemoveFromManager()
{
    // The member goes first, while the manager that leads to the crowd still knows the agent.
    RemoveCrowdAgent();
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->RemoveAgent(m_ManagerIndex);
    m_ManagerIndex = -1;
}

void NavMeshAgent::CreateCrowdAgent()
{
    // Returns without a warning: outside play mode, or with a member already present, there is
    // nothing to do.
    if (!IsWorldPlaying() || m_CrowdMember >= 0)
        return;
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager == nullptr || manager->GetNavMeshQuery() == nullptr)
    {
        WarningStringObject("Failed to create agent because there is no valid NavMesh", GetInstanceID());
        return;
    }
    nmAgentCrowd* crowd = manager->GetCrowd();
    const Vector3f feet = FeetPosition();
    const float p[3] = {feet.x, feet.y, feet.z};
    if (!crowd->addMember(p, FillCrowdParams(), &m_CrowdMember))
    {
        // Whatever the failed call left in the index, -1 restores the "no member" state that the
        // other methods test for.
        m_CrowdMember = -1;
        WarningStringObject("Failed to create agent because it is not close enough to the NavMesh", GetInstanceID());
        return;
    }
    const nmCrowdMember* m = crowd->member(m_CrowdMember);
    // The target starts as the polygon the member stands on and the destination as its position in
    // the corridor, which may differ from the feet position passed in.
    m_TargetPolygon = m->corridor.firstPoly();
    m_Destination = Vector3f(m->corridor.pos()[0], m->corridor.pos()[1], m->corridor.pos()[2]);
    m_Yaw = kInfinity;
    float costs[32];
    NavMeshLayers* layers = GetNavMeshLayers();
    // All 32 entries are filled, with cost 1 where no layer settings exist, so the crowd never
    // reads an unset cost.
    for (int i = 0; i < 32; ++i)
        costs[i] = layers != nullptr ? layers->GetLayerCost(i) : 1.0f;
    crowd->setAreaCosts(m_CrowdMember, costs, 32);
}

void NavMeshAgent::RemoveCrowdAgent()
{
    if (m_CrowdMember >= 0)
    {
        if (nmAgentCrowd* crowd = Crowd())
            crowd->removeMember(&m_CrowdMember);
        // Reset even when the crowd is already gone, so a second call does nothing more.
        m_CrowdMember = -1;
    }
    m_TargetPolygon = kNoTarget;
}

bool NavMeshAgent::SetDestination(const Vector3f& point)
{
    nmAgentCrowd* crowd = Crowd();
    if (m_CrowdMember < 0 || crowd == nullptr)
    {
        ErrorStringObject("\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh.",
                          GetInstanceID());
        return false;
    }
    // Stored before the search, and as the raw point instead of the nearest one on the mesh. A
    // call that returns false still leaves the destination for UpdateState to retry when repathing
    // is on.
    m_Destination = point;
    m_HasDestination = true;
    const float p[3] = {point.x, point.y, point.z};
    nmPolyHandle ref = 0;
    float nearest[3];
    crowd->navQuery()->findNearestPoly(p, crowd->queryExtents(), crowd->memberFilter(m_CrowdMember), &ref, nearest);
    if (ref == 0)
        return false;
    // A different polygon or a stale path needs a full request. If the point only moved within the
    // current target polygon, the cheaper adjustment of the path's end is enough.
    if (m_TargetPolygon == kNoTarget || m_TargetPolygon != ref || IsPathStale())
    {
        if (!crowd->requestMove(m_CrowdMember, ref, nearest))
            return false;
        // Recorded only after the request succeeded; otherwise the next call could adjust a path
        // that was never asked for.
        m_TargetPolygon = ref;
    }
    else if (!crowd->adjustMoveTarget(m_CrowdMember, m_TargetPolygon, nearest))
        return false;
    return true;
}

float NavMeshAgent::GetRemainingDistance() const
{
    nmAgentCrowd* crowd = Crowd();
    if (m_CrowdMember < 0 || crowd == nullptr)
    {
        ErrorStringObject(
            "\"GetRemainingDistance\" can only be called on an active agent that has been placed on a NavMesh.",
            GetInstanceID());
        // Infinity never counts as arrived, since it is not below any stopping distance.
        return kInfinity;
    }
    return crowd->remainingDistance(m_CrowdMember);
}

bool NavMeshAgent::HasPath() const
{
    const nmAgentCrowd* crowd = Crowd();
    const nmCrowdMember* m = crowd != nullptr ? crowd->member(m_CrowdMember) : nullptr;
    return m != nullptr && m->corridor.isValid();
}

bool NavMeshAgent::IsPathPartial() const
{
    const nmAgentCrowd* crowd = Crowd();
    const nmCrowdMember* m = crowd != nullptr ? crowd->member(m_CrowdMember) : nullptr;
    return m != nullptr && m->corridor.isPartial();
}

bool NavMeshAgent::IsOnOffMeshLink() const
{
    const nmAgentCrowd* crowd = Crowd();
    const nmCrowdMember* m = crowd != nullptr ? crowd->member(m_CrowdMember) : nullptr;
    return m != nullptr && m->state == MEMBER_OFFMESH;
}

bool NavMeshAgent::IsPathStale() const
{
    const nmAgentCrowd* crowd = Crowd();
    const nmCrowdMember* m = crowd != nullptr ? crowd->member(m_CrowdMember) : nullptr;
    return m != nullptr && m->corridor.isStale();
}

bool NavMeshAgent::IsFollowingPath() const
{
    const nmAgentCrowd* crowd = Crowd();
    const nmCrowdMember* m = crowd != nullptr ? crowd->member(m_CrowdMember) : nullptr;
    if (m == nullptr || m_TargetPolygon == kNoTarget)
        return false;
    // Walking counts only with a corner still ahead, while crossing a link or waiting counts
    // without one.
    return (m->state == MEMBER_WALKING && m->cornerCount > 0) || m->state == MEMBER_OFFMESH ||
           m->state == MEMBER_WAITING;
}

nmPolyHandle NavMeshAgent::GetTraversalLink() const
{
    const nmAgentCrowd* crowd = Crowd();
    if (m_CrowdMember < 0 || crowd == nullptr)
        return 0;
    const nmOffMeshTraversal* tr = crowd->traversal(m_CrowdMember);
    // 0 stands for no link, both outside a traversal and without a member.
    return tr != nullptr ? tr->link : 0;
}

void NavMeshAgent::SetTraversalLink(nmPolyHandle link)
{
    if (nmAgentCrowd* crowd = Crowd())
    {
        if (m_CrowdMember >= 0)
            crowd->setTraversalLink(m_CrowdMember, link);
    }
}

void NavMeshAgent::OnNavMeshChanged()
{
    // An agent that found no mesh earlier gets another try whenever the mesh changes.
    if (m_CrowdMember < 0)
    {
        CreateCrowdAgent();
        return;
    }
    // The remembered handle belongs to the mesh before the change. Dropping it makes
    // SetDestination send a full request instead of adjusting the old target.
    m_TargetPolygon = kNoTarget;
    nmAgentCrowd* crowd = Crowd();
    if (crowd == nullptr || !crowd->warpMember(m_CrowdMember))
    {
        RemoveCrowdAgent();
        return;
    }
    if (m_AutoRepath && m_HasDestination)
        SetDestination(m_Destination);
}

void NavMeshAgent::UpdateState()
{
    nmAgentCrowd* crowd = Crowd();
    // This test comes before GetRemainingDistance, which would log an error on every update of an
    // agent without a member.
    if (m_CrowdMember < 0 || crowd == nullptr)
        return;
    const float d = GetRemainingDistance();
    // The comparison is strict, so with a stopping distance of 0 a distance of 0 does not stop the
    // member. With 2, a distance of 1.5 stops it as long as it is following a path.
    m_WithinStoppingDistance = d < m_StoppingDistance && IsFollowingPath();
    if (m_WithinStoppingDistance)
        crowd->stopMember(m_CrowdMember);
    else
        crowd->resumeMember(m_CrowdMember);
    if (m_AutoRepath && m_HasDestination)
    {
        const nmCrowdMember* m = crowd->member(m_CrowdMember);
        // A missing path is requested again at once. A partial one is followed to its end first:
        // only when it is also stale, no link is being crossed and the distance is within the
        // member's radius is a new one requested.
        if (!HasPath() || (IsPathPartial() && !IsOnOffMeshLink() && IsPathStale() && d <= m->params.radius))
        {
            m_TargetPolygon = kNoTarget;
            SetDestination(m_Destination);
        }
    }
}

// Turns m_Yaw, in radians, towards the direction of travel. ApplyToTransform calls this after
// checking membership, and the member is used here without another test.
void NavMeshAgent::UpdateRotation(float dt)
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? GetTransformOf(gameObject) : nullptr;
    nmAgentCrowd* crowd = Crowd();
    if (transform == nullptr || crowd == nullptr)
        return;
    if (!std::isfinite(m_Yaw))
        m_Yaw = transform->GetRotation().ToEuler().y;
    const nmCrowdMember* m = crowd->member(m_CrowdMember);
    const float s2 = m->velocity[0] * m->velocity[0] + m->velocity[2] * m->velocity[2];
    // Below about 0.03 units per second the direction is mostly noise, so the heading is kept.
    if (s2 > 0.001f)
    {
        const float twoPi = 6.2831855f;
        // With x first and z second, a heading of 0 looks along +z and a quarter turn along +x.
        const float wanted = std::atan2(m->velocity[0], m->velocity[2]);
        float diff = wanted - m_Yaw;
        // Brings the difference into one full turn and then to the shorter way round. From yaw 3.0
        // to -3.0 the raw -6.0 becomes about 0.283, a small turn across the half-circle instead of
        // nearly a full one.
        diff = diff - std::floor(diff / twoPi) * twoPi;
        if (diff > 3.1415927f)
            diff -= twoPi;
        const float absDiff = std::fabs(diff);
        // The rate grows with speed but is capped by m_AngularSpeed, converted from degrees: 120
        // becomes about 2.09 radians per second. At speed 3 a difference of 0.283 asks for 1.13
        // per second, or 0.023 in a step of 0.02 seconds. The outer minimum prevents overshooting
        // on long steps.
        const float turn = std::min(absDiff, std::min(absDiff * (std::sqrt(s2) + 1.0f), m_AngularSpeed / 360.0f * twoPi) * dt);
        m_Yaw += diff < 0.0f ? -turn : turn;
    }
    // Built from the yaw alone, so any pitch or roll of the object is replaced.
    transform->SetRotationWithoutNotification(Quaternionf(0.0f, std::sin(m_Yaw * 0.5f), 0.0f, std::cos(m_Yaw * 0.5f)));
}

void NavMeshAgent::ApplyToTransform(float dt)
{
    nmAgentCrowd* crowd = Crowd();
    if (m_CrowdMember < 0 || crowd == nullptr)
        return;
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? GetTransformOf(gameObject) : nullptr;
    if (transform == nullptr)
        return;
    const nmCrowdMember* m = crowd->member(m_CrowdMember);
    const Vector3f target(m->position[0], m->position[1], m->position[2]);
    const Vector3f local(0, -m_BaseOffset, 0);
    // Shifts the pivot by the gap between the feet and the member. With the pivot at height 5, the
    // feet at 4 and the member at 4.5, the pivot moves to 5.5.
    const Vector3f position = target - transform->TransformPointFrom(local) + transform->GetPosition();
    transform->SetPositionWithoutNotification(position);
    UpdateRotation(dt);
    // The agent does not hear its own movement.
    const bool wasOn = SetTransformChangedBit(kClassId, false);
    // One message covers both silent writes above, 3 being the position and rotation bits tested
    // in OnTransformChanged. Heard here, it would place the member again and discard m_Yaw. The
    // muted bit belongs to the class, so no agent hears the message during this call, and the
    // earlier state is restored afterwards.
    transform->SendTransformChanged(3);
    SetTransformChangedBit(kClassId, wasOn);
}

// Here the object leads and the member follows: a move places the member at the new feet position,
// and a rotation makes UpdateRotation read the heading again.
void NavMeshAgent::OnTransformChanged(int flags)
{
    nmAgentCrowd* crowd = Crowd();
    if (m_CrowdMember < 0 || crowd == nullptr)
        return;
    if (flags & 1)
    {
        const Vector3f feet = FeetPosition();
        const float p[3] = {feet.x, feet.y, feet.z};
        crowd->placeMember(m_CrowdMember, p);
    }
    if (flags & 2)
        m_Yaw = kInfinity;
    // The member's radius and height depend on the object's scale, so they are computed again.
    if (flags & 8)
        UpdateCrowdParams();
}
