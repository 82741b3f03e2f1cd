#pragma once
// TrailRenderer: a fading ribbon behind its moving game object. While the object moves it
// records world positions (at most one per frame, only past a minimum distance from the
// last one); each lives for a fixed time. The ribbon runs from the object's current
// position back through them, coloured from a five-colour gradient, and is written into
// the device's dynamic vertex buffer at every draw. Once faded it can destroy its object.
#include <cstdint>
#include <deque>

#include "Runtime/Meshes/LineRenderer.h"

// The five gradient colours in stored form: "m_Color[0]" to "m_Color[4]" under a "Gradient".
struct TrailGradientField
{
    ColorRGBA32* colors;
    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
        for (int i = 0; i < 5; ++i)
            TransferPackedColor(transfer, colors[i], kNames[i], 0);
    }
};

class TrailRenderer : public Renderer
{
public:
    static constexpr int kClassId = 96;
    static const char* GetClassStringStatic() { return "TrailRenderer"; }
    TrailRenderer(MemoryLabel label, int mode);
    ~TrailRenderer() override = default;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Render(int subsetIndex, const ShaderChannelBindings& bindings) override;
    void UpdateTransformInfo() override;
    // The per-frame trail update: age out, record, arm or fire the self-destruction.
    void UpdateSceneRegistration() override;
    void OnTransformChanged(int changeFlags);

    float GetTime() const { return m_Time; }
    void SetTime(float seconds) { m_Time = seconds; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool value) { m_Autodestruct = value; }
    float GetStartWidth() const { return m_Parameters.startWidth; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetWidths(float startWidth, float endWidth);
    const ColorRGBA32* GetColors() const { return m_Colors; }
    void SetColor(int index, const ColorRGBA32& color);

    // Recorded world positions and their game times, newest first.
    const std::deque<Vector3f>& GetPoints() const { return m_Points; }
    const std::deque<float>& GetTimes() const { return m_Times; }
    // Stored world box of the ribbon: min x, y, z then max x, y, z.
    const float* GetBounds() const { return m_Bounds; }

private:
    bool m_Moved = false;
    bool m_HadTrail = false;
    std::deque<Vector3f> m_Points;
    std::deque<float> m_Times;
    float m_Bounds[6] = {0, 0, 0, 0, 0, 0};
    ColorRGBA32 m_Colors[5];
    LineParameters m_Parameters;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;
};

template <class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
    {
        transfer.Transfer(m_Time, "m_Time", 0x800);
        transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", 0x800);
        transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", 0x800);
        TrailGradientField gradient{m_Colors};
        transfer.Transfer(gradient, "m_Colors", 0x800);
        transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
        transfer.Transfer(m_Autodestruct, "m_Autodestruct");
        if constexpr (TransferFunction::kIsReading)
        {
            if (!m_Autodestruct)
                m_HadTrail = false;
        }
    }
}

// Adds the class registration of TrailRenderer (class ID 96) and its transform handler.
void RegisterTrailRendererClass();
