// Data-table, path, text and expression modules on synthetic files written here, plus a
// table of malformed files for every loader.
#include <zlib.h>

#include <random>

#include "tests/QuarnEngine/Quarn/LuaUtility/LuaTestUtil.h"

using namespace luatest;

namespace
{
std::vector<unsigned char> Record(size_t size, unsigned seed)
{
    std::vector<unsigned char> r(size);
    for (size_t i = 0; i < size; i++)
        r[i] = static_cast<unsigned char>((i % 7 == 0) ? seed : (seed + i / 7));
    return r;
}

std::vector<unsigned char> Zlib(const std::vector<unsigned char>& in)
{
    uLongf n = compressBound(static_cast<uLong>(in.size()));
    std::vector<unsigned char> out(n);
    compress(out.data(), &n, in.data(), static_cast<uLong>(in.size()));
    out.resize(n);
    return out;
}

// One section: table, type, type size, then (identifier, stored bytes) records.
void Section(Bytes& b, int32_t table, int32_t type, int32_t typeSize,
             const std::vector<std::pair<uint32_t, std::vector<unsigned char>>>& records)
{
    b.I32(table).I32(type).I32(typeSize).U32(static_cast<uint32_t>(records.size()));
    if (records.empty())
        return;
    uint32_t total = 0;
    for (auto& r : records)
    {
        b.U32(r.first).U16(static_cast<uint16_t>(r.second.size()));
        total += static_cast<uint32_t>(r.second.size());
    }
    b.U32(total);
    for (auto& r : records)
        b.Add(r.second);
}

std::vector<unsigned char> Utf16(const std::u16string& s)
{
    Bytes b;
    for (char16_t c : s)
        b.U16(static_cast<uint16_t>(c));
    return b.data;
}

std::vector<unsigned char> DataFile()
{
    Bytes b;
    b.U32(7).U32(0xABCD);
    Section(b, 0, 5, 40,
            {{1, Record(40, 1)}, {2, Zlib(Record(40, 2))}, {3, Record(40, 3)}, {3, Record(40, 4)}, {9, Zlib(Record(30, 9))}});
    Section(b, 1, 6, 8, {});
    Section(b, 3, 7, 4, {{77, Record(4, 7)}, {78, Record(8, 8)}});
    b.I32(-1);
    // One talk record: a window with a two-unit text and one option.
    b.U32(1).U32(500);
    std::vector<unsigned char> head(128, 0x11);
    b.Add(head).I32(1);
    b.U32(1).U32(0).I32(2).Add(Utf16(u"hi")).I32(1);
    std::vector<unsigned char> option(136, 0);
    option[0] = 42;
    b.Add(option);
    b.I32(3).U32(9);
    return b.data;
}

std::vector<unsigned char> SkillFile()
{
    Bytes b;
    b.U32(3).U32(0);
    // Half repeats, half noise: the stream stays above 8192 bytes, so it is chunked.
    std::vector<unsigned char> big(30000);
    std::mt19937 rng(11);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = static_cast<unsigned char>(i < 15000 ? i % 13 : rng());
    std::vector<unsigned char> stream = ChunkCompress(big);
    EXPECT_GT(stream.size(), 8192u);
    Section(b, 0, 10, 64, {{5, LzBitsCompress(Record(64, 5))}, {6, LzBitsCompress(Record(60, 6))}});
    Section(b, 1, 11, 30000, {{8, stream}});
    Section(b, 2, 12, 16, {{0, LzBitsCompress(Record(16, 0))}, {4, LzBitsCompress(Record(16, 4))}});
    b.I32(-1);
    return b.data;
}

std::vector<unsigned char> PathFile(const std::vector<std::pair<uint32_t, std::string>>& entries)
{
    Bytes b;
    b.Str("DIMP").U32(static_cast<uint32_t>(entries.size()));
    for (auto& e : entries)
        b.U32(e.first).U32(static_cast<uint32_t>(e.second.size())).Str(e.second);
    return b.data;
}

std::vector<unsigned char> TextFile(const std::vector<std::pair<uint32_t, std::u16string>>& entries)
{
    Bytes b;
    b.Str("DIMT").U32(static_cast<uint32_t>(entries.size()));
    for (auto& e : entries)
        b.U32(e.first).U32(static_cast<uint32_t>(e.second.size())).Add(Utf16(e.second));
    return b.data;
}

struct ExprEntry
{
    uint32_t id;
    uint32_t full;
    std::vector<unsigned char> stored;
};

std::vector<unsigned char> ExprFile(const std::vector<ExprEntry>& entries)
{
    Bytes b;
    b.Str("DIME").U32(static_cast<uint32_t>(entries.size()));
    for (auto& e : entries)
        b.U32(e.id).U32(e.full).U32(static_cast<uint32_t>(e.stored.size())).Add(e.stored);
    return b.data;
}

std::vector<unsigned char> Text(const std::string& s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}
}

TEST_F(LuaModuleTest, DataTablesExpandRecordsOnFirstUse)
{
    WriteFile("data/vantrel.data", DataFile());
    WriteFile("data/skill.data", SkillFile());
    Bytes empty;
    empty.U32(7).U32(0).I32(-1).U32(0);
    WriteFile("data/empty.data", empty.data);
    Bytes zeroFirst;
    zeroFirst.U32(3).U32(0);
    Section(zeroFirst, 0, 10, 4, {{0, LzBitsCompress(Record(4, 0))}});
    zeroFirst.I32(-1);
    WriteFile("data/zerofirst.data", zeroFirst.data);
    EXPECT_EQ(RunScript("datatable_test.lua"), "");
}

TEST_F(LuaModuleTest, PathTextAndExpressionTables)
{
    WriteFile("data/paths.dat", PathFile({{10, "models/a.mox"}, {20, "models/b.mox"}, {30, std::string(255, 'p')}}));
    WriteFile("data/empty_paths.dat", PathFile({}));
    WriteFile("data/dup_id.dat", PathFile({{1, "x"}, {2, "y"}, {1, "z"}}));
    WriteFile("data/dup_path.dat", PathFile({{1, "x"}, {2, "x"}}));
    WriteFile("data/texts.dat", TextFile({{1, u"hello"}, {2, u"\u00e9t\u00e9"}, {3, u"\U0001F600!"}, {4, u""}}));
    WriteFile("data/skilltexts.dat", TextFile({{1, u"skill"}}));
    std::string longText(3000, 'x');
    for (size_t i = 0; i < longText.size(); i += 50)
        longText[i] = 'y';
    std::string hidden = "abc";
    std::vector<unsigned char> zlibLike = Zlib(Text("zz"));
    WriteFile("data/expr.dat",
              ExprFile({{1, 5, Text("1+2*3")},
                        {2, 100, {}},
                        {3, static_cast<uint32_t>(longText.size()), Zlib(Text(longText))},
                        {4, static_cast<uint32_t>(zlibLike.size()), zlibLike},
                        {5, 3000, Text(longText)},
                        {6, 5, Text(std::string("ab\0cd", 5))},
                        {7, 1, Text("n")},
                        // Nothing stored: the empty text, whatever the full length says.
                        {9, 0x01000001, {}}}));
    WriteFile("data/expr_empty.dat", ExprFile({}));
    WriteFile("data/expr_dup.dat", ExprFile({{1, 1, Text("a")}, {1, 1, Text("b")}}));
    EXPECT_EQ(RunScript("pathtext_test.lua"), "");
}

// Every loader, given damaged files: the load answers false (or nothing) and the process
// stays whole; nothing is copied from beyond the file.
TEST_F(LuaModuleTest, MalformedDataFilesAreRefused)
{
    struct Case
    {
        const char* name;
        const char* call; // Lua expression of the load, %s is the file
        std::vector<unsigned char> data;
    };
    Bytes hugeCount;
    hugeCount.U32(7).U32(0).I32(0).I32(5).I32(40).U32(0x7FFFFFFF);
    Bytes sumMismatch;
    sumMismatch.U32(7).U32(0).I32(0).I32(5).I32(4).U32(1).U32(1).U16(4).U32(100).U32(0x01020304);
    Bytes dataPastEnd;
    dataPastEnd.U32(7).U32(0).I32(0).I32(5).I32(4).U32(1).U32(1).U16(4).U32(4).U16(1);
    Bytes badTable;
    badTable.U32(7).U32(0).I32(16).I32(5).I32(4).U32(0).I32(-1).U32(0);
    Bytes badType;
    badType.U32(7).U32(0).I32(0).I32(512).I32(4).U32(0).I32(-1).U32(0);
    Bytes negativeTypeSize;
    negativeTypeSize.U32(7).U32(0).I32(0).I32(5).I32(-4).U32(0).I32(-1).U32(0);
    Bytes noEnd;
    noEnd.U32(7).U32(0);
    Bytes talkWindows;
    talkWindows.U32(7).U32(0).I32(-1).U32(1).U32(500).Add(std::vector<unsigned char>(128, 0)).I32(0x10000000);
    Bytes talkText;
    talkText.U32(7).U32(0).I32(-1).U32(1).U32(500).Add(std::vector<unsigned char>(128, 0)).I32(1);
    talkText.U32(1).U32(0).I32(0x40000000);
    Bytes talkOptions;
    talkOptions.U32(7).U32(0).I32(-1).U32(1).U32(500).Add(std::vector<unsigned char>(128, 0)).I32(1);
    talkOptions.U32(1).U32(0).I32(0).I32(-3);
    Bytes skillTable;
    skillTable.U32(3).U32(0).I32(11).I32(5).I32(4).U32(0).I32(-1);
    Bytes pathLong;
    pathLong.Str("DIMP").U32(1).U32(1).U32(256).Add(std::vector<unsigned char>(256, 'a'));
    Bytes pathShort;
    pathShort.Str("DIMP").U32(2).U32(1).U32(3).Str("abc").U32(2).U32(10).Str("abc");
    Bytes pathMagic;
    pathMagic.Str("DIMX").U32(0);
    Bytes textLong;
    textLong.Str("DIMT").U32(1).U32(1).U32(512).Add(std::vector<unsigned char>(1024, 'a'));
    Bytes textShort;
    textShort.Str("DIMT").U32(1).U32(1).U32(4).U16(65);
    Bytes exprShort;
    exprShort.Str("DIME").U32(1).U32(1).U32(10).U32(10).Str("abc");
    Bytes exprBadZlib;
    exprBadZlib.Str("DIME").U32(1).U32(1).U32(50).U32(4).U32(0xDEADBEEF);
    Bytes exprHuge;
    exprHuge.Str("DIME").U32(1).U32(1).U32(0xFFFFFFF0).U32(4).U32(0xDEADBEEF);
    Bytes exprMagic;
    exprMagic.Str("DIMP").U32(0);

    const Case cases[] = {
        {"record count beyond the file", "vantreldata.load_data('%s', 7)", hugeCount.data},
        {"stored sizes differ from data size", "vantreldata.load_data('%s', 7)", sumMismatch.data},
        {"record data past the end", "vantreldata.load_data('%s', 7)", dataPastEnd.data},
        {"table number 16", "vantreldata.load_data('%s', 7)", badTable.data},
        {"data type 512", "vantreldata.load_data('%s', 7)", badType.data},
        {"negative type size", "vantreldata.load_data('%s', 7)", negativeTypeSize.data},
        {"no end marker", "vantreldata.load_data('%s', 7)", noEnd.data},
        {"talk window count beyond the file", "vantreldata.load_data('%s', 7)", talkWindows.data},
        {"talk text length beyond the file", "vantreldata.load_data('%s', 7)", talkText.data},
        {"negative talk option count", "vantreldata.load_data('%s', 7)", talkOptions.data},
        {"empty file", "vantreldata.load_data('%s', 7)", {}},
        {"skill table number 11", "vantrelskill.load_data('%s', 3)", skillTable.data},
        {"path of 256 bytes", "datapath.load_data_path('%s')", pathLong.data},
        {"path past the end", "datapath.load_data_path('%s')", pathShort.data},
        {"path magic", "datapath.load_data_path('%s')", pathMagic.data},
        {"path list load", "datapath.lua_LoadDataPath('%s') or false", pathShort.data},
        {"text of 512 units", "datatext.load_data_text('%s')", textLong.data},
        {"text past the end", "skilltext.load_skill_text('%s')", textShort.data},
        {"expression past the end", "skillexpr.load('%s')", exprShort.data},
        {"expression zlib damage", "skillexpr.load('%s')", exprBadZlib.data},
        {"expression full length huge", "skillexpr.load('%s')", exprHuge.data},
        {"expression magic", "skillexpr.load('%s')", exprMagic.data},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        std::string file = "bad/" + std::to_string(n++) + ".dat";
        WriteFile(file, c.data);
        char call[256];
        std::snprintf(call, sizeof(call), c.call, file.c_str());
        std::string chunk = std::string("return ") + call;
        ASSERT_EQ(luaL_dostring(L, chunk.c_str()), 0) << c.name << ": " << lua_tostring(L, -1);
        EXPECT_TRUE(lua_isboolean(L, -1) && !lua_toboolean(L, -1)) << c.name;
        lua_settop(L, 0);
    }
    // Queries after failed loads answer without touching freed or foreign memory.
    EXPECT_EQ(RunScript("after_failed_loads.lua"), "");
}

// The same loaders reading from a file package made by the package tool: the paths the
// scripts give name entries inside the package, with no disk search.
TEST_F(LuaModuleTest, TablesLoadFromAFilePackage)
{
    WriteFile("src/vantrel.data", DataFile());
    WriteFile("src/paths.dat", PathFile({{10, "models/a.mox"}}));
    std::string cmd = std::string("'") + AFPACK_PATH + "' --key 31 create '" + Path("game.pck") + "' '" + Path("src") +
                      "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::filesystem::remove_all(Path("src"));
    af_SelectPackageKey(31);
    g_AFilePackMan.SetLayer(0, m_Dir.string().c_str(), false);
    ASSERT_NE(g_AFilePackMan.OpenFilePackage(0, "game.pck", "gamedata", false), nullptr);
    const char* script = "assert(vantreldata.load_data('gamedata/vantrel.data', 7), 'data table') "
                         "local p = vantreldata.get_data_ptr(2, 0) "
                         "assert(cbinary.ReadByte(p, 8) == 3, 'record') "
                         "assert(datapath.load_data_path('gamedata/paths.dat'), 'paths') "
                         "assert(datapath.GetPathByID(10) == 'models/a.mox', 'path') "
                         "assert(not vantreldata.load_data('vantrel.data', 7), 'outside the package folder')";
    EXPECT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
    g_AFilePackMan.CloseAllPackages();
    af_SelectPackageKey(0);
}
