/*
 * Records where an object has been and draws those positions as one line strip. A transform
 * message only sets m_Moved; the next UpdateSceneRegistration drops expired points, records the
 * new position and grows m_Bounds. Render then draws from the live position back through the
 * points and replaces m_Bounds with the box of what was drawn, and UpdateTransformInfo derives its
 * boxes from the same six floats. m_Points and m_Times run in parallel, newest at the front, so
 * both must change together.
 */
#include "Runtime/Meshes/TrailRenderer.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

namespace TrailRendererUnit
{
// Also decides when Render moves to the heap: 165 points need 1980 + 15 = 1995 bytes and stay on
// the stack, 166 need 2007 and do not. The array holds 1999 / 4 = 499 floats, enough for the 495
// of 165 points.
constexpr size_t kTrailStackPointBytes = 1999;

void OnTrailTransformChanged(void* receiver, int, MessageData& data)
{
    // The receiver arrives untyped, so it goes back to Object first; the dynamic_cast then skips
    // an object of another class.
    if (TrailRenderer* trail = dynamic_cast<TrailRenderer*>(static_cast<Object*>(receiver)))
        trail->OnTransformChanged(data.data.intValue);
}

void RegisterTrailRendererRecord()
{
    if (FindClassRecord(Renderer::kClassId) == nullptr)
        EnsureClassRegistered(Renderer::kClassId);
    RegisterClass(TrailRenderer::kClassId, Renderer::kClassId, TrailRenderer::GetClassStringStatic(),
                  sizeof(TrailRenderer), &ProduceObjectOf<TrailRenderer>, false);
}

void InitializeTrailRendererClass()
{
    RegisterMessageHandler(TrailRenderer::kClassId, kTransformChanged, &OnTrailTransformChanged, kMessageParameterInt);
}

Vector3f TrailHeadPosition(TrailRenderer& trail)
{
    Transform* transform = trail.GetTransformForRendering();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace TrailRendererUnit

TrailRenderer::TrailRenderer(MemoryLabel label, int mode) : Renderer(kRendererTrail, label, mode)
{
}

void TrailRenderer::SetDefaultValues()
{
    Renderer::SetDefaultValues();
    for (int i = 0; i < 4; ++i)
        m_Colors[i] = ColorRGBA32(255, 255, 255, 255);
    m_Colors[4] = ColorRGBA32(255, 255, 255, 0);
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    // Makes the next update record a starting point without waiting for a transform message.
    m_Moved = true;
    m_Points.clear();
    m_Times.clear();
}

void TrailRenderer::SetWidths(float startWidth, float endWidth)
{
    m_Parameters.startWidth = startWidth;
    m_Parameters.endWidth = endWidth;
}

void TrailRenderer::SetColor(int index, const ColorRGBA32& color)
{
    if (index >= 0 && index < 5)
        m_Colors[index] = color;
}

void TrailRenderer::OnTransformChanged(int)
{
    MarkTransformDirty();
    m_Moved = true;
}

void TrailRenderer::UpdateSceneRegistration()
{
    Renderer::UpdateSceneRegistration();
    TimeManager* time = GetTimeManagerPtr();
    const float now = time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
    // A point recorded exactly its lifetime ago stays for this frame.
    while (!m_Times.empty() && now > m_Times.back() + m_Time)
    {
        // New entries go in at the front, so the oldest is at the back and the loop can stop at
        // the first one still alive. With m_Time 5, a point from time 2 goes once now passes 7.
        m_Times.pop_back();
        m_Points.pop_back();
    }
    if (m_Moved)
    {
        const Vector3f position = TrailRendererUnit::TrailHeadPosition(*this);
        if (m_Points.empty())
        {
            m_Points.push_front(position);
            m_Times.push_front(now);
        }
        else
        {
            const Vector3f delta = position - m_Points.front();
            // Squared lengths avoid a root: with a minimum of 0.1, a step of (0.3, 0.4, 0) gives
            // 0.25 against 0.01 and is recorded.
            if (delta.x * delta.x + delta.y * delta.y + delta.z * delta.z > m_MinVertexDistance * m_MinVertexDistance)
            {
                m_Points.push_front(position);
                m_Times.push_front(now);
            }
        }
        const float half = std::max(m_Parameters.startWidth, m_Parameters.endWidth) * 0.5f;
        const Vector3f& newest = m_Points.front();
        for (int axis = 0; axis < 3; ++axis)
        {
            // This only grows the box; expired points leave it too large until Render stores a
            // tighter one.
            m_Bounds[axis] = std::min(m_Bounds[axis], newest[axis] - half);
            m_Bounds[3 + axis] = std::max(m_Bounds[3 + axis], newest[axis] + half);
        }
        SetBoundsDirty();
    }
    // Two points arm the flag, so an object that has not moved yet is not destroyed for having no
    // trail.
    if (m_Points.size() > 1)
        m_HadTrail = true;
    else if (m_Autodestruct && m_HadTrail && IsWorldPlaying())
    {
        // Due at once: the destruction runs at the delayed-call manager's next pass.
        if (GameObject* gameObject = GetGameObject())
            QueueDelayedDestroy(gameObject, -100.0f);
    }
    UpdatePendingRegistration(true);
    m_Moved = false;
}

void TrailRenderer::UpdateTransformInfo()
{
    Transform* transform = GetTransformForRendering();
    TransformInfo& info = m_TransformInfo;
    info.invScale = 1.0f;
    if (transform != nullptr)
        info.transformType = transform->CalculateLocalToWorldMatrix(info.worldMatrix);
    else
    {
        info.worldMatrix.SetIdentity();
        info.transformType = 0;
    }
    const Vector3f low(m_Bounds[0], m_Bounds[1], m_Bounds[2]);
    const Vector3f high(m_Bounds[3], m_Bounds[4], m_Bounds[5]);
    // m_Bounds is already in world space, and AABB takes centre and half size: -1 to 3 on an axis
    // becomes 1 and 2.
    info.worldAABB = AABB((low + high) * 0.5f, (high - low) * 0.5f);
    info.localAABB = transform != nullptr ? InverseTransformAABBByPositionRotation(info.worldAABB, transform->GetPosition(),
                                                                                  transform->GetRotation())
                                          : info.worldAABB;
}

void TrailRenderer::Render(int, const ShaderChannelBindings& bindings)
{
    const size_t count = m_Points.size();
    if (count < 2 || !IsGfxDeviceCreated() || GetRenderManager().GetCurrentCamera() == nullptr)
        return;
    alignas(16) float stackPoints[TrailRendererUnit::kTrailStackPointBytes / sizeof(float)];
    std::vector<float> heapPoints;
    float* points = stackPoints;
    if (count * sizeof(Vector3f) + 15 > TrailRendererUnit::kTrailStackPointBytes)
    {
        heapPoints.resize(count * 3);
        points = heapPoints.data();
    }
    for (size_t i = 0; i < count; ++i)
    {
        // The newest recorded point gives way to the live position, which keeps the ribbon
        // attached while the object is still within the minimum distance of that point.
        const Vector3f& point = i == 0 ? TrailRendererUnit::TrailHeadPosition(*this) : m_Points[i];
        points[3 * i] = point.x;
        points[3 * i + 1] = point.y;
        points[3 * i + 2] = point.z;
    }
    uint32_t gradient[5];
    for (int i = 0; i < 5; ++i)
        gradient[i] = m_Colors[i].GetUInt32();
    // Points at a local array, so it has to be reset before this method returns.
    m_Parameters.gradientColors = gradient;
    const float inf = std::numeric_limits<float>::infinity();
    // An inverted box: under min and max, the first finite point replaces every limit.
    float box[6] = {inf, inf, inf, -inf, -inf, -inf};
    const bool drawn = DrawLineStripWithCurrentCamera(m_Parameters, points, static_cast<int>(count), bindings, box,
                                                      GetCustomPropertiesForDraw());
    m_Parameters.gradientColors = nullptr;
    if (!drawn)
        return;
    const float half = std::max(m_Parameters.startWidth, m_Parameters.endWidth) * 0.5f;
    bool changed = false;
    for (int axis = 0; axis < 3; ++axis)
    {
        box[axis] -= half;
        box[3 + axis] += half;
    }
    // Compared first so that an unchanged ribbon does not mark its bounds dirty at each draw.
    for (int i = 0; i < 6; ++i)
        changed = changed || box[i] != m_Bounds[i];
    if (changed)
    {
        std::copy(box, box + 6, m_Bounds);
        SetBoundsDirty();
    }
}

void RegisterTrailRendererClass()
{
    AddClassRegistration(TrailRenderer::kClassId, &TrailRendererUnit::RegisterTrailRendererRecord,
                         &TrailRendererUnit::InitializeTrailRendererClass, nullptr, nullptr);
}
