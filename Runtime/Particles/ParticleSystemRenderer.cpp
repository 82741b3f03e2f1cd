/*
 * Turns particle systems into draw calls. ParticleRendererDraw collects a system's particles
 * together with those of descendants that have no renderer, sorts them and fills their colours,
 * sizes and frames; quad or mesh code then writes vertices into chunks of the device's dynamic
 * vertex buffer. Render handles one renderer, while RenderMultiple joins consecutive small ones
 * into a single chunk. Mesh drawing depends on the cache that RebuildMeshCache fills and
 * OnMeshDeleted keeps packed. Prepare has to succeed before ComputeParams or the drawing functions
 * use a draw.
 */
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FormatString.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

namespace ParticleRendererUnit
{
// Batches hold particles while their total stays below this.
constexpr size_t kBatchLimit = ParticleSystemRenderer::kMaxParticlesPerChunk + 1;
// Mesh indices are written as 16-bit numbers after adding the vertices already in the chunk, so
// the vertex total of a joined chunk has to stay in that range.
constexpr uint32_t kMeshDrawMaxVertices = 65535;
constexpr uint32_t kMeshDrawMaxIndices = 31999;
// Up to this many particles are sorted with records on the stack; a larger count moves the records
// to the heap.
constexpr size_t kStackSortRecords = 248;

ParticleSystem* SystemOf(GameObject* gameObject)
{
    return gameObject != nullptr ? dynamic_cast<ParticleSystem*>(gameObject->FindComponentExact(ParticleSystem::kClassId))
                                 : nullptr;
}

Transform* TransformOf(Component& component)
{
    GameObject* gameObject = component.GetGameObject();
    return gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
}

// Visits the renderer-less descendant systems of system, depth first in child order.
template <class Visit>
void VisitDescendants(ParticleSystem& system, Visit&& visit)
{
    Transform* transform = TransformOf(system);
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        GameObject* gameObject = child != nullptr ? child->GetGameObject() : nullptr;
        ParticleSystem* childSystem = SystemOf(gameObject);
        // A child without a system ends the descent on that branch, so a system further below it
        // is not reached.
        if (childSystem == nullptr)
            continue;
        // A child with its own renderer is left out with its whole subtree, because that renderer
        // collects those particles itself. Visiting them here would draw them twice.
        if (gameObject->FindComponentExact(ParticleSystemRenderer::kClassId) != nullptr)
            continue;
        visit(*childSystem);
        VisitDescendants(*childSystem, visit);
    }
}

Matrix4x4f SimulationToWorld(ParticleSystem& system)
{
    // A default-constructed matrix is the identity here. A system that does not move with its
    // transform, or has no transform, keeps it, since its positions need no conversion.
    Matrix4x4f m;
    if (system.GetSettings().moveWithTransform)
        if (Transform* transform = TransformOf(system))
            m = transform->GetLocalToWorldMatrixNoScale();
    return m;
}

ParticleSystemRenderer* RendererOf(void* receiver)
{
    // The void pointer has to have been stored as an Object pointer for the static_cast to be
    // valid; the dynamic_cast then yields null for any other kind of object.
    return dynamic_cast<ParticleSystemRenderer*>(static_cast<Object*>(receiver));
}

void OnParticleRendererMeshDeleted(void* receiver, int, MessageData& data)
{
    if (ParticleSystemRenderer* renderer = RendererOf(receiver))
        renderer->OnMeshDeleted(static_cast<Mesh*>(data.data.pointer));
}

// The world-space width of the camera's viewport at its far plane.
float FarPlaneViewportWidth(Camera& camera)
{
    // A zero or negative aspect counts as 1, so the width cannot collapse to zero or change sign
    // through it.
    const float aspect = camera.GetAspect() > 0.0f ? camera.GetAspect() : 1.0f;
    if (camera.GetOrthographic())
        return 2.0f * camera.GetOrthographicSize() * aspect;
    // The constant converts degrees to radians. With a field of view of 60, far 100 and aspect 1
    // this gives 2 * 100 * tan(30 degrees), about 115.5.
    return 2.0f * camera.GetFar() * std::tan(camera.GetFov() * 0.5f * 0.017453292f) * aspect;
}

// Pairs a particle's position in the buffer with its sort key, so the sort moves eight bytes
// instead of whole particles.
struct SortRecord
{
    int32_t index;
    int32_t key;
};

int32_t ClampKey(double value)
{
    // Only NaN differs from itself. It gets key 0, because it would pass through the clamp
    // unchanged and has no valid integer conversion.
    if (!(value == value))
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<int32_t>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<int32_t>::max());
    // Converting a double outside the int32_t range is undefined, so the value is clamped first.
    // Particles beyond the range share the end key and lose their order among themselves.
    return static_cast<int32_t>(std::clamp(value, lo, hi));
}
} // namespace ParticleRendererUnit

using namespace ParticleRendererUnit;

// One renderer's particles prepared for drawing: its own buffer or a gathered copy, the
// render data and the draw parameters.
struct ParticleRendererDraw
{
    ParticleSystemRenderer* renderer = nullptr;
    ParticleSystem* system = nullptr;
    // Points either at the system's live buffer or at gathered inside this same object. A draw
    // must therefore stay where it is after Prepare; moving or copying it would leave the pointer
    // aimed at the old object.
    ParticleSystemParticles* particles = nullptr;
    ParticleSystemParticles gathered;
    // Backing memory for the views in gathered. It must not be resized or released while they are
    // in use.
    std::vector<float> storage;
    ParticleRenderData data;
    // Takes the prepared positions to world space; identity after gathering, because the gathered
    // positions are already there.
    Matrix4x4f simulationToWorld;
    bool withFrames = false;
    size_t count = 0;

    // Gathers and sorts the particles and fills the render data; false when there is
    // nothing to draw.
    bool Prepare(ParticleSystemRenderer& owner, const Matrix4x4f& view)
    {
        renderer = &owner;
        system = SystemOf(owner.GetGameObject());
        if (system == nullptr)
            return false;
        // Counts the system and its renderer-less descendants, so a system with no particles of
        // its own still draws when a child has some.
        count = ParticleSystemRenderer::CountHierarchyParticles(*system, true);
        if (count == 0)
            return false;
        const bool mesh = owner.GetRenderMode() == kParticleRenderMesh;
        withFrames = system->GetUVModule().enabled;
        const int sortMode = owner.GetSortMode();
        // A larger total means that at least one descendant contributes. Otherwise the system's
        // own buffer is used directly and no copy is made.
        if (count > system->GetParticleCount())
        {
            std::vector<ParticleSystem*> visited{system};
            VisitDescendants(*system, [&](ParticleSystem& child) { visited.push_back(&child); });
            for (ParticleSystem* each : visited)
            {
                // One system with the UV module enabled is enough to request frames for the whole
                // draw, since all its particles share one frame array.
                withFrames = withFrames || each->GetUVModule().enabled;
                if (mesh)
                    each->EnsureAxisOfRotation();
            }
            // The axis array has to be enabled before AdoptStorage, which hands out slices only to
            // arrays present at that time.
            if (mesh)
                gathered.EnableAxisOfRotation();
            // Rounds the byte count up to whole floats. At 84 bytes per particle, 10 particles
            // take 840 bytes or 210 floats, which is enough even with every optional array
            // present.
            const size_t floats = (count * ParticleSystemParticles::GetMaxBytesPerParticle() + 3) / 4;
            storage.assign(floats, 0.0f);
            gathered.AdoptStorage(storage.data(), count);
            // The size equals the adopted capacity, so the arrays stay views of storage and do not
            // switch to memory of their own.
            gathered.Resize(count);
            size_t offset = 0;
            for (ParticleSystem* each : visited)
            {
                ParticleSystemParticles& source = each->GetParticles();
                // The same limit that AppendFrom applies, so the transform loop and the offset
                // cover exactly the entries that were copied.
                const size_t n = std::min(source.GetCount(), count - offset);
                gathered.AppendFrom(source, offset, mesh, false);
                // Systems in one gathered buffer can simulate in different spaces. Those that move
                // with their transform are brought to world space here; the others are there
                // already.
                if (each->GetSettings().moveWithTransform)
                {
                    const Matrix4x4f m = SimulationToWorld(*each);
                    for (size_t i = offset; i < offset + n; ++i)
                    {
                        // Positions take the translation of the matrix, while velocities and axes
                        // are directions and are transformed without it.
                        gathered.position[i] = ParticleTransformPoint(m, gathered.position[i]);
                        gathered.velocity[i] = ParticleTransformDirection(m, gathered.velocity[i]);
                        gathered.animatedVelocity[i] = ParticleTransformDirection(m, gathered.animatedVelocity[i]);
                        if (mesh)
                            gathered.axisOfRotation[i] = ParticleTransformDirection(m, gathered.axisOfRotation[i]);
                    }
                }
                // Each system prepares its own index range, so its own settings apply to its
                // particles although the arrays are shared. This has to happen before sorting,
                // which mixes the ranges.
                each->PrepareRenderData(gathered, data, offset, offset + n, withFrames);
                offset += n;
            }
            count = offset;
            particles = &gathered;
            simulationToWorld.SetIdentity();
            // The render data is already filled, so it is passed along and swapped together with
            // the particles. The plain view matrix suffices because the positions are in world
            // space.
            if (sortMode != kParticleSortNone)
                ParticleSystemRenderer::SortParticles(view, gathered, sortMode, &data);
            return count > 0;
        }
        particles = &system->GetParticles();
        simulationToWorld = SimulationToWorld(*system);
        if (sortMode != kParticleSortNone)
        {
            // The particles are still in simulation space, so the sort needs view and simulation
            // matrix combined to measure depth.
            Matrix4x4f sortMatrix;
            MultiplyMatrices3x4(view, simulationToWorld, sortMatrix);
            // This reorders the system's live buffer, not a copy. The render data is filled
            // afterwards from the sorted particles, so none is passed here.
            ParticleSystemRenderer::SortParticles(sortMatrix, *particles, sortMode, nullptr);
        }
        system->PrepareRenderData(*particles, data, 0, count, withFrames);
        return true;
    }

    void ComputeParams(Camera& camera, const Matrix4x4f& view, ParticleGeometryParams& params) const
    {
        // Reads renderer and system, which are set only by Prepare, and copies camera and renderer
        // settings into one input. The tile counts come from the root system, also for particles
        // gathered from its children.
        ParticleGeometryInput input;
        input.view = view;
        input.simulationToWorld = simulationToWorld;
        input.renderMode = renderer->GetRenderMode();
        input.orthographic = camera.GetOrthographic();
        input.farClip = camera.GetFar();
        input.farPlaneViewportWidth = FarPlaneViewportWidth(camera);
        input.maxParticleSize = renderer->GetMaxParticleSize();
        input.cameraVelocity = camera.GetVelocity();
        input.cameraVelocityScale = renderer->GetCameraVelocityScale();
        input.velocityScale = renderer->GetVelocityScale();
        input.lengthScale = renderer->GetLengthScale();
        input.normalDirection = renderer->GetNormalDirection();
        system->GetTileCounts(input.tilesX, input.tilesY);
        ComputeParticleGeometryParams(input, params);
    }

    // Null tells the quad generator that there are no animation frames.
    const float* Frames() const { return withFrames ? data.frame.data() : nullptr; }
};

namespace ParticleRendererUnit
{
Matrix4x4f CurrentViewMatrix(GfxDevice& device)
{
    Matrix4x4f view;
    device.GetViewMatrix(view);
    return view;
}

void DrawWithIdentity(GfxDevice& device, DynamicVBO& vbo, const Matrix4x4f& view, const ShaderChannelBindings& bindings)
{
    // The quad vertices are drawn without any further view or world transform, so both matrices
    // are identity during the draw. Only the view matrix is put back afterwards; the world matrix
    // stays identity.
    const Matrix4x4f identity;
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    vbo.DrawChunk(bindings);
    device.SetViewMatrix(view);
}

// Draws one renderer's quads in chunks; false when the device refused a chunk.
bool DrawQuadsChunked(ParticleRendererDraw& draw, Camera& camera, const ShaderChannelBindings& bindings)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const Matrix4x4f view = CurrentViewMatrix(device);
    ParticleGeometryParams params;
    draw.ComputeParams(camera, view, params);
    for (size_t first = 0; first < draw.count;)
    {
        // The last chunk takes the remainder. If a chunk held 1000 particles, 2500 would go out as
        // 1000, 1000 and 500.
        const size_t n = std::min(draw.count - first, ParticleSystemRenderer::kMaxParticlesPerChunk);
        void* vertices = nullptr;
        void* indices = nullptr;
        // Each particle needs four vertices and no indices, because the chunk is requested as
        // quads. On refusal the chunks before this one have already been drawn and the rest is
        // dropped.
        if (!vbo.GetChunk(kParticleQuadChannelMask, static_cast<uint32_t>(4 * n), 0, kDrawQuads, &vertices, &indices) ||
            vertices == nullptr)
            return false;
        GenerateParticleQuads(params, *draw.particles, draw.data.color.data(), draw.data.size.data(), draw.Frames(),
                              first, n, static_cast<ParticleQuadVertex*>(vertices));
        vbo.ReleaseChunk(static_cast<uint32_t>(4 * n), 0);
        DrawWithIdentity(device, vbo, view, bindings);
        draw.renderer->CountDraw(false);
        first += n;
    }
    return true;
}

// One cached mesh's vertex channels read out for copying.
struct MeshCopySource
{
    // Points into the renderer's mesh cache, so the cache must not be rebuilt or cleared while
    // this is in use.
    const std::vector<uint16_t>* indices = nullptr;
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv;
    std::vector<ColorRGBA32> colors;
};

void ReadMesh(const Mesh& mesh, const std::vector<uint16_t>& indices, MeshCopySource& out)
{
    const size_t n = static_cast<size_t>(mesh.GetVertexCount());
    const VertexData& vd = mesh.GetVertexData();
    out.indices = &indices;
    out.positions = mesh.GetVertices();
    // Every channel gets exactly n entries, so the copy loop can index all of them with one vertex
    // number and needs no checks.
    out.positions.resize(n, Vector3f(0, 0, 0));
    out.normals.assign(n, Vector3f(0, 0, 0));
    out.tangents.assign(n, Vector4f{0, 0, 0, 0});
    out.uv.assign(n, Vector2f(0, 0));
    // A mesh without colours counts as white, which leaves the particle colour unchanged in the
    // later multiplication.
    out.colors.assign(n, ColorRGBA32(255, 255, 255, 255));
    if (auto it = vd.GetChannelIterator<Vector3f>(kShaderChannelNormal))
        for (size_t i = 0; i < n; ++i)
            out.normals[i] = it[i];
    if (auto it = vd.GetChannelIterator<Vector4f>(kShaderChannelTangent))
        for (size_t i = 0; i < n; ++i)
            out.tangents[i] = it[i];
    if (auto it = vd.GetChannelIterator<Vector2f>(kShaderChannelTexCoord0))
        for (size_t i = 0; i < n; ++i)
            out.uv[i] = it[i];
    if ((mesh.GetAvailableChannels() & kShaderChannelMaskColor) != 0)
        mesh.GetColors32(out.colors.data());
}

uint8_t* PutFloats(uint8_t* out, const float* values, size_t count)
{
    // Copying bytes avoids any alignment demand on the output pointer. The returned pointer is the
    // place for the next value, so calls can be chained.
    std::memcpy(out, values, count * sizeof(float));
    return out + count * sizeof(float);
}

void DrawMeshParticles(ParticleRendererDraw& draw, const ShaderChannelBindings& bindings)
{
    ParticleSystemRenderer& renderer = *draw.renderer;
    MeshCopySource meshes[ParticleSystemRenderer::kMeshSlotCount];
    int meshCount = 0;
    for (int slot = 0; slot < ParticleSystemRenderer::kMeshSlotCount; ++slot)
    {
        Mesh* mesh = renderer.GetCachedMesh(slot);
        // The first slot that cannot be drawn ends the list, so the filled entries of meshes are
        // contiguous and a choice below meshCount is valid.
        if (mesh == nullptr || mesh->GetVertexCount() == 0 || renderer.GetCachedIndices(slot).empty())
            break;
        ReadMesh(*mesh, renderer.GetCachedIndices(slot), meshes[meshCount++]);
    }
    if (meshCount == 0)
        return;
    const uint32_t format = ParticleMeshFormatMask(bindings.sourceMap);
    const int stride = ParticleMeshVertexSize(format);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const Matrix4x4f view = CurrentViewMatrix(device);
    const ParticleSystemParticles& ps = *draw.particles;
    // The mesh is chosen once per particle from its random seed. The sizing pass and the writing
    // pass below must agree on it, or the reserved chunk would not match the data.
    std::vector<int> choice(draw.count);
    for (size_t i = 0; i < draw.count; ++i)
        choice[i] = ChooseParticleMesh(ps.randomSeed[i], meshCount);
    for (size_t first = 0; first < draw.count;)
    {
        uint32_t totalVertices = 0, totalIndices = 0;
        size_t end = first;
        while (end < draw.count)
        {
            const MeshCopySource& m = meshes[choice[end]];
            const uint32_t v = totalVertices + static_cast<uint32_t>(m.positions.size());
            const uint32_t x = totalIndices + static_cast<uint32_t>(m.indices->size());
            // The first particle of a chunk is accepted whatever its mesh size, so each pass
            // advances and the outer loop ends. With meshes of 30000 vertices and few indices, two
            // fit into a chunk and the third, reaching 90000, starts the next one.
            if (end > first && (v > kMeshDrawMaxVertices || x > kMeshDrawMaxIndices))
                break;
            totalVertices = v;
            totalIndices = x;
            ++end;
        }
        void* vertexMemory = nullptr;
        void* indexMemory = nullptr;
        if (!vbo.GetChunk(format | 13u, totalVertices, totalIndices, kDrawIndexedTriangles, &vertexMemory, &indexMemory) ||
            vertexMemory == nullptr || indexMemory == nullptr)
            return;
        uint8_t* out = static_cast<uint8_t*>(vertexMemory);
        uint16_t* indexOut = static_cast<uint16_t*>(indexMemory);
        uint32_t written = 0, writtenIndices = 0;
        for (size_t i = first; i < end; ++i)
        {
            const MeshCopySource& m = meshes[choice[i]];
            if (stride == 0)
            {
                ErrorString("Invalid normalTangentMask");
                continue;
            }
            // Particles without an axis array, or with an axis too short to normalise, turn about
            // the y axis. This avoids dividing by a length near zero.
            Vector3f axis(0, 1, 0);
            if (ps.UsesAxisOfRotation())
            {
                const float length = Magnitude(ps.axisOfRotation[i]);
                if (length > 1e-5f)
                    axis = ps.axisOfRotation[i] * (1.0f / length);
            }
            // A unit quaternion holds the sine and cosine of half the angle. A rotation of pi
            // gives sine 1 and cosine 0, which is half a turn about the axis.
            const float half = ps.rotation[i] * 0.5f;
            const float sh = std::sin(half);
            Matrix4x4f rotation;
            rotation.SetTR(ps.position[i], Quaternionf(axis.x * sh, axis.y * sh, axis.z * sh, std::cos(half)));
            // Size is applied to a separate copy by scaling the three basis columns and leaving
            // the translation alone. Normals and tangents use the unscaled matrix, so they keep
            // their length.
            Matrix4x4f scaled = rotation;
            const float size = draw.data.size[i];
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    scaled.Get(row, column) *= size;
            const ColorRGBA32 pc = draw.data.color[i];
            for (size_t v = 0; v < m.positions.size(); ++v)
            {
                const Vector3f p = ParticleTransformPoint(scaled, m.positions[v]);
                out = PutFloats(out, &p.x, 3);
                // Position, colour and uv are written for every vertex, normal and tangent only
                // when their bit is set. The order of the writes is the vertex layout and has to
                // match the requested format.
                if ((format & 2u) != 0)
                {
                    const Vector3f n = ParticleTransformDirection(rotation, m.normals[v]);
                    out = PutFloats(out, &n.x, 3);
                }
                const ColorRGBA32 mc = m.colors[v];
                // Adding 1 before the shift lets 255 act as exactly one: 200 * 256 >> 8 is 200. A
                // mesh value of 127 gives 200 * 128 >> 8, which is 100, and 0 gives 0.
                const ColorRGBA32 c(static_cast<uint8_t>((pc.r * (mc.r + 1u)) >> 8),
                                    static_cast<uint8_t>((pc.g * (mc.g + 1u)) >> 8),
                                    static_cast<uint8_t>((pc.b * (mc.b + 1u)) >> 8),
                                    static_cast<uint8_t>((pc.a * (mc.a + 1u)) >> 8));
                std::memcpy(out, &c, 4);
                out += 4;
                out = PutFloats(out, &m.uv[v].x, 2);
                if ((format & 32u) != 0)
                {
                    const Vector4f& t = m.tangents[v];
                    const Vector3f d = ParticleTransformDirection(rotation, Vector3f(t.x, t.y, t.z));
                    // The fourth tangent component is not a direction and is passed through
                    // without rotation.
                    const float tangent[4] = {d.x, d.y, d.z, t.w};
                    out = PutFloats(out, tangent, 4);
                }
            }
            // Each copy's indices are shifted by the vertices written before it. For a 24-vertex
            // mesh, index 5 of the second copy becomes 29.
            for (uint16_t index : *m.indices)
                *indexOut++ = static_cast<uint16_t>(index + written);
            written += static_cast<uint32_t>(m.positions.size());
            writtenIndices += static_cast<uint32_t>(m.indices->size());
        }
        vbo.ReleaseChunk(written, writtenIndices);
        device.SetViewMatrix(view);
        // The vertices were built in simulation space, so here the device applies the simulation
        // matrix and the view, unlike with quads.
        device.SetWorldMatrix(draw.simulationToWorld);
        vbo.DrawChunk(bindings);
        renderer.CountDraw(false);
        first = end;
    }
}

Camera* CurrentCamera()
{
    return GetRenderManager().GetCurrentCamera();
}
} // namespace ParticleRendererUnit

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    // Jobs are synced first, before the cache is torn down and this object is removed from its
    // meshes' users.
    ParticleSystem::SyncJobs();
    ClearMeshCache();
}

void ParticleSystemRenderer::OnAfterLoad(int mode)
{
    Renderer::OnAfterLoad(mode);
    // The cache is derived from the serialized mesh references, so it is rebuilt once the base
    // class has finished its part of loading.
    RebuildMeshCache();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    m_MaxParticleSize = ParticleClamp::AtLeast(m_MaxParticleSize, 0.0f);
    m_NormalDirection = ParticleClamp::Between(m_NormalDirection, 0.0f, 1.0f);
}

void ParticleSystemRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    if (ParticleSystem* system = SystemOf(GetGameObject()))
        system->OnRendererBecameVisible();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    if (ParticleSystem* system = SystemOf(GetGameObject()))
        system->OnRendererBecameInvisible();
}

void ParticleSystemRenderer::UpdateSceneRegistration()
{
    // Without a system on the game object, neither visibility nor bounds are touched and only the
    // steps below run.
    if (SystemOf(GetGameObject()) != nullptr)
    {
        SetVisible(true);
        SetBoundsDirty();
    }
    // This is the update the renderer waited for; the step below does what showing it asked.
    UpdatePendingRegistration(false);
    Renderer::UpdateSceneRegistration();
}

void ParticleSystemRenderer::SetParticleBounds(const Vector3f& boundsMin, const Vector3f& boundsMax)
{
    // Converts corners to centre and half size: from -1 to 3 on an axis gives centre 1 and extent
    // 2.
    SetParticleBounds(AABB((boundsMin + boundsMax) * 0.5f, (boundsMax - boundsMin) * 0.5f));
}

void ParticleSystemRenderer::SetParticleBounds(const AABB& box)
{
    m_Bounds = box;
    // A renderer whose system ran this frame is looked at again before culling.
    UpdatePendingRegistration(true);
    // An unchanged box does not mark the bounds dirty. The pending update above is requested even
    // then, because it depends on the system having run and not on the box having changed.
    if (LocalAABB() == box)
        return;
    LocalAABB() = box;
    SetBoundsDirty();
}

AABB ParticleSystemRenderer::GetParticleWorldAABB()
{
    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return m_Bounds;
    const Matrix4x4f m = transform->GetLocalToWorldMatrixNoScale();
    Vector3f extent(0, 0, 0);
    // Absolute matrix entries give the half size of an axis-aligned box around the rotated one
    // without visiting its corners. A quarter turn about z maps the extent (2, 1, 1) to (1, 2, 1).
    for (int row = 0; row < 3; ++row)
        extent[row] = std::fabs(m.Get(row, 0)) * m_Bounds.GetExtent().x + std::fabs(m.Get(row, 1)) * m_Bounds.GetExtent().y +
                      std::fabs(m.Get(row, 2)) * m_Bounds.GetExtent().z;
    return AABB(ParticleTransformPoint(m, m_Bounds.GetCenter()), extent);
}

Mesh* ParticleSystemRenderer::GetCachedMesh(int slot) const
{
    // Slots hold an instance id, with 0 for an empty slot, and the mesh is looked up on each call.
    // Callers have to handle null.
    const int32_t id = m_Cache[slot].meshID;
    return id != 0 ? dynamic_cast<Mesh*>(FindObjectByInstanceId(id)) : nullptr;
}

void ParticleSystemRenderer::ClearMeshCache()
{
    for (int i = 0; i < kMeshSlotCount; ++i)
    {
        // Each filled slot was registered separately in RebuildMeshCache, so the user is removed
        // once per slot, and before the id that finds the mesh is cleared.
        if (Mesh* mesh = GetCachedMesh(i))
            mesh->RemoveObjectUser(this);
        m_Cache[i].meshID = 0;
        m_Cache[i].indices.clear();
    }
    m_MeshChannels = 0;
}

void ParticleSystemRenderer::RebuildMeshCache()
{
    ParticleSystem::SyncJobs();
    // The old slots are released first; overwriting their ids would leave this renderer registered
    // with meshes it no longer uses.
    ClearMeshCache();
    int next = 0;
    for (const PPtr<Mesh>& reference : m_Mesh)
    {
        Mesh* mesh = reference.Get();
        // Only a mesh of exactly one sub-mesh can be copied per particle.
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
            continue;
        // The slot index moves only for accepted meshes, so a null or multi-part reference leaves
        // no gap in the cache.
        MeshSlot& slot = m_Cache[next++];
        slot.meshID = mesh->GetInstanceID();
        const int topology = mesh->GetSubMesh(0).topology;
        // Other topologies keep their slot but get no indices, and mesh drawing stops at such a
        // slot.
        if (topology == kTopologyTriangles || topology == kTopologyTriangleStrip)
        {
            std::vector<uint32_t> triangles;
            mesh->GetSubMeshTriangles(0, triangles);
            slot.indices.reserve(triangles.size());
            for (uint32_t index : triangles)
                slot.indices.push_back(static_cast<uint16_t>(index));
        }
        // Mesh particles draw with the channels every cached mesh has.
        m_MeshChannels = next == 1 ? mesh->GetAvailableChannels() : (m_MeshChannels & mesh->GetAvailableChannels());
        mesh->AddObjectUser(this);
    }
}

int ParticleSystemRenderer::GetCachedMeshCount() const
{
    int count = 0;
    for (int i = 0; i < kMeshSlotCount; ++i)
        count += GetCachedMesh(i) != nullptr ? 1 : 0;
    return count;
}

void ParticleSystemRenderer::OnMeshDeleted(Mesh* mesh)
{
    if (mesh == nullptr)
        return;
    // All slots are checked, because the same mesh can be referenced more than once.
    for (MeshSlot& slot : m_Cache)
    {
        if (slot.meshID != mesh->GetInstanceID())
            continue;
        mesh->RemoveObjectUser(this);
        slot.meshID = 0;
        slot.indices.clear();
    }
    // Repacked at the front: mesh mode draws the leading slots, so the meshes after a deleted one stay drawn.
    std::stable_partition(std::begin(m_Cache), std::end(m_Cache), [](const MeshSlot& s) { return s.meshID != 0; });
}

size_t ParticleSystemRenderer::CountHierarchyParticles(ParticleSystem& system, bool first)
{
    size_t count = system.GetParticleCount();
    // VisitDescendants already walks the whole subtree, so the visitor adds plain counts;
    // recursing per child would count grandchildren twice.
    if (first)
        VisitDescendants(system, [&](ParticleSystem& child) { count += child.GetParticleCount(); });
    return count;
}

void ParticleSystemRenderer::UpdateHierarchyBounds(ParticleSystem& system, AABB& box, bool first)
{
    const ParticleSystemRuntimeState& state = system.GetState();
    AABB own((state.boundsMin + state.boundsMax) * 0.5f, (state.boundsMax - state.boundsMin) * 0.5f);
    // Bounds of a system that does not move with its transform are in world space, and are brought
    // into the space of this renderer's transform.
    if (!system.GetSettings().moveWithTransform)
        if (Transform* transform = TransformOf(*this))
        {
            const Matrix4x4f toLocal = transform->GetWorldToLocalMatrixNoScale();
            // Corner 0 is boundsMin itself and seeds both limits, so the loop starts at 1. Under
            // rotation any corner can become an extreme, which is why all eight are transformed.
            Vector3f lo = ParticleTransformPoint(toLocal, state.boundsMin), hi = lo;
            for (int corner = 1; corner < 8; ++corner)
            {
                // The three low bits of corner select max or min per axis: corner 5, binary 101,
                // is max x, min y and max z.
                const Vector3f p((corner & 1) ? state.boundsMax.x : state.boundsMin.x,
                                 (corner & 2) ? state.boundsMax.y : state.boundsMin.y,
                                 (corner & 4) ? state.boundsMax.z : state.boundsMin.z);
                const Vector3f q = ParticleTransformPoint(toLocal, p);
                lo = Vector3f(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
                hi = Vector3f(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
            }
            own = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
        }
    // On the first call the incoming value of box is ignored. The descendants' calls then only
    // enlarge it.
    if (first)
    {
        box = own;
    }
    else
    {
        const Vector3f lo = Vector3f(std::min(box.GetCenter().x - box.GetExtent().x, own.GetCenter().x - own.GetExtent().x),
                                     std::min(box.GetCenter().y - box.GetExtent().y, own.GetCenter().y - own.GetExtent().y),
                                     std::min(box.GetCenter().z - box.GetExtent().z, own.GetCenter().z - own.GetExtent().z));
        const Vector3f hi = Vector3f(std::max(box.GetCenter().x + box.GetExtent().x, own.GetCenter().x + own.GetExtent().x),
                                     std::max(box.GetCenter().y + box.GetExtent().y, own.GetCenter().y + own.GetExtent().y),
                                     std::max(box.GetCenter().z + box.GetExtent().z, own.GetCenter().z + own.GetExtent().z));
        box = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    }
    // Descendants are passed false so that they merge their own bounds without walking their
    // children again.
    if (first)
        VisitDescendants(system, [&](ParticleSystem& child) { UpdateHierarchyBounds(child, box, false); });
}

int32_t ParticleSystemRenderer::SortKey(const Matrix4x4f& matrix, const ParticleSystemParticles& ps, size_t index,
                                        int sortMode)
{
    switch (sortMode)
    {
    case kParticleSortByDistance:
    {
        // Only the rotated depth is computed. The translation would add the same amount to every
        // particle and is left out, as it does not affect their relative order.
        const Vector3f& p = ps.position[index];
        const double z = static_cast<double>(matrix.Get(2, 0)) * p.x + static_cast<double>(matrix.Get(2, 1)) * p.y +
                         static_cast<double>(matrix.Get(2, 2)) * p.z;
        // The scale keeps fractions of a unit in the integer key: depths 1.5 and 1.50005 become
        // 60000 and 60002.
        return ClampKey(std::trunc(40000.0 * z));
    }
    case kParticleSortOldestInFront:
        // Ascending keys are drawn in order, so the largest elapsed time comes last and lies in
        // front. With a start lifetime of 5 and 3 left, the key is 80000; the opposite mode
        // negates it.
        return ClampKey(std::trunc(40000.0 * (ps.startLifetime[index] - ps.lifetime[index])));
    case kParticleSortYoungestInFront:
        return ClampKey(std::trunc(-40000.0 * (ps.startLifetime[index] - ps.lifetime[index])));
    default:
        return 0;
    }
}

void ParticleSystemRenderer::SortParticles(const Matrix4x4f& matrix, ParticleSystemParticles& ps, int sortMode,
                                           ParticleRenderData* data)
{
    const size_t count = ps.GetCount();
    // Fewer than two particles are in order already.
    if (count < 2 || sortMode == kParticleSortNone)
        return;
    std::array<SortRecord, kStackSortRecords> onStack;
    std::vector<SortRecord> onHeap;
    SortRecord* records = onStack.data();
    if (count > kStackSortRecords)
    {
        onHeap.resize(count);
        records = onHeap.data();
    }
    for (size_t i = 0; i < count; ++i)
        records[i] = SortRecord{static_cast<int32_t>(i), SortKey(matrix, ps, i, sortMode)};
    // The sort is not stable, so particles with equal keys can end up in any order among
    // themselves.
    std::sort(records, records + count, [](const SortRecord& a, const SortRecord& b) { return a.key < b.key; });
    // Destination of every particle, then applied in place by following its cycles.
    std::vector<int32_t> destination(count);
    // Inverts the sorted list: records says which particle belongs in slot k, destination says
    // which slot each particle goes to. Keys 30, 10, 20 give destinations 2, 0, 1.
    for (size_t k = 0; k < count; ++k)
        destination[static_cast<size_t>(records[k].index)] = static_cast<int32_t>(k);
    // Render data is swapped only when it covers every particle, and frames only when they were
    // filled as well, so no swap reads past the end of an array.
    const bool withData = data != nullptr && data->color.size() >= count && data->size.size() >= count;
    const bool withFrames = withData && data->frame.size() >= count;
    for (size_t i = 0; i < count; ++i)
    {
        // Each swap puts the particle from slot i into its final slot j and brings another to i,
        // until the right one arrives. For destinations 2, 0, 1, swapping slots 0 and 2 and then 0
        // and 1 leaves everything in order.
        while (static_cast<size_t>(destination[i]) != i)
        {
            const size_t j = static_cast<size_t>(destination[i]);
            ps.SwapParticles(i, j);
            if (withData)
            {
                std::swap(data->color[i], data->color[j]);
                std::swap(data->size[i], data->size[j]);
                if (withFrames)
                    std::swap(data->frame[i], data->frame[j]);
            }
            std::swap(destination[i], destination[j]);
        }
    }
}

void ParticleSystemRenderer::Render(int, const ShaderChannelBindings& bindings)
{
    // Prepare reads the particle buffers and may reorder them in place, so the jobs have to be
    // synced before it.
    ParticleSystem::SyncJobs();
    if (SystemOf(GetGameObject()) == nullptr || !IsGfxDeviceCreated())
        return;
    Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    ParticleRendererDraw draw;
    if (!draw.Prepare(*this, CurrentViewMatrix(device)))
        return;
    if (m_RenderMode == kParticleRenderMesh)
        DrawMeshParticles(draw, bindings);
    else
        DrawQuadsChunked(draw, *camera, bindings);
}

void ParticleSystemRenderer::RenderMultiple(const BatchInstanceData* entries, size_t count,
                                            const ShaderChannelBindings& bindings)
{
    ParticleSystem::SyncJobs();
    if (entries == nullptr || count == 0 || !IsGfxDeviceCreated())
        return;
    Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();

    std::vector<ParticleSystemRenderer*> batch;
    size_t total = 0;
    // Draws the batch into one chunk; false when the device refused it.
    auto drawBatch = [&]() -> bool {
        const Matrix4x4f view = CurrentViewMatrix(device);
        // The custom properties of the first renderer are set up for the whole batch, since it
        // goes out as one draw.
        SetupCustomProperties(*batch.front());
        // The vector gets its final size before any Prepare, because a prepared draw can point
        // into itself and must not be moved by a growing vector.
        std::vector<ParticleRendererDraw> draws(batch.size());
        size_t particles = 0;
        for (size_t k = 0; k < batch.size(); ++k)
        {
            if (draws[k].Prepare(*batch[k], view))
                particles += draws[k].count;
            else
                draws[k].count = 0;
        }
        // Caps the chunk size; the loop below then gives each draw at most the room that is left.
        particles = std::min(particles, ParticleSystemRenderer::kMaxParticlesPerChunk);
        if (particles == 0)
            return true;
        void* vertices = nullptr;
        void* indices = nullptr;
        if (!vbo.GetChunk(kParticleQuadChannelMask, static_cast<uint32_t>(4 * particles), 0, kDrawQuads, &vertices,
                          &indices) ||
            vertices == nullptr)
            return false;
        auto* out = static_cast<ParticleQuadVertex*>(vertices);
        size_t offset = 0;
        for (ParticleRendererDraw& draw : draws)
        {
            const size_t n = std::min(draw.count, particles - offset);
            if (n == 0)
                continue;
            ParticleGeometryParams params;
            // The parameters are computed per renderer, so scales, render mode and simulation
            // space may differ within one batch.
            draw.ComputeParams(*camera, view, params);
            GenerateParticleQuads(params, *draw.particles, draw.data.color.data(), draw.data.size.data(), draw.Frames(),
                                  0, n, out + 4 * offset);
            offset += n;
        }
        vbo.ReleaseChunk(static_cast<uint32_t>(4 * offset), 0);
        DrawWithIdentity(device, vbo, view, bindings);
        for (ParticleSystemRenderer* renderer : batch)
            renderer->CountDraw(batch.size() >= 2);
        // Batching figures are reported only when at least two renderers were joined. Each
        // particle is two triangles and four vertices, so 50 particles add 100 and 200.
        if (batch.size() >= 2)
            device.AddBatchingStats(static_cast<int>(offset * 2), static_cast<int>(offset * 4),
                                    static_cast<int>(batch.size()));
        return true;
    };

    for (size_t i = 0; i < count;)
    {
        auto* renderer = dynamic_cast<ParticleSystemRenderer*>(entries[i].renderer);
        // An entry that is not a particle renderer is skipped and does not end the current batch.
        if (renderer == nullptr)
        {
            ++i;
            continue;
        }
        ParticleSystem* system = SystemOf(renderer->GetGameObject());
        const size_t particles = system != nullptr ? CountHierarchyParticles(*system, true) : 0;
        // If a chunk held 1000 particles, counts of 600, 300 and 200 would draw the first two
        // together and begin a new batch with the third.
        if (total + particles < kBatchLimit)
        {
            batch.push_back(renderer);
            total += particles;
            ++i;
            continue;
        }
        // The full batch is drawn and emptied, and i is not advanced, so the same entry is tried
        // again with an empty batch. A batch whose total is 0 is dropped without a draw.
        if (!batch.empty())
        {
            if (total > 0 && !drawBatch())
                return;
            batch.clear();
            total = 0;
            continue;
        }
        // Too many for one chunk: this renderer draws itself in chunks.
        ParticleRendererDraw draw;
        if (draw.Prepare(*renderer, CurrentViewMatrix(device)))
        {
            SetupCustomProperties(*renderer);
            if (!DrawQuadsChunked(draw, *camera, bindings))
                return;
        }
        ++i;
    }
    // The last batch has no following entry to trigger it, so it is drawn here.
    if (!batch.empty() && total > 0)
        drawBatch();
}

void InitializeParticleSystemRendererClass()
{
    RegisterMessageHandler(ParticleSystemRenderer::kClassId, kDidDeleteMesh, &OnParticleRendererMeshDeleted,
                           kDidDeleteMesh.parameterType);
    SetRenderMultipleFunction(kRendererParticleSystem, &ParticleSystemRenderer::RenderMultiple);
}

void CleanupParticleSystemRendererClass()
{
    // Takes the batch function out of the render table, so it is no longer called through there
    // after cleanup.
    SetRenderMultipleFunction(kRendererParticleSystem, nullptr);
}

std::string DescribeParticleRenderers(unsigned frame)
{
    std::string text;
    for (size_t i = 0; i < ParticleSystem::GetUpdateListSize(); ++i)
    {
        ParticleSystem* system = ParticleSystem::GetListedSystem(i);
        GameObject* gameObject = system != nullptr ? system->GetGameObject() : nullptr;
        auto* renderer = gameObject != nullptr ? dynamic_cast<ParticleSystemRenderer*>(
                                                     gameObject->FindComponentExact(ParticleSystemRenderer::kClassId))
                                               : nullptr;
        // Listed systems without a renderer of their own get no line, including those drawn
        // through a parent.
        if (renderer == nullptr)
            continue;
        static const char* const kModes[] = {"billboard", "stretched", "horizontal", "vertical", "mesh"};
        // The mode indexes kModes, so a value outside 0 to 4 is reported as billboard instead of
        // reading past the array.
        const int mode = renderer->GetRenderMode() >= 0 && renderer->GetRenderMode() <= 4 ? renderer->GetRenderMode() : 0;
        text += FormatString("particle-trace frame %u renderer \"%s\" mode %s draws %d batches %d\n", frame,
                             system->GetName(), kModes[mode], renderer->GetLastDrawCount(),
                             renderer->GetLastBatchCount());
        // Describing a renderer also resets its counters, so each report covers the draws since
        // the previous one, and a second call right after it would show none.
        renderer->ResetDrawCounters();
    }
    return text;
}
