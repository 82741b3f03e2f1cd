#pragma once
// LineRenderer: a polyline drawn as a camera-facing ribbon whose width and colour run
// linearly from the first point to the last. It keeps no mesh: every draw writes the
// ribbon straight into the device's dynamic vertex buffer as one triangle strip.
#include <cstdint>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Fonts/LineStrip.h"
#include "Runtime/Maths/Color.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Scene/Transform.h"

// A renderer kind of its own: lines are never batched with anything else.
enum { kRendererLine = 7, kRendererTrail = 6 };

// Channel mask of the ribbon vertices: position, colour and the first texture coordinate.
enum { kLineStripChannelMask = (1 << 0) | (1 << 2) | (1 << 3) };

// A packed colour in stored form: one "rgba" unsigned int under a "ColorRGBA" node.
struct PackedColorField
{
    uint32_t rgba = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rgba, "rgba");
    }
};

template <class TransferFunction>
void TransferPackedColor(TransferFunction& transfer, ColorRGBA32& color, const char* name, uint32_t metaFlags)
{
    PackedColorField packed;
    packed.rgba = color.GetUInt32();
    transfer.Transfer(packed, name, metaFlags);
    if constexpr (TransferFunction::kIsReading)
        color = ColorRGBA32(static_cast<uint8_t>(packed.rgba), static_cast<uint8_t>(packed.rgba >> 8),
                            static_cast<uint8_t>(packed.rgba >> 16), static_cast<uint8_t>(packed.rgba >> 24));
}

// Each channel clamped to 0..1, then x * 255 + 0.5 truncated.
ColorRGBA32 ToColorRGBA32(const ColorRGBAf& color);

// The stored part of the ribbon parameters: the widths and the two end colours.
struct StoredLineParameters
{
    LineParameters* parameters;
    static const char* GetTypeString() { return "LineParameters"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(parameters->startWidth, "startWidth", 0x800);
        transfer.Transfer(parameters->endWidth, "endWidth", 0x800);
        TransferPackedColor(transfer, parameters->m_StartColor, "m_StartColor", 0x800);
        TransferPackedColor(transfer, parameters->m_EndColor, "m_EndColor", 0x800);
    }
};

class LineRenderer : public Renderer
{
public:
    static constexpr int kClassId = 120;
    static const char* GetClassStringStatic() { return "LineRenderer"; }
    LineRenderer(MemoryLabel label, int mode);
    ~LineRenderer() override = default;
    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Render(int subsetIndex, const ShaderChannelBindings& bindings) override;
    void UpdateTransformInfo() override;
    void UpdateSceneRegistration() override;

    // Script operations.
    void SetWidth(float startWidth, float endWidth);
    void SetColors(const ColorRGBAf& startColor, const ColorRGBAf& endColor);
    void SetVertexCount(int count);
    void SetPosition(int index, const Vector3f& position);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool value);

    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    const LineParameters& GetParameters() const { return m_Parameters; }

private:
    bool m_UseWorldSpace = false;
    LineParameters m_Parameters;
    std::vector<Vector3f> m_Positions;
};

template <class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
    {
        if constexpr (TransferFunction::kIsTypeTree)
        {
            // The point node is marked as a plain vector of three floats.
            transfer.BeginField("m_Positions", "vector", &m_Positions, 0x800);
            int32_t count = 0;
            transfer.BeginArrayField("Array", "Array", &count, 0);
            Vector3f item{};
            transfer.Transfer(item, "data", 0x200000);
            transfer.EndArrayField();
            transfer.EndField();
        }
        else
            transfer.Transfer(m_Positions, "m_Positions", 0x800);
        StoredLineParameters stored{&m_Parameters};
        transfer.Transfer(stored, "m_Parameters", 0x800);
        transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
    }
}

// Stages a ribbon's points and draws them through the dynamic vertex buffer as a camera-
// facing strip with the current camera; false when nothing was drawn (no camera, no chunk).
// boundsOut, when given, receives the builder's box of the points (min x, y, z, max x, y, z);
// customProperties, when given, go to the device before the draw.
bool DrawLineStripWithCurrentCamera(LineParameters& parameters, const float* points, int count,
                                    const ShaderChannelBindings& bindings, float* boundsOut,
                                    const PropertyBlock* customProperties);

// Adds the class registration of LineRenderer (class ID 120).
void RegisterLineRendererClass();
