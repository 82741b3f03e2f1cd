/*
 * Resolves a character code, size and style to a glyph entry, and prepares a font after loading.
 * Entries live in m_CharacterRects; lookups read copies held either in a 256-slot table, for the
 * default size and style, or in a sorted vector for the rest. Loading converts old metrics first,
 * then builds those copies, then opens the face and clears the texture of a dynamic font. Any
 * change to the stored entries must be followed by a rebuild or insert, or lookups keep returning
 * the old copies.
 */
#include "Runtime/Fonts/Font.h"

#include <algorithm>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Fonts/DynamicFontEngine.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(Font)

namespace
{
// Orders by index, then size, then style. Lookup and insertion both run lower_bound with it, so
// the sorted vector must not be ordered in any other way.
bool CharacterInfoLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    return a.style < b.style;
}

void RegisterFontClassRecord()
{
    EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(Font::kClassId, NamedObject::kClassId, "Font", sizeof(Font), &ProduceObjectOf<Font>, false);
}
}

Font* FindBuiltinFontResource()
{
    return dynamic_cast<Font*>(GetBuiltinResourceTable().GetResource(Font::kClassId, "BuiltinFont.ttf"));
}

FontModuleHooks& GetFontModuleHooks()
{
    static FontModuleHooks hooks;
    return hooks;
}

void RegisterFontClass()
{
    // Makes repeated calls harmless: the class and its start-up and clean-up functions are added
    // once.
    if (HasClassRegistration(Font::kClassId))
        return;
    AddClassRegistration(Font::kClassId, &RegisterFontClassRecord, &InitializeDynamicFontEngine, nullptr,
                         &CleanupDynamicFontEngine);
}

Font::Font(MemoryLabel label, int mode)
    : NamedObject(label, mode), m_CharacterRects(STLAllocator<CharacterInfo>(kFontMemoryLabel)),
      m_FontData(STLAllocator<char>(kFontMemoryLabel)), m_FontNames(STLAllocator<std::string>(kFontMemoryLabel)),
      m_FallbackFonts(STLAllocator<PPtr<Font>>(kFontMemoryLabel)), m_AsciiCharacterTable(256),
      m_FreeCorners(FontCornerLess(), STLAllocator<FontCorner>(kFontMemoryLabel)),
      m_UsedRects(STLAllocator<FontRectInt>(kFontMemoryLabel))
{
    // The cursor has to point into the set before the first search, so the set starts with the
    // corner (0, 0).
    m_FreeCorners.insert(FontCorner{});
    m_CornerCursor = m_FreeCorners.begin();
}

Font::~Font()
{
    CloseFaces();
}

void Font::CloseFaces()
{
    // The cache may hold null for a face, and such entries are skipped. Clearing the map
    // afterwards keeps a later call, such as the destructor's after a reload, from closing a face
    // twice.
    for (auto& entry : m_FaceCache)
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
    m_FaceCache.clear();
}

void Font::SetDefaultValues()
{
    NamedObject::SetDefaultValues();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

Texture* Font::GetTexture() const
{
    return m_Texture.Get();
}

// Stored entries use size 0 for the font's own size, so with m_FontSize 16 a request for 16 is
// looked up as 0. The result points into a table and is invalidated by the next rebuild or insert.
CharacterInfo* Font::FindCharacterMutable(int code, int size, int style, bool requirePresentSlot)
{
    const int index = CharacterToIndex(code);
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        ErrorString("Font size and style overrides are only supported for dynamic fonts.");
        size = 0;
        style = 0;
    }
    // A negative index wraps to a large key and so bypasses the table: code 10 with a start offset
    // of 32 gives -22, which becomes 4294967274.
    const uint32_t key = static_cast<uint32_t>(index);
    if (key < 256 && size == 0 && style == 0)
    {
        // Width 0 marks an empty slot. Callers that only measure or draw accept it and get width
        // 0; a presence test falls through to the sorted search.
        CharacterInfo& slot = m_AsciiCharacterTable[key];
        if (!requirePresentSlot || slot.width != 0.0f)
            return &slot;
    }
    CharacterInfo probe;
    probe.index = key;
    probe.size = size;
    probe.style = style;
    auto found = std::lower_bound(m_SortedCharacterInfos.begin(), m_SortedCharacterInfos.end(), probe,
                                  &CharacterInfoLess);
    if (found != m_SortedCharacterInfos.end() && found->index == key && found->size == size && found->style == style)
        return &*found;
    return nullptr;
}

bool Font::HasCharacter(int code, int size, int style)
{
    // A dynamic font renders glyphs on demand, so the answer does not depend on what the texture
    // holds now.
    if (IsDynamic())
        return IsPrintableCode(code);
    return HasCharacterInTexture(code, size, style);
}

bool Font::HasCharacterInTexture(int code, int size, int style)
{
    CharacterInfo* info = FindCharacterMutable(code, size, style, true);
    if (info == nullptr)
        return false;
    // The entry found is a copy, so the stored one is stamped through rectIndex as well.
    // CollectCharactersInUse reads the stored stamps, and without them a repack would drop
    // characters still in use.
    info->lastUsedFrame = CurrentFontFrame();
    if (info->rectIndex >= 0 && static_cast<size_t>(info->rectIndex) < m_CharacterRects.size())
        m_CharacterRects[info->rectIndex].lastUsedFrame = CurrentFontFrame();
    return true;
}

void Font::GetCharacterRenderInfo(int code, int size, int style, Rectf& vert, Rectf& uv, bool& flipped)
{
    const CharacterInfo* info = FindCharacterMutable(code, size, style, false);
    if (info == nullptr)
    {
        vert = Rectf();
        uv = Rectf();
        flipped = false;
        return;
    }
    vert = info->vert;
    uv = info->uv;
    flipped = info->flipped;
}

float Font::GetCharacterWidth(int code, int size, int style)
{
    const CharacterInfo* info = FindCharacterMutable(code, size, style, false);
    return info != nullptr ? info->width * m_Kerning : 0.0f;
}

float Font::GetLineSpacing(int size) const
{
    // Scales in proportion to size: spacing 20 at font size 16 gives 40 for size 32. Size 0 means
    // the font's own size and returns the stored value.
    if (size != 0 && m_FontSize != 0)
        return m_LineSpacing * static_cast<float>(size) / static_cast<float>(m_FontSize);
    return m_LineSpacing;
}

float Font::GetFontSizeForLineSpacing(float spacing) const
{
    return static_cast<float>(m_FontSize) * spacing / m_LineSpacing;
}

void Font::AddCharacterInfo(const Rectf& uv, const Rectf& vert, int code, bool flipped, int size, int style,
                            float advance)
{
    CharacterInfo info;
    info.index = static_cast<uint32_t>(code - m_AsciiStartOffset);
    info.uv = uv;
    info.vert = vert;
    info.width = advance;
    // Must match the normalisation in FindCharacterMutable, or the new entry would not be found
    // again.
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedFrame = CurrentFontFrame();
    info.flipped = flipped;
    // Taken before the push, so it equals the position the entry is about to get.
    info.rectIndex = static_cast<int32_t>(m_CharacterRects.size());
    m_CharacterRects.push_back(info);
    InsertCharacterInfo(info);
}

void Font::InsertCharacterInfo(const CharacterInfo& info)
{
    if (info.index < 256 && info.size == 0 && info.style == 0)
    {
        // A later entry replaces an earlier one here, while in the sorted vector the first of two
        // equal keys is kept.
        m_AsciiCharacterTable[info.index] = info;
        return;
    }
    auto at = std::lower_bound(m_SortedCharacterInfos.begin(), m_SortedCharacterInfos.end(), info, &CharacterInfoLess);
    if (at != m_SortedCharacterInfos.end() && at->index == info.index && at->size == info.size &&
        at->style == info.style)
        return;
    m_SortedCharacterInfos.insert(at, info);
}

void Font::RebuildCharacterLookup()
{
    m_AsciiCharacterTable.assign(256, CharacterInfo());
    m_SortedCharacterInfos.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        // An entry whose index still has the default value takes its position in the table as its
        // index.
        if (info.index == 0xFFFFFFFFu)
            info.index = static_cast<uint32_t>(i);
        info.rectIndex = static_cast<int32_t>(i);
        InsertCharacterInfo(info);
    }
}

void Font::ApplyLegacyConversion()
{
    Texture* texture = m_Texture.Get();
    if (texture == nullptr)
    {
        if (Material* material = m_DefaultMaterial.Get())
        {
            const auto& envs = material->GetSavedProperties().texEnvs;
            auto env = envs.find(FastPropertyName("_MainTex").index);
            if (env != envs.end())
                texture = PPtr<Texture>(env->second.textureID).Get();
        }
    }
    // A texture without texels would divide by zero: it counts as no texture.
    const int dataWidth = texture != nullptr ? texture->GetDataWidth() : 0;
    // The caller ensures a negative m_PixelScale, so s is positive and a second load does not
    // convert again. For example, -25.6 with a 256 texel wide texture gives 0.1; the quad becomes
    // 10 by -10 and a width of 0.5 becomes 5.
    const float s = dataWidth > 0 ? -m_PixelScale / static_cast<float>(dataWidth) : 1.0f;
    m_PixelScale = s;
    for (CharacterInfo& info : m_CharacterRects)
    {
        info.vert = Rectf(0.0f, 0.0f, 1.0f / s, -1.0f / s);
        info.width /= s;
    }
    m_LineSpacing /= s;
}

void Font::OnAfterLoad(int mode)
{
    NamedObject::OnAfterLoad(mode);
    // Runs before the rebuild because the lookup tables copy the entries this changes.
    if (m_PixelScale < 0.0f)
        ApplyLegacyConversion();
    RebuildCharacterLookup();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            ErrorString("Font does not contain font names!");
            m_FontNames.push_back("Arial");
        }
        if (m_FaceCache.empty())
            LoadDynamicFace();
        // Empties the character table and the packing, so glyphs are rendered again as text
        // requests them.
        ResetTexture();
    }
    if (mode & 1)
    {
        if (IsDynamic())
            InvokeTextureRebuilt();
    }
    else
    {
        RebuildAllTextMeshes();
    }
}
