// The dynamic font texture: glyphs packed into square cells of one Alpha8 texture, repacked
// with the characters in use when full, then grown side by side up to the device's limit.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Fonts/DynamicFontEngine.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Textures/TextureFormat.h"
#include "base/Logging.h"

// Above zero while a request is rebuilding text meshes. Those meshes may request characters
// themselves, and the depth lets the outermost request alone send the notification.
int32_t gFontRebuildDepth = 0;

namespace
{
// Upper bound in texels for either side; ResetTexture lowers it to the device's own maximum.
const int kFontTextureLimit = 4096;

// Smallest power of two not below value (0 for 0 and below), at most 2^30.
int FontPowerOfTwoAtLeast(int64_t value)
{
    if (value <= 0)
        return 0;
    int p = 1;
    // The second condition stops the doubling at 2^30, where another shift would overflow an int.
    // A value of 100 gives 128.
    while (p < value && p < (1 << 30))
        p <<= 1;
    return p;
}

int FontTextureColorSpace(const Texture2D& texture)
{
    return GetActiveColorSpace() == 1 ? texture.GetStoredColorSpace() : 0;
}

void UploadFontTexels(Texture2D& texture, const uint8_t* bytes, int x, int y, int width, int height)
{
    // Without a device the upload is skipped, while packing and character entries proceed as
    // usual. Alpha8 has one byte per texel, so width * height is also the byte count.
    if (!IsGfxDeviceCreated() || width <= 0 || height <= 0)
        return;
    GetGfxDevice().UploadTextureSubData2D(texture.GetTextureID(), bytes, width * height, 0, x, y, width, height,
                                          kTexFormatAlpha8, FontTextureColorSpace(texture));
}
}

void TextFormatStack::Init(int32_t color, int32_t size, int32_t style)
{
    // Leaves exactly one base state, which Top and Apply rely on. A color of -1 becomes
    // 0xFFFFFFFF.
    m_States.clear();
    TextFormatState state;
    state.color = static_cast<uint32_t>(color);
    state.size = size;
    state.style = style;
    m_States.push_back(state);
}

void TextFormatStack::Apply(const TextFormatChange& change)
{
    if (change.flags & kFormatPop)
    {
        // The base state is never popped, so surplus closing tags leave the initial format in
        // force.
        if (m_States.size() > 1)
            m_States.pop_back();
        return;
    }
    // Starts from a copy of the current state, so attributes the change does not name are
    // inherited. One state is pushed per change, even if nothing differs, so that each pop undoes
    // one change.
    TextFormatState state = m_States.back();
    if (change.flags & kFormatBold)
        state.style |= 1;
    if (change.flags & kFormatItalic)
        state.style |= 2;
    if (change.flags & kFormatColor)
        state.color = change.color;
    if (change.flags & kFormatSize)
        state.size = change.size;
    if (change.flags & kFormatMaterial)
        state.material = change.material;
    m_States.push_back(state);
}

void Font::ResetPacking()
{
    // Clearing the set invalidates the cursor, which is why it is set again from the insert.
    // m_CellIndex is left to the callers, who pair this with moving to another cell or back to the
    // first.
    m_FreeCorners.clear();
    m_UsedRects.clear();
    m_CornerCursor = m_FreeCorners.insert(FontCorner{}).first;
}

// Coordinates are relative to the current cell, and m_UsedRects covers that cell alone. The
// comparisons are strict, so touching boxes do not collide: a box 10 wide at x 0 leaves x 10 free.
bool Font::IsRectFree(int x, int y, int width, int height) const
{
    if (x < 0 || y < 0 || x + width > m_CellSize || y + height > m_CellSize)
        return false;
    for (const FontRectInt& r : m_UsedRects)
        if (r.x + r.width > x && r.y + r.height > y && r.x < x + width && r.y < y + height)
            return false;
    return true;
}

void Font::GrowTexture(int largestSize)
{
    // Doubles the shorter side, or the height when both are equal: 256x256 becomes 256x512, then
    // 512x512. The caller must run ResetTexture next, because existing positions and texture
    // coordinates belong to the old size.
    if (m_TextureWidth < m_TextureHeight)
        m_TextureWidth *= 2;
    else
        m_TextureHeight *= 2;
    // Gives the largest requested glyph room in a cell: size 40 asks for 160 and gets 256, unless
    // the texture is narrower. The cell does not shrink below its former size, since the width
    // never decreases here.
    m_CellSize = std::min(m_TextureWidth, std::max(m_CellSize, FontPowerOfTwoAtLeast(4 * static_cast<int64_t>(largestSize))));
}

bool Font::ResetTexture()
{
    if (!IsDynamic())
        return true;
    // All placed characters are forgotten here, even if a later step fails. Whoever wants to keep
    // some must collect them beforehand.
    m_CharacterRects.clear();
    RebuildCharacterLookup();

    int limit = kFontTextureLimit;
    if (IsGfxDeviceCreated() && GetDeviceCapabilities().maxTextureSize > 0)
        limit = std::min(limit, GetDeviceCapabilities().maxTextureSize);
    if (m_TextureWidth > limit || m_TextureHeight > limit)
    {
        ErrorString("Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
                    "single texture. Try using less text or a smaller font size.");
        // Brings the size back within the limit, so that a later request can start again from a
        // texture the device accepts.
        m_TextureWidth = limit;
        m_TextureHeight = limit;
        return false;
    }
    Texture2D* texture = dynamic_cast<Texture2D*>(m_Texture.Get());
    if (texture == nullptr)
        return false;
    texture->SetDataReleased(true);
    // An uploaded texture of the right size is reused; otherwise it is initialised anew as Alpha8
    // without mip maps.
    if (!(texture->GetDataWidth() == m_TextureWidth && texture->GetDataHeight() == m_TextureHeight &&
          texture->IsUploaded()))
    {
        if (!texture->InitTexture(m_TextureWidth, m_TextureHeight, kTexFormatAlpha8, 0, 1, 0))
            return false;
        texture->RebuildMipMapsAndUpload();
    }
    // Wipes old glyphs, whose remains would otherwise show in the padding and gaps around newly
    // placed ones.
    const std::vector<uint8_t> zero(static_cast<size_t>(m_TextureWidth) * m_TextureHeight, 0);
    UploadFontTexels(*texture, zero.data(), 0, 0, m_TextureWidth, m_TextureHeight);
    ResetPacking();
    m_CellIndex = 0;
    // Font size 16 asks for cells of 128, so a 256x256 texture holds four. Taking the maximum
    // keeps a larger cell chosen by GrowTexture.
    m_CellSize = std::min(m_TextureWidth, std::max(m_CellSize, FontPowerOfTwoAtLeast(8 * static_cast<int64_t>(m_FontSize))));
    return true;
}

// Searches from the cursor to the end, then once more from the start, then moves to the next cell.
// The caller has checked that the box is no larger than a cell, so an empty cell accepts it at (0,
// 0). False means that the last cell is used up too.
bool Font::FindCorner(int boxWidth, int boxHeight, FontCornerSet::iterator& found)
{
    for (;;)
    {
        for (auto it = m_CornerCursor; it != m_FreeCorners.end(); ++it)
        {
            if (IsRectFree(it->x, it->y, boxWidth, boxHeight))
            {
                found = it;
                return true;
            }
        }
        // Corners before the cursor were not tried in this pass, so the scan restarts from the
        // first. With the cursor already there, the whole set has been tried and the cell counts
        // as full.
        if (m_CornerCursor != m_FreeCorners.begin())
        {
            m_CornerCursor = m_FreeCorners.begin();
            continue;
        }
        const int cellsPerRow = m_CellSize > 0 ? m_TextureWidth / m_CellSize : 0;
        const int cellRows = m_CellSize > 0 ? m_TextureHeight / m_CellSize : 0;
        // A 256x512 texture with cells of 128 has 2 * 4 = 8 cells, so index 7 is the last.
        if (m_CellIndex + 1 >= cellsPerRow * cellRows)
            return false;
        ++m_CellIndex;
        // The finished cell's boxes are dropped from the bookkeeping, but its glyphs stay in the
        // texture. No search returns to it until ResetTexture.
        ResetPacking();
    }
}

GlyphWorkBuffer MakeGlyphWorkBuffer()
{
    return GlyphWorkBuffer(STLAllocator<uint8_t>(MEMORY_LABEL_TEMP_THREAD));
}

// The result points either into the bitmap or into the buffer, so both must outlive its use. A
// tight bitmap that is not wider than tall is passed through without a copy.
StoredGlyph PrepareStoredGlyph(const uint8_t* bitmap, int width, int rows, int pitch, GlyphWorkBuffer& buffer)
{
    StoredGlyph stored;
    stored.pixels = bitmap;
    stored.width = width;
    stored.height = rows;
    if (bitmap == nullptr)
        return stored;
    // Wide glyphs are stored rotated, so cells fill with tall boxes.
    if (width > rows)
    {
        buffer.resize(static_cast<size_t>(width) * rows);
        // Source column i becomes row width - 1 - i, and source row j becomes column rows - 1 - j.
        // In a 3x2 bitmap the first texel lands at 2 * 2 + 1 = 5 and the last one at 0.
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < width; ++i)
                buffer[static_cast<size_t>(width - 1 - i) * rows + (rows - 1 - j)] = bitmap[static_cast<size_t>(j) * pitch + i];
        stored.width = rows;
        stored.height = width;
        stored.pixels = buffer.data();
        stored.flipped = true;
    }
    else if (pitch > width)
    {
        // Drops the padding bytes at the end of each row, because the upload expects tight rows.
        // With width 3 and pitch 4, the second row is read from byte 4 and written at byte 3.
        buffer.resize(static_cast<size_t>(width) * rows);
        for (int j = 0; j < rows; ++j)
            memcpy(&buffer[static_cast<size_t>(j) * width], bitmap + static_cast<size_t>(j) * pitch, width);
        stored.pixels = buffer.data();
    }
    return stored;
}

// Renders one glyph, finds it a place, uploads it and records its entry. False means it could not
// be placed; no entry is added then, and the caller repacks or grows the texture before trying
// again.
bool Font::AddCharacterToTexture(int code, int size, int style)
{
    RenderedGlyph glyph;
    // The default style affects the rendering alone. The entry is stored under the style that was
    // asked for, so the same request finds it again.
    const uint8_t* bitmap = DynamicFont::RenderGlyph(*this, code, size, style | static_cast<int>(m_DefaultStyle), glyph);
    int width = glyph.width, rows = glyph.rows, pitch = glyph.pitch;
    Rectf vert = glyph.quad;
    float advance = glyph.advance;
    // A glyph that claims an area but has no bitmap is recorded as empty with no advance. One with
    // no area, as a blank can be, keeps its advance.
    if (bitmap == nullptr && width * rows != 0)
    {
        width = rows = 0;
        advance = 0.0f;
    }

    GlyphWorkBuffer buffer = MakeGlyphWorkBuffer();
    const StoredGlyph stored = PrepareStoredGlyph(bitmap, width, rows, pitch, buffer);
    const uint8_t* pixels = stored.pixels;
    const bool flipped = stored.flipped;
    const int storedWidth = stored.width, storedHeight = stored.height;

    const int pad = m_CharacterPadding;
    // Widens the quad by the padding on all four sides. The height is negative, so subtracting
    // enlarges it: with padding 1, y 8 and height -10 become 9 and -12.
    vert.x -= static_cast<float>(pad);
    vert.y += static_cast<float>(pad);
    vert.width += 2.0f * static_cast<float>(pad);
    vert.height -= 2.0f * static_cast<float>(pad);

    // Spacing and padding come from the asset: a box that cannot lie inside a cell (negative,
    // or larger than any cell can be) is never placed, which ends in the texture-size error.
    const int64_t box64Width = int64_t(storedWidth) + m_CharacterSpacing + 2 * int64_t(pad);
    // Summed in 64 bits, so extreme spacing or padding cannot wrap round to a value that passes
    // the check below.
    const int64_t box64Height = int64_t(storedHeight) + m_CharacterSpacing + 2 * int64_t(pad);
    if (box64Width < 0 || box64Height < 0 || box64Width > m_CellSize || box64Height > m_CellSize || pad < 0)
        return false;
    const int boxWidth = static_cast<int>(box64Width);
    const int boxHeight = static_cast<int>(box64Height);
    FontCornerSet::iterator corner;
    if (!FindCorner(boxWidth, boxHeight, corner))
        return false;
    int x = corner->x, y = corner->y;
    // Slides the box left and then up to close gaps, since corners mark only the edges of earlier
    // boxes. Each step is tested, so the box stops at the first obstacle.
    while (x > 0 && IsRectFree(x - 1, y, boxWidth, boxHeight))
        --x;
    while (y > 0 && IsRectFree(x, y - 1, boxWidth, boxHeight))
        --y;
    // The recorded box includes spacing and padding, which is what keeps neighbouring glyphs
    // apart.
    m_UsedRects.push_back(FontRectInt{x, y, boxWidth, boxHeight});
    // The successor is taken before the erase, which invalidates the iterator to the used corner.
    m_CornerCursor = std::next(corner);
    m_FreeCorners.erase(corner);
    // New candidates lie right of the box and below it: a 10x14 box at (0, 0) adds (10, 0) and (0,
    // 14). The set drops duplicates.
    m_FreeCorners.insert(FontCorner{x + boxWidth, y});
    m_FreeCorners.insert(FontCorner{x, y + boxHeight});
    // Inserting may have placed a corner before the cursor; the cursor itself stays valid.
    if (m_CornerCursor == m_FreeCorners.end() && !m_FreeCorners.empty())
        m_CornerCursor = m_FreeCorners.begin();

    // Turns the cell number into a texel origin, row by row. With width 256, cell 128 and index 3
    // the offset is 384: the remainder 128 is the column, and the quotient 1 moves Y down by one
    // cell.
    const unsigned cellOffset = static_cast<unsigned>(m_CellIndex) * static_cast<unsigned>(m_CellSize);
    const int X = x + static_cast<int>(cellOffset % static_cast<unsigned>(m_TextureWidth));
    const int Y = y + m_CellSize * static_cast<int>(cellOffset / static_cast<unsigned>(m_TextureWidth));

    Texture2D* texture = dynamic_cast<Texture2D*>(m_Texture.Get());
    if (pixels != nullptr && texture != nullptr)
    {
        // Never past the texture's edge: with a size limit that is not a power of two the
        // texture may be smaller than the packing size until its next reset.
        const int uploadX = X + pad, uploadY = Y + pad;
        const int textureWidth = texture->GetDataWidth(), textureHeight = texture->GetDataHeight();
        if (uploadX >= 0 && uploadY >= 0 && uploadX + storedWidth <= textureWidth &&
            uploadY + storedHeight <= textureHeight)
            UploadFontTexels(*texture, pixels, uploadX, uploadY, storedWidth, storedHeight);
    }

    const float tw = static_cast<float>(m_TextureWidth), th = static_cast<float>(m_TextureHeight);
    // The rectangle starts at the glyph's far edge in y and has a negative height, like the quad.
    // An 8x16 glyph at (0, 0) without padding in a 256x256 texture gives (0, 0.0625, 0.03125,
    // -0.0625). Padding is covered, spacing is not.
    const Rectf uv(static_cast<float>(X) / tw, static_cast<float>(Y + storedHeight + 2 * pad) / th,
                   static_cast<float>(storedWidth + 2 * pad) / tw, -static_cast<float>(storedHeight + 2 * pad) / th);
    AddCharacterInfo(uv, vert, code, flipped, size, style, advance);
    return true;
}

void Font::CollectCharactersInUse(std::vector<uint16_t>& characters, std::vector<int>& sizes,
                                  std::vector<int>& styles) const
{
    const size_t requested = characters.size();
    // The marker -1 says that size and style come from the format stack. Characters appended below
    // carry their own, as they may belong to other texts.
    sizes.assign(requested, -1);
    styles.assign(requested, -1);
    for (const CharacterInfo& info : m_CharacterRects)
    {
        // Characters not used in this frame are left out, which is what frees room in a repack.
        if (info.lastUsedFrame != CurrentFontFrame())
            continue;
        characters.push_back(static_cast<uint16_t>(info.index));
        sizes.push_back(info.size);
        styles.push_back(info.style);
    }
}

bool Font::AllCharactersPresent(const uint16_t* characters, int count, int size, int style)
{
    // Slots of the default size and style sit in the ASCII table; anything else is looked up.
    const bool asciiSlots = (size == m_FontSize || size == 0) && style == 0 &&
                            m_AsciiCharacterTable.size() >= 256;
    // The pointer stays valid through the loop, because nothing called there resizes the table.
    CharacterInfo* const ascii = m_AsciiCharacterTable.data();
    const int frame = CurrentFontFrame();
    const size_t rects = m_CharacterRects.size();
    for (int e = 0; e < count; ++e)
    {
        const int code = characters[e];
        // Control codes below 32 never get a glyph, so they must not count as missing.
        if (!IsPrintableCode(code))
            continue;
        const uint32_t key = static_cast<uint32_t>(CharacterToIndex(code));
        if (asciiSlots && key < 256 && ascii[key].width != 0.0f)
        {
            CharacterInfo& info = ascii[key];
            // Does the same stamping as HasCharacterInTexture, on both the slot and its stored
            // entry.
            info.lastUsedFrame = frame;
            if (info.rectIndex >= 0 && static_cast<size_t>(info.rectIndex) < rects)
                m_CharacterRects[static_cast<size_t>(info.rectIndex)].lastUsedFrame = frame;
            continue;
        }
        if (!HasCharacterInTexture(code, size, style))
            return false;
    }
    return true;
}

bool Font::RequestCharactersInTexture(const uint16_t* characters, int count, int size, int style,
                                      const TextFormatChange* changes, int changeCount)
{
    if (!IsDynamic())
        return true;
    // The reset also reports failure when there is no texture object to fill.
    if (m_Texture.Get() == nullptr && !ResetTexture())
        return false;

    // The common request: no format changes and every character already placed. Checked and
    // stamped here without the copies the general loop makes; a miss goes the whole way below,
    // whose stamps of the same characters change nothing.
    if (changeCount <= 0 && AllCharactersPresent(characters, count, size == 0 ? m_FontSize : size, style))
        return true;

    std::vector<uint16_t> chars(characters, characters + std::max(count, 0));
    std::vector<int> sizes, styles;
    bool perCharacter = false;
    bool rebuilt = false;
    bool firstFailure = true;
    int largestSize = 0;
    // Each pass walks the whole text, since a reset has discarded every glyph placed before. The
    // first failure repacks at the same size and later ones enlarge the texture; the loop ends
    // when all characters fit or ResetTexture refuses the size.
    for (;;)
    {
        // The stack and k start afresh in each pass, because walking the text consumes the format
        // changes.
        TextFormatStack stack;
        stack.Init(-1, size, style);
        bool failed = false;
        int k = 0;
        const int total = static_cast<int>(chars.size());
        for (int e = 0;;)
        {
            // Skipping markup can land on the next change, hence a loop. For "<b>A" a change at
            // position 0 with skip 3 moves e to 3. A negative skip counts as 0, so e never moves
            // back, and the end test comes afterwards because a skip may reach the end.
            while (k < changeCount && e >= changes[k].position)
            {
                stack.Apply(changes[k]);
                e += std::max(changes[k].skip, 0);
                ++k;
            }
            if (e >= total)
                break;
            int charSize = stack.Top().size;
            int charStyle = stack.Top().style;
            if (perCharacter && sizes[e] != -1)
            {
                charSize = sizes[e];
                charStyle = styles[e];
            }
            // Size 0 stands for the font's own size, also in collected entries. It is resolved
            // here so that largestSize is a real size when GrowTexture derives the cell from it.
            if (charSize == 0)
                charSize = m_FontSize;
            largestSize = std::max(largestSize, charSize);
            const int code = chars[e];
            if (IsPrintableCode(code) && !HasCharacterInTexture(code, charSize, charStyle))
            {
                if (!AddCharacterToTexture(code, charSize, charStyle))
                {
                    failed = true;
                    break;
                }
            }
            ++e;
        }
        if (!failed)
            break;
        if (firstFailure)
        {
            // Repack with only the characters of this frame; the texture keeps its size.
            firstFailure = false;
            // Must come before ResetTexture, which clears the table this reads. It runs once:
            // later passes already have the extended list.
            CollectCharactersInUse(chars, sizes, styles);
            perCharacter = true;
        }
        else
        {
            GrowTexture(largestSize);
        }
        rebuilt = true;
        if (!ResetTexture())
            return false;
    }
    // A rebuild moves glyphs, so texture coordinates taken earlier are out of date and text meshes
    // must be made again.
    if (rebuilt)
    {
        ++gFontRebuildDepth;
        if (GetEngineModuleHooks().textMeshFlush)
            GetEngineModuleHooks().textMeshFlush();
        RebuildAllTextMeshes();
        --gFontRebuildDepth;
        // Nested requests see a depth above zero and stay silent, so the notification goes out
        // once, after the meshes are done.
        if (gFontRebuildDepth == 0)
            InvokeTextureRebuilt();
    }
    return true;
}

void Font::RebuildAllTextMeshes()
{
    void (*apply)(Object*) = GetFontModuleHooks().applyTextMesh;
    if (apply == nullptr)
        return;
    // The list is completed before the first hook runs, so the search is not under way while
    // meshes are rebuilt.
    std::vector<Object*> meshes;
    FindAllObjectsOfClass(102, &meshes, false);
    for (Object* mesh : meshes)
        apply(mesh);
}

void Font::InvokeTextureRebuilt()
{
    ScriptingManager* manager = GetScriptingManager();
    // Without scripting, a wrapper for this font or the callback method there is nobody to notify,
    // and the call does nothing.
    if (manager == nullptr)
        return;
    ScriptingObjectPtr wrapper = GetScriptingWrapper(this);
    ScriptingMethodHandle method = manager->GetCommonClasses().fontInvokeTextureRebuilt;
    if (wrapper == nullptr || !method)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(wrapper);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
