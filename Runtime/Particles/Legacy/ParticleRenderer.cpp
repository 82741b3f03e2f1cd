/*
 * Turns the particles of the emitter on the same game object into camera-space quads and draws
 * them in one batch. UpdateSceneRegistration hides the renderer while there are no particles and
 * marks the bounds stale otherwise; UpdateTransformInfo then derives the boxes from the emitter's
 * info. Render gathers camera and settings into a LegacyQuadSettings, sorts if asked, and has
 * BuildLegacyParticleQuads write four vertices per particle straight into the dynamic vertex
 * buffer. Texture-sheet frames are computed ahead of time by BuildUVFrames. The renderer keeps no
 * copy of the particles and looks the emitter up whenever it needs it.
 */
#include "Runtime/Particles/Legacy/ParticleRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

namespace LegacyRendererUnit
{
// Process-wide, so the warning about too many tiles appears once and not once per renderer or
// load.
bool g_FrameLimitLogged = false;

Vector3f ViewPoint(const Matrix4x4f& m, const Vector3f& p)
{
    // Applies the upper three rows only, with no divide by w, so the matrix must be affine: a view
    // matrix, possibly times an object matrix, but not a projection.
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

float SizeLimit(const LegacyQuadSettings& settings, float z)
{
    // View space looks down negative z, hence the sign. In perspective the cap grows with
    // distance, which holds the on-screen limit constant: sizeLimit 50 and farPlane 1000 allow a
    // size of 1 at z = -20 and 2 at z = -40.
    return settings.orthographic ? settings.sizeLimit : -settings.sizeLimit / settings.farPlane * z;
}

void WriteCorner(LegacyParticleVertex& vertex, const Vector3f& position, uint32_t color, float u, float v)
{
    vertex.position = position;
    // Positive z points back toward the viewer in view space, so each quad's normal faces the
    // camera plane whatever the quad's real tilt.
    vertex.normal = Vector3f(0.0f, 0.0f, 1.0f);
    vertex.color = color;
    vertex.u = u;
    vertex.v = v;
}

// The view-space corners of one particle, in the order of the vertices.
void ParticleCorners(const LegacyQuadSettings& settings, const Particle& particle, Vector3f corners[4])
{
    // Sorted billboards have the same shape as plain ones, since sorting was done earlier, and
    // unknown values fall back to them too. Vertical shares the horizontal code because the two
    // differ only in the plane axes held in the settings.
    int mode = settings.stretchMode;
    if (mode == kLegacySortedBillboard || mode < 0 || mode > kLegacyVertical)
        mode = kLegacyBillboard;
    else if (mode == kLegacyVertical)
        mode = kLegacyHorizontal;
    const Vector3f& p = particle.position;
    const float s = particle.size;
    const Vector3f q = ViewPoint(settings.view, p);
    const bool rotated = particle.rotation != 0.0f && (mode == kLegacyBillboard || mode == kLegacyHorizontal);
    if (mode == kLegacyBillboard)
    {
        // The size cap is applied to the full size before halving; h is half a side.
        const float h = std::min(SizeLimit(settings, q.z), s) * 0.5f;
        if (!rotated)
        {
            corners[0] = Vector3f(q.x - h, q.y + h, q.z);
            corners[1] = Vector3f(q.x + h, q.y + h, q.z);
            corners[2] = Vector3f(q.x + h, q.y - h, q.z);
            corners[3] = Vector3f(q.x - h, q.y - h, q.z);
            return;
        }
        const float co = std::cos(particle.rotation), si = std::sin(particle.rotation);
        // A positive angle turns the quad clockwise on screen: at a quarter turn corner 0 moves
        // from the upper left to the upper right.
        corners[0] = Vector3f(q.x - h * co + h * si, q.y + h * co + h * si, q.z);
        corners[1] = Vector3f(q.x + h * co + h * si, q.y + h * co - h * si, q.z);
        corners[2] = Vector3f(q.x + h * co - h * si, q.y - h * si - h * co, q.z);
        corners[3] = Vector3f(q.x - h * co - h * si, q.y + h * si - h * co, q.z);
        return;
    }
    if (mode == kLegacyHorizontal)
    {
        // The quad is laid out in the particles' own space along the two axes and only then taken
        // to view space, so it keeps its plane as the camera turns.
        const Vector3f& a1 = settings.planeAxis1;
        const Vector3f& a2 = settings.planeAxis2;
        Vector3f local[4];
        if (!rotated)
        {
            const float hw = std::min(SizeLimit(settings, q.z - 0.70710677f * s), s) * 0.5f;
            local[0] = p + (a2 - a1) * hw;
            local[1] = p + (a1 + a2) * hw;
            local[2] = p + (a1 - a2) * hw;
            local[3] = p - (a1 + a2) * hw;
        }
        else
        {
            const float hw = std::min(SizeLimit(settings, q.z), s) * 0.5f;
            const float co = std::cos(particle.rotation), si = std::sin(particle.rotation);
            const Vector3f b1 = a1 * co + a2 * si;
            const Vector3f b2 = a2 * co - a1 * si;
            local[0] = p + b1 * hw;
            local[1] = p + b2 * hw;
            local[2] = p - b1 * hw;
            local[3] = p - b2 * hw;
        }
        for (int i = 0; i < 4; ++i)
            corners[i] = ViewPoint(settings.view, local[i]);
        return;
    }
    // Stretched along the velocity, forward (1) or backward (3).
    const Vector3f u = particle.velocity - settings.cameraVelocity * settings.cameraVelocityScale;
    const float speed2 = SqrMagnitude(u);
    // u * k has the length speed * velocityScale + size * lengthScale. With speed 4, size 0.5,
    // velocityScale 0.1 and lengthScale 2, k is 0.35 and the stretch 1.4. A particle almost at
    // rest gets k = 0, which avoids the division and puts both ends in one place.
    const float k = speed2 > 0.00001f ? settings.velocityScale + s * settings.lengthScale / std::sqrt(speed2) : 0.0f;
    Vector3f nx, ny;
    Vector3f t;
    float h;
    float offsetX, offsetY;
    if (mode == kLegacyStretchForward)
    {
        t = ViewPoint(settings.view, p + u * k);
        float ex = t.x - q.x, ey = t.y - q.y;
        // Seen end on, the stretch has no direction on screen; a fixed one stands in so that the
        // division by length below stays finite.
        if (ex * ex + ey * ey < 0.00001f)
            ex = 1.0f, ey = 0.0f;
        h = std::min(SizeLimit(settings, t.z), s) * 0.5f;
        const float length = std::sqrt(ex * ex + ey * ey);
        offsetX = -ey * h / length;
        offsetY = ex * h / length;
    }
    else
    {
        t = ViewPoint(settings.view, p - u * k);
        // The cross product is perpendicular to both the line of sight and the stretch, so the
        // width is laid across the streak as seen from the eye. If the two are parallel, the
        // offsets become 0 and the quad has no width.
        const Vector3f w = Cross(q, q - t);
        h = std::min(SizeLimit(settings, t.z), s) * 0.5f;
        const float length = std::sqrt(w.x * w.x + w.y * w.y);
        offsetX = length > 0.0f ? w.x * h / length : 0.0f;
        offsetY = length > 0.0f ? w.y * h / length : 0.0f;
    }
    // Corners 0 and 3 sit at the particle and 1 and 2 at the stretched end, so the texture's u
    // direction runs along the streak.
    corners[0] = Vector3f(q.x + offsetX, q.y + offsetY, q.z);
    corners[1] = Vector3f(t.x + offsetX, t.y + offsetY, t.z);
    corners[2] = Vector3f(t.x - offsetX, t.y - offsetY, t.z);
    corners[3] = Vector3f(q.x - offsetX, q.y - offsetY, q.z);
}
} // namespace LegacyRendererUnit

using namespace LegacyRendererUnit;

void BuildLegacyParticleQuads(const LegacyQuadSettings& settings, const Particle* particles, size_t count,
                              LegacyParticleVertex* vertices)
{
    // The total number of frame steps in a lifetime, cut to a whole number: 16 frames at 1.5
    // cycles make 24 steps.
    const float sheetSteps = std::trunc(static_cast<float>(settings.frameCount) * settings.cycles);
    for (size_t i = 0; i < count; ++i)
    {
        const Particle& particle = particles[i];
        Vector3f corners[4];
        ParticleCorners(settings, particle, corners);
        float u0 = 0.0f, v0 = 0.0f, width = 1.0f, height = 1.0f;
        if (settings.frameCount >= 1 && settings.frames != nullptr)
        {
            float t = particle.energy / particle.startEnergy;
            // Written as a negated test so that NaN, as from 0 / 0, becomes 0 as well. The upper
            // clamp is needed because a newborn particle has slightly more energy than
            // startEnergy.
            if (!(t >= 0.0f))
                t = 0.0f;
            if (t > 1.0f)
                t = 1.0f;
            const float step = (1.0f - t) * sheetSteps;
            // The modulo repeats the sheet: with 16 frames and 24 steps, a particle with a quarter
            // of its energy left is at step 18 and shows frame 2. At exactly zero energy and one
            // cycle, step 16 wraps back to frame 0.
            const unsigned index = (step > 0.0f ? static_cast<unsigned>(step) : 0u) % static_cast<unsigned>(settings.frameCount);
            const ParticleFrameRect& frame = settings.frames[index];
            u0 = frame.u;
            v0 = frame.v;
            width = frame.width;
            height = frame.height;
        }
        // The caller must supply room for 4 * count vertices.
        LegacyParticleVertex* quad = vertices + 4 * i;
        WriteCorner(quad[0], corners[0], particle.color, u0, v0 + height);
        WriteCorner(quad[1], corners[1], particle.color, u0 + width, v0 + height);
        WriteCorner(quad[2], corners[2], particle.color, u0 + width, v0);
        WriteCorner(quad[3], corners[3], particle.color, u0, v0);
    }
}

void SortLegacyParticlesByDepth(const Matrix4x4f& view, Particle* particles, size_t count, std::vector<float>& keys)
{
    // Besides saving work, this keeps count - 1 below from wrapping around when count is 0.
    if (count < 2)
        return;
    if (keys.size() < count)
        keys.resize(count);
    // Only the depth row is used, and its translation is left out because it shifts all keys
    // equally and cannot change the order.
    const Vector3f row(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
    for (size_t i = 0; i < count; ++i)
        keys[i] = Dot(row, particles[i].position);
    size_t i = 0;
    while (i < count - 1)
    {
        // A gnome sort to ascending view z, so the farthest particles come first and nearer ones
        // blend over them. Keys -2, -9, -5 become -9, -2, -5, then -9, -5, -2. It works on the
        // emitter's own array, so the next frame starts almost sorted and costs little, while a
        // badly shuffled array costs quadratic time. The strict comparison leaves equal depths
        // alone, which also guarantees that it ends.
        if (keys[i] > keys[i + 1])
        {
            std::swap(keys[i], keys[i + 1]);
            std::swap(particles[i], particles[i + 1]);
            i = i == 0 ? 1 : i - 1;
        }
        else
            ++i;
    }
}

ParticleRenderer::ParticleRenderer(MemoryLabel label, int mode) : Renderer(kRendererLegacyParticle, label, mode)
{
    // Starts hidden; UpdateSceneRegistration shows it once the emitter has particles.
    SetVisible(false);
}

void ParticleRenderer::SetDefaultValues()
{
    Renderer::SetDefaultValues();
    m_CameraVelocityScale = 0.0f;
    m_StretchParticles = 0;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = ParticleUVAnimation();
}

void ParticleRenderer::OnAfterLoad(int mode)
{
    Renderer::OnAfterLoad(mode);
    // The frame table is not serialized data but derived from the tile counts, so it is rebuilt
    // after they are loaded.
    BuildUVFrames();
}

void ParticleRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    // The comparisons are arranged so that NaN falls to the lower bound too.
    m_MaxParticleSize = m_MaxParticleSize > 0.0f ? m_MaxParticleSize : 0.0f;
    m_UVAnimation.xTile = m_UVAnimation.xTile > 1 ? m_UVAnimation.xTile : 1;
    m_UVAnimation.yTile = m_UVAnimation.yTile > 1 ? m_UVAnimation.yTile : 1;
    m_UVAnimation.cycles = m_UVAnimation.cycles > 0.0f ? m_UVAnimation.cycles : 0.0f;
}

void ParticleRenderer::BuildUVFrames()
{
    // Both counts are divisors below, so they are forced to at least 1 here as well, whether or
    // not CheckConsistency has run.
    if (m_UVAnimation.xTile < 1)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile < 1)
        m_UVAnimation.yTile = 1;
    // Widened to 64 bits before multiplying, since two large tile counts can overflow 32.
    int64_t frames = static_cast<int64_t>(m_UVAnimation.xTile) * m_UVAnimation.yTile;
    // Only a product no sane sheet has is cut: bad data must not exhaust memory or overflow the count.
    if (frames > kMaxLegacyParticleFrames)
    {
        if (!g_FrameLimitLogged)
        {
            g_FrameLimitLogged = true;
            WarningString(FormatString("ParticleRenderer: %d x %d texture tiles are more than %d frames; only the first "
                                       "%d are used.",
                                       m_UVAnimation.xTile, m_UVAnimation.yTile, kMaxLegacyParticleFrames,
                                       kMaxLegacyParticleFrames));
        }
        frames = kMaxLegacyParticleFrames;
    }
    m_Frames.clear();
    // A single tile is stored as no frames at all, and the quad builder then uses the whole
    // texture.
    m_FrameCount = frames == 1 ? 0 : static_cast<int32_t>(frames);
    m_Frames.resize(static_cast<size_t>(m_FrameCount));
    const float width = 1.0f / static_cast<float>(m_UVAnimation.xTile);
    const float height = 1.0f / static_cast<float>(m_UVAnimation.yTile);
    for (int32_t i = 0; i < m_FrameCount; ++i)
    {
        ParticleFrameRect& frame = m_Frames[static_cast<size_t>(i)];
        frame.u = width * static_cast<float>(i % m_UVAnimation.xTile);
        // Frames run left to right and from the top row down, while v grows upward. On a 4 x 2
        // sheet frame 0 has v = 0.5, and frame 5 is column 1 of the lower row, with u = 0.25 and v
        // = 0.
        frame.v = 1.0f - height - height * static_cast<float>(i / m_UVAnimation.xTile);
        frame.width = width;
        frame.height = height;
    }
}

ParticleEmitter* ParticleRenderer::FindEmitter()
{
    // Looked up anew on each call, so no pointer is left behind when the emitter goes. Callers
    // must handle null.
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? dynamic_cast<ParticleEmitter*>(gameObject->FindComponentDerived(ParticleEmitter::kClassId))
                                 : nullptr;
}

void ParticleRenderer::UpdateTransformInfo()
{
    Transform* transform = GetTransformForRendering();
    TransformInfo& info = m_TransformInfo;
    if (m_TransformDirty)
    {
        info.invScale = 1.0f;
        if (transform != nullptr)
            info.transformType = transform->CalculateLocalToWorldMatrix(info.worldMatrix);
        else
        {
            info.worldMatrix.SetIdentity();
            info.transformType = 0;
        }
    }
    if (!m_BoundsDirty)
        return;
    ParticleEmitter* emitter = FindEmitter();
    const AABB zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    if (emitter == nullptr)
    {
        info.worldAABB = info.localAABB = zero;
        return;
    }
    // A copy, so that adding the streak ends below does not widen the emitter's own box.
    ParticleBox box = emitter->GetInfo().aabb;
    if (m_StretchParticles == kLegacyStretchBackward)
    {
        // Backward streaks reach behind the particle, outside a box that was built from positions
        // alone.
        for (const Particle& particle : emitter->GetParticles())
        {
            const float speed2 = SqrMagnitude(particle.velocity);
            if (speed2 > 0.00001f)
                box.Encapsulate(particle.position -
                                particle.velocity * (m_VelocityScale + m_LengthScale * particle.size / std::sqrt(speed2)));
        }
    }
    AABB padded = zero;
    // An empty box has infinite limits, and taking its centre would produce NaN; the zero box is
    // kept for that case.
    if (!box.IsEmpty())
    {
        // Half the diagonal of a square with the largest particle size, which is how far a corner
        // can reach at any rotation: size 2 gives a pad of 1.414.
        const float pad = emitter->GetInfo().maxEmitterParticleSize * 0.70710677f;
        const Vector3f low = box.min - Vector3f(pad, pad, pad);
        const Vector3f high = box.max + Vector3f(pad, pad, pad);
        padded = AABB((low + high) * 0.5f, (high - low) * 0.5f);
    }
    // The padded box is in whichever space the particles live in, and the other box is derived
    // from it. The matrices without scale match the one used for drawing local particles, so
    // bounds and quads agree.
    if (emitter->GetInfo().useWorldSpace)
    {
        info.worldAABB = padded;
        info.localAABB = transform != nullptr ? TransformAABB(padded, transform->GetWorldToLocalMatrixNoScale()) : padded;
    }
    else
    {
        info.localAABB = padded;
        info.worldAABB = transform != nullptr ? TransformAABB(padded, transform->GetLocalToWorldMatrixNoScale()) : padded;
    }
}

void ParticleRenderer::UpdateSceneRegistration()
{
    if (ParticleEmitter* emitter = FindEmitter())
    {
        const bool any = !emitter->GetParticles().empty();
        // Visibility and stale bounds are settled before the base class does its own registration
        // work below. The bounds are marked each time because particles move even when the
        // transform does not.
        SetVisible(any);
        if (any)
            SetBoundsDirty();
    }
    else
        UpdatePendingRegistration(false);
    Renderer::UpdateSceneRegistration();
}

bool ParticleRenderer::ComputeQuadSettings(ParticleEmitter& emitter, LegacyQuadSettings& out)
{
    Camera* camera = GetRenderManager().GetCurrentCamera();
    // Without a current camera or a device there is nothing to build from; false makes Render draw
    // nothing, and the contents of out must not be used.
    if (camera == nullptr || !IsGfxDeviceCreated())
        return false;
    out.stretchMode = m_StretchParticles;
    if (m_StretchParticles == kLegacyVertical)
    {
        Vector3f forward(0.0f, 0.0f, 1.0f);
        GameObject* cameraObject = camera->GetGameObject();
        if (Transform* cameraTransform = cameraObject != nullptr ? dynamic_cast<Transform*>(cameraObject->GetTransform()) : nullptr)
            forward = cameraTransform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
        // The camera's forward direction turned a quarter in the ground plane: forward (0, 0, 1)
        // gives (1, 0, 0). Vertical quads thus stay upright and turn about y only. Looking
        // straight up or down leaves no horizontal part, and the axis becomes zero.
        const Vector3f flat(forward.z, 0.0f, -forward.x);
        const float length = Magnitude(flat);
        out.planeAxis1 = length > 0.00001f ? flat * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
        out.planeAxis2 = Vector3f(0.0f, 1.0f, 0.0f);
    }
    GetGfxDevice().GetViewMatrix(out.view);
    out.cameraVelocity = camera->GetVelocity();
    if (!emitter.GetInfo().useWorldSpace)
    {
        if (Transform* transform = GetTransformForRendering())
        {
            // Local particles need the object matrix folded into the view, so that one
            // multiplication takes them to view space. The camera velocity goes the opposite way,
            // into local space, to be comparable with particle velocities.
            out.view.Multiply(transform->GetLocalToWorldMatrixNoScale());
            out.cameraVelocity = transform->InverseTransformDirection(out.cameraVelocity);
        }
    }
    // m_MaxParticleSize is a fraction of the view's width: this is the limit at the far plane, and
    // SizeLimit scales it down for nearer particles in perspective.
    out.sizeLimit = camera->CalculateFarPlaneWidth() * m_MaxParticleSize;
    out.farPlane = camera->GetFar();
    out.orthographic = camera->GetOrthographic();
    out.cameraVelocityScale = m_CameraVelocityScale;
    out.lengthScale = m_LengthScale;
    out.velocityScale = m_VelocityScale;
    // Borrowed from m_Frames and valid only until BuildUVFrames runs again, so the settings should
    // not outlive the draw.
    out.frames = m_Frames.empty() ? nullptr : m_Frames.data();
    out.frameCount = m_FrameCount;
    out.cycles = m_UVAnimation.cycles;
    return true;
}

void ParticleRenderer::Render(int, const ShaderChannelBindings& bindings)
{
    ParticleEmitter* emitter = FindEmitter();
    if (emitter == nullptr || emitter->GetParticles().empty())
        return;
    LegacyQuadSettings settings;
    if (!ComputeQuadSettings(*emitter, settings))
        return;
    LegacyParticleArray& particles = emitter->GetParticles();
    // Has to follow ComputeQuadSettings, whose view matrix supplies the depths, and precede the
    // quad building, which writes in array order.
    if (m_StretchParticles == kLegacySortedBillboard && particles.size() > 1)
    {
        // One process-wide key array that grows to the largest count; released at exit.
        static std::vector<float> keys;
        SortLegacyParticlesByDepth(settings.view, particles.data(), particles.size(), keys);
    }
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const uint32_t vertexCount = 4u * static_cast<uint32_t>(particles.size());
    void* vertices = nullptr;
    void* indices = nullptr;
    // Quads need no indices, so none are requested. A refused chunk ends the draw before any
    // device matrix has been changed.
    if (!vbo.GetChunk(0x0F, vertexCount, 0, kDrawQuads, &vertices, &indices) || vertices == nullptr)
        return;
    BuildLegacyParticleQuads(settings, particles.data(), particles.size(), static_cast<LegacyParticleVertex*>(vertices));
    // The chunk is handed back with the count actually written before it is drawn; the vertices
    // pointer must not be used after this.
    vbo.ReleaseChunk(vertexCount, 0);
    // The camera's view is saved here and restored after the draw, since otherwise whatever is
    // drawn next would inherit the identity matrix.
    Matrix4x4f savedView;
    device.GetViewMatrix(savedView);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    // The corners are in view space already: no object matrix either.
    device.SetWorldMatrix(identity);
    SetupCustomProperties(*this);
    vbo.DrawChunk(bindings);
    device.SetViewMatrix(savedView);
}
