/*
 * Cuts box-shaped obstacles out of a navigation mesh tile and swaps the rebuilt tile into the
 * mesh. nmCarveTile drives it: each obstacle becomes a hull of planes, each ground polygon is
 * clipped against each hull, and what lies outside is cut into triangles, merged into larger
 * convex pieces and put back into the workspace. The workspace then drops unused vertices, links
 * neighbours and is written out as one data block. All of this runs relative to the tile centre
 * with vertices snapped to one grid, because merging and linking rely on exactly equal points.
 */
#include "Runtime/Navigation/TileCarver.h"

#include <cstdio>
#include <cstring>

namespace
{
// Ends a hash chain. It has the same bits as the 0xFF fill of the buckets, so a freshly filled
// bucket reads as empty.
const uint16_t kNone = 0xFFFF;
// Three box axes give two planes each, and up to three world axes add two more each: 6 + 6 = 12.
const int kMaxHullPlanes = 12;
const int kMaxPieces = 64;

// Signed distance to a plane whose normal points out of the hull: negative inside, positive
// outside.
inline float PlaneDist(const nmHullPlane& p, const float* v) { return nmVdot(p.n, v) + p.d; }

// Twice the signed area of the corner p, c, n seen in the xz plane; height is ignored. Going from
// (0,0) to (0,1) to (1,1) in x,z gives 1, so the turn from +z to +x is the positive winding used
// throughout.
inline float Cross2(const float* p, const float* c, const float* n)
{
    return (c[2] - p[2]) * (n[0] - p[0]) - (c[0] - p[0]) * (n[2] - p[2]);
}

// Unlike Cross2 this uses all three axes, so a steep triangle still counts. Only collinear or
// repeated points, for which the whole product is exactly zero, are refused.
bool NonZeroCross(const float* a, const float* b, const float* c)
{
    float ab[3], ac[3];
    nmVsub(ab, b, a);
    nmVsub(ac, c, a);
    const float x = ab[1] * ac[2] - ab[2] * ac[1];
    const float y = ab[2] * ac[0] - ab[0] * ac[2];
    const float z = ab[0] * ac[1] - ab[1] * ac[0];
    return x != 0.0f || y != 0.0f || z != 0.0f;
}

// Exact comparison is meant: points that belong together have been rounded to the same grid step
// first.
inline bool SamePoint(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }
}

// Workspace ---------------------------------------------------------------------------------

nmCarveWorkspace::nmCarveWorkspace()
{
    // 4096 buckets match the 0xFFF mask of the hash, and the chain has one entry for each 16-bit
    // vertex index. The chain needs no fill, since an entry is written before its vertex can be
    // reached from a bucket.
    m_buckets = static_cast<uint16_t*>(nmAllocNav(sizeof(uint16_t) * 4096));
    m_chain = static_cast<uint16_t*>(nmAllocNav(sizeof(uint16_t) * 65536));
    if (m_buckets != nullptr)
        std::memset(m_buckets, 0xFF, sizeof(uint16_t) * 4096);
    // With the flag set, addVertex and appendVertex return -1 before they touch either table, so a
    // failed allocation needs no further null checks.
    if (m_buckets == nullptr || m_chain == nullptr)
        m_overflow = true;
}

nmCarveWorkspace::~nmCarveWorkspace()
{
    nmFreeNav(m_buckets);
    nmFreeNav(m_chain);
}

void nmCarveWorkspace::setQuantum(float tileWidth)
{
    // One over the whole number of steps of tileWidth / 16384 that fit into one unit.
    const float steps = std::trunc(1.0f / (tileWidth * (1.0f / 16384.0f)));
    // A tile 64 wide has steps of 1/256, so 256 fit and the quantum is 1/256; at 100 wide, 163.84
    // is cut to 163 and the quantum is 1/163. A zero width gives an infinite count and falls
    // through.
    if (steps >= 1.0f && std::isfinite(steps))
    {
        m_q = 1.0f / steps;
        return;
    }
    // A tile 16384 units or wider fits no whole step into a unit (the quantum would be infinite
    // and every snapped vertex no number): its width holds 16384 steps instead.
    const float q = tileWidth / 16384.0f;
    // A width of zero, or one that is not finite, ends up with a fixed step, so that snapping
    // never divides by zero.
    m_q = (q > 0.0f && std::isfinite(q)) ? q : 1.0f / 16384.0f;
}

void nmCarveWorkspace::snap(const float* p, float* out) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = m_q * std::floor(p[i] / m_q + 0.5f);
}

// Returns the index of the vertex already stored at the same grid position, or stores a new one. A
// return of -1 means overflow, which is sticky: every later call fails too.
int nmCarveWorkspace::addVertex(const float* p)
{
    if (m_overflow)
        return -1;
    const int ix = static_cast<int>(std::floor(p[0] / m_q + 0.5f));
    const int iy = static_cast<int>(std::floor(p[1] / m_q + 0.5f));
    const int iz = static_cast<int>(std::floor(p[2] / m_q + 0.5f));
    const float s[3] = {m_q * ix, m_q * iy, m_q * iz};
    // Unsigned arithmetic lets negative grid steps wrap in a defined way. Steps (1, 0, 2) hash to
    // 835 + 1598 = 2433; the mask keeps the result within 0 to 4095.
    const uint32_t bucket = (static_cast<uint32_t>(ix) * 835u + static_cast<uint32_t>(iz) * 799u -
                             static_cast<uint32_t>(iy) * 1983u) & 0xFFFu;
    for (uint16_t i = m_buckets[bucket]; i != kNone; i = m_chain[i])
    {
        if (SamePoint(&verts[i * 3], s))
            return i;
    }
    const int count = verts.size() / 3;
    // The highest index given out is 0xFFFE, which leaves 0xFFFF free to mean the end of a chain.
    if (count >= 0xFFFF)
    {
        m_overflow = true;
        return -1;
    }
    if (!verts.resize((count + 1) * 3))
    {
        m_overflow = true;
        return -1;
    }
    nmVcopy(&verts[count * 3], s);
    // The new vertex becomes the head of its chain, so its link to the old head must be saved
    // before the bucket is overwritten.
    m_chain[count] = m_buckets[bucket];
    m_buckets[bucket] = static_cast<uint16_t>(count);
    return count;
}

// Stores a vertex without looking for an equal one, so tile vertex i also gets index i and
// nmCarveTile can copy polygon indices unchanged. It still enters the hash, so that corners added
// later can find it.
int nmCarveWorkspace::appendVertex(const float* p)
{
    if (m_overflow)
        return -1;
    const int ix = static_cast<int>(std::floor(p[0] / m_q + 0.5f));
    const int iy = static_cast<int>(std::floor(p[1] / m_q + 0.5f));
    const int iz = static_cast<int>(std::floor(p[2] / m_q + 0.5f));
    const uint32_t bucket = (static_cast<uint32_t>(ix) * 835u + static_cast<uint32_t>(iz) * 799u -
                             static_cast<uint32_t>(iy) * 1983u) & 0xFFFu;
    const int count = verts.size() / 3;
    if (count >= 0xFFFF || !verts.resize((count + 1) * 3))
    {
        m_overflow = true;
        return -1;
    }
    nmVset(&verts[count * 3], m_q * ix, m_q * iy, m_q * iz);
    m_chain[count] = m_buckets[bucket];
    m_buckets[bucket] = static_cast<uint16_t>(count);
    return count;
}

// Adds a polygon together with the index of the tile polygon it came from; polys and origins run
// in parallel and must stay the same length. False can mean an unfit vertex count or an overflow,
// and the caller tells them apart with overflowed(). Vertices added before a failure stay behind
// until compactVertices.
bool nmCarveWorkspace::addPolygon(const float* pv, int count, uint8_t area, int origin, bool isNew)
{
    if (count < 3 || count > static_cast<int>(NAV_MAX_POLY_VERTS))
        return false;
    nmCarvePoly poly = {};
    for (int i = 0; i < count; ++i)
    {
        const int v = addVertex(&pv[i * 3]);
        if (v < 0)
            return false;
        poly.verts[i] = static_cast<uint16_t>(v);
    }
    poly.vertCount = static_cast<uint8_t>(count);
    poly.isNew = isNew ? 1 : 0;
    poly.area = area;
    return polys.push(poly) && origins.push(origin);
}

// Keeps only vertices that a polygon uses and renumbers them in order of first use: a first
// polygon with corners 5, 2, 7 becomes 0, 1, 2. The hash tables are not updated, so no vertex may
// be added after this.
void nmCarveWorkspace::compactVertices()
{
    const int count = verts.size() / 3;
    nmArray<int32_t> remap;
    if (!remap.resize(count > 0 ? count : 1))
    {
        m_overflow = true;
        return;
    }
    for (int i = 0; i < count; ++i)
        remap[i] = -1;
    nmArray<float> compact;
    // Room for every vertex is set aside before the first polygon is renumbered, since the loop
    // below changes polygons in place and has no way back.
    if (!compact.reserve(count * 3 > 0 ? count * 3 : 1))
    {
        m_overflow = true;
        return;
    }
    int next = 0;
    for (int p = 0; p < polys.size(); ++p)
    {
        nmCarvePoly& poly = polys[p];
        for (int k = 0; k < poly.vertCount; ++k)
        {
            const int v = poly.verts[k];
            if (remap[v] < 0)
            {
                remap[v] = next++;
                compact.push(verts[v * 3 + 0]);
                compact.push(verts[v * 3 + 1]);
                compact.push(verts[v * 3 + 2]);
            }
            poly.verts[k] = static_cast<uint16_t>(remap[v]);
        }
    }
    verts.resize(next * 3);
    for (int i = 0; i < next * 3; ++i)
        verts[i] = compact[i];
}

// Finds polygons that share an edge by comparing vertex indices, so equal points must already
// share one index. Polygons wound the same way run a shared edge in opposite directions: the first
// pass records it where the index rises, the second looks for it where the index falls. neis holds
// the neighbour's index plus one, with 0 for none.
void nmCarveWorkspace::linkNeighbours()
{
    struct Edge
    {
        uint16_t vert[2];
        uint16_t poly[2];
        uint8_t polyEdge[2];
        int32_t nextOfVert;
        bool matched;
    };
    const int vertCount = verts.size() / 3;
    nmArray<int32_t> first;
    nmArray<Edge> edges;
    if (!first.resize(vertCount > 0 ? vertCount : 1))
        return;
    for (int i = 0; i < vertCount; ++i)
        first[i] = -1;
    for (int p = 0; p < polys.size(); ++p)
    {
        nmCarvePoly& poly = polys[p];
        for (int e = 0; e < poly.vertCount; ++e)
            poly.neis[e] = 0;
        for (int e = 0; e < poly.vertCount; ++e)
        {
            const uint16_t v0 = poly.verts[e];
            const uint16_t v1 = poly.verts[(e + 1) % poly.vertCount];
            if (v0 < v1)
            {
                // Both sides start out as this polygon, and nextOfVert chains the edges that have
                // the same lower vertex, with first[v0] as the head.
                Edge edge = {{v0, v1}, {static_cast<uint16_t>(p), static_cast<uint16_t>(p)},
                             {static_cast<uint8_t>(e), static_cast<uint8_t>(e)}, first[v0], false};
                if (!edges.push(edge))
                    return;
                first[v0] = edges.size() - 1;
            }
        }
    }
    for (int p = 0; p < polys.size(); ++p)
    {
        const nmCarvePoly& poly = polys[p];
        for (int e = 0; e < poly.vertCount; ++e)
        {
            const uint16_t v0 = poly.verts[e];
            const uint16_t v1 = poly.verts[(e + 1) % poly.vertCount];
            // Rising edges were recorded in the first pass, and an edge whose two ends share one
            // vertex has nothing to match.
            if (v0 <= v1)
                continue;
            for (int32_t k = first[v1]; k >= 0; k = edges[k].nextOfVert)
            {
                Edge& edge = edges[k];
                if (edge.vert[1] == v0)
                {
                    edge.poly[1] = static_cast<uint16_t>(p);
                    edge.polyEdge[1] = static_cast<uint8_t>(e);
                    edge.matched = true;
                    break;
                }
            }
        }
    }
    for (int k = 0; k < edges.size(); ++k)
    {
        const Edge& edge = edges[k];
        // An edge with one side keeps neis 0, which nmBuildTileData later tests against the tile
        // border.
        if (!edge.matched)
            continue;
        // For an edge shared by polygons 0 and 4, polygon 0 gets 5 and polygon 4 gets 1.
        polys[edge.poly[0]].neis[edge.polyEdge[0]] = static_cast<uint16_t>(edge.poly[1] + 1);
        polys[edge.poly[1]].neis[edge.polyEdge[1]] = static_cast<uint16_t>(edge.poly[0] + 1);
    }
}

// Writing -----------------------------------------------------------------------------------

nmTileSource nmTileSourceOf(const nmMeshTile* tile)
{
    // The arrays still belong to the tile, so the result may be used only until the tile is
    // unloaded.
    nmTileSource s;
    s.header = tile->header;
    s.polys = tile->polys;
    s.verts = tile->verts;
    s.detailMeshes = tile->detailMeshes;
    s.detailVerts = tile->detailVerts;
    s.detailTris = tile->detailTris;
    s.offMeshCons = tile->offMeshCons;
    return s;
}

// Writes the workspace as one tile data block: a first pass counts the sections, then they are
// filled in a fixed order. K, the tile centre, is added back to the ground vertices. Returns null
// when the tile is too large or memory runs out, and dataSize is written only on success. The
// caller frees the block with nmFreeNav unless the mesh takes it over.
uint8_t* nmBuildTileData(const nmCarveWorkspace& ws, const nmTileSource& src, const float* K, int* dataSize)
{
    const nmTileHeader& sh = *src.header;
    const bool heightMesh = (sh.flags & NAV_TILE_HEIGHT_MESH) != 0;
    const int G = ws.polys.size();
    const int V = ws.verts.size() / 3;
    const int c = sh.offMeshConCount;
    int64_t S = 0, DV = 0, DT = 0;
    for (int i = 0; i < G; ++i)
    {
        const nmCarvePoly& p = ws.polys[i];
        S += p.vertCount;
        const int origin = ws.origins[i];
        // Without a height mesh a new piece gets a plain fan, two triangles fewer than its
        // corners. Otherwise the origin's detail is copied whole. The writing loop below makes the
        // same choice, and the two must stay in step or the detail sections would overrun.
        if (!heightMesh && p.isNew)
            DT += p.vertCount - 2;
        else if (origin >= 0 && origin < sh.detailMeshCount)
        {
            DV += src.detailMeshes[origin].vertCount;
            DT += src.detailMeshes[origin].triCount;
        }
        else
            DT += p.vertCount - 2;
    }
    // Vertex and polygon indices of a tile are 16 bits wide.
    if (V + 2 * c > 0xFFFF || G + c > 0xFFFF)
        return nullptr;
    // Sums the sections in the order they are laid out, in 64 bits so that the size test below
    // sees the true value. A single square with a fan and no connections takes 104 + 48 + 36 + 48
    // + 12 + 0 + 16 = 264 bytes.
    const int64_t size = 104 + 12 * int64_t(V + 2 * c) + 36 * int64_t(G + c) + 12 * (S + 4 * int64_t(c)) +
                         12 * int64_t(G) + 12 * DV + 8 * DT + 40 * int64_t(c);
    if (size > 0x7FFFFFFF)
        return nullptr;
    uint8_t* data = static_cast<uint8_t*>(nmAllocNav(static_cast<size_t>(size)));
    if (data == nullptr)
        return nullptr;
    std::memset(data, 0, static_cast<size_t>(size));

    nmTileHeader* h = reinterpret_cast<nmTileHeader*>(data);
    *h = sh;
    h->polyCount = G + c;
    h->vertCount = V + 2 * c;
    // One link for each ground polygon edge and four for each off-mesh connection, the same count
    // the link section was sized with.
    h->maxLinkCount = static_cast<int32_t>(S + 4 * c);
    h->detailMeshCount = G;
    h->detailVertCount = static_cast<int32_t>(DV);
    h->detailTriCount = static_cast<int32_t>(DT);
    h->bvNodeCount = 0;
    h->offMeshConCount = c;
    h->offMeshBase = G;

    uint8_t* p = data + 104;
    float* verts = reinterpret_cast<float*>(p);
    p += 12 * (V + 2 * c);
    nmTilePoly* polys = reinterpret_cast<nmTilePoly*>(p);
    p += 36 * (G + c);
    // The link section is only stepped over; it stays zero from the memset.
    p += 12 * (S + 4 * c);
    nmDetailSubMesh* dmeshes = reinterpret_cast<nmDetailSubMesh*>(p);
    p += 12 * G;
    float* dverts = reinterpret_cast<float*>(p);
    p += 12 * DV;
    uint16_t* dtris = reinterpret_cast<uint16_t*>(p);
    p += 8 * DT;
    nmOffMeshEntry* cons = reinterpret_cast<nmOffMeshEntry*>(p);

    for (int i = 0; i < V; ++i)
        nmVadd(&verts[i * 3], &ws.verts[i * 3], K);

    for (int i = 0; i < G; ++i)
    {
        const nmCarvePoly& cp = ws.polys[i];
        nmTilePoly& tp = polys[i];
        tp.firstLink = 0;
        tp.vertCount = cp.vertCount;
        // Keeping the low six bits leaves the type bits zero, which is how nmCarveTile recognises
        // a ground polygon when the tile is carved again.
        tp.areaAndType = cp.area & 0x3F;
        // Areas run to 63 but the flags hold 32 bits: masking keeps the shift defined.
        tp.flags = 1u << (cp.area & 31);
        for (int k = 0; k < cp.vertCount; ++k)
        {
            tp.verts[k] = cp.verts[k];
            tp.neis[k] = cp.neis[k];
        }
        for (int k = 0; k < cp.vertCount; ++k)
        {
            if (tp.neis[k] != 0)
                continue;
            const float* va = &verts[tp.verts[k] * 3];
            const float* vb = &verts[tp.verts[(k + 1) % cp.vertCount] * 3];
            // An edge without a neighbour is external when both ends lie within this distance of a
            // tile side and it runs the way the winding demands there. With bmax x at 64, an edge
            // from z 10 down to z 4 at x 64 gets side 0. The tolerance absorbs the shift that
            // snapping causes.
            const float e = 0.01f;
            if (vb[2] < va[2] && std::fabs(va[0] - sh.bmax[0]) <= e && std::fabs(vb[0] - sh.bmax[0]) <= e)
                tp.neis[k] = NAV_EXTERNAL_EDGE | 0;
            else if (vb[0] > va[0] && std::fabs(va[2] - sh.bmax[2]) <= e && std::fabs(vb[2] - sh.bmax[2]) <= e)
                tp.neis[k] = NAV_EXTERNAL_EDGE | 2;
            else if (vb[2] > va[2] && std::fabs(va[0] - sh.bmin[0]) <= e && std::fabs(vb[0] - sh.bmin[0]) <= e)
                tp.neis[k] = NAV_EXTERNAL_EDGE | 4;
            else if (vb[0] < va[0] && std::fabs(va[2] - sh.bmin[2]) <= e && std::fabs(vb[2] - sh.bmin[2]) <= e)
                tp.neis[k] = NAV_EXTERNAL_EDGE | 6;
        }
    }

    uint32_t vbase = 0, tbase = 0;
    for (int i = 0; i < G; ++i)
    {
        const nmCarvePoly& cp = ws.polys[i];
        const int origin = ws.origins[i];
        const bool hasOrigin = origin >= 0 && origin < sh.detailMeshCount;
        nmDetailSubMesh& dm = dmeshes[i];
        if ((!heightMesh && cp.isNew) || !hasOrigin)
        {
            const int n = cp.vertCount;
            dm.vertBase = 0;
            dm.triBase = tbase;
            dm.vertCount = 0;
            dm.triCount = static_cast<uint16_t>(n - 2);
            for (int k = 0; k <= n - 3; ++k)
            {
                // Fan around corner 0. With no detail vertices of its own, its indices refer
                // straight to the polygon's corners.
                uint16_t* t = &dtris[(tbase + k) * 4];
                t[0] = 0;
                t[1] = static_cast<uint16_t>(k + 1);
                t[2] = static_cast<uint16_t>(k + 2);
                // Marks the triangle edges that lie on the polygon's outline: the middle edge is
                // always one, the first only in the first triangle and the last only in the last.
                // Five corners give 5, 4, 20; a lone triangle gives 21.
                t[3] = static_cast<uint16_t>(4 + (k == 0 ? 1 : 0) + (k == n - 3 ? 16 : 0));
            }
            tbase += n - 2;
            continue;
        }
        const nmDetailSubMesh& om = src.detailMeshes[origin];
        dm.vertBase = vbase;
        dm.triBase = tbase;
        dm.vertCount = om.vertCount;
        dm.triCount = om.triCount;
        std::memcpy(&dverts[vbase * 3], &src.detailVerts[om.vertBase * 3], sizeof(float) * 3 * om.vertCount);
        // Detail indices count the polygon's corners first, so the origin's detail vertices start
        // after its own corners. A piece with another corner count shifts them by the difference:
        // from a 4-corner origin to a 6-corner piece, index 4 becomes 6.
        const int raise = heightMesh ? cp.vertCount - src.polys[origin].vertCount : 0;
        for (int k = 0; k < om.triCount; ++k)
        {
            const uint16_t* st = &src.detailTris[(om.triBase + k) * 4];
            uint16_t* t = &dtris[(tbase + k) * 4];
            if (heightMesh)
            {
                for (int m = 0; m < 3; ++m)
                    t[m] = static_cast<uint16_t>(st[m] + raise);
                // The origin's triangles can reach past the outline of a piece, so their outline
                // marks are not carried over.
                t[3] = 0;
            }
            else
                std::memcpy(t, st, sizeof(uint16_t) * 4);
        }
        vbase += om.vertCount;
        tbase += om.triCount;
    }

    // Connections never enter the workspace; they are appended after the ground polygons, each
    // with two vertices of its own. With V 20 and G 6, connection 1 becomes polygon 7 with
    // vertices 22 and 23. Its points come from the source tile in tile coordinates, so K is not
    // added.
    for (int i = 0; i < c; ++i)
    {
        const nmOffMeshEntry& se = src.offMeshCons[i];
        const nmTilePoly& sp = src.polys[se.poly];
        nmTilePoly& tp = polys[G + i];
        tp = sp;
        tp.firstLink = 0;
        tp.verts[0] = static_cast<uint16_t>(V + 2 * i);
        tp.verts[1] = static_cast<uint16_t>(V + 2 * i + 1);
        nmVcopy(&verts[(V + 2 * i) * 3], &src.verts[sp.verts[0] * 3]);
        nmVcopy(&verts[(V + 2 * i + 1) * 3], &src.verts[sp.verts[1] * 3]);
        cons[i] = se;
        // The copied entry still names the polygon's index in the source tile, which moved with
        // the new ground count.
        cons[i].poly = static_cast<uint16_t>(G + i);
    }
    *dataSize = static_cast<int>(size);
    return data;
}

// Convex pieces ----------------------------------------------------------------------------

bool nmTryMerge(const nmCarvePiece& a, const nmCarvePiece& b, nmCarvePiece& merged)
{
    const int na = a.count, nb = b.count;
    // The two shared corners count once, so two triangles merge into four corners.
    if (na < 3 || nb < 3 || na + nb - 2 > static_cast<int>(NAV_MAX_POLY_VERTS))
        return false;
    int ea = -1, eb = -1;
    for (int i = 0; i < na && ea < 0; ++i)
    {
        const float* a0 = &a.verts[i * 3];
        const float* a1 = &a.verts[((i + 1) % na) * 3];
        for (int j = 0; j < nb; ++j)
        {
            const float* b0 = &b.verts[j * 3];
            const float* b1 = &b.verts[((j + 1) % nb) * 3];
            // Both pieces have the same winding, so the shared edge runs the other way in b.
            if (SamePoint(a0, b1) && SamePoint(a1, b0))
            {
                ea = i;
                eb = j;
                break;
            }
        }
    }
    if (ea < 0)
        return false;
    // Wraps any index onto the ring, including -1, which the corner before the first edge can ask
    // for.
    auto av = [&](int k) { return &a.verts[(((k % na) + na) % na) * 3]; };
    auto bv = [&](int k) { return &b.verts[(((k % nb) + nb) % nb) * 3]; };
    // At each end of the shared edge the merged outline turns from one piece into the other; a
    // straight or inward corner at either end would not be strictly convex. This is the end where
    // a leads into b.
    if (!(Cross2(av(ea - 1), av(ea), bv(eb + 2)) > 0.0f))
        return false;
    if (!(Cross2(bv(eb - 1), av(ea + 1), av(ea + 2)) > 0.0f))
        return false;
    nmCarvePiece m;
    // Starts one past the shared edge's first corner in each piece, so each shared corner is taken
    // exactly once: the second from a, the first from b.
    for (int k = 1; k < na; ++k)
        nmVcopy(&m.verts[(m.count++) * 3], av(ea + k));
    for (int k = 1; k < nb; ++k)
        nmVcopy(&m.verts[(m.count++) * 3], bv(eb + k));
    for (int k = 0; k < m.count; ++k)
    {
        const float* p = &m.verts[((k + m.count - 1) % m.count) * 3];
        const float* c = &m.verts[k * 3];
        const float* n = &m.verts[((k + 1) % m.count) * 3];
        // Checks every corner of the result with a margin, which also refuses nearly straight
        // ones. merged is written only after all have passed, so the caller's piece survives a
        // refusal.
        if (!(Cross2(p, c, n) > 0.01f))
            return false;
    }
    merged = m;
    return true;
}

// Greedy merge in place. Each piece absorbs what it can from the pieces after it, and count
// shrinks by one per merge.
void nmMergePieces(nmCarvePiece* pieces, int& count)
{
    for (int i = 0; i < count; ++i)
    {
        nmCarvePiece cur = pieces[i];
        // Going down from the end keeps the index valid when a piece is removed, since only pieces
        // already tried move.
        for (int j = count - 1; j > i; --j)
        {
            nmCarvePiece merged;
            if (nmTryMerge(cur, pieces[j], merged))
            {
                cur = merged;
                for (int k = j + 1; k < count; ++k)
                    pieces[k - 1] = pieces[k];
                count--;
            }
        }
        pieces[i] = cur;
    }
}

// Splits a convex polygon into a fan around its first corner and merges the triangles again, which
// yields pieces within the corner limit. Returns how many there are: 0 for fewer than three
// corners or for reversed winding.
int nmSplitConvex(const float* verts, int count, nmCarvePiece* pieces, int maxPieces)
{
    int n = 0;
    for (int k = 1; k + 1 < count && n < maxPieces; ++k)
    {
        nmCarvePiece& p = pieces[n];
        p.count = 3;
        nmVcopy(&p.verts[0], &verts[0]);
        nmVcopy(&p.verts[3], &verts[k * 3]);
        nmVcopy(&p.verts[6], &verts[(k + 1) * 3]);
        // A triangle that is flat in the xz plane is not counted, so the next one overwrites its
        // slot.
        if (Cross2(&p.verts[0], &p.verts[3], &p.verts[6]) > 0.0f)
            n++;
    }
    nmMergePieces(pieces, n);
    return n;
}

// Hulls -------------------------------------------------------------------------------------

int nmBuildHull(const float* matrix, const float* extents, const float* boundsMin, const float* boundsMax,
                const float* K, float a, float b, nmHullPlane* planes)
{
    // The matrix holds its axes at 0, 4 and 8 and its position at 12. The planes enclose the box
    // grown by the agent's size, so that clipping with them removes every place where the agent's
    // reference point would bring it into the box.
    const float* axes[3] = {&matrix[0], &matrix[4], &matrix[8]};
    float T[3];
    nmVsub(T, &matrix[12], K);
    float normals[3][3];
    int count = 0;
    for (int k = 0; k < 3; ++k)
    {
        const float* A = axes[k];
        const float len2 = nmVlenSqr(A);
        // Refuses an axis shorter than about 0.0001, which has no usable direction. nmCarveTile
        // skips an obstacle that returns 0 planes.
        if (len2 < 9.999999e-9f)
            return 0;
        float n[3];
        nmVscale(n, A, 1.0f / std::sqrt(len2));
        nmVcopy(normals[k], n);
        const float e = extents[k];
        {
            // Moves the face outwards by the radius b sideways, and by the height a only if it
            // faces down, because an agent stands up from the ground point. With a at 2, the
            // underside of an upright box drops by 2 while its top stays.
            const float s[3] = {b * (n[0] > 0 ? -1.0f : 1.0f), a * (n[1] > 0 ? -1.0f : 0.0f),
                                b * (n[2] > 0 ? -1.0f : 1.0f)};
            float point[3];
            // The axis keeps its own length here, so scale in the matrix enlarges the box; only
            // the plane normal is normalised.
            nmVmad(point, T, A, -e);
            nmVadd(point, point, s);
            nmHullPlane& p = planes[count++];
            nmVscale(p.n, n, -1.0f);
            p.d = -nmVdot(p.n, point);
        }
        {
            const float s[3] = {b * (n[0] < 0 ? -1.0f : 1.0f), a * (n[1] < 0 ? -1.0f : 0.0f),
                                b * (n[2] < 0 ? -1.0f : 1.0f)};
            float point[3];
            nmVmad(point, T, A, e);
            nmVadd(point, point, s);
            nmHullPlane& p = planes[count++];
            nmVcopy(p.n, n);
            p.d = -nmVdot(p.n, point);
        }
    }
    float bmin[3], bmax[3];
    nmVsub(bmin, boundsMin, K);
    nmVsub(bmax, boundsMax, K);
    // The bounds grow by the same reach as the faces: the radius sideways, the height downwards
    // and nothing upwards.
    const float reachLow[3] = {b, a, b};
    const float reachHigh[3] = {b, 0.0f, b};
    for (int w = 0; w < 3; ++w)
    {
        bool aligned = false;
        // Pushed-out slanted faces meet in points beyond the true reach, and planes from the
        // bounds cut those off. They are skipped where a box axis lies within about 10 degrees of
        // the world axis. A box turned 45 degrees about the vertical gets 6 + 4 = 10 planes.
        for (int k = 0; k < 3; ++k)
            aligned = aligned || std::fabs(normals[k][w]) > 0.9848077f;
        if (aligned)
            continue;
        nmHullPlane& lo = planes[count++];
        nmVset(lo.n, 0, 0, 0);
        lo.n[w] = -1.0f;
        // With a lower bound of -1 and a reach of 0.5, d is -1.5, so a point at -2 measures 0.5
        // and is outside.
        lo.d = bmin[w] - reachLow[w];
        nmHullPlane& hi = planes[count++];
        nmVset(hi.n, 0, 0, 0);
        hi.n[w] = 1.0f;
        hi.d = -(bmax[w] + reachHigh[w]);
    }
    return count;
}

// Cuts the polygon down to the part inside the hull, one plane after another. Each label names the
// edge that arrives at its corner: below 128 it is the polygon edge ending at that original
// corner, from 128 up it is a cut along plane label - 128. nmSubtractHull depends on this.
void nmClipByHull(const float* verts, int count, const nmHullPlane* planes, int planeCount, float q,
                  nmClipPolygon& out)
{
    nmClipPolygon cur;
    for (int i = 0; i < count; ++i)
    {
        nmVcopy(&cur.verts[i * 3], &verts[i * 3]);
        cur.labels[i] = static_cast<uint8_t>(i);
    }
    cur.count = count;
    for (int j = 0; j < planeCount; ++j)
    {
        float dist[32];
        bool allNeg = true, allPos = true;
        for (int i = 0; i < cur.count; ++i)
        {
            float d = PlaneDist(planes[j], &cur.verts[i * 3]);
            // A corner within one grid step of the plane counts as lying on it, which avoids
            // slivers too thin for the grid.
            if (std::fabs(d) < q)
                d = 0.0f;
            dist[i] = d;
            allNeg = allNeg && d < 0.0f;
            allPos = allPos && d > 0.0f;
        }
        // A plane with the whole polygon strictly on its inner side cuts nothing off, while one
        // with the whole polygon strictly outside ends the clip with an empty result.
        if (allNeg)
            continue;
        if (allPos || cur.count == 0)
        {
            out.count = 0;
            return;
        }
        nmClipPolygon next;
        for (int i = 0; i < cur.count; ++i)
        {
            const int prev = (i + cur.count - 1) % cur.count;
            const float dc = dist[i], dp = dist[prev];
            const float* vc = &cur.verts[i * 3];
            const float* vp = &cur.verts[prev * 3];
            // Each corner adds at most two points, so stopping at 30 keeps the count at 31 or
            // below and inside the 32-entry arrays.
            if (next.count >= 30)
                break;
            if (dc < 0.0f && dp > 0.0f)
            {
                // t weighs the outer end: distances -1 inside and 3 outside give t = 1/4. Both
                // crossing cases work from the inner end to the outer one, so two polygons that
                // walk a shared edge in opposite directions get the same point.
                const float t = -dc / (dp - dc);
                float* o = &next.verts[next.count * 3];
                for (int k = 0; k < 3; ++k)
                    o[k] = vp[k] * t + vc[k] * (1.0f - t);
                next.labels[next.count++] = static_cast<uint8_t>(128 + j);
            }
            else if (dp < 0.0f && dc > 0.0f)
            {
                const float t = -dp / (dc - dp);
                float* o = &next.verts[next.count * 3];
                for (int k = 0; k < 3; ++k)
                    o[k] = vc[k] * t + vp[k] * (1.0f - t);
                next.labels[next.count++] = cur.labels[i];
            }
            if (dc <= 0.0f)
            {
                nmVcopy(&next.verts[next.count * 3], vc);
                // When the previous corner was outside and this one lies on the plane, the edge
                // arriving here now runs along the plane and takes its label.
                next.labels[next.count++] = (dc == 0.0f && dp > 0.0f) ? static_cast<uint8_t>(128 + j) : cur.labels[i];
            }
        }
        cur = next;
        if (cur.count == 0)
            break;
    }
    out = cur;
}

// Cuts the part of polygon P outside Q into triangles. Each Q edge made by a plane gets one
// triangle to the P corner farthest beyond that plane, then fans around the Q corners fill the
// gaps along the remaining P edges. A square with a smaller square cut from its middle gives 4 + 4
// = 8 triangles.
int nmSubtractHull(const nmCarveWorkspace& ws, const float* P, int n, const nmClipPolygon& Q,
                   const nmHullPlane* planes, nmCarvePiece* pieces, int maxPieces)
{
    int count = 0;
    bool used[NAV_MAX_POLY_VERTS] = {};
    int arrive[32], leave[32];
    for (int i = 0; i < Q.count; ++i)
        arrive[i] = leave[i] = -1;
    for (int i = 0; i < Q.count; ++i)
    {
        // used[v] marks the P edge that ends at corner v. An edge that Q still touches needs no
        // fan triangle, and the walks below stop there.
        if (Q.labels[i] < 128 && Q.labels[i] < n)
            used[Q.labels[i]] = true;
    }
    auto addTri = [&](const float* qv, const float* b, const float* c, bool qSecond, const float* q2) -> bool {
        // qv (and q2 when given) are hull-side points: snapped as they enter the triangle.
        if (count >= maxPieces)
            return false;
        const float* a0 = qv;
        const float* a1 = qSecond ? q2 : b;
        // Tested before and after snapping, because rounding can flatten a thin triangle. A
        // refused one leaves count alone, so its slot is reused. P corners are copied as they are,
        // since they come from the snapped workspace.
        if (!NonZeroCross(a0, a1, c))
            return false;
        nmCarvePiece& piece = pieces[count];
        piece.count = 3;
        ws.snap(qv, &piece.verts[0]);
        if (qSecond)
            ws.snap(q2, &piece.verts[3]);
        else
            nmVcopy(&piece.verts[3], b);
        nmVcopy(&piece.verts[6], c);
        if (!NonZeroCross(&piece.verts[0], &piece.verts[3], &piece.verts[6]))
            return false;
        count++;
        return true;
    };
    if (Q.count == 1)
    {
        for (int v = 0; v < n; ++v)
        {
            if (!used[v])
                addTri(&Q.verts[0], &P[v * 3], &P[((v + 1) % n) * 3], false, nullptr);
        }
        return count;
    }
    for (int i = 0; i < Q.count; ++i)
    {
        if (Q.labels[i] < 128)
            continue;
        const int j = Q.labels[i] - 128;
        const int h = (i + Q.count - 1) % Q.count;
        int m = -1;
        float best = 0.0f;
        for (int v = 0; v < n; ++v)
        {
            const float d = PlaneDist(planes[j], &P[v * 3]);
            // Starting from zero considers only corners beyond the plane; on a tie the first wins.
            // If there is none, the plane merely touches P and nothing is cut off there.
            if (d > best)
            {
                best = d;
                m = v;
            }
        }
        if (m < 0)
            continue;
        // The Q edge is taken backwards, from i to h, because the triangle lies on its other side
        // and must keep P's winding.
        addTri(&Q.verts[i * 3], nullptr, &P[m * 3], true, &Q.verts[h * 3]);
        // Remembers the P corner joined to the Q edge that arrives at i and to the one that leaves
        // h. Where both agree at a Q corner, the two triangles meet and no gap remains.
        arrive[i] = m;
        leave[h] = m;
    }
    for (int i = 0; i < Q.count; ++i)
    {
        // Walks forward along P from the arriving triangle and fans around Q corner i, until it
        // reaches the leaving triangle's corner or an edge already covered. The guard limits it to
        // one round.
        if (arrive[i] >= 0 && arrive[i] != leave[i])
        {
            int t = arrive[i];
            for (int guard = 0; guard < n; ++guard)
            {
                const int u = (t + 1) % n;
                if (used[u])
                    break;
                if (!addTri(&Q.verts[i * 3], &P[t * 3], &P[u * 3], false, nullptr))
                    break;
                used[u] = true;
                t = u;
                if (u == leave[i])
                    break;
            }
        }
        // The same gap from the other end, walking backwards. It fills what the first walk did not
        // reach, and stops at once where that walk covered everything, because the edges are
        // marked as used.
        if (leave[i] >= 0 && leave[i] != arrive[i])
        {
            int t = leave[i];
            for (int guard = 0; guard < n; ++guard)
            {
                const int u = t == 0 ? n - 1 : t - 1;
                if (used[t])
                    break;
                if (!addTri(&Q.verts[i * 3], &P[u * 3], &P[t * 3], false, nullptr))
                    break;
                used[t] = true;
                t = u;
                if (u == arrive[i])
                    break;
            }
        }
    }
    return count;
}

// Apply -------------------------------------------------------------------------------------

nmCarveResult nmCarveTile(nmNavMesh* mesh, const nmMeshTile* tile, int count, const float* matrices,
                          const float* extents, const float* boundsMin, const float* boundsMax,
                          void (*logError)(const char* message))
{
    // Each obstacle takes 16 floats of matrices and 3 each of extents and bounds. Until the old
    // tile is unloaded near the end, every early return leaves the mesh as it was.
    if (count == 0 || tile == nullptr || tile->header == nullptr)
        return NM_CARVE_UNCHANGED;
    const nmTileHeader& h = *tile->header;
    const float a = h.walkableHeight, b = h.walkableRadius;
    float K[3];
    // Working around the tile centre keeps coordinates small, so floats lose less precision far
    // from the world origin.
    for (int i = 0; i < 3; ++i)
        K[i] = (h.bmin[i] + h.bmax[i]) * 0.5f;

    nmArray<nmHullPlane> hulls;
    nmArray<int> hullSizes;
    if (!hulls.resize(count * kMaxHullPlanes) || !hullSizes.resize(count))
        return NM_CARVE_UNCHANGED;
    for (int i = 0; i < count; ++i)
        hullSizes[i] = nmBuildHull(&matrices[i * 16], &extents[i * 3], &boundsMin[i * 3], &boundsMax[i * 3], K, a, b,
                                   &hulls[i * kMaxHullPlanes]);

    nmCarveWorkspace ws;
    // Must come before the first vertex, because the quantum decides both the stored position and
    // the hash bucket.
    ws.setQuantum(h.bmax[0] - h.bmin[0]);
    for (int i = 0; i < h.vertCount; ++i)
    {
        float v[3];
        nmVsub(v, &tile->verts[i * 3], K);
        if (ws.appendVertex(v) < 0)
            return NM_CARVE_UNCHANGED;
    }
    for (int i = 0; i < h.polyCount; ++i)
    {
        const nmTilePoly& p = tile->polys[i];
        // Larger values carry type bits and are not ground polygons; nmBuildTileData takes the
        // connections from the source tile instead.
        if (p.areaAndType > 63)
            continue;
        nmCarvePoly cp = {};
        for (int k = 0; k < p.vertCount; ++k)
            cp.verts[k] = p.verts[k];
        cp.vertCount = p.vertCount;
        cp.isNew = 0;
        cp.area = p.area();
        // The tile index is kept as origin, so that later pieces can find the detail mesh they
        // were cut from.
        if (!ws.polys.push(cp) || !ws.origins.push(i))
            return NM_CARVE_UNCHANGED;
    }

    bool cutAny = false;
    nmCarvePiece pieces[kMaxPieces];
    for (int o = 0; o < count; ++o)
    {
        const int planeCount = hullSizes[o];
        if (planeCount == 0)
            continue;
        const nmHullPlane* planes = &hulls[o * kMaxHullPlanes];
        // Fixed before the loop: pieces appended during it come after m and are not clipped again
        // by the hull that made them, only by later ones.
        const int m = ws.polys.size();
        int w = 0;
        for (int k = 0; k < m; ++k)
        {
            // Copied by value, because adding pieces below can move the array.
            const nmCarvePoly poly = ws.polys[k];
            float P[NAV_MAX_POLY_VERTS * 3];
            for (int v = 0; v < poly.vertCount; ++v)
                nmVcopy(&P[v * 3], &ws.verts[poly.verts[v] * 3]);
            nmClipPolygon Q;
            nmClipByHull(P, poly.vertCount, planes, planeCount, ws.quantum(), Q);
            if (Q.count == 0)
                continue;
            cutAny = true;
            int npieces = nmSubtractHull(ws, P, poly.vertCount, Q, planes, pieces, kMaxPieces);
            nmMergePieces(pieces, npieces);
            const int origin = ws.origins[k];
            // Removes polygon k by moving the first kept one into its place, so free slots gather
            // at the front. With four polygons and cuts at 1 and 3, slot 1 takes polygon 0, then
            // slot 3 takes it from slot 1, and slots 2 and 3 hold polygons 2 and 0. The origin of
            // k had to be read first.
            if (w != k)
            {
                ws.polys[k] = ws.polys[w];
                ws.origins[k] = ws.origins[w];
            }
            w++;
            for (int pi = 0; pi < npieces; ++pi)
            {
                if (!ws.addPolygon(pieces[pi].verts, pieces[pi].count, poly.area, origin, true))
                {
                    // The vertex hash holds 16-bit indices: a tile past them is left uncarved.
                    if (ws.overflowed())
                    {
                        if (logError != nullptr)
                            logError("NavMesh carving failed. Too many vertices created");
                        return NM_CARVE_UNCHANGED;
                    }
                }
            }
        }
        // Closes the gap of w free slots at the front, moving the kept polygons and the new pieces
        // down together with their origins.
        for (int k = w; k < ws.polys.size(); ++k)
        {
            ws.polys[k - w] = ws.polys[k];
            ws.origins[k - w] = ws.origins[k];
        }
        ws.polys.resize(ws.polys.size() - w);
        ws.origins.resize(ws.origins.size() - w);
    }
    // No hull reached a polygon, so there is no reason to rebuild the tile.
    if (!cutAny)
        return NM_CARVE_UNCHANGED;

    // Ground and off-mesh polygons together must fit the mesh's polygon bits.
    const int total = ws.polys.size() + h.offMeshConCount;
    // A handle with 10 polygon bits, for example, can address 1024 polygons.
    const int maxPolys = static_cast<int>(1u << mesh->polyBits());
    if (total > maxPolys)
    {
        if (logError != nullptr)
        {
            char text[160];
            std::snprintf(text, sizeof(text), "NavMesh carving failed. Too many polygons created (%i where maximum is %i)",
                          total, maxPolys);
            logError(text);
        }
        return NM_CARVE_UNCHANGED;
    }
    // Compaction comes before linking, since links are found through the final vertex numbers, and
    // before writing, so that only vertices in use count towards the 16-bit limit.
    ws.compactVertices();
    if (ws.overflowed())
        return NM_CARVE_UNCHANGED;
    ws.linkNeighbours();
    int dataSize = 0;
    uint8_t* data = nmBuildTileData(ws, nmTileSourceOf(tile), K, &dataSize);
    if (data == nullptr)
        return NM_CARVE_UNCHANGED;
    // The new block is checked while the old tile is still in place, so a refusal here costs
    // nothing.
    if (!nmNavMesh::validateTileData(data, static_cast<size_t>(dataSize), nullptr))
    {
        nmFreeNav(data);
        return NM_CARVE_UNCHANGED;
    }
    // Keep the tile as it is now, so that it can be put back when the carved one is refused.
    uint8_t* original = static_cast<uint8_t*>(nmAllocNav(static_cast<size_t>(tile->dataSize)));
    if (original == nullptr)
    {
        nmFreeNav(data);
        return NM_CARVE_UNCHANGED;
    }
    // The copy, its size and the handle are all taken before the unload, after which the tile's
    // own pointers must not be relied on.
    std::memcpy(original, tile->data, static_cast<size_t>(tile->dataSize));
    const int originalSize = tile->dataSize;
    const nmPolyHandle handle = mesh->tileHandle(tile);
    mesh->unloadTile(handle, nullptr, nullptr);
    // Loading with the old handle asks for the same slot. The flag hands the block to the mesh on
    // success, so it is freed here only after a failure.
    if (nmStatusFailed(mesh->LoadTileData(data, dataSize, NAV_TILE_OWNS_DATA, handle, nullptr)))
    {
        nmFreeNav(data);
        // The same ownership rule applies to the saved copy: the mesh keeps it if it loads,
        // otherwise it is freed. The result is NM_CARVE_FAILED either way, as the tile has been
        // unloaded in between.
        if (nmStatusFailed(mesh->LoadTileData(original, originalSize, NAV_TILE_OWNS_DATA, handle, nullptr)))
            nmFreeNav(original);
        return NM_CARVE_FAILED;
    }
    nmFreeNav(original);
    return NM_CARVE_REPLACED;
}
