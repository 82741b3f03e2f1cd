/*
 * Deforms a copy of a mesh's vertices by adding sparse, weighted offsets to it. For each active
 * channel, the weight is compared with the full weights of the channel's frames to choose one
 * frame or a blend of two neighbours, and each chosen frame is added in place, so channels
 * accumulate. Validation checks a record's ranges against its arrays and empties the whole record
 * on a mismatch. The apply functions still check ranges themselves and skip what does not fit.
 */
#include "Runtime/Meshes/BlendShapes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
// Weights at or below this count as zero, so negative weights have no effect.
const float kBlendShapeEpsilon = 0.0001f;

// Goes through a local copy because the address is a byte offset into a stream and need not be
// aligned for floats.
void AddScaled(uint8_t* address, const Vector3f& delta, float weight)
{
    float value[3];
    memcpy(value, address, sizeof(value));
    value[0] += delta.x * weight;
    value[1] += delta.y * weight;
    value[2] += delta.z * weight;
    memcpy(address, value, sizeof(value));
}

// Offsets naming a vertex at or past limit are skipped, which keeps writes inside the destination.
// A vertex listed twice receives both offsets.
void AddBlendShapeDeltasPositions(const BlendShapeVertex* v, uint32_t count, uint32_t limit, uint8_t* dst, int stride, float weight)
{
    for (uint32_t i = 0; i < count; ++i)
        if (v[i].index < limit)
            AddScaled(dst + size_t(v[i].index) * stride, v[i].vertex, weight);
}

void AddBlendShapeDeltasPositionsNormals(const BlendShapeVertex* v, uint32_t count, uint32_t limit, uint8_t* dst, int stride,
                                         int normalOffset, float weight)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (v[i].index >= limit)
            continue;
        uint8_t* at = dst + size_t(v[i].index) * stride;
        AddScaled(at, v[i].vertex, weight);
        AddScaled(at + normalOffset, v[i].normal, weight);
    }
}

void AddBlendShapeDeltasPositionsNormalsTangents(const BlendShapeVertex* v, uint32_t count, uint32_t limit, uint8_t* dst, int stride,
                                                 int normalOffset, int tangentOffset, float weight)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (v[i].index >= limit)
            continue;
        uint8_t* at = dst + size_t(v[i].index) * stride;
        AddScaled(at, v[i].vertex, weight);
        AddScaled(at + normalOffset, v[i].normal, weight);
        AddScaled(at + tangentOffset, v[i].tangent, weight);
    }
}
} // namespace

void BlendShapeData::Clear()
{
    vertices.clear();
    shapes.clear();
    channels.clear();
    fullWeights.clear();
}

// A linear search; if two channels share a hash, the first one wins.
int BlendShapeData::FindChannelByNameHash(uint32_t hash) const
{
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].nameHash == hash)
            return static_cast<int>(i);
    return -1;
}

int BlendShapeData::FindChannelByName(const std::string& name) const
{
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].name == name)
            return static_cast<int>(i);
    return -1;
}

bool BlendShapeData::Validate(uint32_t vertexCount, const char* ownerName)
{
    // The two arrays run in parallel: fullWeights[i] is the weight at which shapes[i] applies
    // fully.
    bool intact = fullWeights.size() == shapes.size();
    // Const walks: arrays referring to a resource image are checked where they lie.
    for (const MeshBlendShape& frame : std::as_const(shapes))
        if (uint64_t(frame.firstVertex) + frame.vertexCount > vertices.size())
            intact = false;
    for (const BlendShapeVertex& v : std::as_const(vertices))
        if (v.index >= vertexCount)
            intact = false;
    // The sign tests come first because a negative index cast to 64 bits unsigned would become
    // huge. The sums are 64-bit so that they cannot wrap.
    for (const MeshBlendShapeChannel& c : channels)
        if (c.frameIndex < 0 || c.frameCount < 1 || uint64_t(c.frameIndex) + uint64_t(c.frameCount) > shapes.size() ||
            uint64_t(c.frameIndex) + uint64_t(c.frameCount) > fullWeights.size())
            intact = false;
    if (!intact)
    {
        ErrorString(FormatString("Mesh '%s' has blend shapes outside its data; they are dropped.", ownerName));
        Clear();
    }
    return intact;
}

void ApplyBlendShapeFrame(const MeshBlendShape& frame, const BlendShapeData& data, const BlendShapeJob& job,
                          uint8_t* destination, float weight)
{
    if (weight <= kBlendShapeEpsilon)
        return;
    // A frame is not extrapolated past its full offsets.
    if (weight > 1.0f)
        weight = 1.0f;
    if (uint64_t(frame.firstVertex) + frame.vertexCount > data.vertices.size())
        return;
    const BlendShapeVertex* v = data.vertices.data() + frame.firstVertex;
    // A negative vertex count becomes 0, so every offset is skipped rather than the limit turning
    // huge.
    const uint32_t limit = job.vertexCount > 0 ? static_cast<uint32_t>(job.vertexCount) : 0;
    // Normals and tangents are touched only when both the stream and the frame have them. Tangents
    // also need normals on both sides; otherwise the choice falls back to fewer attributes.
    if (job.hasNormals && job.hasTangents && frame.hasNormals && frame.hasTangents)
        AddBlendShapeDeltasPositionsNormalsTangents(v, frame.vertexCount, limit, destination, job.inStride, job.normalOffset,
                                                    job.tangentOffset, weight);
    else if (job.hasNormals && frame.hasNormals)
        AddBlendShapeDeltasPositionsNormals(v, frame.vertexCount, limit, destination, job.inStride, job.normalOffset, weight);
    else
        AddBlendShapeDeltasPositions(v, frame.vertexCount, limit, destination, job.inStride, weight);
}

void ApplyBlendShapes(const BlendShapeJob& job, uint8_t* destination)
{
    // The copy must come first, since the frames add to what the destination holds. It also
    // carries over any other bytes in the stride.
    memcpy(destination, job.inVertices, size_t(job.inStride) * size_t(job.vertexCount));
    if (job.blendShapes == nullptr)
        return;
    const BlendShapeData& data = *job.blendShapes;
    const InPlaceArray<float>& W = data.fullWeights;
    // Weights may be fewer or more than the channels; only the pairs present on both sides are
    // used.
    const int channelCount = std::min<int>(job.blendShapeCount, static_cast<int>(data.channels.size()));
    for (int c = 0; c < channelCount; ++c)
    {
        const float w = job.blendShapeWeights[c];
        if (w <= kBlendShapeEpsilon)
            continue;
        const MeshBlendShapeChannel& channel = data.channels[static_cast<size_t>(c)];
        const int f = channel.frameIndex;
        const int n = channel.frameCount;
        if (f < 0 || n < 1 || size_t(f) + size_t(n) > data.shapes.size() || size_t(f) + size_t(n) > W.size())
            continue;
        // Below the first frame the offsets fade in from nothing: with full weights 50 and 100, a
        // weight of 25 applies the first frame at 0.5. A single-frame channel also comes here at
        // higher weights, and the factor is then capped at 1.
        if (w < W[size_t(f)] || n == 1)
        {
            // A frame of full weight 0 applies fully at any positive weight.
            const float factor = W[size_t(f)] > 0.0f ? w / W[size_t(f)] : 1.0f;
            ApplyBlendShapeFrame(data.shapes[size_t(f)], data, job, destination, factor);
            continue;
        }
        int j = 0;
        // Finds the last frame whose successor's full weight is still below w. This relies on full
        // weights rising within a channel.
        while (j < n - 1 && W[size_t(f + j + 1)] < w)
            ++j;
        const int lower = f + j;
        const int upper = lower + 1;
        if (j == n - 1)
        {
            // Past the last frame's full weight: the last frame applies fully.
            ApplyBlendShapeFrame(data.shapes[size_t(lower)], data, job, destination, 1.0f);
            continue;
        }
        const float span = W[size_t(upper)] - W[size_t(lower)];
        // With full weights 50 and 100, a weight of 75 gives t = 0.5 and each frame is applied at
        // half. Two equal full weights would divide by zero, so the upper frame is taken whole.
        const float t = span != 0.0f ? (w - W[size_t(lower)]) / span : 1.0f;
        ApplyBlendShapeFrame(data.shapes[size_t(lower)], data, job, destination, 1.0f - t);
        ApplyBlendShapeFrame(data.shapes[size_t(upper)], data, job, destination, t);
    }
}
