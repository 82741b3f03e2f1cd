#pragma once
// Tile writing and carving: a workspace of welded vertices and convex polygons (at most six
// vertices) relative to a tile centre, the cutting of obstacle hulls out of a tile's ground
// polygons, and the writer that turns a workspace into a complete tile data block. The
// navmesh tool builds its tiles through the same writer.
#include "Runtime/Navigation/NavMesh.h"

// A growable array under the navigation label (trivially copyable items only).
template <class T>
class nmArray
{
public:
    nmArray() = default;
    nmArray(const nmArray&) = delete;
    nmArray& operator=(const nmArray&) = delete;
    ~nmArray() { nmFreeNav(m_data); }
    bool resize(int n)
    {
        if (n > m_capacity && !reserve(n > m_capacity * 2 ? n : m_capacity * 2))
            return false;
        m_size = n;
        return true;
    }
    bool reserve(int n)
    {
        if (n <= m_capacity)
            return true;
        T* grown = static_cast<T*>(nmReallocNav(m_data, sizeof(T) * static_cast<size_t>(n)));
        if (grown == nullptr)
            return false;
        m_data = grown;
        m_capacity = n;
        return true;
    }
    bool push(const T& item)
    {
        if (m_size == m_capacity && !reserve(m_capacity < 8 ? 8 : m_capacity * 2))
            return false;
        m_data[m_size++] = item;
        return true;
    }
    void clear() { m_size = 0; }
    void erase(int i)
    {
        for (int k = i + 1; k < m_size; ++k)
            m_data[k - 1] = m_data[k];
        m_size--;
    }
    int size() const { return m_size; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](int i) { return m_data[i]; }
    const T& operator[](int i) const { return m_data[i]; }

private:
    T* m_data = nullptr;
    int m_size = 0;
    int m_capacity = 0;
};

struct nmCarvePoly
{
    uint16_t neis[6];
    uint16_t verts[6];
    uint8_t vertCount;
    uint8_t isNew;
    uint8_t area;
};

struct nmHullPlane
{
    float n[3];
    float d;
};

// A polygon being cut, with the label of the edge arriving at each vertex.
struct nmClipPolygon
{
    float verts[32 * 3];
    uint8_t labels[32];
    int count = 0;
};

struct nmCarvePiece
{
    float verts[NAV_MAX_POLY_VERTS * 3];
    int count = 0;
};

class nmCarveWorkspace
{
public:
    nmCarveWorkspace();
    ~nmCarveWorkspace();
    nmCarveWorkspace(const nmCarveWorkspace&) = delete;
    nmCarveWorkspace& operator=(const nmCarveWorkspace&) = delete;

    // Quantum of a tile of this width: one over the whole steps of width / 16384 in one unit.
    void setQuantum(float tileWidth);
    float quantum() const { return m_q; }
    void snap(const float* p, float* out) const;
    // Welds a point onto the grid: the index of the vertex at that cell; -1 when the 16-bit
    // vertex space is full.
    int addVertex(const float* p);
    int appendVertex(const float* p);
    bool overflowed() const { return m_overflow; }

    // Appends a polygon of welded vertices; false on overflow or a degenerate count.
    bool addPolygon(const float* verts, int count, uint8_t area, int origin, bool isNew);
    void compactVertices();
    void linkNeighbours();

    nmArray<float> verts;
    nmArray<nmCarvePoly> polys;
    nmArray<int32_t> origins;

private:
    float m_q = 1.0f;
    uint16_t* m_buckets = nullptr;
    uint16_t* m_chain = nullptr;
    bool m_overflow = false;
};

// The source of the parts of a tile that writing does not recompute: its header, detail
// meshes of the polygons the workspace keeps, and its off-mesh connections.
struct nmTileSource
{
    const nmTileHeader* header;
    const nmTilePoly* polys;
    const float* verts;
    const nmDetailSubMesh* detailMeshes;
    const float* detailVerts;
    const uint16_t* detailTris;
    const nmOffMeshEntry* offMeshCons;
};
nmTileSource nmTileSourceOf(const nmMeshTile* tile);

// Writes a complete tile block (allocated with nmAllocNav) from the workspace; K is the
// centre the workspace coordinates are relative to. Null on failure (no memory, too big).
uint8_t* nmBuildTileData(const nmCarveWorkspace& ws, const nmTileSource& source, const float* K, int* dataSize);

// Splits a convex polygon of any size into convex pieces of at most six vertices.
int nmSplitConvex(const float* verts, int count, nmCarvePiece* pieces, int maxPieces);
bool nmTryMerge(const nmCarvePiece& a, const nmCarvePiece& b, nmCarvePiece& merged);
void nmMergePieces(nmCarvePiece* pieces, int& count);

// Hull of one obstacle box, relative to K; false when an axis is degenerate (nothing carved).
int nmBuildHull(const float* matrix, const float* extents, const float* boundsMin, const float* boundsMax,
                const float* K, float walkableHeight, float walkableRadius, nmHullPlane* planes);
void nmClipByHull(const float* verts, int count, const nmHullPlane* planes, int planeCount, float q,
                  nmClipPolygon& out);
int nmSubtractHull(const nmCarveWorkspace& ws, const float* verts, int count, const nmClipPolygon& q,
                   const nmHullPlane* planes, nmCarvePiece* pieces, int maxPieces);

// Result of carving one tile.
enum nmCarveResult
{
    NM_CARVE_UNCHANGED = 0, // nothing cut, or refused: the tile stays as it was
    NM_CARVE_REPLACED = 1,  // the carved tile is loaded in its place
    NM_CARVE_FAILED = 2,    // the carved tile could not be loaded; the original is loaded again
};

// Cuts the boxes (local-to-world matrices, half extents, world bounds) out of one loaded
// tile and swaps the carved block in. Errors are reported through the log callback.
nmCarveResult nmCarveTile(nmNavMesh* mesh, const nmMeshTile* tile, int count, const float* matrices,
                          const float* extents, const float* boundsMin, const float* boundsMax,
                          void (*logError)(const char* message));
