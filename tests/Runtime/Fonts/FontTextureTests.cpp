// The dynamic font texture on Mesa: glyph placement and rotation read back as texels,
// repacking, growth, the size limit and the rebuild notifications.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "tests/Runtime/Fonts/FontTestSupport.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tools/font/FontTextureReadback.h"

namespace
{
using font_test::DynamicFontHolder;
using font_test::U16;

// The tests request characters, ask the font where it put them, and compare that with texels read
// back from the real texture; multiplying a UV by 256 gives texels while the texture is 256 wide
// or high. A request that does not fit first repacks the characters of the current frame and then
// grows the texture, so calls to NextFrame decide what a repack may drop. Rebuilds are observed
// through the textMeshFlush hook, whose count and depths are kept in globals that FlushCounter
// resets. The growth arithmetic, the format stack and the glyph work copies are checked directly.
std::vector<uint8_t> ReadTexels(DynamicFontHolder& holder)
{
    std::vector<uint8_t> texels;
    std::string error;
    // Uses the size of the texture itself, not the size the font lays out for, as the two can
    // differ. EXPECT is needed because a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(ReadAlpha8Texture(*gles3_test::Device(), holder.texture->GetTextureID(),
                                  holder.texture->GetDataWidth(), holder.texture->GetDataHeight(), texels, error))
        << error;
    return texels;
}

int g_FlushCount = 0;
std::vector<int> g_FlushDepths;
// Records the rebuild depth at the moment of the flush, which lets a test tell an outer rebuild
// from a nested one.
void CountFlush()
{
    ++g_FlushCount;
    g_FlushDepths.push_back(gFontRebuildDepth);
}

// Counts flushes for as long as it lives. The destructor sets the hook to null and not to an
// earlier value, so only one may be active at a time.
struct FlushCounter
{
    FlushCounter()
    {
        g_FlushCount = 0;
        g_FlushDepths.clear();
        GetEngineModuleHooks().textMeshFlush = &CountFlush;
    }
    ~FlushCounter() { GetEngineModuleHooks().textMeshFlush = nullptr; }
};

// n distinct codes of full-em squares of the box font, from '!' on, skipping 'W' and 'L'.
std::u16string Squares(int n, int first = 0)
{
    std::u16string text;
    // There are 92 usable codes, so n + first must not exceed that or the text comes out shorter.
    // Squares(1, 36) is the 37th code, 'E', which Squares(36) does not contain.
    for (int code = 33; code < 127 && int(text.size()) < n + first; ++code)
        if (code != 'W' && code != 'L')
            text.push_back(char16_t(code));
    return text.substr(first);
}
}

TEST(FontTexture, AWideGlyphIsStoredRotatedInsideItsPadding)
{
    REQUIRE_GLES3_DEVICE();
    DynamicFontHolder holder(font_test::ReadFontFile(font_test::BoxFontPath()), 10, {"Box Test"}, 1);
    ASSERT_TRUE(holder->RequestCharactersInTexture(U16("W")));
    Rectf vert, uv;
    // Starts as the opposite of the expected result, so the check fails if the call leaves it
    // unwritten.
    bool flipped = false;
    holder->GetCharacterRenderInfo('W', 0, 0, vert, uv, flipped);
    EXPECT_TRUE(flipped);
    // The glyph is 10 by 4 pixels; one texel of padding on each side makes the quad 12 by 6 and
    // moves its left edge to -1.
    EXPECT_EQ(vert.width, 12.0f);
    EXPECT_EQ(vert.height, -6.0f);
    EXPECT_EQ(vert.x, -1.0f);
    // The stored box has its sides swapped, 6 by 12. Its y is the far edge, 12, and the negative
    // height leads back to 0.
    EXPECT_FLOAT_EQ(uv.width * 256.0f, 6.0f);
    EXPECT_FLOAT_EQ(uv.height * 256.0f, -12.0f);
    EXPECT_FLOAT_EQ(uv.y * 256.0f, 12.0f);
    EXPECT_EQ(holder->GetCharacterWidth('W'), 11.0f);
    // Texels 1..4 by 1..10 hold the glyph, the padding around it stays empty.
    const std::vector<uint8_t> texels = ReadTexels(holder);
    ASSERT_EQ(texels.size(), 256u * 256u);
    // Goes one texel beyond the 6 by 12 box both ways, so the gap after it is checked as well.
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 7; ++x)
        {
            const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 10;
            EXPECT_EQ(texels[y * 256 + x], inside ? 255 : 0) << x << "," << y;
        }
}

TEST(FontTexture, GlyphsTakeTheCornerNearestTheCellOrigin)
{
    REQUIRE_GLES3_DEVICE();
    DynamicFontHolder holder(font_test::ReadFontFile(font_test::BoxFontPath()), 16);
    ASSERT_TRUE(holder->RequestCharactersInTexture(U16("ABC")));
    const struct
    {
        // A 16-pixel square takes 17 texels with its spacing. After 'A' the free corners (0,17)
        // and (17,0) are equally near and 'B' gets the first; 'C' then takes (17,0), which is
        // nearer than (17,17) or (0,34).
        char code;
        int x, y;
    } placed[] = {{'A', 0, 0}, {'B', 0, 17}, {'C', 17, 0}};
    for (const auto& p : placed)
    {
        Rectf vert, uv;
        bool flipped = true;
        holder->GetCharacterRenderInfo(p.code, 0, 0, vert, uv, flipped);
        EXPECT_FALSE(flipped);
        EXPECT_FLOAT_EQ(uv.x * 256.0f, float(p.x)) << p.code;
        // The UV rectangle starts at the far edge in y, hence the 16 added to the glyph's
        // position.
        EXPECT_FLOAT_EQ(uv.y * 256.0f, float(p.y + 16)) << p.code;
        EXPECT_EQ(vert, Rectf(0.0f, 16.0f, 16.0f, -16.0f));
    }
    const std::vector<uint8_t> texels = ReadTexels(holder);
    // Row 17 is the first of 'B' and row 16 the gap below 'A'; column 17 is the first of 'C'. 'B'
    // ends at row 32, so row 33 is empty again.
    EXPECT_EQ(texels[17 * 256 + 0], 255);
    EXPECT_EQ(texels[16 * 256 + 0], 0);
    EXPECT_EQ(texels[0 * 256 + 17], 255);
    EXPECT_EQ(texels[33 * 256 + 0], 0);
}

TEST(FontTexture, ARequestOfPresentCharactersChangesNothing)
{
    REQUIRE_GLES3_DEVICE();
    DynamicFontHolder holder(font_test::ReadFontFile(font_test::BoxFontPath()), 16);
    FlushCounter flushes;
    ASSERT_TRUE(holder->RequestCharactersInTexture(U16("Hello, box")));
    // The space has no bitmap but keeps its advance.
    EXPECT_EQ(holder->GetCharacterWidth(' '), 8.0f);
    const std::vector<uint8_t> before = ReadTexels(holder);
    const size_t entries = holder->GetCharacterRects().size();
    // Created after the first readback and checked before the second, because reading texels makes
    // GL calls of its own.
    gles3_test::CallCounter calls;
    // The same characters in another order: nothing new to place, so no upload and no new entry.
    ASSERT_TRUE(holder->RequestCharactersInTexture(U16("box, Hello")));
    EXPECT_EQ(calls.Calls(), 0u);
    EXPECT_EQ(holder->GetCharacterRects().size(), entries);
    EXPECT_EQ(ReadTexels(holder), before);
    EXPECT_EQ(g_FlushCount, 0);
}

TEST(FontTexture, AFullTextureRepacksThisFramesCharactersThenGrows)
{
    REQUIRE_GLES3_DEVICE();
    DynamicFontHolder holder(font_test::ReadFontFile(font_test::BoxFontPath()), 16);
    EXPECT_EQ(holder->GetCellSize(), 128);
    FlushCounter flushes;
    // 32-pixel boxes of 33 texels: nine per 128 cell, 36 in the four cells of 256 x 256.
    font_test::NextFrame();
    ASSERT_TRUE(holder->RequestCharactersInTexture(Squares(36), 32, 0));
    // Cells count from 0, so index 3 is the last of the four and the texture is now full.
    EXPECT_EQ(holder->GetCellIndex(), 3);
    EXPECT_EQ(g_FlushCount, 0);
    // Next frame one new character overflows: the repack keeps only this frame's one.
    font_test::NextFrame();
    ASSERT_TRUE(holder->RequestCharactersInTexture(Squares(1, 36), 32, 0));
    EXPECT_EQ(g_FlushCount, 1);
    // The size stays as it was, since a single character fits once the 36 of the previous frame
    // are dropped.
    EXPECT_EQ(holder->GetTextureWidth(), 256);
    EXPECT_EQ(holder->GetTextureHeight(), 256);
    EXPECT_EQ(holder->GetCharacterRects().size(), 1u);
    EXPECT_FALSE(holder->HasCharacterInTexture('!', 32, 0));
    // Thirty-seven at once do not fit four cells even repacked: 256 x 512, eight cells of 128.
    font_test::NextFrame();
    ASSERT_TRUE(holder->RequestCharactersInTexture(Squares(37), 32, 0));
    // The repack that was not enough and the growth after it are reported as one rebuild.
    EXPECT_EQ(g_FlushCount, 2);
    EXPECT_EQ(holder->GetTextureWidth(), 256);
    EXPECT_EQ(holder->GetTextureHeight(), 512);
    EXPECT_EQ(holder->GetCellSize(), 128);
    EXPECT_EQ(holder.texture->GetDataHeight(), 512);
    for (char16_t code : Squares(37))
        EXPECT_TRUE(holder->HasCharacterInTexture(code, 32, 0)) << int(code);
}

TEST(FontTexture, GrowthDoublesTheShorterSideAndTheLimitFails)
{
    gles3_test::LogLines log;
    const struct
    {
        // With equal sides the height doubles, otherwise the shorter side does. A largest glyph of
        // 32 keeps the 128 cell (four to a side) while 40 doubles it; 500 also ends at 256, the
        // full width of the grown texture.
        int width, height, cell, largest;
        int grownWidth, grownHeight, grownCell;
    } cases[] = {
        {256, 256, 128, 16, 256, 512, 128}, {256, 256, 128, 40, 256, 512, 256}, {256, 512, 128, 32, 512, 512, 128},
        {2048, 4096, 128, 16, 4096, 4096, 128}, {256, 256, 128, 0, 256, 512, 128}, {256, 256, 128, 500, 256, 512, 256},
    };
    for (const auto& c : cases)
    {
        DynamicFontHolder holder(font_test::ReadFontFile(font_test::BoxFontPath()), 16);
        holder->SetTextureSize(c.width, c.height);
        // Changes only the font's planned size and cell. The texture follows in ResetTexture, so
        // these cases come before the device is required.
        holder->GrowTexture(c.largest);
        EXPECT_EQ(holder->GetTextureWidth(), c.grownWidth) << c.width << "x" << c.height << " " << c.largest;
        EXPECT_EQ(holder->GetTextureHeight(), c.grownHeight);
        EXPECT_EQ(holder->GetCellSize(), c.grownCell);
    }
    REQUIRE_GLES3_DEVICE();
    DynamicFontHolder holder(font_test::ReadFontFile(font_test::BoxFontPath()), 16);
    holder->SetTextureSize(2048, 4096);
    holder->GrowTexture(16);
    ASSERT_TRUE(holder->ResetTexture());
    EXPECT_EQ(holder.texture->GetDataWidth(), 4096);
    // Both sides are 4096 now, so the height goes to 8192, which is past the limit.
    holder->GrowTexture(16);
    EXPECT_EQ(holder->GetTextureHeight(), 8192);
    // On failure the planned size returns to 4096 by 4096 and the character list is emptied, so
    // characters must be requested again.
    EXPECT_FALSE(holder->ResetTexture());
    EXPECT_EQ(log.Count("Failed to generate dynamic font texture, because all the needed characters do not fit onto "
                        "a single texture. Try using less text or a smaller font size."),
              1);
    EXPECT_EQ(holder->GetTextureWidth(), 4096);
    EXPECT_EQ(holder->GetTextureHeight(), 4096);
    EXPECT_TRUE(holder->GetCharacterRects().empty());
}

TEST(FontTexture, ALimitThatIsNoPowerOfTwoNeverUploadsPastTheEdge)
{
    REQUIRE_GLES3_DEVICE();
    gles3_test::LogLines log;
    DynamicFontHolder holder(font_test::ReadFontFile(font_test::BoxFontPath()), 16);
    DeviceCapabilities& caps = GetDeviceCapabilities();
    // The capabilities are shared by the process. The value is put back before the last check, and
    // the checks in between are not fatal, so a failure cannot skip the restore.
    const int saved = caps.maxTextureSize;
    caps.maxTextureSize = 300;
    holder->SetTextureSize(256, 512);
    EXPECT_FALSE(holder->ResetTexture());
    EXPECT_EQ(holder->GetTextureWidth(), 300);
    // The texture is still 256 wide while cells are laid out over 300: the third cell starts
    // at x 256, outside it.
    glGetError();
    font_test::NextFrame();
    // Three cells of nine hold 27 squares, so 30 are enough to reach the cells beyond the second.
    // The result is kept and checked only after the GL error and the restore.
    const bool ok = holder->RequestCharactersInTexture(Squares(30), 32, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    caps.maxTextureSize = saved;
    EXPECT_TRUE(ok);
}

TEST(FontTexture, NestedRebuildsNotifyOnceAtTheOutermost)
{
    REQUIRE_GLES3_DEVICE();
    // Static so that the hook's lambda can reach the holder without capturing it.
    static DynamicFontHolder* s_Holder = nullptr;
    DynamicFontHolder holder(font_test::ReadFontFile(font_test::BoxFontPath()), 16);
    s_Holder = &holder;
    // Must come before the hook is replaced below, because its constructor installs CountFlush;
    // its destructor clears the replacement too.
    FlushCounter flushes;
    // The first rebuild's text-mesh flush asks for more characters than fit: a nested rebuild.
    GetEngineModuleHooks().textMeshFlush = [] {
        CountFlush();
        // Only the first flush asks for more, otherwise the nested rebuild's own flush would
        // recurse. 256 by 512 holds eight cells of nine, 72 squares, so 80 force a second rebuild.
        if (g_FlushCount == 1)
            s_Holder->font->RequestCharactersInTexture(Squares(80), 32, 0);
    };
    font_test::NextFrame();
    ASSERT_TRUE(holder->RequestCharactersInTexture(Squares(37), 32, 0));
    // The nested flush runs at depth 2 while the outer rebuild is still in progress; afterwards
    // the depth is back at 0.
    EXPECT_EQ(g_FlushDepths, (std::vector<int>{1, 2}));
    EXPECT_EQ(gFontRebuildDepth, 0);
    s_Holder = nullptr;
}

TEST(FontTexture, FormatChangesSetStyleAndSizeAndMarkupIsNeverRendered)
{
    REQUIRE_GLES3_DEVICE();
    DynamicFontHolder holder(font_test::ReadFontFile(font_test::BoxFontPath()), 16);
    // "<b>A</b>C" with the markup as changes; a size change past the end is never applied.
    const std::u16string text = U16("<b>A</b>C");
    TextFormatChange changes[3];
    // Positions index the raw text, markup included: "<b>" covers 0 to 2, 'A' is at 3, "</b>"
    // covers 4 to 7 and 'C' is at 8. The third change, at 40, lies beyond the nine characters.
    changes[0].position = 0;
    changes[0].skip = 3;
    changes[0].flags = kFormatBold;
    changes[1].position = 4;
    changes[1].skip = 4;
    changes[1].flags = kFormatPop;
    changes[2].position = 40;
    changes[2].flags = kFormatSize;
    changes[2].size = 99;
    ASSERT_TRUE(holder->RequestCharactersInTexture(reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0,
                                                   0, changes, 3));
    EXPECT_TRUE(holder->HasCharacterInTexture('A', 0, kStyleFlagBold));
    EXPECT_FALSE(holder->HasCharacterInTexture('A', 0, 0));
    EXPECT_TRUE(holder->HasCharacterInTexture('C', 0, 0));
    for (char markup : {'<', 'b', '>', '/'})
        EXPECT_FALSE(holder->HasCharacterInTexture(markup, 0, 0)) << markup;
    // One bold 'A' and one plain 'C'; skipped markup leaves no entries in any style.
    EXPECT_EQ(holder->GetCharacterRects().size(), 2u);

    TextFormatStack stack;
    stack.Init(-1, 12, 0);
    TextFormatChange pop;
    pop.flags = kFormatPop;
    // Popping the base entry has no effect, so surplus closing tags leave Top() valid.
    stack.Apply(pop);
    EXPECT_EQ(stack.Depth(), 1u);
    EXPECT_EQ(stack.Top().size, 12);
    EXPECT_EQ(stack.Top().color, 0xFFFFFFFFu);
    TextFormatChange all;
    // One change may carry several flags, and each flagged field is set in the same Apply.
    all.flags = kFormatBold | kFormatItalic | kFormatColor | kFormatSize | kFormatMaterial;
    all.color = 0x11223344u;
    all.size = 30;
    all.material = 2;
    stack.Apply(all);
    EXPECT_EQ(stack.Top().style, 3);
    EXPECT_EQ(stack.Top().color, 0x11223344u);
    EXPECT_EQ(stack.Top().size, 30);
    EXPECT_EQ(stack.Top().material, 2);
}

TEST(FontTexture, UnrenderableCharactersAreEmptyBoxes)
{
    REQUIRE_GLES3_DEVICE();
    font_test::UseFontFolders({});
    DynamicFontHolder holder(font_test::ReadFontFile(font_test::BoxFontPath()), 16, {"Box Test"}, 2);
    // No face has U+4E2D here (no installed fonts, no built-in font).
    const std::u16string text = u"\u4E2D\u0007A";
    ASSERT_TRUE(holder->RequestCharactersInTexture(text));
    EXPECT_TRUE(holder->HasCharacterInTexture(0x4E2D, 0, 0));
    // Three characters give two entries: the ideograph gets an empty one and still counts as
    // present, while the control character U+0007 gets none.
    EXPECT_EQ(holder->GetCharacterRects().size(), 2u);
    const CharacterInfo& empty = holder->GetCharacterRects()[0];
    EXPECT_EQ(empty.width, 0.0f);
    // With no bitmap only the padding of 2 on each side is left, a 4 by 4 quad around the origin.
    EXPECT_EQ(empty.vert, Rectf(-2.0f, 2.0f, 4.0f, -4.0f));
    EXPECT_FLOAT_EQ(empty.uv.width * 256.0f, 4.0f);
    // The next glyph starts after the empty box of spacing plus padding (5 texels).
    Rectf vert, uv;
    bool flipped = false;
    holder->GetCharacterRenderInfo('A', 0, 0, vert, uv, flipped);
    EXPECT_FLOAT_EQ(uv.x * 256.0f, 0.0f);
    // 'A' starts at row 5, and 16 pixels plus 2 of padding on both sides put its far edge at 25.
    EXPECT_FLOAT_EQ(uv.y * 256.0f, 5.0f + 16.0f + 4.0f);
}

// The glyph's stored form: a wide bitmap rotated into the work buffer, a padded one copied
// tight, any other used as it is; the work buffer is thread-temporary memory (label 79).
TEST(FontTexture, GlyphWorkCopiesAreRotatedOrTightInThreadTemporaryMemory)
{
    // Three by two with a pitch of four: rows "abc." and "def.".
    const uint8_t wide[] = {'a', 'b', 'c', '.', 'd', 'e', 'f', '.'};
    const uint8_t padded[] = {'a', 'b', '.', 'c', 'd', '.'};
    const uint8_t tight[] = {'a', 'b', 'c', 'd'};
    // The wide case becomes two wide and three high, rows "fc", "eb", "da": the last source column
    // comes first, read from the bottom up. The square one is not wider than high and stays
    // unrotated.
    const struct
    {
        const char* name;
        const uint8_t* bitmap;
        int width, rows, pitch;
        int storedWidth, storedHeight;
        bool flipped, copied;
        std::string pixels;
    } cases[] = {
        {"wide", wide, 3, 2, 4, 2, 3, true, true, "fcebda"},
        {"padded", padded, 2, 2, 3, 2, 2, false, true, "abcd"},
        {"tight", tight, 2, 2, 2, 2, 2, false, false, "abcd"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GlyphWorkBuffer buffer = MakeGlyphWorkBuffer();
        EXPECT_EQ(buffer.get_allocator().GetLabel(), 79);
        const StoredGlyph stored = PrepareStoredGlyph(c.bitmap, c.width, c.rows, c.pitch, buffer);
        EXPECT_EQ(stored.width, c.storedWidth);
        EXPECT_EQ(stored.height, c.storedHeight);
        EXPECT_EQ(stored.flipped, c.flipped);
        // Comparing pointers shows whether a copy was made. Without one the pixels are still the
        // caller's bitmap, which must then outlive the stored glyph; with one, the work buffer
        // must.
        EXPECT_EQ(stored.pixels == buffer.data(), c.copied);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.pixels), c.pixels.size()), c.pixels);
    }
}
