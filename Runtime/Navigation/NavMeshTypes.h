/*
 * Fixes the byte layout of tile data and the conventions that the navigation code shares. The tile
 * records are plain structs that refer to each other by index, not by pointer: a polygon holds the
 * index of its first link, and each link the index of the next. Status words combine an outcome
 * bit with detail bits, and the small inline tests take them apart. The vector helpers work on
 * bare float[3] arrays and leave it to the caller to pass valid ones.
 */
#pragma once
// The navigation core's shared vocabulary: status words, polygon handles, the binary
// records of tile data and tile sets, the labelled allocation entry points and the
// small vector helpers every navigation unit uses. Geometry is y-up; two-dimensional
// work is done in x and z.
#include <cmath>
#include <cstddef>
#include <cstdint>

typedef uint32_t nmResult;
// Packs a tile's salt, its slot and a polygon index into one word. 0 stands for no polygon.
typedef uint32_t nmPolyHandle;

// The high bits give the outcome and the low 24 bits the details, so the two can be combined:
// NAV_FAILURE | NAV_INVALID_PARAM is 0x80000008, and nmStatusDetail returns 0x08 from it.
enum : uint32_t
{
    NAV_FAILURE = 0x80000000u,
    NAV_SUCCESS = 0x40000000u,
    NAV_IN_PROGRESS = 0x20000000u,
    NAV_STATUS_DETAIL_MASK = 0x00FFFFFFu,
    NAV_WRONG_MAGIC = 0x01,
    NAV_WRONG_VERSION = 0x02,
    NAV_OUT_OF_MEMORY = 0x04,
    NAV_INVALID_PARAM = 0x08,
    NAV_BUFFER_TOO_SMALL = 0x10,
    NAV_OUT_OF_NODES = 0x20,
    NAV_PARTIAL_RESULT = 0x40,
};

inline bool nmStatusFailed(nmResult s) { return (s & NAV_FAILURE) != 0; }
inline bool nmStatusSucceeded(nmResult s) { return (s & NAV_SUCCESS) != 0; }
inline bool nmStatusInProgress(nmResult s) { return (s & NAV_IN_PROGRESS) != 0; }
inline uint32_t nmStatusDetail(nmResult s) { return s & NAV_STATUS_DETAIL_MASK; }

constexpr uint32_t NAV_TILE_MAGIC = 0x4E4E4156u;
constexpr uint32_t NAV_TILE_VERSION = 13;
constexpr uint32_t NAV_SET_MAGIC = 0x4D534554u;
constexpr uint32_t NAV_SET_VERSION = 1;
// Ends a link list. Read as a signed value it is -1, which the run-time lists use for an empty
// head.
constexpr uint32_t NAV_NO_LINK = 0xFFFFFFFFu;
constexpr uint32_t NAV_EXTERNAL_EDGE = 0x8000;
constexpr uint32_t NAV_TILE_HEIGHT_MESH = 1;
constexpr uint32_t NAV_TILE_OWNS_DATA = 1;
constexpr uint32_t NAV_OFFMESH_BIDIR = 1;
constexpr uint32_t NAV_MAX_POLY_VERTS = 6;

#pragma pack(push, 4)
// The counts size the record arrays of one tile. Every field is four bytes wide, 26 in all, which
// gives the 104 bytes asserted below.
struct nmTileHeader
{
    uint32_t magic;
    uint32_t version;
    int32_t x;
    int32_t y;
    int32_t layer;
    uint32_t reserved;
    int32_t polyCount;
    int32_t vertCount;
    int32_t maxLinkCount;
    int32_t detailMeshCount;
    int32_t detailVertCount;
    int32_t detailTriCount;
    int32_t bvNodeCount;
    int32_t offMeshConCount;
    // Polygon index of the first off-mesh connection. Subtracting it from a connection's polygon
    // index gives its entry in the tile's off-mesh array.
    int32_t offMeshBase;
    uint32_t flags;
    float walkableHeight;
    float walkableRadius;
    float walkableClimb;
    float bmin[3];
    float bmax[3];
    float bvQuantFactor;
};

struct nmTilePoly
{
    uint32_t firstLink;
    uint16_t verts[6];
    uint16_t neis[6];
    // A stored connection that is switched off has 0 here.
    uint32_t flags;
    uint8_t vertCount;
    // The low six bits hold the area and the top two the type: 0x45 is an off-mesh polygon of area
    // 5.
    uint8_t areaAndType;
    uint8_t padding[2];

    uint8_t area() const { return areaAndType & 0x3F; }
    // 64 to 127 mark an off-mesh connection polygon; everything else is ground.
    bool isOffMesh() const { return (areaAndType & 0xC0) == 0x40; }
};

// Serves both the links in tile data and the run-time ones, so a change here affects both.
struct nmPolyLink
{
    uint32_t ref;
    uint32_t next;
    // For an off-mesh connection, 0 marks the link at its start and 1 the link at its end.
    uint8_t edge;
    // Side of the tile that the link crosses, 0 to 7, or 0xFF when it crosses none.
    uint8_t side;
    uint8_t bmin;
    uint8_t bmax;
};

struct nmDetailSubMesh
{
    uint32_t vertBase;
    uint32_t triBase;
    uint16_t vertCount;
    uint16_t triCount;
};

struct nmBoundsNode
{
    uint16_t bmin[3];
    uint16_t bmax[3];
    int32_t i;
};

// pos holds both end points one after the other, three floats each.
struct nmOffMeshEntry
{
    float pos[6];
    float rad;
    float cost;
    uint16_t poly;
    uint8_t flags;
    uint8_t side;
    uint32_t userId;
};

struct nmMeshGridParams
{
    float orig[3];
    float tileWidth;
    float tileHeight;
    int32_t maxTiles;
    int32_t maxPolys;
};

struct nmTileSetHeader
{
    uint32_t magic;
    int32_t version;
    int32_t tileCount;
    nmMeshGridParams params;
};
#pragma pack(pop)

// These sizes are part of the data format. Adding or widening a field stops the build here, before
// tile data could be read with shifted offsets.
static_assert(sizeof(nmTileHeader) == 104, "tile header is 104 bytes");
static_assert(sizeof(nmTilePoly) == 36, "polygon record is 36 bytes");
static_assert(sizeof(nmPolyLink) == 12, "link record is 12 bytes");
static_assert(sizeof(nmDetailSubMesh) == 12, "detail sub-mesh is 12 bytes");
static_assert(sizeof(nmBoundsNode) == 16, "bounds node is 16 bytes");
static_assert(sizeof(nmOffMeshEntry) == 40, "off-mesh entry is 40 bytes");
static_assert(sizeof(nmTileSetHeader) == 40, "tile set header is 40 bytes");

// Labelled allocation under the navigation label, 16-byte aligned; null on failure.
void* nmAllocNav(size_t size);
void* nmReallocNav(void* block, size_t size);
void nmFreeNav(void* block);
// Number of blocks allocated or grown through nmAllocNav / nmReallocNav so far (all threads).
uint64_t nmNavAllocationCount();

// Small vector helpers on float[3].
inline void nmVcopy(float* d, const float* a) { d[0] = a[0]; d[1] = a[1]; d[2] = a[2]; }
inline void nmVset(float* d, float x, float y, float z) { d[0] = x; d[1] = y; d[2] = z; }
inline void nmVsub(float* d, const float* a, const float* b) { d[0] = a[0] - b[0]; d[1] = a[1] - b[1]; d[2] = a[2] - b[2]; }
inline void nmVadd(float* d, const float* a, const float* b) { d[0] = a[0] + b[0]; d[1] = a[1] + b[1]; d[2] = a[2] + b[2]; }
inline void nmVscale(float* d, const float* a, float s) { d[0] = a[0] * s; d[1] = a[1] * s; d[2] = a[2] * s; }
inline void nmVmad(float* d, const float* a, const float* b, float s) { d[0] = a[0] + b[0] * s; d[1] = a[1] + b[1] * s; d[2] = a[2] + b[2] * s; }
inline void nmVlerp(float* d, const float* a, const float* b, float t)
{
    d[0] = a[0] + (b[0] - a[0]) * t;
    d[1] = a[1] + (b[1] - a[1]) * t;
    d[2] = a[2] + (b[2] - a[2]) * t;
}
inline float nmVdot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float nmVdot2D(const float* a, const float* b) { return a[0] * b[0] + a[2] * b[2]; }
// Negative when b is a quarter turn from +x towards +z: a = (1,0,0) and b = (0,0,1) give -1.
inline float nmVperp2D(const float* a, const float* b) { return a[2] * b[0] - a[0] * b[2]; }
inline float nmVlenSqr(const float* a) { return nmVdot(a, a); }
inline float nmVlen(const float* a) { return std::sqrt(nmVlenSqr(a)); }
inline float nmVdistSqr(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}
inline float nmVdist(const float* a, const float* b) { return std::sqrt(nmVdistSqr(a, b)); }
inline float nmVdist2DSqr(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return dx * dx + dz * dz;
}
inline float nmVdist2D(const float* a, const float* b) { return std::sqrt(nmVdist2DSqr(a, b)); }
// Folds a into the bounds already in d, so d must be set before the first call.
inline void nmVmin(float* d, const float* a) { for (int i = 0; i < 3; ++i) d[i] = a[i] < d[i] ? a[i] : d[i]; }
inline void nmVmax(float* d, const float* a) { for (int i = 0; i < 3; ++i) d[i] = a[i] > d[i] ? a[i] : d[i]; }
// Treats points closer than 1/16384 as equal. The limit is squared too, which avoids a square
// root.
inline bool nmVequal(const float* a, const float* b) { return nmVdistSqr(a, b) < (1.0f / 16384.0f) * (1.0f / 16384.0f); }
inline float nmClampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Twice the signed area in x and z. Swapping b and c flips the sign, so callers can use it as a
// side test.
inline float nmTriArea2D(const float* a, const float* b, const float* c)
{
    return (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
}
// Rounds up to a power of two by filling all bits below the highest one: 5 becomes 4, then 7, then
// 8. Decrementing first keeps 8 at 8. Values above 0x80000000 wrap to 0.
inline uint32_t nmNextPow2(uint32_t v)
{
    if (v == 0)
        return 0;
    v--;
    v |= v >> 1; v |= v >> 2; v |= v >> 4; v |= v >> 8; v |= v >> 16;
    return v + 1;
}
// Rounds down, so 10 gives 3. Both 0 and 1 give 0.
inline uint32_t nmIlog2(uint32_t v)
{
    uint32_t r = 0;
    while (v > 1)
    {
        v >>= 1;
        ++r;
    }
    return r;
}

// Geometry shared across the core (x/z unless noted).
void nmClosestPointOnTriangle(float* out, const float* p, const float* a, const float* b, const float* c);
bool nmClipSegmentByPolygon2D(const float* p0, const float* p1, const float* verts, int nverts, float& tmin,
                              float& tmax, int& segMin, int& segMax);
float nmPointSegmentDistSqr2D(const float* p, const float* a, const float* b, float& t);
bool nmTriangleHeightAt(const float* p, const float* a, const float* b, const float* c, float& h);
bool nmPointInConvexPolygon(const float* p, const float* verts, int nverts);
bool nmPolygonEdgeDistances(const float* p, const float* verts, int nverts, float* ed, float* et);
bool nmPolygonsOverlap2D(const float* a, int na, const float* b, int nb);
// Callers read 255 as not outside, and other results as a side from 0 to 7.
int nmClassifyOutside(const float* p, const float* bmin, const float* bmax);
