// Installed fonts: the folder scan, SystemFontMap against fontconfig's fc-scan, the name and
// style order of face lookup, the fallback family list and the iOS face table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <set>
#include <tuple>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Fonts/IOSFontFaceTable.h"
#include "tests/Runtime/Fonts/FontTestSupport.h"

namespace
{
std::string Fonts()
{
    return font_test::FixtureFolder() + "/fonts";
}

// A null face or a face without a family name reads as an empty string, so a lookup that finds
// nothing fails its comparison with a readable message instead of crashing the test.
std::string FamilyOf(FT_Face face)
{
    return face != nullptr && face->family_name != nullptr ? face->family_name : "";
}

std::string StyleOf(FT_Face face)
{
    return face != nullptr && face->style_name != nullptr ? face->style_name : "";
}

// Calls FindFaceForNames with an empty third argument, so the tests vary only the names, the style
// flags and the character. The returned face still belongs to the cache and must not be released
// by the caller.
FT_Face Find(FontFaceCache& cache, std::vector<std::string> names, int style, uint32_t code)
{
    return FindFaceForNames(cache, names, {}, style, code);
}

// Owns the faces that lookups put into the cache. Pointers handed out by Find are valid only as
// long as the holder lives, so a test must finish comparing them before the holder goes out of
// scope.
struct CacheHolder
{
    FontFaceCache cache;
    ~CacheHolder()
    {
        // Entries can be null, since a face that failed to open is remembered as a null pointer;
        // those have nothing to release.
        for (auto& entry : cache)
            if (entry.second)
                FT_Done_Face(entry.second);
    }
};
}

TEST(SystemFonts, TheScanVisitsEachRealFolderOnceAndKeepsFontExtensions)
{
    font_test::StartFontClasses();
    font_test::UseFontFolders({Fonts()});
    std::vector<std::string> paths;
    ScanSystemFontFiles(paths);
    // The scan fills the folder list as well as the file paths: the given root comes first, then
    // the subfolder found inside it.
    EXPECT_EQ(std::vector<std::string>(GetSystemFontFolderList().begin(), GetSystemFontFolderList().end()),
              (std::vector<std::string>{Fonts(), Fonts() + "/sub"}));
    // The comparison includes the order. Within a folder the names are sorted by character code,
    // so "StyledSerif-BoldItalic.ttf" precedes "StyledSerif.TTF" ('-' is 0x2D, '.' is 0x2E), and
    // the files of "sub" follow those of the root. The upper-case extension counts as a font too.
    const std::vector<std::string> expected = {
        Fonts() + "/BoldOnly.ttf",       Fonts() + "/Broken.otf",   Fonts() + "/Pair.ttc",
        Fonts() + "/StyledSerif-BoldItalic.ttf", Fonts() + "/StyledSerif.TTF", Fonts() + "/TwinA.ttf",
        Fonts() + "/TwinB.ttf",          Fonts() + "/sub/GapSans.ttf",
    };
    EXPECT_EQ(paths, expected);
}

TEST(SystemFonts, TheMapHoldsWhatFontconfigScans)
{
    font_test::StartFontClasses();
    font_test::UseFontFolders({Fonts()});
    BuildSystemFontMap();
    ASSERT_NE(GetSystemFontMap(), nullptr);
    // Asks fc-scan for one line per face: first family name, face index and path, parted by '|'.
    // The doubled backslash leaves \n in the command, for fc-scan's own format to turn into a line
    // break.
    const std::string command = std::string(MOVRA_FONTS_FC_SCAN) + " --format \"%{family[0]}|%{index}|%{file}\\n\" " +
                                Fonts();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::tuple<std::string, int, std::string>> scanned;
    std::set<std::string> families;
    char line[4096];
    while (fgets(line, sizeof(line), pipe))
    {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        // For "Pair Two|1|/f/Pair.ttc" a is 8 and b is 10, so the family is the first 8
        // characters, the index is the single character at 9 and the path starts at 11.
        const size_t a = text.find('|'), b = text.find('|', a + 1);
        ASSERT_NE(b, std::string::npos) << text;
        // Both sides of the comparison go through weakly_canonical, so that two spellings of one
        // path, say with a symbolic link or a doubled slash, still match.
        const std::string file = std::filesystem::weakly_canonical(text.substr(b + 1)).string();
        scanned.emplace(text.substr(0, a), std::stoi(text.substr(a + 1, b - a - 1)), file);
        families.insert(text.substr(0, a));
    }
    // popen succeeds once the shell starts, even when the shell can't find the tool. Only the exit
    // status from pclose tells that, and it is available only after the output has been read to
    // its end.
    ASSERT_EQ(pclose(pipe), 0) << "fontconfig's fc-scan (" << MOVRA_FONTS_FC_SCAN << ") is needed";
    std::set<std::string> mapped;
    // Each map entry must be a scanned face, but not the reverse: the map keeps one face for a
    // family and style, so of the two "Twin Face" files with style flags 0 only one appears. The
    // family sets, compared after the loop, must be equal.
    for (const auto& entry : *GetSystemFontMap())
    {
        mapped.insert(entry.first.first);
        const std::string file = std::filesystem::weakly_canonical(entry.second.first).string();
        EXPECT_EQ(scanned.count(std::make_tuple(entry.first.first, entry.second.second, file)), 1u)
            << entry.first.first << " " << entry.second.second << " " << file;
    }
    EXPECT_EQ(mapped, families);
    // The collection's second face is its own family, italic.
    auto pair = GetSystemFontMap()->find(FontFaceKey("Pair Two", kStyleFlagItalic));
    ASSERT_NE(pair, GetSystemFontMap()->end());
    EXPECT_EQ(pair->second.second, 1);
    // Two faces with style flags 0: the one named "Regular" wins over the earlier "Bold Italic".
    auto twin = GetSystemFontMap()->find(FontFaceKey("Twin Face", 0));
    ASSERT_NE(twin, GetSystemFontMap()->end());
    EXPECT_EQ(twin->second.first, Fonts() + "/TwinB.ttf");
}

TEST(SystemFonts, NamesStylesAndGlyphsDecideTheFace)
{
    font_test::StartFontClasses();
    // The second argument supplies the platform's fallback families. The lookup without names
    // below relies on "Pair One" being there.
    font_test::UseFontFolders({Fonts()}, {"Pair One"});
    CacheHolder holder;
    FontFaceCache& cache = holder.cache;
    // " Bold Italic" in a name turns into style.
    FT_Face styled = Find(cache, {"Styled Serif Bold Italic"}, 0, 'A');
    EXPECT_EQ(FamilyOf(styled), "Styled Serif");
    EXPECT_EQ(StyleOf(styled), "Bold Italic");
    // A bold request of a family without bold gets its regular face.
    EXPECT_EQ(StyleOf(Find(cache, {"Gap Sans"}, kStyleFlagBold, 'A')), "Regular");
    EXPECT_EQ(FamilyOf(Find(cache, {"Gap Sans"}, kStyleFlagBold, 'A')), "Gap Sans");
    // A face lacking the character is passed over for that character only.
    EXPECT_EQ(FamilyOf(Find(cache, {"Gap Sans", "Styled Serif"}, 0, 'Z')), "Styled Serif");
    // The same two names in the same order as above, with another character: the first family wins
    // again as soon as it holds the character, so being passed over for 'Z' left no mark on it.
    EXPECT_EQ(FamilyOf(Find(cache, {"Gap Sans", "Styled Serif"}, 0, 'A')), "Gap Sans");
    // No names: straight to the fallback families (the engine's, then the platform's).
    EXPECT_EQ(FamilyOf(Find(cache, {}, 0, 'A')), "Pair One");
    // Neither "Gap Sans" nor a fallback family here has a face with this character. The result is
    // null, not some face without the glyph.
    EXPECT_EQ(Find(cache, {"Gap Sans"}, 0, 0x4E2D), nullptr);
}

TEST(SystemFonts, AFaceThatFailsToOpenStaysNullInTheCache)
{
    font_test::StartFontClasses();
    // Declared before both cache holders, so it is destroyed after them: the faces are closed
    // before the temporary folder goes.
    TestTempDir folder("movra-font-gone");
    const std::string copy = folder.String() + "/Gone.ttf";
    std::filesystem::copy_file(Fonts() + "/TwinB.ttf", copy);
    font_test::UseFontFolders({folder.String()});
    // The map must be built while the file exists. It then keeps the entry after the file is
    // removed, and that gives a family that is known but can't be opened.
    BuildSystemFontMap();
    std::filesystem::remove(copy);
    CacheHolder holder;
    const FontFaceKey key("Twin Face", 0);
    EXPECT_EQ(FindFaceForNameAndStyle(holder.cache, key, {}), nullptr);
    // The count is checked before the indexing below, because operator[] would itself insert a
    // null entry and make the next check pass even if the lookup had stored nothing.
    ASSERT_EQ(holder.cache.count(key), 1u);
    EXPECT_EQ(holder.cache[key], nullptr);
    // Brought back, the file is still not opened again for this cache.
    std::filesystem::copy_file(Fonts() + "/TwinB.ttf", copy);
    EXPECT_EQ(FindFaceForNameAndStyle(holder.cache, key, {}), nullptr);
    // The failure is remembered by the cache and not by the map: a new cache opens the restored
    // file through the same map, with no new scan.
    CacheHolder fresh;
    EXPECT_NE(FindFaceForNameAndStyle(fresh.cache, key, {}), nullptr);
}

TEST(SystemFonts, FallbackFamiliesWrapThePlatformNames)
{
    font_test::StartFontClasses();
    font_test::UseFontFolders({}, {"DejaVu Sans", "DejaVu Serif", "WenQuanYi Micro Hei"});
    // Seven built-in names come first, then the three platform names in the order given, then
    // "LastResort" as the closing entry.
    const std::vector<std::string> expected = {"Arial",       "Arial Unicode MS", "Microsoft Sans Serif",
                                               "Microsoft YaHei", "Gulim",        "Malgun Gothic",
                                               "MS Gothic",   "DejaVu Sans",      "DejaVu Serif",
                                               "WenQuanYi Micro Hei", "LastResort"};
    EXPECT_EQ(std::vector<std::string>(GetFallbackFontNames().begin(), GetFallbackFontNames().end()), expected);
    // Filled once: later platform names are not read.
    GetFontShellServices().getPlatformFallbackFontNames = [] {
        // The array is static because the caller gets only a pointer to it and reads it after the
        // function has returned. A null pointer ends the list.
        static const char* const kOther[] = {"Other", nullptr};
        return static_cast<const char* const*>(kOther);
    };
    EXPECT_EQ(std::vector<std::string>(GetFallbackFontNames().begin(), GetFallbackFontNames().end()), expected);
    font_test::UseFontFolders({});
}

namespace
{
// TestVersionFlags has no parameter for context, so the flags it hands out live here.
// TableSourceScope sets them, and a test may change them later to see whether they are read again.
bool g_VersionFlags[6] = {};
// Counts how often the table asks for its rows, which shows whether repeated lookups rebuild it.
int g_RowSourceCalls = 0;
void TestVersionFlags(bool flags[6])
{
    for (int i = 0; i < 6; ++i)
        flags[i] = g_VersionFlags[i];
}
void TestEditionRows(int edition, IOSFontFaceTableData& table)
{
    ++g_RowSourceCalls;
    FontTable::AddFace(table, "Fallback", 0, ".PhoneFallback", "Regular", 0, 0x819);
    // Faces 0 and 1 are "Al Nile" Regular and Bold, faces 2 and 3 the same two styles of ".Al Nile
    // PUA". Odd faces are the bold ones, with style flags 2.
    for (int face = 0; face < (edition >= kIOSFontEdition8_1 ? 4 : 2); ++face)
        FontTable::AddFace(table, "AlNile", face, face < 2 ? "Al Nile" : ".Al Nile PUA", face % 2 ? "Bold" : "Regular",
                           face % 2 ? 2 : 0, 0x819);
    FontTable::AddFace(table, edition == kIOSFontEdition9 ? "AppleColorEmoji@2x" : "AppleColorEmoji_2x", 0,
                       "Apple Color Emoji", "Regular", 0, 0x839);
}

// Puts the test's flags and rows behind the shared IOSFontFaceTable for one test. The table reads
// its source at the first lookup, so a scope must exist before that lookup, and a test may still
// replace a hook between the constructor and the first Find.
struct TableSourceScope
{
    TableSourceScope(std::initializer_list<bool> flags)
    {
        // Pass exactly six flags: the array holds no more, and a shorter list would leave the
        // remaining flags as an earlier scope set them.
        int i = 0;
        for (bool flag : flags)
            g_VersionFlags[i++] = flag;
        g_RowSourceCalls = 0;
        GetIOSFontTableSource().getVersionFlags = &TestVersionFlags;
        GetIOSFontTableSource().addEditionRows = &TestEditionRows;
        // Rows once read stay in the table, so it is destroyed and created again to make the next
        // lookup ask the new source.
        IOSFontFaceTable::Destroy();
        IOSFontFaceTable::Create();
    }
    ~TableSourceScope()
    {
        // The default source goes back first and the table is rebuilt after it. Otherwise this
        // test's rows would still answer in later tests, such as the one that expects an empty
        // table.
        GetIOSFontTableSource() = IOSFontTableSource();
        IOSFontFaceTable::Destroy();
        IOSFontFaceTable::Create();
    }
};
}

TEST(IOSFontFaceTable, TheFirstFalseVersionFlagChoosesTheEdition)
{
    // The last case has a gap: flag 1 is false while flags 2 to 5 are true. The edition is still
    // kIOSFontEdition6, because the flags after the first false one are not looked at. With no
    // false flag the result is kIOSFontEdition9.
    const struct
    {
        bool flags[6];
        int edition;
    } cases[] = {
        {{false, false, false, false, false, false}, kIOSFontEditionBelow6},
        {{true, false, false, false, false, false}, kIOSFontEdition6},
        {{true, true, true, false, false, false}, kIOSFontEdition8},
        {{true, true, true, true, true, false}, kIOSFontEdition8_2},
        {{true, true, true, true, true, true}, kIOSFontEdition9},
        {{true, false, true, true, true, true}, kIOSFontEdition6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseIOSFontEdition(c.flags), c.edition);
}

TEST(IOSFontFaceTable, FindAnswersKnownFilesAndLeavesOutputsAlone)
{
    TableSourceScope scope({true, true, true, true, true, true});
    // These starting values are ones Find would not write here, so an output it touched by mistake
    // shows up. The flag `found` starts as true, so the false expected below must have been
    // written by the call.
    std::string family = "keep", style = "keep";
    int32_t styleFlags = -1, faceFlags = -1, faceCount = 77;
    bool found = true;
    // Keys are exact file names without extension. An added extension, another letter case and the
    // spelling of an earlier edition are all unknown, and the face count keeps its 77.
    EXPECT_FALSE(IOSFontFaceTable::Find("AlNile.ttc", family, style, styleFlags, faceFlags, 0, faceCount, found));
    EXPECT_FALSE(IOSFontFaceTable::Find("alnile", family, style, styleFlags, faceFlags, 0, faceCount, found));
    EXPECT_FALSE(IOSFontFaceTable::Find("AppleColorEmoji_2x", family, style, styleFlags, faceFlags, 0, faceCount, found));
    EXPECT_EQ(faceCount, 77);
    // The return value says whether the file is known, `found` whether it has the face asked for.
    // Face 5 of a file with faces 0 to 3 gives true and false: the count is filled in, while the
    // name and flags stay untouched.
    EXPECT_TRUE(IOSFontFaceTable::Find("AlNile", family, style, styleFlags, faceFlags, 5, faceCount, found));
    EXPECT_EQ(faceCount, 4);
    EXPECT_FALSE(found);
    EXPECT_EQ(family, "keep");
    EXPECT_EQ(styleFlags, -1);
    EXPECT_TRUE(IOSFontFaceTable::Find("AlNile", family, style, styleFlags, faceFlags, 3, faceCount, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(family, ".Al Nile PUA");
    EXPECT_EQ(style, "Bold");
    EXPECT_EQ(styleFlags, 2);
    EXPECT_TRUE(IOSFontFaceTable::Find("Fallback", family, style, styleFlags, faceFlags, 0, faceCount, found));
    EXPECT_EQ(faceCount, 1);
    EXPECT_EQ(family, ".PhoneFallback");
    EXPECT_TRUE(IOSFontFaceTable::Find("AppleColorEmoji@2x", family, style, styleFlags, faceFlags, 0, faceCount, found));
    const size_t rows = IOSFontFaceTable::CountRows();
    EXPECT_EQ(rows, 6u);
    // All the lookups above, failed ones included, were answered from one reading of the rows.
    EXPECT_EQ(g_RowSourceCalls, 1);
}

TEST(IOSFontFaceTable, AKnownFileIsNeverOpenedWhileScanning)
{
    font_test::StartFontClasses();
    // Flag 4 is the first false one, which chooses kIOSFontEdition8_1, the earliest edition in
    // which the test's "AlNile" has four faces.
    TableSourceScope scope({true, true, true, true, false, false});
    // No such file exists: the table's rows answer for it.
    std::string family, style;
    int32_t styleFlags = 0, faceFlags = 0, faceCount = 1;
    // Folder and extension are dropped before the table is asked, so this path is looked up as
    // "AlNile".
    EXPECT_TRUE(GetSystemFontFaceInfo("/nowhere/AlNile.ttc", family, style, styleFlags, faceFlags, 1, faceCount));
    EXPECT_EQ(family, "Al Nile");
    EXPECT_EQ(faceCount, 4);
    // A known file has no face 9, so the call fails. For "Other.ttf" below the table has no answer
    // and there is no file to open, so that fails as well.
    EXPECT_FALSE(GetSystemFontFaceInfo("/nowhere/AlNile.ttc", family, style, styleFlags, faceFlags, 9, faceCount));
    EXPECT_FALSE(GetSystemFontFaceInfo("/nowhere/Other.ttf", family, style, styleFlags, faceFlags, 0, faceCount));
}

TEST(IOSFontFaceTable, WithoutTheShellsVersionFlagsTheTableHasNoRows)
{
    // No TableSourceScope here: the table works from the default source. This holds in any test
    // order only because each scope puts that source back when it ends.
    font_test::StartFontClasses();
    std::string family, style;
    int32_t styleFlags = 0, faceFlags = 0, faceCount = 1;
    bool found = false;
    EXPECT_FALSE(IOSFontFaceTable::Find("AlNile", family, style, styleFlags, faceFlags, 0, faceCount, found));
    EXPECT_EQ(IOSFontFaceTable::CountRows(), 0u);
}

namespace
{
// Every edition's rows through the engine's own row source, one edition at a time.
struct EngineRows
{
    // Fills a table of its own, apart from the shared IOSFontFaceTable, so neither version flags
    // nor a scope are needed. The count `rows` adds up the faces of all files.
    explicit EngineRows(int edition)
    {
        AddIOSFontEditionRows(edition, table);
        for (const auto& file : table)
            rows += file.second.size();
    }
    // Returns null when the edition lacks the file or the face. The pointer leads into this
    // object's table and is good only while the object lives.
    const IOSFontFaceRecord* Row(const std::string& file, int32_t face) const
    {
        auto f = table.find(file);
        if (f == table.end())
            return nullptr;
        auto r = f->second.find(face);
        return r != f->second.end() ? &r->second : nullptr;
    }
    IOSFontFaceTableData table;
    size_t rows = 0;
};

// Turns a row into one string, such as "Al Nile / Bold 2 0x819" with the style flags in decimal
// and the face flags in hexadecimal, so one comparison covers all four fields and a failure prints
// the whole row.
std::string RowText(const IOSFontFaceRecord* row)
{
    if (row == nullptr)
        return "(none)";
    char flags[32];
    std::snprintf(flags, sizeof flags, " %d 0x%x", row->styleFlags, row->faceFlags);
    return std::string(row->familyName) + " / " + row->styleName + flags;
}
}

TEST(IOSFontFaceTable, EachEditionHoldsItsFilesAndRowsWithFacesFromZeroAndScalable)
{
    const struct
    {
        int edition;
        size_t files;
        size_t rows;
    } kEditions[] = {{kIOSFontEditionBelow6, 95, 187}, {kIOSFontEdition6, 96, 221},   {kIOSFontEdition7, 119, 301},
                     {kIOSFontEdition8, 123, 297},      {kIOSFontEdition8_1, 121, 314}, {kIOSFontEdition8_2, 165, 358},
                     {kIOSFontEdition9, 238, 499}};
    // The face flag values that occur in the rows. A value outside this set points to a mistyped
    // row; when a new row brings a new combination, it has to be added here.
    const std::set<int32_t> kFaceFlags = {0x859, 0x819, 0x219, 0x259, 0x39, 0x839, 0x83b, 0x81d, 0x81f, 0x81b, 0x85b};
    std::set<std::string> everyFile;
    for (const auto& e : kEditions)
    {
        const EngineRows rows(e.edition);
        EXPECT_EQ(rows.table.size(), e.files) << "E" << e.edition;
        EXPECT_EQ(rows.rows, e.rows) << "E" << e.edition;
        for (const auto& [file, faces] : rows.table)
        {
            everyFile.insert(file);
            int32_t expected = 0;
            for (const auto& [face, record] : faces)
            {
                // The counter catches a gap as well as a wrong start: faces 0, 1, 3 fail at 3,
                // where 2 is expected.
                EXPECT_EQ(face, expected++) << file << " E" << e.edition;
                // Bit 0 is FreeType's flag for a scalable face.
                EXPECT_TRUE(record.faceFlags & 1) << file << " face " << face;
                EXPECT_EQ(kFaceFlags.count(record.faceFlags), 1u) << file << " face " << face;
                EXPECT_GE(record.styleFlags, 0);
                // Italic is 1 and bold is 2, so 3 means both and nothing larger is possible.
                EXPECT_LE(record.styleFlags, 3);
                ASSERT_NE(record.familyName, nullptr);
                ASSERT_NE(record.styleName, nullptr);
            }
        }
    }
    // More than any single edition holds, since files come, go and are renamed between editions. A
    // name with another spelling counts as another file.
    EXPECT_EQ(everyFile.size(), 374u);
    // Numbers on either side of the seven editions add no rows.
    EXPECT_EQ(EngineRows(0).rows, 0u);
    EXPECT_EQ(EngineRows(8).rows, 0u);
}

TEST(IOSFontFaceTable, TheEnginesRowsHoldTheNamedFacesOfTheirEditions)
{
    // Several cases come in pairs that fix where a row changes: "AlNile" has no face 2 in
    // kIOSFontEdition8 but a face 3 in kIOSFontEdition8_1, and "Symbol" carries 0x81b in
    // kIOSFontEdition6 and 0x819 in kIOSFontEdition9. The "(none)" cases guard against rows
    // slipping into the wrong edition.
    const struct
    {
        int edition;
        const char* file;
        int32_t face;
        const char* row;  // "(none)" when the edition lacks it
    } kCases[] = {
        {kIOSFontEdition9, "AcademyEngraved", 0, "Academy Engraved LET / Plain 0 0x819"},
        {kIOSFontEditionBelow6, "ArialBoldItalic", 0, "Arial / Bold Italic 3 0x859"},
        {kIOSFontEdition9, "Fallback", 0, ".PhoneFallback / Regular 0 0x819"},
        {kIOSFontEdition9, "LockClock", 0, ".Lock Clock / Light 0 0x859"},
        {kIOSFontEdition9, "Zapfino", 0, "Zapfino / Regular 1 0x819"},
        {kIOSFontEdition8, "AlNile", 1, "Al Nile / Bold 2 0x819"},
        {kIOSFontEdition8, "AlNile", 2, "(none)"},
        {kIOSFontEdition8_1, "AlNile", 3, ".Al Nile PUA / Bold 2 0x819"},
        {kIOSFontEdition8_2, "HelveticaNeue", 8, ".Helvetica Neue ATV / Regular 0 0x859"},
        {kIOSFontEdition9, "HelveticaNeue", 10, "Helvetica Neue / Medium Italic 0 0x859"},
        {kIOSFontEdition9, "AvenirNext", 1, "Avenir Next / Bold Italic 0 0x859"},
        {kIOSFontEdition9, "AvenirNext", 9, "Avenir Next / Heavy Italic 1 0x859"},
        {kIOSFontEdition7, "STHeiti-Medium", 0, ".HeitiUI TC / Medium 2 0x839"},
        {kIOSFontEdition7, "STHeiti-Medium", 9, ".Heiti J / Medium 2 0x839"},
        {kIOSFontEdition8, "STHeiti-Medium", 1, "Heiti SC / Medium 2 0x839"},
        {kIOSFontEdition8, "STHeiti-Medium", 5, "(none)"},
        {kIOSFontEdition9, "PingFang", 0, "PingFang HK / Regular 0 0x39"},
        {kIOSFontEdition9, "PingFang", 5, "PingFang SC / Medium 0 0x39"},
        {kIOSFontEdition9, "PingFang", 17, "PingFang SC / Ultralight 0 0x39"},
        {kIOSFontEdition9, "PingFang", 19, ".PingFang TC / Regular 0 0x39"},
        {kIOSFontEdition9, "PingFang", 35, ".PingFang SC / Ultralight 0 0x39"},
        {kIOSFontEdition8, "Kohinoor", 0, "Kohinoor / Regular 0 0x259"},
        {kIOSFontEdition8_1, "Kohinoor", 0, "Kohinoor / Regular 0 0x219"},
        {kIOSFontEdition8_1, "STHeiti-UltraLight", 4, ".Heiti J / UltraLight 0 0x83b"},
        {kIOSFontEdition7, "STHeiti-UltraLight", 4, ".Heiti J / UltraLight 0 0x839"},
        {kIOSFontEdition9, "CourierNew", 0, "Courier New / Regular 0 0x81f"},
        {kIOSFontEdition9, "Courier", 1, "Courier / Bold 2 0x819"},
        {kIOSFontEdition9, "Courier", 2, "Courier / Italic 1 0x81d"},
        {kIOSFontEdition8_2, "Cochin", 3, "Cochin / Bold Italic 3 0x85b"},
        {kIOSFontEdition6, "Symbol", 0, "Symbol / Regular 0 0x81b"},
        {kIOSFontEdition9, "Symbol", 0, "Symbol / Regular 0 0x819"},
        {kIOSFontEdition9, "AppleColorEmoji@2x", 0, "Apple Color Emoji / Regular 0 0x839"},
        {kIOSFontEdition9, "AppleColorEmoji_2x", 0, "(none)"},
        {kIOSFontEdition8_2, "AppleColorEmoji_2x", 0, "Apple Color Emoji / Regular 0 0x839"},
        {kIOSFontEdition8_2, "AppleColorEmoji@2x", 0, "(none)"},
        {kIOSFontEdition9, "_H_Helvetica", 0, "(none)"},
        {kIOSFontEdition8_1, "_H_Helvetica", 1, "Helvetica / Bold 2 0x859"},
        {kIOSFontEditionBelow6, "_UH_Helvetica", 1, "Helvetica / Bold 2 0x859"},
        {kIOSFontEdition9, "SFUIText-BoldItalicG1", 0, ".SFUI Text / Bold Italic G1 3 0x219"},
    };
    // Each case builds a temporary table. The row pointer into it stays valid until RowText has
    // made its string, because the temporary lives to the end of the full expression.
    for (const auto& c : kCases)
        EXPECT_EQ(RowText(EngineRows(c.edition).Row(c.file, c.face)), c.row)
            << c.file << " face " << c.face << " E" << c.edition;
}

// FreeType takes a face's style flags from the font file, not from its style name; the name
// tells them for most faces ("Bold" gives 2, "Italic" 1), and the faces where the file says
// otherwise are listed here by file (without the "_H_" or "_UH_" of older releases) and style.
TEST(IOSFontFaceTable, EveryRowsStyleFlagsFollowItsStyleNameSaveTheListedFaces)
{
    struct Departure
    {
        const char* file;
        const char* style;
        int32_t styleFlags;
        // Counts the rows this entry matched over all editions, so an entry that no longer applies
        // to anything is reported at the end.
        int rows = 0;
    };
    Departure departures[] = {
        {"Zapfino", "Regular", 1},
        {"AvenirNext", "Bold Italic", 0},
        {"AvenirNext", "Ultra Light Italic", 0},
        {"AvenirNextCondensed", "Bold Italic", 0},
        {"AvenirNextCondensed", "Ultra Light Italic", 0},
        {"HelveticaNeue", "Medium Italic", 0},
        {"STHeiti-Medium", "Medium", 2},
        {"AppleSDGothicNeo", "SemiBold", 2},
        {"AppleSDGothicNeo", "ExtraBold", 2},
        {"HiraginoKakuGothic", "W6", 2},
        {"HiraginoKakuGothic", "W7", 2},
        {"HiraginoKakuGothic", "W8", 2},
        {"HiraginoKakuGothic", "W9", 2},
        {"HiraginoKakuGothicProNW6", "W6", 2},
        {"HiraginoKakuGothicW6", "W6", 2},
        {"HiraginoMincho", "W6", 2},
        {"HiraginoMinchoProNW6", "W6", 2},
    };
    // Works out the flags from whole words. "Bold Italic" gives 2 for the first word and 1 for the
    // second, together 3. "SemiBold" is a single other word and gives 0, which is why its bold
    // faces need an entry in the list above.
    auto byName = [](const std::string& style) {
        int32_t flags = 0;
        size_t start = 0;
        while (start < style.size())
        {
            // For the last word find returns npos, which min cuts to the length of the string; the
            // next start then lies past the end and stops the loop.
            const size_t end = std::min(style.find(' ', start), style.size());
            const std::string word = style.substr(start, end - start);
            flags |= word == "Bold" ? 2 : word == "Italic" ? 1 : 0;
            start = end + 1;
        }
        return flags;
    };
    for (int edition = kIOSFontEditionBelow6; edition <= kIOSFontEdition9; ++edition)
    {
        const EngineRows rows(edition);
        for (const auto& [file, faces] : rows.table)
        {
            std::string plain = file;
            for (const char* prefix : {"_UH_", "_H_"})
                if (plain.rfind(prefix, 0) == 0)
                    plain = plain.substr(std::string(prefix).size());
            for (const auto& [face, record] : faces)
            {
                int32_t expected = byName(record.styleName);
                for (Departure& d : departures)
                    if (plain == d.file && std::string(record.styleName) == d.style)
                    {
                        // The listed value replaces the one worked out from the name. "Medium
                        // Italic" of "HelveticaNeue" would give 1 by its words, but 0 is expected.
                        expected = d.styleFlags;
                        ++d.rows;
                    }
                EXPECT_EQ(record.styleFlags, expected) << file << " face " << face << " E" << edition << ": "
                                                       << RowText(&record);
            }
        }
    }
    for (const Departure& d : departures)
        EXPECT_GT(d.rows, 0) << d.file << " " << d.style << " is no row of any edition";
}

TEST(IOSFontFaceTable, TheShellsVersionFlagsChooseTheEngineRowsOnceOnFirstLookup)
{
    font_test::StartFontClasses();
    TableSourceScope scope({true, true, true, true, true, false});
    // Replaced after the scope has rebuilt the table and before the first lookup, which is when
    // the rows are read. From here on the engine's own rows are tested.
    GetIOSFontTableSource().addEditionRows = &AddIOSFontEditionRows;
    std::string family, style;
    int32_t styleFlags = 0, faceFlags = 0, faceCount = 0;
    bool found = false;
    EXPECT_TRUE(IOSFontFaceTable::Find("AppleColorEmoji_2x", family, style, styleFlags, faceFlags, 0, faceCount, found));
    // The same count as for kIOSFontEdition8_2 in the edition test, chosen here by the last flag
    // being false.
    EXPECT_EQ(IOSFontFaceTable::CountRows(), 358u);
    // Later flags change nothing: the edition stays.
    g_VersionFlags[5] = true;
    // This spelling exists in kIOSFontEdition9, the edition the raised flag would choose, so
    // failing to find it shows that the flags were not read again.
    EXPECT_FALSE(IOSFontFaceTable::Find("AppleColorEmoji@2x", family, style, styleFlags, faceFlags, 0, faceCount, found));
    EXPECT_EQ(IOSFontFaceTable::CountRows(), 358u);
    std::vector<std::string> files;
    IOSFontFaceTable::ListFiles(files);
    EXPECT_EQ(files.size(), 165u);
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
}

// A family the system font table knows but no installed file carries has no map entry: a font
// naming it falls through to the fallback families.
TEST(SystemFontMap, TableFamiliesNoInstalledFileCarriesFallThroughToTheFallbackFamilies)
{
    font_test::StartFontClasses();
    TableSourceScope scope({true, true, true, true, true, true});
    // The table knows "Al Nile" and the emoji family, but neither folder has a file of theirs.
    // "Box Test" serves as the fallback that has to step in.
    font_test::UseFontFolders({font_test::FixtureFolder() + "/box", Fonts()}, {"Box Test"});
    BuildSystemFontMap();
    const SystemFontMapType* map = GetSystemFontMap();
    ASSERT_NE(map, nullptr);
    for (const FontFaceKey& key : {FontFaceKey("Al Nile", 0), FontFaceKey("Al Nile", 1),
                                   FontFaceKey(".Al Nile PUA", 1), FontFaceKey("Apple Color Emoji", 0)})
        EXPECT_EQ(map->count(key), 0u) << key.first << " " << key.second;
    EXPECT_EQ(map->at(FontFaceKey("Box Test", 0)), std::make_pair(font_test::BoxFontPath(), 0));
    EXPECT_EQ(map->at(FontFaceKey("Gap Sans", 0)), std::make_pair(Fonts() + "/sub/GapSans.ttf", 0));
    {
        // The inner block closes the cached faces before the map is freed and the folders are
        // reset.
        CacheHolder holder;
        EXPECT_EQ(FamilyOf(Find(holder.cache, {"Al Nile"}, 0, 'A')), "Box Test") << "from the fallback family";
        // This differs from a mapped file that fails to open, which leaves a null entry: without a
        // map entry the cache stays as it was.
        EXPECT_EQ(holder.cache.count(FontFaceKey("Al Nile", 0)), 0u) << "an absent key caches nothing";
    }
    FreeSystemFontMap();
    font_test::UseFontFolders({});
}

TEST(SystemFonts, TheEngineGlobalsAndTheMapAreChargedToTheFontLabel)
{
    font_test::StartFontClasses();
    font_test::UseFontFolders({Fonts()});
    BuildSystemFontMap();
    ASSERT_NE(GetSystemFontMap(), nullptr);
    // The label is read back from each container's own allocator, since that is where later growth
    // of the container takes its memory from.
    EXPECT_EQ(GetSystemFontMap()->get_allocator().GetLabel(), 26);
    EXPECT_EQ(GetSystemFontFolderList().get_allocator().GetLabel(), 26);
    EXPECT_EQ(GetFallbackFontNames().get_allocator().GetLabel(), 26);
    FreeSystemFontMap();
    font_test::UseFontFolders({});
}
