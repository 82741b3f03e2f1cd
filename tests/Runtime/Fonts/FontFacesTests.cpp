// FreeType faces of dynamic fonts: embedded faces and their keys, synthetic styles, load
// flags per rendering mode, the built-in font as last resort and installed CJK fallback.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "tests/Runtime/Fonts/FontTestSupport.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"

namespace
{
using font_test::DynamicFontHolder;
using font_test::U16;

// Each test builds its fonts with DynamicFontHolder, draws through Render or
// RequestCharactersInTexture, and then checks the pixels, the advance or the font's face cache to
// tell which face answered. A width of 16 at size 16 is the usual sign that the box font drew a
// letter. Installed folders, fallback names and the built-in font hook are shared by the whole
// process, so a test that fills them empties or restores them at its end.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Steps through the bitmap by pitch but keeps only width bytes of each row, so two results can be
// compared with ==. An empty result means RenderGlyph returned null. The metrics come back through
// glyph.
std::vector<uint8_t> Render(Font& font, int code, int size, int style, RenderedGlyph& glyph)
{
    const uint8_t* bitmap = DynamicFont::RenderGlyph(font, code, size, style, glyph);
    if (bitmap == nullptr)
        return {};
    std::vector<uint8_t> rows;
    for (int y = 0; y < glyph.rows; ++y)
        rows.insert(rows.end(), bitmap + y * glyph.pitch, bitmap + y * glyph.pitch + glyph.width);
    return rows;
}

// Global because the builtinFont hook is a plain function pointer, and a lambda that captures
// cannot convert to one.
Font* g_Builtin = nullptr;
}

TEST(FontFaces, SyntheticStylesApplyOnlyWhatTheFaceLacks)
{
    DynamicFontHolder bold(font_test::ReadFontFile(font_test::FixtureFolder() + "/fonts/BoldOnly.ttf"), 16,
                           {"Bold Only"});
    // The embedded bold face answers the family's bold and regular keys.
    EXPECT_EQ(bold->GetFaceCache().count(FontFaceKey("Bold Only", kStyleFlagBold)), 1u);
    EXPECT_EQ(bold->GetFaceCache().count(FontFaceKey("Bold Only", 0)), 1u);
    DynamicFontHolder regular(font_test::ReadFontFile(font_test::BoxFontPath()), 16);
    // The matrix values are 16.16 fixed point: 0x10000 is 1.0, 0x14000 is 1.25 (bold widening) and
    // 0x4000 is 0.25 (italic shear). The bold face asked for bold stays at identity, and asked for
    // italic gains only the shear.
    const struct
    {
        Font* font;
        int style;
        long xx, xy;
    } cases[] = {
        {bold.font, kStyleFlagBold, 0x10000, 0},     {bold.font, kStyleFlagItalic, 0x10000, 0x4000},
        {regular.font, kStyleBoldAndItalic, 0x14000, 0x4000}, {regular.font, kStyleDefault, 0x10000, 0},
        {regular.font, kStyleFlagBold, 0x14000, 0},
    };
    for (const auto& c : cases)
    {
        RenderedGlyph glyph;
        ASSERT_FALSE(Render(*c.font, 'A', 16, c.style, glyph).empty()) << c.style;
        // Must follow the render directly, since it reports the transform of the last glyph drawn.
        long matrix[4];
        DynamicFont::GetLastTransform(matrix);
        EXPECT_EQ(matrix[0], c.xx) << c.style;
        EXPECT_EQ(matrix[1], c.xy) << c.style;
        // The vertical row of the matrix stays at 0 and 1.0 in all cases, so synthetic styles
        // change widths but not heights.
        EXPECT_EQ(matrix[2], 0);
        EXPECT_EQ(matrix[3], 0x10000);
    }
    // Synthetic bold widens the 16-pixel square by a quarter.
    RenderedGlyph wide;
    Render(*regular.font, 'A', 16, kStyleFlagBold, wide);
    EXPECT_EQ(wide.width, 20);
    EXPECT_EQ(wide.rows, 16);
}

TEST(FontFaces, RenderingModesAndTheirLoadFlags)
{
    gles3_test::LogLines log;
    const struct
    {
        int mode;
        unsigned flags;
    } table[] = {{0, 2}, {1, 0}, {2, 0x20000}, {3, 2}};
    for (const auto& row : table)
        EXPECT_EQ(GetLoadFlagsForRenderingMode(row.mode), row.flags) << row.mode;
    // The four known modes log nothing, so the count further down comes from mode 7 alone.
    EXPECT_EQ(log.Count("Unknown font rendering mode."), 0);

    DynamicFontHolder sans(font_test::ReadFontFile(kDejaVuSans), 16, {"DejaVu Sans"});
    RenderedGlyph smooth;
    const std::vector<uint8_t> normal = Render(*sans.font, 'a', 16, 0, smooth);
    ASSERT_FALSE(normal.empty());
    // A value between 0 and 255 is partial coverage, which shows the glyph was smoothed.
    EXPECT_TRUE(std::any_of(normal.begin(), normal.end(), [](uint8_t v) { return v != 0 && v != 255; }));

    sans->SetFontRenderingMode(2);
    RenderedGlyph mono;
    const std::vector<uint8_t> bits = Render(*sans.font, 'a', 16, 0, mono);
    ASSERT_FALSE(bits.empty());
    EXPECT_TRUE(std::all_of(bits.begin(), bits.end(), [](uint8_t v) { return v == 0 || v == 255; }));
    // An all-zero bitmap would also pass the check above, so some set pixels are required too.
    EXPECT_TRUE(std::count(bits.begin(), bits.end(), 255) > 10);

    sans->SetFontRenderingMode(7);
    RenderedGlyph unknown;
    // An unknown mode still draws, with the same bytes as the mode the font had after loading.
    EXPECT_EQ(Render(*sans.font, 'a', 16, 0, unknown), normal);
    Render(*sans.font, 'b', 16, 0, unknown);
    // Two renders under mode 7 leave two lines: the message is not held back after the first.
    EXPECT_EQ(log.Count("Unknown font rendering mode."), 2);
}

TEST(FontFaces, ASpaceHasAnAdvanceAndNoBitmap)
{
    DynamicFontHolder box(font_test::ReadFontFile(font_test::BoxFontPath()), 16);
    RenderedGlyph glyph;
    // The sentinel tells a written advance from an untouched one. A null bitmap alone does not
    // mean failure: the space returns null yet sets 8.
    glyph.advance = -1.0f;
    EXPECT_EQ(DynamicFont::RenderGlyph(*box.font, ' ', 16, 0, glyph), nullptr);
    EXPECT_EQ(glyph.advance, 8.0f);
    EXPECT_EQ(glyph.width * glyph.rows, 0);
    // A code no face has leaves the out-values untouched.
    font_test::UseFontFolders({});
    RenderedGlyph untouched;
    untouched.advance = -1.0f;
    EXPECT_EQ(DynamicFont::RenderGlyph(*box.font, 0x4E2D, 16, 0, untouched), nullptr);
    EXPECT_EQ(untouched.advance, -1.0f);
}

TEST(FontFaces, QuadsSitOnTheAscentAndAdvancesRound)
{
    DynamicFontHolder box(font_test::ReadFontFile(font_test::BoxFontPath()), 10);
    box->SetAscent(8.0f);
    RenderedGlyph glyph;
    ASSERT_FALSE(Render(*box.font, 'L', 10, 0, glyph).empty());
    // 'L': 100 x 700 units from the origin, advance 300, at 10 pixels.
    EXPECT_EQ(glyph.width, 1);
    EXPECT_EQ(glyph.rows, 7);
    // The top of the bitmap is 7 pixels above the baseline; less the ascent of 8 that gives y =
    // -1. The height is negative, so the quad runs down to -8, where the baseline lies.
    EXPECT_EQ(glyph.quad, Rectf(0.0f, 7.0f - 8.0f, 1.0f, -7.0f));
    EXPECT_EQ(glyph.advance, 3.0f);
}

TEST(FontFaces, NamesThatFindNoFaceDrawWithTheBuiltinFont)
{
    // Nothing installed; the platform's fallback family is the built-in font's own.
    font_test::UseFontFolders({}, {"Box Test"});
    DynamicFontHolder builtin(font_test::ReadFontFile(font_test::BoxFontPath()), 16);
    g_Builtin = builtin.font;
    Font* (*const kept)() = GetFontModuleHooks().builtinFont;
    GetFontModuleHooks().builtinFont = [] { return g_Builtin; };
    // With no font data there is no embedded face, and the name matches nothing, so the lookup has
    // to go on to the hook.
    DynamicFontHolder lost({}, 16, {"Nowhere Sans"});
    ASSERT_TRUE(lost->RequestCharactersInTexture(U16("A")));
    EXPECT_EQ(lost->GetCharacterWidth('A'), 16.0f);
    // The borrowed face is not entered in the borrower's own cache.
    EXPECT_EQ(lost->GetFaceCache().count(FontFaceKey("Box Test", 0)), 0u);
    // Restored before the holder destroys its font; otherwise the hook would go on handing out a
    // dead pointer.
    GetFontModuleHooks().builtinFont = kept;
    g_Builtin = nullptr;
    font_test::UseFontFolders({});
}

TEST(FontFaces, AChineseCharacterOfTheBuiltinFontComesFromTheCJKFamily)
{
    font_test::UseFontFolders({"/usr/share/fonts"}, {"DejaVu Sans", "DejaVu Serif", "WenQuanYi Micro Hei"});
    DynamicFontHolder builtin(font_test::ReadFontFile(kDejaVuSans), 16, {"DejaVu Sans"});
    ASSERT_TRUE(builtin->RequestCharactersInTexture(u"A\u4E2D"));
    // A loose bound, because the glyph comes from an installed font and not from a fixture with
    // known metrics.
    EXPECT_GT(builtin->GetCharacterWidth(0x4E2D), 10.0f);
    auto cjk = builtin->GetFaceCache().find(FontFaceKey("WenQuanYi Micro Hei", 0));
    // Fatal, since the next check dereferences the iterator.
    ASSERT_NE(cjk, builtin->GetFaceCache().end()) << "fonts-wqy-microhei must be installed";
    EXPECT_NE(cjk->second, nullptr);
    font_test::UseFontFolders({});
}

TEST(FontFaces, EndingTheEngineClosesTheFontsFacesFirst)
{
    DynamicFontHolder box(font_test::ReadFontFile(font_test::BoxFontPath()), 16);
    ASSERT_FALSE(box->GetFaceCache().empty());
    CleanupDynamicFontEngine();
    // The font object is still alive here; only its faces are gone. FreeType faces belong to their
    // library, so they have to be closed before it is.
    EXPECT_TRUE(box->GetFaceCache().empty());
    EXPECT_EQ(GetDynamicFontLibrary(), nullptr);
    // The engine has to run again before OnAfterLoad can reopen the face from the data the font
    // still holds. StartFontClasses does its work once per process and would not restart it for
    // later tests.
    InitializeDynamicFontEngine();
    box->OnAfterLoad(1);
    ASSERT_TRUE(box->RequestCharactersInTexture(U16("A")));
    EXPECT_EQ(box->GetCharacterWidth('A'), 16.0f);
}

TEST(FontFaces, ReadingTheFontAgainReopensItsFaceOverTheNewData)
{
    DynamicFontHolder box(font_test::ReadFontFile(font_test::BoxFontPath()), 16);
    MemoryStreamBytes bytes;
    {
        // The inner scope ends the writer before the bytes are read back.
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer(0);
        transfer.GetWriter().InitWrite(sink);
        box->VirtualWrite(transfer);
        transfer.GetWriter().Finish();
    }
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    box->VirtualRead(transfer);
    transfer.GetReader().End();
    // The read itself empties the cache, so no face opened over the old data remains; OnAfterLoad
    // then opens a new one.
    EXPECT_TRUE(box->GetFaceCache().empty());
    box->OnAfterLoad(1);
    ASSERT_TRUE(box->RequestCharactersInTexture(U16("AB")));
    EXPECT_EQ(box->GetCharacterWidth('B'), 16.0f);
}

TEST(FontFaces, FallbackFontsLendTheirCachedFacesWithoutFillingTheirCaches)
{
    font_test::UseFontFolders({});
    DynamicFontHolder lender(font_test::ReadFontFile(font_test::BoxFontPath()), 16);
    // It has the lender's family name but no data, so both fonts use the same face key and the
    // lender's entry can answer for it.
    DynamicFontHolder borrower({}, 16, {"Box Test"});
    borrower->GetFallbackFonts().push_back(PPtr<Font>(lender.font));
    ASSERT_TRUE(borrower->RequestCharactersInTexture(U16("AZ")));
    EXPECT_EQ(borrower->GetCharacterWidth('Z'), 16.0f);
    EXPECT_EQ(borrower->GetFaceCache().count(FontFaceKey("Box Test", 0)), 0u);
    // A style the lender lacks is looked up in the installed fonts (none) and stays unknown.
    EXPECT_EQ(lender->GetFaceCache().count(FontFaceKey("Box Test", kStyleFlagItalic)), 0u);
    EXPECT_TRUE(borrower->RequestCharactersInTexture(U16("A"), 0, kStyleFlagItalic));
    // A missing italic face does not lose the character, and its advance stays that of the upright
    // letter.
    EXPECT_EQ(borrower->GetCharacterWidth('A', 0, kStyleFlagItalic), 16.0f);
}
