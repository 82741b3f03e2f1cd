/*
 * Simulates cloth on the physics kit: a mesh is merged into simulation buffers, the kit writes its
 * results into them, and these go to render arrays or back into a skinned mesh's vertices.
 * CreateCloth runs SetupMeshData, then FillClothDesc, then asks a cloth scene for the kit cloth.
 * The kit receives addresses of members, so those buffers must not be resized while it lives.
 * Interactive cloths share the main cloth scene and can tear; skinned cloths are spread over
 * further scenes, which ClothStep simulates as jobs between skinning and upload.
 */
#include "Runtime/Physics/Cloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "Runtime/Camera/GlobalCallbacks.h"
#include "Runtime/Concurrency/JobScheduler.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StoredValueCheck.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "platform/physicskit/PhysicsKitCloth.h"
#include "platform/physicskit/PhysicsKitScene.h"

IMPLEMENT_OBJECT_SERIALIZE(Cloth)
IMPLEMENT_OBJECT_SERIALIZE(InteractiveCloth)
IMPLEMENT_OBJECT_SERIALIZE(SkinnedCloth)

namespace ClothUnit
{
using namespace physicskit;

// Used both for waking on request and for waking after a changed parameter.
constexpr float kClothWakeCounter = 0.4f;
const char* const kGreaterThanZero = "value must be greater than 0";
const char* const kAtLeastZero = "value must be greater than or equal to 0";
const char* const kAtMostOne = "value must be smaller than or equal to 1";

// One generator state for all cloths, so each draw by one cloth changes what the next one gets. It
// must not remain all zero: the xorshift step in NextRandom would then return 0 forever.
uint32_t g_RandomState[4];

// Values above 0 (0 substitutes).
float AboveZero(float value, int32_t id)
{
    // A value that is not a number fails this comparison too and takes the error path.
    if (value > 0.0f)
        return value;
    ErrorStringObject(kGreaterThanZero, id);
    return 0.0f;
}

// 0 is allowed and means the feature is off in several setters; -0.5 is reported and becomes 0, as
// does a value that is not a number.
float AtLeastZero(float value, int32_t id)
{
    if (value >= 0.0f)
        return value;
    ErrorStringObject(kAtLeastZero, id);
    return 0.0f;
}

float ZeroToOne(float value, int32_t id)
{
    if (value < 0.0f)
    {
        ErrorStringObject(kAtLeastZero, id);
        return 0.0f;
    }
    if (value > 1.0f)
    {
        ErrorStringObject(kAtMostOne, id);
        return 1.0f;
    }
    return value;
}

float AboveZeroToOne(float value, int32_t id)
{
    // Written as a negation so that a value that is not a number is caught here as well.
    if (!(value > 0.0f))
    {
        ErrorStringObject(kGreaterThanZero, id);
        return 0.0f;
    }
    if (value > 1.0f)
    {
        ErrorStringObject(kAtMostOne, id);
        return 1.0f;
    }
    return value;
}

KitVec3 ClothToKit(const Vector3f& v) { return KitVec3{v.x, v.y, v.z}; }

// Computes q * v * conjugate(q) with v as a quaternion of zero w. The rotation has to be of unit
// length; otherwise the result is scaled by its squared length.
Vector3f ClothRotate(const Quaternionf& q, const Vector3f& v)
{
    const Quaternionf r = q * Quaternionf(v.x, v.y, v.z, 0.0f) * Conjugate(q);
    return Vector3f(r.x, r.y, r.z);
}

// Null without a game object or if its transform is not of this Transform type, so callers test
// the result.
Transform* ClothTransformOf(Component& component)
{
    GameObject* owner = component.GetGameObject();
    return owner != nullptr ? dynamic_cast<Transform*>(owner->GetTransform()) : nullptr;
}

// The main physics scene's cloth scene, per kit scene (a new physics scene gets a new one), and
// the cloth scenes of skinned cloths.
std::map<PhysicsKitScene*, std::unique_ptr<KitClothScene>> g_MainClothScenes;
std::vector<std::unique_ptr<KitClothScene>> g_ClothScenes;
// Running average of the frame time, 0 until the first ClothStep. ClothStep writes it before
// submitting jobs, and the jobs just read it.
float g_SmoothedFrameTime = 0.0f;

void* SimulateClothSceneJob(void* data);
} // namespace ClothUnit

// ---------------------------------------------------------------------------------------------
// Cloth

Cloth::Cloth(MemoryLabel label, int mode) : Behaviour(label, mode) {}

// Names Cloth's own version: the derived parts are already gone at this point, so their cleanup
// has to be in their own destructors.
Cloth::~Cloth() { Cloth::DestroyCloth(); }

// Seeds the state with 1 and derives the other words from it, the second being 1 * 1812433253 + 1
// = 1812433254, with unsigned wrap-around. It is also registered as a callback after level
// loading, so each level starts with the same sequence.
void Cloth::ResetRandom()
{
    ClothUnit::g_RandomState[0] = 1;
    for (int i = 1; i < 4; ++i)
        ClothUnit::g_RandomState[i] = ClothUnit::g_RandomState[i - 1] * 1812433253u + 1u;
}

// One xorshift step over 128 bits. The oldest word is mixed into t and dropped, the others move
// down by one, and the new last word is the result. Right after ResetRandom, s[0] is 1 and t is 1
// ^ 2048 = 2049.
uint32_t Cloth::NextRandom()
{
    uint32_t* s = ClothUnit::g_RandomState;
    const uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    // s[3] still holds its old value here, because the shifting above copied it to s[2] without
    // clearing it.
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3];
}

namespace ClothUnit
{
// Seeds the generator during static initialization, so it works before the first level load. The
// comma expression exists to give the call a value to initialize with.
const bool g_RandomReset = (Cloth::ResetRandom(), true);
} // namespace ClothUnit

// Bending and damping start at 0, which later keeps their kit flags off instead of passing a zero
// coefficient.
void Cloth::SetDefaultValues()
{
    Behaviour::SetDefaultValues();
    m_BendingStiffness = 0.0f;
    m_StretchingStiffness = 1.0f;
    m_Damping = 0.0f;
    m_Thickness = 0.2f;
    m_UseGravity = true;
    m_SelfCollision = false;
    m_ExternalAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
    m_RandomAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
}

void Cloth::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // The kit takes these as they are: a value the setters would refuse reaches its solver
    // only from a damaged record.
    const StoredValueCheck check(*this);
    // The fallbacks repeat SetDefaultValues. The ranges are those of the setters: stretching must
    // be above 0, while bending and damping may be 0.
    check.Within(m_BendingStiffness, 0.0f, 1.0f, "m_BendingStiffness", 0.0f);
    check.AboveAtMost(m_StretchingStiffness, 0.0f, 1.0f, "m_StretchingStiffness", 1.0f);
    check.Within(m_Damping, 0.0f, 1.0f, "m_Damping", 0.0f);
    check.Above(m_Thickness, 0.0f, "m_Thickness", 0.2f);
    check.FiniteVector(m_ExternalAcceleration, "m_ExternalAcceleration", Vector3f(0.0f, 0.0f, 0.0f));
    check.FiniteVector(m_RandomAcceleration, "m_RandomAcceleration", Vector3f(0.0f, 0.0f, 0.0f));
}

// Changes the given bits and keeps the rest. It does nothing without a kit cloth, so callers such
// as SetUseGravity need no test of their own.
void Cloth::SetKitFlag(uint32_t flag, bool on)
{
    if (m_KitCloth == nullptr)
        return;
    const uint32_t flags = m_KitCloth->GetFlags();
    m_KitCloth->SetFlags(on ? (flags | flag) : (flags & ~flag));
}

// The shape shared by the setters: the member and the wake request change if the value differs,
// but the kit gets the value regardless. ApplyClothParameters depends on this, as it passes each
// member to its own setter and would otherwise change nothing.
void Cloth::SetThickness(float value)
{
    value = ClothUnit::AboveZero(value, GetInstanceID());
    if (value != m_Thickness)
    {
        m_Thickness = value;
        // Waking waits for the next FixedUpdate, which combines several changes into one wake-up
        // and skips it while the cloth sleeps on request.
        m_WakePending = true;
    }
    if (m_KitCloth != nullptr)
    {
        m_KitCloth->SetThickness(value);
        // Self-collision has no thickness setting of its own and follows the main one, as in
        // FillClothDesc.
        m_KitCloth->SetSelfCollisionThickness(value);
    }
}

void Cloth::SetBendingStiffness(float value)
{
    value = ClothUnit::ZeroToOne(value, GetInstanceID());
    if (value != m_BendingStiffness)
    {
        m_BendingStiffness = value;
        m_WakePending = true;
    }
    if (m_KitCloth != nullptr)
    {
        // A stiffness of 0 is not sent; clearing the flag turns bending off, and the kit keeps its
        // former coefficient until a positive one comes.
        if (value > 0.0f)
            m_KitCloth->SetBendingStiffness(value);
        SetKitFlag(physicskit::kKitClothBending, value > 0.0f);
    }
}

// There is no flag to turn stretching off, so the value goes to the kit unconditionally.
void Cloth::SetStretchingStiffness(float value)
{
    value = ClothUnit::AboveZeroToOne(value, GetInstanceID());
    if (value != m_StretchingStiffness)
    {
        m_StretchingStiffness = value;
        m_WakePending = true;
    }
    if (m_KitCloth != nullptr)
        m_KitCloth->SetStretchingStiffness(value);
}

void Cloth::SetDamping(float value)
{
    value = ClothUnit::ZeroToOne(value, GetInstanceID());
    if (value != m_Damping)
    {
        m_Damping = value;
        m_WakePending = true;
    }
    if (m_KitCloth != nullptr)
    {
        // Follows the rule for bending: a positive coefficient is sent, while 0 just clears the
        // flag.
        if (value > 0.0f)
            m_KitCloth->SetDampingCoefficient(value);
        SetKitFlag(physicskit::kKitClothDamping, value > 0.0f);
    }
}

void Cloth::SetUseGravity(bool value)
{
    if (value != m_UseGravity)
    {
        m_UseGravity = value;
        m_WakePending = true;
    }
    SetKitFlag(physicskit::kKitClothGravity, value);
}

void Cloth::SetSelfCollision(bool value)
{
    if (value != m_SelfCollision)
    {
        m_SelfCollision = value;
        m_WakePending = true;
    }
    SetKitFlag(physicskit::kKitClothSelfCollision, value);
}

// Pushes every stored setting of this class into an existing kit cloth by way of the setters. The
// members are equal to the arguments unless a setter corrects the value, so no wake request
// results from it.
void Cloth::ApplyClothParameters()
{
    SetThickness(m_Thickness);
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    SetDamping(m_Damping);
    SetUseGravity(m_UseGravity);
    SetSelfCollision(m_SelfCollision);
}

// Brings the kit cloth in line with the object's state. On an active object an existing cloth is
// woken and a missing one is created; on an inactive object the cloth is destroyed.
void Cloth::OnAfterLoad(int mode)
{
    if (m_KitCloth != nullptr)
        ApplyClothParameters();
    Behaviour::OnAfterLoad(mode);
    GameObject* owner = GetGameObject();
    if (owner != nullptr && owner->IsActive())
    {
        if (m_KitCloth != nullptr)
            m_WakePending = true;
        else
            CreateCloth();
    }
    else
        DestroyCloth();
    // Comes last so that a cloth created just above is also put to sleep if the component is
    // disabled or paused. Without a kit cloth Sleep returns at once.
    if (!GetEnabled() || m_PauseCount > 0)
        Sleep();
}

// The kit cloth does not survive deactivation; an active object gets a new one built from the
// mesh, so the shape it had is lost.
void Cloth::Deactivate(int operation)
{
    Behaviour::Deactivate(operation);
    DestroyCloth();
}

void Cloth::DestroyCloth()
{
    // The release comes before the counts are cleared, as the kit cloth was given the addresses of
    // m_KitVertexCount and m_KitIndexCount.
    if (m_KitCloth != nullptr && m_KitScene != nullptr)
        m_KitScene->ReleaseCloth(m_KitCloth);
    m_KitCloth = nullptr;
    m_KitScene = nullptr;
    // The request belonged to the kit cloth that is gone: a new one starts awake.
    m_AsleepOnRequest = false;
    // The buffers keep their contents, but with all counts at 0 nothing in them is taken for
    // simulated or drawn. SetupMeshData also reads m_KitVertexCount as a minimum capacity, so an
    // old count must not linger.
    m_SimulatedVertexCount = m_KitVertexCount = m_RenderVertexCount = 0;
    m_SimulatedIndexCount = m_KitIndexCount = m_RenderIndexCount = 0;
    m_KitParentIndexCount = 0;
}

void Cloth::SleepOrWake()
{
    if (m_KitCloth == nullptr)
        return;
    // The rule for being awake: the component is enabled and no pause is outstanding.
    if (!GetEnabled() || m_PauseCount > 0)
        Sleep();
    else
        Wake();
}

void Cloth::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    // The base class stores the new state first, because SleepOrWake reads it through GetEnabled.
    Behaviour::SetEnabled(enabled);
    SleepOrWake();
}

// Pauses are counted, so they can nest: after two pauses one resume leaves the count at 1 and the
// cloth asleep, and the second resume wakes it. Each pause needs its matching resume.
void Cloth::ChangePauseCount(bool pause)
{
    m_PauseCount += pause ? 1 : -1;
    SleepOrWake();
}

// m_AsleepOnRequest marks a sleep that was asked for here. A cloth the kit has already put to rest
// by itself is left alone and not marked.
void Cloth::Sleep()
{
    if (m_KitCloth == nullptr || m_KitCloth->IsSleeping())
        return;
    m_AsleepOnRequest = true;
    m_KitCloth->PutToSleep();
}

void Cloth::Wake()
{
    // A cloth that came to rest by itself is not disturbed; just a sleep requested through Sleep
    // is ended here.
    if (!m_AsleepOnRequest)
        return;
    m_AsleepOnRequest = false;
    if (m_KitCloth != nullptr)
        m_KitCloth->WakeUp(ClothUnit::kClothWakeCounter);
}

// Adds to each component of the external acceleration a random amount between minus and plus the
// random bound. Three numbers are drawn per call even if the bounds are 0, so the shared sequence
// advances equally for each cloth.
void Cloth::RandomizedAcceleration(float out[3])
{
    const float bound[3] = {m_RandomAcceleration.x, m_RandomAcceleration.y, m_RandomAcceleration.z};
    const float base[3] = {m_ExternalAcceleration.x, m_ExternalAcceleration.y, m_ExternalAcceleration.z};
    for (int k = 0; k < 3; ++k)
    {
        // Keeps 23 bits and multiplies by 2 to the power -23, which gives u from 0 up to but not
        // including 1. With base 1 and bound 2, u = 0 gives 3, u = 0.5 gives 1 and u = 0.75 gives
        // 0.
        const float u = static_cast<float>(NextRandom() & 0x7FFFFFu) * 1.1920930e-7f;
        out[k] = base[k] + (bound[k] * (1.0f - u) - bound[k] * u);
    }
}

// Draws a new acceleration at each fixed step, so the random part acts as a flutter and not as a
// constant push.
void Cloth::FixedUpdate()
{
    if (m_KitCloth != nullptr)
    {
        float a[3];
        RandomizedAcceleration(a);
        m_KitCloth->SetExternalAcceleration(physicskit::KitVec3{a[0], a[1], a[2]});
        if (m_WakePending && !m_AsleepOnRequest)
            m_KitCloth->WakeUp(ClothUnit::kClothWakeCounter);
    }
    // Cleared even when no wake-up took place: without a kit cloth there is nothing to wake, and a
    // cloth asleep on request must not keep an old wish.
    m_WakePending = false;
}

// Fills the simulation buffers from the mesh and decides whether rendering can read them directly.
// tearMemoryFactor multiplies the room for vertices and indices so that tearing has space to grow.
// worldSpace moves the data into world space, and skinned keeps the map to the source vertices and
// skips the render attributes. Returns false without a mesh or when no simulation mesh can be
// extracted from it.
bool Cloth::SetupMeshData(bool worldSpace, bool skinned, int tearMemoryFactor)
{
    Mesh* mesh = PPtr<Mesh>(m_Mesh).Get();
    if (mesh == nullptr)
        return false;
    std::vector<int> remap;
    // remap names for each source vertex the simulated vertex it was merged into. The comparison
    // and the unsplit copies below rely on the first n source vertices being the ones kept, under
    // their own index.
    if (!ExtractCollisionMeshData(*mesh, m_SimPositions, m_SimIndices, remap))
        return false;
    const uint32_t n = static_cast<uint32_t>(m_SimPositions.size());
    const uint32_t indexCount = static_cast<uint32_t>(m_SimIndices.size());
    const uint32_t sourceCount = static_cast<uint32_t>(mesh->GetVertexCount());
    m_SimulatedVertexCount = n;
    m_SimulatedIndexCount = indexCount;
    m_Remap.assign(remap.begin(), remap.end());

    const VertexData& data = mesh->GetVertexData();
    const bool hasUV0 = data.HasChannel(kVertexChannelTexCoord0);
    const bool hasUV1 = data.HasChannel(kVertexChannelTexCoord1);
    const bool hasColor = data.HasChannel(kVertexChannelColor);
    const bool hasNormals = data.HasChannel(kVertexChannelNormal);
    const bool hasTangents = data.HasChannel(kVertexChannelTangent);
    std::vector<Vector2f> uv0(hasUV0 ? sourceCount : 0), uv1(hasUV1 ? sourceCount : 0);
    std::vector<ColorRGBA32> colors(hasColor ? sourceCount : 0);
    if (hasUV0)
        mesh->GetUV(0, uv0.data());
    if (hasUV1)
        mesh->GetUV(1, uv1.data());
    if (hasColor)
        mesh->GetColors32(colors.data());

    // Split means that merged vertices must be drawn apart, because they differ in texture
    // coordinates or colour. A skinned cloth counts as split from the start, since its results go
    // back to every source vertex.
    bool split = skinned;
    if (!skinned)
    {
        // Just the vertices beyond the first n can be duplicates. With 8 source and 6 simulated
        // vertices, 6 and 7 are compared with the ones they were merged into, and the first
        // difference ends the search.
        for (uint32_t i = n; i < sourceCount && !split; ++i)
        {
            const uint32_t j = m_Remap[i];
            if (hasUV0 && (uv0[i].x != uv0[j].x || uv0[i].y != uv0[j].y))
                split = true;
            else if (hasUV1 && (uv1[i].x != uv1[j].x || uv1[i].y != uv1[j].y))
                split = true;
            else if (hasColor && std::memcmp(&colors[i], &colors[j], sizeof(ColorRGBA32)) != 0)
                split = true;
        }
        // The duplicates carried nothing of their own, so the simulated vertices can be drawn as
        // they are. An empty m_Remap is how UpdateRenderData recognizes this case.
        if (!split)
            m_Remap.clear();
    }

    const uint32_t factor = static_cast<uint32_t>(std::max(1, tearMemoryFactor));
    // The buffers are sized for the largest count the kit may reach, because it keeps their
    // addresses. With n = 100 and a factor of 2 there is room for 200 vertices.
    const uint32_t capacity = std::max({n, m_KitVertexCount, factor * n});
    m_SimPositions.resize(capacity);
    m_SimNormals.assign(capacity, Vector3f(0.0f, 0.0f, 0.0f));
    m_SimIndices.resize(std::max(indexCount, factor * indexCount), 0);
    // Parents matter for vertices added by tearing. An empty array tells FillClothDesc to leave
    // them out of the descriptor.
    if (factor >= 2)
        m_ParentIndices.assign(capacity, 0);
    else
        m_ParentIndices.clear();

    uint32_t renderCapacity = capacity;
    // A skinned cloth has no render arrays either; its results are written into the renderer's
    // vertex buffers instead.
    if (!split || skinned)
    {
        m_RenderPositions.clear();
        m_RenderNormals.clear();
        m_RenderIndices.clear();
        // The read pointers refer to the vectors and not to their storage, so resizing a vector
        // does not invalidate them.
        m_ReadPositions = &m_SimPositions;
        m_ReadNormals = &m_SimNormals;
        m_ReadIndices = &m_SimIndices;
        m_RenderVertexCount = n;
        m_RenderIndexCount = indexCount;
    }
    else
    {
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        m_RenderIndices.assign(triangles.begin(), triangles.end());
        m_RenderIndexCount = static_cast<uint32_t>(m_RenderIndices.size());
        // Torn indices are appended behind the mesh's own, so the room added is that of the
        // simulation's spare indices and m_RenderIndexCount stays at the real count.
        m_RenderIndices.resize(m_RenderIndices.size() + indexCount * (factor - 1), 0);
        // All source vertices plus the spare simulated ones: 120 source and 100 simulated vertices
        // with a factor of 2 make 220.
        renderCapacity = sourceCount + (factor - 1) * n;
        m_RenderPositions.assign(renderCapacity, Vector3f(0.0f, 0.0f, 0.0f));
        m_RenderNormals.assign(renderCapacity, Vector3f(0.0f, 0.0f, 0.0f));
        m_RenderVertexCount = sourceCount;
        m_ReadPositions = &m_RenderPositions;
        m_ReadNormals = &m_RenderNormals;
        m_ReadIndices = &m_RenderIndices;
    }

    if (hasNormals)
    {
        std::vector<Vector3f> normals(sourceCount);
        StrideIterator<Vector3f> it = data.GetChannelIterator<Vector3f>(kVertexChannelNormal);
        for (uint32_t i = 0; i < sourceCount; ++i)
            normals[i] = it[i];
        // When split, several source normals can land on the same simulated vertex and the last
        // one stays; they are not averaged. Unsplit, the first n normals belong directly to the n
        // simulated vertices.
        if (split)
            for (uint32_t i = 0; i < sourceCount; ++i)
                m_SimNormals[m_Remap[i]] = normals[i];
        else
            for (uint32_t i = 0; i < n; ++i)
                m_SimNormals[i] = normals[i];
    }
    else
        WarningStringObject("Cloth simulation requires normals!", GetInstanceID());

    // Emptied first, so a channel the present mesh lacks does not keep data from an earlier one.
    m_UV0.clear();
    m_UV1.clear();
    m_Colors.clear();
    m_Tangents.clear();
    if (!skinned)
    {
        // The number of vertices drawn at the start: n when unsplit, the source count when split.
        // The resize up to renderCapacity below reserves slots that UpdateRenderData fills as
        // vertices are torn.
        const uint32_t used = m_RenderVertexCount;
        if (hasUV0)
        {
            m_UV0.assign(uv0.begin(), uv0.begin() + used);
            m_UV0.resize(renderCapacity);
        }
        if (hasUV1)
        {
            m_UV1.assign(uv1.begin(), uv1.begin() + used);
            m_UV1.resize(renderCapacity);
        }
        if (hasColor)
        {
            m_Colors.assign(colors.begin(), colors.begin() + used);
            m_Colors.resize(renderCapacity);
        }
        if (hasTangents)
        {
            StrideIterator<Vector4f> it = data.GetChannelIterator<Vector4f>(kVertexChannelTangent);
            m_Tangents.resize(renderCapacity);
            for (uint32_t i = 0; i < used; ++i)
                m_Tangents[i] = it[i];
        }
    }

    if (worldSpace)
    {
        Transform* transform = ClothUnit::ClothTransformOf(*this);
        if (transform != nullptr)
        {
            const Matrix4x4f matrix = transform->GetLocalToWorldMatrix();
            // Normals and tangents are turned by the rotation alone, while the points go through
            // the full matrix with position and scale. Scale therefore does not alter the length
            // of a normal.
            const Quaternionf rotation = transform->GetRotation();
            // Transforms in place, and just the first n points; the spare capacity behind them
            // holds nothing yet.
            TransformPoints3x4(matrix, m_SimPositions.data(), m_SimPositions.data(), static_cast<int>(n));
            if (hasNormals)
                for (uint32_t i = 0; i < n; ++i)
                    m_SimNormals[i] = ClothUnit::ClothRotate(rotation, m_SimNormals[i]);
            for (Vector4f& t : m_Tangents)
            {
                Vector3f v = ClothUnit::ClothRotate(rotation, Vector3f(t.x, t.y, t.z));
                const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                // The loop also visits spare tangents, which are zero; the length test keeps them
                // zero instead of dividing by 0. The fourth component is carried over unchanged.
                v = len > 0.00001f ? Vector3f(v.x / len, v.y / len, v.z / len) : Vector3f(0.0f, 0.0f, 0.0f);
                t = Vector4f{v.x, v.y, v.z, t.w};
            }
        }
        m_KitVertexCount = n;
    }
    return true;
}

// Cooks the simulated mesh into a byte stream and builds the kit mesh from it. If either step
// fails, an error is logged and the result is null.
std::shared_ptr<physicskit::KitClothMesh> Cloth::CookClothMesh(bool tearable)
{
    physicskit::KitClothMeshDesc desc;
    // The counts come from the members and not from the vectors' sizes, as the vectors contain
    // spare room for tearing.
    desc.numVertices = m_SimulatedVertexCount;
    desc.numTriangles = m_SimulatedIndexCount / 3;
    // Three tightly packed floats per point, and three 16-bit indices per triangle, which is why
    // the flag for 16-bit indices is set below.
    desc.pointStride = 12;
    desc.triangleStride = 6;
    desc.points = m_SimPositions.data();
    desc.triangles = m_SimIndices.data();
    desc.flags = physicskit::kKitClothMesh16BitIndices | (tearable ? physicskit::kKitClothMeshTearable : 0u);
    std::vector<uint8_t> stream;
    std::shared_ptr<physicskit::KitClothMesh> mesh;
    if (physicskit::CookClothMesh(desc, stream))
        mesh = physicskit::KitClothMesh::Create(stream.data(), stream.size());
    if (!mesh)
        ErrorStringObject("Failed cooking cloth", GetInstanceID());
    return mesh;
}

// Describes the buffers, the mesh and the settings shared by both kinds of cloth; the caller adds
// its own fields afterwards. The descriptor points into this object, so the object and its buffers
// have to outlast the kit cloth. Returns false if cooking gave no mesh, with the rest still filled
// in.
bool Cloth::FillClothDesc(physicskit::KitClothDesc& desc, bool tearable)
{
    physicskit::KitClothMeshData& data = desc.meshData;
    // Relies on Vector3f and KitVec3 having the same layout of three floats.
    data.positions = reinterpret_cast<physicskit::KitVec3*>(m_SimPositions.data());
    data.normals = m_SimNormals.empty() ? nullptr : reinterpret_cast<physicskit::KitVec3*>(m_SimNormals.data());
    data.maxVertices = static_cast<uint32_t>(m_SimPositions.size());
    // The kit is given the address of the member, so growth by tearing shows up in
    // m_KitVertexCount. UpdateRenderData notices it by comparing with m_SimulatedVertexCount.
    data.numVertices = &m_KitVertexCount;
    data.indices = m_SimIndices.data();
    data.maxIndices = static_cast<uint32_t>(m_SimIndices.size());
    data.numIndices = &m_KitIndexCount;
    if (!m_ParentIndices.empty())
    {
        data.parentIndices = m_ParentIndices.data();
        data.maxParentIndices = static_cast<uint32_t>(m_ParentIndices.size());
        data.numParentIndices = &m_KitParentIndexCount;
    }
    GameObject* owner = GetGameObject();
    // The layer of the game object serves as the collision group, with 0 when there is no owner.
    desc.collisionGroup = owner != nullptr ? static_cast<int>(owner->GetLayer()) : 0;
    desc.mesh = CookClothMesh(tearable);
    desc.bendingStiffness = m_BendingStiffness;
    desc.stretchingStiffness = m_StretchingStiffness;
    desc.dampingCoefficient = m_Damping;
    desc.thickness = m_Thickness;
    desc.selfCollisionThickness = m_Thickness;
    // Stored as a Cloth pointer. Whoever reads the user data back must cast to Cloth first and use
    // dynamic_cast from there, as SimulateClothSceneJob does.
    desc.userData = static_cast<int64_t>(reinterpret_cast<intptr_t>(this));
    // Sets or clears the bit, so these four flags follow the settings whatever the descriptor
    // started with; its other bits are kept.
    auto flag = [&desc](uint32_t bit, bool on) { desc.flags = on ? (desc.flags | bit) : (desc.flags & ~bit); };
    flag(physicskit::kKitClothBending, m_BendingStiffness > 0.0f);
    flag(physicskit::kKitClothDamping, m_Damping > 0.0f);
    flag(physicskit::kKitClothGravity, m_UseGravity);
    flag(physicskit::kKitClothSelfCollision, m_SelfCollision);
    return desc.mesh != nullptr;
}

// Carries the kit's results over to what is drawn. Vertices and indices that appeared since the
// last call are appended first, then the simulated positions and normals are copied to each render
// vertex.
void Cloth::UpdateRenderData()
{
    const uint32_t s = m_SimulatedVertexCount;
    // With 100 known vertices and 103 reported by the kit, the 3 new ones are simulated vertices
    // 100 to 102.
    if (m_KitVertexCount > s)
    {
        const uint32_t n = m_KitVertexCount - s;
        uint32_t slot = s;
        if (!m_Remap.empty())
        {
            // With separate render arrays the new vertices go behind the existing ones: if the map
            // has 120 entries, slots 120 to 122 now refer to simulated vertices 100 to 102.
            slot = static_cast<uint32_t>(m_Remap.size());
            for (uint32_t j = 0; j < n; ++j)
                m_Remap.push_back(static_cast<uint16_t>(s + j));
        }
        for (uint32_t j = 0; j < n; ++j)
        {
            // A missing parent becomes the largest unsigned number, which fails the range test
            // below in the same way as a bad parent.
            const uint32_t parent = s + j < m_ParentIndices.size() ? m_ParentIndices[s + j] : 0xFFFFFFFFu;
            const uint32_t target = slot + j;
            // A parent the kit reports must be an existing vertex; otherwise the new vertex's
            // render attributes are left as they are.
            if (parent >= s + j)
            {
                // The flag limits the message to one per cloth, as this code can run every frame.
                if (!m_ReportedBadParent)
                    ErrorStringObject("Cloth: a torn vertex reported a parent outside the cloth's vertices",
                                      GetInstanceID());
                m_ReportedBadParent = true;
                continue;
            }
            // A torn vertex inherits texture coordinates, colour and tangent from its parent. The
            // lambda is generic because the buffers differ in type; a channel the mesh lacks is
            // empty and is skipped.
            auto copy = [&](auto& buffer) {
                if (!buffer.empty() && target < buffer.size() && parent < buffer.size())
                    buffer[target] = buffer[parent];
            };
            copy(m_UV0);
            copy(m_UV1);
            copy(m_Colors);
            copy(m_Tangents);
        }
        // The known count catches up with the kit's, so the same vertices are not appended again
        // at the next call.
        m_SimulatedVertexCount = m_KitVertexCount;
        m_RenderVertexCount += n;
    }
    // Rendering reads the simulation buffers directly here, so no vertex needs copying and
    // following the index count is enough.
    if (m_Remap.empty())
    {
        if (m_KitIndexCount > m_SimulatedIndexCount)
            m_SimulatedIndexCount = m_RenderIndexCount = m_KitIndexCount;
        return;
    }
    // The map covers the vertices in use, while the render arrays also have spare room; the
    // smallest size keeps the copy inside all three.
    const size_t count = std::min({m_Remap.size(), m_RenderPositions.size(), m_RenderNormals.size()});
    for (size_t i = 0; i < count; ++i)
    {
        const uint16_t from = m_Remap[i];
        if (from >= m_SimPositions.size())
            continue;
        // Vertices merged for the simulation get the same position again: if source vertices 2 and
        // 7 both map to 2, both receive simulated position 2, and no gap opens between them.
        m_RenderPositions[i] = m_SimPositions[from];
        m_RenderNormals[i] = m_SimNormals[from];
    }
    if (m_KitIndexCount > m_SimulatedIndexCount)
    {
        const uint32_t added = m_KitIndexCount - m_SimulatedIndexCount;
        for (uint32_t k = 0; k < added && m_RenderIndexCount + k < m_RenderIndices.size(); ++k)
            m_RenderIndices[m_RenderIndexCount + k] = m_SimIndices[m_SimulatedIndexCount + k];
        // Limited to the room reserved by SetupMeshData, in step with the loop above, so the count
        // does not run past the indices that exist.
        m_RenderIndexCount =
            std::min<uint32_t>(m_RenderIndexCount + added, static_cast<uint32_t>(m_RenderIndices.size()));
        m_SimulatedIndexCount = m_KitIndexCount;
    }
}

// ---------------------------------------------------------------------------------------------
// InteractiveCloth

InteractiveCloth::~InteractiveCloth() { RemoveFromManager(); }

// A tear factor of 0 makes a new cloth untearable, and pressure and collision response start
// switched off.
void InteractiveCloth::SetDefaultValues()
{
    Cloth::SetDefaultValues();
    m_SourceMesh = PPtr<Mesh>();
    m_Friction = 0.5f;
    m_Density = 1.0f;
    m_Pressure = 0.0f;
    m_CollisionResponse = 0.0f;
    m_AttachmentTearFactor = 0.5f;
    m_AttachmentResponse = 0.2f;
    m_TearFactor = 0.0f;
    m_AttachedColliders.clear();
}

void InteractiveCloth::CheckConsistency()
{
    Cloth::CheckConsistency();
    const StoredValueCheck check(*this);
    // The fallbacks repeat SetDefaultValues, and the ranges follow the setters: density must be
    // above 0, while the other factors may be 0.
    check.Within(m_Friction, 0.0f, 1.0f, "m_Friction", 0.5f);
    check.Above(m_Density, 0.0f, "m_Density", 1.0f);
    check.AtLeast(m_Pressure, 0.0f, "m_Pressure", 0.0f);
    check.AtLeast(m_CollisionResponse, 0.0f, "m_CollisionResponse", 0.0f);
    check.AtLeast(m_AttachmentTearFactor, 0.0f, "m_AttachmentTearFactor", 0.5f);
    check.Within(m_AttachmentResponse, 0.0f, 1.0f, "m_AttachmentResponse", 0.2f);
    check.AtLeast(m_TearFactor, 0.0f, "m_TearFactor", 0.0f);
}

void InteractiveCloth::AddToManager()
{
    // m_InManager makes adding and removing repeatable: a second call does nothing, and the node
    // is not entered twice. The destructor relies on this when it removes unconditionally.
    if (m_InManager)
        return;
    GetFixedBehaviourManager().AddBehaviour(GetFixedUpdateNode(), -1);
    m_InManager = true;
}

void InteractiveCloth::RemoveFromManager()
{
    if (!m_InManager)
        return;
    GetFixedBehaviourManager().RemoveBehaviour(GetFixedUpdateNode());
    m_InManager = false;
}

void InteractiveCloth::SetFriction(float value)
{
    value = ClothUnit::ZeroToOne(value, GetInstanceID());
    if (value != m_Friction)
    {
        m_Friction = value;
        m_WakePending = true;
    }
    if (m_KitCloth != nullptr)
        m_KitCloth->SetFriction(value);
}

void InteractiveCloth::SetDensity(float value)
{
    value = ClothUnit::AboveZero(value, GetInstanceID());
    if (value != m_Density)
    {
        m_Density = value;
        m_WakePending = true;
    }
    // Density is not altered on a living kit cloth; a difference means building a new one, which
    // starts again from the mesh. The kit's own value is compared, so passing the stored density
    // again after loading does not cause a rebuild.
    if (m_KitCloth != nullptr && m_KitCloth->GetDensity() != m_Density)
        CreateCloth();
}

void InteractiveCloth::SetPressure(float value)
{
    value = ClothUnit::AtLeastZero(value, GetInstanceID());
    if (value != m_Pressure)
    {
        m_Pressure = value;
        m_WakePending = true;
    }
    if (m_KitCloth == nullptr)
        return;
    // A torn cloth no longer encloses a volume, so it gets no pressure, whatever the setting says.
    // The value is still stored, and CreateCloth uses it for a new, untorn cloth.
    if (value > 0.0f && !m_Torn)
    {
        m_KitCloth->SetPressure(value);
        SetKitFlag(physicskit::kKitClothPressure, true);
    }
    else
        SetKitFlag(physicskit::kKitClothPressure, false);
}

void InteractiveCloth::SetCollisionResponse(float value)
{
    value = ClothUnit::AtLeastZero(value, GetInstanceID());
    if (value != m_CollisionResponse)
    {
        m_CollisionResponse = value;
        m_WakePending = true;
    }
    if (m_KitCloth == nullptr)
        return;
    // A response of 0 switches two-way interaction off through the flag, and the coefficient is
    // not sent.
    if (value > 0.0f)
        m_KitCloth->SetCollisionResponseCoefficient(value);
    SetKitFlag(physicskit::kKitClothTwoWay, value > 0.0f);
}

void InteractiveCloth::SetTearFactor(float value)
{
    value = ClothUnit::AtLeastZero(value, GetInstanceID());
    if (value != m_TearFactor)
    {
        m_TearFactor = value;
        m_WakePending = true;
    }
    if (m_KitCloth == nullptr)
        return;
    // Going between 0 and a positive factor needs a new cloth, because room for torn vertices and
    // the tearable flag are settled at creation. Between two positive factors the value is merely
    // updated.
    if ((value > 0.0f) != ((m_KitCloth->GetFlags() & physicskit::kKitClothTearable) != 0))
        CreateCloth();
    else if (value > 0.0f)
        m_KitCloth->SetTearFactor(value + 1.0f);
}

void InteractiveCloth::SetAttachmentTearFactor(float value)
{
    value = ClothUnit::AtLeastZero(value, GetInstanceID());
    if (value != m_AttachmentTearFactor)
    {
        m_AttachmentTearFactor = value;
        m_WakePending = true;
    }
    // The kit's factor is the stored one plus 1, as at creation: 0.5 is passed as 1.5.
    if (m_KitCloth != nullptr && value > 0.0f)
        m_KitCloth->SetAttachmentTearFactor(value + 1.0f);
}

void InteractiveCloth::SetAttachmentResponse(float value)
{
    value = ClothUnit::ZeroToOne(value, GetInstanceID());
    if (value != m_AttachmentResponse)
    {
        m_AttachmentResponse = value;
        m_WakePending = true;
    }
    if (m_KitCloth != nullptr)
        m_KitCloth->SetAttachmentResponseCoefficient(value);
}

// The old cloth is destroyed first, so whenever a later step gives up, the component is left
// without a kit cloth. Attachments are made at the end, since they need the finished cloth.
void InteractiveCloth::CreateCloth()
{
    DestroyCloth();
    m_Mesh = m_SourceMesh.GetInstanceID();
    // Remembered before the mesh is looked up, so that OnAfterLoad can tell whether the source
    // mesh was exchanged since.
    m_BuiltFromMesh = m_Mesh;
    if (PPtr<Mesh>(m_Mesh).Get() == nullptr)
        return;
    m_Torn = false;
    // An interactive cloth is simulated in world space. Twice the room is reserved if it can tear,
    // and none to spare otherwise.
    if (!SetupMeshData(true, false, m_TearFactor > 0.0f ? 2 : 1))
        return;
    physicskit::PhysicsKitScene* world = GetPhysicsKitScene();
    physicskit::KitClothScene* scene = GetMainClothScene();
    if (world == nullptr || scene == nullptr)
        return;
    physicskit::KitClothDesc desc;
    // The mesh is cooked as tearable whatever the tear factor is; whether the cloth can tear is
    // decided by the flag set below.
    FillClothDesc(desc, true);
    desc.density = m_Density;
    desc.pressure = m_Pressure;
    desc.friction = m_Friction;
    if (m_TearFactor > 0.0f)
        desc.tearFactor = m_TearFactor + 1.0f;
    desc.collisionResponseCoefficient = m_CollisionResponse;
    desc.attachmentTearFactor = m_AttachmentTearFactor + 1.0f;
    desc.attachmentResponseCoefficient = m_AttachmentResponse;
    if (m_Pressure > 0.0f)
        desc.flags |= physicskit::kKitClothPressure;
    if (m_CollisionResponse > 0.0f)
        desc.flags |= physicskit::kKitClothTwoWay;
    if (m_TearFactor > 0.0f)
        desc.flags |= physicskit::kKitClothTearable;
    // The kit reports why it refuses; the cooked mesh goes with the descriptor.
    m_KitCloth = scene->CreateCloth(desc);
    if (m_KitCloth == nullptr)
        return;
    // Set together with a valid kit cloth, so DestroyCloth releases it in the scene that made it.
    m_KitScene = scene;
    for (const ClothAttachment& attachment : m_AttachedColliders)
        AttachToCollider(attachment.m_Collider.Get(), attachment.m_Tearable, attachment.m_TwoWayInteraction);
}

// Ignored without a collider, a kit cloth or a shape. The list m_AttachedColliders is not changed
// here; CreateCloth walks that list and calls this for each entry.
void InteractiveCloth::AttachToCollider(Collider* collider, bool tearable, bool twoWay)
{
    if (collider == nullptr || m_KitCloth == nullptr)
        return;
    const int32_t shape = collider->GetShapeHandle();
    physicskit::PhysicsKitScene* world = GetPhysicsKitScene();
    if (shape < 0 || world == nullptr)
        return;
    m_KitCloth->AttachToShape(*world, shape,
                              (twoWay ? physicskit::kKitClothAttachTwoWay : 0u) |
                                  (tearable ? physicskit::kKitClothAttachTearable : 0u));
    // The request is honoured at the next FixedUpdate, so a resting cloth reacts to its new
    // attachment.
    m_WakePending = true;
}

void InteractiveCloth::OnAfterLoad(int mode)
{
    if (m_KitCloth != nullptr)
    {
        // A different source mesh means a new cloth. The setters after it tolerate the case where
        // none could be built.
        if (m_SourceMesh.GetInstanceID() != m_BuiltFromMesh)
            CreateCloth();
        SetFriction(m_Friction);
        SetPressure(m_Pressure);
        SetCollisionResponse(m_CollisionResponse);
        SetAttachmentTearFactor(m_AttachmentTearFactor);
        SetAttachmentResponse(m_AttachmentResponse);
        // Tear factor and density come last because each may build the cloth anew, and CreateCloth
        // reads all settings from the members.
        SetTearFactor(m_TearFactor);
        SetDensity(m_Density);
    }
    Cloth::OnAfterLoad(mode);
}

// More kit vertices than known ones means the cloth has torn since the counts last matched. m_Torn
// then stays set until CreateCloth, which keeps SetPressure from turning the pressure on again.
void InteractiveCloth::CheckTear()
{
    if (m_KitCloth != nullptr && m_KitVertexCount > m_SimulatedVertexCount)
    {
        m_Torn = true;
        SetKitFlag(physicskit::kKitClothPressure, false);
    }
}

void InteractiveCloth::FixedUpdate()
{
    Cloth::FixedUpdate();
    CheckTear();
}

void InteractiveCloth::UpdateRenderData()
{
    // Must run before the base version, which raises m_SimulatedVertexCount to the kit's count and
    // so removes the difference that CheckTear looks for.
    CheckTear();
    Cloth::UpdateRenderData();
}

void InteractiveCloth::Sleep()
{
    Cloth::Sleep();
    // The flags are added even when Cloth::Sleep returned early because the kit cloth was already
    // at rest. The cloth stands still and takes no part in collisions until Wake removes them.
    if (m_KitCloth != nullptr)
        m_KitCloth->SetFlags(m_KitCloth->GetFlags() | physicskit::kKitClothStatic |
                             physicskit::kKitClothDisableCollision);
}

void InteractiveCloth::Wake()
{
    Cloth::Wake();
    // Removed whether or not Cloth::Wake had a requested sleep to end, so an awake cloth is not
    // left static.
    if (m_KitCloth != nullptr)
        m_KitCloth->SetFlags(m_KitCloth->GetFlags() &
                             ~(physicskit::kKitClothStatic | physicskit::kKitClothDisableCollision));
}

// ---------------------------------------------------------------------------------------------
// SkinnedCloth

SkinnedCloth::~SkinnedCloth()
{
    // The node leaves the late update list first, then the kit cloth is released, and finally the
    // renderer is told to forget this object.
    RemoveFromManager();
    Cloth::DestroyCloth();
    Unhook();
}

// A cloth follows one renderer at a time: hooking another one first detaches the old. Hooking the
// same one again merely repeats the assignment.
void SkinnedCloth::Hook(SkinnedMeshRenderer& renderer)
{
    if (renderer.GetInstanceID() != m_HookedRenderer)
        Unhook();
    renderer.SetClothFollower(this);
    m_HookedRenderer = renderer.GetInstanceID();
}

void SkinnedCloth::Unhook()
{
    // By instance ID: while a game object goes, its renderer may be gone before its cloth.
    auto* renderer = dynamic_cast<SkinnedMeshRenderer*>(FindObjectByInstanceId(m_HookedRenderer));
    // The renderer may meanwhile have been given another cloth; that link is left alone.
    if (renderer != nullptr && renderer->GetClothFollower() == this)
        renderer->SetClothFollower(nullptr);
    m_HookedRenderer = 0;
}

void SkinnedCloth::SetDefaultValues()
{
    Cloth::SetDefaultValues();
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1.0f;
}

void SkinnedCloth::CheckConsistency()
{
    Cloth::CheckConsistency();
    const StoredValueCheck check(*this);
    check.Finite(m_WorldVelocityScale, "m_WorldVelocityScale", 0.5f);
    check.Finite(m_WorldAccelerationScale, "m_WorldAccelerationScale", 1.0f);
    // The kit reads the whole list as its constraints: each damaged record is told and gets
    // the values a new record gets.
    for (size_t i = 0; i < m_Coefficients.size(); ++i)
    {
        ClothConstrainCoefficients& c = m_Coefficients[i];
        // One bad number is enough to replace all four values of the record, while records with
        // finite values are left untouched.
        if (std::isfinite(c.maxDistance) && std::isfinite(c.maxDistanceBias) &&
            std::isfinite(c.collisionSphereRadius) && std::isfinite(c.collisionSphereDistance))
            continue;
        check.Report(FormatString("m_Coefficients[%zu]", i).c_str(),
                     FormatString("(%g, %g, %g, %g)", c.maxDistance, c.maxDistanceBias, c.collisionSphereRadius,
                                  c.collisionSphereDistance),
                     "hold finite numbers", "(0.05, 0, 0.5, 0) is used instead");
        c = ClothConstrainCoefficients();
    }
}

// Runs with the late behaviours, once per frame, whereas an interactive cloth belongs to the fixed
// update list.
void SkinnedCloth::AddToManager()
{
    if (m_InManager)
        return;
    GetLateBehaviourManager().AddBehaviour(GetLateUpdateNode(), -1);
    m_InManager = true;
}

void SkinnedCloth::RemoveFromManager()
{
    if (!m_InManager)
        return;
    GetLateBehaviourManager().RemoveBehaviour(GetLateUpdateNode());
    m_InManager = false;
}

// Looked up at each call and not kept, so an exchanged or removed renderer is noticed. The result
// is null without one.
SkinnedMeshRenderer* SkinnedCloth::GetSkinnedRenderer()
{
    GameObject* owner = GetGameObject();
    return owner != nullptr
               ? dynamic_cast<SkinnedMeshRenderer*>(owner->FindComponentDerived(SkinnedMeshRenderer::kClassId))
               : nullptr;
}

// The origin stands in when there is no root bone, which makes the motion computed in LateUpdate
// zero.
Vector3f SkinnedCloth::RootPosition(SkinnedMeshRenderer& renderer)
{
    Transform* root = renderer.GetActualRootBone();
    return root != nullptr ? root->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

void SkinnedCloth::CreateCloth()
{
    DestroyCloth();
    SkinnedMeshRenderer* renderer = GetSkinnedRenderer();
    if (renderer == nullptr || renderer->GetMesh() == nullptr)
        return;
    // Starting from the present position with no motion keeps the first LateUpdate from seeing a
    // jump to here as speed.
    m_PreviousRootPosition = RootPosition(*renderer);
    m_PreviousRootMotion = Vector3f(0.0f, 0.0f, 0.0f);
    Hook(*renderer);
    m_Mesh = renderer->GetMesh()->GetInstanceID();
    // Not in world space, skinned, and with a factor of 1, as this kind of cloth does not tear.
    if (!SetupMeshData(false, true, 1))
        return;
    physicskit::KitClothDesc desc;
    FillClothDesc(desc, false);
    desc.flags |= physicskit::kKitClothDisableCollision;
    physicskit::KitClothScene* scene = GetClothScene();
    m_KitCloth = scene != nullptr ? scene->CreateCloth(desc) : nullptr;
    if (m_KitCloth != nullptr)
        m_KitScene = scene;
    // Called even if no kit cloth was made, because it also brings the coefficient list to one
    // entry per simulated vertex.
    ApplyCoefficients();
    // No vertex buffers have been handed over for the new cloth yet. While m_OutPositions is null,
    // WriteBackSkinnedBuffers does nothing.
    m_OutPositions = m_OutNormals = m_OutTangents = nullptr;
    m_OutStride = 0;
}

void SkinnedCloth::DestroyCloth()
{
    Cloth::DestroyCloth();
    m_OutPositions = m_OutNormals = m_OutTangents = nullptr;
    m_OutStride = 0;
    Unhook();
}

void SkinnedCloth::ApplyCoefficients()
{
    // One record per simulated vertex: missing ones are added with the default values (0.05, 0,
    // 0.5, 0), surplus ones are dropped.
    m_Coefficients.resize(m_SimulatedVertexCount);
    if (m_KitCloth == nullptr)
        return;
    // The list is passed to the kit by reinterpreting its memory, so the two records must at least
    // be of the same size.
    static_assert(sizeof(ClothConstrainCoefficients) == sizeof(physicskit::KitClothConstrainCoefficients));
    // An exact comparison is enough, as LateUpdate stops the blend at the target itself and not
    // near it.
    if (m_BlendScale == 1.0f)
    {
        m_KitCloth->SetConstrainCoefficients(
            reinterpret_cast<const physicskit::KitClothConstrainCoefficients*>(m_Coefficients.data()),
            static_cast<uint32_t>(m_Coefficients.size()));
        return;
    }
    std::vector<physicskit::KitClothConstrainCoefficients> scaled(m_Coefficients.size());
    for (size_t i = 0; i < scaled.size(); ++i)
    {
        const ClothConstrainCoefficients& c = m_Coefficients[i];
        // The blend shrinks the allowed distance from the skin and nothing else: 0.05 becomes
        // 0.025 at a scale of 0.5 and 0 at a scale of 0.
        scaled[i] = {c.maxDistance * m_BlendScale, c.maxDistanceBias, c.collisionSphereRadius,
                     c.collisionSphereDistance};
    }
    m_KitCloth->SetConstrainCoefficients(scaled.data(), static_cast<uint32_t>(scaled.size()));
}

// Takes the freshly skinned vertices as this frame's constraints and remembers where the results
// have to go. The buffers must stay valid until the cloth step has written them back.
void SkinnedCloth::SetSkinnedBuffers(void* positions, void* normals, void* tangents, int stride)
{
    SkinnedMeshRenderer* renderer = GetSkinnedRenderer();
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    // The renderer may have changed its mesh since the cloth was built. An unequal vertex count
    // would make m_Remap refer to the wrong vertices, so the cloth is built anew.
    if (mesh == nullptr || mesh->GetInstanceID() != m_Mesh ||
        static_cast<size_t>(mesh->GetVertexCount()) != m_Remap.size())
        CreateCloth();
    // A stride below 12 bytes has no room for the three floats of a position.
    if (m_KitCloth == nullptr || positions == nullptr || stride < 12)
        return;
    Transform* root = renderer->GetActualRootBone();
    const Quaternionf rootRotation = root != nullptr ? root->GetRotation() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    // Worked out here and kept, so that WriteBackSkinnedBuffers, which runs in a job, needs no
    // access to the transform.
    Conjugate(rootRotation).ToMatrix3x3(m_InverseRootRotation);
    auto* outPositions = static_cast<uint8_t*>(positions);
    auto* outNormals = static_cast<uint8_t*>(normals);
    // Gathers the source vertices into the merged ones. Duplicates write to the same entry and the
    // last one stays.
    for (size_t i = 0; i < m_Remap.size(); ++i)
    {
        const uint16_t to = m_Remap[i];
        if (to >= m_SimPositions.size())
            continue;
        std::memcpy(&m_SimPositions[to], outPositions + i * static_cast<size_t>(stride), sizeof(Vector3f));
        if (outNormals != nullptr)
            std::memcpy(&m_SimNormals[to], outNormals + i * static_cast<size_t>(stride), sizeof(Vector3f));
    }
    // Requested by SetEnabled. The particles are placed on the skin once instead of being pulled
    // there from wherever they stood when the cloth was disabled.
    if (m_Teleport)
    {
        m_Teleport = false;
        m_KitCloth->SetPositions(m_SimPositions.data(), 12, m_SimulatedVertexCount);
    }
    m_KitCloth->SetConstrainPositions(m_SimPositions.data(), 12, m_SimulatedVertexCount);
    if (outNormals != nullptr)
        m_KitCloth->SetConstrainNormals(m_SimNormals.data(), 12, m_SimulatedVertexCount);
    m_OutPositions = outPositions;
    m_OutNormals = outNormals;
    m_OutTangents = static_cast<uint8_t*>(tangents);
    m_OutStride = stride;
}

// Runs after the simulation of the scene: turns the results by the inverse root rotation and
// spreads them over all source vertices in the renderer's buffers.
void SkinnedCloth::WriteBackSkinnedBuffers()
{
    if (m_OutPositions == nullptr)
        return;
    const size_t count = std::min<size_t>(m_SimulatedVertexCount, m_SimPositions.size());
    for (size_t i = 0; i < count; ++i)
    {
        // Turns the buffers in place, once per simulated vertex and before the copy, so that a
        // vertex used by several source vertices is not rotated repeatedly.
        m_SimPositions[i] = m_InverseRootRotation.MultiplyVector3(m_SimPositions[i]);
        m_SimNormals[i] = m_InverseRootRotation.MultiplyVector3(m_SimNormals[i]);
    }
    const size_t stride = static_cast<size_t>(m_OutStride);
    for (size_t i = 0; i < m_Remap.size(); ++i)
    {
        const uint16_t from = m_Remap[i];
        if (from >= m_SimPositions.size())
            continue;
        // A source vertex takes the result of the vertex it was merged into, so duplicates along a
        // seam stay together.
        std::memcpy(m_OutPositions + i * stride, &m_SimPositions[from], sizeof(Vector3f));
        if (m_OutNormals != nullptr)
            std::memcpy(m_OutNormals + i * stride, &m_SimNormals[from], sizeof(Vector3f));
    }
    // The kit does not simulate tangents, so the skinned ones are merely rotated. Twelve bytes are
    // touched; a fourth component behind them keeps its value.
    if (m_OutTangents != nullptr)
        for (size_t i = 0; i < m_Remap.size(); ++i)
        {
            Vector3f t;
            std::memcpy(&t, m_OutTangents + i * stride, sizeof(Vector3f));
            t = m_InverseRootRotation.MultiplyVector3(t);
            std::memcpy(m_OutTangents + i * stride, &t, sizeof(Vector3f));
        }
}

// Turns the motion of the root bone into an acceleration on the cloth, since the particles do not
// see that motion themselves. It also advances the blend that fades the cloth in.
void SkinnedCloth::LateUpdate()
{
    TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    if (m_KitCloth != nullptr)
    {
        float a[3];
        RandomizedAcceleration(a);
        SkinnedMeshRenderer* renderer = GetSkinnedRenderer();
        // Without a renderer the root counts as unmoved, so no motion arises from its absence.
        const Vector3f root = renderer != nullptr ? RootPosition(*renderer) : m_PreviousRootPosition;
        const float k = time != nullptr ? time->GetDynamicTime().invDeltaTime : 0.0f;
        // Falls back to 1 / delta, and to 0 when no time has passed; the motion terms then vanish
        // instead of dividing by 0.
        const float inverseDelta = k != 0.0f ? k : (delta > 0.0f ? 1.0f / delta : 0.0f);
        // Previous minus present, so m points against the movement: going from x = 0 to 0.1 in
        // 0.02 seconds gives -5.
        const Vector3f m = (m_PreviousRootPosition - root) * inverseDelta;
        const float length = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
        const Vector3f change = (m_PreviousRootMotion - m) * inverseDelta;
        // The velocity term grows with the square of the speed, like drag. With m = -5, a velocity
        // scale of 0.5 and a root that stood still before, it is -5 * 5 * 0.5 = -12.5; the change
        // is (0 + 5) * 50 = 250 and is subtracted at scale 1. At steady speed the change is 0 and
        // the drag remains.
        m_LastAcceleration =
            Vector3f(a[0], a[1], a[2]) + m * (length * m_WorldVelocityScale) - change * m_WorldAccelerationScale;
        m_KitCloth->SetExternalAcceleration(ClothUnit::ClothToKit(m_LastAcceleration));
        m_PreviousRootPosition = root;
        m_PreviousRootMotion = m;
    }
    if (m_BlendScale != m_BlendTarget)
    {
        // A blend time of 0 jumps to the target and avoids the division below.
        if (m_BlendTime == 0.0f)
            m_BlendScale = m_BlendTarget;
        else
        {
            const float stepSize = delta / m_BlendTime;
            // Limited by min or max, so the scale lands exactly on the target. With a blend time
            // of 0.1 and frames of 0.02 seconds it moves by 0.2 per frame and takes about five
            // frames.
            m_BlendScale = m_BlendScale < m_BlendTarget ? std::min(m_BlendTarget, m_BlendScale + stepSize)
                                                        : std::max(m_BlendTarget, m_BlendScale - stepSize);
        }
        ApplyCoefficients();
    }
}

// Enabling places the cloth on the skin and lets it loosen over 0.1 seconds; disabling takes it
// off the renderer, whose skinning then goes on without it.
void SkinnedCloth::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    Cloth::SetEnabled(enabled);
    SkinnedMeshRenderer* renderer = GetSkinnedRenderer();
    if (enabled)
    {
        // The new scale reaches the kit in LateUpdate, which sees that it differs from the target
        // and calls ApplyCoefficients.
        m_BlendScale = 0.0f;
        m_BlendTarget = 1.0f;
        m_BlendTime = 0.1f;
        m_Teleport = true;
        if (renderer != nullptr)
        {
            Hook(*renderer);
            m_PreviousRootPosition = RootPosition(*renderer);
        }
        // The root may have moved far while the cloth was disabled; position and motion are reset
        // so that this does not count as speed.
        m_PreviousRootMotion = Vector3f(0.0f, 0.0f, 0.0f);
    }
    else
        Unhook();
}

// ---------------------------------------------------------------------------------------------
// Cloth scenes

physicskit::KitClothScene* GetMainClothScene()
{
    physicskit::PhysicsKitScene* world = GetPhysicsKitScene();
    if (world == nullptr)
        return nullptr;
    // The lookup inserts an empty entry for a physics scene not met before, and the entry is
    // filled right after. Each physics scene thus gets one cloth scene, made on first use.
    std::unique_ptr<physicskit::KitClothScene>& scene = ClothUnit::g_MainClothScenes[world];
    if (!scene)
    {
        scene = std::make_unique<physicskit::KitClothScene>(world);
        scene->SetGravity(world->GetGravity());
    }
    return scene.get();
}

void StepMainClothScene(float dt)
{
    physicskit::PhysicsKitScene* world = GetPhysicsKitScene();
    // Searches without inserting, so stepping a world that has no cloth does not create a cloth
    // scene for it.
    auto found = world != nullptr ? ClothUnit::g_MainClothScenes.find(world) : ClothUnit::g_MainClothScenes.end();
    if (found == ClothUnit::g_MainClothScenes.end() || found->second->GetCloths().empty())
        return;
    // Copied at each step, so a change of the world's gravity reaches the cloths.
    found->second->SetGravity(world->GetGravity());
    found->second->Simulate(dt);
}

// One slot for a single processor, otherwise four per processor up to 32: 4 processors give 16,
// and from 8 on it stays at 32.
int ClothSceneSlotCount(int processorCount)
{
    return processorCount <= 1 ? 1 : std::min(4 * processorCount, 32);
}

// Picks the scene for a new skinned cloth. A scene without particles is reused, then new scenes
// are added up to the slot count, and after that the one with the fewest particles is shared.
physicskit::KitClothScene* GetClothScene()
{
    physicskit::KitClothScene* best = nullptr;
    for (std::unique_ptr<physicskit::KitClothScene>& scene : ClothUnit::g_ClothScenes)
    {
        if (scene->GetParticleCount() == 0)
            return scene.get();
        if (best == nullptr || scene->GetParticleCount() < best->GetParticleCount())
            best = scene.get();
    }
    // Each scene steps on its own job; past the slot count more cloths share the emptiest scene.
    if (best == nullptr || static_cast<int>(ClothUnit::g_ClothScenes.size()) < ClothSceneSlotCount(GetProcessorCount()))
    {
        ClothUnit::g_ClothScenes.push_back(std::make_unique<physicskit::KitClothScene>());
        // A starting value: SimulateClothSceneJob sets the gravity again before each simulation.
        ClothUnit::g_ClothScenes.back()->SetGravity(physicskit::KitVec3{0.0f, -9.81f, 0.0f});
        return ClothUnit::g_ClothScenes.back().get();
    }
    return best;
}

int GetClothSceneCount() { return static_cast<int>(ClothUnit::g_ClothScenes.size()); }

namespace ClothUnit
{
// Simulates one scene over the smoothed frame time and writes the results back to its skinned
// cloths. It may run on a worker, so besides the shared time and gravity, which it reads, it
// touches just its own scene and the cloths in it.
void* SimulateClothSceneJob(void* data)
{
    auto* scene = static_cast<KitClothScene*>(data);
    TimeManager* time = GetTimeManagerPtr();
    const float fixed = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    // The ratio of the fixed step to the smoothed frame time: 0.02 over 0.01 gives 2, so a gravity
    // of -9.81 is passed as -19.62. Before a frame time is known the factor is 1.
    const float factor = g_SmoothedFrameTime > 0.0f ? fixed / g_SmoothedFrameTime : 1.0f;
    PhysicsKitScene* world = GetPhysicsKitScene();
    const KitVec3 g = world != nullptr ? world->GetGravity() : KitVec3{0.0f, -9.81f, 0.0f};
    scene->SetGravity(KitVec3{g.x * factor, g.y * factor, g.z * factor});
    for (KitCloth* cloth : scene->GetCloths())
    {
        const KitVec3 a = cloth->GetExternalAcceleration();
        // Scales the value in the kit cloth itself. It does not build up over frames as long as
        // LateUpdate sets a fresh acceleration before each step.
        cloth->SetExternalAcceleration(KitVec3{a.x * factor, a.y * factor, a.z * factor});
    }
    scene->Simulate(g_SmoothedFrameTime);
    // The user data is the Cloth pointer from FillClothDesc. Empty user data and cloths of another
    // kind are passed over.
    for (KitCloth* cloth : scene->GetCloths())
        if (auto* owner = reinterpret_cast<Cloth*>(static_cast<intptr_t>(cloth->GetUserData())))
            if (auto* skinned = dynamic_cast<SkinnedCloth*>(owner))
                skinned->WriteBackSkinnedBuffers();
    return nullptr;
}
} // namespace ClothUnit

// The order is essential: skinning hands the vertices to the cloths, the scenes are simulated and
// write back, and the upload then takes the finished vertices.
void ClothStep()
{
    TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // The first frame is taken as it is, later ones count for one hundredth: from 0.016, a frame
    // of 0.033 leads to 0.01617. A single long frame therefore hardly changes the step.
    ClothUnit::g_SmoothedFrameTime =
        ClothUnit::g_SmoothedFrameTime == 0.0f ? delta : ClothUnit::g_SmoothedFrameTime * 0.99f + delta * 0.01f;
    // The skinned meshes followed by cloths are skinned here, not in the frame pass: they hand
    // their vertices over first and get them back after the step (unchanged without a kit cloth).
    std::vector<SkinnedMeshRenderer*> skinned;
    SkinnedMeshRenderer::UpdateAll(false, &skinned);
    // Tested after skinning, because handing over vertices can create a cloth and with it a scene.
    if (!ClothUnit::g_ClothScenes.empty())
    {
        JobScheduler* scheduler = GetJobScheduler();
        const JobGroupID group =
            scheduler != nullptr ? scheduler->BeginGroup(static_cast<int>(ClothUnit::g_ClothScenes.size())) : JobGroupID();
        // No increment in the loop header: after an erase the next scene has moved to index i and
        // must not be skipped.
        for (size_t i = 0; i < ClothUnit::g_ClothScenes.size();)
        {
            physicskit::KitClothScene* scene = ClothUnit::g_ClothScenes[i].get();
            if (scene->GetCloths().empty())
            {
                // Erasing moves the owning pointers and not the scenes, so the addresses given to
                // jobs already submitted stay valid.
                ClothUnit::g_ClothScenes.erase(ClothUnit::g_ClothScenes.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // Without a scheduler, or if it refuses the job, the scene is simulated at once on
            // this thread.
            if (scheduler == nullptr || !scheduler->SubmitJob(group, &ClothUnit::SimulateClothSceneJob, scene, nullptr))
                ClothUnit::SimulateClothSceneJob(scene);
            ++i;
        }
        // The jobs write into the vertex buffers that are uploaded next, so all of them have to be
        // finished here.
        if (scheduler != nullptr)
            scheduler->WaitForGroup(group);
    }
    SkinnedMeshRenderer::UploadClothSkins(skinned);
}

void ReleaseClothScenes()
{
    // Cloths still alive lose their kit cloths with the scenes.
    auto forget = [](physicskit::KitClothScene& scene) {
        // Otherwise a surviving cloth would keep pointers to a kit cloth and a scene that no
        // longer exist and use them in its own cleanup.
        for (physicskit::KitCloth* cloth : scene.GetCloths())
            if (auto* owner = reinterpret_cast<Cloth*>(static_cast<intptr_t>(cloth->GetUserData())))
                owner->ForgetKitCloth();
    };
    // Both groups of scenes are walked before either is cleared, as the walk needs the kit cloths
    // alive.
    for (auto& entry : ClothUnit::g_MainClothScenes)
        forget(*entry.second);
    for (auto& scene : ClothUnit::g_ClothScenes)
        forget(*scene);
    ClothUnit::g_MainClothScenes.clear();
    ClothUnit::g_ClothScenes.clear();
}

// ---------------------------------------------------------------------------------------------
// Registration

namespace ClothUnit
{
template <class T, class Base>
void RegisterClothClass(bool isAbstract)
{
    // The base record has to exist first, because RegisterClass refers to it by its class ID.
    // Testing for it beforehand avoids registering it twice.
    if (FindClassRecord(Base::kClassId) == nullptr)
        EnsureClassRegistered(Base::kClassId);
    RegisterClass(T::kClassId, Base::kClassId, T::GetClassStringStatic(), sizeof(T),
                  isAbstract ? nullptr : &ProduceObjectOf<T>, isAbstract);
}

// Cloth itself is registered as abstract and without a function to produce it; just the two
// derived kinds can be created.
void RegisterClothBase()
{
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(Cloth::kClassId, Behaviour::kClassId, Cloth::GetClassStringStatic(), sizeof(Cloth), nullptr, true);
}

// The callback registered here is taken out again in CleanupClothClass, so the two must name the
// same list and function.
void InitializeClothClass() { GetGlobalCallbackLists()[kAfterLevelLoadedCallbacks].Register(&Cloth::ResetRandom); }
void CleanupClothClass()
{
    GetGlobalCallbackLists()[kAfterLevelLoadedCallbacks].Unregister(&Cloth::ResetRandom);
    // Goes with the cleanup of the Cloth class, so the scenes, which are globals, are emptied at a
    // defined moment and not during static destruction.
    ReleaseClothScenes();
}
} // namespace ClothUnit

// Hands over functions instead of registering directly. The initialize and cleanup functions
// belong to Cloth alone, as the random generator and the scenes are shared by both derived
// classes.
void RegisterClothClasses()
{
    AddClassRegistration(Cloth::kClassId, &ClothUnit::RegisterClothBase, &ClothUnit::InitializeClothClass, nullptr,
                         &ClothUnit::CleanupClothClass);
    AddClassRegistration(InteractiveCloth::kClassId,
                         [] { ClothUnit::RegisterClothClass<InteractiveCloth, Cloth>(false); });
    AddClassRegistration(SkinnedCloth::kClassId, [] { ClothUnit::RegisterClothClass<SkinnedCloth, Cloth>(false); });
    RegisterClothRendererClass();
}
