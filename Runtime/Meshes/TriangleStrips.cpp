/*
 * Converts between triangle strips and triangle lists. Expansion is one template that either
 * counts or writes, and the public functions wrap it for 16-bit and 32-bit indices. The other
 * direction goes through StripBuilder: Init links faces across shared edges, BuildStrips starts
 * from the least connected free face, and ComputeBestStrip keeps the longest of three candidates
 * walked by TrackStrip. ConnectAllStrips finally joins the pieces with degenerate triangles. Init
 * must succeed before BuildStrips, and m_Done is what keeps a face from entering two strips.
 */
#include "Runtime/Meshes/TriangleStrips.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kStripNoNeighbour = 0xFFFFFFFFu;
// The low 30 bits of a link. Edge numbers stop at 2, so a real link never has both top bits set
// and cannot equal the no-neighbour value.
constexpr uint32_t kStripLinkFaceMask = 0x3FFFFFFFu;

// Answers the number of indices; a null destination only counts them. A destination needs room for
// up to 3 * (count - 2) indices. The strip 0 1 2 3 gives (0, 1, 2) and then (2, 1, 3), the second
// with its first two swapped because its position is odd.
template <class In, class Out>
size_t ExpandStripIndices(const In* strip, size_t count, Out* destination)
{
    size_t written = 0;
    // Written as i + 2 < count because count - 2 would wrap round for strips shorter than two
    // indices.
    for (size_t i = 0; i + 2 < count; ++i)
    {
        const In a = strip[i], b = strip[i + 1], c = strip[i + 2];
        // Parity follows the position i and not the output, so a skipped degenerate triangle still
        // flips the winding of the next one.
        if (a == b || a == c || b == c)
            continue;
        if (destination != nullptr)
        {
            destination[written] = (i & 1) ? b : a;
            destination[written + 1] = (i & 1) ? a : b;
            destination[written + 2] = c;
        }
        written += 3;
    }
    return written;
}

template <class In>
void AppendStripIndices(const In* strip, size_t count, std::vector<uint32_t>& out)
{
    const size_t start = out.size();
    // The first pass counts so that the vector grows once. The strip must not lie inside out,
    // since growing can move its storage.
    out.resize(start + ExpandStripIndices<In, uint32_t>(strip, count, nullptr));
    ExpandStripIndices(strip, count, out.data() + start);
}

struct AdjacencyEdge
{
    // The lower index goes first, so two faces that run along an edge in opposite directions give
    // the same pair.
    uint32_t low, high, face;
};
} // namespace

size_t CountTrianglesInStrip(const uint16_t* strip, size_t count)
{
    return ExpandStripIndices<uint16_t, uint16_t>(strip, count, nullptr) / 3;
}
size_t CountTrianglesInStrip(const uint32_t* strip, size_t count)
{
    return ExpandStripIndices<uint32_t, uint32_t>(strip, count, nullptr) / 3;
}
size_t StripToTriangles(const uint16_t* strip, size_t count, uint16_t* destination)
{
    return ExpandStripIndices(strip, count, destination);
}
size_t StripToTriangles(const uint16_t* strip, size_t count, uint32_t* destination)
{
    return ExpandStripIndices(strip, count, destination);
}
size_t StripToTriangles(const uint32_t* strip, size_t count, uint32_t* destination)
{
    return ExpandStripIndices(strip, count, destination);
}
void AppendTrianglesFromStrip(const uint16_t* strip, size_t count, std::vector<uint32_t>& out)
{
    AppendStripIndices(strip, count, out);
}
void AppendTrianglesFromStrip(const uint32_t* strip, size_t count, std::vector<uint32_t>& out)
{
    AppendStripIndices(strip, count, out);
}

bool StripifyTriangles(const uint32_t* indices, size_t count, std::vector<uint32_t>& out)
{
    out.clear();
    if (count == 0 || indices == nullptr)
        return false;
    StripBuildInput input;
    input.faceCount = static_cast<uint32_t>(count / 3);
    input.indices32 = indices;
    StripBuilder builder;
    StripBuildResult result;
    if (!builder.Init(input) || !builder.BuildStrips(result) || result.stripCount != 1)
        return false;
    const uint32_t length = result.lengths[0];
    // Swapping with an empty vector drops the old storage, so reserve starts afresh for the needed
    // length instead of keeping a larger block.
    if (out.capacity() != length)
        std::vector<uint32_t>().swap(out);
    out.reserve(length);
    // The result points into the local builder, so the indices must be copied before it goes away.
    out.assign(result.indices, result.indices + length);
    return true;
}

int AdjacentTriangle::FindEdge(uint32_t a, uint32_t b) const
{
    auto same = [&](uint32_t x, uint32_t y) { return (x == a && y == b) || (x == b && y == a); };
    if (same(vertex[0], vertex[1]))
        return 0;
    if (same(vertex[0], vertex[2]))
        return 1;
    if (same(vertex[1], vertex[2]))
        return 2;
    return -1;
}

uint32_t AdjacentTriangle::OppositeVertex(uint32_t a, uint32_t b) const
{
    for (uint32_t v : vertex)
        if (v != a && v != b)
            return v;
    // Reached only when a face repeats an index: for 5, 5, 7 and the pair 5, 7 no third vertex
    // exists, and 5 is the answer.
    return vertex[0];
}

bool AdjacentTriangle::FindDirectedEdge(uint32_t a, uint32_t b) const
{
    return (vertex[0] == a && vertex[1] == b) || (vertex[1] == a && vertex[2] == b) ||
           (vertex[2] == a && vertex[0] == b);
}

bool TriangleAdjacency::UpdateLink(uint32_t faceA, uint32_t faceB, uint32_t v0, uint32_t v1)
{
    const int edgeA = faces[faceA].FindEdge(v0, v1);
    const int edgeB = faces[faceB].FindEdge(v0, v1);
    // Both edges are checked before either link is written, so a failure changes neither face.
    // Neighbour 5 across its edge 2 is stored as 5 | (2 << 30) = 0x80000005.
    if (edgeA < 0 || edgeB < 0)
        return false;
    faces[faceA].link[edgeA] = faceB | (static_cast<uint32_t>(edgeB) << 30);
    faces[faceB].link[edgeB] = faceA | (static_cast<uint32_t>(edgeA) << 30);
    return true;
}

// Returns the builder to its state before Init and ends the life of any result it handed out.
// clear() leaves the vectors' capacity for the next build.
void StripBuilder::FreeUsedRam()
{
    m_HasAdjacency = false;
    m_Adjacency.faces.clear();
    m_Done.clear();
    m_Lengths.clear();
    m_StripIndices.clear();
    m_Joined.clear();
    m_StripCount = 0;
    for (int k = 0; k < 3; ++k)
    {
        m_DoneCopy[k].clear();
        m_CandidateIndices[k].clear();
        m_CandidateFaces[k].clear();
    }
}

bool StripBuilder::Init(const StripBuildInput& input)
{
    FreeUsedRam();
    // Links keep face numbers in 30 bits.
    if (input.faceCount > kStripLinkFaceMask || (input.faceCount > 0 && input.indices16 == nullptr && input.indices32 == nullptr))
        return false;
    std::vector<AdjacencyEdge> edges;
    edges.reserve(size_t(input.faceCount) * 3);
    m_Adjacency.faces.resize(input.faceCount);
    for (uint32_t f = 0; f < input.faceCount; ++f)
    {
        AdjacentTriangle& t = m_Adjacency.faces[f];
        for (int k = 0; k < 3; ++k)
        {
            const size_t at = size_t(f) * 3 + size_t(k);
            t.vertex[k] = input.indices16 != nullptr ? input.indices16[at] : input.indices32[at];
            t.link[k] = kStripNoNeighbour;
        }
        const uint32_t pairs[3][2] = {{t.vertex[0], t.vertex[1]}, {t.vertex[0], t.vertex[2]}, {t.vertex[1], t.vertex[2]}};
        for (const auto& p : pairs)
            edges.push_back({std::min(p[0], p[1]), std::max(p[0], p[1]), f});
    }
    // Equal index pairs end up together, faces ascending within a pair.
    std::stable_sort(edges.begin(), edges.end(), [](const AdjacencyEdge& a, const AdjacencyEdge& b) {
        return a.high != b.high ? a.high < b.high : (a.low != b.low ? a.low < b.low : a.face < b.face);
    });
    // Walks runs of equal pairs. One entry is a border edge and keeps its empty link, two are
    // linked to each other, and three or more make the whole input fail.
    for (size_t i = 0; i < edges.size();)
    {
        size_t end = i + 1;
        while (end < edges.size() && edges[end].low == edges[i].low && edges[end].high == edges[i].high)
            ++end;
        const size_t group = end - i;
        bool ok = true;
        if (group == 2)
            ok = m_Adjacency.UpdateLink(edges[i].face, edges[i + 1].face, edges[i].low, edges[i].high);
        else if (group > 2)
            ok = false;
        if (!ok)
        {
            m_Adjacency.faces.clear();
            return false;
        }
        i = end;
    }
    m_HasAdjacency = true;
    return true;
}

// Walks from face to face, always leaving by the edge of the two newest indices, and writes one
// index per face after the first two. It stops at a border, a used face or a neighbour whose
// winding would not fit. From 0, 1 on face (0, 1, 2), parity becomes 1 and the next face must
// contain 2 -> 1, as (2, 1, 3) does. Marking each face in done also guarantees an end.
uint32_t StripBuilder::TrackStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* indices, uint32_t* faces,
                                  std::vector<uint8_t>& done, int parity) const
{
    uint32_t length = 2;
    uint32_t faceCount = 0;
    indices[0] = oldest;
    indices[1] = middle;
    for (;;)
    {
        parity ^= 1;
        const AdjacentTriangle& t = m_Adjacency.faces[face];
        const uint32_t newest = t.OppositeVertex(oldest, middle);
        indices[length++] = newest;
        faces[faceCount++] = face;
        done[face] = 1;
        const int edge = t.FindEdge(middle, newest);
        const uint32_t link = edge >= 0 ? t.link[edge] : kStripNoNeighbour;
        if (link == kStripNoNeighbour)
            break;
        const uint32_t neighbour = link & kStripLinkFaceMask;
        if (done[neighbour])
            break;
        const AdjacentTriangle& next = m_Adjacency.faces[neighbour];
        const bool sameWinding = parity == 0 ? next.FindDirectedEdge(middle, newest) : next.FindDirectedEdge(newest, middle);
        if (!sameWinding)
            break;
        oldest = middle;
        middle = newest;
        face = neighbour;
    }
    return length;
}

// Tries each edge of the face as a start and extends it both ways. The first walk is reversed, so
// its first face comes last; the second walk starts on that face again and overwrites its three
// indices. Walks of 5 and 4 indices therefore give 5 + 4 - 3 = 6, which is 4 faces. Answers the
// number of faces used.
uint32_t StripBuilder::ComputeBestStrip(uint32_t face)
{
    const AdjacentTriangle& t = m_Adjacency.faces[face];
    const uint32_t starts[3][2] = {{t.vertex[0], t.vertex[1]}, {t.vertex[2], t.vertex[0]}, {t.vertex[1], t.vertex[2]}};
    uint32_t lengths[3];
    uint32_t forward[3];
    int best = 0;
    for (int k = 0; k < 3; ++k)
    {
        // Each candidate marks its own copy, because only the winner's faces may count as used.
        m_DoneCopy[k] = m_Done;
        std::fill(m_CandidateIndices[k].begin(), m_CandidateIndices[k].end(), 0xFFFFFFFFu);
        std::fill(m_CandidateFaces[k].begin(), m_CandidateFaces[k].end(), 0xFFFFFFFFu);
        uint32_t* indices = m_CandidateIndices[k].data();
        uint32_t* faces = m_CandidateFaces[k].data();
        const uint32_t l1 = TrackStrip(face, starts[k][0], starts[k][1], indices, faces, m_DoneCopy[k], 0);
        std::reverse(indices, indices + l1);
        std::reverse(faces, faces + (l1 - 2));
        // Parity starts at 1 here because the reversed indices show the first face with its
        // winding turned round.
        const uint32_t l2 = TrackStrip(face, indices[l1 - 3], indices[l1 - 2], indices + (l1 - 3), faces + (l1 - 3),
                                       m_DoneCopy[k], 1);
        forward[k] = l1;
        lengths[k] = l1 + l2 - 3;
        if (lengths[k] > lengths[best])
            best = k;
    }
    const uint32_t length = lengths[best];
    const uint32_t taken = length - 2;
    for (uint32_t i = 0; i < taken; ++i)
        m_Done[m_CandidateFaces[best][i]] = 1;
    std::vector<uint32_t> strip(m_CandidateIndices[best].begin(), m_CandidateIndices[best].begin() + length);
    // A strip starting on an odd step would flip every triangle: restore the first one's winding.
    if (forward[best] & 1)
    {
        // For short strips a swap is enough and adds no index: c, b, a becomes c, a, b, which is
        // the winding a, b, c again.
        if (length == 3 || length == 4)
            std::swap(strip[1], strip[2]);
        else
        {
            std::reverse(strip.begin(), strip.end());
            // After the reversal the first face stands at length - forward. With 6 and 5 that is
            // position 1, so doubling the front index moves it to the even position 2.
            if (((length - forward[best]) & 1) != 0)
                strip.insert(strip.begin(), strip.front());
        }
    }
    m_StripIndices.insert(m_StripIndices.end(), strip.begin(), strip.end());
    m_Lengths.push_back(static_cast<uint32_t>(strip.size()));
    return taken;
}

bool StripBuilder::BuildStrips(StripBuildResult& result)
{
    if (!m_HasAdjacency)
        return false;
    const uint32_t faceCount = static_cast<uint32_t>(m_Adjacency.faces.size());
    m_Lengths.clear();
    m_StripIndices.clear();
    m_StripCount = 0;
    m_Done.assign(faceCount, 0);
    for (int k = 0; k < 3; ++k)
    {
        m_CandidateIndices[k].assign(size_t(faceCount) + 5, 0xFFFFFFFFu);
        m_CandidateFaces[k].assign(size_t(faceCount) + 2, 0xFFFFFFFFu);
    }
    std::vector<uint32_t> order(faceCount);
    std::vector<uint8_t> connectivity(faceCount);
    for (uint32_t f = 0; f < faceCount; ++f)
    {
        order[f] = f;
        int links = 0;
        for (uint32_t link : m_Adjacency.faces[f].link)
            links += link != kStripNoNeighbour ? 1 : 0;
        connectivity[f] = static_cast<uint8_t>(links);
    }
    // Faces with few links go first, while their neighbours are still free; left until later they
    // would more often end up as strips of their own. Equal counts keep face order.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return connectivity[a] < connectivity[b]; });
    uint32_t taken = 0;
    size_t cursor = 0;
    while (taken < faceCount)
    {
        // The cursor never needs to go back, because a face marked in m_Done stays marked during
        // the build.
        while (cursor < order.size() && m_Done[order[cursor]])
            ++cursor;
        if (cursor == order.size())
            break;
        taken += ComputeBestStrip(order[cursor]);
        ++m_StripCount;
    }
    m_Done.clear();
    for (int k = 0; k < 3; ++k)
        m_DoneCopy[k].clear();
    result.stripCount = m_StripCount;
    result.lengths = m_Lengths.data();
    result.indices = m_StripIndices.data();
    ConnectAllStrips(result);
    return true;
}

// Repeats the last index of one strip and the first of the next, so the triangles between them are
// degenerate. Each strip must keep the parity it was built with: 0 1 2 and 5 6 7 give 0 1 2 2 5 5
// 5 6 7, where the extra 5 moves the second strip from position 5 to 6.
void StripBuilder::ConnectAllStrips(StripBuildResult& result)
{
    m_Joined.clear();
    const uint32_t* strip = m_StripIndices.data();
    for (uint32_t k = 0; k < m_StripCount; ++k)
    {
        uint32_t length = m_Lengths[k];
        const uint32_t* first = strip;
        if (k > 0)
        {
            m_Joined.push_back(m_Joined.back());
            m_Joined.push_back(first[0]);
            if (m_Joined.size() & 1)
            {
                // A strip that already begins with a doubled index loses one copy instead, which
                // corrects the parity with a shorter result.
                if (length > 1 && first[0] == first[1])
                {
                    ++first;
                    --length;
                }
                else
                    m_Joined.push_back(first[0]);
            }
        }
        m_Joined.insert(m_Joined.end(), first, first + length);
        // Steps by the stored length, not by the local one that may have been shortened.
        strip += m_Lengths[k];
    }
    m_Lengths.assign(1, static_cast<uint32_t>(m_Joined.size()));
    m_StripCount = 1;
    result.stripCount = 1;
    result.lengths = m_Lengths.data();
    result.indices = m_Joined.data();
}
