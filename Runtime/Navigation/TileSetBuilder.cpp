/*
 * Turns a text description into a build description, and a build description into one flat byte
 * buffer. The builder cuts each polygon along the tile grid and collects the pieces in an ordered
 * map. It then runs every map entry through a carving workspace and the shared tile writer, and
 * finally appends the finished blocks behind a set header. The finished blocks are raw memory
 * owned by the builder until they have been copied out, so each exit after the first block has to
 * free them. The tile order of the map decides each tile's index, and that index goes into its
 * handle.
 */
#include "Runtime/Navigation/TileSetBuilder.h"

#include <cfloat>
#include <cstring>
#include <map>
#include <sstream>
#include <tuple>

#include "Runtime/Navigation/TileCarver.h"

namespace
{
bool ParseFloats(std::istringstream& in, float* out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Values before a missing or non-finite one have already been stored in out, so a failed
        // statement can leave its target half filled.
        if (!(in >> out[i]) || !std::isfinite(out[i]))
            return false;
    }
    return true;
}

// Keeps the part of a convex polygon where coordinate `axis` is >= value (sign 1) or <= value (sign -1).
std::vector<float> ClipAxis(const std::vector<float>& poly, int axis, float value, float sign)
{
    // One pass over the edges a to b: a is kept when it is inside, and a crossing point is added
    // when the two ends lie on different sides. An empty polygon gives an empty result, so passes
    // can be chained without checks.
    std::vector<float> out;
    const int n = static_cast<int>(poly.size() / 3);
    for (int i = 0; i < n; ++i)
    {
        const float* a = &poly[i * 3];
        const float* b = &poly[((i + 1) % n) * 3];
        const float da = (a[axis] - value) * sign;
        const float db = (b[axis] - value) * sign;
        if (da >= 0)
            out.insert(out.end(), a, a + 3);
        if ((da >= 0) != (db >= 0))
        {
            // The ends are on different sides here, so da - db cannot be zero. For an edge from 2
            // to 6 cut at 4 with sign 1, da is -2, db is 2 and t is 0.5.
            const float t = da / (da - db);
            float p[3];
            nmVlerp(p, a, b, t);
            // Interpolation may round to a value just beside the border, so the exact border value
            // is written over it.
            p[axis] = value;
            out.insert(out.end(), p, p + 3);
        }
    }
    return out;
}

// Sums a triangle fan from the first vertex; the sign tells the winding. Fewer than three vertices
// give 0 without touching the array.
float SignedArea(const std::vector<float>& poly)
{
    const int n = static_cast<int>(poly.size() / 3);
    float area = 0;
    for (int i = 1; i + 1 < n; ++i)
        area += nmTriArea2D(&poly[0], &poly[i * 3], &poly[(i + 1) * 3]);
    return area;
}

struct TileKey
{
    int x, y, layer;
    // Rows first, then columns, then layers. Map iteration follows this order, so the same
    // description yields its tiles in the same sequence.
    bool operator<(const TileKey& o) const { return std::tie(y, x, layer) < std::tie(o.y, o.x, o.layer); }
};

struct TileInput
{
    std::vector<std::pair<std::vector<float>, uint8_t>> polygons;
    // These point into the description's own vector, which must not change while the map is in
    // use.
    std::vector<const nmBuildOffMesh*> offMesh;
};

// Floor instead of a plain cast keeps cells left of the origin apart: with width 10, -0.5 belongs
// to cell -1, while a cast would give 0. A point exactly on a border goes to the higher cell.
void CellOf(const nmBuildDesc& d, const float* p, int& x, int& y)
{
    x = static_cast<int>(std::floor((p[0] - d.origin[0]) / d.tileWidth));
    y = static_cast<int>(std::floor((p[2] - d.origin[2]) / d.tileHeight));
}
}

// Statements add to whatever desc already holds, and lines read before a failing one stay in it. A
// layer statement applies to the poly and offmesh lines after it, until the next layer statement.
bool nmParseBuildDesc(const std::string& text, nmBuildDesc& desc, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    int layer = 0;
    while (std::getline(lines, line))
    {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the text.
        ++lineNumber;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        bool ok = true;
        if (word == "tile")
            ok = ParseFloats(in, &desc.tileWidth, 1) && ParseFloats(in, &desc.tileHeight, 1);
        else if (word == "origin")
            ok = ParseFloats(in, desc.origin, 3);
        else if (word == "agent")
            ok = ParseFloats(in, &desc.agentHeight, 1) && ParseFloats(in, &desc.agentRadius, 1) &&
                 ParseFloats(in, &desc.agentClimb, 1);
        else if (word == "heightmesh")
            desc.heightMesh = true;
        else if (word == "layer")
            ok = static_cast<bool>(in >> layer) && layer >= 0 && layer < 32;
        else if (word == "poly")
        {
            nmBuildPolygon poly;
            int area = 0;
            ok = static_cast<bool>(in >> area) && area >= 0 && area < 32;
            float v;
            while (ok && in >> v)
                poly.verts.push_back(v);
            // The loop above ends at the first word that is not a number as well as at the end of
            // the line; eof tells the two apart. Nine values are the three vertices a polygon
            // needs at least.
            ok = ok && in.eof() && poly.verts.size() % 3 == 0 && poly.verts.size() >= 9;
            for (float f : poly.verts)
                ok = ok && std::isfinite(f);
            poly.area = static_cast<uint8_t>(area);
            poly.layer = layer;
            if (ok)
                desc.polygons.push_back(poly);
        }
        else if (word == "offmesh")
        {
            nmBuildOffMesh con;
            int bidir = 1, area = 2;
            ok = ParseFloats(in, con.start, 3) && ParseFloats(in, con.end, 3) && ParseFloats(in, &con.radius, 1) &&
                 static_cast<bool>(in >> bidir >> area) && area >= 0 && area < 32 && con.radius > 0;
            // The cost is read into a local because a failed extraction writes 0 to its target;
            // this way a missing cost leaves the default of -1.
            float cost;
            if (ok && in >> cost)
                con.cost = cost;
            con.bidirectional = bidir != 0;
            con.area = static_cast<uint8_t>(area);
            con.layer = layer;
            if (ok)
                desc.offMesh.push_back(con);
        }
        else
            ok = false;
        if (!ok)
        {
            error = "line " + std::to_string(lineNumber) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    if (!(desc.tileWidth > 0) || !(desc.tileHeight > 0))
    {
        error = "the tile size must be given and positive";
        return false;
    }
    return true;
}

// Every failure return comes before the first write to out, so a failed build leaves the caller's
// buffer as it was. A description without usable input still succeeds and gives a header with no
// tiles.
bool nmBuildTileSet(const nmBuildDesc& desc, std::vector<uint8_t>& out, std::string& error)
{
    // The description may have been filled without the parser, so the size is tested here too. The
    // negated comparison also refuses NaN.
    if (!(desc.tileWidth > 0) || !(desc.tileHeight > 0))
    {
        error = "the tile size must be positive";
        return false;
    }
    std::map<TileKey, TileInput> tiles;
    for (const nmBuildPolygon& poly : desc.polygons)
    {
        std::vector<float> verts = poly.verts;
        const float area = SignedArea(verts);
        // Also catches polygons with fewer than three vertices, so the code below can index the
        // first one.
        if (area == 0.0f)
            continue;
        if (area < 0.0f)
        {
            // Reverse so that every polygon has the winding the queries expect.
            std::vector<float> reversed;
            for (int i = static_cast<int>(verts.size() / 3) - 1; i >= 0; --i)
                reversed.insert(reversed.end(), &verts[i * 3], &verts[i * 3] + 3);
            verts = reversed;
        }
        float bmin[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, bmax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (size_t i = 0; i < verts.size(); i += 3)
        {
            nmVmin(bmin, &verts[i]);
            nmVmax(bmax, &verts[i]);
        }
        int x0, y0, x1, y1;
        CellOf(desc, bmin, x0, y0);
        CellOf(desc, bmax, x1, y1);
        // The product is taken in 64 bits because two large spans could overflow an int. A span of
        // 256 by 256 cells is just allowed.
        if (static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1) > 65536)
        {
            error = "a polygon spans too many tiles";
            return false;
        }
        for (int y = y0; y <= y1; ++y)
        {
            for (int x = x0; x <= x1; ++x)
            {
                const float minx = desc.origin[0] + x * desc.tileWidth;
                const float minz = desc.origin[2] + y * desc.tileHeight;
                std::vector<float> piece = ClipAxis(verts, 0, minx, 1.0f);
                piece = ClipAxis(piece, 0, minx + desc.tileWidth, -1.0f);
                piece = ClipAxis(piece, 2, minz, 1.0f);
                piece = ClipAxis(piece, 2, minz + desc.tileHeight, -1.0f);
                // A polygon that only touches a border still reaches the next cell: with width 10,
                // a square from 0 to 10 also visits cell 1, where its piece has no area and is
                // dropped.
                if (piece.size() < 9 || SignedArea(piece) <= 1e-6f)
                    continue;
                tiles[{x, y, poly.layer}].polygons.push_back({piece, poly.area});
            }
        }
    }
    for (const nmBuildOffMesh& con : desc.offMesh)
    {
        int x, y;
        CellOf(desc, con.start, x, y);
        // A connection belongs to the tile that holds its start, even if it ends elsewhere, and
        // can create a tile that has no polygons.
        tiles[{x, y, con.layer}].offMesh.push_back(&con);
    }

    struct Built
    {
        uint8_t* data;
        int size;
    };
    std::vector<Built> built;
    int maxPolys = 1;
    auto freeAll = [&built]() {
        for (Built& b : built)
            nmFreeNav(b.data);
    };
    for (const auto& [key, input] : tiles)
    {
        nmTileHeader header = {};
        header.magic = NAV_TILE_MAGIC;
        header.version = NAV_TILE_VERSION;
        header.x = key.x;
        header.y = key.y;
        header.layer = key.layer;
        header.flags = desc.heightMesh ? NAV_TILE_HEIGHT_MESH : 0;
        header.walkableHeight = desc.agentHeight;
        header.walkableRadius = desc.agentRadius;
        header.walkableClimb = desc.agentClimb;
        header.bmin[0] = desc.origin[0] + key.x * desc.tileWidth;
        header.bmin[2] = desc.origin[2] + key.y * desc.tileHeight;
        header.bmax[0] = header.bmin[0] + desc.tileWidth;
        header.bmax[2] = header.bmin[2] + desc.tileHeight;
        float ymin = FLT_MAX, ymax = -FLT_MAX;
        for (const auto& [verts, area] : input.polygons)
        {
            for (size_t i = 1; i < verts.size(); i += 3)
            {
                ymin = std::min(ymin, verts[i]);
                ymax = std::max(ymax, verts[i]);
            }
        }
        // Only the start height counts, as the end may lie in another tile. Each map entry holds
        // at least one polygon or connection, so the FLT_MAX start values are always replaced.
        for (const nmBuildOffMesh* con : input.offMesh)
        {
            ymin = std::min(ymin, con->start[1]);
            ymax = std::max(ymax, con->start[1]);
        }
        header.bmin[1] = ymin;
        header.bmax[1] = ymax;
        header.bvQuantFactor = 1.0f;
        float K[3];
        for (int i = 0; i < 3; ++i)
            K[i] = (header.bmin[i] + header.bmax[i]) * 0.5f;

        nmCarveWorkspace ws;
        // Must precede addPolygon, because vertices are welded onto the grid that this sets.
        ws.setQuantum(desc.tileWidth);
        for (const auto& [verts, area] : input.polygons)
        {
            std::vector<float> local(verts.size());
            for (size_t i = 0; i < verts.size(); i += 3)
                nmVsub(&local[i], &verts[i], K);
            // A convex polygon of n vertices needs at most n - 2 pieces, even when cut into
            // triangles, so n slots are enough.
            std::vector<nmCarvePiece> pieces(local.size() / 3);
            const int n = nmSplitConvex(local.data(), static_cast<int>(local.size() / 3), pieces.data(),
                                        static_cast<int>(pieces.size()));
            for (int i = 0; i < n; ++i)
            {
                // A piece can also be refused because it is degenerate; that one is left out and
                // the build goes on. Only a full vertex space ends it.
                if (!ws.addPolygon(pieces[i].verts, pieces[i].count, area, -1, true) && ws.overflowed())
                {
                    freeAll();
                    error = "too many vertices in a tile";
                    return false;
                }
            }
        }
        ws.linkNeighbours();

        // The off-mesh connections as a source tile: two vertices and one polygon each.
        const int c = static_cast<int>(input.offMesh.size());
        std::vector<float> conVerts(6 * c);
        std::vector<nmTilePoly> conPolys(c);
        std::vector<nmOffMeshEntry> entries(c);
        for (int i = 0; i < c; ++i)
        {
            const nmBuildOffMesh& con = *input.offMesh[i];
            nmVcopy(&conVerts[i * 6], con.start);
            nmVcopy(&conVerts[i * 6 + 3], con.end);
            nmTilePoly& p = conPolys[i];
            std::memset(&p, 0, sizeof(p));
            // Connection i owns vertices 2i and 2i + 1, matching the six floats copied above:
            // connection 3 uses vertices 6 and 7, floats 18 to 23.
            p.verts[0] = static_cast<uint16_t>(2 * i);
            p.verts[1] = static_cast<uint16_t>(2 * i + 1);
            p.vertCount = 2;
            p.areaAndType = static_cast<uint8_t>(0x40 | (con.area & 0x3F));
            // One flag bit per area, so area 2 gives 4. The mask keeps the shift below 32, beyond
            // which it would be undefined.
            p.flags = 1u << (con.area & 31);
            nmOffMeshEntry& e = entries[i];
            std::memset(&e, 0, sizeof(e));
            nmVcopy(&e.pos[0], con.start);
            nmVcopy(&e.pos[3], con.end);
            e.rad = con.radius;
            e.cost = con.cost;
            e.poly = static_cast<uint16_t>(i);
            e.flags = con.bidirectional ? NAV_OFFMESH_BIDIR : 0;
            const int side = nmClassifyOutside(con.end, header.bmin, header.bmax);
            e.side = static_cast<uint8_t>(side);
            e.userId = con.userId;
        }
        // The counts describe only the connection arrays. Base 0 agrees with the entries, whose
        // polygon index is i.
        nmTileHeader sourceHeader = header;
        sourceHeader.vertCount = 2 * c;
        sourceHeader.polyCount = c;
        sourceHeader.offMeshConCount = c;
        sourceHeader.offMeshBase = 0;
        nmTileSource source = {&sourceHeader, conPolys.data(), conVerts.data(), nullptr, nullptr, nullptr,
                               entries.data()};
        int size = 0;
        uint8_t* data = nmBuildTileData(ws, source, K, &size);
        if (data == nullptr)
        {
            freeAll();
            error = "a tile is too large";
            return false;
        }
        built.push_back({data, size});
        maxPolys = std::max(maxPolys, ws.polys.size() + c);
    }

    const int tileCount = static_cast<int>(built.size());
    nmTileSetHeader setHeader = {};
    setHeader.magic = NAV_SET_MAGIC;
    setHeader.version = NAV_SET_VERSION;
    setHeader.tileCount = tileCount;
    nmVcopy(setHeader.params.orig, desc.origin);
    setHeader.params.tileWidth = desc.tileWidth;
    setHeader.params.tileHeight = desc.tileHeight;
    // An empty set still declares room for one tile.
    setHeader.params.maxTiles = tileCount > 0 ? tileCount : 1;
    // Five tiles round up to 8 and take 3 bits; a single tile would take 0 and is raised to 1.
    const uint32_t tileBits = std::max(1u, nmIlog2(nmNextPow2(static_cast<uint32_t>(setHeader.params.maxTiles))));
    // Room for run-time connections beside the stored polygons, as far as the salt allows.
    uint32_t polyBits = nmIlog2(nmNextPow2(static_cast<uint32_t>(std::max(maxPolys * 2, 256))));
    while (polyBits > 0 && 32 - static_cast<int>(tileBits + polyBits) < 10)
        polyBits--;
    // At least 10 bits must remain for the salt, so tile and polygon bits share 22. With 12 tile
    // bits, polygon bits shrink to 10, or 1024 polygons: a largest tile of 1000 fits and one of
    // 1500 is refused.
    if ((1u << polyBits) < static_cast<uint32_t>(maxPolys) || 32 - static_cast<int>(tileBits + polyBits) < 10)
    {
        freeAll();
        error = "too many tiles or polygons for 32-bit handles";
        return false;
    }
    setHeader.params.maxPolys = static_cast<int32_t>(1u << polyBits);
    out.assign(reinterpret_cast<const uint8_t*>(&setHeader), reinterpret_cast<const uint8_t*>(&setHeader) + sizeof(setHeader));
    for (int i = 0; i < tileCount; ++i)
    {
        // Salt 1 on top, the tile index in the middle and polygon 0 at the bottom. With 3 tile
        // bits and 8 polygon bits, tile 2 gets 2048 + 512 = 2560.
        const uint32_t handle = (1u << (tileBits + polyBits)) | (static_cast<uint32_t>(i) << polyBits);
        const int32_t size = built[i].size;
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(&handle), reinterpret_cast<const uint8_t*>(&handle) + 4);
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
        out.insert(out.end(), built[i].data, built[i].data + size);
    }
    freeAll();
    return true;
}
