/*
 * Checks that the bundle header reader accepts well-formed records of versions 1 to 3 and rejects
 * damaged ones, using bytes packed by a Python script instead of the C++ writer. Each case pairs a
 * Python expression with the header it should give; the test runs the expression, reads the bytes
 * back and compares. Good version 3 records are also written again and compared byte for byte, so
 * reader and writer cannot share the same mistake unnoticed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/ui-glue/BundleHeader.h"

namespace BundleHeaderTests
{
// Bytes written by an independent writer (Python's struct module).
std::vector<uint8_t> PythonBytes(const std::string& body)
{
    // Helpers for the case expressions: i packs a little-endian int32, h an int16, and s a UTF-8
    // string behind its byte length. The length takes seven bits per byte, lowest first, with the
    // high bit set while more follow: 200 becomes 0xC8 0x01.
    const std::string script =
        "import struct,sys\n"
        "def s(t):\n"
        "    b=t.encode('utf-8'); n=len(b); out=b''\n"
        "    while True:\n"
        "        c=n&0x7f; n>>=7\n"
        "        out+=bytes([c|(0x80 if n else 0)])\n"
        "        if not n: break\n"
        "    return out+b\n"
        "i=lambda v: struct.pack('<i',v)\n"
        "h=lambda v: struct.pack('<h',v)\n"
        "sys.stdout.buffer.write(" +
        body + ")\n";
    // The quoted here-document delimiter keeps the shell from expanding anything in the script. If
    // python3 is not installed the pipe still opens but yields no bytes, so the caller sees an
    // empty vector, as when popen fails.
    FILE* pipe = popen(("python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\"").c_str(), "r");
    std::vector<uint8_t> out;
    if (!pipe)
        return out;
    int c;
    while ((c = fgetc(pipe)) != EOF)
        out.push_back(static_cast<uint8_t>(c));
    pclose(pipe);
    return out;
}

struct HeaderCase
{
    // Also steers the test: an accepted version 3 case whose name contains "negative" is not
    // compared byte for byte, so renaming a case can change what is checked.
    const char* name;
    std::string python;
    bool ok;
    // Used only when ok is true; rejected cases leave it empty.
    Game::BundleHeader expected;
};

Game::BundleHeader Material()
{
    Game::BundleHeader h;
    h.version = 1;
    h.kind = 1;
    h.flags = 4;
    h.dependencies = {{"", "common/a"}, {"__shader__", "shaders/s"}, {"_MainTex", "tex/t\xc3\xa9"}};
    return h;
}

Game::BundleHeader Prefab(int32_t version = 3)
{
    Game::BundleHeader h;
    h.version = version;
    h.kind = 0;
    h.flags = 2 | 8;
    h.dependencies = {{"__shader__", "shaders/s"}, {"__bind__", "tex/t"}, {"x", "plain"}};
    Game::BundleHeader::MaterialEntry m;
    m.materialIndex = 1;
    // Version 2 records lack this value. In the version 3 case it is the h(0) straight after h(1);
    // the version 2 case leaves that out and expects -1.
    m.shaderIndex = version >= 3 ? 0 : -1;
    m.textures = {{"_MainTex", 1}};
    Game::BundleHeader::BindingRecord r;
    r.path = {0, 2};
    r.renderers = {{3, {m}}};
    // The second record is empty and appears in the bytes as two zero counts, i(0)+i(0).
    h.bindings = {r, Game::BundleHeader::BindingRecord{}};
    return h;
}

Game::BundleHeader Pair()
{
    Game::BundleHeader h;
    h.version = 3;
    h.dependencies = {{"a", "bc"}};
    return h;
}

Game::BundleHeader V3Plain()
{
    Game::BundleHeader h;
    h.version = 3;
    return h;
}

// Compares the written forms, which come out as version 3 whatever was read, so a differing
// version does not show here and the test checks it separately.
bool SameHeader(const Game::BundleHeader& a, const Game::BundleHeader& b) { return a.Write() == b.Write(); }

TEST(BundleHeaderTest, FixturesFromAnIndependentWriter)
{
    Game::BundleHeader v1plain;
    v1plain.version = 1;
    // The rejected cases mostly announce more items than the remaining bytes can hold, such as a
    // count of 0x7fffffff at the very end, or a negative count. A negative group count is the
    // exception: -5 reads as no groups.
    const HeaderCase cases[] = {
        {"version 1, no dependencies", "i(1)+i(0)+i(0)+i(0)", true, v1plain},
        {"material", "i(1)+i(1)+i(4)+i(3)+s('')+s('common/a')+s('__shader__')+s('shaders/s')+s('_MainTex')+s('tex/t\\u00e9')",
         true, Material()},
        {"prefab with bindings",
         "i(3)+i(0)+i(10)+i(3)+s('__shader__')+s('shaders/s')+s('__bind__')+s('tex/t')+s('x')+s('plain')"
         "+i(2)+i(2)+h(0)+h(2)+i(1)+h(3)+i(1)+h(1)+h(0)+i(1)+s('_MainTex')+h(1)+i(0)+i(0)",
         true, Prefab()},
        // Version 2 stores no second record value: it reads as -1.
        {"version 2 prefab",
         "i(2)+i(0)+i(10)+i(3)+s('__shader__')+s('shaders/s')+s('__bind__')+s('tex/t')+s('x')+s('plain')"
         "+i(2)+i(2)+h(0)+h(2)+i(1)+h(3)+i(1)+h(1)+i(1)+s('_MainTex')+h(1)+i(0)+i(0)",
         true, Prefab(2)},
        {"pair of one- and two-byte strings", "i(3)+i(0)+i(0)+i(1)+bytes([1,0x61,2,0x62,0x63])+i(0)", true, Pair()},
        {"no groups for a negative group count", "i(3)+i(0)+i(0)+i(0)+i(-5)", true, V3Plain()},
        {"set count beyond the bytes", "i(3)+i(0)+i(0)+i(0)+i(1)+i(0)+i(0x7fffffff)", false, {}},
        {"negative value count", "i(3)+i(0)+i(0)+i(0)+i(1)+i(-1)", false, {}},
        {"entry count beyond the bytes", "i(3)+i(0)+i(0)+i(0)+i(1)+i(0)+i(1)+h(0)+i(1)+h(0)+h(0)+i(3)+s('a')+h(1)",
         false, {}},
        {"record count beyond the bytes", "i(3)+i(0)+i(0)+i(0)+i(1)+i(0)+i(1)+h(0)+i(2)+h(0)+h(0)+i(0)", false, {}},
        {"dependency count beyond the bytes", "i(1)+i(0)+i(0)+i(1000000)+s('a')", false, {}},
        {"negative dependency count", "i(1)+i(0)+i(0)+i(-1)", false, {}},
        {"string length beyond the bytes", "i(1)+i(0)+i(0)+i(1)+bytes([0xff,0x7f])+b'ab'", false, {}},
        {"record count beyond the bytes", "i(2)+i(0)+i(0)+i(0)+i(0x10000000)", false, {}},
        {"texture count beyond the bytes", "i(2)+i(0)+i(0)+i(0)+i(1)+i(0)+i(1)+h(0)+i(1)+h(0)+h(0)+i(50000)", false, {}},
        {"truncated", "i(1)+i(0)", false, {}},
    };
    for (const HeaderCase& c : cases)
    {
        std::vector<uint8_t> bytes = PythonBytes(c.python);
        ASSERT_FALSE(bytes.empty()) << "python3 is needed for this test (" << c.name << ")";
        const size_t recordLength = bytes.size();
        bytes.push_back(0xAB); // the bundle bytes follow the record
        Game::BundleHeader header;
        // Values that no case expects, so the checks below prove that Read itself set both: to the
        // record's values on success and to 0 on failure.
        header.version = 99;
        size_t consumed = 7;
        std::string error;
        EXPECT_EQ(header.Read(bytes.data(), bytes.size(), consumed, error), c.ok) << c.name << ": " << error;
        if (c.ok)
        {
            // Must stop at the record's end and leave out the extra byte appended above.
            EXPECT_EQ(consumed, recordLength) << c.name;
            EXPECT_TRUE(SameHeader(header, c.expected)) << c.name;
            EXPECT_EQ(header.version, c.expected.version) << c.name;
            // The writer writes version 3 only (and a group count of 0 for none); older files
            // read into the same header.
            if (header.version == 3 && std::string(c.name).find("negative") == std::string::npos)
                EXPECT_EQ(header.Write(), std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)) << c.name;
            else
                EXPECT_EQ(header.Write().at(0), 3) << c.name;
        }
        else
        {
            EXPECT_EQ(consumed, 0u) << c.name;
            EXPECT_EQ(header.version, 0) << c.name;
            EXPECT_NE(error.find("damaged bundle header"), std::string::npos) << c.name;
        }
    }
}

TEST(BundleHeaderTest, FlagsAndKinds)
{
    EXPECT_TRUE(Material().IsMaterial());
    EXPECT_FALSE(Material().IsPrefab());
    EXPECT_TRUE(Prefab().IsPrefab());
    // Prefab() has flags 2 | 8, so one flag tests as set and the other as clear.
    EXPECT_TRUE(Prefab().HasFlag(Game::BundleHeader::kPinMainAsset));
    EXPECT_FALSE(Prefab().HasFlag(Game::BundleHeader::kDiskCache));
    Game::BundleHeader none;
    size_t consumed = 0;
    std::string error;
    // An empty input with a null pointer has to be refused like any other truncated record.
    EXPECT_FALSE(none.Read(nullptr, 0, consumed, error));
}
} // namespace BundleHeaderTests
