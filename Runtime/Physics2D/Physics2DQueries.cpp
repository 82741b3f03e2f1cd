/*
 * Answers ray and point queries against the shared Box2D world and returns colliders filtered by
 * trigger setting, layer mask and depth range. Ray calls narrow down to CastSegment, which checks
 * the input, fills a Raycast2DQuery and lets RunRaycastQuery collect and sort the hits; point
 * calls go through RunOverlapPointQuery, which the ray path also uses for colliders around the
 * start. GetRayIntersectionAll treats a 3D ray as a flat cast followed by an exact test at each
 * collider's depth. Result lists are cleared first, so without a world they come back empty.
 */
#include "Runtime/Physics2D/Physics2DQueries.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

namespace Physics2DQueries
{
namespace
{
constexpr float kLargestFloat = std::numeric_limits<float>::max();
// Length cast for an infinite distance, since Box2D needs a finite end point.
constexpr float kInfiniteRayLength = 100000.0f;
// Squared ray lengths at or below this cast no ray (2^-46).
constexpr float kShortestRaySquared = 1.4210855e-14f;
// Smallest change of depth, and smallest z part of a unit direction, that still counts as crossing
// depth planes.
constexpr float kParallel = 0.000001f;

// Infinite bounds become the largest finite values, and bounds in the wrong order are swapped: 5
// and -2 become the range -2 to 5.
void ApplyDepthRule(float& minDepth, float& maxDepth)
{
    if (minDepth == -std::numeric_limits<float>::infinity())
        minDepth = -kLargestFloat;
    if (maxDepth == std::numeric_limits<float>::infinity())
        maxDepth = kLargestFloat;
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
}

// The collider behind a fixture when it passes triggers, layer mask and depth range.
Collider2D* AcceptedCollider(b2Fixture* fixture, int32_t layerMask, float minDepth, float maxDepth, bool hitTriggers)
{
    if (fixture->IsSensor() && !hitTriggers)
        return nullptr;
    auto* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
    if (collider == nullptr)
        return nullptr;
    GameObject* owner = collider->GetGameObject();
    // The layer picks one bit of the mask: layer 5 tests the bit of value 32. Shifting an unsigned
    // 1 keeps layer 31 well defined.
    if (owner == nullptr || (layerMask & static_cast<int32_t>(1u << (owner->GetLayer() & 31u))) == 0)
        return nullptr;
    const float depth = collider->GetDepth();
    // Both ends of the range are included.
    if (depth < minDepth || depth > maxDepth)
        return nullptr;
    return collider;
}

// Keeps one hit per collider, the nearest, however many of its fixtures the ray crosses. Box2D
// reports fixtures in no useful order, so the hits are sorted afterwards.
class Raycast2DQuery : public b2RayCastCallback
{
public:
    int32_t layerMask = 0;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
    // b2Vec2 does not initialise itself, so start and end must be set before the cast.
    b2Vec2 start;
    b2Vec2 end;
    std::vector<RayHit2D>* hits = nullptr;
    bool hitTriggers = true;
    // Position of each collider's hit in the list; valid only while nothing reorders or removes
    // hits, hence the sort after the cast.
    std::unordered_map<const Collider2D*, size_t> indexOf;

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider = AcceptedCollider(fixture, layerMask, minDepth, maxDepth, hitTriggers);
        // Returning -1 makes Box2D pass over this fixture as if it were not there.
        if (collider == nullptr)
            return -1.0f;
        const float distance = fraction > 0.0f ? (point - start).Length() : 0.0f;
        auto [found, inserted] = indexOf.emplace(collider, hits->size());
        if (!inserted)
        {
            RayHit2D& hit = (*hits)[found->second];
            // A nearer fixture of the same collider replaces the hit. One recorded at fraction 0.6
            // gives way to 0.4, but not to 0.8.
            if (fraction < hit.fraction)
            {
                hit.centroid = hit.point = Vector2f(point.x, point.y);
                hit.normal = Vector2f(normal.x, normal.y);
                hit.distance = distance;
                hit.fraction = fraction;
            }
            // Returning 1 keeps the full ray length, so farther colliders are reported too;
            // returning the fraction would cut the ray off here.
            return 1.0f;
        }
        RayHit2D hit;
        hit.centroid = hit.point = Vector2f(point.x, point.y);
        hit.normal = Vector2f(normal.x, normal.y);
        hit.distance = distance;
        hit.fraction = fraction;
        hit.collider = collider;
        hit.colliderInstanceID = collider->GetInstanceID();
        hits->push_back(hit);
        return 1.0f;
    }
};

class OverlapPointQuery2D : public b2QueryCallback
{
public:
    b2Vec2 point;
    int32_t layerMask = 0;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
    bool hitTriggers = true;
    std::vector<Collider2D*>* colliders = nullptr;

    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = AcceptedCollider(fixture, layerMask, minDepth, maxDepth, hitTriggers);
        if (collider == nullptr)
            return true;
        // A collider with several fixtures is listed once, and the search spares it further point
        // tests.
        if (std::find(colliders->begin(), colliders->end(), collider) != colliders->end())
            return true;
        // The box query only finds candidates; this tests the shape itself. Edge and chain shapes
        // enclose no area in Box2D, so they contain no point.
        if (fixture->TestPoint(point))
            colliders->push_back(collider);
        return true;
    }
};

// Fills the list (cleared first) with the colliders under the point, by depth.
int RunOverlapPointQuery(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth,
                         std::vector<Collider2D*>& colliders)
{
    colliders.clear();
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr || !std::isfinite(point.x) || !std::isfinite(point.y))
        return 0;
    ApplyDepthRule(minDepth, maxDepth);
    OverlapPointQuery2D query;
    query.point.Set(point.x, point.y);
    query.layerMask = layerMask;
    query.minDepth = minDepth;
    query.maxDepth = maxDepth;
    query.hitTriggers = Physics2DTuning::GetRaycastsHitTriggers();
    query.colliders = &colliders;
    b2AABB box;
    // A box of zero size at the point selects the fixtures whose boxes cover it.
    box.lowerBound = box.upperBound = query.point;
    world->QueryAABB(&query, box);
    // The lowest depth comes first, which OverlapPointCollider relies on; equal depths keep the
    // order they were found in.
    std::stable_sort(colliders.begin(), colliders.end(),
                     [](Collider2D* a, Collider2D* b) { return a->GetDepth() < b->GetDepth(); });
    return static_cast<int>(colliders.size());
}

// The filled query's hits: colliders holding the start first (when the settings say so), then
// the ray's crossings, all sorted by fraction.
int RunRaycastQuery(Raycast2DQuery& query)
{
    std::vector<RayHit2D>& hits = *query.hits;
    const b2Vec2 along = query.end - query.start;
    const float lengthSquared = along.LengthSquared();
    if (Physics2DTuning::GetRaycastsStartInColliders())
    {
        std::vector<Collider2D*> inside;
        RunOverlapPointQuery(Vector2f(query.start.x, query.start.y), query.layerMask, query.minDepth, query.maxDepth,
                             inside);
        // A start inside a collider has no surface to take a normal from, so the hit faces back
        // along the ray. A ray too short to have a direction gets a zero normal.
        Vector2f backwards(0.0f, 0.0f);
        if (lengthSquared > kShortestRaySquared)
        {
            const float length = std::sqrt(lengthSquared);
            backwards = Vector2f(-along.x / length, -along.y / length);
        }
        for (Collider2D* collider : inside)
        {
            RayHit2D hit;
            hit.centroid = hit.point = Vector2f(query.start.x, query.start.y);
            hit.normal = backwards;
            hit.collider = collider;
            hit.colliderInstanceID = collider->GetInstanceID();
            // Entering the collider here makes a later crossing of it meet this hit instead of
            // adding a second one.
            query.indexOf.emplace(collider, hits.size());
            hits.push_back(hit);
        }
    }
    // Box2D asserts that a ray has length, so a point-like ray keeps only the colliders found
    // around its start.
    if (lengthSquared > kShortestRaySquared)
    {
        if (b2World* world = GetPhysics2DWorld())
            world->RayCast(&query, query.start, query.end);
        // The stable sort leaves hits at the start ahead of crossings with the same fraction.
        std::stable_sort(hits.begin(), hits.end(),
                         [](const RayHit2D& a, const RayHit2D& b) { return a.fraction < b.fraction; });
    }
    return static_cast<int>(hits.size());
}

int CastSegment(const b2Vec2& start, const b2Vec2& end, int32_t layerMask, float minDepth, float maxDepth,
                std::vector<RayHit2D>& hits)
{
    hits.clear();
    // NaN or infinite end points give no hits and never reach Box2D.
    if (GetPhysics2DWorld() == nullptr || !std::isfinite(start.x) || !std::isfinite(start.y) ||
        !std::isfinite(end.x) || !std::isfinite(end.y))
        return 0;
    ApplyDepthRule(minDepth, maxDepth);
    Raycast2DQuery query;
    query.layerMask = layerMask;
    query.minDepth = minDepth;
    query.maxDepth = maxDepth;
    query.start = start;
    query.end = end;
    query.hits = &hits;
    query.hitTriggers = Physics2DTuning::GetRaycastsHitTriggers();
    return RunRaycastQuery(query);
}

// The negated test also catches NaN. A direction without usable length becomes zero, which turns
// the ray into a point.
Vector2f Normalized(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(length > 0.0f) || !std::isfinite(length))
        return Vector2f(0.0f, 0.0f);
    return Vector2f(v.x / length, v.y / length);
}
} // namespace

int RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask, float minDepth,
               float maxDepth, std::vector<RayHit2D>& hits)
{
    hits.clear();
    const Vector2f unit = Normalized(direction);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float reach = infinite ? kInfiniteRayLength : distance;
    const b2Vec2 start(origin.x, origin.y);
    b2Vec2 end(origin.x + unit.x * reach, origin.y + unit.y * reach);
    // The squared length overflows a float at a reach of about 1.8e19, and a NaN distance fails as
    // well; both fall back to the length used for infinite rays.
    if (!std::isfinite((end - start).Length()))
        end.Set(origin.x + unit.x * kInfiniteRayLength, origin.y + unit.y * kInfiniteRayLength);
    CastSegment(start, end, layerMask, minDepth, maxDepth, hits);
    // For an infinite ray the fraction becomes a length: a hit 5 units away has fraction 0.00005
    // of 100000 and leaves as 5.
    if (infinite)
        for (RayHit2D& hit : hits)
            hit.fraction *= kInfiniteRayLength;
    return static_cast<int>(hits.size());
}

int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask, float minDepth,
            float maxDepth, RayHit2D* out, int count)
{
    if (count <= 0 || out == nullptr)
        return 0;
    std::vector<RayHit2D> hits;
    RaycastAll(origin, direction, distance, layerMask, minDepth, maxDepth, hits);
    // The hits are already sorted, so a short array receives the nearest ones and the rest are
    // dropped.
    const int written = std::min(count, static_cast<int>(hits.size()));
    std::copy(hits.begin(), hits.begin() + written, out);
    return written;
}

int RaycastSegment(const Vector2f& start, const Vector2f& end, int32_t layerMask, float minDepth, float maxDepth,
                   std::vector<RayHit2D>& hits)
{
    return CastSegment(b2Vec2(start.x, start.y), b2Vec2(end.x, end.y), layerMask, minDepth, maxDepth, hits);
}

int GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, int32_t layerMask, float distance,
                          std::vector<RayHit2D>& hits)
{
    hits.clear();
    if (std::isnan(distance) || !std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
        return 0;
    const float length = Magnitude(direction);
    const Vector3f d = length > 0.0f && std::isfinite(length) ? direction / length : Vector3f(0.0f, 0.0f, 0.0f);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float reach = infinite ? kInfiniteRayLength : distance;
    const float endDepth = origin.z + d.z * reach;
    // A ray that stays at one depth crosses no collider plane. The negated comparison rejects a
    // NaN depth too.
    if (!(std::fabs(origin.z - endDepth) >= kParallel))
        return 0;
    std::vector<RayHit2D> found;
    // The depths between origin and end serve as the filter range; CastSegment swaps them for a
    // ray towards lower z.
    RaycastSegment(Vector2f(origin.x, origin.y), Vector2f(origin.x + d.x * reach, origin.y + d.y * reach), layerMask,
                   origin.z, endDepth, found);
    const bool forwards = endDepth > origin.z;
    // Colliders are ordered the way the ray meets their depths, rising or falling, so the first
    // hit is the nearest.
    std::stable_sort(found.begin(), found.end(), [forwards](const RayHit2D& a, const RayHit2D& b) {
        return forwards ? a.collider->GetDepth() < b.collider->GetDepth() : a.collider->GetDepth() > b.collider->GetDepth();
    });
    for (RayHit2D& hit : found)
    {
        if (std::fabs(d.z) < kParallel)
            continue;
        // Distance along the unit ray to the collider's depth: from z -10 with d.z 0.5, a collider
        // at depth 2 is reached at t 24.
        const float t = (hit.collider->GetDepth() - origin.z) / d.z;
        if (!(t > 0.0f))
            continue;
        const Vector2f p(origin.x + t * d.x, origin.y + t * d.y);
        // The flat cast only shows that the ray passes over the collider somewhere; it counts if
        // it is inside at the moment it reaches that depth.
        if (!hit.collider->OverlapPoint(p))
            continue;
        hit.point = p;
        hit.distance = hit.fraction = infinite ? t : t / distance;
        hits.push_back(hit);
    }
    return static_cast<int>(hits.size());
}

int GetRayIntersectionNonAlloc(const Vector3f& origin, const Vector3f& direction, RayHit2D* out, int count,
                               float distance, int32_t layerMask)
{
    if (count <= 0 || out == nullptr)
        return 0;
    std::vector<RayHit2D> hits;
    GetRayIntersectionAll(origin, direction, layerMask, distance, hits);
    const int written = std::min(count, static_cast<int>(hits.size()));
    std::copy(hits.begin(), hits.begin() + written, out);
    return written;
}

int OverlapPointAll(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth,
                    std::vector<Collider2D*>& colliders)
{
    return RunOverlapPointQuery(point, layerMask, minDepth, maxDepth, colliders);
}

// Of several colliders under the point, the one with the lowest depth wins.
Collider2D* OverlapPointCollider(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth)
{
    std::vector<Collider2D*> colliders;
    RunOverlapPointQuery(point, layerMask, minDepth, maxDepth, colliders);
    return colliders.empty() ? nullptr : colliders.front();
}

int OverlapPointAll(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth,
                    std::vector<int32_t>& colliders)
{
    std::vector<Collider2D*> found;
    RunOverlapPointQuery(point, layerMask, minDepth, maxDepth, found);
    colliders.clear();
    for (Collider2D* collider : found)
        colliders.push_back(collider->GetInstanceID());
    return static_cast<int>(colliders.size());
}

// Returns 0 when no collider lies under the point.
int32_t OverlapPoint(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth)
{
    Collider2D* collider = OverlapPointCollider(point, layerMask, minDepth, maxDepth);
    return collider != nullptr ? collider->GetInstanceID() : 0;
}
} // namespace Physics2DQueries
