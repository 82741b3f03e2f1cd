/*
 * Draws the InteractiveCloth on the same game object from one vertex buffer owned by the renderer.
 * The cloth keeps the CPU arrays; UpdateCloth has it refresh them and takes the bounds from them,
 * and UploadVertices interleaves them into a single stream. Render decides at draw time whether an
 * upload is needed, from the channels the shader reads, the cloth's kit vertex count and the state
 * of the buffer. Visibility changes are passed on to the cloth as pause requests, with at most one
 * outstanding per renderer.
 */
#include "Runtime/Physics/ClothRenderer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(ClothRenderer)

namespace ClothRendererUnit
{
// Stream modes of the vertex buffer: dynamic when made, then set for writing at each upload.
constexpr int kClothStreamDynamic = 2;
constexpr int kClothStreamWriting = 1;

void RegisterClothRendererRecord()
{
    // The parent record comes first, because the registration below names Renderer as its base.
    if (FindClassRecord(Renderer::kClassId) == nullptr)
        EnsureClassRegistered(Renderer::kClassId);
    RegisterClass(ClothRenderer::kClassId, Renderer::kClassId, ClothRenderer::GetClassStringStatic(),
                  sizeof(ClothRenderer), &ProduceObjectOf<ClothRenderer>, false);
}
} // namespace ClothRendererUnit

ClothRenderer::~ClothRenderer()
{
    // The buffer can only be deleted through a device; when the device is already gone, the
    // pointer is merely dropped.
    if (m_VBO != nullptr && IsGfxDeviceCreated())
        GetGfxDevice().DeleteVBO(m_VBO);
    m_VBO = nullptr;
}

void ClothRenderer::SetDefaultValues()
{
    Renderer::SetDefaultValues();
    m_PauseWhenNotVisible = true;
}

void ClothRenderer::OnAfterLoad(int mode)
{
    Renderer::OnAfterLoad(mode);
    CreateVertexBuffer();
}

// Does nothing once a buffer exists, so loading, uploading and drawing can all call it. A renderer
// loaded before there is a device gets its buffer on a later call.
void ClothRenderer::CreateVertexBuffer()
{
    if (m_VBO != nullptr || !IsGfxDeviceCreated())
        return;
    m_VBO = GetGfxDevice().CreateVBO();
    if (m_VBO == nullptr)
        return;
    m_VBO->SetStreamUsage(0, ClothRendererUnit::kClothStreamDynamic);
    m_VBO->SetIndexUsageDynamic(true);
    // A new buffer holds no channels; zero makes the next Render that reads any channel upload.
    m_UploadedChannels = 0;
}

// Looked up on every call instead of cached, so no pointer to a removed component is kept. The
// result is null without a game object or an interactive cloth, and callers must test it.
InteractiveCloth* ClothRenderer::GetCloth()
{
    GameObject* owner = GetGameObject();
    return owner != nullptr ? dynamic_cast<InteractiveCloth*>(owner->FindComponentDerived(InteractiveCloth::kClassId))
                            : nullptr;
}

void ClothRenderer::UpdateCloth()
{
    InteractiveCloth* cloth = GetCloth();
    if (cloth == nullptr)
        return;
    cloth->UpdateRenderData();
    // A non-zero count is one of Render's reasons to refresh, so it is cleared once the render
    // data has been taken over. The bounds follow last because they read those positions.
    cloth->ClearKitVertexCount();
    UpdateBounds();
}

void ClothRenderer::UpdateBounds()
{
    InteractiveCloth* cloth = GetCloth();
    const uint32_t count = cloth != nullptr ? cloth->GetSimulatedVertexCount() : 0;
    const std::vector<Vector3f>* positions = cloth != nullptr ? &cloth->GetRenderPositions() : nullptr;
    if (count > 0 && positions != nullptr && !positions->empty())
    {
        Vector3f lo = (*positions)[0], hi = lo;
        // The cloth's count and the array's size are separate values; the smaller one keeps the
        // loop inside the array.
        const size_t n = std::min<size_t>(count, positions->size());
        for (size_t i = 1; i < n; ++i)
        {
            const Vector3f& p = (*positions)[i];
            lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        // The box is stored as centre and half size: corners (0,0,0) and (2,4,0) give centre
        // (1,2,0) and extent (1,2,0). A cloth without vertices gets an empty box at the origin.
        m_Bounds = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    }
    else
        m_Bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    SetBoundsDirty();
    m_ClothBoundsDirty = false;
}

// Optional channels count only when their array has exactly one entry per render position. The
// copy loop in UploadVertices relies on this, as it indexes them unchecked.
uint32_t ClothRenderer::AvailableChannels(InteractiveCloth& cloth)
{
    const size_t count = cloth.GetRenderPositions().size();
    uint32_t channels = kVertexMaskVertex | kVertexMaskNormal | kVertexMaskColor;
    if (cloth.GetUV0().size() == count)
        channels |= kVertexMaskTexCoord0;
    if (cloth.GetUV1().size() == count)
        channels |= kVertexMaskTexCoord1;
    if (cloth.GetTangents().size() == count)
        channels |= kVertexMaskTangent;
    return channels;
}

// Returns the mask of channels now in the buffer: 0 without a cloth or buffer, the previous mask
// when mapping fails.
uint32_t ClothRenderer::UploadVertices(uint32_t requestedChannels)
{
    InteractiveCloth* cloth = GetCloth();
    CreateVertexBuffer();
    if (cloth == nullptr || m_VBO == nullptr)
        return 0;
    const std::vector<Vector3f>& positions = cloth->GetRenderPositions();
    const std::vector<Vector3f>& normals = cloth->GetRenderNormals();
    // The colours are made on first use: opaque white.
    std::vector<ColorRGBA32>& colors = cloth->GetColors();
    // Resizing whitens only the entries it adds; colours already set on the cloth are kept.
    if (colors.size() != positions.size())
        colors.resize(positions.size(), ColorRGBA32(255, 255, 255, 255));
    const uint32_t channels = requestedChannels & AvailableChannels(*cloth);
    const uint32_t vertexCount =
        std::min<uint32_t>(cloth->GetRenderVertexCount(), static_cast<uint32_t>(positions.size()));

    VertexBufferData layout;
    int offset = 0;
    // Offsets grow in channel order and must match the order and sizes of the copy loop below.
    // Vertex, normal, colour and first UV take 12 + 12 + 4 + 8 = 36 bytes, which is then the
    // stride.
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if ((channels & (1u << c)) == 0)
            continue;
        layout.channels[c].stream = 0;
        layout.channels[c].offset = static_cast<uint8_t>(offset);
        layout.channels[c].format = static_cast<uint8_t>(VertexChannelFormat(c));
        layout.channels[c].dimension = static_cast<uint8_t>(VertexChannelDimension(c));
        offset += VertexChannelByteSize(c);
    }
    layout.streams[0].channelMask = channels;
    layout.streams[0].offset = 0;
    layout.streams[0].stride = static_cast<uint32_t>(offset);
    layout.vertexCount = static_cast<int>(vertexCount);
    m_VBO->SetStreamUsage(0, ClothRendererUnit::kClothStreamWriting);
    m_VBO->UpdateVertexData(layout);
    VertexStreamMapping mapping;
    if (!m_VBO->MapVertexStream(mapping, 0) || mapping.pointer == nullptr)
    {
        // A stream that is mapped without a usable pointer is still released.
        if (mapping.pointer == nullptr && m_VBO->StreamIsMapped(0))
            m_VBO->UnmapVertexStream(0);
        return m_UploadedChannels;
    }
    auto* out = static_cast<uint8_t*>(mapping.pointer);
    const std::vector<Vector2f>& uv0 = cloth->GetUV0();
    const std::vector<Vector2f>& uv1 = cloth->GetUV1();
    const std::vector<Vector4f>& tangents = cloth->GetTangents();
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        if (channels & kVertexMaskVertex)
            out = static_cast<uint8_t*>(std::memcpy(out, &positions[i], 12)) + 12;
        // A vertex without a normal still gets 12 bytes, taken from its position, so the channels
        // after it keep their offsets.
        if (channels & kVertexMaskNormal)
            out = static_cast<uint8_t*>(std::memcpy(out, i < normals.size() ? &normals[i] : &positions[i], 12)) + 12;
        if (channels & kVertexMaskColor)
            out = static_cast<uint8_t*>(std::memcpy(out, &colors[i], 4)) + 4;
        if (channels & kVertexMaskTexCoord0)
            out = static_cast<uint8_t*>(std::memcpy(out, &uv0[i], 8)) + 8;
        if (channels & kVertexMaskTexCoord1)
            out = static_cast<uint8_t*>(std::memcpy(out, &uv1[i], 8)) + 8;
        if (channels & kVertexMaskTangent)
            out = static_cast<uint8_t*>(std::memcpy(out, &tangents[i], 16)) + 16;
    }
    m_VBO->UnmapVertexStream(0);
    m_UploadedChannels = channels;
    IndexBufferData indices;
    indices.indices = cloth->GetRenderIndices().data();
    indices.count = static_cast<int>(std::min<size_t>(cloth->GetRenderIndexCount(), cloth->GetRenderIndices().size()));
    indices.topologyMask = 1u;
    m_VBO->UpdateIndexData(indices);
    return channels;
}

void ClothRenderer::Render(int, const ShaderChannelBindings& bindings)
{
    InteractiveCloth* cloth = GetCloth();
    if (cloth == nullptr || (cloth->GetSimulatedVertexCount() == 0 && cloth->GetKitVertexCount() == 0))
        return;
    CreateVertexBuffer();
    if (m_VBO == nullptr)
        return;
    // The first test leaves the bits the shader reads but the last upload lacked: with vertex and
    // normal uploaded, a shader that also reads the first UV leaves that bit set.
    const bool refresh = (bindings.sourceMap & ~m_UploadedChannels) != 0 || cloth->GetKitVertexCount() != 0 ||
                         m_VBO->VertexBufferNeedsRefill();
    if (refresh)
    {
        // Must precede the upload, which reads the arrays this call refreshes.
        if (cloth->GetKitVertexCount() != 0)
            UpdateCloth();
        UploadVertices(bindings.sourceMap);
    }
    if (const PropertyBlock* block = GetCustomPropertiesForDraw())
        GetGfxDevice().SetMaterialProperties(*block);
    m_VBO->DrawVBO(bindings, 0, cloth->GetSimulatedIndexCount(), 0, 0, cloth->GetRenderVertexCount());
}

void ClothRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    // The vertices are drawn as world positions, so the object's transform must not be applied
    // again.
    info.worldMatrix.SetIdentity();
    info.invScale = 1.0f;
    info.transformType = 0;
    if (m_ClothBoundsDirty)
        UpdateCloth();
    info.worldAABB = m_Bounds;
    GameObject* owner = GetGameObject();
    Transform* transform = owner != nullptr ? dynamic_cast<Transform*>(owner->GetTransform()) : nullptr;
    // Only position and rotation are undone for the local box, not scale; without a transform it
    // equals the world box.
    info.localAABB = transform != nullptr ? InverseTransformAABBByPositionRotation(m_Bounds, transform->GetPosition(),
                                                                                   transform->GetRotation())
                                          : m_Bounds;
}

void ClothRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    // Tests only the outstanding request, not m_PauseWhenNotVisible, so a pause is withdrawn even
    // if that option was switched off meanwhile.
    if (!m_PausedByMe)
        return;
    m_PausedByMe = false;
    if (InteractiveCloth* cloth = GetCloth())
        cloth->ChangePauseCount(false);
}

void ClothRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    // One request at most: becoming visible withdraws only one.
    if (!m_PauseWhenNotVisible || m_PausedByMe)
        return;
    if (InteractiveCloth* cloth = GetCloth())
    {
        // Set only when a cloth was found, so a request that was never made is not withdrawn
        // later.
        m_PausedByMe = true;
        cloth->ChangePauseCount(true);
    }
}

void RegisterClothRendererClass()
{
    AddClassRegistration(ClothRenderer::kClassId, &ClothRendererUnit::RegisterClothRendererRecord);
}
