// Where new particles start and where they fly: the analytic shapes, mesh emission from the
// module's vertex and triangle caches, and the shape's share of the predicted bounds.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "base/Logging.h"

namespace ParticleShapeUnit
{
constexpr float kTwoPi = 6.28318530718f;

Vector3f ShapeRotate(const Matrix4x4f& m, const Vector3f& v)
{
    // Uses only the upper 3x3 part of the matrix, so its translation never reaches a direction or
    // an offset. ApplyEmission adds the rotated offset to the position the particle already has.
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z,
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

// Vectors of length 1e-5 or less, the zero vector included, come back as zero, so there is no
// division by a vanishing length.
Vector3f ShapeNormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0, 0, 0);
}

// A point on the unit sphere from z in [-1, 1] and an angle.
Vector3f ShapeSpherePoint(float z, float phi)
{
    // Rounding can push z * z just past 1. The clamp keeps the square root from turning that into
    // NaN.
    const float ring = std::sqrt(std::max(1.0f - z * z, 0.0f));
    return Vector3f(ring * std::cos(phi), ring * std::sin(phi), z);
}

// The direction into the cone through a point of the base disk at (k cos φ, k sin φ).
Vector3f ShapeConeDirection(float sinAngle, float cosAngle, float k, float phi)
{
    return Vector3f(sinAngle * k * std::cos(phi), sinAngle * k * std::sin(phi), cosAngle);
}

// A flat cone has no direction at the centre of its disk (cos 90° is zero); the particle
// keeps the cone's axis instead of losing its speed.
Vector3f ShapeDirectionOrAxis(const Vector3f& direction)
{
    return Magnitude(direction) > 1e-5f ? direction : Vector3f(0, 0, 1);
}

// Rounds to nearest after clamping: 0.5 becomes 128, and weighted sums slightly above 1 still give
// 255 instead of wrapping to a small byte.
uint8_t ShapeColorByte(float v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Meshes whose damaged triangles were reported already.
std::mutex g_ReportedMeshesLock;
// The set itself has no locking, so hold g_ReportedMeshesLock while using it. It is allocated once
// and not destroyed at exit, which keeps it usable while other statics are torn down.
std::unordered_set<int32_t>& ReportedMeshes()
{
    static auto* reported = new std::unordered_set<int32_t>();
    return *reported;
}

ParticleSystem* ShapeOwnerOf(void* receiver)
{
    // The void pointer must have started out as an Object pointer. The dynamic_cast then gives
    // null for an object of another class, and both handlers ignore that.
    return dynamic_cast<ParticleSystem*>(static_cast<Object*>(receiver));
}

void OnParticleMeshModified(void* receiver, int, MessageData&)
{
    if (ParticleSystem* system = ShapeOwnerOf(receiver))
    {
        // An update job may be reading the caches.
        ParticleSystem::SyncJobs();
        system->GetShapeModule().RebuildMeshCache();
    }
}

void OnParticleMeshDeleted(void* receiver, int, MessageData&)
{
    if (ParticleSystem* system = ShapeOwnerOf(receiver))
    {
        // ForgetMesh empties the same caches that a running job may be reading, so the jobs have
        // to finish first.
        ParticleSystem::SyncJobs();
        system->GetShapeModule().ForgetMesh();
    }
}
} // namespace ParticleShapeUnit

void InitializeParticleShapeMessages()
{
    RegisterMessageHandler(ParticleSystem::kClassId, kDidModifyMesh, &ParticleShapeUnit::OnParticleMeshModified,
                           kDidModifyMesh.parameterType);
    RegisterMessageHandler(ParticleSystem::kClassId, kDidDeleteMesh, &ParticleShapeUnit::OnParticleMeshDeleted,
                           kDidDeleteMesh.parameterType);
}

// Takes back the user entry that LinkMesh made on the mesh, before the owner pointer goes away
// with the module.
ShapeModule::~ShapeModule()
{
    UnlinkMesh();
}

void ShapeModule::OnAfterLoad(ParticleSystem& owner)
{
    // Linking comes first because RebuildMeshCache finds the mesh through m_MeshID and does not
    // look at the mesh reference.
    LinkMesh(owner);
    RebuildMeshCache();
}

void ShapeModule::LinkMesh(ParticleSystem& owner)
{
    // Has to run while m_Owner and m_MeshID still describe the old link. Otherwise the old mesh
    // would keep its user entry, and linking the same mesh again would add a second one.
    UnlinkMesh();
    m_Owner = &owner;
    if (Mesh* resolved = mesh.Get())
    {
        m_MeshID = resolved->GetInstanceID();
        resolved->AddObjectUser(&owner);
    }
}

void ShapeModule::UnlinkMesh()
{
    // The mesh is looked up by ID instead of through a kept pointer, so a mesh that has already
    // been destroyed gives null and is skipped.
    if (m_MeshID != 0 && m_Owner != nullptr)
        if (auto* linked = dynamic_cast<Mesh*>(FindObjectByInstanceId(m_MeshID)))
            linked->RemoveObjectUser(m_Owner);
    m_MeshID = 0;
}

// Clears the ID first, which sends RebuildMeshCache down its empty path. The caches end up empty
// and Start then places nothing on a mesh.
void ShapeModule::ForgetMesh()
{
    UnlinkMesh();
    RebuildMeshCache();
}

// Catches a mesh that is gone although the ID is still set. There is no object left to remove the
// user from, so the ID is simply zeroed, and later calls return at once.
void ShapeModule::ForgetMeshIfDestroyed()
{
    if (m_MeshID != 0 && dynamic_cast<Mesh*>(FindObjectByInstanceId(m_MeshID)) == nullptr)
    {
        m_MeshID = 0;
        RebuildMeshCache();
    }
}

// Fills the vertex and triangle caches that PlaceOnMesh reads, from sub-mesh 0 only. The old
// contents go first, so each early return leaves empty caches, which Start recognises. No job may
// be reading the caches meanwhile; the message handlers sync the jobs before they call this.
void ShapeModule::RebuildMeshCache()
{
    m_Vertices.clear();
    m_Triangles.clear();
    m_TotalArea = 0.0f;
    m_MeshBoundsMin = m_MeshBoundsMax = Vector3f(0, 0, 0);
    Mesh* source = m_MeshID != 0 ? dynamic_cast<Mesh*>(FindObjectByInstanceId(m_MeshID)) : nullptr;
    if (source == nullptr || source->GetSubMeshCount() < 1)
        return;
    const SubMesh& sub = source->GetSubMesh(0);
    if (sub.topology != kTopologyTriangles && sub.topology != kTopologyTriangleStrip)
        return;
    const VertexData& vertexData = source->GetVertexData();
    StrideIterator<Vector3f> positions = vertexData.GetChannelIterator<Vector3f>(kVertexChannelVertex);
    if (!positions)
        return;
    const uint32_t vertexCount = vertexData.GetVertexCount();

    // The sub-mesh's 16-bit indices, copied out (the stored bytes need not be aligned).
    const MeshIndexBuffer& bytes = source->GetIndexBuffer();
    // The comparison keeps the unsigned subtraction from wrapping when firstByte lies past the
    // end. A trailing odd byte is dropped: 21 bytes with firstByte 12 leave 9, which is 4 indices.
    const size_t available = sub.firstByte < bytes.size() ? (bytes.size() - sub.firstByte) / 2 : 0;
    const size_t indexCount = std::min<size_t>(sub.indexCount, available);
    std::vector<uint16_t> indices(indexCount);
    if (indexCount > 0)
        std::memcpy(indices.data(), bytes.data() + sub.firstByte, indexCount * 2);
    if (sub.topology == kTopologyTriangleStrip)
    {
        // StripToTriangles writes through a raw pointer, so the list is first sized by the
        // triangle count and then cut to the length the conversion returns.
        std::vector<uint16_t> list(CountTrianglesInStrip(indices.data(), indices.size()) * 3);
        list.resize(StripToTriangles(indices.data(), indices.size(), list.data()));
        indices.swap(list);
    }

    bool dropped = false;
    m_Triangles.reserve(indices.size() / 3);
    // Writing t + 2 < size, not t < size - 2, avoids unsigned wrap on an empty list. Leftover
    // indices are ignored: 8 indices give two triangles.
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        const uint16_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        // Emission must never read past the vertex cache.
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
        {
            dropped = true;
            continue;
        }
        const Vector3f pa = positions[a];
        // Half the cross product's length: legs of 3 and 4 at a right angle give 12 and so an area
        // of 6.
        const float area = 0.5f * Magnitude(Cross(positions[b] - pa, positions[c] - pa));
        m_Triangles.push_back(MeshTriangle{area, {a, b, c}});
        m_TotalArea += area;
    }
    // The loop only sets a flag, so a mesh gets one warning instead of one per triangle.
    // insert().second is true only the first time an ID is added, which keeps later rebuilds
    // quiet.
    if (dropped)
    {
        std::lock_guard<std::mutex> hold(ParticleShapeUnit::g_ReportedMeshesLock);
        if (ParticleShapeUnit::ReportedMeshes().insert(source->GetInstanceID()).second)
            WarningStringMsg("Mesh '%s' has triangles naming vertices it does not have; particles skip them.",
                             source->GetName());
    }
    // With the largest triangles first, the area walk in PlaceOnMesh tends to end after few steps.
    // The stable sort leaves triangles of equal area in mesh order, so the same draw keeps
    // choosing the same triangle.
    std::stable_sort(m_Triangles.begin(), m_Triangles.end(),
                     [](const MeshTriangle& x, const MeshTriangle& y) { return x.area > y.area; });

    StrideIterator<Vector3f> normals = vertexData.GetChannelIterator<Vector3f>(kVertexChannelNormal);
    std::vector<ColorRGBA32> colors;
    if ((source->GetAvailableChannels() & kVertexMaskColor) != 0)
    {
        // GetColors32 is handed only a pointer, so the room for vertexCount colours has to exist
        // beforehand.
        colors.resize(vertexCount);
        source->GetColors32(colors.data());
    }
    m_Vertices.resize(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        MeshVertex& v = m_Vertices[i];
        v.position = positions[i];
        // Without a normal channel the direction is zero, and ApplyEmission then gives the
        // particle zero velocity unless a random direction is asked for.
        v.normal = normals ? normals[i] : Vector3f(0, 0, 0);
        // White stands in for missing colours, because a tint of 255 leaves the particle's colour
        // as it was.
        v.color = colors.empty() ? ColorRGBA32(255, 255, 255, 255) : colors[i];
    }
    // The bounds are taken from the sub-mesh's stored box, not from the vertices copied above.
    m_MeshBoundsMin = sub.localAABB.GetCenter() - sub.localAABB.GetExtent();
    m_MeshBoundsMax = sub.localAABB.GetCenter() + sub.localAABB.GetExtent();
}

// Common last step for the shapes: turns an offset and a direction in shape space into the
// particle's position and velocity. The length of direction does not matter, as it is normalized
// here, but the velocity must already hold the speed as its length. Call it once per particle,
// because the offset is added to the position.
void ShapeModule::ApplyEmission(const Matrix4x4f& matrix, const Vector3f& scale, ParticleSystemParticles& ps,
                                size_t index, Vector3f offset, Vector3f direction, bool withRandomDirection)
{
    if (withRandomDirection)
    {
        const float r1 = random.GetFloat();
        const float r2 = random.GetFloat();
        // φ as Range(0, 2π) takes it from the second draw.
        const float phi = (1.0f - r2) * ParticleShapeUnit::kTwoPi;
        // A z spread evenly over [-1, 1] covers the sphere evenly, since bands of equal height on
        // a sphere have equal area.
        direction = ParticleShapeUnit::ShapeSpherePoint(1.0f - 2.0f * r1, phi);
    }
    direction = ParticleShapeUnit::ShapeNormalizeOrZero(direction);
    // Scaled before the rotation, so the factors act along the shape's own axes. The direction is
    // left unscaled.
    offset = Vector3f(offset.x * scale.x, offset.y * scale.y, offset.z * scale.z);
    const Vector3f placed = ParticleShapeUnit::ShapeRotate(matrix, offset);
    ps.position[index] += placed;
    // The speed stays; only the direction changes. Scale spreads particles, it never speeds them.
    ps.velocity[index] = ParticleShapeUnit::ShapeRotate(matrix, direction) * Magnitude(ps.velocity[index]);
    if (ps.UsesAxisOfRotation())
    {
        // This is the z axis crossed with the direction, so the particle turns about an axis at
        // right angles to its flight. It vanishes when the flight is close to z; the offset is
        // tried next, and the y axis comes last.
        Vector3f axis(-direction.y, direction.x, 0.0f);
        if (SqrMagnitude(axis) <= 0.01f)
            axis = Vector3f(-placed.y, placed.x, 0.0f);
        if (SqrMagnitude(axis) <= 0.01f)
            axis = Vector3f(0, 1, 0);
        ps.axisOfRotation[index] = Normalize(axis);
    }
}

// Both caches must be filled, which Start checks through meshReady: an empty vertex cache would
// mean a modulo by zero, and an empty triangle cache has no front element. Mode 0 picks a vertex,
// mode 1 a point on a triangle's edge, and other modes a point inside a triangle.
void ShapeModule::PlaceOnMesh(const Matrix4x4f& matrix, const Vector3f& scale, ParticleSystemParticles& ps,
                              size_t index)
{
    Vector3f offset, direction;
    float color[4];
    if (placementMode == 0)
    {
        const MeshVertex& v = m_Vertices[random.Get() % m_Vertices.size()];
        offset = v.position;
        direction = v.normal;
        color[0] = v.color.r / 255.0f;
        color[1] = v.color.g / 255.0f;
        color[2] = v.color.b / 255.0f;
        color[3] = v.color.a / 255.0f;
    }
    else
    {
        // Chooses a triangle in proportion to its area. With areas 6, 3 and 1 a pick of 7 passes
        // the first (sum 6) and stops at the second (sum 9).
        const float pick = random.Range(0.0f, m_TotalArea);
        // m_TotalArea was summed in mesh order and the walk adds in sorted order, so rounding can
        // leave the sum just short of the pick. The largest triangle is then used.
        const MeshTriangle* chosen = &m_Triangles.front();
        float sum = 0.0f;
        for (const MeshTriangle& t : m_Triangles)
        {
            sum += t.area;
            if (sum >= pick)
            {
                chosen = &t;
                break;
            }
        }
        float m = random.GetFloat();
        float o = random.GetFloat();
        // Folds the unit square onto the triangle, keeping the spread even. For example, 0.8 and
        // 0.6 become 0.2 and 0.4, which leaves 0.4 for the third weight.
        if (m + o > 1.0f)
        {
            m = 1.0f - m;
            o = 1.0f - o;
        }
        const float v = 1.0f - m - o;
        float w[3] = {m, o, v};
        if (placementMode == 1)
        {
            // Onto the edge from the third vertex to the first or to the second.
            if ((random.Get() & 1u) != 0)
            {
                w[0] = m + o * 0.5f;
                w[1] = 0.0f;
                w[2] = v + o * 0.5f;
            }
            else
            {
                w[0] = 0.0f;
                w[1] = o + m * 0.5f;
                w[2] = v + m * 0.5f;
            }
        }
        offset = direction = Vector3f(0, 0, 0);
        color[0] = color[1] = color[2] = color[3] = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            const MeshVertex& corner = m_Vertices[chosen->indices[k]];
            offset += corner.position * w[k];
            direction += corner.normal * w[k];
            color[0] += corner.color.r / 255.0f * w[k];
            color[1] += corner.color.g / 255.0f * w[k];
            color[2] += corner.color.b / 255.0f * w[k];
            color[3] += corner.color.a / 255.0f * w[k];
        }
    }
    ApplyEmission(matrix, scale, ps, index, offset, direction, randomDirection);
    // A tint of 255 multiplies by exactly 1.
    ColorRGBA32& c = ps.color[index];
    // The added 1 lets a shift replace a division: 200 with tint 255 is 200 * 256 >> 8 = 200, with
    // tint 127 it is 100, and with tint 0 it is 0.
    c.r = static_cast<uint8_t>((c.r * (ParticleShapeUnit::ShapeColorByte(color[0]) + 1u)) >> 8);
    c.g = static_cast<uint8_t>((c.g * (ParticleShapeUnit::ShapeColorByte(color[1]) + 1u)) >> 8);
    c.b = static_cast<uint8_t>((c.b * (ParticleShapeUnit::ShapeColorByte(color[2]) + 1u)) >> 8);
    c.a = static_cast<uint8_t>((c.a * (ParticleShapeUnit::ShapeColorByte(color[3]) + 1u)) >> 8);
}

// Places the particles from fromIndex to the end of the buffer; earlier ones are not touched. Each
// case picks a point p and a direction d in shape space, and ApplyEmission carries them over to
// the particle. The angle is in degrees.
void ShapeModule::Start(const ParticleSystemSettings&, const ParticleSystemRuntimeState& state,
                        ParticleSystemParticles& ps, const Matrix4x4f& matrix, size_t fromIndex, float)
{
    const float r = radius;
    const float alpha = angle / 360.0f * ParticleShapeUnit::kTwoPi;
    const float sinA = std::sin(alpha), cosA = std::cos(alpha);
    const Vector3f& scale = state.emitterScale;
    const size_t count = ps.GetCount();
    const bool meshReady = m_MeshID != 0 && !m_Vertices.empty() && !m_Triangles.empty();
    for (size_t i = fromIndex; i < count; ++i)
    {
        Vector3f p(0, 0, 0), d(0, 0, 1);
        bool passRandom = randomDirection;
        switch (type)
        {
        case 0:
        case 2:
        {
            const float z = random.Range(-1.0f, 1.0f);
            const float phi = random.Range(0.0f, ParticleShapeUnit::kTwoPi);
            // The cube root spreads particles evenly through the volume: an eighth of it lies
            // within half the radius, and cbrt(1/8) = 0.5.
            const float k = std::cbrt(random.GetFloat());
            p = ParticleShapeUnit::ShapeSpherePoint(z, phi) * (r * k);
            // Mirroring the lower half upwards keeps the spread even and needs no further draw.
            if (type == 2)
                p.z = std::fabs(p.z);
            d = p;
            break;
        }
        case 1:
        case 3:
        {
            const float z = random.Range(-1.0f, 1.0f);
            const float phi = random.Range(0.0f, ParticleShapeUnit::kTwoPi);
            p = ParticleShapeUnit::ShapeSpherePoint(z, phi) * r;
            if (type == 3)
                p.z = std::fabs(p.z);
            d = p;
            break;
        }
        case 4:
        {
            const float phi = random.Range(0.0f, ParticleShapeUnit::kTwoPi);
            // The square root does for a disk what the cube root does for a ball: a quarter of the
            // area lies within half the radius, and sqrt(0.25) = 0.5.
            const float k = std::sqrt(random.Range(0.0f, 1.0f));
            p = Vector3f(r * k * std::cos(phi), r * k * std::sin(phi), 0.0f);
            d = ParticleShapeUnit::ShapeConeDirection(sinA, cosA, k, phi);
            if (randomDirection)
            {
                const float phi2 = random.Range(0.0f, ParticleShapeUnit::kTwoPi);
                const float k2 = std::sqrt(random.Range(0.0f, 1.0f));
                d = ParticleShapeUnit::ShapeConeDirection(sinA, cosA, k2, phi2);
            }
            d = ParticleShapeUnit::ShapeDirectionOrAxis(d);
            // The random direction was already drawn inside the cone. Passing the flag on would
            // make ApplyEmission replace it with one from the whole sphere.
            passRandom = false;
            break;
        }
        case 5:
        {
            const float x = random.Range(-boxX * 0.5f, boxX * 0.5f);
            const float y = random.Range(-boxY * 0.5f, boxY * 0.5f);
            const float z = random.Range(-boxZ * 0.5f, boxZ * 0.5f);
            p = Vector3f(x, y, z);
            d = Vector3f(0, 0, 1);
            break;
        }
        case 6:
            // With no usable mesh the particle keeps the position and velocity it came with.
            if (!meshReady)
                continue;
            PlaceOnMesh(matrix, scale, ps, i);
            // PlaceOnMesh has already called ApplyEmission; reaching the call below would add an
            // offset a second time.
            continue;
        case 7:
        {
            const float phi = random.Range(0.0f, ParticleShapeUnit::kTwoPi);
            const Vector3f rim = ParticleShapeUnit::ShapeNormalizeOrZero(Vector3f(std::cos(phi), std::sin(phi), 0.0f));
            p = Vector3f(r * rim.x, r * rim.y, 0.0f);
            d = Vector3f(sinA * rim.x, sinA * rim.y, cosA);
            if (randomDirection)
            {
                const float phi2 = random.Range(0.0f, ParticleShapeUnit::kTwoPi);
                const float k2 = std::sqrt(random.Range(0.0f, 1.0f));
                d = ParticleShapeUnit::ShapeDirectionOrAxis(
                    ParticleShapeUnit::ShapeConeDirection(sinA, cosA, k2, phi2));
            }
            passRandom = false;
            break;
        }
        case 8:
        {
            const float phi = random.Range(0.0f, ParticleShapeUnit::kTwoPi);
            const float k = std::sqrt(random.Range(0.0f, 1.0f));
            d = ParticleShapeUnit::ShapeConeDirection(sinA, cosA, k, phi);
            // A distance along the slanted direction, not a height. Dividing by the length of d
            // below makes the particle move exactly q from its base point.
            const float q = length * random.GetFloat();
            p = Vector3f(r * k * std::cos(phi), r * k * std::sin(phi), 0.0f);
            const float dl = Magnitude(d);
            if (dl > 1e-5f)
                p += d * (q / dl);
            else
                d = Vector3f(0, 0, 1); // no direction at the centre: keep the axis, not a stopped particle
            break;
        }
        default:
        {
            const float phi = random.Range(0.0f, ParticleShapeUnit::kTwoPi);
            const Vector3f rim = ParticleShapeUnit::ShapeNormalizeOrZero(Vector3f(std::cos(phi), std::sin(phi), 0.0f));
            d = Vector3f(sinA * rim.x, sinA * rim.y, cosA);
            const float q = length * random.GetFloat();
            p = Vector3f(r * rim.x, r * rim.y, 0.0f);
            const float dl = Magnitude(d);
            if (dl > 1e-5f)
                p += d * (q / dl);
            break;
        }
        }
        ApplyEmission(matrix, scale, ps, i, p, d, passRandom);
    }
}

// Encloses the scaled shape together with the travel of its particles: a stretches the travel from
// the origin, b the travel from the shape's own box. With x from -1 to 1, directions from -1 to 1,
// a = 2 and b = 5, x ends up from -6 to 6.
void ShapeModule::GetBounds(Vector3f& lo, Vector3f& hi, const Vector3f& scale, float a, float b) const
{
    const float r = radius;
    const float alpha = angle / 360.0f * ParticleShapeUnit::kTwoPi;
    const float sinA = std::sin(alpha);
    Vector3f sLo, sHi;
    switch (type)
    {
    case 0:
    case 1: sLo = Vector3f(-r, -r, -r); sHi = Vector3f(r, r, r); break;
    case 2:
    case 3: sLo = Vector3f(-r, -r, 0); sHi = Vector3f(r, r, r); break;
    case 4:
    case 7: sLo = Vector3f(-r, -r, 0); sHi = Vector3f(r, r, 0); break;
    case 5:
        sLo = Vector3f(-boxX * 0.5f, -boxY * 0.5f, -boxZ * 0.5f);
        sHi = Vector3f(boxX * 0.5f, boxY * 0.5f, boxZ * 0.5f);
        break;
    case 6:
        sLo = m_MeshBoundsMin;
        sHi = m_MeshBoundsMax;
        break;
    default:
    {
        // The base radius plus the sideways reach at full length: radius 1, length 5 and 30° give
        // 3.5.
        const float e = r + length * sinA;
        sLo = Vector3f(-e, -e, 0);
        sHi = Vector3f(e, e, length * std::cos(alpha));
        break;
    }
    }
    sLo = Vector3f(sLo.x * scale.x, sLo.y * scale.y, sLo.z * scale.z);
    sHi = Vector3f(sHi.x * scale.x, sHi.y * scale.y, sHi.z * scale.z);
    // Scaling by a negative factor swaps the corners.
    for (int axis = 0; axis < 3; ++axis)
        if (sLo[axis] > sHi[axis])
            std::swap(sLo[axis], sHi[axis]);
    // The travel from the emitter's origin is taken in again below.
    lo = sLo;
    hi = sHi;

    const bool cone = type == 4 || type == 7 || type == 8 || type == 9;
    // l and m are the largest and smallest sideways parts a direction can have; h and t are the
    // same for z.
    float l, m, t, h;
    if (randomDirection)
    {
        if (type == 4 || type == 7)
        {
            l = sinA, m = -sinA, t = 0.0f, h = 1.0f;
        }
        else
        {
            l = 1.0f, m = -1.0f, t = -1.0f, h = 1.0f;
            // With directions to all sides the sign of the travel has no meaning. A negative b
            // would move the edges inwards: b = -3 would give lo.x + 3 where lo.x - 3 is needed.
            a = std::fabs(a);
            b = std::fabs(b);
        }
    }
    else if (type == 2 || type == 3)
        l = 1.0f, m = -1.0f, t = 0.0f, h = 1.0f;
    else if (type == 5)
        l = 0.0f, m = 0.0f, t = 0.0f, h = 1.0f;
    else if (cone)
        l = sinA, m = -sinA, t = 0.0f, h = 1.0f;
    else
        l = 1.0f, m = -1.0f, t = -1.0f, h = 1.0f;
    // The shape's own box is among the candidates, so travel can only widen the bounds.
    lo.x = std::min({a * l, a * m, lo.x, lo.x + b * m});
    lo.y = std::min({a * l, a * m, lo.y, lo.y + b * m});
    lo.z = std::min({a * h, a * t, lo.z, lo.z + b * t});
    hi.x = std::max({a * l, a * m, hi.x, hi.x + b * l});
    hi.y = std::max({a * l, a * m, hi.y, hi.y + b * l});
    hi.z = std::max({a * h, a * t, hi.z, hi.z + b * h});
}
