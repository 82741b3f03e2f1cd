#include "Runtime/TextLayout/TextMeshGenerator.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/TextLayout/TextGenerator.h"

namespace
{
// Position, colour and first texture coordinate.
constexpr uint32_t kTextMeshChannels = 13;
constexpr int kTextMeshHideFlags = 13;
constexpr int kTextMeshUnusedFrames = 6;

std::vector<TextMeshGenerator*>& TextMeshCache()
{
    static std::vector<TextMeshGenerator*> cache;
    return cache;
}

int (*g_TextMeshFrameCounter)() = nullptr;

int TextMeshFrameCount()
{
    if (g_TextMeshFrameCounter != nullptr)
        return g_TextMeshFrameCounter();
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

Font* TextMeshBuiltinFont()
{
    // Looked up once; the instance ID guards against a font unloaded since.
    static int32_t s_FontID = 0;
    if (s_FontID != 0)
    {
        if (Font* font = dynamic_cast<Font*>(FindObjectByInstanceId(s_FontID)))
            return font;
    }
    Font* font = GetFontModuleHooks().builtinFont != nullptr
                     ? GetFontModuleHooks().builtinFont()
                     : dynamic_cast<Font*>(GetBuiltinResourceTable().GetResource(Font::kClassId, "BuiltinFont.ttf"));
    s_FontID = font != nullptr ? font->GetInstanceID() : 0;
    return font;
}

float TextMeshRound(float v)
{
    return std::floor(v + 0.5f);
}
}

void TextMeshGenerator::SetFrameCounter(int (*counter)())
{
    g_TextMeshFrameCounter = counter;
}

size_t TextMeshGenerator::GetCacheSize()
{
    return TextMeshCache().size();
}

TextMeshGenerator* TextMeshGenerator::Get(const UTF16String& text, Font* font, int anchor, int alignment,
                                          bool richText, bool pixelCorrect, ColorRGBA32 color, int fontSize,
                                          float wrapWidth, float tabSize, float lineSpacing, int fontStyle)
{
    if (font == nullptr)
        font = TextMeshBuiltinFont();
    if (font == nullptr)
        return nullptr;
    const bool dynamic = font->IsDynamic();
    const int keySize = dynamic ? fontSize : 0;
    const int keyStyle = dynamic ? fontStyle : 0;
    if (alignment == kTextAlignmentFromAnchor)
        alignment = anchor == kTextAnchorAny ? 0 : anchor % 3;
    const int fontID = font->GetInstanceID();

    for (TextMeshGenerator* g : TextMeshCache())
    {
        if (g->m_FontID != fontID || (anchor != kTextAnchorAny && (g->m_Anchor != anchor || g->m_Alignment != alignment)))
            continue;
        if (g->m_WrapWidth != wrapWidth || g->m_TabSize != tabSize || g->m_LineSpacing != lineSpacing ||
            g->m_FontSize != keySize || g->m_FontStyle != keyStyle || g->m_RichText != richText ||
            g->m_PixelCorrect != pixelCorrect || !(g->m_Color == color) || g->m_Text != text)
            continue;
        g->m_LastUsedFrame = TextMeshFrameCount();
        return g;
    }

    if (!dynamic && (fontSize != 0 || fontStyle != 0))
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    TextMeshGenerator* g = new TextMeshGenerator();
    g->m_WrapWidth = wrapWidth;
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
    g->Generate(*font);
    TextMeshCache().push_back(g);
    return g;
}

void TextMeshGenerator::Generate(Font& font)
{
    std::vector<UIVertex> vertices;
    const int tabs = std::isfinite(m_TabSize) && std::fabs(m_TabSize) < 1e6f ? static_cast<int>(m_TabSize) : 0;
    TextGenerator layout(m_Text, font, m_Color, m_FontSize, Vector2f(m_WrapWidth, FLT_MAX), m_RichText, m_FontStyle,
                         1.0f, m_LineSpacing, 1.0f, m_Alignment, tabs, m_PixelCorrect, false, vertices);
    layout.Prepare();
    layout.GetIndicesMutable(0).reserve(static_cast<size_t>(layout.GetCharacterCount()) * 6 + 6);
    layout.Layout();
    m_Rect = layout.GetTextRect();

    if (m_Mesh != nullptr)
    {
        m_Mesh->Clear(true);
    }
    else
    {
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
    m_DrawIndices.clear();
    for (int m = 0; m < layout.GetMaterialCount(); ++m)
        m_DrawIndices.insert(m_DrawIndices.end(), layout.GetIndices(m).begin(), layout.GetIndices(m).end());

    if (m_Mesh != nullptr)
    {
        m_Mesh->SetVertices(positions.data(), positions.size());
        m_Mesh->SetColors32(colors.data(), colors.size());
        m_Mesh->SetUV(0, uvs.data(), uvs.size());
        m_Mesh->SetSubMeshCount(layout.GetMaterialCount(), false);
        for (int m = 0; m < layout.GetMaterialCount(); ++m)
        {
            const std::vector<uint16_t>& indices = layout.GetIndices(m);
            if (!indices.empty())
                m_Mesh->SetSubMeshIndices(indices.data(), static_cast<uint32_t>(indices.size()), m,
                                          kPrimitiveTriangles, kIndices16Bit);
        }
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
    if (row == 1)
        y = (rect.y + (rect.y + rect.height) - m_Rect.height) / 2.0f;
    else if (row == 2)
        y = rect.y + rect.height - m_Rect.height;
    if (m_PixelCorrect)
        return Vector2f(TextMeshRound(x), TextMeshRound(y));
    return Vector2f(x, y);
}

Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rect, int index) const
{
    if (index < 0)
        index = 0;
    if (index > static_cast<int>(m_Text.length))
        index = static_cast<int>(m_Text.length);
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
    m_LastUsedFrame = TextMeshFrameCount();
    if (m_DrawVertices.empty() || m_DrawIndices.empty() || !IsGfxDeviceCreated())
        return;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kTextMeshChannels, static_cast<uint32_t>(m_DrawVertices.size()),
                      static_cast<uint32_t>(m_DrawIndices.size()), kPrimitiveTriangles, &vertices, &indices) ||
        vertices == nullptr || indices == nullptr)
        return;
    std::memcpy(vertices, m_DrawVertices.data(), m_DrawVertices.size() * sizeof(DrawVertex));
    std::memcpy(indices, m_DrawIndices.data(), m_DrawIndices.size() * sizeof(uint16_t));
    vbo.ReleaseChunk(static_cast<uint32_t>(m_DrawVertices.size()), static_cast<uint32_t>(m_DrawIndices.size()));
    vbo.DrawChunk(bindings);
}

void TextMeshGenerator::GarbageCollect()
{
    std::vector<TextMeshGenerator*>& cache = TextMeshCache();
    const int frame = TextMeshFrameCount();
    for (size_t k = cache.size(); k-- > 0;)
    {
        if (cache[k]->m_LastUsedFrame <= frame - kTextMeshUnusedFrames)
        {
            delete cache[k];
            cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
}

void TextMeshGenerator::Flush()
{
    std::vector<TextMeshGenerator*> doomed;
    doomed.swap(TextMeshCache());
    for (TextMeshGenerator* g : doomed)
        delete g;
}
