// Round trips through the package tool, each step checked by the independent Python reader.
#include "QuarnEngine/Quarn/AFile/AFileImage.h"
#include "tests/QuarnEngine/Quarn/AFile/AFileTestUtil.h"

#include <algorithm>

using namespace afiletest;

namespace
{
// Gives each test its own copy of the fixture tree under src, so a test may change the source
// files without touching the originals.
class PackToolTest : public AFileTest
{
public:
    void SetUp() override
    {
        AFileTest::SetUp();
        fs::copy(SourceDir() + "/tests/QuarnEngine/Quarn/AFile/fixtures/pack-src", m_Dir / "src",
                 fs::copy_options::recursive);
    }

    // Runs the tool through the shell with the fixed key 77 and answers the status of std::system,
    // zero for success. Standard output and error both go to tool.out in the test folder, which
    // the next call overwrites, so a caller that needs the text must pass output.
    int Tool(const std::string& args, std::string* output = nullptr)
    {
        std::string out = (m_Dir / "tool.out").string();
        std::string cmd = "'" AFPACK_PATH "' --key 77 " + args + " > '" + out + "' 2>&1";
        int rc = std::system(cmd.c_str());
        if (output)
        {
            std::ifstream f(out);
            *output = std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        }
        return rc;
    }

    // Turns a name relative to the test folder into a quoted full path, so that spaces in it do
    // not split the argument.
    std::string Q(const std::string& rel) const { return "'" + Path(rel) + "'"; }

    // The reader's view must match these files of the source folder, by name and content.
    void ExpectEntries(const std::map<std::string, std::string>& expected)
    {
        ReaderResult r = RunReader("demo.pck");
        ASSERT_EQ(r.status, 0) << r.output;
        // With equal counts, finding every expected name below also proves that the package holds
        // no further entry.
        ASSERT_EQ(r.entries.size(), expected.size()) << r.output;
        for (const auto& [name, file] : expected)
        {
            auto it = r.entries.find(name);
            ASSERT_NE(it, r.entries.end()) << name;
            std::vector<unsigned char> data = ReadFile(file);
            EXPECT_EQ(it->second.length, data.size()) << name;
            EXPECT_EQ(it->second.crc, Crc(data)) << name;
        }
    }
};
}

TEST_F(PackToolTest, CreateAddReplaceRemoveCompact)
{
    ASSERT_EQ(Tool("create " + Q("demo.pck") + " " + Q("src")), 0);
    // Entry names come back with backslashes, though the folder and the tool's arguments use
    // forward slashes.
    ExpectEntries({{"data\\items.tab", "src/data/items.tab"},
                   {"lua\\main.lua", "src/lua/main.lua"},
                   {"lua\\ui\\login.lua", "src/lua/ui/login.lua"}});

    WriteFile("extra.lua", "return { extra = true }\n");
    ASSERT_EQ(Tool("add " + Q("demo.pck") + " lua/extra.lua " + Q("extra.lua")), 0);
    WriteFile("main2.lua", "-- replaced\nprint('second version')\n" + std::string(200, '-') + "\n");
    ASSERT_EQ(Tool("replace " + Q("demo.pck") + " lua/main.lua " + Q("main2.lua")), 0);
    ASSERT_EQ(Tool("remove " + Q("demo.pck") + " data/items.tab"), 0);
    ExpectEntries({{"lua\\main.lua", "main2.lua"}, {"lua\\ui\\login.lua", "src/lua/ui/login.lua"},
                   {"lua\\extra.lua", "extra.lua"}});
    // The entry is already gone. Removing or replacing a missing name must fail instead of passing
    // silently or adding it.
    EXPECT_NE(Tool("remove " + Q("demo.pck") + " data/items.tab"), 0);
    EXPECT_NE(Tool("replace " + Q("demo.pck") + " lua/none.lua " + Q("main2.lua")), 0);

    // After the replace and the remove the package still carries bytes that no entry needs, so
    // compacting must make it strictly smaller while the entries stay the same.
    uintmax_t before = fs::file_size(m_Dir / "demo.pck");
    ASSERT_EQ(Tool("compact " + Q("demo.pck")), 0);
    EXPECT_LT(fs::file_size(m_Dir / "demo.pck"), before);
    ExpectEntries({{"lua\\main.lua", "main2.lua"}, {"lua\\ui\\login.lua", "src/lua/ui/login.lua"},
                   {"lua\\extra.lua", "extra.lua"}});
    // A finished compaction must leave no working file with "compacting" in its name beside the
    // package.
    for (const auto& e : fs::directory_iterator(m_Dir))
        EXPECT_EQ(e.path().filename().string().find("compacting"), std::string::npos);

    std::string listing;
    ASSERT_EQ(Tool("list " + Q("demo.pck"), &listing), 0);
    EXPECT_NE(listing.find("lua\\extra.lua"), std::string::npos);
}

TEST_F(PackToolTest, UpdateAndExtractRoundTrip)
{
    ASSERT_EQ(Tool("create " + Q("demo.pck") + " " + Q("src")), 0);
    // One file changes and one is new, so the update has to replace and add in a single run and
    // keep the two untouched entries.
    WriteFile("src/lua/main.lua", "print('changed')\n");
    WriteFile("src/data/new.tab", "id\tname\n1\tnew\n");
    ASSERT_EQ(Tool("update " + Q("demo.pck") + " " + Q("src")), 0);
    ExpectEntries({{"data\\items.tab", "src/data/items.tab"},
                   {"data\\new.tab", "src/data/new.tab"},
                   {"lua\\main.lua", "src/lua/main.lua"},
                   {"lua\\ui\\login.lua", "src/lua/ui/login.lua"}});

    ASSERT_EQ(Tool("extract " + Q("demo.pck") + " " + Q("out")), 0);
    // Extraction turns the backslashes of the names back into folders, so the results can be
    // compared with the sources path by path.
    for (const char* f : {"data/items.tab", "data/new.tab", "lua/main.lua", "lua/ui/login.lua"})
        EXPECT_EQ(ReadFile(std::string("out/") + f), ReadFile(std::string("src/") + f)) << f;

    // The engine reads the tool's package through the layers.
    g_AFilePackMan.SetLayer(0, m_Dir.string().c_str(), false);
    // The package is mounted under "scripts", so its entry lua\main.lua is opened as
    // scripts/lua/main.lua.
    ASSERT_NE(g_AFilePackMan.OpenFilePackage(0, "demo.pck", "scripts", false), nullptr);
    AFileImage img;
    ASSERT_TRUE(img.Open("scripts/lua/main.lua", AFILE_OPENEXIST));
    char line[64];
    uint32_t len = 0;
    ASSERT_TRUE(img.ReadLine(line, sizeof(line), &len));
    EXPECT_STREQ(line, "print('changed')");
}

TEST_F(PackToolTest, FailuresLeaveThePackageAsItWas)
{
    ASSERT_EQ(Tool("create " + Q("demo.pck") + " " + Q("src")), 0);
    // The bytes are kept to compare whole files later: a failed command must not alter even one of
    // them.
    std::vector<unsigned char> good = ReadFile("demo.pck");

    std::string out;
    EXPECT_NE(Tool("add " + Q("demo.pck") + " lua/x.lua " + Q("no-such-file"), &out), 0);
    EXPECT_EQ(ReadFile("demo.pck"), good);

    // Another key set cannot open it, and nothing is written.
    std::string cmd = "'" AFPACK_PATH "' --key 5 compact " + Q("demo.pck") + " > /dev/null 2>&1";
    EXPECT_NE(std::system(cmd.c_str()), 0);
    EXPECT_EQ(ReadFile("demo.pck"), good);

    std::vector<unsigned char> bad = good;
    // XOR with a value other than zero is certain to change the byte, whatever it held.
    bad[bad.size() - 300] ^= 0x55; // inside the entry table
    WriteFile("demo.pck", bad);
    EXPECT_NE(Tool("compact " + Q("demo.pck"), &out), 0);
    // One line names the package and the library's reason.
    EXPECT_NE(out.find("] is not a readable package: decode file entry fail!\n"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(ReadFile("demo.pck"), bad);
    for (const auto& e : fs::directory_iterator(m_Dir))
        EXPECT_EQ(e.path().filename().string().find("compacting"), std::string::npos);
    // Here the source file exists, so only the damaged table can make the command fail, and the
    // package must not be rewritten.
    EXPECT_NE(Tool("add " + Q("demo.pck") + " lua/x.lua " + Q("src/lua/main.lua")), 0);
    EXPECT_EQ(ReadFile("demo.pck"), bad);
}

TEST_F(PackToolTest, ExtractRefusesNamesThatLeaveTheFolder)
{
    g_AFilePackMan.SetLayer(9, m_Dir.string().c_str(), false);
    {
        // The package is written through the library, with a name that climbs one folder up. Close
        // comes before the tool runs, so that the tool finds a finished file.
        AFilePackage pck;
        ASSERT_TRUE(pck.InnerOpen(9, "evil.pck", "", AFilePackage::CREATENEW, false, false));
        ASSERT_TRUE(Put(pck, "..\\escaped.txt", Bytes("outside"), false));
        ASSERT_TRUE(pck.Close(true));
    }
    // The parent folder must exist for the last check to mean something: from out/inner the entry
    // name leads to out/escaped.txt, which could then really be written.
    fs::create_directories(m_Dir / "out");
    std::string out;
    EXPECT_NE(Tool("extract " + Q("evil.pck") + " " + Q("out/inner"), &out), 0);
    EXPECT_NE(out.find("refused entry name"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(m_Dir / "out/escaped.txt"));
}

// Every refused package gets its own line, also when the library refuses it without a report
// (a description without the package mark).
TEST_F(PackToolTest, EveryRefusedPackageIsNamed)
{
    ASSERT_EQ(Tool("create " + Q("demo.pck") + " " + Q("src")), 0);
    std::vector<unsigned char> unmarked = ReadFile("demo.pck");
    // Twenty bytes, starting 264 before the end, are overwritten; everything else stays as the
    // tool wrote it.
    std::memset(&unmarked[unmarked.size() - 280 + 16], 'z', 20);
    WriteFile("unmarked.pck", unmarked);
    WriteFile("text.pck", Bytes("not a package at all"));
    for (const char* name : {"unmarked.pck", "text.pck"})
    {
        SCOPED_TRACE(name);
        for (const char* command : {"list", "extract", "compact", "add"})
        {
            SCOPED_TRACE(command);
            std::string args = std::string(command) + " " + Q(name);
            // The remaining arguments are valid for each command, so that the failure comes from
            // the package and not from a wrong call.
            if (std::string(command) == "extract")
                args += " " + Q("out");
            else if (std::string(command) == "add")
                args += " lua/x.lua " + Q("src/lua/main.lua");
            std::string out;
            EXPECT_NE(Tool(args, &out), 0);
            // Searching backwards from position 0 can match only at the very start, so this
            // demands that the output begins with the tool's line.
            EXPECT_EQ(out.rfind("afpack: [" + Path(name) + "] is not a readable package", 0), 0u) << out;
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        }
    }
}

// A damaged entry does not stop an extraction: it is named, the other entries are written
// out, and the tool fails at the end.
TEST_F(PackToolTest, ExtractGoesOnPastADamagedEntry)
{
    g_AFilePackMan.SetLayer(9, m_Dir.string().c_str(), false);
    {
        AFilePackage pck;
        ASSERT_TRUE(pck.InnerOpen(9, "damaged.pck", "", AFilePackage::CREATENEW, false, false));
        ASSERT_TRUE(Put(pck, "a.txt", Bytes("alpha"), false));
        const unsigned char stored[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        // Ten stored bytes cannot inflate to 3.7 GiB: the lengths are damage.
        ASSERT_TRUE(pck.AppendFile("huge.txt", stored, 0xE0000000u, sizeof(stored)));
        // This entry comes after the damaged one, so finding it in the output folder shows that
        // the extraction went on.
        ASSERT_TRUE(Put(pck, "z.txt", Bytes("omega"), false));
        ASSERT_TRUE(pck.Close(true));
    }
    std::string out;
    EXPECT_NE(Tool("extract " + Q("damaged.pck") + " " + Q("out"), &out), 0);
    EXPECT_NE(out.find("afpack: can not read entry [huge.txt]"), std::string::npos) << out;
    EXPECT_NE(out.find("has impossible lengths"), std::string::npos) << out;
    EXPECT_EQ(ReadFile("out/a.txt"), Bytes("alpha"));
    EXPECT_EQ(ReadFile("out/z.txt"), Bytes("omega"));
    // The damaged entry must not leave an empty or partial file behind.
    EXPECT_FALSE(fs::exists(m_Dir / "out/huge.txt"));
}
