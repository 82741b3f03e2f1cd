/*
 * Keeps a square grid of 16-bit heights and answers from it for rendering, queries and physics.
 * Heights are grouped into patches on several detail levels, and each patch has a cached error and
 * a cached vertical range that must be recomputed after its samples change. For drawing, a patch
 * gets vertices with normals that look across terrain seams, plus an index strip shared by all
 * patches with the same edge mask. For physics, the same samples are packed into a height field
 * that is created on first request and reloaded in place later. Linked colliders are held as plain
 * pointers and recreated after the field has been refreshed.
 */
#include "Runtime/Terrain/Heightmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainPatchRenderer.h"
#include "Runtime/Physics/PhysicsHeightField.h"
#include "platform/physicskit/PhysicsKitHeightField.h"

Heightmap::Heightmap(TerrainData* owner) : m_TerrainData(owner) {}

Heightmap::~Heightmap()
{
    // The field goes through the physics module if there is one, before the links to the colliders
    // are dropped.
    ReleaseHeightField();
    // The colliders stay alive; they only forget this list.
    std::vector<TerrainCollider*> colliders;
    // Swapping empties the member first, so a callback that reaches UnlinkCollider finds nothing
    // to erase and cannot disturb the loop.
    colliders.swap(m_Colliders);
    for (TerrainCollider* collider : colliders)
        collider->ForgetHeightmapLink();
}

// Resets the terrain to flat ground: heights, errors and ranges all become zero, which agree with
// each other without a recompute. An existing physics field is not touched here.
void Heightmap::SetResolution(int levels, const Vector3f& scale)
{
    m_Levels = std::max(0, levels);
    // The extra sample closes the last cell: with a patch size of 16, two levels give 16 * 4 + 1 =
    // 65 samples per side. Neighbouring patches share their border samples. The level count must
    // be set before the patch arrays are sized, because GetTotalPatchCount reads it.
    m_Width = m_Height = kPatchSize * (1 << m_Levels) + 1;
    m_Scale = scale;
    m_Heights.assign(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height), 0);
    m_PrecomputedError.assign(static_cast<size_t>(GetTotalPatchCount()), 0.0f);
    m_MinMaxPatchHeights.assign(static_cast<size_t>(GetTotalPatchCount()) * 2, 0.0f);
}

// Out-of-range coordinates return the nearest edge sample, which lets filters read past the
// border. The grid must not be empty, since there would be no valid range to clamp to; GetHeight
// checks this first.
int16_t Heightmap::GetRawSample(int x, int y) const
{
    x = std::clamp(x, 0, m_Width - 1);
    y = std::clamp(y, 0, m_Height - 1);
    // Samples with the same x lie next to each other. The vertex layout and the rows of the
    // physics field follow the same x-major order, so changing it here means changing them too.
    return m_Heights[static_cast<size_t>(x * m_Height + y)];
}

// Rebuilds both caches from the current heights. Level 0 has the most patches, 1 << m_Levels per
// side, and the top level is a single patch over the whole terrain.
void Heightmap::RecomputeAllPatches()
{
    m_PrecomputedError.assign(static_cast<size_t>(GetTotalPatchCount()), 0.0f);
    m_MinMaxPatchHeights.assign(static_cast<size_t>(GetTotalPatchCount()) * 2, 0.0f);
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int n = 1 << (m_Levels - level);
        for (int py = 0; py < n; ++py)
            for (int px = 0; px < n; ++px)
            {
                m_PrecomputedError[static_cast<size_t>(GetPatchIndex(px, py, level))] =
                    ComputePatchError(px, py, level);
                ComputePatchMinMax(px, py, level);
            }
    }
}

// Checks that the sizes agree with the level count. The level range is tested first because the
// shifts below depend on it. A cleared heightmap fails, as its width is 0 while level 0 still asks
// for one patch plus a sample.
bool Heightmap::IsConsistent() const
{
    if (m_Levels < 0 || m_Levels > 12)
        return false;
    const int side = kPatchSize * (1 << m_Levels) + 1;
    if (m_Width != side || m_Height != side)
        return false;
    const size_t patches = static_cast<size_t>(GetTotalPatchCount());
    return m_Heights.size() == static_cast<size_t>(side) * static_cast<size_t>(side) &&
           m_PrecomputedError.size() == patches && m_MinMaxPatchHeights.size() == patches * 2;
}

bool Heightmap::IsEmpty() const
{
    return m_Width == 0 && m_Height == 0 && m_Levels == 0 && m_Heights.empty() && m_PrecomputedError.empty() &&
           m_MinMaxPatchHeights.empty();
}

// Leaves the state that IsEmpty recognises. The physics field and the collider links stay as they
// are.
void Heightmap::Clear()
{
    m_Heights.clear();
    m_PrecomputedError.clear();
    m_MinMaxPatchHeights.clear();
    m_Width = m_Height = 0;
    m_Levels = 0;
}

float Heightmap::GetHeight(int x, int y) const
{
    if (m_Heights.empty())
        return 0.0f;
    // Raw samples are fractions of kMaxHeight, so a sample equal to kMaxHeight comes out at
    // m_Scale.y.
    return static_cast<float>(GetRawSample(x, y)) * m_Scale.y / kMaxHeight;
}

// Takes u and v over the whole terrain, 0 to 1, and interpolates on the triangle under the point,
// not bilinearly, so the result matches the surface drawn at full detail.
float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    const float fx = u * static_cast<float>(m_Width - 1);
    const float fy = v * static_cast<float>(m_Height - 1);
    // Far outside the grid the conversion would overflow; any such index clamps to the edge.
    const int x = static_cast<int>(std::clamp(fx, -2.0f, static_cast<float>(m_Width + 1)));
    const int y = static_cast<int>(std::clamp(fy, -2.0f, static_cast<float>(m_Height + 1)));
    const float dx = fx - static_cast<float>(x);
    const float dy = fy - static_cast<float>(y);
    const float h00 = GetHeight(x, y);
    // Cells are split along the diagonal from (0, 0) to (1, 1), as in BuildPatchTriangles. With
    // h00 = 0, h10 = 4, h11 = 6, dx = 0.75 and dy = 0.25 the first half applies: 0 + 0.75 * 4 +
    // 0.25 * 2 = 3.5. On the diagonal both formulas agree.
    if (dx > dy)
    {
        const float h10 = GetHeight(x + 1, y);
        const float h11 = GetHeight(x + 1, y + 1);
        return h00 + dx * (h10 - h00) + dy * (h11 - h10);
    }
    const float h01 = GetHeight(x, y + 1);
    const float h11 = GetHeight(x + 1, y + 1);
    return h00 + dx * (h11 - h01) + dy * (h01 - h00);
}

namespace
{
// Builds a normal from the eight samples around (x, y). The height source is a parameter so that
// the same filter works inside one terrain and across neighbours.
template <class HeightAt>
Vector3f SobelFrom(HeightAt h, int x, int y, const Vector3f& scale)
{
    // Differences taken pairwise so that level ground gives exactly zero slopes.
    const float gx = ((h(x + 1, y - 1) - h(x - 1, y - 1)) + 2.0f * (h(x + 1, y) - h(x - 1, y)) +
                      (h(x + 1, y + 1) - h(x - 1, y + 1))) /
                     scale.x;
    const float gy = ((h(x - 1, y + 1) - h(x - 1, y - 1)) + 2.0f * (h(x, y + 1) - h(x, y - 1)) +
                      (h(x + 1, y + 1) - h(x + 1, y - 1))) /
                     scale.z;
    // The weights 1, 2, 1 over a distance of two samples make each sum eight times the real slope,
    // hence 8 as the upward part and 64 as its square. A rise of 1 per unit along x gives gx = 2 +
    // 4 + 2 = 8 and a normal of about (-0.71, 0.71, 0).
    const float length = std::sqrt(gx * gx + 64.0f + gy * gy);
    return Vector3f(-gx / length, 8.0f / length, -gy / length);
}

// Returns null for a missing renderer or one without terrain data, so callers can treat both as
// having no neighbour.
const Heightmap* HeightmapOfRenderer(const TerrainPatchRenderer* renderer)
{
    if (renderer == nullptr)
        return nullptr;
    TerrainData* data = renderer->GetTerrainData();
    return data != nullptr ? &data->GetHeightmap() : nullptr;
}
} // namespace

Vector3f Heightmap::GetSobelNormal(int x, int y) const
{
    return SobelFrom([this](int sx, int sy) { return GetHeight(sx, sy); }, x, y, m_Scale);
}

// Reads a height that may lie just outside this terrain by moving to the adjoining one. Without a
// renderer or a neighbour the coordinate stays out of range and GetHeight clamps it to the edge.
float Heightmap::GetHeightAcrossNeighbors(int x, int y, const TerrainPatchRenderer* renderer) const
{
    const Heightmap* map = this;
    const TerrainPatchRenderer* at = renderer;
    if (at != nullptr)
    {
        if (x < 0)
        {
            const TerrainPatchRenderer* left = at->GetNeighbour(TerrainPatchRenderer::kLeft);
            if (const Heightmap* other = HeightmapOfRenderer(left))
            {
                // Adjoining terrains share their border samples, so the shift is width - 1. For a
                // neighbour 33 wide, x = -1 becomes 31, one step inside its last column, 32.
                x += other->m_Width - 1;
                map = other;
                at = left;
            }
        }
        else if (x >= m_Width)
        {
            const TerrainPatchRenderer* right = at->GetNeighbour(TerrainPatchRenderer::kRight);
            if (const Heightmap* other = HeightmapOfRenderer(right))
            {
                // The same shared border on the other side: x = m_Width becomes 1, because column
                // 0 of the neighbour repeats the last column here.
                x += 1 - m_Width;
                map = other;
                at = right;
            }
        }
        // The vertical step starts from the terrain reached sideways, so a corner sample is found
        // by going left or right and then down or up.
        if (y < 0)
        {
            const TerrainPatchRenderer* bottom = at->GetNeighbour(TerrainPatchRenderer::kBottom);
            if (const Heightmap* other = HeightmapOfRenderer(bottom))
            {
                y += other->m_Height - 1;
                map = other;
            }
        }
        else if (y >= map->m_Height)
        {
            const TerrainPatchRenderer* top = at->GetNeighbour(TerrainPatchRenderer::kTop);
            if (const Heightmap* other = HeightmapOfRenderer(top))
            {
                y += 1 - map->m_Height;
                map = other;
            }
        }
    }
    return map->GetHeight(x, y);
}

// Used for patch vertices, so that lighting continues over the seam between terrains instead of
// flattening at the clamped edge.
Vector3f Heightmap::GetSobelNormalAcrossNeighbors(int x, int y, const TerrainPatchRenderer* renderer) const
{
    return SobelFrom([this, renderer](int sx, int sy) { return GetHeightAcrossNeighbors(sx, sy, renderer); }, x, y,
                     m_Scale);
}

Vector3f Heightmap::GetInterpolatedNormal(float u, float v) const
{
    const float fx = u * static_cast<float>(m_Width - 1);
    const float fy = v * static_cast<float>(m_Height - 1);
    const int x = static_cast<int>(std::clamp(fx, -2.0f, static_cast<float>(m_Width + 1)));
    const int y = static_cast<int>(std::clamp(fy, -2.0f, static_cast<float>(m_Height + 1)));
    const float dx = fx - static_cast<float>(x);
    const float dy = fy - static_cast<float>(y);
    const Vector3f n00 = GetSobelNormal(x, y);
    const Vector3f n10 = GetSobelNormal(x + 1, y);
    const Vector3f n01 = GetSobelNormal(x, y + 1);
    const Vector3f n11 = GetSobelNormal(x + 1, y + 1);
    // The four weights add up to 1, but a blend of differing unit vectors is shorter than 1 and
    // has to be normalised again. A zero blend returns the zero vector instead of dividing by
    // zero.
    const Vector3f n = n00 * ((1.0f - dx) * (1.0f - dy)) + n10 * (dx * (1.0f - dy)) + n01 * ((1.0f - dx) * dy) +
                       n11 * (dx * dy);
    const float length = Magnitude(n);
    return length > 0.0f ? n / length : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Heightmap::GetSize() const
{
    // A row of m_Width samples spans m_Width - 1 cells.
    return Vector3f(m_Scale.x * static_cast<float>(m_Width - 1), m_Scale.y, m_Scale.z * static_cast<float>(m_Height - 1));
}

// Patches of all levels share one array: level 0 first, row by row, then each coarser level. With
// m_Levels = 2 the levels hold 16, 4 and 1 patches, so patch (1, 0) of level 1 has index 1 + 16 =
// 17.
int Heightmap::GetPatchIndex(int px, int py, int level) const
{
    int index = px + py * (1 << (m_Levels - level));
    for (int i = 0; i < level; ++i)
        index += 1 << (2 * (m_Levels - i));
    return index;
}

// The single patch of the top level is the last entry, so its index plus one is the count: 20 + 1
// = 21 for two levels.
int Heightmap::GetTotalPatchCount() const { return GetPatchIndex(0, 0, m_Levels) + 1; }

float Heightmap::GetPatchError(int px, int py, int level) const
{
    const size_t index = static_cast<size_t>(GetPatchIndex(px, py, level));
    return index < m_PrecomputedError.size() ? m_PrecomputedError[index] : 0.0f;
}

// The box is in the terrain's own space with sample (0, 0) at the origin, given as centre and half
// size. If the range cache has no entry for the patch, the box is flat at height 0.
AABB Heightmap::GetPatchBounds(int px, int py, int level) const
{
    const float step = static_cast<float>(kPatchSize * (1 << level));
    const float x0 = static_cast<float>(px) * step * m_Scale.x;
    const float x1 = static_cast<float>(px + 1) * step * m_Scale.x;
    const float z0 = static_cast<float>(py) * step * m_Scale.z;
    const float z1 = static_cast<float>(py + 1) * step * m_Scale.z;
    const size_t index = static_cast<size_t>(GetPatchIndex(px, py, level)) * 2;
    float lo = 0.0f;
    float hi = 0.0f;
    if (index + 1 < m_MinMaxPatchHeights.size())
    {
        // Ranges are stored divided by m_Scale.y, so a new vertical scale takes effect here
        // without a recompute. Patch errors, in contrast, are stored in scaled height units.
        lo = m_MinMaxPatchHeights[index] * m_Scale.y;
        hi = m_MinMaxPatchHeights[index + 1] * m_Scale.y;
    }
    return AABB(Vector3f((x0 + x1) * 0.5f, (lo + hi) * 0.5f, (z0 + z1) * 0.5f),
                Vector3f((x1 - x0) * 0.5f, (hi - lo) * 0.5f, (z1 - z0) * 0.5f));
}

// Reads the 17 x 17 samples that the patch draws, 1 << level apart. The first index of g runs
// along x.
void Heightmap::GetPatchSamples(int px, int py, int level, float (&g)[17][17]) const
{
    const int step = 1 << level;
    for (int i = 0; i < kPatchVertices; ++i)
        for (int j = 0; j < kPatchVertices; ++j)
            g[i][j] = GetHeight((px * kPatchSize + i) * step, (py * kPatchSize + j) * step);
}

// Finds the largest vertical distance between the full-resolution heights and the patch's coarser
// grid, interpolated between its samples. Level 0 uses every sample and therefore has no error.
float Heightmap::ComputePatchError(int px, int py, int level) const
{
    if (level == 0)
        return 0.0f;
    float g[17][17];
    GetPatchSamples(px, py, level, g);
    const int step = 1 << level;
    const int span = kPatchSize * step;
    const float inverse = 1.0f / static_cast<float>(17 * step);
    float error = 0.0f;
    for (int i = 0; i <= span; ++i)
    {
        // This amounts to i / step, the position on the coarse grid. At level 1, i = 5 gives 2.5,
        // halfway between rows 2 and 3. The last i gives 16, where the clamped r1 keeps the lookup
        // inside g.
        const float s = 17.0f * (static_cast<float>(i) * inverse);
        const int r = std::min(static_cast<int>(s), 16);
        const float fs = s - static_cast<float>(r);
        const int r1 = std::min(r + 1, 16);
        for (int j = 0; j <= span; ++j)
        {
            const float t = 17.0f * (static_cast<float>(j) * inverse);
            const int c = std::min(static_cast<int>(t), 16);
            const float ft = t - static_cast<float>(c);
            const int c1 = std::min(c + 1, 16);
            // The bilinear blend in its difference form, exact on level ground.
            const float near = g[r][c] + fs * (g[r1][c] - g[r][c]);
            const float far = g[r][c1] + fs * (g[r1][c1] - g[r][c1]);
            const float value = near + ft * (far - near);
            const float actual = GetHeight(px * span + i, py * span + j);
            error = std::max(error, std::fabs(actual - value));
        }
    }
    return error;
}

// Takes the range of the samples drawn at this level; peaks between them are not included.
void Heightmap::ComputePatchMinMax(int px, int py, int level)
{
    float g[17][17];
    GetPatchSamples(px, py, level, g);
    float lo = g[0][0];
    float hi = g[0][0];
    for (int i = 0; i < kPatchVertices; ++i)
        for (int j = 0; j < kPatchVertices; ++j)
        {
            lo = std::min(lo, g[i][j]);
            hi = std::max(hi, g[i][j]);
        }
    const size_t index = static_cast<size_t>(GetPatchIndex(px, py, level)) * 2;
    // Dividing by a zero scale has no useful result, so the old range is kept.
    if (index + 1 >= m_MinMaxPatchHeights.size() || m_Scale.y == 0.0f)
        return;
    m_MinMaxPatchHeights[index] = lo / m_Scale.y;
    m_MinMaxPatchHeights[index + 1] = hi / m_Scale.y;
}

// Recomputes only patches whose error was set to infinity, the mark for changed heights, and
// returns their indices. Storing the new finite error removes the mark, so a second call finds
// nothing to do.
void Heightmap::RecomputeInvalidPatches(std::vector<int>& invalid)
{
    invalid.clear();
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int n = 1 << (m_Levels - level);
        for (int py = 0; py < n; ++py)
            for (int px = 0; px < n; ++px)
            {
                const int index = GetPatchIndex(px, py, level);
                if (static_cast<size_t>(index) >= m_PrecomputedError.size())
                    continue;
                float& error = m_PrecomputedError[static_cast<size_t>(index)];
                if (error != std::numeric_limits<float>::infinity())
                    continue;
                error = ComputePatchError(px, py, level);
                ComputePatchMinMax(px, py, level);
                invalid.push_back(index);
            }
    }
}

// Writes the 17 x 17 vertices in the order i * 17 + j, with i along x; PatchTriangleWriter numbers
// them the same way. The texture coordinates run from 0 to 1 over the whole terrain, not over the
// patch.
void Heightmap::FillPatchVertices(int px, int py, int level, const TerrainPatchRenderer* renderer,
                                  TerrainVertex* vertices) const
{
    const int step = 1 << level;
    const float inverseWidth = 1.0f / static_cast<float>(m_Width - 1);
    const float inverseHeight = 1.0f / static_cast<float>(m_Height - 1);
    const float u0 = static_cast<float>(px * kPatchSize * step) / static_cast<float>(m_Width - 1);
    const float v0 = static_cast<float>(py * kPatchSize * step) / static_cast<float>(m_Height - 1);
    for (int i = 0; i < kPatchVertices; ++i)
        for (int j = 0; j < kPatchVertices; ++j)
        {
            const int X = (px * kPatchSize + i) * step;
            const int Y = (py * kPatchSize + j) * step;
            TerrainVertex& vertex = vertices[i * kPatchVertices + j];
            vertex.position = Vector3f(static_cast<float>(X) * m_Scale.x, GetHeight(X, Y),
                                       static_cast<float>(Y) * m_Scale.z);
            vertex.u = u0 + static_cast<float>(step) * inverseWidth * static_cast<float>(i);
            vertex.v = v0 + static_cast<float>(step) * inverseHeight * static_cast<float>(j);
            // The normal uses direct neighbours at full resolution whatever the level, so a shared
            // vertex keeps its normal when the detail changes.
            vertex.normal = GetSobelNormalAcrossNeighbors(X, Y, renderer);
        }
}

int Heightmap::GetMaterialIndex() const
{
    PhysicMaterial* material = m_DefaultPhysicMaterial.Get();
    return material != nullptr ? material->GetMaterialIndex() : 0;
}

// Packs one word per sample, in grid order: the height in the low 16 bits and the 7-bit material
// index twice, from bit 16 and from bit 24. Material 3 with height -1 gives 0x0383ffff.
void Heightmap::BuildHeightFieldSamples(std::vector<uint32_t>& samples) const
{
    const uint32_t material = static_cast<uint32_t>(GetMaterialIndex()) & 0x7fu;
    const uint32_t high = (material << 16) | (1u << 23) | (material << 24);
    samples.resize(m_Heights.size());
    // Going through uint16_t first stops a negative height from extending its sign into the
    // material bits.
    for (size_t k = 0; k < m_Heights.size(); ++k)
        samples[k] = static_cast<uint32_t>(static_cast<uint16_t>(m_Heights[k])) | high;
}

// Creates the field on first use. The result is still null when there is no physics module or the
// grid is inconsistent.
void* Heightmap::GetHeightField()
{
    if (m_HeightField == nullptr)
        CreateOrUpdateHeightField();
    return m_HeightField;
}

namespace
{
// The patch layout: position, normal and the texture coordinate twice (first and second).
void DescribePatchVertices(VertexBufferData& data, TerrainVertex* vertices)
{
    data = VertexBufferData();
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
    // At 24, after the normal: offset 20 would read the normal's z as the texture coordinate.
    data.channels[kShaderChannelTexCoord0] = {0, 24, kChannelFormatFloat, 2};
    data.channels[kShaderChannelTexCoord1] = {0, 24, kChannelFormatFloat, 2};
    data.streams[0].channelMask = 27;
    data.streams[0].offset = 0;
    data.streams[0].stride = sizeof(TerrainVertex);
    data.vertexCount = Heightmap::kPatchVertices * Heightmap::kPatchVertices;
    data.buffer = reinterpret_cast<uint8_t*>(vertices);
    data.dataSize = static_cast<uint32_t>(data.vertexCount * sizeof(TerrainVertex));
}
} // namespace

// Uploads the vertices and records their count and the bounds. Those bounds come from the cached
// range, so changed patches need their recompute before this call.
void Heightmap::UpdatePatchMesh(VBO& vbo, PatchNode& record, int px, int py, int level,
                                const TerrainPatchRenderer* renderer) const
{
    std::vector<TerrainVertex> vertices(kPatchVertices * kPatchVertices);
    FillPatchVertices(px, py, level, renderer, vertices.data());
    VertexBufferData buffer;
    DescribePatchVertices(buffer, vertices.data());
    vbo.UpdateVertexData(buffer);
    record.vertexCount = buffer.vertexCount;
    record.localBounds = GetPatchBounds(px, py, level);
}

// The indices belong to the shared cache, so they are only borrowed here and nothing is freed
// afterwards.
void Heightmap::UpdatePatchIndices(VBO& vbo, PatchNode& record, int edgeMask)
{
    const PatchIndexStrip strip = GetPatchIndexStrip(edgeMask);
    IndexBufferData indices;
    indices.indices = strip.indices;
    indices.count = strip.count;
    // The mask has one bit per topology: 1 (strip) becomes 2, and 0 (list) becomes 1.
    indices.topologyMask = 1u << strip.topology;
    vbo.UpdateIndexData(indices);
    record.indexCount = strip.count;
    record.topology = strip.topology;
}

void Heightmap::CreateOrUpdateHeightField()
{
    // Without a physics module there is nothing to collide with.
    if (GetPhysicsInterface() == nullptr || !IsConsistent())
        return;
    std::vector<uint32_t> samples;
    BuildHeightFieldSamples(samples);
    PhysicsHeightFieldDesc desc;
    // The kit's rows run along x.
    desc.rows = m_Width;
    desc.columns = m_Height;
    desc.samples = samples.data();
    desc.sampleCount = samples.size();
    // An existing field is reloaded in place: the shapes built from it after this see the new grid.
    if (m_HeightField != nullptr)
    {
        GetPhysicsInterface()->LoadHeightField(m_HeightField, desc);
        return;
    }
    m_HeightField = GetPhysicsInterface()->CreateHeightField(desc);
}

// Clearing the pointer makes a repeated call harmless and lets GetHeightField create a new field
// later.
void Heightmap::ReleaseHeightField()
{
    if (m_HeightField == nullptr)
        return;
    if (IPhysics* physics = GetPhysicsInterface())
        physics->ReleaseHeightField(m_HeightField);
    else
        delete m_HeightField;
    m_HeightField = nullptr;
}

// The field is refreshed before the colliders are recreated, so that they are built from the new
// heights.
void Heightmap::RebuildPhysics()
{
    CreateOrUpdateHeightField();
    // A copy: creating relinks each collider at the front.
    const std::vector<TerrainCollider*> colliders = m_Colliders;
    for (TerrainCollider* collider : colliders)
        collider->Create(nullptr);
}

// Puts the collider at the front and keeps it in the list only once.
void Heightmap::LinkCollider(TerrainCollider* collider)
{
    auto found = std::find(m_Colliders.begin(), m_Colliders.end(), collider);
    // In an empty list begin() equals end(), so the second test is needed to let the first
    // collider through to the insertion.
    if (found == m_Colliders.begin() && found != m_Colliders.end())
        return;
    if (found != m_Colliders.end())
        m_Colliders.erase(found);
    m_Colliders.insert(m_Colliders.begin(), collider);
}

void Heightmap::UnlinkCollider(TerrainCollider* collider)
{
    auto found = std::find(m_Colliders.begin(), m_Colliders.end(), collider);
    if (found != m_Colliders.end())
        m_Colliders.erase(found);
}

// ---- patch triangles and strips ----

namespace
{
// Turns patch coordinates from 0 to 16 into vertex numbers: (1, 3) becomes 1 * 17 + 3 = 20.
struct PatchTriangleWriter
{
    std::vector<uint32_t>& out;
    void operator()(int x0, int y0, int x1, int y1, int x2, int y2) const
    {
        out.push_back(static_cast<uint32_t>(x0 * 17 + y0));
        out.push_back(static_cast<uint32_t>(x1 * 17 + y1));
        out.push_back(static_cast<uint32_t>(x2 * 17 + y2));
    }
};
} // namespace

// Lists the triangles of a 16 x 16 cell patch. A set bit (1 left, 2 right, 4 top, 8 bottom) draws
// that side with all its vertices. A clear bit uses only the even ones, so the side meets a
// neighbour with half as many vertices without cracks. All triangles wind the same way, which has
// to hold for any triangle added here.
void BuildPatchTriangles(int edgeMask, std::vector<uint32_t>& indices)
{
    indices.clear();
    // The largest case, all bits set, needs 16 * 16 * 6 = 1536 indices, so the list does not grow
    // while it is filled.
    indices.reserve(1734);
    const PatchTriangleWriter t{indices};
    const int mask = edgeMask & 15;
    const bool left = (mask & 1) != 0;
    const bool right = (mask & 2) != 0;
    const bool top = (mask & 4) != 0;
    const bool bottom = (mask & 8) != 0;
    for (int e = 2; e <= 12; e += 2)
    {
        if (!left)
        {
            // Three triangles fan around (1, e + 1) and cover two border cells. For e = 2 the
            // outer edge runs straight from (0, 2) to (0, 4) and skips (0, 3). The other sides
            // follow the same pattern.
            t(1, e, 0, e, 1, e + 1);
            t(0, e, 0, e + 2, 1, e + 1);
            t(0, e + 2, 1, e + 2, 1, e + 1);
        }
    }
    for (int e = 2; e <= 12; e += 2)
    {
        if (!right)
        {
            t(15, e, 15, e + 1, 16, e);
            t(16, e, 15, e + 1, 16, e + 2);
            t(16, e + 2, 15, e + 1, 15, e + 2);
        }
    }
    for (int e = 2; e <= 12; e += 2)
    {
        if (!top)
        {
            t(e, 16, e + 1, 15, e, 15);
            t(e + 1, 15, e, 16, e + 2, 16);
            t(e + 2, 16, e + 2, 15, e + 1, 15);
        }
    }
    for (int e = 2; e <= 12; e += 2)
    {
        if (!bottom)
        {
            t(e, 0, e, 1, e + 1, 1);
            t(e + 1, 1, e + 2, 0, e, 0);
            t(e + 2, 0, e + 1, 1, e + 2, 1);
        }
    }
    // Corner (0, 16): sides x = 0 and y = 16.
    if (!(left && top))
    {
        if (!left && !top)
        {
            t(0, 14, 1, 15, 1, 14);
            t(1, 15, 2, 16, 2, 15);
            t(0, 16, 1, 15, 0, 14);
            t(2, 16, 1, 15, 0, 16);
        }
        else if (left)
        {
            t(0, 16, 1, 15, 0, 15);
            t(1, 15, 2, 16, 2, 15);
            t(2, 16, 1, 15, 0, 16);
        }
        else
        {
            t(1, 15, 1, 14, 0, 14);
            t(0, 16, 1, 15, 0, 14);
            t(1, 15, 0, 16, 1, 16);
        }
    }
    // Corner (16, 16): sides x = 16 and y = 16.
    if (!(right && top))
    {
        if (!right && !top)
        {
            t(15, 15, 16, 14, 15, 14);
            t(14, 16, 15, 15, 14, 15);
            t(15, 15, 16, 16, 16, 14);
            t(15, 15, 14, 16, 16, 16);
        }
        else if (right)
        {
            t(15, 15, 16, 16, 16, 15);
            t(14, 16, 15, 15, 14, 15);
            t(15, 15, 14, 16, 16, 16);
        }
        else
        {
            t(15, 14, 15, 15, 16, 14);
            t(15, 15, 16, 16, 16, 14);
            t(16, 16, 15, 15, 15, 16);
        }
    }
    // Corner (0, 0): sides x = 0 and y = 0.
    if (!(left && bottom))
    {
        if (!left && !bottom)
        {
            t(1, 1, 0, 2, 1, 2);
            t(2, 0, 1, 1, 2, 1);
            t(1, 1, 0, 0, 0, 2);
            t(1, 1, 2, 0, 0, 0);
        }
        else if (left)
        {
            t(1, 1, 0, 0, 0, 1);
            t(2, 0, 1, 1, 2, 1);
            t(1, 1, 2, 0, 0, 0);
        }
        else
        {
            t(1, 2, 1, 1, 0, 2);
            t(1, 1, 0, 0, 0, 2);
            t(0, 0, 1, 1, 1, 0);
        }
    }
    // Corner (16, 0): sides x = 16 and y = 0.
    if (!(right && bottom))
    {
        if (!right && !bottom)
        {
            t(16, 2, 15, 1, 15, 2);
            t(15, 1, 14, 0, 14, 1);
            t(16, 0, 15, 1, 16, 2);
            t(14, 0, 15, 1, 16, 0);
        }
        else if (right)
        {
            t(16, 0, 15, 1, 16, 1);
            t(15, 1, 14, 0, 14, 1);
            t(14, 0, 15, 1, 16, 0);
        }
        else
        {
            t(15, 1, 15, 2, 16, 2);
            t(16, 0, 15, 1, 16, 2);
            t(15, 1, 16, 0, 15, 0);
        }
    }
    // The regular cells extend to a full-detail side and stop one cell short of a reduced one, so
    // they meet the stitched triangles without overlap.
    const int x0 = left ? 0 : 1;
    const int x1 = right ? 16 : 15;
    const int y1 = top ? 16 : 15;
    const int y0 = bottom ? 0 : 1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            t(x, y, x, y + 1, x + 1, y + 1);
            t(x, y, x + 1, y + 1, x + 1, y);
        }
}

namespace
{
// One cached index list per edge mask, built on first request. Topology 1 is a strip and 0 a plain
// list.
struct CachedPatchStrip
{
    bool built = false;
    std::vector<uint16_t> indices;
    int topology = 1;
};
CachedPatchStrip g_PatchStrips[16];
} // namespace

// Returns the indices for a mask, building them once and reusing them for all patches. The
// returned pointer refers to the cache and stays valid until ReleasePatchIndexStrips.
PatchIndexStrip GetPatchIndexStrip(int edgeMask)
{
    CachedPatchStrip& entry = g_PatchStrips[edgeMask & 15];
    if (!entry.built)
    {
        std::vector<uint32_t> list;
        BuildPatchTriangles(edgeMask, list);
        std::vector<uint32_t> strip;
        // A patch left as a hole would show the sky: without a strip the list is drawn.
        const bool stripped = StripifyTriangles(list.data(), list.size(), strip) && !strip.empty();
        const std::vector<uint32_t>& source = stripped ? strip : list;
        // Narrowing to 16 bits loses nothing, as the highest vertex number is 16 * 17 + 16 = 288.
        entry.indices.assign(source.begin(), source.end());
        entry.topology = stripped ? 1 : 0;
        entry.built = true;
    }
    return PatchIndexStrip{entry.indices.data(), static_cast<int>(entry.indices.size()), entry.topology};
}

// Empties the cache, so pointers from earlier GetPatchIndexStrip calls must no longer be used.
// Resetting the flag makes the next request build its strip again.
void ReleasePatchIndexStrips()
{
    for (CachedPatchStrip& entry : g_PatchStrips)
    {
        entry.indices.clear();
        entry.indices.shrink_to_fit();
        entry.built = false;
    }
}
