/*
 * Finds the finished layout for a set of text parameters, or lays the text out on a miss, and
 * hands the result out for drawing and cursor placement. Get hashes the parameters, walks the
 * chain TextMeshIndex returns for that hash and, without a match, runs Generate, which copies the
 * TextGenerator output into a Mesh and into arrays for immediate drawing. The cache vector owns
 * the generators and the index only points at them, so the two must change together. Cache hits
 * and draws stamp the current frame; GarbageCollect drops by that stamp, while Flush drops
 * everything. Both call the drop hook before deleting and raise the drop count, so holders of
 * pointers can notice.
 */
#include "Runtime/TextLayout/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

#include "Runtime/Fonts/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/TextLayout/TextGenerator.h"
#include "base/Logging.h"

namespace
{
// Position, colour and first texture coordinate.
constexpr uint32_t kTextMeshChannels = 13;
constexpr int kTextMeshHideFlags = 13;
// A generator stamped in frame 100 survives the collection of frame 105 and goes in that of frame
// 106.
constexpr int kTextMeshUnusedFrames = 6;

// Owns its generators through raw pointers. One deleted elsewhere would leave a dangling pointer
// both here and in TextMeshIndex.
std::vector<TextMeshGenerator*>& TextMeshCache()
{
    static std::vector<TextMeshGenerator*> cache;
    return cache;
}

// The result depends on the order of the calls, so fields that swap values normally give another
// key. A collision only lengthens a chain, because Get compares the fields themselves.
uint64_t MixKey(uint64_t h, uint64_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

// Returns 64 bits so that a caller can shift the pattern into the upper half without losing it.
uint64_t FloatKeyBits(float v)
{
    // Equal floats must hash alike: -0 and 0 compare equal.
    if (v == 0.0f)
        v = 0.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

int TimeManagerFrameCount()
{
    // Without a time manager the frame stays 0, so a stamp of 0 never gets old enough to be
    // dropped.
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Never null: SetFrameCounter replaces null by the default, and TextMeshFrameCount calls this
// without a test.
int (*g_TextMeshFrameCounter)() = &TimeManagerFrameCount;
uint32_t g_TextMeshDropCount = 0;
void (*g_TextMeshDropHook)() = nullptr;

void TextMeshBeforeDrop()
{
    if (g_TextMeshDropHook != nullptr)
        g_TextMeshDropHook();
}

int TextMeshFrameCount()
{
    return g_TextMeshFrameCounter();
}

Font* TextMeshBuiltinFont()
{
    // Looked up once; the instance ID guards against a font unloaded since.
    static int32_t s_FontID = 0;
    if (s_FontID != 0)
    {
        // The cast also rejects an object of another type that now has this ID.
        if (Font* font = dynamic_cast<Font*>(FindObjectByInstanceId(s_FontID)))
            return font;
    }
    // An installed hook replaces the resource table entirely; if it returns null there is no
    // second attempt through the table.
    Font* font = GetFontModuleHooks().builtinFont != nullptr
                     ? GetFontModuleHooks().builtinFont()
                     : dynamic_cast<Font*>(GetBuiltinResourceTable().GetResource(Font::kClassId, "BuiltinFont.ttf"));
    // A failed lookup stores 0, so the next call tries again.
    s_FontID = font != nullptr ? font->GetInstanceID() : 0;
    return font;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
float TextMeshRound(float v)
{
    return std::floor(v + 0.5f);
}
}

// The cache's index: an open-addressed table from the hash of every key field but anchor and
// alignment (an any-anchor lookup must find every anchor) to the first generator of that hash;
// the others follow through m_NextSameHash in the cache's order, so the first match along the
// chain is the first match in the whole cache. Linear probing, removal by shifting back.
class TextMeshIndex
{
public:
    // Returns only the head of the chain for this hash. The caller must still compare the key
    // fields, since different keys can share a hash.
    static TextMeshGenerator* Find(uint64_t hash)
    {
        const std::vector<Slot>& slots = Slots();
        if (slots.empty())
            return nullptr;
        const size_t mask = slots.size() - 1;
        // Ends because Insert keeps at least half of the slots empty, so a probe reaches an empty
        // one.
        for (size_t i = Home(hash, mask);; i = (i + 1) & mask)
        {
            const Slot& slot = slots[i];
            if (slot.head == nullptr)
                return nullptr;
            if (slot.hash == hash)
                return slot.head;
        }
    }

    // Expects m_KeyHash to be set and g not to be in the index yet. The hash must not change
    // afterwards, because Remove finds the slot by it.
    static void Insert(TextMeshGenerator* g)
    {
        std::vector<Slot>& slots = Slots();
        // Keeps the table at most half full: with 64 slots, 32 may be used, and the next insert
        // sees 33 * 2 = 66 and doubles the table first. An empty table also grows here.
        if ((Used() + 1) * 2 > slots.size())
            Grow();
        const size_t mask = slots.size() - 1;
        g->m_NextSameHash = nullptr;
        for (size_t i = Home(g->m_KeyHash, mask);; i = (i + 1) & mask)
        {
            Slot& slot = slots[i];
            if (slot.head == nullptr)
            {
                slot = Slot{g->m_KeyHash, g};
                ++Used();
                return;
            }
            if (slot.hash == g->m_KeyHash)
            {
                // Appending at the tail keeps the chain in cache order.
                TextMeshGenerator* last = slot.head;
                while (last->m_NextSameHash != nullptr)
                    last = last->m_NextSameHash;
                last->m_NextSameHash = g;
                return;
            }
        }
    }

    // Must run before g is deleted, as it reads the hash and the chain link from g. A generator
    // that is not in the index leaves the table unchanged.
    static void Remove(TextMeshGenerator* g)
    {
        std::vector<Slot>& slots = Slots();
        if (slots.empty())
            return;
        const size_t mask = slots.size() - 1;
        size_t i = Home(g->m_KeyHash, mask);
        for (;; i = (i + 1) & mask)
        {
            if (slots[i].head == nullptr)
                return;
            if (slots[i].hash == g->m_KeyHash)
                break;
        }
        Slot& slot = slots[i];
        if (slot.head != g)
        {
            for (TextMeshGenerator* p = slot.head; p->m_NextSameHash != nullptr; p = p->m_NextSameHash)
                if (p->m_NextSameHash == g)
                {
                    p->m_NextSameHash = g->m_NextSameHash;
                    break;
                }
            g->m_NextSameHash = nullptr;
            return;
        }
        // The next generator of the chain takes over the slot; only when there is none does the
        // slot become a hole.
        slot.head = g->m_NextSameHash;
        g->m_NextSameHash = nullptr;
        if (slot.head != nullptr)
            return;
        --Used();
        // Shift the slots after it back so that no probe stops early at the hole.
        for (size_t j = (i + 1) & mask; slots[j].head != nullptr; j = (j + 1) & mask)
        {
            const size_t home = Home(slots[j].hash, mask);
            // True when the entry's home lies after the hole and up to its own slot, cyclically,
            // so its probe never crosses the hole and it may stay. With the hole at 5 and the
            // entry at 7, home 6 stays and home 5 moves. When the range wraps, say hole 62 and
            // entry 1 of 64 slots, homes 63, 0 and 1 stay and home 62 moves.
            const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (between)
                continue;
            slots[i] = slots[j];
            // Moving the entry opens a new hole at j, which the rest of the scan has to fill in
            // turn.
            slots[j] = Slot{};
            i = j;
        }
    }

    // Leaves the chain links in the generators as they are, so it suits only a caller that deletes
    // them all, as Flush does.
    static void Clear()
    {
        Slots().clear();
        Used() = 0;
    }

private:
    struct Slot
    {
        uint64_t hash = 0;
        TextMeshGenerator* head = nullptr;  // null: empty
    };

    static std::vector<Slot>& Slots()
    {
        static std::vector<Slot> slots;
        return slots;
    }
    // Counts occupied slots, that is distinct hashes, not generators.
    static size_t& Used()
    {
        static size_t used = 0;
        return used;
    }
    // Masking works as a modulo only because the table size is a power of two: 64, then doubled.
    static size_t Home(uint64_t hash, size_t mask) { return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> 32) & mask; }

    // Moves whole slots, so each chain travels with its head and the used count stays the same.
    // The hashes are distinct, so finding the next empty slot is enough.
    static void Grow()
    {
        std::vector<Slot> old;
        old.swap(Slots());
        Slots().assign(old.empty() ? 64 : old.size() * 2, Slot{});
        const size_t mask = Slots().size() - 1;
        for (const Slot& slot : old)
        {
            if (slot.head == nullptr)
                continue;
            size_t i = Home(slot.hash, mask);
            while (Slots()[i].head != nullptr)
                i = (i + 1) & mask;
            Slots()[i] = slot;
        }
    }
};

void TextMeshGenerator::SetFrameCounter(int (*counter)())
{
    g_TextMeshFrameCounter = counter != nullptr ? counter : &TimeManagerFrameCount;
}

bool TextMeshGenerator::HasFrameCounter()
{
    return g_TextMeshFrameCounter != nullptr;
}

bool TextMeshGenerator::HasDropHook()
{
    return g_TextMeshDropHook != nullptr;
}

void TextMeshGenerator::SetDropHook(void (*hook)())
{
    g_TextMeshDropHook = hook;
}

uint32_t TextMeshGenerator::GetDropCount()
{
    return g_TextMeshDropCount;
}

size_t TextMeshGenerator::GetCacheSize()
{
    return TextMeshCache().size();
}

// Returns a generator the cache keeps owning; the pointer holds only until that generator is
// dropped. Null comes back only when no font was given and the built-in one is not found either.
TextMeshGenerator* TextMeshGenerator::Get(const UTF16String& text, Font* font, int anchor, int alignment,
                                          bool richText, bool pixelCorrect, ColorRGBA32 color, int fontSize,
                                          float wrapWidth, float tabSize, float lineSpacing, int fontStyle)
{
    if (font == nullptr)
        font = TextMeshBuiltinFont();
    if (font == nullptr)
        return nullptr;
    const bool dynamic = font->IsDynamic();
    // A font that is not dynamic ignores size and style, so both are keyed as 0: requests for
    // sizes 12 and 20 then share one generator.
    const int keySize = dynamic ? fontSize : 0;
    const int keyStyle = dynamic ? fontStyle : 0;
    // Anchors count row by row, three to a row, so anchor 5 gives column 2.
    if (alignment == kTextAlignmentFromAnchor)
        alignment = anchor == kTextAnchorAny ? 0 : anchor % 3;
    const int fontID = font->GetInstanceID();

    const uint64_t hash = KeyHash(text, fontID, wrapWidth, tabSize, lineSpacing, keySize, keyStyle, richText,
                                  pixelCorrect, color);
    {
        for (TextMeshGenerator* g = TextMeshIndex::Find(hash); g != nullptr; g = g->m_NextSameHash)
        {
            // With any anchor the requested alignment is not compared either, so a hit may have
            // been laid out with another one.
            if (g->m_FontID != fontID ||
                (anchor != kTextAnchorAny && (g->m_Anchor != anchor || g->m_Alignment != alignment)))
                continue;
            // The hash only narrows the search; this comparison decides. The text comes last,
            // after the cheap fields.
            if (g->m_WrapWidth != wrapWidth || g->m_TabSize != tabSize || g->m_LineSpacing != lineSpacing ||
                g->m_FontSize != keySize || g->m_FontStyle != keyStyle || g->m_RichText != richText ||
                g->m_PixelCorrect != pixelCorrect || !(g->m_Color == color) || g->m_Text != text)
                continue;
            g->m_LastUsedFrame = TextMeshFrameCount();
            return g;
        }
    }

    if (!dynamic && (fontSize != 0 || fontStyle != 0))
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    TextMeshGenerator* g = new TextMeshGenerator();
    g->m_WrapWidth = wrapWidth;
    // Stored as a real anchor, so a later request for anchor 0 with the same alignment finds this
    // generator too.
    g->m_Anchor = anchor == kTextAnchorAny ? 0 : anchor;
    g->m_Alignment = alignment;
    g->m_LineSpacing = lineSpacing;
    g->m_TabSize = tabSize;
    g->m_RichText = richText;
    g->m_FontID = fontID;
    g->m_FontSize = keySize;
    g->m_FontStyle = keyStyle;
    g->m_Color = color;
    g->m_PixelCorrect = pixelCorrect;
    g->m_Text = text;
    g->m_KeyHash = hash;
    // Runs before the generator enters the cache, so a Flush during the layout cannot delete the
    // generator being built.
    g->Generate(*font);
    TextMeshCache().push_back(g);
    TextMeshIndex::Insert(g);
    return g;
}

// Must cover no field that Get leaves out of its comparison. Anchor and alignment are absent
// because Get can match without them.
uint64_t TextMeshGenerator::KeyHash(const UTF16String& text, int fontID, float wrapWidth, float tabSize,
                                    float lineSpacing, int fontSize, int fontStyle, bool richText, bool pixelCorrect,
                                    ColorRGBA32 color)
{
    uint64_t h = std::hash<std::u16string_view>()(std::u16string_view(text.text, text.length));
    h = MixKey(h, static_cast<uint32_t>(fontID));
    h = MixKey(h, FloatKeyBits(wrapWidth) | FloatKeyBits(tabSize) << 32);
    h = MixKey(h, FloatKeyBits(lineSpacing) | static_cast<uint64_t>(static_cast<uint32_t>(fontSize)) << 32);
    // The style takes the lower 32 bits and the two flags bits 32 and 33, so they cannot overlap.
    h = MixKey(h, static_cast<uint64_t>(static_cast<uint32_t>(fontStyle)) | uint64_t(richText) << 32 |
                      uint64_t(pixelCorrect) << 33);
    return MixKey(h, uint64_t(color.r) | uint64_t(color.g) << 8 | uint64_t(color.b) << 16 | uint64_t(color.a) << 24);
}


// Fills the rectangle, mesh, draw arrays and cursor positions from the key fields, which must be
// set before the call.
void TextMeshGenerator::Generate(Font& font)
{
    // Declared before the layout, which keeps a reference to it and writes the vertices there.
    std::vector<UIVertex> vertices;
    // Converting a NaN, an infinity or a value outside the int range is undefined in C++, so such
    // tab sizes become 0.
    const int tabs = std::isfinite(m_TabSize) && std::fabs(m_TabSize) < 1e6f ? static_cast<int>(m_TabSize) : 0;
    // Only the wrap width limits the text; FLT_MAX leaves the height practically unbounded.
    TextGenerator layout(m_Text, font, m_Color, m_FontSize, Vector2f(m_WrapWidth, FLT_MAX), m_RichText, m_FontStyle,
                         1.0f, m_LineSpacing, 1.0f, m_Alignment, tabs, m_PixelCorrect, false, vertices);
    layout.Prepare();
    // Six indices make the two triangles of a quad; the extra six are for the end quad.
    layout.GetIndicesMutable(0).reserve(static_cast<size_t>(layout.GetCharacterCount()) * 6 + 6);
    layout.Layout();
    m_Rect = layout.GetTextRect();

    if (m_Mesh != nullptr)
    {
        m_Mesh->Clear(true);
    }
    else
    {
        // If no mesh can be produced, the draw arrays are still filled and DrawTextMesh works
        // without it.
        m_Mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        if (m_Mesh != nullptr)
        {
            m_Mesh->SetDefaultValues();
            m_Mesh->OnAfterLoad(4);
            m_Mesh->SetHideFlags(kTextMeshHideFlags);
        }
    }

    const int count = layout.GetVertexCount();
    std::vector<Vector3f> positions(count);
    std::vector<ColorRGBA32> colors(count);
    std::vector<Vector2f> uvs(count);
    m_DrawVertices.resize(count);
    for (int i = 0; i < count; ++i)
    {
        positions[i] = vertices[i].position;
        colors[i] = vertices[i].color;
        uvs[i] = vertices[i].uv0;
        m_DrawVertices[i] = DrawVertex{vertices[i].position, vertices[i].color, vertices[i].uv0};
    }
    if (count > 0)
    {
        // Starting from the first vertex rather than from 0 keeps the origin out of the bounds
        // when the text does not touch it.
        m_DrawBounds[0] = m_DrawBounds[2] = m_DrawVertices[0].position.x;
        m_DrawBounds[1] = m_DrawBounds[3] = m_DrawVertices[0].position.y;
    }
    else
    {
        m_DrawBounds[0] = m_DrawBounds[1] = m_DrawBounds[2] = m_DrawBounds[3] = 0.0f;
    }
    for (int i = 1; i < count; ++i)
    {
        m_DrawBounds[0] = std::min(m_DrawBounds[0], m_DrawVertices[i].position.x);
        m_DrawBounds[1] = std::min(m_DrawBounds[1], m_DrawVertices[i].position.y);
        m_DrawBounds[2] = std::max(m_DrawBounds[2], m_DrawVertices[i].position.x);
        m_DrawBounds[3] = std::max(m_DrawBounds[3], m_DrawVertices[i].position.y);
    }
    m_DrawIndices.clear();
    // Indices of all materials refer to the same vertex array, so they are joined without an
    // offset.
    for (int m = 0; m < layout.GetMaterialCount(); ++m)
        m_DrawIndices.insert(m_DrawIndices.end(), layout.GetIndices(m).begin(), layout.GetIndices(m).end());
    // GetDrawBounds relies on this to refuse bounds that would not cover everything drawn. An
    // empty index list counts as in range.
    m_DrawIndicesInRange = std::all_of(m_DrawIndices.begin(), m_DrawIndices.end(),
                                       [count](uint16_t index) { return static_cast<int>(index) < count; });

    if (m_Mesh != nullptr)
    {
        m_Mesh->SetVertices(positions.data(), positions.size());
        m_Mesh->SetColors32(colors.data(), colors.size());
        m_Mesh->SetUV(0, uvs.data(), uvs.size());
        m_Mesh->SetSubMeshCount(layout.GetMaterialCount(), false);
        for (int m = 0; m < layout.GetMaterialCount(); ++m)
        {
            // A material without indices keeps its empty sub-mesh, so sub-mesh numbers stay equal
            // to material numbers.
            const std::vector<uint16_t>& indices = layout.GetIndices(m);
            if (!indices.empty())
                m_Mesh->SetSubMeshIndices(indices.data(), static_cast<uint32_t>(indices.size()), m,
                                          kPrimitiveTriangles, kIndices16Bit);
        }
        // Bounds are given as centre and half size: x 10 and width 40 give extent 20 and centre
        // 30.
        const Vector3f extent(m_Rect.width * 0.5f, m_Rect.height * 0.5f, 0.0f);
        m_Mesh->SetBounds(Vector3f(m_Rect.x + extent.x, m_Rect.y + extent.y, 0.0f), extent);
        m_Mesh->SetChannelsDirty(kTextMeshChannels, true);
    }
    m_CursorPositions = layout.GetCursorPositions();
}

TextMeshGenerator::~TextMeshGenerator()
{
    if (m_Mesh != nullptr)
        DestroyObjectNoChecks(m_Mesh);
}

// Gives the shift from layout coordinates to the given rectangle. The text height enters the
// vertical part, but the text width does not enter the horizontal one. An anchor outside 0 to 8
// gives no shift.
Vector2f TextMeshGenerator::GetTextOffset(const Rectf& rect) const
{
    if (m_Anchor < 0 || m_Anchor > 8)
        return Vector2f(0.0f, 0.0f);
    const int column = m_Anchor % 3;
    const int row = m_Anchor / 3;
    float x = rect.x;
    if (column == 1)
        x = rect.x + rect.width / 2.0f;
    else if (column == 2)
        x = rect.x + rect.width;
    float y = rect.y;
    // For y 10, height 100 and a text height of 20, the middle row gives (10 + 110 - 20) / 2 = 50
    // and the bottom row 90.
    if (row == 1)
        y = (rect.y + (rect.y + rect.height) - m_Rect.height) / 2.0f;
    else if (row == 2)
        y = rect.y + rect.height - m_Rect.height;
    if (m_PixelCorrect)
        return Vector2f(TextMeshRound(x), TextMeshRound(y));
    return Vector2f(x, y);
}

// An index equal to the text length is valid and means the position after the last character.
Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rect, int index) const
{
    if (index < 0)
        index = 0;
    if (index > static_cast<int>(m_Text.length))
        index = static_cast<int>(m_Text.length);
    // Index 16382 gives 65532 and passes; 16383 gives 65536 and is brought back to
    // kTextMaxCharacters.
    if (index * 4 + 4 > 65535)
        index = kTextMaxCharacters;
    // Past what the layout stopped at: the last recorded position.
    if (m_CursorPositions.empty())
        return GetTextOffset(rect);
    if (index >= static_cast<int>(m_CursorPositions.size()))
        index = static_cast<int>(m_CursorPositions.size()) - 1;
    const Vector2f offset = GetTextOffset(rect);
    return Vector2f(offset.x + m_CursorPositions[index].x, offset.y + m_CursorPositions[index].y);
}

void TextMeshGenerator::DrawTextMesh(const ShaderChannelBindings& bindings)
{
    // Stamped before the early returns, so a text that draws nothing still counts as used.
    m_LastUsedFrame = TextMeshFrameCount();
    if (m_DrawVertices.empty() || m_DrawIndices.empty() || !IsGfxDeviceCreated())
        return;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Without a chunk this draw is skipped; the arrays stay ready for the next one.
    if (!vbo.GetChunk(kTextMeshChannels, static_cast<uint32_t>(m_DrawVertices.size()),
                      static_cast<uint32_t>(m_DrawIndices.size()), kPrimitiveTriangles, &vertices, &indices) ||
        vertices == nullptr || indices == nullptr)
        return;
    // A raw copy: the member order and 24-byte size of DrawVertex must match the layout that
    // kTextMeshChannels requests.
    std::memcpy(vertices, m_DrawVertices.data(), m_DrawVertices.size() * sizeof(DrawVertex));
    std::memcpy(indices, m_DrawIndices.data(), m_DrawIndices.size() * sizeof(uint16_t));
    // The chunk is filled first, then released with the counts written, and only then drawn.
    vbo.ReleaseChunk(static_cast<uint32_t>(m_DrawVertices.size()), static_cast<uint32_t>(m_DrawIndices.size()));
    vbo.DrawChunk(bindings);
}

// The pointers lead into this generator's own vectors and end with it. Both counts can be 0, and
// the pointers must not be read then.
const void* TextMeshGenerator::UseDrawVertices(uint32_t& vertexCount, const uint16_t*& indices, uint32_t& indexCount)
{
    m_LastUsedFrame = TextMeshFrameCount();
    vertexCount = static_cast<uint32_t>(m_DrawVertices.size());
    indexCount = static_cast<uint32_t>(m_DrawIndices.size());
    indices = m_DrawIndices.data();
    return m_DrawVertices.data();
}

void TextMeshGenerator::GarbageCollect()
{
    std::vector<TextMeshGenerator*>& cache = TextMeshCache();
    const int frame = TextMeshFrameCount();
    // The hook runs once, only if something is due, and while every generator is still intact.
    if (std::any_of(cache.begin(), cache.end(),
                    [frame](const TextMeshGenerator* g) { return g->m_LastUsedFrame <= frame - kTextMeshUnusedFrames; }))
        TextMeshBeforeDrop();
    size_t kept = 0;
    for (TextMeshGenerator* g : cache)
    {
        if (g->m_LastUsedFrame <= frame - kTextMeshUnusedFrames)
        {
            ++g_TextMeshDropCount;
            // The index has to let go first, since Remove reads the generator.
            TextMeshIndex::Remove(g);
            delete g;
        }
        else
        {
            // Compacts in place: kept never passes the element being read, and the survivors keep
            // their order, which the hash chains also follow.
            cache[kept++] = g;
        }
    }
    cache.resize(kept);
}

void TextMeshGenerator::Flush()
{
    if (!TextMeshCache().empty())
        TextMeshBeforeDrop();
    // Cache and index are emptied before the first delete, so code reached from a destructor finds
    // no half-deleted entries.
    std::vector<TextMeshGenerator*> doomed;
    doomed.swap(TextMeshCache());
    TextMeshIndex::Clear();
    // Goes up by one however many generators go, even for an empty cache; holders of pointers only
    // need to see a change.
    ++g_TextMeshDropCount;
    for (TextMeshGenerator* g : doomed)
        delete g;
}
