#pragma once
// Particle geometry: four view-space vertices per particle for the quad modes (drawn with an
// identity view matrix), or a copy of one of up to four meshes per particle in mesh mode.
// Everything that does not depend on the particle is worked out once per draw.
#include <cstddef>
#include <cstdint>

#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Vector3.h"

class ParticleSystemParticles;
class Mesh;

// The quad vertex: position, normal, colour, uv and tangent (channel mask 47), 52 bytes. The
// tangent carries the next sheet frame's corner and the blend towards it.
struct ParticleQuadVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv[2];
    float tangent[4];
};
static_assert(sizeof(ParticleQuadVertex) == 52, "the quad vertex is 52 bytes");

constexpr uint32_t kParticleQuadChannelMask = 47;

// The camera and renderer settings the quads are built from.
struct ParticleGeometryInput
{
    Matrix4x4f view;            // V: the device's view matrix
    Matrix4x4f simulationToWorld; // S
    int renderMode = 0;
    bool orthographic = false;
    float farClip = 1000.0f;
    float farPlaneViewportWidth = 0.0f; // D
    float maxParticleSize = 0.5f;
    Vector3f cameraVelocity{0, 0, 0}; // world space, per second
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float normalDirection = 1.0f;
    int tilesX = 1;
    int tilesY = 1;
};

// What every particle of one draw shares.
struct ParticleGeometryParams
{
    Matrix4x4f particleToView; // P = V × S
    Matrix4x4f viewToWorld;    // W
    int renderMode = 0;
    bool orthographic = false;
    float maxSizeConstant = 0.0f; // orthographic: D × max size
    float maxSizePerDepth = 0.0f; // perspective: D × max size / far
    Vector3f cameraVelocity{0, 0, 0}; // view space
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    int tilesX = 1;
    int tilesY = 1;
    float frames = 1.0f;
    float invTilesX = 1.0f;
    float invTilesY = 1.0f;
    Vector3f right{0, 0, 0};
    Vector3f up{0, 0, 0};
    Vector3f normalBase{0, 0, 0};
    float bend = 0.0f;
};

void ComputeParticleGeometryParams(const ParticleGeometryInput& input, ParticleGeometryParams& out);

// The largest drawn size at view depth z.
float ParticleMaxSizeAt(const ParticleGeometryParams& params, float z);

// The corners of sheet frame value frameValue: current frame (left, right, bottom, top), next
// frame's (left, top)-style corners the same way, and the blend.
struct ParticleSheetFrame
{
    float left, right, bottom, top;
    float nextLeft, nextRight, nextBottom, nextTop;
    float blend;
};
ParticleSheetFrame ComputeParticleSheetFrame(const ParticleGeometryParams& params, const float* frames, size_t index);

// Writes 4 × count vertices for particles [first, first + count) into out.
void GenerateParticleQuads(const ParticleGeometryParams& params, const ParticleSystemParticles& ps,
                           const ColorRGBA32* colors, const float* sizes, const float* frames, size_t first,
                           size_t count, ParticleQuadVertex* out);

// The mesh a particle of seed draws among meshCount meshes.
int ChooseParticleMesh(uint32_t randomSeed, int meshCount);
int ChooseParticleMeshForValue(float q, int meshCount);

// Mesh vertex layout from the shader's required channels: 0, 2 or 34.
uint32_t ParticleMeshFormatMask(uint32_t requiredChannels);
int ParticleMeshVertexSize(uint32_t formatMask);

// Point and direction transforms of an affine matrix.
inline Vector3f ParticleTransformPoint(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z + m.Get(0, 3),
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z + m.Get(1, 3),
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z + m.Get(2, 3));
}
inline Vector3f ParticleTransformDirection(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z,
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}
