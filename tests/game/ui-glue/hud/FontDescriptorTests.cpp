// The bitmap-font descriptor reader: a whole descriptor into a glyph table, a table of
// malformed descriptors (each stops with its error and keeps what came before), and every
// truncation of a good descriptor read without a crash.
#include <string>
#include <vector>

#include "game/ui-glue/hud/PopupText.h"
#include "game/ui-toolkit/TextFontData.h"
#include "platform/tressel/Text.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using XUI::GlyphEntry;
using XUI::GlyphTable;
using XUI::PopupText;

// Copies by length, so zero bytes inside the text survive and no terminator is added. An empty
// string gives an array of length 0, which is a different case from the null array tested at the
// end.
tressel::ArrayOf<uint8_t>* DescriptorBytes(const std::string& text)
{
    auto* bytes = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        bytes->Items()[i] = static_cast<uint8_t>(text[i]);
    return bytes;
}

// A table without a sprite name reads as "(null)", which keeps it apart from one whose name is
// empty.
std::string SpriteNameOf(GlyphTable* table)
{
    return table->atlasSpriteName != nullptr ? tressel::StringToUtf8(table->atlasSpriteName) : "(null)";
}

// A descriptor as the text format writes it: info, common, page, chars, char and kerning
// records, Windows line ends on two lines.
const char* const kDigitsDescriptor =
    "info face=\"Digits Bold\" size=24 bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
    "padding=0,0,0,0 spacing=1,1\r\n"
    "common lineHeight=32 base=26 scaleW=256 scaleH=128 pages=1 packed=0\r\n"
    "page id=0 file=\"digits_0.png\"\n"
    "chars count=3\n"
    "char id=48   x=2     y=4     width=14    height=20    xoffset=1     yoffset=6     xadvance=16    page=0  chnl=4\n"
    "char id=49   x=18    y=4     width=9     height=20    xoffset=-2    yoffset=6     xadvance=11    page=0\n"
    "char id=43   x=30    y=8     width=12    height=12    xoffset=0     yoffset=10    xadvance=13    page=0  chnl=15\n"
    "kernings count=3\n"
    "kerning first=49 second=48 amount=-1\n"
    "kerning first=43 second=48 amount=2\n"
    "kerning first=49 second=48 amount=-3\n";

// Gives each test an empty glyph table and a cleared console. The reader reports its errors there,
// so whatever a test finds in the console comes from its own loads.
class FontDescriptorTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        WidgetTests::ClearConsole();
        m_Table = GlyphTable::New();
    }
    void Load(const std::string& text) { PopupText::LoadFontDescriptor(m_Table, DescriptorBytes(text)); }
    GlyphTable* m_Table = nullptr;
};
} // namespace

TEST_F(FontDescriptorTest, AWholeDescriptorFillsTheTable)
{
    // Passing true creates the glyph when it is missing; without it the lookup returns null. The
    // planted glyph 90 is not in the descriptor, so it shows whether a load starts from an empty
    // table.
    GlyphEntry* stale = m_Table->GetGlyph(90, true);
    stale->advance = 7;
    Load(kDigitsDescriptor);

    EXPECT_TRUE(WidgetTests::Console().empty()) << WidgetTests::Console().front();
    EXPECT_EQ(m_Table->lineSize, 32);
    EXPECT_EQ(m_Table->baseline, 26);
    EXPECT_EQ(m_Table->textureWidth, 256);
    EXPECT_EQ(m_Table->textureHeight, 128);
    // The sprite name is the file name of the page record without its extension: "digits_0.png"
    // becomes "digits_0".
    EXPECT_EQ(SpriteNameOf(m_Table), "digits_0");
    EXPECT_EQ(m_Table->get_glyphCount(), 3);
    EXPECT_EQ(m_Table->GetGlyph(90), nullptr) << "the old glyphs are cleared";

    struct Row
    {
        int id, x, y, w, h, ox, oy, adv, channel;
    };
    // Glyph 49 has no chnl token in the descriptor, so its 15 is the default. Glyph 48 states 4,
    // which shows that a given value is used.
    for (const Row& r : {Row{48, 2, 4, 14, 20, 1, 6, 16, 4}, Row{49, 18, 4, 9, 20, -2, 6, 11, 15},
                         Row{43, 30, 8, 12, 12, 0, 10, 13, 15}})
    {
        GlyphEntry* g = m_Table->GetGlyph(r.id);
        ASSERT_NE(g, nullptr) << r.id;
        EXPECT_EQ((std::vector<int>{g->x, g->y, g->width, g->height, g->offsetX, g->offsetY, g->advance, g->channel}),
                  (std::vector<int>{r.x, r.y, r.w, r.h, r.ox, r.oy, r.adv, r.channel}))
            << r.id;
    }
    // Kerning is kept on the second glyph of a pair and looked up by the first, so "first=49
    // second=48" is found on glyph 48.
    GlyphEntry* zero = m_Table->GetGlyph(48);
    EXPECT_EQ(zero->GetKerning(49), -3) << "a pair given twice keeps the last amount";
    EXPECT_EQ(zero->GetKerning(43), 2);
    // The list is flat, with two numbers for each pair. Three records with one pair repeated leave
    // two pairs, hence 4; the repeat overwrites -1 with -3 instead of adding to the list.
    EXPECT_EQ(zero->kerning->size, 4);
}

// Every error case puts a good glyph line after the bad line. Had reading gone on, the glyph count
// would be higher than expected, so the count proves the stop as much as the message does.
TEST_F(FontDescriptorTest, MalformedDescriptorsStopWithTheirError)
{
    // Taken from a fresh table, so the cases that must leave the setting alone do not depend on
    // what the default is.
    const int kNewLineSize = GlyphTable::New()->lineSize;
    // This line has six tokens counting the record word, the fewest the reader is seen to accept
    // here; dropping pages=1 leaves five and is an error.
    const std::string common = "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1\n";
    const std::string glyphA = "char id=65 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7 page=0 chnl=15\n";
    const std::string glyphB = "char id=66 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=8 page=0 chnl=15\n";
    struct Case
    {
        const char* what;
        std::string text;
        std::string error; // empty: no error
        int glyphs;
        int lineSize;
    };
    // Token counts in the messages include the record word, so "char id=66 x=1" counts as 3. A
    // short common line is refused before any value is stored and the line size stays at its
    // default, whereas a wrong page count is noticed after the settings are in, so 20 is kept. The
    // noise case passes its length of 15, since otherwise the string would end at the zero byte.
    const Case cases[] = {
        {"two pages: settings kept, later glyphs not read",
         "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=2\n" + glyphA, std::string(XUI::kDescriptorPageCountError) + "2",
         0, 20},
        {"a glyph on page 1 even though common said one page", common + glyphA +
             "char id=66 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=8 page=1 chnl=15\n" + glyphB,
         XUI::kDescriptorPageError, 1, 20},
        {"a char line with three tokens", common + glyphA + "char id=66 x=1\n" + glyphB,
         std::string(XUI::kDescriptorShortChar) + "3: char id=66 x=1", 1, 20},
        {"a kerning line with three tokens", common + glyphA + "kerning first=65 second=66\n" + glyphB,
         std::string(XUI::kDescriptorShortKerning) + "3: kerning first=65 second=66", 1, 20},
        {"a common line with five tokens", "common lineHeight=20 base=16 scaleW=64 scaleH=64\n" + glyphA,
         std::string(XUI::kDescriptorShortCommon) + "5: common lineHeight=20 base=16 scaleW=64 scaleH=64", 0, kNewLineSize},
        {"no common line at all", glyphA + glyphB, "", 2, kNewLineSize},
        {"unknown records, blank lines and a line of blanks are skipped",
         "info size=3\n\n   \nsomething else=1\n" + common + "\r\n" + glyphA, "", 1, 20},
        {"tag words compare exactly", "Char id=65 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7\n" + common, "",
         0, 20},
        {"binary noise", std::string("\xff\xfe\x00\x01 char \x80\x81=\x82\n", 15) + common, "", 0, 20},
        {"empty bytes", "", "", 0, kNewLineSize},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WidgetTests::ClearConsole();
        // A new table for each case, so a line size left by an earlier one cannot pass for a value
        // that was just read.
        m_Table = GlyphTable::New();
        Load(c.text);
        if (c.error.empty())
            EXPECT_TRUE(WidgetTests::Console().empty()) << WidgetTests::Console().front();
        else
        {
            // This must stop the test when it fails, because front() on an empty console is
            // undefined.
            ASSERT_EQ(WidgetTests::Console().size(), 1u);
            EXPECT_EQ(WidgetTests::Console().front(), c.error);
        }
        EXPECT_EQ(m_Table->get_glyphCount(), c.glyphs);
        EXPECT_EQ(m_Table->lineSize, c.lineSize);
    }
}

// A bad value does not end the reading: the glyph is still made, with 0 in that field. 99999999999
// does not fit an int and gives 0 instead of being clamped, "yoffset==4" has the value text "=4"
// and gives 0, while both int limits are read exactly. The line has no page and no chnl, which is
// no error and leaves the channel at 15.
TEST_F(FontDescriptorTest, ValuesThatDoNotParseReadAsZero)
{
    Load("common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1\n"
         "char id=65 x y=abc width=99999999999 height=-2147483648 xoffset=+3 yoffset==4 xadvance=2147483647\n");
    ASSERT_TRUE(WidgetTests::Console().empty()) << WidgetTests::Console().front();
    GlyphEntry* g = m_Table->GetGlyph(65);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ((std::vector<int>{g->x, g->y, g->width, g->height, g->offsetX, g->offsetY, g->advance, g->channel}),
              (std::vector<int>{0, 0, 0, INT32_MIN, 3, 0, INT32_MAX, 15}));

    struct Token
    {
        const char* token;
        const char* text;
        int value;
    };
    // The value is everything after the first equals sign, so "a=b=7" yields "b=7", which is no
    // number. Blanks stay in the text but do not disturb the number, and "1.5" gives 0, not a
    // truncated 1.
    for (const Token& t : {Token{"x", "", 0}, Token{"5", "", 0}, Token{"x=", "", 0}, Token{"x=12", "12", 12},
                           Token{"a=b=7", "b=7", 0}, Token{"=5", "5", 5}, Token{"x= 9 ", " 9 ", 9},
                           Token{"x=1.5", "1.5", 0}})
    {
        tressel::String* token = tressel::NewString(t.token);
        EXPECT_EQ(tressel::StringToUtf8(PopupText::GetValueText(token)), t.text) << t.token;
        EXPECT_EQ(PopupText::GetValueInt(token), t.value) << t.token;
    }
}

TEST_F(FontDescriptorTest, EveryTruncationReadsWithoutACrash)
{
    const std::string text = kDigitsDescriptor;
    // The bound is inclusive: length 0 is the empty descriptor and the last round is the full
    // text, which the check after the loop relies on.
    for (size_t length = 0; length <= text.size(); ++length)
    {
        m_Table = GlyphTable::New();
        Load(text.substr(0, length));
        // Many cuts end in a short record and log an error, which is fine here. What must hold is
        // that no cut yields more glyphs than the three char records.
        ASSERT_LE(m_Table->get_glyphCount(), 3) << length;
    }
    // The last cut is the whole descriptor.
    EXPECT_EQ(m_Table->GetGlyph(48)->GetKerning(49), -3);
}

// Null bytes still empty the glyph table, but settings such as the line size keep their values. A
// null table is refused with an exception that names the parameter.
TEST_F(FontDescriptorTest, NoBytesOnlyClearsAndNoTableIsRefused)
{
    m_Table->GetGlyph(65, true);
    m_Table->lineSize = 12;
    PopupText::LoadFontDescriptor(m_Table, nullptr);
    EXPECT_EQ(m_Table->get_glyphCount(), 0);
    EXPECT_EQ(m_Table->lineSize, 12);
    EXPECT_EQ(InternalCallTests::Raised([] { PopupText::LoadFontDescriptor(nullptr, DescriptorBytes("common")); }),
              "ArgumentNullException: font");
}
