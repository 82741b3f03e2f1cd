#pragma once
// Font: the asset that turns character codes into quads on a font texture. A static font
// stores its character table and texture; a dynamic font (convert case -2) carries a
// TrueType/OpenType file and renders the characters that text asks for into its own Alpha8
// texture, packed in square cells that grow with demand.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Maths/Rect.h"
#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Material;
class Texture;
class Texture2D;
struct FT_FaceRec_;
typedef struct FT_FaceRec_* FT_Face;

// Style bits: bit 0 bold, bit 1 italic.
enum FontStyle
{
    kStyleDefault = 0,
    kStyleFlagBold = 1,
    kStyleFlagItalic = 2,
    kStyleBoldAndItalic = 3,
};

struct CharacterInfo
{
    uint32_t index = 0xFFFFFFFFu;
    Rectf uv;
    Rectf vert;
    float width = 0.0f;
    int32_t size = 0;
    int32_t style = 0;
    int32_t lastUsedFrame = 0;
    bool flipped = false;
    // Position of the entry in the font's stored table, so a lookup copy can stamp it.
    int32_t rectIndex = -1;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
    }
};

// A stored entry takes 44 bytes: a count read from a file is checked against that.
template <>
struct SerializeTraits<CharacterInfo>
{
    static const char* GetTypeString() { return "CharacterInfo"; }
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = 44;
    template <class TransferFunction>
    static void Transfer(CharacterInfo& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// One markup change of a rich text, produced by text layout.
struct TextFormatChange
{
    int32_t position = 0;
    int32_t skip = 0;
    int32_t reserved = 0;
    uint32_t color = 0xFFFFFFFFu;
    int32_t size = 0;
    int32_t material = 0;
    // Texture rectangle of an inline image.
    float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
    int32_t flags = 0;
};

enum TextFormatFlags
{
    kFormatBold = 1 << 0,
    kFormatItalic = 1 << 1,
    kFormatColor = 1 << 2,
    kFormatSize = 1 << 3,
    kFormatMaterial = 1 << 4,
    kFormatImage = 1 << 5,
    kFormatPop = 1 << 15,
};

struct TextFormatState
{
    int32_t style = 0;
    uint32_t color = 0xFFFFFFFFu;
    int32_t size = 0;
    int32_t material = 0;
    int32_t layoutInt0 = 0;
    int32_t layoutInt1 = 0;
    float layoutFloat0 = 1.0f;
    float layoutFloat1 = 1.0f;
};

class TextFormatStack
{
public:
    void Init(int32_t color, int32_t size, int32_t style);
    void Apply(const TextFormatChange& change);
    const TextFormatState& Top() const { return m_States.back(); }
    size_t Depth() const { return m_States.size(); }

private:
    std::vector<TextFormatState> m_States;
};

// Cache of opened FreeType faces of one font: (family name, style) to face, possibly null.
typedef std::map<std::pair<std::string, int>, FT_Face> FontFaceCache;

// Texel position in the current packing cell.
struct FontCorner
{
    int x = 0;
    int y = 0;
};
struct FontCornerLess
{
    bool operator()(const FontCorner& a, const FontCorner& b) const
    {
        const int sa = a.x + a.y, sb = b.x + b.y;
        return sa != sb ? sa < sb : a.x < b.x;
    }
};
// The font's own tables are charged to label 26 "Font".
enum { kFontMemoryLabel = 26 };
template <class T>
using FontArray = std::vector<T, STLAllocator<T>>;
typedef std::set<FontCorner, FontCornerLess, STLAllocator<FontCorner>> FontCornerSet;

struct FontRectInt
{
    int x = 0, y = 0, width = 0, height = 0;
};

// A glyph bitmap in the form the texture stores it: a glyph wider than tall rotated (and
// flipped), padded rows made tight, any other bitmap as it is. Work copies go to the buffer,
// which is temporary memory of the calling thread.
typedef std::vector<uint8_t, STLAllocator<uint8_t>> GlyphWorkBuffer;
GlyphWorkBuffer MakeGlyphWorkBuffer();
struct StoredGlyph
{
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool flipped = false;
};
StoredGlyph PrepareStoredGlyph(const uint8_t* bitmap, int width, int rows, int pitch, GlyphWorkBuffer& buffer);

// Nesting of texture-rebuilt notifications.
extern int32_t gFontRebuildDepth;

// Characters are stamped with the player loop's global frame counter when used: those of the
// current frame are the ones a full texture keeps when it is repacked.
inline int32_t CurrentFontFrame()
{
    return static_cast<int32_t>(GetGlobalFrameCount());
}

class Font : public NamedObject
{
public:
    static constexpr int kClassId = 128;
    static const char* GetClassStringStatic() { return "Font"; }
    Font(MemoryLabel label, int mode);
    ~Font() override;

    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Lookups.
    bool IsDynamic() const { return m_ConvertCase == -2; }
    int CharacterToIndex(int code) const
    {
        if (m_ConvertCase == 2 && code >= 'A' && code <= 'Z')
            code += 'a' - 'A';
        else if (m_ConvertCase == 1 && code >= 'a' && code <= 'z')
            code -= 'a' - 'A';
        return code - m_AsciiStartOffset;
    }
    static bool IsPrintableCode(int code) { return code >= 32; }
    bool HasCharacter(int code, int size = 0, int style = 0);
    bool HasCharacterInTexture(int code, int size, int style);
    void GetCharacterRenderInfo(int code, int size, int style, Rectf& vert, Rectf& uv, bool& flipped);
    float GetCharacterWidth(int code, int size = 0, int style = 0);
    float GetLineSpacing(int size = 0) const;
    float GetFontSizeForLineSpacing(float spacing) const;
    void AddCharacterInfo(const Rectf& uv, const Rectf& vert, int code, bool flipped, int size, int style,
                          float advance);
    void InsertCharacterInfo(const CharacterInfo& info);
    void RebuildCharacterLookup();

    // The dynamic texture.
    bool RequestCharactersInTexture(const uint16_t* characters, int count, int size = 0, int style = 0,
                                    const TextFormatChange* changes = nullptr, int changeCount = 0);
    bool RequestCharactersInTexture(const std::u16string& text, int size = 0, int style = 0)
    {
        return RequestCharactersInTexture(reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), size,
                                          style);
    }
    bool AddCharacterToTexture(int code, int size, int style);
    bool ResetTexture();
    void GrowTexture(int largestSize);
    void ResetPacking();
    bool IsRectFree(int x, int y, int width, int height) const;
    // Replaces the array by the request plus the characters used this frame, with per-character
    // size and style lists (size -1 for the request's own characters).
    void CollectCharactersInUse(std::vector<uint16_t>& characters, std::vector<int>& sizes,
                                std::vector<int>& styles) const;
    static void RebuildAllTextMeshes();
    void InvokeTextureRebuilt();

    // Faces.
    void LoadDynamicFace();
    // Closes every cached face (before the library that opened them ends).
    void CloseFaces();
    FontFaceCache& GetFaceCache() { return m_FaceCache; }

    // Accessors.
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    unsigned GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(unsigned style) { m_DefaultStyle = style; }
    int GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int spacing) { m_CharacterSpacing = spacing; }
    int GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int padding) { m_CharacterPadding = padding; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int mode) { m_ConvertCase = mode; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    float GetKerning() const { return m_Kerning; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    float GetLineSpacingField() const { return m_LineSpacing; }
    void SetLineSpacingField(float spacing) { m_LineSpacing = spacing; }
    float GetPixelScale() const { return m_PixelScale; }
    void SetPixelScale(float scale) { m_PixelScale = scale; }
    int GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int mode) { m_FontRenderingMode = mode; }
    PPtr<Material>& GetDefaultMaterialPPtr() { return m_DefaultMaterial; }
    PPtr<Texture>& GetTexturePPtr() { return m_Texture; }
    Texture* GetTexture() const;
    FontArray<std::string>& GetFontNames() { return m_FontNames; }
    FontArray<PPtr<Font>>& GetFallbackFonts() { return m_FallbackFonts; }
    FontArray<char>& GetFontData() { return m_FontData; }
    FontArray<CharacterInfo>& GetCharacterRects() { return m_CharacterRects; }
    const std::vector<CharacterInfo>& GetSortedCharacterInfos() const { return m_SortedCharacterInfos; }
    const CharacterInfo& GetAsciiSlot(int index) const { return m_AsciiCharacterTable[index]; }
    VectorMap<std::pair<uint16_t, uint16_t>, float>& GetKerningValues() { return m_KerningValues; }

    int GetTextureWidth() const { return m_TextureWidth; }
    int GetTextureHeight() const { return m_TextureHeight; }
    void SetTextureSize(int width, int height)
    {
        m_TextureWidth = width;
        m_TextureHeight = height;
    }
    int GetCellSize() const { return m_CellSize; }
    int GetCellIndex() const { return m_CellIndex; }
    const FontCornerSet& GetFreeCorners() const { return m_FreeCorners; }
    const FontArray<FontRectInt>& GetUsedRects() const { return m_UsedRects; }

private:
    // The entry for an index after size and style normalisation, or null.
    const CharacterInfo* FindCharacter(int code, int& size, int& style, bool requirePresentSlot);
    CharacterInfo* FindCharacterMutable(int code, int size, int style, bool requirePresentSlot);
    // Whether every printable character is in the texture at one size and style, stamping each
    // as used this frame; stops at the first missing one.
    bool AllCharactersPresent(const uint16_t* characters, int count, int size, int style);
    bool FindCorner(int boxWidth, int boxHeight, FontCornerSet::iterator& found);
    void ApplyLegacyConversion();

    int32_t m_AsciiStartOffset = 0;
    float m_Kerning = 1.0f;
    float m_LineSpacing = 0.1f;
    int32_t m_CharacterSpacing = 1;
    int32_t m_CharacterPadding = 0;
    int32_t m_ConvertCase = 0;
    PPtr<Material> m_DefaultMaterial;
    FontArray<CharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    VectorMap<std::pair<uint16_t, uint16_t>, float> m_KerningValues;
    float m_PixelScale = 0.1f;
    FontArray<char> m_FontData;
    int32_t m_FontSize = 0;
    float m_Ascent = 0.0f;
    uint32_t m_DefaultStyle = 0;
    FontArray<std::string> m_FontNames;
    FontArray<PPtr<Font>> m_FallbackFonts;
    int32_t m_FontRenderingMode = 0;

    std::vector<CharacterInfo> m_AsciiCharacterTable;
    std::vector<CharacterInfo> m_SortedCharacterInfos;
    int m_TextureWidth = 256;
    int m_TextureHeight = 256;
    int m_CellSize = 1;
    int m_CellIndex = 0;
    FontCornerSet m_FreeCorners;
    FontCornerSet::iterator m_CornerCursor;
    FontArray<FontRectInt> m_UsedRects;
    FontFaceCache m_FaceCache;
};

template <class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    if constexpr (TransferFunction::kIsWriting)
    {
        // A dynamic font's table is made at run time: an empty array is stored.
        if (IsDynamic())
        {
            std::vector<CharacterInfo> none;
            transfer.Transfer(none, "m_CharacterRects");
        }
        else
        {
            transfer.Transfer(m_CharacterRects, "m_CharacterRects");
        }
    }
    else
    {
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    }
    transfer.Transfer(m_Texture, "m_Texture", 1);
    transfer.Transfer(m_KerningValues, "m_KerningValues", 1);
    transfer.Transfer(m_PixelScale, "m_PixelScale", 1);
    transfer.Align();
    // Faces opened from memory read the font data in place: they go before it is replaced.
    if constexpr (TransferFunction::kIsReading)
        CloseFaces();
    transfer.Transfer(m_FontData, "m_FontData", 1);
    transfer.Align();
    float fontSize = static_cast<float>(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", 1);
    if constexpr (TransferFunction::kIsReading)
    {
        // Truncated toward zero; values an int cannot hold become 0.
        m_FontSize = (fontSize > -2147483648.0f && fontSize < 2147483648.0f) ? static_cast<int32_t>(fontSize) : 0;
    }
    transfer.Transfer(m_Ascent, "m_Ascent", 1);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", 1);
    transfer.Transfer(m_FontNames, "m_FontNames", 1);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", 1);
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
    if constexpr (TransferFunction::kIsReading)
    {
        if (IsDynamic())
            m_CharacterRects.clear();
    }
}

// Registers Font (and NamedObject when needed) with the engine's start-up and shut-down
// hooks of the font engine; call before RegisterAllClasses.
void RegisterFontClass();

// Reaching what loads above the font code: the text-mesh rebuild of every TextMesh (installed
// by its module; an empty slot is skipped).
// "BuiltinFont.ttf" of the built-in resources, or null.
Font* FindBuiltinFontResource();

struct FontModuleHooks
{
    void (*applyTextMesh)(Object* textMesh) = nullptr;
    // The built-in font: a test seam over the built-in resources' (null asks them too).
    Font* (*builtinFont)() = &FindBuiltinFontResource;
};
FontModuleHooks& GetFontModuleHooks();
