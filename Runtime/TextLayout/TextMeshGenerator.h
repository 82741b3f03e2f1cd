#pragma once
// The process-wide cache of laid-out screen text: one generator per distinct set of layout
// parameters, holding the laid-out rectangle, the pen positions and a hidden mesh with one
// sub-mesh per material. Generators not used for six frames are dropped; a font texture rebuild
// drops them all. Main thread only.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Maths/Rect.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/TextLayout/UTF16String.h"

class Font;
class Mesh;
struct ShaderChannelBindings;

// Any anchor: matches a cached generator whatever its anchor and alignment.
constexpr int kTextAnchorAny = 9;
// Alignment taken from the anchor's column.
constexpr int kTextAlignmentFromAnchor = 3;

class TextMeshGenerator
{
public:
    static TextMeshGenerator* Get(const UTF16String& text, Font* font, int anchor, int alignment, bool richText,
                                  bool pixelCorrect, ColorRGBA32 color, int fontSize, float wrapWidth, float tabSize,
                                  float lineSpacing, int fontStyle);
    static void GarbageCollect();
    static void Flush();
    static size_t GetCacheSize();
    // The frame count the cache stamps with: a test seam over the time manager's frame count
    // (null restores it).
    static void SetFrameCounter(int (*counter)());
    static bool HasFrameCounter();

    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    // Draws the mesh at once with the material the caller has set; marks the generator used.
    void DrawTextMesh(const ShaderChannelBindings& bindings);
    // What DrawTextMesh copies (24 bytes a vertex: position, colour, texture coordinate), for a
    // caller that draws it in a batch; marks the generator used.
    const void* UseDrawVertices(uint32_t& vertexCount, const uint16_t*& indices, uint32_t& indexCount);
    // The corners of those vertices (x0, y0, x1, y1; all 0 without vertices); null when an
    // index reaches past them.
    const float* GetDrawBounds() const { return m_DrawIndicesInRange ? m_DrawBounds : nullptr; }
    // Counts the generators dropped so far: a pointer kept from a lookup stays good while it is unchanged.
    static uint32_t GetDropCount();
    // Called before the cache drops any generator (null: nothing), for users of their arrays.
    static void SetDropHook(void (*hook)());
    static bool HasDropHook();

    const Rectf& GetRect() const { return m_Rect; }
    Mesh* GetMesh() const { return m_Mesh; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    int GetAnchor() const { return m_Anchor; }
    int GetAlignment() const { return m_Alignment; }

    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

private:
    TextMeshGenerator() = default;
    void Generate(Font& font);
    static uint64_t KeyHash(const UTF16String& text, int fontID, float wrapWidth, float tabSize, float lineSpacing,
                            int fontSize, int fontStyle, bool richText, bool pixelCorrect, ColorRGBA32 color);
    friend class TextMeshIndex;

    struct DrawVertex
    {
        Vector3f position;
        ColorRGBA32 color;
        Vector2f uv;
    };
    static_assert(sizeof(DrawVertex) == 24, "position, colour, texture coordinate");

    float m_WrapWidth = 0.0f;
    int m_Anchor = 0;
    int m_Alignment = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_RichText = false;
    int m_FontID = 0;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    ColorRGBA32 m_Color;
    bool m_PixelCorrect = false;
    UTF16String m_Text;
    Rectf m_Rect;
    Mesh* m_Mesh = nullptr;
    std::vector<Vector2f> m_CursorPositions;
    int m_LastUsedFrame = 0;
    uint64_t m_KeyHash = 0;
    TextMeshGenerator* m_NextSameHash = nullptr;  // the next generator of the same key hash
    // What the immediate draw copies: the mesh's position, colour and texture coordinate and
    // every sub-mesh's indices.
    std::vector<DrawVertex> m_DrawVertices;
    std::vector<uint16_t> m_DrawIndices;
    float m_DrawBounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_DrawIndicesInRange = true;
};
