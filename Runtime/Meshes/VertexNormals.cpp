/*
 * Works in three passes over the output: clear every normal, add each triangle's cross product to
 * its three corners, then scale the sums to length one. The output serves as the accumulator, so
 * no extra memory is needed, but the normals must not overlap the positions or indices.
 */
#include "Runtime/Meshes/VertexNormals.h"

#include <cmath>
#include <cstring>

namespace
{
struct NormalVec
{
    float x, y, z;
};

NormalVec ReadNormalVec(const void* base, size_t stride, uint32_t index)
{
    NormalVec v;
    // Copied as bytes, so an odd stride or base address needs no float alignment.
    memcpy(&v, static_cast<const uint8_t*>(base) + size_t(index) * stride, sizeof v);
    return v;
}
} // namespace

void CalculateVertexNormals(const void* positions, size_t positionStride, const uint32_t* indices, int vertexCount,
                            int triangleCount, void* normals, size_t normalStride)
{
    if (vertexCount <= 0 || normals == nullptr)
        return;
    uint8_t* out = static_cast<uint8_t*>(normals);
    const NormalVec zero = {0.0f, 0.0f, 0.0f};
    // Cleared before the inputs are checked, so missing positions or indices still leave defined
    // zero normals.
    for (int i = 0; i < vertexCount; ++i)
        memcpy(out + size_t(i) * normalStride, &zero, sizeof zero);
    if (positions == nullptr || indices == nullptr)
        return;
    const uint32_t count = static_cast<uint32_t>(vertexCount);
    for (int t = 0; t < triangleCount; ++t)
    {
        const uint32_t* tri = indices + size_t(t) * 3;
        // An index past the vertices would write outside the normals: such a triangle adds nothing.
        if (tri[0] >= count || tri[1] >= count || tri[2] >= count)
            continue;
        const NormalVec a = ReadNormalVec(positions, positionStride, tri[0]);
        const NormalVec b = ReadNormalVec(positions, positionStride, tri[1]);
        const NormalVec c = ReadNormalVec(positions, positionStride, tri[2]);
        const NormalVec u = {b.x - a.x, b.y - a.y, b.z - a.z};
        const NormalVec v = {c.x - a.x, c.y - a.y, c.z - a.z};
        // Left unnormalised on purpose of the weighting: its length is twice the triangle's area.
        // Edges (2, 0, 0) and (0, 3, 0) give (0, 0, 6) for an area of 3. Swapping two indices
        // flips the sign.
        const NormalVec n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        for (int k = 0; k < 3; ++k)
        {
            NormalVec sum = ReadNormalVec(out, normalStride, tri[k]);
            sum.x += n.x;
            sum.y += n.y;
            sum.z += n.z;
            memcpy(out + size_t(tri[k]) * normalStride, &sum, sizeof sum);
        }
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        NormalVec n = ReadNormalVec(out, normalStride, i);
        const float squared = n.x * n.x + n.y * n.y + n.z * n.z;
        // Unused vertices and sums that cancel out stay zero instead of being divided by zero.
        if (squared <= 0.0f)
            continue;
        const float inverse = 1.0f / std::sqrt(squared);
        n.x *= inverse;
        n.y *= inverse;
        n.z *= inverse;
        memcpy(out + size_t(i) * normalStride, &n, sizeof n);
    }
}
