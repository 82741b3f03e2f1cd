#pragma once
// ParticleRenderer: draws the particles of the emitter on the same game object as camera-
// facing, stretched or flat quads, built on the CPU in view space into one dynamic-buffer chunk
// per draw. It keeps the texture-sheet frame table and bounds padded by the particle size.
#include <cstdint>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

enum { kRendererLegacyParticle = 5 };

enum LegacyStretchMode
{
    kLegacyBillboard = 0,
    kLegacyStretchForward = 1,
    kLegacySortedBillboard = 2,
    kLegacyStretchBackward = 3,
    kLegacyHorizontal = 4,
    kLegacyVertical = 5,
};

// The largest frame table (16 MB): a bigger tile product, one that overflows the signed 32-bit
// frame count included, would exhaust memory on bad data, so it is cut to this (logged once).
enum { kMaxLegacyParticleFrames = 1 << 20 };

struct ParticleFrameRect
{
    float u, v, width, height;
};

// One corner as written into the chunk: position, normal, colour, first uv (channel mask 0x0F).
struct LegacyParticleVertex
{
    Vector3f position;
    Vector3f normal;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(LegacyParticleVertex) == 36, "legacy particle vertices are 36 bytes");

// The stored texture-sheet settings.
struct ParticleUVAnimation
{
    int32_t xTile = 1;
    int32_t yTile = 1;
    float cycles = 1.0f;
    static const char* GetTypeString() { return "UVAnimation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(xTile, "x Tile", 0x800);
        transfer.Transfer(yTile, "y Tile", 0x800);
        transfer.Transfer(cycles, "cycles", 0x800);
    }
};

// What the quad builder needs of the camera and the renderer for one draw.
struct LegacyQuadSettings
{
    Matrix4x4f view;          // emitter space to view space
    Vector3f cameraVelocity;  // in emitter space
    Vector3f planeAxis1{1.0f, 0.0f, 0.0f};
    Vector3f planeAxis2{0.0f, 0.0f, 1.0f};
    float sizeLimit = 1e30f;  // f0 of the size limit
    float farPlane = 1.0f;
    bool orthographic = false;
    int stretchMode = 0;
    float cameraVelocityScale = 0.0f;
    float lengthScale = 2.0f;
    float velocityScale = 0.0f;
    const ParticleFrameRect* frames = nullptr;
    int frameCount = 0;
    float cycles = 1.0f;
};

// Four corners per particle, in array order, into vertices (4 × count).
void BuildLegacyParticleQuads(const LegacyQuadSettings& settings, const Particle* particles, size_t count,
                              LegacyParticleVertex* vertices);
// Back-to-front order for the sorted billboard: ascending key (the view matrix's depth row
// dotted with the position), by neighbour swaps in place; keys is scratch of any size.
void SortLegacyParticlesByDepth(const Matrix4x4f& view, Particle* particles, size_t count, std::vector<float>& keys);

class ParticleRenderer : public Renderer
{
public:
    static constexpr int kClassId = 26;
    static const char* GetClassStringStatic() { return "ParticleRenderer"; }
    ParticleRenderer(MemoryLabel label, int mode);
    ~ParticleRenderer() override = default;
    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Render(int subsetIndex, const ShaderChannelBindings& bindings) override;
    void UpdateTransformInfo() override;
    void UpdateSceneRegistration() override;
    void BuildUVFrames();

    int GetFrameCount() const { return m_FrameCount; }
    const std::vector<ParticleFrameRect>& GetFrames() const { return m_Frames; }
    // The settings of a draw with the current camera and device, as Render uses them.
    bool ComputeQuadSettings(ParticleEmitter& emitter, LegacyQuadSettings& out);

    float m_CameraVelocityScale = 0.0f;
    int32_t m_StretchParticles = 0;
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0.0f;
    float m_MaxParticleSize = 0.25f;
    ParticleUVAnimation m_UVAnimation;

private:
    ParticleEmitter* FindEmitter();
    int32_t m_FrameCount = 0;
    std::vector<ParticleFrameRect> m_Frames;
};

template <class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Renderer::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
    {
        transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
        transfer.Transfer(m_StretchParticles, "m_StretchParticles", 0x800);
        transfer.Transfer(m_LengthScale, "m_LengthScale", 0x800);
        transfer.Transfer(m_VelocityScale, "m_VelocityScale");
        transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
        transfer.Transfer(m_UVAnimation, "UV Animation");
    }
}
