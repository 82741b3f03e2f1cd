/*
 * Turns particles into view-space quads with world-space normals, four vertices per particle, and
 * holds the helpers that pick a mesh and size its vertices. ComputeParticleGeometryParams must run
 * first: it folds the camera, render mode and texture sheet into one parameter block.
 * GenerateParticleQuads then reads that block and the particle arrays, caps each size by depth,
 * places the corners by render mode and takes the texture rectangles from the sheet frame. Nothing
 * is kept between calls, so results depend on the arguments alone.
 */
#include "Runtime/Particles/ParticleSystemGeometry.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/Rand.h"

namespace ParticleGeometryUnit
{
// Goes in beside the particle's seed when a mesh is drawn; changing it can give existing seeds a
// different mesh.
constexpr uint32_t kMeshChoiceSalt = 0xBC524E5Fu;

// Vectors of length 1e-5 or less become zero instead of being divided by a length near zero.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v * (1.0f / length) : Vector3f(0, 0, 0);
}

void SetVertex(ParticleQuadVertex& vertex, const Vector3f& position, const Vector3f& normal, ColorRGBA32 color, float u,
               float v, float nextU, float nextV, float blend)
{
    vertex.position = position;
    vertex.normal = normal;
    vertex.color = color;
    vertex.uv[0] = u;
    vertex.uv[1] = v;
    // The tangent slot holds no tangent here: it carries the next frame's texture coordinate and
    // the weight for blending towards it.
    vertex.tangent[0] = nextU;
    vertex.tangent[1] = nextV;
    vertex.tangent[2] = blend;
    vertex.tangent[3] = 0.0f;
}

// Corner j's (u, v) of a frame: 0 (left, top), 1 (right, top), 2 (right, bottom), 3 (left, bottom).
void WriteQuad(ParticleQuadVertex* out, const Vector3f* positions, const Vector3f* normals, ColorRGBA32 color,
               const ParticleSheetFrame& f)
{
    SetVertex(out[0], positions[0], normals[0], color, f.left, f.top, f.nextLeft, f.nextTop, f.blend);
    SetVertex(out[1], positions[1], normals[1], color, f.right, f.top, f.nextRight, f.nextTop, f.blend);
    SetVertex(out[2], positions[2], normals[2], color, f.right, f.bottom, f.nextRight, f.nextBottom, f.blend);
    SetVertex(out[3], positions[3], normals[3], color, f.left, f.bottom, f.nextLeft, f.nextBottom, f.blend);
}

// Tiles count left to right from the top row, while v grows upwards. With 4x2 tiles, tile 5 is
// column 1, row 1: left 0.25, right 0.5, bottom 0, top 0.5. Rows are not wrapped, so tile 8 gives
// bottom -0.5 and top 0.
void FrameCorners(const ParticleGeometryParams& params, int i, float& left, float& right, float& bottom, float& top)
{
    const int column = i % params.tilesX;
    const int row = i / params.tilesX;
    left = static_cast<float>(column) * params.invTilesX;
    right = left + params.invTilesX;
    bottom = 1.0f - params.invTilesY - static_cast<float>(row) * params.invTilesY;
    top = bottom + params.invTilesY;
}
} // namespace ParticleGeometryUnit

using namespace ParticleGeometryUnit;

void ComputeParticleGeometryParams(const ParticleGeometryInput& input, ParticleGeometryParams& out)
{
    MultiplyMatrices3x4(input.view, input.simulationToWorld, out.particleToView);
    input.view.InvertAffine(out.viewToWorld);
    out.renderMode = input.renderMode;
    out.orthographic = input.orthographic;
    // A zero far distance becomes 1 because it is a divisor below.
    const float farClip = input.farClip != 0.0f ? input.farClip : 1.0f;
    out.maxSizeConstant = input.farPlaneViewportWidth * input.maxParticleSize;
    out.maxSizePerDepth = input.farPlaneViewportWidth * input.maxParticleSize / farClip;
    out.cameraVelocity = ParticleTransformDirection(input.view, input.cameraVelocity);
    out.cameraVelocityScale = input.cameraVelocityScale;
    out.velocityScale = input.velocityScale;
    out.lengthScale = input.lengthScale;
    // At least one tile each way, since both counts are used as divisors.
    out.tilesX = std::max(input.tilesX, 1);
    out.tilesY = std::max(input.tilesY, 1);
    out.frames = static_cast<float>(out.tilesX) * static_cast<float>(out.tilesY);
    out.invTilesX = 1.0f / static_cast<float>(out.tilesX);
    out.invTilesY = 1.0f / static_cast<float>(out.tilesY);

    // World-space axes of the quad plane. These defaults span the horizontal plane, and their
    // cross product is (0, 1, 0), straight up.
    Vector3f right0(-1, 0, 0), up0(0, 0, 1);
    if (input.renderMode == 3)
    {
        // Mode 3 stands upright: up stays world y, and right is kept horizontal while following
        // the view.
        up0 = Vector3f(0, 1, 0);
        right0 = NormalizeOrZero(Vector3f(input.view.Get(2, 2), 0, -input.view.Get(0, 2)));
    }
    out.right = ParticleTransformDirection(input.view, right0);
    out.up = ParticleTransformDirection(input.view, up0);

    // Maps 0..1 to 0..90 degrees. At 1 the sine is 1 and all four normals equal the facing
    // direction; at 0 only the outward bend is left.
    const float a = input.normalDirection * 90.0f * 0.017453292f;
    if (input.renderMode == 0 || input.renderMode == 1)
    {
        out.normalBase = std::sin(a) * ParticleTransformDirection(out.viewToWorld, Vector3f(0, 0, 1));
    }
    else
    {
        // The untransformed axes: the view-space ones would turn this world-space normal by the view twice.
        const Vector3f facing = NormalizeOrZero(Cross(right0, up0));
        out.normalBase = std::sin(a) * ParticleTransformDirection(out.viewToWorld,
                                                                  ParticleTransformDirection(input.view, facing));
    }
    // Mode 0 multiplies this by corner offsets of length sqrt(2), the other quad modes by unit
    // directions, so the factor 0.7071 keeps the normals at the same length.
    out.bend = std::cos(a) * (input.renderMode == 0 ? 0.70710677f : 1.0f);
}

// The camera looks down negative z, so -z is the depth. The perspective limit grows in proportion
// to it; the orthographic one is the same at every depth.
float ParticleMaxSizeAt(const ParticleGeometryParams& params, float z)
{
    return params.orthographic ? params.maxSizeConstant : -z * params.maxSizePerDepth;
}

ParticleSheetFrame ComputeParticleSheetFrame(const ParticleGeometryParams& params, const float* frames, size_t index)
{
    ParticleSheetFrame f{0, 1, 0, 1, 0, 1, 0, 1, 0};
    if (frames == nullptr)
        return f;
    // The stored frame is a fraction of the whole sheet: 0.4 of 8 tiles gives 3.2, so tile 3
    // blended 0.2 towards tile 4.
    const float value = params.frames * frames[index];
    // The cap keeps the cast to int and the later i + 1 in range; negative values and NaN select
    // tile 0.
    const float whole = value > 0.0f ? std::trunc(std::min(value, 1e9f)) : 0.0f;
    const int i = static_cast<int>(whole);
    f.blend = value - whole;
    FrameCorners(params, i, f.left, f.right, f.bottom, f.top);
    FrameCorners(params, i + 1, f.nextLeft, f.nextRight, f.nextBottom, f.nextTop);
    return f;
}

// Colours, sizes and frames are indexed by particle number, not from the start of the range, while
// out begins with the first particle's quad. It needs room for 4 * count vertices.
void GenerateParticleQuads(const ParticleGeometryParams& params, const ParticleSystemParticles& ps,
                           const ColorRGBA32* colors, const float* sizes, const float* frames, size_t first,
                           size_t count, ParticleQuadVertex* out)
{
    const Matrix4x4f& P = params.particleToView;
    const Matrix4x4f& W = params.viewToWorld;
    Vector3f positions[4];
    Vector3f normals[4];
    const size_t end = first + count;
    switch (params.renderMode)
    {
    case 1:
        for (size_t i = first; i < end; ++i, out += 4)
        {
            const Vector3f h = ParticleTransformPoint(P, ps.position[i]);
            const float size = sizes[i];
            const float half = std::min(size, ParticleMaxSizeAt(params, h.z)) * 0.5f;
            // Motion relative to the camera, in view space; cameraVelocityScale sets how much of
            // the camera's own motion counts.
            const Vector3f v = ParticleTransformDirection(P, ps.velocity[i] + ps.animatedVelocity[i]) -
                               params.cameraVelocityScale * params.cameraVelocity;
            const float sq = SqrMagnitude(v);
            // A particle that hardly moves keeps its tail on its head, so its quad has no area.
            Vector3f t = h;
            Vector3f p(1, 0, 0);
            if (sq > 1e-5f)
            {
                const float length = std::sqrt(sq);
                // The tail trails by speed * velocityScale plus lengthScale * size. With speed 10,
                // scales 0.1 and 2 and size 0.5, that is 1 + 1 = 2 units. The size used here is
                // the uncapped one; the cap limits only the width.
                t = h - v * (params.velocityScale + params.lengthScale * size / length);
                // The x and y of the cross product of tail and head, with the eye at the origin:
                // the width runs across the streak as seen on screen, and z stays 0.
                p = NormalizeOrZero(Vector3f(h.z * t.y - h.y * t.z, h.x * t.z - h.z * t.x, 0.0f));
            }
            const Vector3f side = p * half;
            positions[0] = h + side;
            positions[1] = t + side;
            positions[2] = t - side;
            positions[3] = h - side;
            const Vector3f bent = params.bend * ParticleTransformDirection(W, p);
            normals[0] = normals[1] = params.normalBase + bent;
            normals[2] = normals[3] = params.normalBase - bent;
            WriteQuad(out, positions, normals, colors[i], ComputeParticleSheetFrame(params, frames, i));
        }
        break;
    case 2:
    case 3:
        for (size_t i = first; i < end; ++i, out += 4)
        {
            const Vector3f c = ParticleTransformPoint(P, ps.position[i]);
            const float half = std::min(sizes[i], ParticleMaxSizeAt(params, c.z)) * 0.5f;
            // The extra 45 degrees turns the axes into the quad's diagonals, so d0 and d1 point at
            // corners 0 and 1, and their negatives at 2 and 3.
            const float angle = ps.rotation[i] + 0.7853982f;
            const float s = std::sin(angle), o = std::cos(angle);
            const Vector3f d0 = params.right * o + params.up * s;
            const Vector3f d1 = params.up * o - params.right * s;
            positions[0] = c + d0 * half;
            positions[1] = c + d1 * half;
            positions[2] = c - d0 * half;
            positions[3] = c - d1 * half;
            const Vector3f n0 = params.bend * ParticleTransformDirection(W, d0);
            const Vector3f n1 = params.bend * ParticleTransformDirection(W, d1);
            normals[0] = params.normalBase + n0;
            normals[1] = params.normalBase + n1;
            normals[2] = params.normalBase - n0;
            normals[3] = params.normalBase - n1;
            WriteQuad(out, positions, normals, colors[i], ComputeParticleSheetFrame(params, frames, i));
        }
        break;
    default:
    {
        // The view-plane offsets (x, y, 0) bend the normals along W's first two columns.
        const Vector3f bendX = params.bend * ParticleTransformDirection(W, Vector3f(1, 0, 0));
        const Vector3f bendY = params.bend * ParticleTransformDirection(W, Vector3f(0, 1, 0));
        for (size_t i = first; i < end; ++i, out += 4)
        {
            const Vector3f c = ParticleTransformPoint(P, ps.position[i]);
            const float half = std::min(sizes[i], ParticleMaxSizeAt(params, c.z)) * 0.5f;
            const float rotation = ps.rotation[i];
            const float s = rotation != 0.0f ? std::sin(rotation) : 0.0f;
            const float o = rotation != 0.0f ? std::cos(rotation) : 1.0f;
            // Corners (-1, 1), (1, 1), (1, -1), (-1, -1) turned clockwise by the rotation, in the
            // order WriteQuad expects. At 90 degrees corner 0 moves from (-1, 1) to (1, 1).
            const float corners[4][2] = {{s - o, s + o}, {s + o, o - s}, {o - s, -s - o}, {-s - o, s - o}};
            for (int j = 0; j < 4; ++j)
            {
                positions[j] = Vector3f(c.x + corners[j][0] * half, c.y + corners[j][1] * half, c.z);
                normals[j] = params.normalBase + corners[j][0] * bendX + corners[j][1] * bendY;
            }
            WriteQuad(out, positions, normals, colors[i], ComputeParticleSheetFrame(params, frames, i));
        }
        break;
    }
    }
}

int ChooseParticleMeshForValue(float q, int meshCount)
{
    for (int j = 0; j < meshCount; ++j)
        if (q <= static_cast<float>(j + 1) / static_cast<float>(meshCount))
            return j;
    return meshCount - 1;
}

int ChooseParticleMesh(uint32_t randomSeed, int meshCount)
{
    return ChooseParticleMeshForValue(Rand::GetSeededFloat(randomSeed, kMeshChoiceSalt), meshCount);
}

// Keeps bits 2 and 32 only, and 32 brings 2 with it, so a request of 32 becomes 34. The result is
// thus 0, 2 or 34, the masks ParticleMeshVertexSize knows.
uint32_t ParticleMeshFormatMask(uint32_t requiredChannels)
{
    uint32_t mask = requiredChannels & (2u | 32u);
    if ((mask & 32u) != 0)
        mask |= 2u;
    return mask;
}

// Size in bytes: bit 2 adds 12 to the basic 24, and bit 32 a further 16. A mask that
// ParticleMeshFormatMask cannot produce gives 0.
int ParticleMeshVertexSize(uint32_t formatMask)
{
    switch (formatMask)
    {
    case 0: return 24;
    case 2: return 36;
    case 34: return 52;
    default: return 0;
    }
}
