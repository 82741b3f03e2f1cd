/*
 * Gives newly emitted particles their energy, position and velocity from the surface or vertices
 * of a mesh. InitParticles collects what it needs of the mesh, picks one placement rule for the
 * whole call, then runs it over the particles from firstIndex to the end of the array. The vertex
 * cursor outlives the call, so systematic emission goes on where it stopped. The random draws come
 * from one mesh generator, so the order of the steps in the loop decides the outcome for a given
 * seed.
 */
#include <cmath>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)

namespace LegacyMeshEmitterUnit
{
// What emission reads of the mesh: positions, normals (may be absent) and the first
// sub-mesh's indices.
struct MeshSource
{
    StrideIterator<Vector3f> positions;
    StrideIterator<Vector3f> normals;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    int topology = 0;
};

// Tests the triangle whose last corner is at end, so end must be at least 2. Corners 4, 5, 5 have
// no area; strips use such triangles to join pieces.
bool IsDegenerate(const uint16_t* indices, uint32_t end)
{
    const uint16_t a = indices[end - 2], b = indices[end - 1], c = indices[end];
    return a == b || b == c || a == c;
}

// Triangles can be sampled only when at least one whole, non-degenerate triangle exists and
// every index names a vertex; otherwise emission falls back to vertices.
bool CanSampleTriangles(const MeshSource& mesh)
{
    if (mesh.indices == nullptr || mesh.indexCount < 3)
        return false;
    // Sampling later reads positions through these indices without a check, so a single index out
    // of range rules out triangles for the whole mesh.
    for (uint32_t i = 0; i < mesh.indexCount; ++i)
        if (mesh.indices[i] >= mesh.vertexCount)
            return false;
    // Triangle lists are not searched for degenerate triangles: a draw that hits one merely lands
    // on an edge or a corner.
    if (mesh.topology != kTopologyTriangleStrip)
        return true;
    // A strip of n indices holds n - 2 triangles, with ends 2 to n - 1.
    for (uint32_t end = 2; end < mesh.indexCount; ++end)
        if (!IsDegenerate(mesh.indices, end))
            return true;
    return false;
}

// The translation is in column 3; the bottom row is ignored, as for a point with w = 1.
Vector3f MultiplyPoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}
} // namespace LegacyMeshEmitterUnit

using namespace LegacyMeshEmitterUnit;

MeshParticleEmitter::MeshParticleEmitter(MemoryLabel label, int mode) : ParticleEmitter(label, mode) {}

void MeshParticleEmitter::SetDefaultValues()
{
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

void MeshParticleEmitter::InitParticles(LegacyParticleArray& particles, const Vector3f& baseVelocity,
                                        const Matrix3x3f& emissionMatrix, size_t firstIndex)
{
    Rand& generator = MeshRand();
    Mesh* mesh = m_Mesh.Get();
    Matrix4x4f scale;
    scale.SetIdentity();
    GameObject* gameObject = GetGameObject();
    // Without a transform the scale stays the identity.
    if (Transform* transform = gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr)
        transform->CalculateWorldScaleMatrix(scale);
    Matrix3x3f scale3;
    scale3.FromMatrix4x4(scale);
    // Normals go through the inverse transpose so they stay perpendicular to a surface scaled
    // unevenly: a scale of (2, 1, 1) alone turns (1, 1, 0) into (0.5, 1, 0). The length is
    // restored in the loop.
    Matrix3x3f normalMatrix = emissionMatrix;
    normalMatrix.MultiplyInPlace(scale3);
    normalMatrix.InvertTranspose();
    const float dt = GetFrameDeltaTime();

    MeshSource source;
    static const Vector3f kOrigin(0.0f, 0.0f, 0.0f);
    // Every rule needs all of this, even those that read only vertices: a first sub-mesh with no
    // indices makes the mesh unusable.
    const bool usable = mesh != nullptr && mesh->GetSubMeshCount() >= 1 && mesh->GetSubMesh(0).indexCount != 0 &&
                        mesh->GetVertexCount() > 0 && mesh->GetVertexData().HasChannel(0);
    if (usable)
    {
        const VertexData& data = mesh->GetVertexData();
        source.positions = data.GetChannelIterator<Vector3f>(0);
        source.normals = data.GetChannelIterator<Vector3f>(1);
        source.vertexCount = data.GetVertexCount();
        source.indices = mesh->GetSubMeshIndexPointer(0);
        source.indexCount = source.indices != nullptr ? mesh->GetSubMesh(0).indexCount : 0;
        source.topology = mesh->GetSubMesh(0).topology;
    }
    else
    {
        // A stride of 0 makes each index read the same origin, so without a usable mesh particles
        // start at the emitter's own point.
        source.positions = StrideIterator<Vector3f>(const_cast<Vector3f*>(&kOrigin), 0);
        source.vertexCount = 1;
    }

    // Systematic placement wins over triangles. If triangles are asked for, a topology that is
    // neither list nor strip places nothing, while a list or strip that can't be sampled keeps the
    // random vertex rule.
    enum { kPlaceSystematic, kPlaceTriangles, kPlaceRandomVertex, kPlaceNothing } rule = kPlaceRandomVertex;
    if (m_Systematic)
        rule = kPlaceSystematic;
    else if (m_InterpolateTriangles && usable)
    {
        if (source.topology != kTopologyTriangles && source.topology != kTopologyTriangleStrip)
            rule = kPlaceNothing;
        else if (CanSampleTriangles(source))
            rule = kPlaceTriangles;
    }
    // Keeps the random vertex rule from taking a remainder by zero. Triangles need no such test,
    // as their indices were checked against the vertex count.
    if (source.vertexCount == 0 && rule != kPlaceTriangles)
        rule = kPlaceNothing;
    // The cursor may date from a larger mesh: 120 with 100 vertices starts again at 0.
    if (rule == kPlaceSystematic && m_VertexCursor >= static_cast<int32_t>(source.vertexCount))
        m_VertexCursor = 0;
    if (m_VertexCursor < 0)
        m_VertexCursor = 0;
    // End of the last triangle with area; a forward scan starting at or before it can't run off
    // the strip.
    uint32_t lastGoodEnd = 2;
    if (rule == kPlaceTriangles && source.topology == kTopologyTriangleStrip)
        for (uint32_t end = 2; end < source.indexCount; ++end)
            if (!IsDegenerate(source.indices, end))
                lastGoodEnd = end;

    for (size_t i = firstIndex; i < particles.size() && rule != kPlaceNothing; ++i)
    {
        Particle& particle = particles[i];
        Vector3f point, normal;
        if (rule == kPlaceTriangles)
        {
            // Keep this before the triangle draws: it takes the same generator, and moving it
            // could change which numbers they get.
            InitParticleEnergy(generator, particle, dt);
            uint32_t first;
            if (source.topology == kTopologyTriangles)
            {
                // Twelve indices make 4 triangles; a draw of 7 gives 7 % 4 = 3, so the corners are
                // indices 9, 10 and 11. One or two leftover indices are ignored.
                const uint32_t count = source.indexCount / 3;
                first = 3 * (count != 0 ? generator.Get() % count : 0);
            }
            else
            {
                // Six indices give a span of 4 and ends 2 to 5; a draw of 7 gives end 5 and first
                // corner 3.
                const uint32_t span = source.indexCount - 2;
                uint32_t end = generator.Get() % span + 2;
                if (IsDegenerate(source.indices, end))
                {
                    // Draw new ends until the forward scan from one finds a triangle; one exists
                    // (checked above), so this ends. Ends past the last good triangle need no scan.
                    do
                        end = generator.Get() % span + 2;
                    while (end > lastGoodEnd);
                    while (IsDegenerate(source.indices, end))
                        ++end;
                }
                first = end - 2;
            }
            float a = generator.GetFloat();
            float b = generator.GetFloat();
            // Folds the far half of the square back into the triangle, keeping points evenly
            // spread and weights non-negative: 0.8 and 0.5 become 0.2 and 0.5, leaving 0.3 for c.
            if (a + b > 1.0f)
            {
                a = 1.0f - a;
                b = 1.0f - b;
            }
            const float c = 1.0f - a - b;
            const uint16_t i0 = source.indices[first], i1 = source.indices[first + 1], i2 = source.indices[first + 2];
            point = source.positions[i0] * a + source.positions[i1] * b + source.positions[i2] * c;
            if (source.normals)
                normal = source.normals[i0] * a + source.normals[i1] * b + source.normals[i2] * c;
        }
        else
        {
            uint32_t vertex;
            if (rule == kPlaceSystematic)
            {
                vertex = static_cast<uint32_t>(m_VertexCursor);
                // Wraps after the last vertex: three vertices go 0, 1, 2, 0.
                m_VertexCursor = m_VertexCursor + 1 >= static_cast<int32_t>(source.vertexCount) ? 0 : m_VertexCursor + 1;
            }
            else
                vertex = generator.Get() % source.vertexCount;
            InitParticleEnergy(generator, particle, dt);
            point = source.positions[vertex];
            if (source.normals)
                normal = source.normals[vertex];
        }

        particle.position = PathPosition(generator, baseVelocity, dt) + emissionMatrix.MultiplyVector3(MultiplyPoint(scale, point));
        Vector3f bent = normalMatrix.MultiplyVector3(normal);
        const float length2 = SqrMagnitude(bent);
        // A zero normal is left at zero, avoiding a division by zero, and adds no speed.
        if (length2 != 0.0f)
            bent = bent * (1.0f / std::sqrt(length2));
        particle.velocity = baseVelocity + bent * generator.Range(m_MinNormalVelocity, m_MaxNormalVelocity);
        // A statement of its own, so the normal speed is drawn before the random velocity; within
        // one expression the order would be unspecified.
        particle.velocity = particle.velocity + RandomVelocity(generator, emissionMatrix);
        FinishParticle(generator, particle);
    }
}

// A game object without a component of exactly this class is left unchanged.
void PassMeshToParticleEmitter(Movra::GameObject& gameObject, int32_t meshInstanceID)
{
    if (MeshParticleEmitter* emitter =
            dynamic_cast<MeshParticleEmitter*>(gameObject.FindComponentExact(MeshParticleEmitter::kClassId)))
        emitter->SetMesh(meshInstanceID);
}
