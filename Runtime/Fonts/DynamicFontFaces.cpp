// FreeType on the engine allocator, the faces of a font's embedded file and the rendering of
// one glyph at a pixel size and style into 8-bit coverage.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include "Runtime/Fonts/DynamicFontEngine.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "base/Logging.h"

namespace
{
// Null before a successful start and after clean-up; LoadDynamicFace does nothing while it is
// null.
FT_Library g_Library = nullptr;
// The allocator record that g_Library works through, so it has to outlive the library.
FT_Memory g_LibraryMemory = nullptr;
bool g_LibraryExists = false;
// Shared by all glyphs that need conversion; the next such glyph overwrites the pixels RenderGlyph
// handed out.
FT_Bitmap g_ConversionBitmap;
bool g_ConversionBitmapExists = false;
// Starts as the identity: 0x10000 is 1.0 in 16.16.
long g_LastTransform[4] = {0x10000, 0, 0, 0x10000};

void* FontFTAlloc(FT_Memory, long size)
{
    return AllocateWithLabel(static_cast<size_t>(size), 16, kFontMemoryLabel, 0, __FILE__, __LINE__);
}

void FontFTFree(FT_Memory, void* block)
{
    FreeWithLabel(block, kFontMemoryLabel);
}

void* FontFTRealloc(FT_Memory, long, long newSize, void* block)
{
    return ReallocateWithLabel(block, static_cast<size_t>(newSize), 16, kFontMemoryLabel, 0, __FILE__, __LINE__);
}

// Builds the library with FT_New_Library because that call accepts an allocator record. Returns 0
// on success; on failure the record is freed and g_Library stays null.
FT_Error StartFontLibrary()
{
    void* record = AllocateWithLabel(sizeof(FT_MemoryRec_), 16, kFontMemoryLabel, 0, __FILE__, __LINE__);
    if (record == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return 7;
    }
    FT_Memory memory = static_cast<FT_Memory>(record);
    memory->user = nullptr;
    memory->alloc = &FontFTAlloc;
    memory->free = &FontFTFree;
    memory->realloc = &FontFTRealloc;
    const FT_Error error = FT_New_Library(memory, &g_Library);
    if (error != 0)
    {
        FreeWithLabel(record, kFontMemoryLabel);
        g_Library = nullptr;
        return error;
    }
    g_LibraryMemory = memory;
    // FT_New_Library registers no modules; without this call there would be no font drivers or
    // rasterisers.
    FT_Add_Default_Modules(g_Library);
    return 0;
}

// Translates FreeType's flags into the engine's style bits, so that they can be compared with a
// requested style.
int FaceStyleBits(FT_Face face)
{
    int style = 0;
    if (face->style_flags & FT_STYLE_FLAG_BOLD)
        style |= kStyleFlagBold;
    if (face->style_flags & FT_STYLE_FLAG_ITALIC)
        style |= kStyleFlagItalic;
    return style;
}

// An installed hook has the last word: if it answers null, the built-in resource is not tried.
Font* FindBuiltinFont()
{
    Font* (*builtin)() = GetFontModuleHooks().builtinFont;
    return builtin != nullptr ? builtin() : FindBuiltinFontResource();
}
}

FT_Library GetDynamicFontLibrary()
{
    return g_Library;
}

void InitializeDynamicFontEngine()
{
    DynamicFontEngine::Initialize();
    if (StartFontLibrary() != 0)
        ErrorString("Could not initialize FreeType");
    g_LibraryExists = true;
}

void CleanupDynamicFontEngine()
{
    // Has to come before the library ends, because the bitmap's pixels belong to the library's
    // allocator.
    if (g_ConversionBitmapExists && g_Library != nullptr)
        FT_Bitmap_Done(g_Library, &g_ConversionBitmap);
    g_ConversionBitmapExists = false;
    if (g_LibraryExists && g_Library != nullptr)
    {
        // Ending the library frees every face it opened: the fonts close theirs first, so
        // none keeps a face that no longer exists.
        std::vector<Object*> fonts;
        FindAllObjectsOfClass(Font::kClassId, &fonts, false);
        for (Object* object : fonts)
            if (Font* font = dynamic_cast<Font*>(object))
                font->CloseFaces();
        FT_Done_Library(g_Library);
        // Freed only now, since FT_Done_Library still releases its blocks through this record.
        FreeWithLabel(g_LibraryMemory, kFontMemoryLabel);
    }
    g_Library = nullptr;
    g_LibraryMemory = nullptr;
    g_LibraryExists = false;
    FreeSystemFontMap();
    DynamicFontEngine::Cleanup();
}

// RenderGlyph uses the result twice: as load flags, and for the render mode held in bits 16 to 19.
// Mode 2 therefore both hints for and renders monochrome, while the others render grey.
unsigned GetLoadFlagsForRenderingMode(int mode)
{
    switch (mode)
    {
    case 0:
        return FT_LOAD_NO_HINTING;
    case 1:
        return FT_LOAD_DEFAULT;
    case 2:
        return FT_LOAD_TARGET_MONO;
    case 3:
        return FT_LOAD_NO_HINTING;
    default:
        ErrorString("Unknown font rendering mode.");
        return FT_LOAD_NO_HINTING;
    }
}

// Opens the embedded file and files its face under (family, style). FreeType reads m_FontData in
// place, so those bytes must neither move nor be freed while a face is open.
void Font::LoadDynamicFace()
{
    if (m_FontData.empty() || g_Library == nullptr)
        return;
    FT_Face face = nullptr;
    const FT_Byte* bytes = reinterpret_cast<const FT_Byte*>(m_FontData.data());
    const FT_Long length = static_cast<FT_Long>(m_FontData.size());
    if (FT_New_Memory_Face(g_Library, bytes, length, 0, &face) != 0)
    {
        ErrorString("Failed to load font from memory");
        return;
    }
    const std::string family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
    // The file's own family name goes first, so it comes ahead of the other names in a lookup by
    // name.
    if (m_FontNames.empty() || m_FontNames.front() != family)
        m_FontNames.insert(m_FontNames.begin(), family);
    const int style = FaceStyleBits(face);
    FT_Face& slot = m_FaceCache[FontFaceKey(family, style)];
    // The entry owns its face; one left from an earlier load is closed before it is replaced.
    if (slot != nullptr && slot != face)
        FT_Done_Face(slot);
    slot = face;
    // A file that is only bold gets a second entry under style 0, so a regular request finds it
    // too. It opens a separate face because the entries are closed one by one.
    if (style != 0)
    {
        FT_Face regular = nullptr;
        if (FT_New_Memory_Face(g_Library, bytes, length, 0, &regular) == 0)
        {
            FT_Face& regularSlot = m_FaceCache[FontFaceKey(family, 0)];
            if (regularSlot != nullptr)
                FT_Done_Face(regularSlot);
            regularSlot = regular;
        }
    }
}

// Still reports an earlier glyph's matrix if the last RenderGlyph found no face.
void DynamicFont::GetLastTransform(long matrix[4])
{
    memcpy(matrix, g_LastTransform, sizeof(g_LastTransform));
}

// Finds a face, sets transform and size, loads and rasterises the glyph, then converts it to 8-bit
// grey if needed. out is written only after the last step that can fail.
const uint8_t* DynamicFont::RenderGlyph(Font& font, int code, int size, int style, RenderedGlyph& out)
{
    if (size == 0)
        size = font.GetFontSize();
    FT_Face face = FindFaceForNames(font.GetFaceCache(), font.GetFontNames(), font.GetFallbackFonts(), style,
                                    static_cast<uint32_t>(code));
    if (face == nullptr)
    {
        Font* builtin = FindBuiltinFont();
        if (builtin == nullptr)
            return nullptr;
        // Searches the built-in font's faces and fallbacks, but still by the names of the
        // requested font.
        face = FindFaceForNames(builtin->GetFaceCache(), font.GetFontNames(), builtin->GetFallbackFonts(), style,
                                static_cast<uint32_t>(code));
        if (face == nullptr)
            return nullptr;
    }
    const int faceStyle = FaceStyleBits(face);
    FT_Matrix matrix;
    // Imitates a style the face lacks: 0x14000 widens by 1.25, and 0x4000 slants by 0.25, moving a
    // point 8 pixels above the baseline 2 to the right. A face that is already bold is not widened
    // again.
    matrix.xx = ((style & kStyleFlagBold) && !(faceStyle & kStyleFlagBold)) ? 0x14000 : 0x10000;
    matrix.xy = ((style & kStyleFlagItalic) && !(faceStyle & kStyleFlagItalic)) ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    g_LastTransform[0] = matrix.xx;
    g_LastTransform[1] = matrix.xy;
    g_LastTransform[2] = matrix.yx;
    g_LastTransform[3] = matrix.yy;
    // The transform stays with the cached face, so even the identity must be set, or a regular
    // glyph would inherit the last slant.
    FT_Set_Transform(face, &matrix, nullptr);
    // At 72 dpi a point is a pixel, and sizes are in 1/64 units: 16 becomes 1024, for 16 pixels
    // per em.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(static_cast<float>(size) * 64.0f), 72, 72) != 0)
        return nullptr;
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    // Index 0 is the face's missing-glyph shape; answering null avoids drawing it.
    if (glyphIndex == 0)
        return nullptr;
    const unsigned flags = GetLoadFlagsForRenderingMode(font.GetFontRenderingMode());
    if (FT_Load_Glyph(face, glyphIndex, static_cast<FT_Int32>(flags)) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    // A strike stored in the font as a bitmap is already rasterised and skips this step.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, static_cast<FT_Render_Mode>((flags >> 16) & 15)) != 0)
        return nullptr;

    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!g_ConversionBitmapExists)
        {
            FT_Bitmap_New(&g_ConversionBitmap);
            g_ConversionBitmapExists = true;
        }
        // Unpacks to one byte per pixel with rows padded to 4 bytes, but leaves the values as grey
        // levels, not yet 0 to 255.
        if (FT_Bitmap_Convert(GetDynamicFontLibrary(), bitmap, &g_ConversionBitmap, 4) != 0)
            return nullptr;
        if (g_ConversionBitmap.num_grays != 256 && g_ConversionBitmap.num_grays > 1)
        {
            // Only the pixels of each row: the converter leaves a row's padding as the buffer
            // held it, and a leftover byte times the scale would not fit a byte.
            const int top = g_ConversionBitmap.num_grays - 1;
            // Monochrome has 2 levels, so 1 becomes 255; with 16 levels the scale is 17 and 5
            // becomes 85.
            const float scale = 255.0f / static_cast<float>(top);
            // The pitch is negative when rows are stored bottom-up; its size alone is enough to
            // visit each row.
            const size_t pitch = static_cast<size_t>(std::abs(g_ConversionBitmap.pitch));
            for (unsigned row = 0; row < g_ConversionBitmap.rows; ++row)
            {
                uint8_t* pixels = g_ConversionBitmap.buffer + row * pitch;
                for (unsigned x = 0; x < g_ConversionBitmap.width; ++x)
                    pixels[x] = static_cast<uint8_t>(static_cast<float>(std::min<int>(pixels[x], top)) * scale);
            }
        }
        bitmap = &g_ConversionBitmap;
    }
    out.width = static_cast<int>(bitmap->width);
    out.rows = static_cast<int>(bitmap->rows);
    out.pitch = bitmap->pitch;
    // The top is measured from the ascent and the height is negative: bitmap_top 12, ascent 14 and
    // 10 rows give y = -2 and height -10.
    out.quad = Rectf(static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top) - font.GetAscent(),
                     static_cast<float>(bitmap->width), -static_cast<float>(bitmap->rows));
    // Rounds 1/64 pixels to whole ones: 600 is 9.375 and gives 9. FreeType's transform leaves
    // these metrics alone, so a widened glyph keeps the face's own advance.
    out.advance = std::floor(static_cast<float>(slot->metrics.horiAdvance) / 64.0f + 0.5f);
    // A space has no pixels and gives null, yet its quad and advance are filled in; null alone
    // does not mean the glyph is missing.
    out.bitmap = out.width * out.rows != 0 ? bitmap->buffer : nullptr;
    return out.bitmap;
}
