// The font asset: its stored layout, the two lookup tables, size and style normalisation and
// what loading does (legacy conversion, names, the embedded face).
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "tests/Runtime/Fonts/FontTestSupport.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"

namespace
{
using font_test::DynamicFontHolder;

// Owns one default-initialised Font for the length of a scope. Pass the inner pointer on and never
// copy the holder, since each copy would destroy the same font.
struct FontObject
{
    Font* font;
    FontObject()
    {
        font_test::StartFontClasses();
        font = static_cast<Font*>(ProduceObject(Font::kClassId, 0, 40, kCreateObjectDefault));
        font->SetDefaultValues();
    }
    ~FontObject() { DestroyObjectNoChecks(font); }
    Font* operator->() const { return font; }
};

// The stored form written field by field from the asset's field table.
struct FontBytes
{
    std::vector<uint8_t> bytes;
    // Appends the value's own bytes in the machine's byte order. The explicit template argument at
    // each call fixes the stored width, and no padding is added.
    template <class T>
    void Put(T value)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void Align()
    {
        // Pads to a multiple of 4 counted from the start of the stream, not from the start of the
        // field.
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    void String(const std::string& text)
    {
        // The length excludes the padding: "Stored" takes 4 + 6 + 2 = 12 bytes.
        Put<int32_t>(int32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        Align();
    }
};

// Builds the complete stream that Font is expected to read and write, with only the four arguments
// varying. Order, widths and padding must follow the font's own transfer exactly, because the
// tests compare whole streams and one of them patches a count at a computed offset.
FontBytes StoredFont(int convertCase, float fontSize, int rectCount, const std::vector<char>& fontData)
{
    FontBytes b;
    b.String("Stored");
    b.Put<int32_t>(32);      // m_AsciiStartOffset
    b.Put<float>(1.5f);      // m_Kerning
    b.Put<float>(20.0f);     // m_LineSpacing
    b.Put<int32_t>(2);       // m_CharacterSpacing
    b.Put<int32_t>(1);       // m_CharacterPadding
    // A value of -2 makes the font dynamic; 1 and 2 choose upper and lower case.
    b.Put<int32_t>(convertCase);
    b.Put<int32_t>(0);       // m_DefaultMaterial
    b.Put<int32_t>(0);
    b.Put<int32_t>(rectCount);
    // Each record takes 44 bytes: the index, nine floats, the flag byte and three bytes of
    // padding.
    for (int i = 0; i < rectCount; ++i)
    {
        b.Put<uint32_t>(uint32_t(i));
        // The eighth value, -4, is read back as vert.height.
        for (float v : {0.1f, 0.2f, 0.3f, -0.4f, 1.0f, 2.0f, 3.0f, -4.0f, 7.0f})
            b.Put<float>(v);
        // Odd entries are flipped, so record 1 is and record 0 is not.
        b.Put<uint8_t>(i & 1);
        b.Align();
    }
    b.Put<int32_t>(0);       // m_Texture
    b.Put<int32_t>(0);
    b.Put<int32_t>(1);       // m_KerningValues: one pair
    // The two 16-bit codes fill four bytes together, so the float after them needs no padding.
    b.Put<uint16_t>('A');
    b.Put<uint16_t>('V');
    b.Put<float>(-1.25f);
    b.Put<float>(0.1f);      // m_PixelScale
    b.Align();
    // The count is the raw byte length; three bytes of data are followed by one of padding.
    b.Put<int32_t>(int32_t(fontData.size()));
    b.bytes.insert(b.bytes.end(), fontData.begin(), fontData.end());
    b.Align();
    b.Put<float>(fontSize);
    b.Put<float>(11.0f);     // m_Ascent
    b.Put<uint32_t>(2);      // m_DefaultStyle
    b.Put<int32_t>(2);       // m_FontNames
    b.String("First Family");
    b.String("Second");
    b.Put<int32_t>(1);       // m_FallbackFonts
    b.Put<int32_t>(0);
    b.Put<int32_t>(0);
    b.Align();
    b.Put<int32_t>(3);       // m_FontRenderingMode
    return b;
}

// Returns whether the read stayed inside the given bytes. It does not tell whether all of them
// were consumed, which is why the layout test also writes the font back.
bool ReadFontBytes(Font& font, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    font.VirtualRead(transfer);
    // The range flag is asked for before End closes the reader.
    const bool inside = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return inside;
}

std::vector<uint8_t> WriteFontBytes(Font& font)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    font.VirtualWrite(transfer);
    // The write is finished before the bytes are copied out.
    transfer.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Leaves vert, uv and flipped at their CharacterInfo defaults. The legacy conversion test relies
// on the default vert having width 1 and height -1.
CharacterInfo Entry(uint32_t index, float width, int size = 0, int style = 0)
{
    CharacterInfo info;
    info.index = index;
    info.width = width;
    info.size = size;
    info.style = style;
    return info;
}
}

TEST(FontAsset, ReadsAndWritesTheStoredLayoutOfVersion4)
{
    FontObject font;
    const FontBytes stored = StoredFont(0, 16.0f, 2, {'a', 'b', 'c'});
    ASSERT_TRUE(ReadFontBytes(*font.font, stored.bytes));
    EXPECT_STREQ(font->GetName(), "Stored");
    EXPECT_EQ(font->GetAsciiStartOffset(), 32);
    EXPECT_EQ(font->GetKerning(), 1.5f);
    EXPECT_EQ(font->GetCharacterSpacing(), 2);
    EXPECT_EQ(font->GetCharacterPadding(), 1);
    ASSERT_EQ(font->GetCharacterRects().size(), 2u);
    EXPECT_TRUE(font->GetCharacterRects()[1].flipped);
    EXPECT_EQ(font->GetCharacterRects()[1].vert.height, -4.0f);
    ASSERT_EQ(font->GetKerningValues().entries.size(), 1u);
    EXPECT_EQ(font->GetKerningValues().entries[0].first.second, 'V');
    EXPECT_EQ(font->GetFontData().size(), 3u);
    // Stored as the float 16 but handed out as an integer.
    EXPECT_EQ(font->GetFontSize(), 16);
    EXPECT_EQ(font->GetAscent(), 11.0f);
    EXPECT_EQ(font->GetDefaultStyle(), 2u);
    EXPECT_EQ(font_test::NamesOf(*font.font), (std::vector<std::string>{"First Family", "Second"}));
    EXPECT_EQ(font->GetFallbackFonts().size(), 1u);
    EXPECT_EQ(font->GetFontRenderingMode(), 3);
    // Byte equality also covers fields without a check above, such as the material and texture
    // references, and the padding.
    EXPECT_EQ(WriteFontBytes(*font.font), stored.bytes);
}

TEST(FontAsset, FontSizeIsReadTruncatedTowardZero)
{
    const struct
    {
        // The fraction is cut off, so -3.7 gives -3 and not -4, and 1e20, which no int can hold,
        // gives 0.
        float stored;
        int read;
    } cases[] = {{12.9f, 12}, {16.0f, 16}, {-3.7f, -3}, {0.5f, 0}, {1e20f, 0}};
    for (const auto& c : cases)
    {
        FontObject font;
        ASSERT_TRUE(ReadFontBytes(*font.font, StoredFont(0, c.stored, 0, {}).bytes));
        EXPECT_EQ(font->GetFontSize(), c.read) << c.stored;
    }
}

TEST(FontAsset, ADynamicFontDropsStoredCharactersAndWritesNone)
{
    FontObject font;
    // The three records must still be read past, or every field after them would be taken from the
    // wrong place.
    ASSERT_TRUE(ReadFontBytes(*font.font, StoredFont(-2, 16.0f, 3, {}).bytes));
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_TRUE(font->GetCharacterRects().empty());
    // Gives the font a character again, so that the write has something to leave out.
    font->GetCharacterRects().push_back(Entry(65, 3.0f));
    const std::vector<uint8_t> written = WriteFontBytes(*font.font);
    // The expected stream differs from the one read only in its character count of 0 and the
    // missing records.
    EXPECT_EQ(written, StoredFont(-2, 16.0f, 0, {}).bytes);
}

TEST(FontAsset, DamagedStreamsAreRefusedWithoutAllocatingTheirCounts)
{
    gles3_test::LogLines log;
    FontBytes huge = StoredFont(0, 16.0f, 0, {});
    // The character count claims two billion entries in a stream of a hundred bytes.
    const size_t countAt = 12 + 6 * 4 + 8;
    // countAt is 44: 12 bytes of name, six 4-byte fields and the 8-byte material reference.
    const int32_t count = 0x7FFFFFF0;
    memcpy(&huge.bytes[countAt], &count, 4);
    FontObject font;
    EXPECT_FALSE(ReadFontBytes(*font.font, huge.bytes));
    // The refused count must leave no entries behind.
    EXPECT_TRUE(font->GetCharacterRects().empty());

    const FontBytes whole = StoredFont(-2, 16.0f, 1, {'x', 'y'});
    // The whole stream is 184 bytes. The cuts fall inside the name's length, between the two
    // halves of the material reference, right after the character record at 92, and one byte
    // before the end.
    for (size_t cut : {size_t(3), size_t(40), whole.bytes.size() / 2, whole.bytes.size() - 1})
    {
        FontObject truncated;
        std::vector<uint8_t> part(whole.bytes.begin(), whole.bytes.begin() + cut);
        EXPECT_FALSE(ReadFontBytes(*truncated.font, part)) << cut;
    }
}

TEST(FontAsset, LookupTablesFollowOffsetCaseAndDuplicates)
{
    gles3_test::LogLines log;
    FontObject font;
    font->SetAsciiStartOffset(32);
    // With offset 32 an index is the character code minus 32. Index 400 is there twice to reach
    // the sorted table, while 33 and the position-based 1 are small enough for direct slots.
    font->GetCharacterRects() = {Entry(33, 5.0f), Entry(0xFFFFFFFFu, 6.0f), Entry(400, 7.0f), Entry(400, 8.0f)};
    // Assigning the list directly does not touch the lookup tables, so they are rebuilt by hand.
    font->RebuildCharacterLookup();
    // Code 65 is slot 33; an index of -1 stands for the entry's position.
    EXPECT_EQ(font->GetCharacterWidth(65), 5.0f);
    // The placeholder index is rewritten in the entry itself, not only in the table; 33 - 32 = 1
    // then finds it.
    EXPECT_EQ(font->GetCharacterRects()[1].index, 1u);
    EXPECT_EQ(font->GetCharacterWidth(33), 6.0f);
    // Below the offset the index is negative, searched unsigned, not found.
    EXPECT_FALSE(font->HasCharacterInTexture(20, 0, 0));
    // The first of two sorted duplicates stays.
    EXPECT_EQ(font->GetCharacterWidth(432), 7.0f);
    // A later slot entry replaces an earlier one.
    font->InsertCharacterInfo(Entry(33, 9.0f));
    EXPECT_EQ(font->GetCharacterWidth(65), 9.0f);

    const struct
    {
        // Mode 2 lowers, 1 raises and 0 leaves the code alone. Only ASCII letters change: 0xE9 and
        // '[' come back as they were.
        int convertCase;
        int code;
        int index;
    } cases[] = {{2, 'A', 'a'}, {2, 'a', 'a'}, {1, 'a', 'A'}, {1, 'Z', 'Z'}, {0, 'A', 'A'}, {2, 0xE9, 0xE9},
                 {1, 0xE9, 0xE9}, {2, '[', '['}};
    for (const auto& c : cases)
    {
        FontObject plain;
        plain->SetConvertCase(c.convertCase);
        EXPECT_EQ(plain->CharacterToIndex(c.code), c.index) << c.convertCase << " " << c.code;
    }
}

TEST(FontAsset, StaticFontsRefuseSizeAndStyleOverrides)
{
    gles3_test::LogLines log;
    FontObject font;
    font->SetFontSize(16);
    font->SetKerning(2.0f);
    font->GetCharacterRects() = {Entry('A', 5.0f)};
    font->RebuildCharacterLookup();
    // The width is multiplied by the kerning, 5 * 2 = 10. Asking for the font's own size with
    // style 0 is no override, so nothing is logged.
    EXPECT_EQ(font->GetCharacterWidth('A', 16, 0), 10.0f);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 0);
    // The refused override still answers with the unscaled width, and logs once.
    EXPECT_EQ(font->GetCharacterWidth('A', 24, 1), 10.0f);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1);
    Rectf vert, uv;
    // Starts as true so that the check below proves a missing character clears it.
    bool flipped = true;
    font->GetCharacterRenderInfo('B', 0, 0, vert, uv, flipped);
    EXPECT_EQ(vert, Rectf());
    EXPECT_FALSE(flipped);
    EXPECT_EQ(font->GetCharacterWidth('B'), 0.0f);
}

TEST(FontAsset, DynamicSizeEqualToTheFontSizeIsSizeZero)
{
    FontObject font;
    font->SetConvertCase(-2);
    font->SetFontSize(16);
    // Size 16 equals the font size and is stored as 0, so requests for 0 and for 16 meet in the
    // same entry.
    font->AddCharacterInfo(Rectf(), Rectf(0, 0, 4, -4), 'A', false, 16, 0, 5.0f);
    font->AddCharacterInfo(Rectf(), Rectf(0, 0, 8, -8), 'A', false, 32, 1, 9.0f);
    EXPECT_EQ(font->GetCharacterRects()[0].size, 0);
    EXPECT_EQ(font->GetCharacterWidth('A', 0, 0), 5.0f);
    EXPECT_EQ(font->GetCharacterWidth('A', 16, 0), 5.0f);
    EXPECT_EQ(font->GetCharacterWidth('A', 32, 1), 9.0f);
    // Size 32 exists only with style 1; the style has to match as well, and a miss gives width 0.
    EXPECT_EQ(font->GetCharacterWidth('A', 32, 0), 0.0f);
    // The space is accepted although no entry for it was added; code 31, just below it, is not.
    EXPECT_TRUE(font->HasCharacter(' '));
    EXPECT_FALSE(font->HasCharacter(31));
}

TEST(FontAsset, LineSpacingScalesOnlyWithBothSizes)
{
    FontObject font;
    font->SetLineSpacingField(20.0f);
    // No font size has been set yet, so there is nothing to scale by and the field comes back
    // unchanged.
    EXPECT_EQ(font->GetLineSpacing(32), 20.0f);
    font->SetFontSize(16);
    EXPECT_EQ(font->GetLineSpacing(0), 20.0f);
    // 20 * 32 / 16 = 40.
    EXPECT_EQ(font->GetLineSpacing(32), 40.0f);
    // The inverse: a spacing of 10 is half of 20, so the size is half of 16.
    EXPECT_EQ(font->GetFontSizeForLineSpacing(10.0f), 8.0f);
}

TEST(FontAsset, LegacyConversionUsesTheTextureWidthOrOne)
{
    font_test::StartFontClasses();
    Texture2D* empty = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    Texture2D* wide = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_TRUE(wide->InitTexture(128, 64, kTexFormatAlpha8, 0, 1, 0));
    // Without a texture width the scale becomes 1 and the values stay as they are. With width 128
    // it is 0.5 / 128 = 0.00390625, so a character width of 3 becomes 768 and a line spacing of 2
    // becomes 512.
    const struct
    {
        Texture* texture;
        float scale;
    } cases[] = {{nullptr, 1.0f}, {empty, 1.0f}, {wide, 0.5f / 128.0f}};
    for (const auto& c : cases)
    {
        FontObject font;
        // The scale is set negative here and has to come out positive.
        font->SetPixelScale(-0.5f);
        font->SetLineSpacingField(2.0f);
        // The font only refers to the texture. Each font is destroyed at the end of its round,
        // before the textures are destroyed below.
        font->GetTexturePPtr() = PPtr<Texture>(c.texture);
        font->GetCharacterRects() = {Entry('A', 3.0f)};
        font->OnAfterLoad(1);
        EXPECT_FLOAT_EQ(font->GetPixelScale(), c.scale);
        EXPECT_FLOAT_EQ(font->GetCharacterRects()[0].width, 3.0f / c.scale);
        EXPECT_FLOAT_EQ(font->GetCharacterRects()[0].vert.width, 1.0f / c.scale);
        EXPECT_FLOAT_EQ(font->GetCharacterRects()[0].vert.height, -1.0f / c.scale);
        EXPECT_FLOAT_EQ(font->GetLineSpacingField(), 2.0f / c.scale);
        // RebuildCharacterLookup is not called here, so this passes only if OnAfterLoad has filled
        // the lookup tables itself.
        EXPECT_FLOAT_EQ(font->GetCharacterWidth('A'), 3.0f / c.scale);
    }
    DestroyObjectNoChecks(empty);
    DestroyObjectNoChecks(wide);
}

TEST(FontAsset, LoadingADynamicFontNamesItsFamilyFirst)
{
    gles3_test::LogLines log;
    // The empty name list forces the load to take the family from the embedded face, which must
    // then stand ahead of the fallback name.
    DynamicFontHolder unnamed(font_test::ReadFontFile(font_test::BoxFontPath()), 16, {});
    EXPECT_EQ(log.Count("Font does not contain font names!"), 1);
    EXPECT_EQ(font_test::NamesOf(*unnamed.font), (std::vector<std::string>{"Box Test", "Arial"}));
    // The embedded face is cached under its family name with style 0 as part of loading, before
    // any character is requested.
    EXPECT_EQ(unnamed->GetFaceCache().count(FontFaceKey("Box Test", 0)), 1u);
    EXPECT_EQ(unnamed->GetTextureWidth(), 256);
    EXPECT_EQ(unnamed->GetCellSize(), 128);
}

TEST(FontAsset, DataFreeTypeRefusesKeepsTheFontServingByName)
{
    gles3_test::LogLines log;
    // Makes the box font available by name, so a family lookup can succeed although the embedded
    // data is useless.
    font_test::UseFontFolders({font_test::FixtureFolder() + "/box"});
    std::vector<char> junk(300, 'x');
    DynamicFontHolder broken(junk, 16, {"Box Test"});
    EXPECT_EQ(log.Count("Failed to load font from memory"), 1);
    // Nothing may be cached under this key after the failed load, or the broken data would block
    // the lookup by name.
    EXPECT_TRUE(broken->GetFaceCache().count(FontFaceKey("Box Test", 0)) == 0);
    // The installed "Box Test" answers instead.
    EXPECT_TRUE(broken->RequestCharactersInTexture(font_test::U16("AB")));
    EXPECT_EQ(broken->GetCharacterWidth('A'), 16.0f);
    // The folder list outlives this test, so it is emptied again for the ones that follow.
    font_test::UseFontFolders({});
}

// Characters count as in use for the player loop's frame in which they were last asked for.
TEST(FontAsset, CharactersAreInUseUntilThePlayerLoopEndsTheFrame)
{
    FontObject font;
    font->SetAsciiStartOffset(32);
    font->AddCharacterInfo(Rectf(), Rectf(), 'A', false, 0, 0, 5.0f);
    font->AddCharacterInfo(Rectf(), Rectf(), 'B', false, 0, 0, 5.0f);
    // Returns only the characters; the sizes and styles are collected because the call needs
    // somewhere to put them.
    const auto inUse = [&font] {
        std::vector<uint16_t> characters;
        std::vector<int> sizes, styles;
        font->CollectCharactersInUse(characters, sizes, styles);
        return characters;
    };
    // Adding a character counts as asking for it in the current frame.
    EXPECT_EQ(inUse().size(), 2u);
    font_test::NextFrame();
    EXPECT_TRUE(inUse().empty());
    // The query has a side effect the test depends on: it marks 'B' as used in the new frame,
    // while 'A' stays unused.
    ASSERT_TRUE(font->HasCharacterInTexture('B', 0, 0));
    // The collected value is the stored index, 66 - 32 = 34, not the character code.
    EXPECT_EQ(inUse(), std::vector<uint16_t>{'B' - 32});
}

// The font's own tables live under label 26 "Font", also after a read replaced them; the
// lookup tables are not among them.
TEST(FontAsset, TablesAreChargedToTheFontLabel)
{
    FontObject font;
    const FontBytes stored = StoredFont(0, 16.0f, 2, {'a', 'b', 'c'});
    // Reading fills several of these tables, and the labels are taken afterwards, so a table that
    // lost its allocator during the read would show.
    ASSERT_TRUE(ReadFontBytes(*font.font, stored.bytes));
    ASSERT_EQ(font->GetCharacterRects().size(), 2u);
    Font& f = *font.font;
    // The free corners and used rects are checked too, although the stored stream has no field for
    // them.
    const struct
    {
        const char* name;
        MemoryLabel label;
    } tables[] = {
        {"character rects", f.GetCharacterRects().get_allocator().GetLabel()},
        {"font data", f.GetFontData().get_allocator().GetLabel()},
        {"font names", f.GetFontNames().get_allocator().GetLabel()},
        {"fallback fonts", f.GetFallbackFonts().get_allocator().GetLabel()},
        {"free corners", f.GetFreeCorners().get_allocator().GetLabel()},
        {"used rects", f.GetUsedRects().get_allocator().GetLabel()},
    };
    for (const auto& t : tables)
        EXPECT_EQ(t.label, 26) << t.name;
    EXPECT_STREQ(GetMemoryLabelName(26), "Font");
}
