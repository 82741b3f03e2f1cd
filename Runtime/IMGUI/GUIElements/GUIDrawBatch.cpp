/*
 * Collects draws into one shared batch and issues them later with fewer material changes. A draw
 * enters through one of the Hold functions, which check it and measure it where needed; HoldDraw
 * then picks or opens a run and appends a piece with its box. A flush writes each run's pieces
 * into one dynamic chunk, draws it under the projection and viewport the batch was made with, then
 * puts the device's own state back. Pieces hold bare pointers, so the memory behind them must stay
 * put until that flush. When a draw is refused during an open pass, what was held is flushed
 * first, which keeps the order right.
 */
#include "Runtime/IMGUI/GUIElements/GUIDrawBatch.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/IMGUI/GUIElements/GUIObjectCache.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextLayout/TextMeshGenerator.h"

namespace
{
// Position, colour and first texture coordinate.
constexpr uint32_t kChannels = 13;
// 16-bit indices reach this many vertices.
constexpr uint32_t kMaxRunVertices = 65535;
// Held runs before everything is drawn: keeps the overlap search short.
constexpr size_t kMaxRuns = 32;
// A run's rectangles are grouped by this many, each group with its own bounds, and the groups
// again by as many, so that a search over a run's rectangles mostly tests a few groups' bounds.
constexpr size_t kGroup = 16;
// Boxes grow by this much before they are compared, so that rounding cannot make two draws
// that share a pixel look apart (draws that only touch count as overlapping).
constexpr float kMargin = 0.25f;

// An axis-aligned rectangle with x0 <= x1 and y0 <= y1. The comparison is strict, so the margin is
// what makes touching draws collide: one ending at x = 10 and one starting there become 10.25 and
// 9.75, which overlap.
struct Box
{
    float x0, y0, x1, y1;
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    void Grow(const Box& o)
    {
        x0 = std::min(x0, o.x0);
        y0 = std::min(y0, o.y0);
        x1 = std::max(x1, o.x1);
        y1 = std::max(y1, o.y1);
    }
};

// Storage for held copies whose addresses stay put until the batch is drawn: blocks are added,
// never moved, and reused by the next batch.
template <class T>
class StableArena
{
public:
    // Hands out count elements in a row, uninitialised for plain types. A request that does not
    // fit the rest of the current block starts the next one: with 4000 used, asking for 200 would
    // reach 4200, over 4096, so the last 96 stay unused. Requests above 4096 get an array of their
    // own.
    T* Take(size_t count)
    {
        if (count > kBlock)
        {
            m_Large.emplace_back(new T[count]);
            return m_Large.back().get();
        }
        if (m_Block >= m_Blocks.size() || m_Used + count > kBlock)
        {
            if (m_Block < m_Blocks.size() && m_Used != 0)
                ++m_Block;
            if (m_Block == m_Blocks.size())
                m_Blocks.emplace_back(new T[kBlock]);
            m_Used = 0;
        }
        T* at = m_Blocks[m_Block].get() + m_Used;
        m_Used += count;
        return at;
    }
    // Ends the life of everything handed out: ordinary blocks are kept and overwritten by later
    // requests, the oversized arrays are freed. Nothing may still point into the arena.
    void Reset()
    {
        m_Block = 0;
        m_Used = 0;
        m_Large.clear();
    }

private:
    static constexpr size_t kBlock = 4096;
    std::vector<std::unique_ptr<T[]>> m_Blocks;
    std::vector<std::unique_ptr<T[]>> m_Large;
    size_t m_Block = 0;
    size_t m_Used = 0;
};

// One held draw: its geometry where it lies (a copy in the arena, or a cached text layout's own
// arrays) and how far it moves.
struct Piece
{
    const uint8_t* vertices; // laid out as GUITextureVertex
    const uint16_t* indices;
    uint32_t vertexCount;
    uint32_t indexCount;
    // Added to each position when the run is written, so the source arrays stay unmodified and one
    // cached layout can be held at several places.
    float dx, dy;
};

// Draws that share material, texture and clip matrix and go out as one chunk. The boxes form three
// levels, 16 boxes to a group and 16 groups to a supergroup, all in the order they were added, so
// positions alone tell which box belongs where.
struct Run
{
    int32_t material = 0;
    int32_t texture = 0;
    Matrix4x4f clip;
    std::vector<Piece> pieces;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    std::vector<Box> boxes;
    std::vector<Box> groups;
    std::vector<Box> supergroups;
    // Union of all boxes; meaningful only while boxes is not empty, since Clear leaves the old
    // value behind.
    Box bounds{};

    // Readies a reused run. Clearing the vectors keeps their capacity, so a steady GUI soon stops
    // allocating here.
    void Clear(int32_t m, int32_t t, const Matrix4x4f& c)
    {
        material = m;
        texture = t;
        clip = c;
        pieces.clear();
        vertexCount = 0;
        indexCount = 0;
        boxes.clear();
        groups.clear();
        supergroups.clear();
    }
    void AddBox(const Box& box)
    {
        if (boxes.empty())
            bounds = box;
        else
            bounds.Grow(box);
        // The count before the push decides: box 0 opens group 0, boxes 1 to 15 widen it, box 16
        // opens group 1. Box 256 opens both group 16 and supergroup 1. The push into boxes must
        // therefore come last.
        if (boxes.size() % kGroup == 0)
            groups.push_back(box);
        else
            groups.back().Grow(box);
        if (boxes.size() % (kGroup * kGroup) == 0)
            supergroups.push_back(box);
        else
            supergroups.back().Grow(box);
        boxes.push_back(box);
    }
    // Tests from coarse to fine and skips a whole group when its union misses. A hit on a union
    // proves nothing yet, because it may cover empty space, so only a hit on a single box returns
    // true.
    bool Overlaps(const Box& box) const
    {
        if (boxes.empty() || !bounds.Overlaps(box))
            return false;
        for (size_t s = 0; s < supergroups.size(); ++s)
        {
            if (!supergroups[s].Overlaps(box))
                continue;
            // The last supergroup may be part full: 300 boxes make 19 groups, so supergroup 1
            // covers groups 16 to 18, not 16 to 31.
            const size_t groupEnd = std::min(groups.size(), (s + 1) * kGroup);
            for (size_t g = s * kGroup; g < groupEnd; ++g)
            {
                if (!groups[g].Overlaps(box))
                    continue;
                const size_t end = std::min(boxes.size(), (g + 1) * kGroup);
                for (size_t i = g * kGroup; i < end; ++i)
                    if (boxes[i].Overlaps(box))
                        return true;
            }
        }
        return false;
    }
};

struct Batch
{
    // Number of open passes; draws are held only while it is above 0.
    int depth = 0;
    // True while a flush is issuing its draws: a nested flush then returns at once and new draws
    // are refused.
    bool drawing = false;
    int32_t textureMaterial = 0;
    int32_t textMaterial = 0;
    // Runs in drawing order; the first `used` are live (the rest keep their storage).
    std::vector<Run> runs;
    size_t used = 0;
    // The copies of held draws whose callers keep no geometry of their own.
    StableArena<GUITextureVertex> vertexCopies;
    StableArena<uint16_t> indexCopies;
    // The device's set-up the held draws were made under.
    Matrix4x4f projection;
    int viewport[4] = {0, 0, 0, 0};
};

Batch& TheBatch()
{
    static Batch batch;
    return batch;
}

// Compares bytes, so a -0.0 where the identity has 0.0 counts as different. That only costs a
// refused draw, not a wrong picture.
bool IsIdentity(const Matrix4x4f& m)
{
    static const Matrix4x4f s_Identity;
    return std::memcmp(m.GetPtr(), s_Identity.GetPtr(), sizeof(Matrix4x4f)) == 0;
}

bool Same(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(Matrix4x4f)) == 0;
}

// The GUI shaders read the clip rectangle from this built-in matrix: each run keeps its own.
int ClipMatrixIndex()
{
    // Looked up on the first call and kept. A negative index means there is no such matrix, and
    // callers then skip reading or writing it.
    static const int s_Index = []
    {
        int index = -1;
        BuiltinShaderParams::FindMatrix("_GUIClipTextureMatrix", index);
        return index;
    }();
    return s_Index;
}

Matrix4x4f CurrentClipMatrix()
{
    const int index = ClipMatrixIndex();
    return index >= 0 ? GetGfxDevice().GetBuiltinParamValues().GetMatrixParam(index) : Matrix4x4f();
}

// Writes a run's pieces, moved and with their indices rebased, straight into the chunk.
void WriteRun(const Run& run, GUITextureVertex* out, uint16_t* outIndices)
{
    // Vertices written so far, added to each index. With two quads of 4 vertices, index 2 of the
    // second becomes 6. The cap of 65535 vertices a run keeps the largest result at 65534, within
    // 16 bits.
    uint32_t base = 0;
    for (const Piece& piece : run.pieces)
    {
        const uint8_t* in = piece.vertices;
        const uint32_t n = piece.vertexCount;
        if (piece.dx == 0.0f && piece.dy == 0.0f)
        {
            std::memcpy(out, in, n * sizeof(GUITextureVertex));
        }
        else
        {
            // Each vertex is written once: mapped memory is best not read back.
            const float dx = piece.dx, dy = piece.dy;
            uint8_t* to = reinterpret_cast<uint8_t*>(out);
            for (uint32_t k = 0; k < n; ++k, in += sizeof(GUITextureVertex), to += sizeof(GUITextureVertex))
            {
                float xy[2];
                // Only the leading two floats, the position, change; the remaining bytes of the
                // vertex are copied as they are.
                std::memcpy(xy, in, sizeof(xy));
                xy[0] += dx;
                xy[1] += dy;
                std::memcpy(to, xy, sizeof(xy));
                std::memcpy(to + sizeof(xy), in + sizeof(xy), sizeof(GUITextureVertex) - sizeof(xy));
            }
        }
        for (uint32_t k = 0; k < piece.indexCount; ++k)
            outIndices[k] = static_cast<uint16_t>(base + piece.indices[k]);
        out += n;
        outIndices += piece.indexCount;
        base += n;
    }
}

void DrawRun(Run& run)
{
    // Looked up by ID now rather than kept as pointers, because either object may have been
    // destroyed since the draw was held. The run is then left out.
    Material* material = static_cast<Material*>(FindGUIObject(run.material, Material::kClassId));
    Object* texture = FindGUIObject(run.texture);
    if (material == nullptr || texture == nullptr || run.indexCount == 0)
        return;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* v = nullptr;
    void* i = nullptr;
    if (!vbo.GetChunk(kChannels, run.vertexCount, run.indexCount, kPrimitiveTriangles, &v, &i) || v == nullptr ||
        i == nullptr)
        return;
    WriteRun(run, static_cast<GUITextureVertex*>(v), static_cast<uint16_t*>(i));
    vbo.ReleaseChunk(run.vertexCount, run.indexCount);
    static FastPropertyName s_MainTex("_MainTex");
    static FastPropertyName s_Color("_Color");
    // Texture, colour and clip matrix are all set before SetPass, so that the pass is set up with
    // this run's values.
    material->SetTexture(s_MainTex.index, texture);
    // Text colours travel in the vertices: the text material draws them untinted.
    if (run.material == TheBatch().textMaterial)
        material->SetColor(s_Color.index, MaterialColor{1.0f, 1.0f, 1.0f, 1.0f});
    if (ClipMatrixIndex() >= 0)
        GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(ClipMatrixIndex(), run.clip);
    const int passes = material->GetPassCount();
    // The chunk is filled once and drawn again for each pass; a pass that yields no bindings is
    // skipped.
    for (int pass = 0; pass < passes; ++pass)
    {
        if (const ShaderChannelBindings* bindings = material->SetPass(pass))
            vbo.DrawChunk(*bindings);
    }
}

void FlushHook()
{
    FlushGUIDrawBatch();
}

// Held texts point into their layouts: they are drawn before any layout is dropped.
void FlushBeforeTextDrop()
{
    // With no pass open nothing is held, because each close flushes.
    if (TheBatch().depth > 0)
        FlushGUIDrawBatch();
}
} // namespace

void InstallGUIDrawBatchTextDrop()
{
    TextMeshGenerator::SetDropHook(&FlushBeforeTextDrop);
}

void OpenGUIDrawBatch()
{
    Batch& batch = TheBatch();
    // Only the outermost open installs the hook; nested ones just raise the count.
    if (batch.depth++ == 0)
    {
        SetPendingDrawFlush(&FlushHook);
    }
}

void CloseGUIDrawBatch()
{
    Batch& batch = TheBatch();
    // A close without a matching open is ignored, so the count cannot go below 0.
    if (batch.depth <= 0)
        return;
    // Inner closes flush too, not just the outermost. It comes before the hook is removed, so no
    // held draw outlives it.
    FlushGUIDrawBatch();
    if (--batch.depth == 0)
    {
        SetPendingDrawFlush(nullptr);
    }
}

void SetGUIDrawBatchMaterials(int32_t textureMaterial, int32_t textMaterial)
{
    // Runs already held must be drawn under the old IDs: DrawRun compares with textMaterial to
    // decide on the white colour.
    FlushGUIDrawBatch();
    Batch& batch = TheBatch();
    batch.textureMaterial = textureMaterial;
    batch.textMaterial = textMaterial;
}

void FlushGUIDrawBatch()
{
    Batch& batch = TheBatch();
    if (batch.drawing || batch.used == 0)
        return;
    // Without a device the held draws are dropped, and the arenas are reset so that they do not
    // grow.
    if (!IsGfxDeviceCreated())
    {
        batch.used = 0;
        batch.vertexCopies.Reset();
        batch.indexCopies.Reset();
        return;
    }
    // Raised before the device is touched, since the viewport, matrix and pass changes below may
    // call the flush hook again.
    batch.drawing = true;
    GfxDevice& device = GetGfxDevice();
    // A flush can come in the middle of someone else's set-up, so everything changed below is
    // saved here and restored at the end.
    Matrix4x4f projection, view, world;
    device.GetProjectionMatrix(projection);
    device.GetViewMatrix(view);
    device.GetWorldMatrix(world);
    int viewport[4];
    device.GetViewport(viewport);
    const Matrix4x4f clip = CurrentClipMatrix();
    device.SetViewport(batch.viewport[0], batch.viewport[1], batch.viewport[2], batch.viewport[3]);
    device.SetProjectionMatrix(batch.projection);
    // Held vertices are already in the projection's space, as HoldDraw accepts them only under
    // identity view and world matrices.
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
    for (size_t r = 0; r < batch.used; ++r)
        DrawRun(batch.runs[r]);
    // Emptied only after the loop, because the pieces point into the arenas until WriteRun has
    // copied them.
    batch.used = 0;
    batch.vertexCopies.Reset();
    batch.indexCopies.Reset();
    device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    // Each run wrote its own clip matrix, so the caller's has to be put back.
    if (ClipMatrixIndex() >= 0)
        device.GetBuiltinParamValues().SetMatrixParam(ClipMatrixIndex(), clip);
    batch.drawing = false;
}

bool HoldGUIDraw(Material& material, Object* texture, const void* vertices, uint32_t vertexCount,
                 const uint16_t* indices, uint32_t indexCount, float dx, float dy)
{
    Batch& batch = TheBatch();
    if (batch.depth <= 0 || batch.drawing)
        return false;
    uint32_t maxIndex = 0;
    for (uint32_t k = 0; k < indexCount; ++k)
        maxIndex = std::max<uint32_t>(maxIndex, indices[k]);
    // An index past the vertices would reach into the next piece's once rebased: with 4 vertices,
    // 3 is the highest allowed. The flush lets the caller draw at once and still land on top of
    // what was held.
    if (indexCount != 0 && maxIndex >= vertexCount)
    {
        FlushGUIDrawBatch();
        return false;
    }
    GUIDrawBounds bounds{0.0f, 0.0f, 0.0f, 0.0f};
    if (vertexCount != 0)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
        float xy[2];
        std::memcpy(xy, bytes, sizeof(xy));
        // Starts from the first vertex, not from zero, which would stretch the box to the origin
        // and make it collide with unrelated draws. The loop then begins at 1.
        bounds = GUIDrawBounds{xy[0], xy[1], xy[0], xy[1]};
        for (uint32_t k = 1; k < vertexCount; ++k)
        {
            std::memcpy(xy, bytes + k * sizeof(GUITextureVertex), sizeof(xy));
            bounds.x0 = std::min(bounds.x0, xy[0]);
            bounds.x1 = std::max(bounds.x1, xy[0]);
            bounds.y0 = std::min(bounds.y0, xy[1]);
            bounds.y1 = std::max(bounds.y1, xy[1]);
        }
    }
    return HoldGUIDrawWithin(material, texture, vertices, vertexCount, indices, indexCount, dx, dy, bounds);
}

namespace
{
// Does the work for all three Hold functions. Indices and bounds are taken on trust here: a box
// that is too small would let a draw slip beneath one it covers. With lasting set the caller's
// arrays are referenced, otherwise copied.
bool HoldDraw(Material& material, Object* texture, const void* vertices, uint32_t vertexCount,
              const uint16_t* indices, uint32_t indexCount, float dx, float dy, const GUIDrawBounds& bounds,
              bool lasting)
{
    Batch& batch = TheBatch();
    // No flush is needed here: either no pass is open and nothing is held, or a flush is already
    // running.
    if (batch.depth <= 0 || batch.drawing)
        return false;
    const int32_t materialID = material.GetInstanceID();
    // One run must fit 16-bit indices, and only the two registered materials qualify. Each refusal
    // from here on flushes first to keep the order.
    if (texture == nullptr || vertexCount == 0 || vertexCount > kMaxRunVertices || !IsGfxDeviceCreated() ||
        (materialID != batch.textureMaterial && materialID != batch.textMaterial))
    {
        FlushGUIDrawBatch();
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f m;
    device.GetViewMatrix(m);
    bool usable = IsIdentity(m);
    device.GetWorldMatrix(m);
    usable = usable && IsIdentity(m);
    if (!usable)
    {
        FlushGUIDrawBatch();
        return false;
    }
    // Held draws keep the projection and viewport they were made under: anything else starts over.
    device.GetProjectionMatrix(m);
    int viewport[4];
    device.GetViewport(viewport);
    if (batch.used != 0 && (!Same(m, batch.projection) ||
                            std::memcmp(viewport, batch.viewport, sizeof(viewport)) != 0))
        FlushGUIDrawBatch();
    // The first draw of a batch fixes the projection and viewport, also right after the flush
    // above.
    if (batch.used == 0)
    {
        batch.projection = m;
        std::memcpy(batch.viewport, viewport, sizeof(viewport));
    }

    // The draw's box, once moved into place.
    const Box box{bounds.x0 + dx - kMargin, bounds.y0 + dy - kMargin, bounds.x1 + dx + kMargin,
                  bounds.y1 + dy + kMargin};

    // The latest run of the same material and texture, if nothing drawn after it lies under
    // this draw.
    const int32_t textureID = texture->GetInstanceID();
    const int clipIndex = ClipMatrixIndex();
    static const Matrix4x4f s_NoClip;
    const Matrix4x4f& clip = clipIndex >= 0 ? device.GetBuiltinParamValues().GetMatrixParam(clipIndex) : s_NoClip;
    Run* target = nullptr;
    // Walks back from the newest run. Say the runs are text, then texture, and a text draw
    // arrives: if it misses all the texture boxes it joins the first run; if it hits one, the
    // search stops and a new run is opened on top.
    for (size_t r = batch.used; r-- > 0;)
    {
        Run& run = batch.runs[r];
        // Tested before the overlap, since a draw may cover others in its own run: pieces are
        // written in order, so the later one still lands on top.
        if (run.material == materialID && run.texture == textureID && Same(run.clip, clip))
        {
            // A full run ends the search without a target: 65530 + 4 vertices still fit, 65533 + 4
            // do not, and the draw opens a new run.
            if (run.vertexCount + vertexCount <= kMaxRunVertices)
                target = &run;
            break;
        }
        if (run.Overlaps(box))
            break;
    }
    if (target == nullptr)
    {
        // The flush restores the device's clip matrix, and the batch's projection and viewport
        // already match the current ones, so the draw can simply become the first run of an empty
        // batch.
        if (batch.used == kMaxRuns)
            FlushGUIDrawBatch();
        if (batch.used == batch.runs.size())
            batch.runs.emplace_back();
        // Taken after the vector may have grown, as growing moves the runs.
        target = &batch.runs[batch.used++];
        target->Clear(materialID, textureID, clip);
    }
    Piece piece{static_cast<const uint8_t*>(vertices), indices, vertexCount, indexCount, dx, dy};
    // The copies are made after the last possible flush, which would reset the arenas beneath
    // them.
    if (!lasting)
    {
        GUITextureVertex* vertexCopy = batch.vertexCopies.Take(vertexCount);
        std::memcpy(vertexCopy, vertices, vertexCount * sizeof(GUITextureVertex));
        piece.vertices = reinterpret_cast<const uint8_t*>(vertexCopy);
        // With no indices the piece keeps the caller's pointer, which is not read because the
        // count is 0.
        if (indexCount != 0)
        {
            uint16_t* indexCopy = batch.indexCopies.Take(indexCount);
            std::memcpy(indexCopy, indices, indexCount * sizeof(uint16_t));
            piece.indices = indexCopy;
        }
    }
    target->pieces.push_back(piece);
    // These sums size the chunk DrawRun asks for, so they must match the pieces exactly.
    target->vertexCount += vertexCount;
    target->indexCount += indexCount;
    target->AddBox(box);
    return true;
}
} // namespace

// Passes false for lasting: the geometry is copied, and the caller may change or free its arrays
// on return.
bool HoldGUIDrawWithin(Material& material, Object* texture, const void* vertices, uint32_t vertexCount,
                       const uint16_t* indices, uint32_t indexCount, float dx, float dy, const GUIDrawBounds& bounds)
{
    return HoldDraw(material, texture, vertices, vertexCount, indices, indexCount, dx, dy, bounds, false);
}

// Passes true: both arrays must stay unchanged at their address until the next flush.
bool HoldLastingGUIDraw(Material& material, Object* texture, const void* vertices, uint32_t vertexCount,
                        const uint16_t* indices, uint32_t indexCount, float dx, float dy, const GUIDrawBounds& bounds)
{
    return HoldDraw(material, texture, vertices, vertexCount, indices, indexCount, dx, dy, bounds, true);
}
