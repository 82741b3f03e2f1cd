#include "Runtime/Physics2D/Physics2DQueries.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Scene/Transform.h"

namespace Physics2DQueries
{
namespace
{
constexpr float kLargestFloat = std::numeric_limits<float>::max();
constexpr float kInfiniteRayLength = 100000.0f;
// Squared ray lengths at or below this cast no ray (2^-46).
constexpr float kShortestRaySquared = 1.4210855e-14f;
// Box2D cannot make a polygon thinner than its linear slop.
constexpr float kThinnestBox = b2_linearSlop;

struct WorldBox
{
    b2Body* body = nullptr;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float depth = 0.0f;
    int32_t layer = 0;
    uint32_t seen = 0;
};

struct World2D
{
    b2World world{b2Vec2(0.0f, 0.0f)};
    std::unordered_map<int32_t, WorldBox> boxes;
    uint32_t pass = 0;
    std::vector<Object*> colliders;
};

std::unique_ptr<World2D>& TheWorld()
{
    static std::unique_ptr<World2D> world;
    return world;
}

int32_t ColliderOf(b2Fixture* fixture) { return static_cast<int32_t>(fixture->GetUserData().pointer); }

void MakeFixture(WorldBox& box, int32_t id)
{
    b2PolygonShape shape;
    shape.SetAsBox(box.halfWidth, box.halfHeight);
    b2FixtureDef def;
    def.shape = &shape;
    def.isSensor = false;
    def.userData.pointer = static_cast<uintptr_t>(static_cast<uint32_t>(id));
    box.body->CreateFixture(&def);
}

World2D& SyncWorld()
{
    std::unique_ptr<World2D>& holder = TheWorld();
    if (!holder)
        holder = std::make_unique<World2D>();
    World2D& world = *holder;
    const uint32_t pass = ++world.pass;
    world.colliders.clear();
    FindAllObjectsOfClass(BoxCollider2D::kClassId, &world.colliders, false);
    for (Object* object : world.colliders)
    {
        auto* collider = dynamic_cast<BoxCollider2D*>(object);
        if (collider == nullptr || !collider->TakesPartInQueries())
            continue;
        GameObject* owner = collider->GetGameObject();
        auto* transform = dynamic_cast<Transform*>(owner->GetTransform());
        if (transform == nullptr)
            continue;
        const Vector3f scale = transform->GetWorldScaleLossy();
        const Vector2f size = collider->GetSize();
        const float halfWidth = std::fabs(size.x * scale.x) * 0.5f;
        const float halfHeight = std::fabs(size.y * scale.y) * 0.5f;
        if (!(halfWidth >= kThinnestBox && halfHeight >= kThinnestBox) || !std::isfinite(halfWidth * halfHeight))
            continue;
        const Vector2f center = collider->GetCenter();
        const Vector3f position = transform->TransformPointFrom(Vector3f(center.x, center.y, 0.0f));
        const Vector3f xAxis = transform->TransformDirection(Vector3f(1.0f, 0.0f, 0.0f));
        const float angle = std::atan2(xAxis.y, xAxis.x);
        if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle))
            continue;

        const int32_t id = collider->GetInstanceID();
        WorldBox& box = world.boxes[id];
        if (box.body == nullptr)
        {
            b2BodyDef def;
            def.type = b2_staticBody;
            box.body = world.world.CreateBody(&def);
        }
        if (box.body->GetFixtureList() == nullptr || box.halfWidth != halfWidth || box.halfHeight != halfHeight)
        {
            if (b2Fixture* old = box.body->GetFixtureList())
                box.body->DestroyFixture(old);
            box.halfWidth = halfWidth;
            box.halfHeight = halfHeight;
            MakeFixture(box, id);
        }
        box.body->SetTransform(b2Vec2(position.x, position.y), angle);
        box.depth = position.z;
        box.layer = static_cast<int32_t>(owner->GetLayer() & 31u);
        box.seen = pass;
    }
    for (auto it = world.boxes.begin(); it != world.boxes.end();)
    {
        if (it->second.seen != pass)
        {
            if (it->second.body != nullptr)
                world.world.DestroyBody(it->second.body);
            it = world.boxes.erase(it);
        }
        else
        {
            ++it;
        }
    }
    return world;
}

void DepthRange(float& minDepth, float& maxDepth)
{
    if (minDepth == -std::numeric_limits<float>::infinity())
        minDepth = -kLargestFloat;
    if (maxDepth == std::numeric_limits<float>::infinity())
        maxDepth = kLargestFloat;
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
}

// Whether the collider behind a fixture passes the layer mask and the depth range.
const WorldBox* Accepted(World2D& world, int32_t id, int32_t layerMask, float minDepth, float maxDepth)
{
    auto found = world.boxes.find(id);
    if (found == world.boxes.end())
        return nullptr;
    const WorldBox& box = found->second;
    if ((layerMask & static_cast<int32_t>(1u << box.layer)) == 0)
        return nullptr;
    if (box.depth < minDepth || box.depth > maxDepth)
        return nullptr;
    return &box;
}

struct RayQuery : b2RayCastCallback
{
    World2D* world = nullptr;
    int32_t layerMask = 0;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
    b2Vec2 start;
    std::vector<RayHit2D>* hits = nullptr;

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        const int32_t id = ColliderOf(fixture);
        if (Accepted(*world, id, layerMask, minDepth, maxDepth) == nullptr)
            return -1.0f;
        const float distance = fraction > 0.0f ? (point - start).Length() : 0.0f;
        for (RayHit2D& hit : *hits)
        {
            if (hit.colliderInstanceID != id)
                continue;
            if (fraction < hit.fraction)
            {
                hit.centroid = hit.point = Vector2f(point.x, point.y);
                hit.normal = Vector2f(normal.x, normal.y);
                hit.distance = distance;
                hit.fraction = fraction;
            }
            return 1.0f;
        }
        RayHit2D hit;
        hit.centroid = hit.point = Vector2f(point.x, point.y);
        hit.normal = Vector2f(normal.x, normal.y);
        hit.distance = distance;
        hit.fraction = fraction;
        hit.colliderInstanceID = id;
        hits->push_back(hit);
        return 1.0f;
    }
};

struct PointQuery : b2QueryCallback
{
    World2D* world = nullptr;
    b2Vec2 point;
    int32_t layerMask = 0;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
    std::vector<int32_t>* colliders = nullptr;

    bool ReportFixture(b2Fixture* fixture) override
    {
        const int32_t id = ColliderOf(fixture);
        if (Accepted(*world, id, layerMask, minDepth, maxDepth) == nullptr)
            return true;
        if (std::find(colliders->begin(), colliders->end(), id) != colliders->end())
            return true;
        if (fixture->TestPoint(point))
            colliders->push_back(id);
        return true;
    }
};

int OverlapInWorld(World2D& world, const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth,
                   std::vector<int32_t>& colliders)
{
    colliders.clear();
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return 0;
    DepthRange(minDepth, maxDepth);
    PointQuery query;
    query.world = &world;
    query.point = b2Vec2(point.x, point.y);
    query.layerMask = layerMask;
    query.minDepth = minDepth;
    query.maxDepth = maxDepth;
    query.colliders = &colliders;
    b2AABB box;
    box.lowerBound = box.upperBound = query.point;
    world.world.QueryAABB(&query, box);
    std::sort(colliders.begin(), colliders.end(),
              [&world](int32_t a, int32_t b) { return world.boxes.at(a).depth < world.boxes.at(b).depth; });
    return static_cast<int>(colliders.size());
}
} // namespace

int RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask, float minDepth,
               float maxDepth, std::vector<RayHit2D>& hits)
{
    hits.clear();
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || std::isnan(distance))
        return 0;
    World2D& world = SyncWorld();
    Vector2f unit(0.0f, 0.0f);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (length > 0.0f && std::isfinite(length))
        unit = Vector2f(direction.x / length, direction.y / length);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float reach = infinite ? kInfiniteRayLength : distance;
    b2Vec2 start(origin.x, origin.y);
    b2Vec2 end(origin.x + unit.x * reach, origin.y + unit.y * reach);
    if (!std::isfinite((end - start).Length()))
        end = b2Vec2(origin.x + unit.x * kInfiniteRayLength, origin.y + unit.y * kInfiniteRayLength);
    DepthRange(minDepth, maxDepth);

    const b2Vec2 along = end - start;
    const float lengthSquared = along.LengthSquared();
    // Colliders that hold the start are hit at once.
    std::vector<int32_t> inside;
    OverlapInWorld(world, origin, layerMask, minDepth, maxDepth, inside);
    Vector2f backwards(0.0f, 0.0f);
    if (lengthSquared > kShortestRaySquared)
    {
        const float l = std::sqrt(lengthSquared);
        backwards = Vector2f(-along.x / l, -along.y / l);
    }
    for (int32_t id : inside)
    {
        RayHit2D hit;
        hit.centroid = hit.point = origin;
        hit.normal = backwards;
        hit.colliderInstanceID = id;
        hits.push_back(hit);
    }
    if (lengthSquared > kShortestRaySquared)
    {
        RayQuery query;
        query.world = &world;
        query.layerMask = layerMask;
        query.minDepth = minDepth;
        query.maxDepth = maxDepth;
        query.start = start;
        query.hits = &hits;
        world.world.RayCast(&query, start, end);
        std::sort(hits.begin(), hits.end(), [](const RayHit2D& a, const RayHit2D& b) { return a.fraction < b.fraction; });
    }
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
    const int written = std::min(count, static_cast<int>(hits.size()));
    std::copy(hits.begin(), hits.begin() + written, out);
    return written;
}

int OverlapPointAll(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth,
                    std::vector<int32_t>& colliders)
{
    colliders.clear();
    return OverlapInWorld(SyncWorld(), point, layerMask, minDepth, maxDepth, colliders);
}

int32_t OverlapPoint(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth)
{
    std::vector<int32_t> colliders;
    OverlapPointAll(point, layerMask, minDepth, maxDepth, colliders);
    return colliders.empty() ? 0 : colliders.front();
}

void ReleaseWorld() { TheWorld().reset(); }
} // namespace Physics2DQueries
