/*
 * Keeps a canvas's list of drawable items and turns it into meshes that need few draw calls.
 * Renderers enter and leave the list through their membership handles, while a rebuild takes an
 * item array and works from that. It gives each item a depth from its overlaps with earlier items,
 * sorts by depth, material and texture, joins neighbours into runs, and writes the runs as
 * sub-meshes within the vertex limit of 16-bit indices. Each mesh record keeps materials, property
 * blocks and placeholder flags in arrays that share the sub-mesh number as index. Meshes are held
 * by raw pointer, so they must be destroyed explicitly before their records go.
 */
#include "Runtime/CanvasUI/CanvasBatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "base/Logging.h"

namespace UI
{
namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
// The largest whole number of quads a mesh can hold.
constexpr int kMaxQuadVertices = kCanvasMaxMeshVertices / 4 * 4;

// Holds copies of the compared fields so that sorting moves small keys instead of whole items;
// index leads back to the item afterwards.
struct SortKey
{
    int depth;
    int index;
    int orderKey;
    int material;
    int texture;
};

// Treats p as a point, so translation applies. The bottom matrix row is not read and there is no
// division by w.
Vector3f AffinePoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

// n is stored by columns: the element at (row, col) is n[col * 3 + row]. There is no translation,
// which suits directions such as normals and tangents.
Vector3f Linear3(const float n[9], const Vector3f& v)
{
    return Vector3f(n[0] * v.x + n[3] * v.y + n[6] * v.z, n[1] * v.x + n[4] * v.y + n[7] * v.z,
                    n[2] * v.x + n[5] * v.y + n[8] * v.z);
}

uint8_t UnitToByte(float x)
{
    x = std::min(std::max(x, 0.0f), 1.0f);
    // Adding one half makes the truncating cast round to nearest: 0.5 gives 127.5 + 0.5 = 128. The
    // clamp above keeps the result within 0 to 255.
    return static_cast<uint8_t>(x * 255.0f + 0.5f);
}

const std::array<float, 256>& GammaTable()
{
    // Built on the first call and shared afterwards. Per-vertex colours then cost a lookup instead
    // of a pow per channel.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<size_t>(i)] = CanvasBatch::GammaToLinear(static_cast<float>(i) / 255.0f);
        return t;
    }();
    return table;
}
} // namespace

// The bounds start inverted (minimum above maximum), which marks them as empty and lets the first
// point merged by min and max replace both corners.
CanvasItem::CanvasItem()
    : boundsMin(kInf, kInf, kInf), boundsMax(-kInf, -kInf, -kInf), canvasRect(0, 0, 0, 0), color{1, 1, 1, 1}
{
}

// These are defaulted here and not in the header because PropertyBlock is only forward declared
// there, and destroying a unique_ptr needs the complete type.
BatchedMeshRecord::BatchedMeshRecord() = default;
BatchedMeshRecord::~BatchedMeshRecord() = default;
BatchedMeshRecord::BatchedMeshRecord(BatchedMeshRecord&&) noexcept = default;
BatchedMeshRecord& BatchedMeshRecord::operator=(BatchedMeshRecord&&) noexcept = default;

CanvasBatch::CanvasBatch() = default;

// The meshes go first because a record's destructor does not destroy its mesh. Destroy then resets
// the remaining memberships, so no renderer keeps a pointer to this batch.
CanvasBatch::~CanvasBatch()
{
    DestroyMeshes();
    Destroy();
}

void CanvasBatch::AddItem(CanvasItemRef& membership)
{
    // A renderer that moved to another canvas leaves its old batch first: that batch must not keep
    // a slot pointing at the membership, which goes away with the renderer.
    if (membership.list != nullptr && membership.list != this)
        membership.list->RemoveItem(membership);
    // The two indices can differ, since a placeholder adds an item without a slot. After one
    // renderer and one placeholder, the next renderer gets item 2 and slot 1.
    membership.itemIndex = static_cast<int32_t>(m_Items.size());
    membership.slotIndex = static_cast<int32_t>(m_Slots.size());
    membership.list = this;
    m_Items.emplace_back();
    // The address of the membership is stored, so it must stay where it is until it is removed or
    // the list is cleared.
    m_Slots.push_back(&membership);
    itemsDirty = true;
    hierarchyDirty = true;
}

// Entries are blanked and not erased, because erasing would shift the indices held by the other
// memberships. A membership that belongs to another batch, or to none, is left alone.
void CanvasBatch::RemoveItem(CanvasItemRef& membership)
{
    if (membership.list != this)
        return;
    if (membership.slotIndex >= 0 && static_cast<size_t>(membership.slotIndex) < m_Slots.size())
        m_Slots[static_cast<size_t>(membership.slotIndex)] = nullptr;
    // The item stays until the next collection; it must not keep the renderer's vertices.
    if (membership.itemIndex >= 0 && static_cast<size_t>(membership.itemIndex) < m_Items.size())
    {
        m_Items[static_cast<size_t>(membership.itemIndex)].vertices = nullptr;
        // A count of zero makes HasGeometry false, so the blanked item gets depth -1 and is left
        // out of the sort.
        m_Items[static_cast<size_t>(membership.itemIndex)].vertexCount = 0;
    }
    // Must come after the slot and item were blanked, because it wipes the indices that locate
    // them.
    membership.Reset();
    itemsDirty = true;
    hierarchyDirty = true;
}

// The returned reference points into m_Items and is valid until the vector grows again, so fill
// the item in before adding another.
CanvasItem& CanvasBatch::AppendPlaceholder()
{
    m_Items.emplace_back();
    CanvasItem& item = m_Items.back();
    item.placeholder = 1;
    return item;
}

void CanvasBatch::ClearItems()
{
    for (CanvasItemRef* slot : m_Slots)
    {
        // A handle is reset only while it still names this batch. The check reads through the
        // slot, so memberships must outlive their registration.
        if (slot != nullptr && slot->list == this)
            slot->Reset();
    }
    m_Slots.clear();
    m_Items.clear();
}

void CanvasBatch::Destroy()
{
    ClearItems();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<CanvasItemRef*>().swap(m_Slots);
    std::vector<CanvasItem>().swap(m_Items);
}

// Empties the records but leaves them in the map. runPlaceholder is not touched, so CountRuns
// still counts the old runs until the records are cleared or rebuilt.
void CanvasBatch::DestroyMeshes()
{
    for (auto& entry : m_Meshes)
    {
        BatchedMeshRecord& record = entry.second;
        if (record.mesh != nullptr)
        {
            DestroyObjectNoChecks(record.mesh);
            record.mesh = nullptr;
        }
        std::vector<int32_t>().swap(record.runMaterials);
        record.runProperties.clear();
    }
}

// Placeholder runs count too, since the run count is the length of runPlaceholder.
int CanvasBatch::CountRuns() const
{
    int runs = 0;
    for (const auto& entry : m_Meshes)
        runs += entry.second.GetRunCount();
    return runs;
}

bool CanvasBatch::RectsOverlap(const Rectf& a, const Rectf& b)
{
    // Rectangles that merely share an edge count as overlapping: with x 0, width 10 against x 10,
    // the test 10 < 10 is false. Such items therefore influence each other's depth.
    return !(a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y || b.y + b.height < a.y);
}

namespace
{
// RectsOverlap, inlined for the depth search's inner loops.
inline bool Touches(const Rectf& a, const Rectf& b)
{
    return !(a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y || b.y + b.height < a.y);
}

inline bool TakesPart(const CanvasItem& item)
{
    // A placeholder takes part without vertices or material, because it holds a place in the draw
    // order.
    return item.HasGeometry() || item.placeholder;
}

// Items are grouped by sixteen in list order; each group's rectangle (the union of its items' so
// far) must overlap an item before the group's items are compared with it.
constexpr int kDepthBlock = 16;
// An item covering more grid cells than this is looked for by every later item instead.
constexpr int kMaxItemCells = 16;

// The depth an item takes from an earlier one: the same, or one more when it breaks the batch.
inline int DepthAfter(const CanvasItem& earlier, int earlierDepth, const CanvasItem& item)
{
    const bool same = earlier.material == item.material && earlier.texture == item.texture;
    return same ? earlierDepth : earlierDepth + 1;
}

// Where each taking-part item lies on a hashed grid of square cells: the earlier items that may
// overlap an item are the ones sharing a cell with it, so an item compares a handful of
// neighbours instead of every group before it. Cells are twice the median item's size, so an item
// covers one to four. A cell is found from each edge by a non-decreasing function, so two items
// whose edges meet share the cell of the meeting point. Items not on the grid (too large, or with
// edges that are not finite numbers) are compared with every later item.
class DepthGrid
{
public:
    // Lays the grid out in two passes over the same entries: the first counts the items per
    // bucket, the second writes them into one shared array. m_Wide is appended to and not cleared,
    // so a grid is built once.
    void Build(const CanvasItem* items, int count)
    {
        m_Cells.assign(static_cast<size_t>(count), CellRange{});
        std::vector<float> sizes;
        sizes.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            if (!TakesPart(items[i]))
                continue;
            float lo[2], hi[2];
            if (Edges(items[i].canvasRect, lo, hi))
                sizes.push_back(std::max(hi[0] - lo[0], hi[1] - lo[1]));
        }
        float cell = 1.0f;
        if (!sizes.empty())
        {
            // Only the middle element is needed, so a partial ordering replaces a full sort.
            std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
            const float median = sizes[sizes.size() / 2];
            // Rejects a median of zero, and one so large or small that the cell size or its
            // reciprocal leaves the normal float range. The cell size then stays 1.
            if (median > 0.0f && std::isfinite(median * 2.0f) && std::isnormal(1.0f / (median * 2.0f)))
                cell = median * 2.0f;
        }
        m_Scale = 1.0f / cell;

        // Cells per item, then each bucket's items in list order.
        size_t entries = 0;
        for (int i = 0; i < count; ++i)
        {
            if (!TakesPart(items[i]))
                continue;
            CellRange& range = m_Cells[static_cast<size_t>(i)];
            float lo[2], hi[2];
            if (Edges(items[i].canvasRect, lo, hi))
            {
                range.x0 = CellOf(lo[0]);
                range.x1 = CellOf(hi[0]);
                range.y0 = CellOf(lo[1]);
                range.y1 = CellOf(hi[1]);
                // Computed in 64 bits because cell coordinates reach 2^30 either way, so one span
                // can exceed 32 bits. Cells 3 to 4 by 7 to 7 give 2 * 1 = 2.
                const int64_t covered = (int64_t(range.x1) - range.x0 + 1) * (int64_t(range.y1) - range.y0 + 1);
                if (covered <= kMaxItemCells)
                {
                    range.onGrid = true;
                    entries += static_cast<size_t>(covered);
                    continue;
                }
            }
            // Reached by items with non-finite edges and by those covering too many cells. Indices
            // are added in rising order, which the wideBefore cursor in ComputeDepths relies on.
            m_Wide.push_back(i);
        }
        // The bucket count stays a power of two so that a mask can replace the modulo, and is at
        // least twice the entries to keep collisions low: 20 entries give 64 buckets.
        size_t buckets = 16;
        while (buckets < entries * 2)
            buckets *= 2;
        m_Mask = static_cast<uint32_t>(buckets - 1);
        m_Start.assign(buckets + 1, 0);
        // Counts are stored one place higher so that the running sum turns them into start
        // offsets: counts 2, 0, 3 become starts 0, 2, 2, 5.
        ForEachEntry(count, [this](int, uint32_t bucket) { ++m_Start[bucket + 1]; });
        for (size_t b = 0; b < buckets; ++b)
            m_Start[b + 1] += m_Start[b];
        m_Entries.resize(entries);
        // A copy of the starts serves as write cursors, leaving m_Start intact. Items are visited
        // in rising order, so each bucket ends up sorted by index.
        std::vector<uint32_t> fill(m_Start.begin(), m_Start.end() - 1);
        ForEachEntry(count, [this, &fill](int i, uint32_t bucket) { m_Entries[fill[bucket]++] = i; });
    }

    bool OnGrid(int i) const { return m_Cells[static_cast<size_t>(i)].onGrid; }

    // How many items the cells of item i hold, earlier and later ones alike.
    size_t Neighbours(int i) const
    {
        size_t total = 0;
        // An estimate of the work: an item sharing several cells is counted several times, and so
        // are strangers whose cells hash to the same bucket.
        ForEachBucket(i, [&](uint32_t bucket) { total += m_Start[bucket + 1] - m_Start[bucket]; });
        return total;
    }

    // Calls visit(j) for each earlier item j sharing a cell with item i (some more than once).
    template <class Visit> void ForEachEarlierNeighbour(int i, Visit visit) const
    {
        ForEachBucket(i, [&](uint32_t bucket) {
            for (uint32_t k = m_Start[bucket]; k < m_Start[bucket + 1]; ++k)
            {
                const int j = m_Entries[k];
                // Buckets are sorted by index, so the rest of this one holds item i itself or
                // later items.
                if (j >= i)
                    break;
                visit(j);
            }
        });
    }

    // The items not on the grid, in list order.
    const std::vector<int>& Wide() const { return m_Wide; }

private:
    // The default range is empty (last cell before the first), so walking it visits nothing.
    struct CellRange
    {
        int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
        bool onGrid = false;
    };

    // The item's extent on each axis as the overlap test reads it (either edge may come first).
    static bool Edges(const Rectf& r, float lo[2], float hi[2])
    {
        const float right = r.x + r.width;
        const float bottom = r.y + r.height;
        // The far edges are tested as well, because x + width can overflow to infinity even when
        // both parts are finite.
        if (!std::isfinite(r.x) || !std::isfinite(right) || !std::isfinite(r.y) || !std::isfinite(bottom))
            return false;
        lo[0] = std::min(r.x, right);
        hi[0] = std::max(r.x, right);
        lo[1] = std::min(r.y, bottom);
        hi[1] = std::max(r.y, bottom);
        return true;
    }

    int32_t CellOf(float v) const
    {
        constexpr float kLimit = 1073741824.0f;
        // floor and not a cast, which would put -0.5 and 0.5 in the same cell 0. Clamping before
        // the conversion keeps the value within int32_t and preserves the order of edges.
        const float c = std::floor(v * m_Scale);
        return static_cast<int32_t>(std::min(std::max(c, -kLimit), kLimit));
    }

    uint32_t Bucket(int32_t x, int32_t y) const
    {
        // Going through uint32_t stops a negative y from sign-extending over the bits of x. A
        // collision between different cells is harmless: it adds candidates that the rectangle
        // test then drops.
        const uint64_t key = (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
        return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & m_Mask;
    }

    // Call this for items on the grid. A wide item also has its range filled in, and that range
    // may span a huge number of cells.
    template <class Each> void ForEachBucket(int i, Each each) const
    {
        const CellRange& range = m_Cells[static_cast<size_t>(i)];
        for (int32_t y = range.y0; y <= range.y1; ++y)
            for (int32_t x = range.x0; x <= range.x1; ++x)
                each(Bucket(x, y));
    }

    // Both passes of Build go through here, so the counting and the filling see identical entries.
    // m_Mask must be set before the first call.
    template <class Each> void ForEachEntry(int count, Each each) const
    {
        for (int i = 0; i < count; ++i)
            if (m_Cells[static_cast<size_t>(i)].onGrid)
                ForEachBucket(i, [&](uint32_t bucket) { each(i, bucket); });
    }

    std::vector<CellRange> m_Cells;
    // Bucket b owns the entries from m_Start[b] up to, but not including, m_Start[b + 1].
    std::vector<uint32_t> m_Start;
    std::vector<int> m_Entries;
    std::vector<int> m_Wide;
    uint32_t m_Mask = 0;
    float m_Scale = 1.0f;
};
} // namespace

// An item's depth is the highest one demanded by the earlier items it overlaps, or 0 without any.
// If B overlaps A with another material, and C overlaps B with B's material and texture, the
// depths are 0, 1, 1. List order matters: an item is compared with earlier ones only, whose depths
// are already final.
void CanvasBatch::ComputeDepths(const CanvasItem* items, int count, std::vector<int>& depths)
{
    depths.assign(static_cast<size_t>(std::max(count, 0)), -1);
    if (count <= 0)
        return;
    // Rounded up, so 17 items need two groups.
    std::vector<Rectf> blocks(static_cast<size_t>((count + kDepthBlock - 1) / kDepthBlock));
    DepthGrid grid;
    grid.Build(items, count);
    const std::vector<int>& wide = grid.Wide();
    size_t wideBefore = 0;
    for (int i = 0; i < count; ++i)
    {
        const CanvasItem& item = items[i];
        const Rectf& rect = item.canvasRect;
        const size_t block = static_cast<size_t>(i / kDepthBlock);
        Rectf& u = blocks[block];
        // The group rectangle also grows with items that take no part. That can cause extra
        // comparisons, but those items are skipped by their depth of -1.
        if (i % kDepthBlock == 0)
        {
            u = rect;
        }
        else
        {
            const float x0 = std::min(u.x, rect.x);
            // Merged as edges and converted back, since a Rectf stores a width and height instead
            // of its far corner.
            const float y0 = std::min(u.y, rect.y);
            const float x1 = std::max(u.x + u.width, rect.x + rect.width);
            const float y1 = std::max(u.y + u.height, rect.y + rect.height);
            u = Rectf(x0, y0, x1 - x0, y1 - y0);
        }
        // Advances to the number of wide items listed before i. It moves forward only, so the
        // whole loop walks the wide list once.
        while (wideBefore < wide.size() && wide[wideBefore] < i)
            ++wideBefore;
        if (!TakesPart(item))
            continue;
        int depth = 0;
        // An earlier item counts when it and its group both overlap this one.
        const auto consider = [&](int j) {
            const int dj = depths[static_cast<size_t>(j)];
            // The group test is repeated for candidates from the grid so that both search paths
            // apply the same condition. Taking a maximum makes repeated visits to the same j
            // harmless.
            if (dj == -1 || !Touches(blocks[static_cast<size_t>(j / kDepthBlock)], rect) ||
                !Touches(items[j].canvasRect, rect))
                return;
            depth = std::max(depth, DepthAfter(items[j], dj, item));
        };
        // The grid's neighbours, unless walking the groups is as cheap (early in the list, or
        // where items pile up on few cells).
        if (grid.OnGrid(i) && grid.Neighbours(i) + wideBefore <= 2 * (block + 1) + 32)
        {
            grid.ForEachEarlierNeighbour(i, consider);
            for (size_t w = 0; w < wideBefore; ++w)
                consider(wide[w]);
        }
        else
        {
            for (size_t b = 0; b <= block; ++b)
            {
                if (!Touches(blocks[b], rect))
                    continue;
                // In the item's own group the walk stops before i, as later depths are not known
                // yet.
                const int end = std::min(static_cast<int>(b) * kDepthBlock + kDepthBlock, i);
                for (int j = static_cast<int>(b) * kDepthBlock; j < end; ++j)
                    consider(j);
            }
        }
        depths[static_cast<size_t>(i)] = depth;
    }
}

// Overlapping items at one depth share material and texture, since any other earlier overlap
// raises the depth. Grouping by material within a depth therefore cannot swap differing items that
// overlap. With A and C of material 1, and B of material 2 over A alone, the order becomes A, C, B
// and A joins C. The returned pointers refer to the caller's array.
std::vector<const CanvasItem*> CanvasBatch::SortItems(const CanvasItem* items, int count)
{
    std::vector<int> depths;
    ComputeDepths(items, count, depths);
    std::vector<SortKey> keys;
    keys.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        if (depths[static_cast<size_t>(i)] != -1)
            keys.push_back(SortKey{depths[static_cast<size_t>(i)], i, items[i].orderKey, items[i].material,
                                   items[i].texture});
    }
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        if (a.depth != b.depth)
            return a.depth < b.depth;
        if (a.material != b.material)
            return a.material < b.material;
        if (a.texture != b.texture)
            return a.texture < b.texture;
        // Decides the order of overlapping items that share material and texture. std::sort is not
        // stable, so such items need distinct keys for a defined order.
        return a.orderKey < b.orderKey;
    });
    std::vector<const CanvasItem*> sorted;
    sorted.reserve(keys.size());
    for (const SortKey& key : keys)
        sorted.push_back(&items[key.index]);
    return sorted;
}

// Rounds to the nearest of 256 steps: 0.5 gives 128, returned as 128 / 255, about 0.502.
float CanvasBatch::QuantizeAlpha(float alpha)
{
    float t = alpha * 255.0f + 0.5f;
    // The cast truncates towards zero, so negative values are first moved down by just under one:
    // -0.5 becomes about -1.5 and casts to -1.
    if (t < 0.0f)
        t -= 0.99999994f;
    // The mask keeps the low eight bits, so values outside 0 to 255 wrap around instead of
    // clamping: 256 becomes 0.
    const int q = static_cast<int>(t) & 0xFF;
    return static_cast<float>(q) / 255.0f;
}

// The sRGB curve: a straight segment near black, then a power. Input above 1 skips the offset and
// is not clamped, so 2 gives about 5.28; both forms meet at 1.
float CanvasBatch::GammaToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    const float v = x < 1.0f ? (x + 0.055f) / 1.055f : x;
    return std::pow(v, 2.4f);
}

float CanvasBatch::GammaByteToLinear(uint8_t value)
{
    return GammaTable()[value];
}

BatchedMeshRecord& CanvasBatch::GetOrCreateMeshRecord(int number)
{
    // Creates an empty record with a null mesh if the number is new. References into a std::map
    // stay valid when further records are added.
    return m_Meshes[number];
}

// Does nothing if the record already has a mesh. It must run before BuildBatchedMesh, which
// dereferences the pointer unchecked. The mesh lives until DestroyMeshes.
void CanvasBatch::EnsureMesh(BatchedMeshRecord& record)
{
    if (record.mesh != nullptr)
        return;
    Mesh* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 58, kCreateObjectDefault));
    mesh->SetHideFlags(13);
    mesh->SetName("BatchedMesh");
    mesh->MarkDynamic();
    record.mesh = mesh;
}

// Replaces all meshes: sort, gather runs, then distribute the runs over meshes numbered from 0.
// Pieces point into items, so the array must not change during the call.
void CanvasBatch::RebuildMeshes(const CanvasItem* items, int count, float canvasAlpha)
{
    DestroyMeshes();
    // Records of an earlier, larger build would keep run entries without a mesh.
    m_Meshes.clear();
    const std::vector<const CanvasItem*> sorted = SortItems(items, count);

    // Pieces and runs: a placeholder is a run of its own; other items join the run of the
    // previous item when material and texture match.
    std::vector<CanvasRunPiece> pieces;
    std::vector<CanvasRun> runs;
    for (size_t k = 0; k < sorted.size(); ++k)
    {
        const CanvasItem* item = sorted[k];
        // Tested before geometry, so a placeholder contributes no vertices. Its run also keeps
        // equal materials on either side apart, because the next item cannot join a run without
        // geometry.
        if (item->placeholder)
        {
            CanvasRun run;
            run.firstPiece = static_cast<int32_t>(pieces.size());
            run.pieceCount = 1;
            run.hasGeometry = false;
            pieces.push_back(CanvasRunPiece{item, 0, 0});
            runs.push_back(run);
            continue;
        }
        // Comparing with the run's first piece is enough, as every later piece had to match it to
        // get in.
        const bool joins = k > 0 && !runs.empty() && runs.back().hasGeometry &&
                           pieces[static_cast<size_t>(runs.back().firstPiece)].item->material == item->material &&
                           pieces[static_cast<size_t>(runs.back().firstPiece)].item->texture == item->texture;
        if (!joins)
        {
            CanvasRun run;
            run.firstPiece = static_cast<int32_t>(pieces.size());
            runs.push_back(run);
        }
        pieces.push_back(CanvasRunPiece{item, 0, item->vertexCount});
        runs.back().pieceCount += 1;
        runs.back().vertexCount += item->vertexCount;
    }

    // Split over meshes of at most 65535 vertices. A run too large for one mesh is reported, then
    // cut at quad boundaries over the next meshes: refused, the canvas elements of that run would
    // not be drawn at all. No mesh is built from no runs.
    std::vector<CanvasRunPiece> meshPieces;
    std::vector<CanvasRun> meshRuns;
    int meshNumber = 0;
    int total = 0;
    // Writes the collected runs into the current mesh, then starts an empty one. The piece indices
    // in meshRuns are relative to meshPieces, so both are cleared together.
    auto flush = [&]() {
        BatchedMeshRecord& record = GetOrCreateMeshRecord(meshNumber);
        EnsureMesh(record);
        BuildBatchedMesh(record, meshPieces, meshRuns.data(), static_cast<int>(meshRuns.size()), canvasAlpha);
        meshPieces.clear();
        meshRuns.clear();
        total = 0;
        ++meshNumber;
    };
    // Mesh 0 exists even when there is nothing to draw; its record then has no run entries.
    EnsureMesh(GetOrCreateMeshRecord(0));
    for (const CanvasRun& run : runs)
    {
        if (run.vertexCount > kCanvasMaxMeshVertices)
            ErrorStringMsg("Canvas element contains more than %d vertices. This is not supported",
                           kCanvasMaxMeshVertices);
        // A run that does not fit in the remaining space moves whole to the next mesh, so it stays
        // one sub-mesh. With 60000 vertices collected, a run of 10000 starts a new mesh. An
        // oversized run likewise starts in an empty mesh.
        if (!meshRuns.empty() && total + run.vertexCount > kCanvasMaxMeshVertices)
            flush();
        CanvasRun out = run;
        out.firstPiece = static_cast<int32_t>(meshPieces.size());
        out.pieceCount = 0;
        out.vertexCount = 0;
        for (int p = 0; p < run.pieceCount; ++p)
        {
            CanvasRunPiece piece = pieces[static_cast<size_t>(run.firstPiece + p)];
            // Entered only for oversized runs. A piece of 70000 vertices puts 65532 in the first
            // mesh and continues at vertex 65532 with the remaining 4468.
            while (total + out.vertexCount + piece.count > kCanvasMaxMeshVertices)
            {
                // Rounded down to whole quads counted from the start of the piece, so no quad is
                // divided between two meshes. With 10002 vertices already in the run, 55530 are
                // left and room is 55528.
                const int room = (kMaxQuadVertices - total - out.vertexCount) / 4 * 4;
                if (room > 0)
                {
                    meshPieces.push_back(CanvasRunPiece{piece.item, piece.first, room});
                    out.pieceCount += 1;
                    out.vertexCount += room;
                    piece.first += room;
                    piece.count -= room;
                }
                // When no whole quad fits, the part gathered so far is still closed here, and the
                // loop then retries with an empty mesh.
                if (out.pieceCount > 0)
                {
                    total += out.vertexCount;
                    meshRuns.push_back(out);
                }
                flush();
                // The flush emptied meshPieces, so the continued run begins at piece 0 of the new
                // mesh.
                out.firstPiece = 0;
                out.pieceCount = 0;
                out.vertexCount = 0;
            }
            // A placeholder's piece has no vertices but must be kept, or its run would lose its
            // place among the sub-meshes.
            if (piece.count > 0 || !run.hasGeometry)
            {
                meshPieces.push_back(piece);
                out.pieceCount += 1;
                out.vertexCount += piece.count;
            }
        }
        if (out.pieceCount > 0 || !run.hasGeometry)
        {
            total += out.vertexCount;
            meshRuns.push_back(out);
        }
    }
    if (!meshRuns.empty())
        flush();
}

// Transforms the vertices into shared arrays, uploads them with one sub-mesh per run, then fills
// the record so that entry r describes sub-mesh r.
void CanvasBatch::BuildBatchedMesh(BatchedMeshRecord& record, const std::vector<CanvasRunPiece>& pieces,
                                   const CanvasRun* runs, int runCount, float canvasAlpha)
{
    int total = 0;
    for (int r = 0; r < runCount; ++r)
        total += runs[r].vertexCount;
    Mesh& mesh = *record.mesh;
    // RebuildMeshes splits its runs to stay within this limit. Up to 65535 vertices the highest
    // index is 65534, which fits the 16-bit indices below.
    if (total > kCanvasMaxMeshVertices)
    {
        ErrorStringMsg("Canvas element contains more than %d vertices. This is not supported", kCanvasMaxMeshVertices);
    }
    else
    {
        const size_t v = static_cast<size_t>(total);
        std::vector<Vector3f> positions(v), normals(v);
        std::vector<ColorRGBA32> colors(v);
        std::vector<Vector2f> uv0(v), uv1(v);
        std::vector<Vector4f> tangents(v);
        const float q = QuantizeAlpha(canvasAlpha);
        // In linear mode the item tint and the vertex colours are both converted before being
        // multiplied. Alpha is not converted in either mode.
        const bool linear = GetActiveColorSpace() == 1;
        Vector3f meshMin(kInf, kInf, kInf), meshMax(-kInf, -kInf, -kInf);
        std::vector<std::vector<uint16_t>> indices(static_cast<size_t>(runCount));
        // The next free vertex across all runs, so indices refer to the whole mesh and not to a
        // run.
        size_t o = 0;
        for (int r = 0; r < runCount; ++r)
        {
            const CanvasRun& run = runs[r];
            if (!run.hasGeometry)
                continue;
            Vector3f runMin(kInf, kInf, kInf), runMax(-kInf, -kInf, -kInf);
            for (int p = 0; p < run.pieceCount; ++p)
            {
                const CanvasRunPiece& piece = pieces[static_cast<size_t>(run.firstPiece + p)];
                const CanvasItem& item = *piece.item;
                // A skipped piece does not advance o, so later pieces close the gap and the unused
                // entries stay at the end, where no triangle refers to them.
                if (piece.count == 0 || item.vertices == nullptr)
                    continue;
                ColorRGBAf c = item.color;
                if (linear)
                {
                    c.r = GammaToLinear(c.r);
                    c.g = GammaToLinear(c.g);
                    c.b = GammaToLinear(c.b);
                }
                const float alphaFactor = item.alpha * q * c.a;
                float n[9];
                for (int col = 0; col < 3; ++col)
                    for (int row = 0; row < 3; ++row)
                        n[col * 3 + row] = item.matrix.Get(row, col);
                // The length of the x axis scales all three columns. A uniform scale of 2 is
                // cancelled, while a scale of (2, 4, 1) leaves lengths 1, 2 and 0.5. A near-zero
                // axis skips the division.
                const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (len > 1e-6f)
                    for (float& e : n)
                        e /= len;
                const size_t start = o;
                for (int s = 0; s < piece.count; ++s, ++o)
                {
                    const UIVertex& src = item.vertices[piece.first + s];
                    positions[o] = AffinePoint(item.matrix, src.position);
                    normals[o] = Linear3(n, src.normal);
                    const float vr = linear ? GammaByteToLinear(src.color.r) : src.color.r / 255.0f;
                    const float vg = linear ? GammaByteToLinear(src.color.g) : src.color.g / 255.0f;
                    const float vb = linear ? GammaByteToLinear(src.color.b) : src.color.b / 255.0f;
                    colors[o] = ColorRGBA32(UnitToByte(c.r * vr), UnitToByte(c.g * vg), UnitToByte(c.b * vb),
                                            UnitToByte(alphaFactor * (src.color.a / 255.0f)));
                    uv0[o] = src.uv0;
                    uv1[o] = src.uv1;
                    const Vector3f t = Linear3(n, Vector3f(src.tangent.x, src.tangent.y, src.tangent.z));
                    // w is passed through unchanged, since rotation and scale apply to the
                    // direction alone.
                    tangents[o] = Vector4f{t.x, t.y, t.z, src.tangent.w};
                    runMin = Vector3f(std::min(runMin.x, positions[o].x), std::min(runMin.y, positions[o].y),
                                      std::min(runMin.z, positions[o].z));
                    runMax = Vector3f(std::max(runMax.x, positions[o].x), std::max(runMax.y, positions[o].y),
                                      std::max(runMax.z, positions[o].z));
                }
                // Whole quads only: trailing vertices of a count that is no multiple of four
                // get no triangles.
                std::vector<uint16_t>& out = indices[static_cast<size_t>(r)];
                for (int quad = 0; quad + 4 <= piece.count; quad += 4)
                {
                    const uint16_t b = static_cast<uint16_t>(start + static_cast<size_t>(quad));
                    // Two triangles share the diagonal from the first to the third corner: base 8
                    // gives 8, 9, 10 and 10, 11, 8.
                    const uint16_t pattern[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                                 static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3), b};
                    out.insert(out.end(), pattern, pattern + 6);
                }
            }
            // False when the run wrote no vertices, as its bounds are then still inverted.
            if (runMin.x <= runMax.x)
            {
                meshMin = Vector3f(std::min(meshMin.x, runMin.x), std::min(meshMin.y, runMin.y),
                                   std::min(meshMin.z, runMin.z));
                meshMax = Vector3f(std::max(meshMax.x, runMax.x), std::max(meshMax.y, runMax.y),
                                   std::max(meshMax.z, runMax.z));
            }
        }
        mesh.Clear(false);
        mesh.SetVertices(positions.data(), v);
        mesh.SetNormals(normals.data(), v);
        mesh.SetColors32(colors.data(), v);
        mesh.SetUV(0, uv0.data(), v);
        mesh.SetUV(1, uv1.data(), v);
        mesh.SetTangents(tangents.data(), v);
        mesh.SetSubMeshCount(runCount, false);
        for (int r = 0; r < runCount; ++r)
        {
            const std::vector<uint16_t>& idx = indices[static_cast<size_t>(r)];
            // A run without triangles still gets its sub-mesh, with a null pointer and a count of
            // zero, so that sub-mesh numbers keep matching run numbers.
            mesh.SetSubMeshIndices(idx.empty() ? nullptr : idx.data(), static_cast<uint32_t>(idx.size()), r,
                                   kTopologyTriangles, kIndices16Bit | (idx.empty() ? kIndicesOnlyReserve : 0));
        }
        // Bounds are given as centre and half size: x from 10 to 30 gives 20 and 10. Without
        // vertices the infinities would produce NaN, so a zero box is used.
        if (meshMin.x <= meshMax.x)
            mesh.SetBounds((meshMin + meshMax) * 0.5f, (meshMax - meshMin) * 0.5f);
        else
            mesh.SetBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        mesh.SetChannelsDirty(63, true);
    }

    record.runMaterials.assign(static_cast<size_t>(runCount), 0);
    // Cleared before resizing so that every entry starts null; resizing alone would keep blocks
    // from an earlier build.
    record.runProperties.clear();
    record.runProperties.resize(static_cast<size_t>(runCount));
    record.runPlaceholder.assign(static_cast<size_t>(runCount), 0);
    static FastPropertyName s_MainTex("_MainTex");
    for (int r = 0; r < runCount; ++r)
    {
        const CanvasRun& run = runs[r];
        record.runPlaceholder[static_cast<size_t>(r)] = run.hasGeometry ? 0 : 1;
        if (!run.hasGeometry)
            continue;
        // The first piece speaks for the whole run, because its pieces share one material and
        // texture.
        const CanvasItem& first = *pieces[static_cast<size_t>(run.firstPiece)].item;
        record.runMaterials[static_cast<size_t>(r)] = first.material;
        // When the texture does not resolve to a Texture, the run keeps a null property block.
        if (Texture* texture = dynamic_cast<Texture*>(PPtrResolve(first.texture)))
        {
            auto block = std::make_unique<PropertyBlock>();
            block->AddTexture(s_MainTex.index, texture->GetDimension(),
                              static_cast<uint32_t>(texture->GetTextureID()));
            record.runProperties[static_cast<size_t>(r)] = std::move(block);
        }
    }
}
} // namespace UI
