// URL and Q encodings: the byte-level rules, and agreement with Python's urllib.parse,
// quopri and email.header over a table of inputs.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scripting-api/MovraEngine/Web/TextEncodings.h"
#include "scripting-api/MovraEngine/Web/UrlTranscoder.h"
#include "scripting-api/MovraEngine/Web/WWW.h"
#include "tests/TestTempDir.h"
#include "tests/scripting-api/MovraEngine/Web/WebTestSupport.h"

namespace UrlTranscoderTests
{
using MovraEngine::UrlTranscoder;
using WebTestSupport::Bytes;
using WebTestSupport::Str;
using WebTestSupport::Text;

std::string QEncode(const std::string& data)
{
    const UrlTranscoder::Tables& tables = UrlTranscoder::GetTables();
    return Text(UrlTranscoder::Encode(Bytes(data), tables.qpEscape, tables.qpBlank, tables.qpForbidden, true));
}

std::string Hex(const std::string& data)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : data)
    {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(UrlTranscoder, ByteRules)
{
    EXPECT_EQ(Text(UrlTranscoder::UrlEncode(Bytes("A \xE9"))), "A+%e9");
    EXPECT_EQ(QEncode("A \xE9"), "A_=E9");
    for (const std::string& control : {std::string(1, '\x7F'), std::string(1, '\x1F'), std::string(1, '\0'), std::string("\t")})
    {
        EXPECT_EQ(Text(UrlTranscoder::UrlEncode(Bytes(control))).front(), '%') << Hex(control);
        EXPECT_EQ(QEncode(control).front(), '=') << Hex(control);
    }
    const UrlTranscoder::Tables& tables = UrlTranscoder::GetTables();
    struct
    {
        const char* in;
        const char* out;
    } const decodes[] = {{"%4", "%4"}, {"%41", "A"}, {"%zz", "?"}, {"+", " "}, {"%4a%4A", "JJ"}, {"a%", "a%"}};
    for (const auto& row : decodes)
        EXPECT_EQ(Text(UrlTranscoder::Decode(Bytes(row.in), tables.urlEscape, tables.urlBlank)), row.out) << row.in;
    EXPECT_EQ(Text(UrlTranscoder::UrlDecode(Str("%C3%A9"), MovraEngine::Web::EncodingUTF8())), "\xC3\xA9");
    EXPECT_FALSE(UrlTranscoder::IsPrintableAscii(Bytes("\t")));
    EXPECT_TRUE(UrlTranscoder::IsPrintableAscii(Bytes("~")));
    EXPECT_TRUE(UrlTranscoder::IsPrintableAscii(Bytes("")));
    EXPECT_EQ(WebTestSupport::Raised([] { UrlTranscoder::UrlEncode(nullptr); }), "System.NullReferenceException: ");
    EXPECT_EQ(WebTestSupport::Raised([] { UrlTranscoder::UrlDecode(Str("a"), nullptr); }),
              "System.NullReferenceException: ");
}

TEST(UrlTranscoder, AgreesWithPythonsLibraries)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::vector<std::string> inputs = {
        "a=b&c d", "Hello, world!", "~-_.*'()", "caf\xC3\xA9 na\xC3\xAFve", "=?utf-8?Q?x?=", "quote\" back\\slash",
        "\xE6\x97\xA5\xE6\x9C\xAC", "100% + 1", all,
    };
    const std::string path = (TestProcessTempDir() / ("movra-transcode-" + std::to_string(getpid()) + ".txt")).string();
    {
        std::ofstream rows(path);
        for (const std::string& input : inputs)
            rows << Hex(input) << ' ' << Text(UrlTranscoder::UrlEncode(Bytes(input))) << ' ' << QEncode(input) << '\n';
    }
    const std::string command = "/usr/bin/python3 tests/scripting-api/MovraEngine/Web/fixtures/transcode_reference.py < " + path;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << "python3 did not start";
    std::vector<std::string> answers;
    char line[4096];
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
        answers.emplace_back(line, std::strlen(line) - (std::strlen(line) && line[std::strlen(line) - 1] == '\n'));
    const int status = pclose(pipe);
    std::remove(path.c_str());
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the python3 reference check failed to run";
    ASSERT_EQ(answers.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(answers[i], "ok") << Hex(inputs[i]);
}

TEST(UrlTranscoder, EscapeAndUnescapeUrl)
{
    using MovraEngine::WWW;
    EXPECT_EQ(WWW::EscapeUrl(nullptr), nullptr);
    tressel::String* empty = Str("");
    EXPECT_EQ(WWW::EscapeUrl(empty), empty);
    EXPECT_EQ(WWW::EscapeUrl(Str("a b"), nullptr), nullptr);
    EXPECT_EQ(Text(WWW::EscapeUrl(Str("a b/\xC3\xA9"))), "a+b%2f%c3%a9");
    EXPECT_EQ(Text(WWW::EscapeUrl(Str("\xC3\xA9"), MovraEngine::Web::GetEncoding("iso-8859-1"))), "%e9");
    EXPECT_EQ(WWW::UnescapeUrl(nullptr), nullptr);
    tressel::String* plain = Str("plain-text");
    EXPECT_EQ(WWW::UnescapeUrl(plain), plain);
    EXPECT_EQ(Text(WWW::UnescapeUrl(Str("a+b%2F%C3%A9"))), "a b/\xC3\xA9");
    EXPECT_EQ(WebTestSupport::Raised([] { WWW::UnescapeUrl(Str("a+b"), nullptr); }), "System.NullReferenceException: ");
    EXPECT_EQ(Text(WWW::UnescapeUrl(WWW::EscapeUrl(Str("x=1&y=\xE2\x82\xAC 2")))), "x=1&y=\xE2\x82\xAC 2");
}

TEST(TextEncodings, NamesThroughIconv)
{
    using namespace MovraEngine;
    EXPECT_EQ(Text(Web::WebName(Web::GetEncoding("ISO-8859-1"))), "iso-8859-1");
    EXPECT_EQ(Text(Web::WebName(Web::EncodingASCII())), "us-ascii");
    EXPECT_EQ(Text(Web::WebName(Web::GetEncoding("UTF-8"))), "utf-8");
    EXPECT_EQ(Text(Web::GetBytes(Web::EncodingASCII(), Str("a\xC3\xA9\xF0\x9F\x98\x80z"))), "a??z");
    EXPECT_EQ(Text(Web::GetString(Web::GetEncoding("latin1"), Bytes("caf\xE9"))), "caf\xC3\xA9");
    EXPECT_EQ(Text(Web::GetString(Web::GetEncoding("koi8-r"), Bytes("\xC1"))), "\xD0\xB0");
    EXPECT_EQ(Text(Web::GetString(Web::EncodingASCII(), Bytes("a\xFF"))), "a\xEF\xBF\xBD");
    for (const char* bad : {"x-no-such-charset", "", "../../etc/passwd"})
        EXPECT_NE(WebTestSupport::Raised([&] { Web::GetEncoding(bad); }).find("System.ArgumentException"), std::string::npos)
            << bad;
}
} // namespace UrlTranscoderTests
