#pragma once
// Triangle strips: expanding a strip into a list of triangles (degenerate triangles dropped,
// every odd triangle's winding restored) and building one strip out of a triangle list that
// keeps every triangle's winding.
#include <cstddef>
#include <cstdint>
#include <vector>

// Non-degenerate triangles in a strip of `count` indices.
size_t CountTrianglesInStrip(const uint16_t* strip, size_t count);
size_t CountTrianglesInStrip(const uint32_t* strip, size_t count);
// Writes those triangles, three indices each, in strip order; answers the indices written.
size_t StripToTriangles(const uint16_t* strip, size_t count, uint16_t* destination);
size_t StripToTriangles(const uint16_t* strip, size_t count, uint32_t* destination);
size_t StripToTriangles(const uint32_t* strip, size_t count, uint32_t* destination);
// Grows `out` by the strip's triangles.
void AppendTrianglesFromStrip(const uint16_t* strip, size_t count, std::vector<uint32_t>& out);
void AppendTrianglesFromStrip(const uint32_t* strip, size_t count, std::vector<uint32_t>& out);

// One strip for `count` list indices (count / 3 faces; extra indices ignored). False with an
// empty `out` for an empty list or when an edge belongs to three or more faces.
bool StripifyTriangles(const uint32_t* indices, size_t count, std::vector<uint32_t>& out);

struct StripBuildInput
{
    uint32_t faceCount = 0;
    const uint32_t* indices32 = nullptr;
    // Used instead of indices32 when set.
    const uint16_t* indices16 = nullptr;
};

struct StripBuildResult
{
    uint32_t stripCount = 0;
    const uint32_t* lengths = nullptr;
    const uint32_t* indices = nullptr;
};

// Each face P, Q, R with one link per edge: 0 (P, Q), 1 (P, R), 2 (Q, R). A link holds the
// neighbour's face in bits 0-29 and the neighbour's edge in bits 30-31; all bits set: none.
struct AdjacentTriangle
{
    uint32_t vertex[3];
    uint32_t link[3];

    // The edge number of the unordered pair, or -1.
    int FindEdge(uint32_t a, uint32_t b) const;
    // The vertex that is neither a nor b.
    uint32_t OppositeVertex(uint32_t a, uint32_t b) const;
    // Whether the face has the directed edge a -> b among P -> Q, Q -> R, R -> P.
    bool FindDirectedEdge(uint32_t a, uint32_t b) const;
};

struct TriangleAdjacency
{
    std::vector<AdjacentTriangle> faces;
    // Links the two faces across an edge; false when either lacks it.
    bool UpdateLink(uint32_t faceA, uint32_t faceB, uint32_t v0, uint32_t v1);
};

class StripBuilder
{
public:
    StripBuilder() = default;
    ~StripBuilder() { FreeUsedRam(); }
    StripBuilder(const StripBuilder&) = delete;
    StripBuilder& operator=(const StripBuilder&) = delete;

    bool Init(const StripBuildInput& input);
    // The result's arrays belong to the builder until it is destroyed or initialised again.
    bool BuildStrips(StripBuildResult& result);
    void FreeUsedRam();

private:
    uint32_t ComputeBestStrip(uint32_t face);
    uint32_t TrackStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* indices, uint32_t* faces,
                        std::vector<uint8_t>& done, int parity) const;
    void ConnectAllStrips(StripBuildResult& result);

    bool m_HasAdjacency = false;
    TriangleAdjacency m_Adjacency;
    std::vector<uint8_t> m_Done;
    std::vector<uint32_t> m_Lengths;
    std::vector<uint32_t> m_StripIndices;
    std::vector<uint32_t> m_Joined;
    uint32_t m_StripCount = 0;
    // Candidate buffers, allocated once per build.
    std::vector<uint8_t> m_DoneCopy[3];
    std::vector<uint32_t> m_CandidateIndices[3];
    std::vector<uint32_t> m_CandidateFaces[3];
};
