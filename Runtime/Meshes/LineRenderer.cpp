/*
 * Holds a line's points, widths and colours and turns them into a camera-facing triangle strip at
 * draw time. Setters that change the line's shape or space mark the bounds dirty, and
 * UpdateTransformInfo later recomputes just the matrix and boxes whose flags are set. Render
 * stages the points in world space and passes them to DrawLineStripWithCurrentCamera, which claims
 * a vertex chunk, fills it, releases it and then draws it. Visibility follows the point count,
 * because fewer than two points make no ribbon.
 */
#include "Runtime/Meshes/LineRenderer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

static_assert(sizeof(LineStripVertex) == 24, "ribbon vertices are position, colour and one uv");

namespace LineRendererUnit
{
// Up to this many bytes of points are staged on the stack (165 points).
constexpr size_t kStackPointBytes = 1999;

void RegisterLineRendererRecord()
{
    // The base class record has to exist before the derived class names it as its parent.
    if (FindClassRecord(Renderer::kClassId) == nullptr)
        EnsureClassRegistered(Renderer::kClassId);
    RegisterClass(LineRenderer::kClassId, Renderer::kClassId, LineRenderer::GetClassStringStatic(),
                  sizeof(LineRenderer), &ProduceObjectOf<LineRenderer>, false);
    RegisterRenamedField("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

uint8_t ColorChannel(float value)
{
    // The clamp keeps the cast within a byte: 0.5 becomes 0.5 * 255 + 0.5 = 128, and 1 becomes
    // 255.5, which truncates to 255.
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}
} // namespace LineRendererUnit

ColorRGBA32 ToColorRGBA32(const ColorRGBAf& color)
{
    using LineRendererUnit::ColorChannel;
    return ColorRGBA32(ColorChannel(color.r), ColorChannel(color.g), ColorChannel(color.b), ColorChannel(color.a));
}

bool DrawLineStripWithCurrentCamera(LineParameters& parameters, const float* points, int count,
                                    const ShaderChannelBindings& bindings, float* boundsOut,
                                    const PropertyBlock* customProperties)
{
    // These tests and the camera test come before a chunk is claimed, so an early return leaves
    // nothing to release.
    if (count < 2 || points == nullptr || !IsGfxDeviceCreated())
        return false;
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    // The strip has two vertices per point, so 10 points ask for 20 vertices, and no indices are
    // requested.
    const uint32_t vertexCount = 2u * static_cast<uint32_t>(count);
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kLineStripChannelMask, vertexCount, 0, kDrawTriangleStrip, &vertices, &indices) ||
        vertices == nullptr)
        return false;
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    std::memcpy(parameters.cameraMatrix, worldToCamera.GetPtr(), sizeof(parameters.cameraMatrix));
    parameters.vertexOutput = static_cast<LineStripVertex*>(vertices);
    // The builder gets a place to write its box even when the caller wants none.
    float scratchBounds[6] = {0, 0, 0, 0, 0, 0};
    parameters.boundsOutput = boundsOut != nullptr ? boundsOut : scratchBounds;
    BuildLineStrip(parameters, points, count);
    // Both pointers are cleared because parameters outlives this call, while the chunk is handed
    // back on release and scratchBounds ends with the function.
    parameters.vertexOutput = nullptr;
    parameters.boundsOutput = nullptr;
    vbo.ReleaseChunk(vertexCount, 0);
    // The vertices are in camera space: the camera-to-world matrix puts them back under the
    // camera's view matrix.
    device.SetWorldMatrix(camera->GetCameraToWorldMatrix());
    if (customProperties != nullptr)
        device.SetMaterialProperties(*customProperties);
    vbo.DrawChunk(bindings);
    return true;
}

LineRenderer::LineRenderer(MemoryLabel label, int mode) : Renderer(kRendererLine, label, mode)
{
    // A new line has no points yet, so it stays hidden until SetDefaultValues, OnAfterLoad or
    // SetVertexCount decides otherwise.
    SetVisible(false);
}

void LineRenderer::SetDefaultValues()
{
    Renderer::SetDefaultValues();
    m_UseWorldSpace = true;
    m_Positions.assign({Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)});
    m_Parameters.m_StartColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.m_EndColor = ColorRGBA32(255, 255, 255, 255);
    SetVisible(true);
}

void LineRenderer::OnAfterLoad(int mode)
{
    Renderer::OnAfterLoad(mode);
    SetVisible(m_Positions.size() >= 2);
    if ((mode & 1) == 0)
        SetBoundsDirty();
}

void LineRenderer::UpdateSceneRegistration()
{
    Renderer::UpdateSceneRegistration();
    if (m_BoundsDirty)
        SetBoundsDirty();
}

void LineRenderer::SetWidth(float startWidth, float endWidth)
{
    m_Parameters.startWidth = startWidth;
    m_Parameters.endWidth = endWidth;
    SetBoundsDirty();
}

void LineRenderer::SetColors(const ColorRGBAf& startColor, const ColorRGBAf& endColor)
{
    // The end colours do not affect the boxes, so the bounds stay as they are.
    m_Parameters.m_StartColor = ToColorRGBA32(startColor);
    m_Parameters.m_EndColor = ToColorRGBA32(endColor);
}

void LineRenderer::SetVertexCount(int count)
{
    if (count < 0)
    {
        ErrorString("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!");
        count = 0;
    }
    // Pending registration work is handled before the points change; SetPosition keeps the same
    // order.
    UpdatePendingRegistration(true);
    // Existing points keep their values and added ones start at the origin. A negative count is
    // reported and then treated as 0, which empties and hides the line.
    m_Positions.resize(static_cast<size_t>(count), Vector3f(0.0f, 0.0f, 0.0f));
    SetVisible(count >= 2);
    SetBoundsDirty();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    UpdatePendingRegistration(true);
    if (index >= 0 && static_cast<size_t>(index) < m_Positions.size())
        m_Positions[static_cast<size_t>(index)] = position;
    else
        ErrorString("LineRenderer.SetPosition index out of bounds!");
    SetBoundsDirty();
}

void LineRenderer::SetUseWorldSpace(bool value)
{
    m_UseWorldSpace = value;
    UpdatePendingRegistration(true);
    SetBoundsDirty();
}

void LineRenderer::UpdateTransformInfo()
{
    Transform* transform = GetTransformForRendering();
    TransformInfo& info = m_TransformInfo;
    // The matrix is refreshed before the boxes because the local-space branch below reads
    // info.worldMatrix. Without a transform, the line is placed by the identity matrix.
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
    // The points only: the ribbon's width is not added.
    Vector3f low(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::infinity());
    // The box starts inside out, at +infinity and -infinity, so the first point sets both corners.
    Vector3f high = -low;
    for (const Vector3f& point : m_Positions)
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = std::min(low[axis], point[axis]);
            high[axis] = std::max(high[axis], point[axis]);
        }
    // The two default points, (0,0,0) and (0,0,1), give centre (0,0,0.5) and extent (0,0,0.5). An
    // empty line gets a zero box, since combining the infinities would produce NaN.
    const AABB box = m_Positions.empty() ? AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f))
                                         : AABB((low + high) * 0.5f, (high - low) * 0.5f);
    // The points are already in the space m_UseWorldSpace names, so that box is taken as it is and
    // the other one is derived from it.
    if (m_UseWorldSpace)
    {
        info.worldAABB = box;
        info.localAABB = transform != nullptr ? TransformAABB(box, transform->GetWorldToLocalMatrix()) : box;
    }
    else
    {
        info.localAABB = box;
        info.worldAABB = TransformAABB(box, info.worldMatrix);
    }
}

void LineRenderer::Render(int, const ShaderChannelBindings& bindings)
{
    const size_t count = m_Positions.size();
    if (count < 2 || !IsGfxDeviceCreated() || GetRenderManager().GetCurrentCamera() == nullptr)
        return;
    alignas(16) float stackPoints[LineRendererUnit::kStackPointBytes / sizeof(float)];
    std::vector<float> heapPoints;
    float* points = stackPoints;
    // 165 points need 1980 + 15 = 1995 bytes and stay on the stack; 166 need 2007 and go to the
    // heap.
    if (count * sizeof(Vector3f) + 15 > LineRendererUnit::kStackPointBytes)
    {
        heapPoints.resize(count * 3);
        points = heapPoints.data();
    }
    // A null transform here means the points are used unchanged, either because they are already
    // in world space or because there is nothing to place them with.
    Transform* transform = m_UseWorldSpace ? nullptr : GetTransformForRendering();
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f point = transform != nullptr ? transform->TransformPointFrom(m_Positions[i]) : m_Positions[i];
        points[3 * i] = point.x;
        points[3 * i + 1] = point.y;
        points[3 * i + 2] = point.z;
    }
    m_Parameters.gradientColors = nullptr;
    DrawLineStripWithCurrentCamera(m_Parameters, points, static_cast<int>(count), bindings, nullptr,
                                   GetCustomPropertiesForDraw());
}

void RegisterLineRendererClass()
{
    AddClassRegistration(LineRenderer::kClassId, &LineRendererUnit::RegisterLineRendererRecord, nullptr, nullptr,
                         nullptr);
}
