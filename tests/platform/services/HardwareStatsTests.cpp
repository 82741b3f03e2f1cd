// The hardware report's form: escaping, the shortened version, the flags word, the digest
// against md5sum's, the body as Python's form parser reads it, and when a report is sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/services/HardwareStats.h"
#include "tests/TestTempDir.h"

namespace
{
const char* kSalt = "saltsaltsaltsaltsaltsaltsalt";

// The version ends with the driver's text, so the body and digest need the shortened form, and the
// application id has a slash and a space to test escaping.
HardwareStatsFields Sample()
{
    HardwareStatsFields fields;
    fields.os = "Linux 6.1";
    fields.cpu = "x86_64";
    fields.gfxName = "llvmpipe";
    fields.gfxVendor = "Mesa";
    fields.gfxVersion = "OpenGL ES 3.2 Mesa-22.3";
    fields.gfxDriver = "Mesa-22.3";
    fields.cpuCount = 8;
    fields.ramMB = 16000;
    fields.vramMB = 0;
    fields.screenWidth = 1136;
    fields.screenHeight = 640;
    fields.appId = "com.example.demo/a b";
    fields.uuid = "1234-uuid";
    fields.model = "x86_64";
    fields.build = "1.0";
    return fields;
}

TEST(HardwareStats, EscapingTable)
{
    struct Row
    {
        // Escaping works byte by byte with lower-case hex, so a two-byte UTF-8 letter becomes two
        // escapes. A space becomes a plus, and a real plus has to become %2b to stay distinct from
        // it.
        const char* in;
        const char* out;
    } const rows[] = {
        {"a b", "a+b"},
        {"a/b", "a%2fb"},
        {"\xC3\xA9", "%c3%a9"},
        {"@&;:<>=?\"'\\!#%+", "%40%26%3b%3a%3c%3e%3d%3f%22%27%5c%21%23%25%2b"},
        {"A-z_0.9~()*,$", "A-z_0.9~()*,$"},
        {"\t\x7f", "%09%7f"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(HardwareStatsEscape(row.in), row.out) << row.in;
}

TEST(HardwareStats, ShortVersionFlagsAndDigest)
{
    // The driver's text is cut from the end together with the space before it. A version that
    // starts with the driver's text stays whole, and so does one without it or with an empty
    // driver.
    EXPECT_EQ(HardwareStatsShortVersion("OpenGL ES 2.0 APPLE-12.0.38", "APPLE-12.0.38"), "OpenGL ES 2.0");
    EXPECT_EQ(HardwareStatsShortVersion("OpenGL ES 2.0", "Mesa"), "OpenGL ES 2.0");
    EXPECT_EQ(HardwareStatsShortVersion("Mesa 3.0", "Mesa"), "Mesa 3.0");
    EXPECT_EQ(HardwareStatsShortVersion("OpenGL ES 3.2", ""), "OpenGL ES 3.2");
    // The base is negative because the top bit of the 32-bit word is set. Bits 24 and 25 are clear
    // in it, so adding their values is the same as setting them: the first gives -1056962366.
    EXPECT_EQ(HardwareStatsFlags(false, false), -1073739582);
    EXPECT_EQ(HardwareStatsFlags(true, false), -1073739582 + (1 << 24));
    EXPECT_EQ(HardwareStatsFlags(true, true), -1073739582 + (1 << 24) + (1 << 25));
    // printf %s 'salt...1234-uuidLinux 6.1x86_64llvmpipeMesaOpenGL ES 3.2' | md5sum
    EXPECT_EQ(HardwareStatsDigest("saltsaltsaltsaltsaltsaltsalt", Sample()), "fe7b6176a9fac233bba387c5c0609f9d");
}

TEST(HardwareStats, PythonsFormParserReadsTheBody)
{
    const std::string body = HardwareStatsBody(kSalt, Sample());
    EXPECT_EQ(body.find('\n'), std::string::npos);
    EXPECT_EQ(body.rfind("os=Linux+6.1&cpu=x86_64&gfxname=llvmpipe&gfxvendor=Mesa&gfxversion=OpenGL+ES+3.2&", 0), 0u)
        << body;
    TestTempDir dir("hwstats");
    const std::string file = (dir.Path() / "body.txt").string();
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // The body is written as raw bytes, so the parser sees exactly what was built.
    std::fwrite(body.data(), 1, body.size(), out);
    std::fclose(out);
    const std::string command =
        "python3 -c \"import sys, urllib.parse; q = urllib.parse.parse_qs(open(sys.argv[1]).read(), "
        "keep_blank_values=True, strict_parsing=True); "
        "print('|'.join(k + '=' + q[k][0] for k in ['os','gfxversion','gfxdriver','cpucount','screen','platform','flags',"
        "'hash','appId','uuid','movra','build']))\" " +
        file;
    // Strict parsing makes Python raise an error on a malformed pair, which shows up as a nonzero
    // exit status. Reading from a file keeps the body out of the shell's quoting.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << "python3 did not start";
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof(line), pipe) != nullptr;
    // The exit status is checked before the line, so a refused body is reported as such and not as
    // missing output. The pipe is closed on both paths.
    ASSERT_EQ(pclose(pipe), 0) << "python3's parse_qs refused the body: " << body;
    ASSERT_TRUE(read);
    // These are the values after decoding: spaces and the slash are back, the version has lost its
    // driver part, and the width and height have become one field. The last newline is from
    // Python's print, which fgets keeps.
    EXPECT_EQ(std::string(line),
              "os=Linux 6.1|gfxversion=OpenGL ES 3.2|gfxdriver=Mesa-22.3|cpucount=8|screen=1136 x 640|platform=8|"
              "flags=-1073739582|hash=" +
                  HardwareStatsDigest(kSalt, Sample()) +
                  "|appId=com.example.demo/a b|uuid=1234-uuid|movra=2.6.3r1|build=1.0\n");
}

TEST(HardwareStats, SentOnlyWhenEnabledAddressedAndNotDone)
{
    using D = HardwareStatsDecision;
    const HardwareStatsSettings good{"https://stats.example/HWStats.cgi", kSalt};
    const HardwareStatsSettings loopback{"http://127.0.0.1:8080/HWStats.cgi", kSalt};
    // Each refused row changes one thing from a row that sends, so its decision has one cause.
    // Plain http passes for the loopback address but not for a named host, and https is refused
    // when the address carries a user name and password.
    struct Row
    {
        bool interactive, enabled, done;
        HardwareStatsSettings settings;
        D decision;
    } const rows[] = {
        {true, true, false, good, D::Send},
        {true, true, false, loopback, D::Send},
        {false, true, false, good, D::NotInteractive},
        {true, false, false, good, D::Disabled},
        {true, true, true, good, D::AlreadyDone},
        {true, true, false, {"", kSalt}, D::NoAddress},
        {true, true, false, {"http://stats.example/HWStats.cgi", kSalt}, D::BadAddress},
        {true, true, false, {"https://user:pw@stats.example/", kSalt}, D::BadAddress},
        {true, true, false, {"ftp://stats.example/", kSalt}, D::BadAddress},
        {true, true, false, {"https://stats.example/", "short"}, D::BadSalt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DecideHardwareStats(row.interactive, row.enabled, row.done, row.settings), row.decision)
            << row.settings.url << " " << DescribeHardwareStatsDecision(row.decision);
}
} // namespace
