/*
 * Cooks triangle meshes into byte blobs, loads them back, and simulates cloths built from them as
 * particles joined by distance links. CreateCloth turns a checked descriptor into an Impl;
 * Simulate then moves its particles in Verlet substeps, solves links, pressure, self-collision and
 * skin limits, and pushes particles out of nearby Bullet shapes. Velocity exists only as x minus
 * prev, so moving a particle without moving prev also changes its speed. Results leave through the
 * descriptor's meshData buffers after the last substep.
 */
#include "platform/physicskit/PhysicsKitCloth.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConcaveShape.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/physicskit/PhysicsKitSceneAccess.h"

namespace physicskit
{
namespace
{
constexpr uint32_t kClothMagic = 0x48544C43; // "CLTH"
constexpr float kLongestSubstep = 1.0f / 60.0f;

btVector3 ToBt(const KitVec3& v) { return btVector3(v.x, v.y, v.z); }
KitVec3 FromBt(const btVector3& v) { return KitVec3{v.x(), v.y(), v.z()}; }

bool FiniteVec(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// Appends the raw bytes in the machine's own byte order. Take reads them back the same way, so a
// cooked mesh must be loaded on a machine with the same order.
template <class T>
void Put(std::vector<uint8_t>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Reads one value and advances the cursor, or returns false and moves nothing. The copy is
// bytewise because the blob promises no alignment.
template <class T>
bool Take(const uint8_t*& at, const uint8_t* end, T& value)
{
    if (static_cast<size_t>(end - at) < sizeof(T))
        return false;
    std::memcpy(&value, at, sizeof(T));
    at += sizeof(T);
    return true;
}

// Puts the smaller index in the high half, so both directions of an edge share one key: (7, 3) and
// (3, 7) both give 3 << 32 | 7.
uint64_t EdgeKey(uint32_t a, uint32_t b)
{
    if (a > b)
        std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

// A shape of the collision scene near the cloth, as the step found it.
struct ClothCollider
{
    // Borrowed from the scene's collision object, so a collider must not be kept beyond the step
    // that gathered it.
    const btCollisionShape* shape = nullptr;
    btTransform transform;
    // World-space bounds at the pose above, used to skip the costly shape test for particles that
    // are far away.
    btVector3 lo, hi;
    KitShapeHandle handle = kNoKitShape;
};

// Closest triangle of a concave shape within reach of a point (shape's own frame).
struct NearestTriangle : btTriangleCallback
{
    // Must be set, in the shape's own frame, before the object is passed to processAllTriangles.
    btVector3 point;
    float best = BT_LARGE_FLOAT;
    btVector3 closest, normal;
    bool found = false;

    // Finds which part of the triangle is nearest: a corner, an edge or the face. Corners and
    // edges are ruled out first, and the face formula holds only for what remains.
    static btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c)
    {
        const btVector3 ab = b - a, ac = c - a, ap = p - a;
        const float d1 = ab.dot(ap), d2 = ac.dot(ap);
        if (d1 <= 0 && d2 <= 0)
            return a;
        const btVector3 bp = p - b;
        const float d3 = ab.dot(bp), d4 = ac.dot(bp);
        if (d3 >= 0 && d4 <= d3)
            return b;
        const float vc = d1 * d4 - d3 * d2;
        // Nearest to edge ab. With a (0,0,0), b (1,0,0), c (0,1,0) and p (0.5,-1,2), d1 is 0.5, d3
        // is -0.5 and vc is -1, so the result is a + ab * 0.5 = (0.5,0,0).
        if (vc <= 0 && d1 >= 0 && d3 <= 0)
            return a + ab * (d1 / (d1 - d3));
        const btVector3 cp = p - c;
        const float d5 = ab.dot(cp), d6 = ac.dot(cp);
        if (d6 >= 0 && d5 <= d6)
            return c;
        const float vb = d5 * d2 - d1 * d6;
        if (vb <= 0 && d2 >= 0 && d6 <= 0)
            return a + ac * (d2 / (d2 - d6));
        const float va = d3 * d6 - d5 * d4;
        if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
            return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        // va, vb and vc are unscaled barycentric weights. Their sum is the squared length of the
        // triangle's cross product, which processTriangle has already found to be above its limit.
        const float denom = 1.0f / (va + vb + vc);
        return a + ab * (vb * denom) + ac * (vc * denom);
    }

    void processTriangle(btVector3* triangle, int, int) override
    {
        // The normal follows the winding of the triangle, and PenetrationOfShape relies on it to
        // tell front from back. Triangles with practically no area have no usable normal and are
        // dropped.
        btVector3 n = (triangle[1] - triangle[0]).cross(triangle[2] - triangle[0]);
        if (n.length2() <= 1e-20f)
            return;
        n.normalize();
        const btVector3 q = ClosestOnTriangle(point, triangle[0], triangle[1], triangle[2]);
        const float d = (point - q).length();
        // On a tie the triangle reported first is kept.
        if (d < best)
        {
            best = d;
            closest = q;
            normal = n;
            found = true;
        }
    }
};
} // namespace

// Writes a 16-byte header, 12 bytes per vertex and 12 per triangle; a quad of 4 vertices and 2
// triangles takes 16 + 48 + 24 = 88. The bytes are collected locally and appended to out at the
// end, so a refusal leaves out untouched.
bool CookClothMesh(const KitClothMeshDesc& desc, std::vector<uint8_t>& out)
{
    const bool small = (desc.flags & kKitClothMesh16BitIndices) != 0;
    if (desc.numVertices == 0 || desc.numTriangles == 0 || desc.points == nullptr || desc.triangles == nullptr ||
        desc.pointStride < 12 || desc.triangleStride < (small ? 6u : 12u))
        return false;
    std::vector<uint8_t> bytes;
    Put(bytes, kClothMagic);
    Put(bytes, desc.numVertices);
    Put(bytes, desc.numTriangles);
    Put(bytes, static_cast<uint32_t>((desc.flags & kKitClothMeshTearable) != 0 ? 1 : 0));
    const auto* points = static_cast<const uint8_t*>(desc.points);
    for (uint32_t i = 0; i < desc.numVertices; ++i)
    {
        float p[3];
        // A caller's stride may leave the floats unaligned, so they are copied out and not read in
        // place.
        std::memcpy(p, points + static_cast<size_t>(i) * desc.pointStride, sizeof(p));
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            return false;
        for (float f : p)
            Put(bytes, f);
    }
    const auto* triangles = static_cast<const uint8_t*>(desc.triangles);
    for (uint32_t t = 0; t < desc.numTriangles; ++t)
    {
        const uint8_t* at = triangles + static_cast<size_t>(t) * desc.triangleStride;
        for (int k = 0; k < 3; ++k)
        {
            uint32_t index;
            // Short indices are widened, so the blob has a single index format whatever the source
            // used.
            if (small)
            {
                uint16_t s;
                std::memcpy(&s, at + k * 2, 2);
                index = s;
            }
            else
                std::memcpy(&index, at + k * 4, 4);
            if (index >= desc.numVertices)
                return false;
            Put(bytes, index);
        }
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}

// Accepts exactly one cooked mesh and returns null for anything else, including extra bytes at the
// end.
std::shared_ptr<KitClothMesh> KitClothMesh::Create(const uint8_t* data, size_t size)
{
    if (data == nullptr)
        return nullptr;
    const uint8_t* at = data;
    const uint8_t* end = data + size;
    uint32_t magic = 0, vertices = 0, triangles = 0, tearable = 0;
    if (!Take(at, end, magic) || magic != kClothMagic || !Take(at, end, vertices) || !Take(at, end, triangles) ||
        !Take(at, end, tearable))
        return nullptr;
    // The products are 64-bit, so large counts cannot wrap. The exact match comes before the
    // arrays are sized and is why the Take calls below need no check.
    if (vertices == 0 || triangles == 0 || static_cast<size_t>(end - at) != vertices * 12ull + triangles * 12ull)
        return nullptr;
    auto mesh = std::shared_ptr<KitClothMesh>(new KitClothMesh());
    mesh->m_Tearable = tearable != 0;
    mesh->m_Points.resize(vertices);
    for (KitVec3& p : mesh->m_Points)
    {
        Take(at, end, p.x);
        Take(at, end, p.y);
        Take(at, end, p.z);
    }
    mesh->m_Indices.resize(static_cast<size_t>(triangles) * 3);
    for (uint32_t& index : mesh->m_Indices)
    {
        Take(at, end, index);
        // Checked on loading as well as on cooking, because the solver uses these indices on its
        // particle arrays without looking.
        if (index >= vertices)
            return nullptr;
    }
    return mesh;
}

// The state of one cloth. x, prev, rest, invMass, attached and parents hold one entry per particle
// and must grow together, as TearAt does; the skin constraint lists may be shorter or empty.
struct KitCloth::Impl
{
    // The cloth's own copy of the descriptor. The meshData pointers in it still lead to the
    // caller's buffers, which must stay valid for as long as the cloth is simulated.
    KitClothDesc desc;
    // World-space positions: now, at the start of the current substep, and at creation. rest does
    // not follow the cloth; it only supplies natural lengths and areas.
    std::vector<btVector3> x, prev, rest;
    // Set to 1 for each particle, so only the ratios count. Simulate swaps in a list with zeros
    // while held particles must not move.
    std::vector<float> invMass;
    // A private copy of the mesh's indices, because tearing rewrites it and the mesh may be
    // shared.
    std::vector<uint32_t> triangles;
    // The particle each one was split from, or itself if it came with the mesh. The parent may
    // itself be a copy.
    std::vector<uint32_t> parents;
    struct Link
    {
        uint32_t a, b;
        float rest;
    };
    // stretch holds the triangle edges; bend joins the two corners that face each other across a
    // shared edge.
    std::vector<Link> stretch, bend;
    struct Attachment
    {
        KitShapeHandle shape = kNoKitShape;
        // The position in the frame of the whole collision object, not of a compound's child.
        btVector3 local;
        uint32_t flags = 0;
    };
    std::vector<Attachment> attached; // per particle; shape kNoKitShape when free
    std::vector<btVector3> constrainPositions, constrainNormals;
    std::vector<KitClothConstrainCoefficients> coefficients;
    // Signed by the winding. Zero marks a cloth that encloses practically no volume and turns
    // pressure off.
    float restVolume = 0.0f;
    float particleMass = 0.0f;
    bool sleeping = false;

    uint32_t Count() const { return static_cast<uint32_t>(x.size()); }

    // Derives both link lists from the triangles and the rest positions, so it can be run again
    // after a tear. Triangles (0,1,2) and (2,1,3) give five stretch links, and one bend link
    // between 0 and 3 across edge 1-2.
    void BuildLinks()
    {
        stretch.clear();
        bend.clear();
        // For each edge, the vertex opposite it in the first triangle that has it.
        std::unordered_map<uint64_t, uint32_t> opposite;
        opposite.reserve(triangles.size());
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            for (int k = 0; k < 3; ++k)
            {
                const uint32_t a = triangles[t + k], b = triangles[t + (k + 1) % 3], c = triangles[t + (k + 2) % 3];
                // A triangle that repeats a vertex has an edge of no length, which needs no link.
                if (a == b)
                    continue;
                const uint64_t key = EdgeKey(a, b);
                auto found = opposite.find(key);
                if (found == opposite.end())
                {
                    opposite.emplace(key, c);
                    stretch.push_back({a, b, (rest[a] - rest[b]).length()});
                }
                else if (found->second != c)
                    bend.push_back({found->second, c, (rest[found->second] - rest[c]).length()});
            }
    }

    // Spreads area times density evenly: area 2 at density 0.5 over 4 particles gives 0.25 each.
    // The solver does not use this mass; it only scales the impulses handed back to bodies.
    void ComputeMasses()
    {
        float area = 0.0f;
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            area += 0.5f * (rest[triangles[t + 1]] - rest[triangles[t]])
                               .cross(rest[triangles[t + 2]] - rest[triangles[t]])
                               .length();
        particleMass = std::max(1e-6f, area * desc.density / static_cast<float>(std::max<size_t>(1, x.size())));
    }

    // Sums the signed tetrahedra between the origin and each triangle. On a closed surface the
    // parts outside cancel, so the origin's place does not matter; reversed winding flips the
    // sign.
    float Volume() const
    {
        float v = 0.0f;
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            v += x[triangles[t]].dot(x[triangles[t + 1]].cross(x[triangles[t + 2]]));
        return v / 6.0f;
    }

    // Moves both ends along the link by a share k of the error, split by inverse mass. With
    // weights 1 and 1, length 3, rest 2 and k 1, each end moves 0.5; with one weight at 0 the
    // other end moves the full 1.
    static void SolveLink(std::vector<btVector3>& p, const std::vector<float>& w, const Link& link, float k)
    {
        const float wsum = w[link.a] + w[link.b];
        if (wsum <= 0.0f)
            return;
        btVector3 d = p[link.b] - p[link.a];
        const float len = d.length();
        // Ends that coincide give no direction to push in.
        if (len <= 1e-9f)
            return;
        const btVector3 corr = d * ((len - link.rest) / (len * wsum) * k);
        p[link.a] += corr * w[link.a];
        p[link.b] -= corr * w[link.b];
    }

    // One projection step on the enclosed volume. Pressure 1 aims at the volume at creation, 2 at
    // twice that. The target carries the same sign as restVolume, so either winding works.
    void SolvePressure()
    {
        const float target = desc.pressure * restVolume;
        const float c = Volume() - target;
        std::vector<btVector3> grad(x.size(), btVector3(0, 0, 0));
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const uint32_t a = triangles[t], b = triangles[t + 1], cc = triangles[t + 2];
            // The derivative of a . (b x c) / 6 by each corner, summed over the triangles that
            // share it. All gradients are taken before any particle moves.
            grad[a] += x[b].cross(x[cc]) / 6.0f;
            grad[b] += x[cc].cross(x[a]) / 6.0f;
            grad[cc] += x[a].cross(x[b]) / 6.0f;
        }
        float sum = 0.0f;
        for (size_t i = 0; i < x.size(); ++i)
            sum += invMass[i] * grad[i].length2();
        // No free particle, or a shape whose volume does not respond to movement: dividing would
        // blow up.
        if (sum <= 1e-12f)
            return;
        const float lambda = -c / sum;
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += grad[i] * (lambda * invMass[i]);
    }

    // Pushes apart particles closer than h. Grid cells are h wide, so such a pair lies in the same
    // or in adjacent cells, and looking at 27 cells finds it. The lower bound on h keeps its
    // inverse finite.
    void SolveSelfCollision()
    {
        const float h = std::max(desc.selfCollisionThickness, 1e-4f);
        const float inv = 1.0f / h;
        std::unordered_multimap<uint64_t, uint32_t> grid;
        grid.reserve(x.size());
        // Keeps 21 bits per axis, negative cells included. Cells 2,097,152 apart share a key,
        // which costs a needless distance test but makes no false contact.
        auto cellKey = [](int cx, int cy, int cz) {
            return (static_cast<uint64_t>(static_cast<uint32_t>(cx) & 0x1FFFFF) << 42) |
                   (static_cast<uint64_t>(static_cast<uint32_t>(cy) & 0x1FFFFF) << 21) |
                   (static_cast<uint64_t>(static_cast<uint32_t>(cz) & 0x1FFFFF));
        };
        for (uint32_t i = 0; i < Count(); ++i)
            grid.emplace(cellKey(int(std::floor(x[i].x() * inv)), int(std::floor(x[i].y() * inv)),
                                 int(std::floor(x[i].z() * inv))),
                         i);
        for (uint32_t i = 0; i < Count(); ++i)
        {
            const int cx = int(std::floor(x[i].x() * inv)), cy = int(std::floor(x[i].y() * inv)),
                      cz = int(std::floor(x[i].z() * inv));
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dz = -1; dz <= 1; ++dz)
                    {
                        auto range = grid.equal_range(cellKey(cx + dx, cy + dy, cz + dz));
                        for (auto it = range.first; it != range.second; ++it)
                        {
                            // Taking only j above i handles a pair once. Pairs that started closer
                            // than 1.5 h are exempt: with h 0.02, anything under 0.03 apart at
                            // rest.
                            const uint32_t j = it->second;
                            // Neighbours in the rest shape are kept apart by the links already.
                            if (j <= i || (rest[i] - rest[j]).length() < h * 1.5f)
                                continue;
                            const float wsum = invMass[i] + invMass[j];
                            btVector3 d = x[j] - x[i];
                            const float len = d.length();
                            if (wsum <= 0.0f || len >= h || len <= 1e-9f)
                                continue;
                            // len - h is negative here, so the signs below drive the two particles
                            // apart until they are h from each other.
                            const btVector3 corr = d * ((len - h) / (len * wsum));
                            x[i] += corr * invMass[i];
                            x[j] -= corr * invMass[j];
                        }
                    }
        }
    }

    // Holds each particle in a sphere round its target and then outside a second sphere behind the
    // target. The shortest list sets how many are handled, so nothing happens until both positions
    // and coefficients are given.
    void SolveSkinConstraints()
    {
        const size_t n = std::min({x.size(), constrainPositions.size(), coefficients.size()});
        for (size_t i = 0; i < n; ++i)
        {
            const KitClothConstrainCoefficients& c = coefficients[i];
            const btVector3 normal = i < constrainNormals.size() ? constrainNormals[i] : btVector3(0, 0, 0);
            const float maxDistance = std::max(0.0f, c.maxDistance);
            // The bias slides the sphere along the normal: maxDistance 0.1 with bias 0.5 moves its
            // centre by 0.05. Without a normal the centre stays on the target.
            const btVector3 centre = constrainPositions[i] + normal * (maxDistance * c.maxDistanceBias);
            btVector3 d = x[i] - centre;
            const float len = d.length();
            // The fallback to the centre covers a limit of zero with a particle so near that its
            // direction is meaningless.
            if (len > maxDistance)
                x[i] = len > 1e-9f ? centre + d * (maxDistance / len) : centre;
            if (c.collisionSphereRadius > 0.0f && normal.length2() > 1e-12f)
            {
                // Places the sphere so that its surface lies collisionSphereDistance behind the
                // target: radius 1 and distance 0.1 put the centre 1.1 back along the normal.
                const btVector3 sphere =
                    constrainPositions[i] - normal * (c.collisionSphereRadius + c.collisionSphereDistance);
                btVector3 e = x[i] - sphere;
                const float el = e.length();
                // A particle at the very centre has no direction of its own and leaves along the
                // normal.
                if (el < c.collisionSphereRadius)
                    x[i] = sphere + (el > 1e-9f ? e / el : normal) * c.collisionSphereRadius;
            }
        }
    }

    // Splits one end of the edge: the triangles round it on the other end's side take a copy.
    bool TearAt(uint32_t v, const btVector3& towards)
    {
        // The caller's vertex buffer is one limit; the other comes from WriteBack, which hands out
        // indices as 16-bit numbers.
        if (x.size() >= desc.meshData.maxVertices || x.size() >= 0xFFFFu)
            return false;
        const btVector3 dir = (towards - x[v]).normalized();
        std::vector<size_t> moving;
        int staying = 0;
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            if (triangles[t] != v && triangles[t + 1] != v && triangles[t + 2] != v)
                continue;
            // The centre of each triangle decides its side of the plane through v that faces the
            // other end.
            const btVector3 centre = (x[triangles[t]] + x[triangles[t + 1]] + x[triangles[t + 2]]) / 3.0f;
            if ((centre - x[v]).dot(dir) > 0.0f)
                moving.push_back(t);
            else
                ++staying;
        }
        // With all triangles on one side a copy would open nothing and would leave one of the two
        // vertices unused.
        if (moving.empty() || staying == 0)
            return false;
        // Taken before the push, so it is the index the new particle gets. All the per-particle
        // lists grow here together.
        const uint32_t copy = Count();
        x.push_back(x[v]);
        prev.push_back(prev[v]);
        rest.push_back(rest[v]);
        invMass.push_back(invMass[v]);
        // The copy inherits the attachment, so a split particle is still held at the same place.
        attached.push_back(attached[v]);
        parents.push_back(v);
        if (constrainPositions.size() > v)
            constrainPositions.resize(copy + 1, constrainPositions[v]);
        // From here until BuildLinks runs, the links still describe the cloth before the split.
        for (size_t t : moving)
            for (int k = 0; k < 3; ++k)
                if (triangles[t + k] == v)
                    triangles[t + k] = copy;
        return true;
    }

    // Splits edges stretched past their limit: rest length 0.1 and factor 1.5 tear beyond 0.15.
    // The second end is tried only when the first cannot be split.
    void Tear()
    {
        const float factor = std::max(1.0f, desc.tearFactor);
        bool torn = false;
        // One split per step and vertex keeps a tear from running through the whole cloth at once.
        std::vector<char> split(x.size(), 0);
        for (const Link& link : stretch)
        {
            if (link.rest <= 0.0f || split[link.a] || split[link.b])
                continue;
            if ((x[link.a] - x[link.b]).length() <= link.rest * factor)
                continue;
            if (TearAt(link.a, x[link.b]) || TearAt(link.b, x[link.a]))
            {
                split[link.a] = split[link.b] = 1;
                torn = true;
            }
        }
        // Left until the loop is over, because rebuilding replaces the list being walked and could
        // bring in particles for which split has no entry.
        if (torn)
            BuildLinks();
    }

    // Copies the state into the caller's buffers. Null buffers are skipped and each count is cut
    // to its buffer's size, so the numbers reported are what was written.
    void WriteBack()
    {
        KitClothMeshData& out = desc.meshData;
        const uint32_t n = std::min(Count(), out.maxVertices);
        if (out.positions != nullptr)
            for (uint32_t i = 0; i < n; ++i)
                out.positions[i] = FromBt(x[i]);
        if (out.normals != nullptr)
        {
            std::vector<btVector3> normals(n, btVector3(0, 0, 0));
            for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            {
                const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
                if (a >= n || b >= n || c >= n)
                    continue;
                // Left unnormalised on purpose: its length is twice the triangle's area, so large
                // triangles weigh more in a vertex normal.
                const btVector3 face = (x[b] - x[a]).cross(x[c] - x[a]);
                normals[a] += face;
                normals[b] += face;
                normals[c] += face;
            }
            for (uint32_t i = 0; i < n; ++i)
            {
                const float len = normals[i].length();
                // Vertices with no usable triangle get a zero normal instead of a division by
                // zero.
                out.normals[i] = FromBt(len > 1e-12f ? normals[i] / len : btVector3(0, 0, 0));
            }
        }
        if (out.numVertices != nullptr)
            *out.numVertices = n;
        const uint32_t indexCount = std::min(static_cast<uint32_t>(triangles.size()), out.maxIndices);
        // The narrowing loses nothing, as ValidClothDesc and TearAt keep the particle count within
        // 0xFFFF.
        if (out.indices != nullptr)
            for (uint32_t i = 0; i < indexCount; ++i)
                out.indices[i] = static_cast<uint16_t>(triangles[i]);
        if (out.numIndices != nullptr)
            *out.numIndices = indexCount;
        if (out.parentIndices != nullptr)
        {
            const uint32_t parentCount = std::min(static_cast<uint32_t>(parents.size()), out.maxParentIndices);
            for (uint32_t i = 0; i < parentCount; ++i)
                out.parentIndices[i] = static_cast<uint16_t>(parents[i]);
            if (out.numParentIndices != nullptr)
                *out.numParentIndices = parentCount;
        }
    }
};

KitCloth::KitCloth(std::unique_ptr<Impl> impl) : m_Impl(std::move(impl)) {}
// Defaulted here because Impl is a complete type only in this file.
KitCloth::~KitCloth() = default;

uint32_t KitCloth::GetFlags() const { return m_Impl->desc.flags; }
// The setters write straight into the stored descriptor, and Simulate picks the values up at its
// next call. ValidClothDesc runs only at creation, so callers should keep to the ranges it lists.
void KitCloth::SetFlags(uint32_t flags) { m_Impl->desc.flags = flags; }
void KitCloth::SetThickness(float value) { m_Impl->desc.thickness = value; }
float KitCloth::GetThickness() const { return m_Impl->desc.thickness; }
void KitCloth::SetSelfCollisionThickness(float value) { m_Impl->desc.selfCollisionThickness = value; }
void KitCloth::SetBendingStiffness(float value) { m_Impl->desc.bendingStiffness = value; }
float KitCloth::GetBendingStiffness() const { return m_Impl->desc.bendingStiffness; }
void KitCloth::SetStretchingStiffness(float value) { m_Impl->desc.stretchingStiffness = value; }
float KitCloth::GetStretchingStiffness() const { return m_Impl->desc.stretchingStiffness; }
void KitCloth::SetDampingCoefficient(float value) { m_Impl->desc.dampingCoefficient = value; }
float KitCloth::GetDampingCoefficient() const { return m_Impl->desc.dampingCoefficient; }
void KitCloth::SetFriction(float value) { m_Impl->desc.friction = value; }
float KitCloth::GetFriction() const { return m_Impl->desc.friction; }
void KitCloth::SetPressure(float value) { m_Impl->desc.pressure = value; }
float KitCloth::GetPressure() const { return m_Impl->desc.pressure; }
void KitCloth::SetTearFactor(float value) { m_Impl->desc.tearFactor = value; }
float KitCloth::GetTearFactor() const { return m_Impl->desc.tearFactor; }
void KitCloth::SetCollisionResponseCoefficient(float value) { m_Impl->desc.collisionResponseCoefficient = value; }
void KitCloth::SetAttachmentResponseCoefficient(float value) { m_Impl->desc.attachmentResponseCoefficient = value; }
void KitCloth::SetAttachmentTearFactor(float value) { m_Impl->desc.attachmentTearFactor = value; }
float KitCloth::GetAttachmentTearFactor() const { return m_Impl->desc.attachmentTearFactor; }
float KitCloth::GetDensity() const { return m_Impl->desc.density; }
void KitCloth::SetExternalAcceleration(const KitVec3& value) { m_Impl->desc.externalAcceleration = value; }
KitVec3 KitCloth::GetExternalAcceleration() const { return m_Impl->desc.externalAcceleration; }
int64_t KitCloth::GetUserData() const { return m_Impl->desc.userData; }
const std::shared_ptr<KitClothMesh>& KitCloth::GetClothMesh() const { return m_Impl->desc.mesh; }

namespace
{
// How far the point lies inside the convex shape grown by the radius (positive inside), with the
// way out; false when it is outside.
bool PenetrationOfConvex(const btConvexShape& convex, const btTransform& pose, const btVector3& point, float radius,
                         btVector3& normal, float& depth)
{
    // The particle is treated as a small sphere, with a lower bound so that it keeps some size.
    btSphereShape sphere(std::max(radius, 1e-4f));
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    // The sphere goes first and the shape second, so the normal reported on the second points from
    // the shape towards the particle, which is the way out.
    btGjkPairDetector gjk(&sphere, &convex, &simplex, &epa);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = btTransform(btQuaternion::getIdentity(), point);
    input.m_transformB = pose;
    btPointCollector out;
    gjk.getClosestPoints(input, out, nullptr);
    // A distance of zero or more means no overlap; a negative one is the depth with its sign
    // turned.
    if (!out.m_hasResult || out.m_distance >= 0.0f || !FiniteVec(out.m_normalOnBInWorld))
        return false;
    normal = out.m_normalOnBInWorld;
    depth = -out.m_distance;
    return true;
}

// Handles a single convex or concave shape. Compounds must be split by AppendColliders first; any
// other kind gives false.
bool PenetrationOfShape(const btCollisionShape& shape, const btTransform& pose, const btVector3& point, float radius,
                        btVector3& normal, float& depth)
{
    if (shape.isConvex())
        return PenetrationOfConvex(static_cast<const btConvexShape&>(shape), pose, point, radius, normal, depth);
    if (shape.isConcave())
    {
        NearestTriangle nearest;
        // The triangles live in the shape's frame, so the point is brought there and the normal is
        // turned back into the world below.
        nearest.point = pose.invXform(point);
        const btVector3 reach(radius, radius, radius);
        static_cast<const btConcaveShape&>(shape).processAllTriangles(&nearest, nearest.point - reach,
                                                                      nearest.point + reach);
        if (!nearest.found || nearest.best >= radius)
            return false;
        // One-sided: only the front of a triangle pushes.
        const btVector3 away = nearest.point - nearest.closest;
        if (away.dot(nearest.normal) < 0.0f)
            return false;
        normal = pose.getBasis() * nearest.normal;
        // Radius 0.05 with the nearest triangle 0.02 away gives a depth of 0.03, which puts the
        // particle at the full radius.
        depth = radius - nearest.best;
        return true;
    }
    return false;
}

// Flattens nested compounds into single shapes with world poses. Each part keeps the outer shape's
// handle, so impulses reach the shape the scene knows.
void AppendColliders(const btCollisionShape* shape, const btTransform& pose, KitShapeHandle handle,
                     std::vector<ClothCollider>& out)
{
    if (shape->isCompound())
    {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            AppendColliders(compound->getChildShape(i), pose * compound->getChildTransform(i), handle, out);
        return;
    }
    ClothCollider c;
    c.shape = shape;
    c.transform = pose;
    c.handle = handle;
    shape->getAabb(pose, c.lo, c.hi);
    out.push_back(c);
}
} // namespace

// Attaches each particle that touches the shape within the cloth's thickness, replacing any
// earlier attachment it had. An unknown shape changes nothing. The scene stays locked until the
// end because the parts point into it.
void KitCloth::AttachToShape(const PhysicsKitScene& scene, KitShapeHandle shape, uint32_t flags)
{
    std::lock_guard<std::mutex> guard(KitSceneAccess::Lock(scene));
    const btCollisionObject* object = KitSceneAccess::ShapeObject(scene, shape);
    if (object == nullptr)
        return;
    std::vector<ClothCollider> parts;
    AppendColliders(object->getCollisionShape(), object->getWorldTransform(), shape, parts);
    Impl& m = *m_Impl;
    const float reach = std::max(m.desc.thickness, 1e-3f);
    for (uint32_t i = 0; i < m.Count(); ++i)
    {
        bool inside = false;
        for (const ClothCollider& part : parts)
        {
            btVector3 normal;
            float depth = 0.0f;
            if (PenetrationOfShape(*part.shape, part.transform, m.x[i], reach, normal, depth))
            {
                inside = true;
                break;
            }
        }
        if (!inside)
            continue;
        m.attached[i].shape = shape;
        // Stored relative to the object, so Simulate can place the particle from the object's
        // world transform alone, whichever part it touched.
        m.attached[i].local = object->getWorldTransform().invXform(m.x[i]);
        m.attached[i].flags = flags;
    }
}

int KitCloth::GetAttachedParticleCount() const
{
    return static_cast<int>(std::count_if(m_Impl->attached.begin(), m_Impl->attached.end(),
                                          [](const Impl::Attachment& a) { return a.shape != kNoKitShape; }));
}

// Simulate passes over a sleeping cloth, buffers included, until WakeUp clears the flag.
void KitCloth::PutToSleep() { m_Impl->sleeping = true; }
void KitCloth::WakeUp(float wakeCounter)
{
    m_Impl->sleeping = false;
    m_Impl->desc.wakeUpCounter = wakeCounter;
}
bool KitCloth::IsSleeping() const { return m_Impl->sleeping; }
uint32_t KitCloth::GetParticleCount() const { return m_Impl->Count(); }

void KitCloth::SetPositions(const void* positions, uint32_t stride, uint32_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(positions);
    for (uint32_t i = 0; i < std::min(count, m_Impl->Count()); ++i)
    {
        float p[3];
        std::memcpy(p, bytes + static_cast<size_t>(i) * stride, sizeof(p));
        // Setting prev as well makes this a jump without speed; otherwise the next substep would
        // take the move for velocity.
        m_Impl->x[i] = m_Impl->prev[i] = btVector3(p[0], p[1], p[2]);
    }
}

void KitCloth::GetPositions(std::vector<KitVec3>& out) const
{
    out.clear();
    for (const btVector3& p : m_Impl->x)
        out.push_back(FromBt(p));
}

namespace
{
// Replaces the whole list. A shorter call therefore also shortens the range of particles that the
// skin constraints cover.
void ReadVectors(const void* data, uint32_t stride, uint32_t count, std::vector<btVector3>& out)
{
    out.resize(count);
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < count; ++i)
    {
        float p[3];
        std::memcpy(p, bytes + static_cast<size_t>(i) * stride, sizeof(p));
        out[i] = btVector3(p[0], p[1], p[2]);
    }
}
} // namespace

void KitCloth::SetConstrainPositions(const void* positions, uint32_t stride, uint32_t count)
{
    ReadVectors(positions, stride, std::min(count, m_Impl->Count()), m_Impl->constrainPositions);
}

void KitCloth::SetConstrainNormals(const void* normals, uint32_t stride, uint32_t count)
{
    ReadVectors(normals, stride, std::min(count, m_Impl->Count()), m_Impl->constrainNormals);
}

void KitCloth::SetConstrainCoefficients(const KitClothConstrainCoefficients* coefficients, uint32_t count)
{
    m_Impl->coefficients.assign(coefficients, coefficients + std::min(count, m_Impl->Count()));
}

KitClothScene::KitClothScene(PhysicsKitScene* collision) : m_Collision(collision) {}

// The scene owns its cloths, so pointers from CreateCloth end with it or with ReleaseCloth.
KitClothScene::~KitClothScene()
{
    for (KitCloth* cloth : m_Cloths)
        delete cloth;
}

namespace
{
// Reports the reason and returns false, so a check can refuse in a single return statement.
bool DescriptorRefused(const char* why)
{
    std::string text = std::string("Physics kit: cloth descriptor refused (") + why + ")";
    ReportKitMessage(KitMessageLevel::Error, text.c_str());
    return false;
}

// The mesh is tested first because later checks read through it. The position buffer is required,
// while an index buffer may be left out but must have room if given.
bool ValidClothDesc(const KitClothDesc& desc)
{
    if (!desc.mesh)
        return DescriptorRefused("no cloth mesh");
    const KitClothMeshData& data = desc.meshData;
    if (data.positions == nullptr || data.maxVertices < desc.mesh->Points().size())
        return DescriptorRefused("position buffer too small");
    if (data.indices != nullptr && data.maxIndices < desc.mesh->Indices().size())
        return DescriptorRefused("index buffer too small");
    if (desc.mesh->Points().size() > 0xFFFFu)
        return DescriptorRefused("too many vertices");
    const float values[] = {desc.thickness,          desc.density,  desc.bendingStiffness, desc.stretchingStiffness,
                            desc.dampingCoefficient, desc.friction, desc.pressure,         desc.tearFactor};
    // Has to come before the range test, since comparisons with NaN are false and would let it
    // through.
    for (float v : values)
        if (!std::isfinite(v))
            return DescriptorRefused("a parameter is not finite");
    if (desc.thickness <= 0.0f || desc.density <= 0.0f || desc.stretchingStiffness <= 0.0f ||
        desc.stretchingStiffness > 1.0f || desc.bendingStiffness < 0.0f || desc.bendingStiffness > 1.0f ||
        desc.dampingCoefficient < 0.0f || desc.dampingCoefficient > 1.0f || desc.friction < 0.0f ||
        desc.friction > 1.0f || desc.pressure < 0.0f || desc.tearFactor < 1.0f || desc.solverIterations == 0)
        return DescriptorRefused("a parameter is out of range");
    if ((desc.flags & kKitClothTearable) != 0 && !desc.mesh->IsTearable())
        return DescriptorRefused("tearable cloth on a mesh not cooked tearable");
    return true;
}
} // namespace

// Builds the cloth in world space. The pose in the descriptor is applied once to the mesh points
// and is not used by the simulation afterwards.
KitCloth* KitClothScene::CreateCloth(const KitClothDesc& desc)
{
    if (!ValidClothDesc(desc))
        return nullptr;
    auto impl = std::make_unique<KitCloth::Impl>();
    impl->desc = desc;
    const btTransform pose(btQuaternion(desc.rotation.x, desc.rotation.y, desc.rotation.z, desc.rotation.w),
                           ToBt(desc.position));
    for (const KitVec3& p : desc.mesh->Points())
    {
        const btVector3 world = pose * ToBt(p);
        impl->x.push_back(world);
        impl->prev.push_back(world);
        impl->rest.push_back(world);
    }
    impl->invMass.assign(impl->x.size(), 1.0f);
    impl->attached.resize(impl->x.size());
    impl->triangles = desc.mesh->Indices();
    for (uint32_t i = 0; i < impl->Count(); ++i)
        impl->parents.push_back(i);
    // Links and masses read rest and triangles, and the volume reads x, so all three wait until
    // the lists are filled.
    impl->BuildLinks();
    impl->ComputeMasses();
    // A flat sheet has next to no volume; storing exactly zero makes Simulate skip the pressure
    // solver.
    impl->restVolume = std::fabs(impl->Volume()) > 1e-9f ? impl->Volume() : 0.0f;
    KitCloth* cloth = new KitCloth(std::move(impl));
    m_Cloths.push_back(cloth);
    return cloth;
}

// Only a pointer found in the list is deleted, so null or a cloth of another scene does nothing.
void KitClothScene::ReleaseCloth(KitCloth* cloth)
{
    auto found = std::find(m_Cloths.begin(), m_Cloths.end(), cloth);
    if (found == m_Cloths.end())
        return;
    m_Cloths.erase(found);
    delete cloth;
}

uint32_t KitClothScene::GetParticleCount() const
{
    uint32_t total = 0;
    for (const KitCloth* cloth : m_Cloths)
        total += cloth->GetParticleCount();
    return total;
}

void KitClothScene::SetGravity(const KitVec3& gravity) { m_Gravity = gravity; }
KitVec3 KitClothScene::GetGravity() const { return m_Gravity; }

void KitClothScene::Simulate(float dt)
{
    // Written as a negation so that NaN is turned away too.
    if (!(dt > 0.0f) || !std::isfinite(dt))
        return;
    // A dt of 0.04 is 2.4 longest substeps and becomes 3 of about 0.0133. Beyond 16/60 the count
    // stays at 16 and the substeps grow longer instead.
    const int substeps = std::clamp(static_cast<int>(std::ceil(dt / kLongestSubstep)), 1, 16);
    const float h = dt / static_cast<float>(substeps);
    for (KitCloth* cloth : m_Cloths)
    {
        KitCloth::Impl& m = *cloth->m_Impl;
        const uint32_t flags = m.desc.flags;
        // Nothing new to write while it rests.
        if (m.sleeping || (flags & kKitClothStatic) != 0 || m.x.empty())
            continue;
        // The shapes near the cloth and the attachment poses, read once for the whole step.
        std::vector<ClothCollider> colliders;
        // Holds only shapes that particles are attached to and that the scene still has. Particles
        // of a missing shape move freely.
        std::unordered_map<KitShapeHandle, btTransform> poses;
        struct Push
        {
            KitShapeHandle shape;
            btVector3 impulse;
        };
        std::vector<Push> pushes;
        const float reach = std::max(m.desc.thickness, 1e-4f);
        if (m_Collision != nullptr)
        {
            // Bounds of the cloth now, widened below; shapes outside them are ignored for this
            // whole call, substeps included.
            btVector3 lo = m.x[0], hi = m.x[0];
            for (const btVector3& p : m.x)
            {
                lo.setMin(p);
                hi.setMax(p);
            }
            // Room for the step's motion.
            const btVector3 grow(reach + 1.0f, reach + 1.0f, reach + 1.0f);
            lo -= grow;
            hi += grow;
            // Bit g is set when the cloth's group collides with group g; the mask is later
            // compared with each object's filter group.
            uint32_t groups = 0;
            for (int g = 0; g < 32; ++g)
                if (m_Collision->GetGroupCollisionFlag(m.desc.collisionGroup & 31, g))
                    groups |= 1u << g;
            std::lock_guard<std::mutex> guard(KitSceneAccess::Lock(*m_Collision));
            KitSceneAccess::ForEachShapeObject(*m_Collision, [&](const btCollisionObject& shapeObject) {
                const btCollisionObject* object = &shapeObject;
                const int handle = object->getUserIndex2();
                bool attachedHere = false;
                for (const KitCloth::Impl::Attachment& a : m.attached)
                    if (a.shape == handle)
                    {
                        attachedHere = true;
                        break;
                    }
                // Recorded before the filters below, so attached particles follow their shape even
                // if it is a trigger, out of range or excluded from collision.
                if (attachedHere)
                    poses[handle] = object->getWorldTransform();
                if ((flags & kKitClothDisableCollision) != 0 ||
                    (static_cast<uint32_t>(object->getUserIndex()) & kKitTriggerFlags) != 0)
                    return;
                const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
                if (proxy == nullptr || (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & groups) == 0)
                    return;
                btVector3 olo, ohi;
                object->getCollisionShape()->getAabb(object->getWorldTransform(), olo, ohi);
                if (olo.x() > hi.x() || olo.y() > hi.y() || olo.z() > hi.z() || ohi.x() < lo.x() || ohi.y() < lo.y() ||
                    ohi.z() < lo.z())
                    return;
                AppendColliders(object->getCollisionShape(), object->getWorldTransform(), handle, colliders);
            });
        }
        const btVector3 gravity = (flags & kKitClothGravity) != 0 ? ToBt(m_Gravity) : btVector3(0, 0, 0);
        const btVector3 acceleration = gravity + ToBt(m.desc.externalAcceleration) + ToBt(m.desc.windAcceleration);
        const float damping =
            (flags & kKitClothDamping) != 0 ? std::clamp(m.desc.dampingCoefficient, 0.0f, 1.0f) : 0.0f;
        // The coefficient is the share of speed lost per unit of time: 0.2 with h 1/60 keeps
        // 0.8^(1/60), about 0.996, per substep, so the total does not depend on how many substeps
        // there are.
        const float keep = damping >= 1.0f ? 0.0f : std::pow(1.0f - damping, h);
        const int iterations = static_cast<int>(std::clamp<uint32_t>(m.desc.solverIterations, 1, 64));
        // Spreads a stiffness over the iterations so that their number does not change the result
        // much. For 0.75 and 2 iterations each pass uses 0.5, and 0.5 * 0.5 leaves the intended
        // 0.25 of the error.
        auto perIteration = [iterations](float k) {
            k = std::clamp(k, 0.0f, 1.0f);
            return 1.0f - std::pow(1.0f - k, 1.0f / static_cast<float>(iterations));
        };
        const float kStretch = perIteration(m.desc.stretchingStiffness);
        const float kBend = (flags & kKitClothBending) != 0 ? perIteration(m.desc.bendingStiffness) : 0.0f;
        for (int s = 0; s < substeps; ++s)
        {
            // Fixed for the substep: only Tear adds particles, and it runs after the last use of n
            // and w. The new ones join in the next substep.
            const uint32_t n = m.Count();
            std::vector<float> w(n);
            for (uint32_t i = 0; i < n; ++i)
            {
                const KitCloth::Impl::Attachment& a = m.attached[i];
                // A weight of zero means the particle is held: the solvers may pull on it but do
                // not move it.
                w[i] = a.shape != kNoKitShape && poses.count(a.shape) != 0 ? 0.0f : m.invMass[i];
                // No freedom at all pins the particle; SolveSkinConstraints then puts it on its
                // target.
                if (m.coefficients.size() > i && m.constrainPositions.size() > i &&
                    m.coefficients[i].maxDistance <= 0.0f)
                    w[i] = 0.0f;
                // The velocity must be taken before prev is overwritten. prev advances for held
                // particles too, so one that is let go starts with its latest motion and not with
                // a jump.
                const btVector3 velocity = (m.x[i] - m.prev[i]) * keep;
                m.prev[i] = m.x[i];
                if (w[i] > 0.0f)
                    m.x[i] += velocity + acceleration * (h * h);
            }
            // Attached particles move to their shape's pose before the links are solved, so the
            // rest of the cloth is drawn after them in the same substep.
            for (uint32_t i = 0; i < n; ++i)
            {
                const KitCloth::Impl::Attachment& a = m.attached[i];
                if (a.shape == kNoKitShape)
                    continue;
                auto pose = poses.find(a.shape);
                if (pose != poses.end())
                    m.x[i] = pose->second * a.local;
            }
            for (int it = 0; it < iterations; ++it)
            {
                // Each link works on positions already corrected by the ones before it, which is
                // why several passes are needed to settle.
                for (const KitCloth::Impl::Link& link : m.stretch)
                    KitCloth::Impl::SolveLink(m.x, w, link, kStretch);
                if (kBend > 0.0f)
                    for (const KitCloth::Impl::Link& link : m.bend)
                        KitCloth::Impl::SolveLink(m.x, w, link, kBend);
                // Solved in the same loop as the links because each disturbs the other.
                // SolvePressure reads invMass, so the weights are swapped in and must be swapped
                // back.
                if ((flags & kKitClothPressure) != 0 && m.restVolume != 0.0f)
                {
                    // Attached and pinned particles stay where they are.
                    std::swap(m.invMass, w);
                    m.SolvePressure();
                    std::swap(m.invMass, w);
                }
            }
            if ((flags & kKitClothSelfCollision) != 0)
            {
                std::swap(m.invMass, w);
                m.SolveSelfCollision();
                std::swap(m.invMass, w);
            }
            // Runs after the links so that its limits override them, and before the colliders,
            // which may still push a particle past its limit.
            m.SolveSkinConstraints();
            for (uint32_t i = 0; i < n; ++i)
            {
                // Held particles do not collide. A position that is no longer finite falls back to
                // the start of the substep.
                if (w[i] <= 0.0f || !FiniteVec(m.x[i]))
                {
                    if (!FiniteVec(m.x[i]))
                        m.x[i] = m.prev[i];
                    continue;
                }
                for (const ClothCollider& c : colliders)
                {
                    // A reference, so the position pushed out of one collider is what the next
                    // collider tests.
                    const btVector3& p = m.x[i];
                    if (p.x() < c.lo.x() - reach || p.y() < c.lo.y() - reach || p.z() < c.lo.z() - reach ||
                        p.x() > c.hi.x() + reach || p.y() > c.hi.y() + reach || p.z() > c.hi.z() + reach)
                        continue;
                    btVector3 normal;
                    float depth = 0.0f;
                    if (!PenetrationOfShape(*c.shape, c.transform, p, reach, normal, depth))
                        continue;
                    m.x[i] += normal * depth;
                    // Friction takes off part of the motion along the surface.
                    const btVector3 motion = m.x[i] - m.prev[i];
                    // Only the part of the motion across the surface is reduced: friction 0.25
                    // leaves three quarters of it, 1 stops the sliding.
                    const btVector3 along = motion - normal * motion.dot(normal);
                    m.x[i] -= along * std::clamp(m.desc.friction, 0.0f, 1.0f);
                    // Depth over h is the speed the push gave the particle; times its mass, and
                    // reversed, it is the body's share. Depth 0.01, h 1/60, mass 0.02 and
                    // coefficient 1 give 0.012 against the normal.
                    if ((flags & kKitClothTwoWay) != 0 && m.desc.collisionResponseCoefficient > 0.0f)
                        pushes.push_back(
                            {c.handle, normal * (-depth * m.particleMass / h * m.desc.collisionResponseCoefficient)});
                }
            }
            // Comes after all position changes, so edges are judged by where the particles end up.
            // It may rebuild the links that the attachment check below walks through.
            if ((flags & kKitClothTearable) != 0 && m.desc.mesh->IsTearable())
                m.Tear();
            // Tearable attachments let go of particles pulled too far from their neighbours.
            const float attachFactor = std::max(1.0f, m.desc.attachmentTearFactor);
            for (const KitCloth::Impl::Link& link : m.stretch)
                for (uint32_t end : {link.a, link.b})
                {
                    // Clearing the shape is enough to let go; the particle gets its weight back in
                    // the next substep.
                    KitCloth::Impl::Attachment& a = m.attached[end];
                    if (a.shape != kNoKitShape && (a.flags & kKitClothAttachTearable) != 0 && link.rest > 0.0f &&
                        (m.x[link.a] - m.x[link.b]).length() > link.rest * attachFactor)
                        a.shape = kNoKitShape;
                }
        }
        m.WriteBack();
        if (m_Collision == nullptr || pushes.empty())
            continue;
        // Two-way collision: bodies get back what they gave the particles.
        std::unordered_map<KitShapeHandle, btVector3> total;
        // Adds up the pushes of all substeps and particles, so each shape passes on one combined
        // impulse instead of many small ones.
        for (const Push& push : pushes)
        {
            auto found = total.find(push.shape);
            if (found == total.end())
                total.emplace(push.shape, push.impulse);
            else
                found->second += push.impulse;
        }
        for (const auto& [shape, impulse] : total)
        {
            const KitActorHandle actor = m_Collision->GetShapeActor(shape);
            // Shapes without an actor have nothing to push, and a sum that is not finite is
            // dropped before it can reach the physics scene.
            if (actor != kNoKitActor && FiniteVec(impulse))
                m_Collision->AddActorForce(actor, FromBt(impulse), 1, true);
        }
    }
}
} // namespace physicskit
