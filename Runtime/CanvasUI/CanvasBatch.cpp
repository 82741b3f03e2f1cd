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

struct SortKey
{
    int depth;
    int index;
    int orderKey;
    int material;
    int texture;
};

Vector3f AffinePoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

Vector3f Linear3(const float n[9], const Vector3f& v)
{
    return Vector3f(n[0] * v.x + n[3] * v.y + n[6] * v.z, n[1] * v.x + n[4] * v.y + n[7] * v.z,
                    n[2] * v.x + n[5] * v.y + n[8] * v.z);
}

uint8_t UnitToByte(float x)
{
    x = std::min(std::max(x, 0.0f), 1.0f);
    return static_cast<uint8_t>(x * 255.0f + 0.5f);
}

const std::array<float, 256>& GammaTable()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<size_t>(i)] = CanvasBatch::GammaToLinear(static_cast<float>(i) / 255.0f);
        return t;
    }();
    return table;
}
} // namespace

CanvasItem::CanvasItem()
    : boundsMin(kInf, kInf, kInf), boundsMax(-kInf, -kInf, -kInf), canvasRect(0, 0, 0, 0), color{1, 1, 1, 1}
{
}

BatchedMeshRecord::BatchedMeshRecord() = default;
BatchedMeshRecord::~BatchedMeshRecord() = default;
BatchedMeshRecord::BatchedMeshRecord(BatchedMeshRecord&&) noexcept = default;
BatchedMeshRecord& BatchedMeshRecord::operator=(BatchedMeshRecord&&) noexcept = default;

CanvasBatch::CanvasBatch() = default;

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
    membership.itemIndex = static_cast<int32_t>(m_Items.size());
    membership.slotIndex = static_cast<int32_t>(m_Slots.size());
    membership.list = this;
    m_Items.emplace_back();
    m_Slots.push_back(&membership);
    itemsDirty = true;
    hierarchyDirty = true;
}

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
        m_Items[static_cast<size_t>(membership.itemIndex)].vertexCount = 0;
    }
    membership.Reset();
    itemsDirty = true;
    hierarchyDirty = true;
}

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
        if (slot != nullptr && slot->list == this)
            slot->Reset();
    }
    m_Slots.clear();
    m_Items.clear();
}

void CanvasBatch::Destroy()
{
    ClearItems();
    std::vector<CanvasItemRef*>().swap(m_Slots);
    std::vector<CanvasItem>().swap(m_Items);
}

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

int CanvasBatch::CountRuns() const
{
    int runs = 0;
    for (const auto& entry : m_Meshes)
        runs += entry.second.GetRunCount();
    return runs;
}

bool CanvasBatch::RectsOverlap(const Rectf& a, const Rectf& b)
{
    return !(a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y || b.y + b.height < a.y);
}

void CanvasBatch::ComputeDepths(const CanvasItem* items, int count, std::vector<int>& depths)
{
    depths.assign(static_cast<size_t>(count), -1);
    std::vector<Rectf> blocks(static_cast<size_t>((count + 15) / 16));
    std::vector<bool> blockUsed(blocks.size(), false);
    for (int i = 0; i < count; ++i)
    {
        const CanvasItem& item = items[i];
        const size_t block = static_cast<size_t>(i / 16);
        Rectf& u = blocks[block];
        if (!blockUsed[block])
        {
            u = item.canvasRect;
            blockUsed[block] = true;
        }
        else
        {
            const float x0 = std::min(u.x, item.canvasRect.x);
            const float y0 = std::min(u.y, item.canvasRect.y);
            const float x1 = std::max(u.x + u.width, item.canvasRect.x + item.canvasRect.width);
            const float y1 = std::max(u.y + u.height, item.canvasRect.y + item.canvasRect.height);
            u = Rectf(x0, y0, x1 - x0, y1 - y0);
        }
        if (!item.HasGeometry() && !item.placeholder)
            continue;
        int depth = 0;
        for (size_t b = 0; b <= block; ++b)
        {
            if (!RectsOverlap(blocks[b], item.canvasRect))
                continue;
            const int end = std::min(static_cast<int>(b * 16 + 16), i);
            for (int j = static_cast<int>(b * 16); j < end; ++j)
            {
                const int dj = depths[static_cast<size_t>(j)];
                if (dj == -1 || !RectsOverlap(items[j].canvasRect, item.canvasRect))
                    continue;
                const bool same = items[j].material == item.material && items[j].texture == item.texture;
                depth = std::max(depth, same ? dj : dj + 1);
            }
        }
        depths[static_cast<size_t>(i)] = depth;
    }
}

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
        return a.orderKey < b.orderKey;
    });
    std::vector<const CanvasItem*> sorted;
    sorted.reserve(keys.size());
    for (const SortKey& key : keys)
        sorted.push_back(&items[key.index]);
    return sorted;
}

float CanvasBatch::QuantizeAlpha(float alpha)
{
    float t = alpha * 255.0f + 0.5f;
    if (t < 0.0f)
        t -= 0.99999994f;
    const int q = static_cast<int>(t) & 0xFF;
    return static_cast<float>(q) / 255.0f;
}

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
    return m_Meshes[number];
}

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
    auto flush = [&]() {
        BatchedMeshRecord& record = GetOrCreateMeshRecord(meshNumber);
        EnsureMesh(record);
        BuildBatchedMesh(record, meshPieces, meshRuns.data(), static_cast<int>(meshRuns.size()), canvasAlpha);
        meshPieces.clear();
        meshRuns.clear();
        total = 0;
        ++meshNumber;
    };
    EnsureMesh(GetOrCreateMeshRecord(0));
    for (const CanvasRun& run : runs)
    {
        if (run.vertexCount > kCanvasMaxMeshVertices)
            ErrorStringMsg("Canvas element contains more than %d vertices. This is not supported",
                           kCanvasMaxMeshVertices);
        if (!meshRuns.empty() && total + run.vertexCount > kCanvasMaxMeshVertices)
            flush();
        CanvasRun out = run;
        out.firstPiece = static_cast<int32_t>(meshPieces.size());
        out.pieceCount = 0;
        out.vertexCount = 0;
        for (int p = 0; p < run.pieceCount; ++p)
        {
            CanvasRunPiece piece = pieces[static_cast<size_t>(run.firstPiece + p)];
            while (total + out.vertexCount + piece.count > kCanvasMaxMeshVertices)
            {
                const int room = (kMaxQuadVertices - total - out.vertexCount) / 4 * 4;
                if (room > 0)
                {
                    meshPieces.push_back(CanvasRunPiece{piece.item, piece.first, room});
                    out.pieceCount += 1;
                    out.vertexCount += room;
                    piece.first += room;
                    piece.count -= room;
                }
                if (out.pieceCount > 0)
                {
                    total += out.vertexCount;
                    meshRuns.push_back(out);
                }
                flush();
                out.firstPiece = 0;
                out.pieceCount = 0;
                out.vertexCount = 0;
            }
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

void CanvasBatch::BuildBatchedMesh(BatchedMeshRecord& record, const std::vector<CanvasRunPiece>& pieces,
                                   const CanvasRun* runs, int runCount, float canvasAlpha)
{
    int total = 0;
    for (int r = 0; r < runCount; ++r)
        total += runs[r].vertexCount;
    Mesh& mesh = *record.mesh;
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
        const bool linear = GetActiveColorSpace() == 1;
        Vector3f meshMin(kInf, kInf, kInf), meshMax(-kInf, -kInf, -kInf);
        std::vector<std::vector<uint16_t>> indices(static_cast<size_t>(runCount));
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
                    const uint16_t pattern[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                                 static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3), b};
                    out.insert(out.end(), pattern, pattern + 6);
                }
            }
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
            mesh.SetSubMeshIndices(idx.empty() ? nullptr : idx.data(), static_cast<uint32_t>(idx.size()), r,
                                   kTopologyTriangles, kIndices16Bit | (idx.empty() ? kIndicesOnlyReserve : 0));
        }
        if (meshMin.x <= meshMax.x)
            mesh.SetBounds((meshMin + meshMax) * 0.5f, (meshMax - meshMin) * 0.5f);
        else
            mesh.SetBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        mesh.SetChannelsDirty(63, true);
    }

    record.runMaterials.assign(static_cast<size_t>(runCount), 0);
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
        const CanvasItem& first = *pieces[static_cast<size_t>(run.firstPiece)].item;
        record.runMaterials[static_cast<size_t>(r)] = first.material;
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
