/*
 * Gathers consecutive draws that share channel bindings, renderer type and property hash, so that
 * one draw-many routine can handle them together. Add either queues a draw or issues it at once,
 * and flushes the waiting run first when the new draw does not match it. Flush draws what is
 * waiting, so it has to be called after the last Add. Until then the renderers and bindings passed
 * in must stay alive, since only pointers to them are kept, while the world matrix is copied.
 */
#include "Runtime/Camera/BatchRenderer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/PropertyBlock.h"

namespace
{
RenderMultipleFunction g_RenderMultiple[3] = {};

// Maps a renderer type to its place in the table; -1 marks a type that cannot have a draw-many
// routine.
int SlotOf(int rendererType)
{
    switch (rendererType)
    {
    case kRendererMesh:
        return 0;
    case kRendererSprite:
        return 1;
    case kRendererParticleSystem:
        return 2;
    default:
        return -1;
    }
}

// The matrix and the properties are device state for the next draw, so both must be set before
// Render.
void DrawOne(const BatchInstanceData& entry, const ShaderChannelBindings& bindings)
{
    SetupObjectMatrix(entry.xform, entry.xformType);
    SetupCustomProperties(*entry.renderer);
    entry.renderer->Render(entry.subsetIndex, bindings);
}
}

// A block reaches the draw through the device only: copied into the shared material, its values
// would stay there for the renderers drawn after it that have none.
void SetupCustomProperties(const BaseRenderer& renderer)
{
    const PropertyBlock* block = renderer.GetCustomPropertiesForDraw();
    if (block != nullptr && IsGfxDeviceCreated())
        GetGfxDevice().SetMaterialProperties(*block);
}

void SetRenderMultipleFunction(int rendererType, RenderMultipleFunction function)
{
    const int slot = SlotOf(rendererType);
    if (slot >= 0)
        g_RenderMultiple[slot] = function;
}

RenderMultipleFunction GetRenderMultipleFunction(int rendererType)
{
    const int slot = SlotOf(rendererType);
    return slot >= 0 ? g_RenderMultiple[slot] : nullptr;
}

void SetupObjectMatrix(const Matrix4x4f& matrix, uint32_t transformType)
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetWorldMatrixAndType(matrix, transformType);
}

void BatchRenderer::Init()
{
    m_Entries.clear();
    m_Entries.reserve(128);
    m_Count = 0;
    m_Bindings = nullptr;
    m_Type = kRendererNone;
    m_PropertiesHash = 0;
}

void BatchRenderer::Add(BaseRenderer* renderer, int subsetIndex, const ShaderChannelBindings* bindings,
                        const Matrix4x4f& worldMatrix, uint32_t transformType)
{
    if (renderer == nullptr || bindings == nullptr)
        return;
    const int type = renderer->GetRendererType();
    // One draw-many call sets one property block: a renderer with other values must not join the run.
    const uint32_t propertiesHash = renderer->GetCustomPropertiesHash();
    // Flush resets the bindings and the type but not the hash, so the hash counts only while
    // entries are waiting. Hashes 5, 5, 7 give a run of two, drawn when the third arrives.
    if (bindings != m_Bindings || type != m_Type || (m_Count > 0 && propertiesHash != m_PropertiesHash))
        Flush();
    m_Bindings = bindings;
    m_Type = type;
    m_PropertiesHash = propertiesHash;

    // Waiting needs bindings that supply vertex positions and a device whose texture generation
    // needs neither positions nor normals.
    bool canWait = (bindings->sourceMap & kShaderChannelMaskVertex) != 0;
    if (canWait && IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        canWait = !device.IsPositionRequiredForAnyTexGen() && !device.IsNormalRequiredForAnyTexGen();
    }
    canWait = canWait && (type == kRendererMesh || type == kRendererSprite ||
                          (type == kRendererParticleSystem && renderer->GetParticleRenderMode() != 4));
    if (!canWait)
    {
        SetupObjectMatrix(worldMatrix, transformType);
        SetupCustomProperties(*renderer);
        renderer->Render(subsetIndex, *bindings);
        return;
    }
    // Flush keeps the old entries so that their storage can be reused. m_Count, not the vector's
    // size, tells how many are live, and slots beyond it hold stale renderer pointers.
    if (m_Count < m_Entries.size())
        m_Entries[m_Count] = BatchInstanceData{worldMatrix, renderer, subsetIndex, transformType};
    else
        m_Entries.push_back(BatchInstanceData{worldMatrix, renderer, subsetIndex, transformType});
    ++m_Count;
}

void BatchRenderer::Flush()
{
    // A single entry skips the draw-many routine; an empty run draws nothing, so Add may flush
    // freely.
    if (m_Count == 1)
    {
        DrawOne(m_Entries[0], *m_Bindings);
    }
    else if (m_Count > 1)
    {
        RenderMultipleFunction renderMultiple = GetRenderMultipleFunction(m_Type);
        if (renderMultiple != nullptr)
        {
            // Every entry of the run has the same property values.
            SetupCustomProperties(*m_Entries[0].renderer);
            renderMultiple(m_Entries.data(), m_Count, *m_Bindings);
        }
        else
        {
            for (size_t i = 0; i < m_Count; ++i)
                DrawOne(m_Entries[i], *m_Bindings);
        }
    }
    m_Count = 0;
    m_Bindings = nullptr;
    m_Type = kRendererNone;
}
