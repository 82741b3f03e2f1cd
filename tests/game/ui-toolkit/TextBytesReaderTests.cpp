// The bytes reader: lines, "key = value" dictionaries, and CSV rows against Python's csv
// module on generated RFC 4180 text, plus fixtures for the reader's own quirks; UTF-8
// decoding of invalid input against Python's codecs.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/ui-toolkit/TextBytesReader.h"
#include "platform/tressel/Text.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"
#include "tests/TestTempDir.h"
#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

using InternalCallTests::Raised;
using XUI::TextBytesReader;

namespace
{
class TextBytesReaderTest : public ToolkitTest
{
};

TextBytesReader* ReaderOf(const std::string& text)
{
    auto* bytes = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        bytes->Items()[i] = static_cast<uint8_t>(text[i]);
    return TextBytesReader::New(bytes);
}

std::vector<std::string> Row(XUI::GrowList<tressel::String*>* row)
{
    std::vector<std::string> cells;
    if (row == nullptr)
        return {"<none>"};
    for (int32_t i = 0; i < row->count; ++i)
        cells.push_back(tressel::StringToUtf8(row->items->Items()[i]));
    return cells;
}

std::vector<std::vector<std::string>> AllRows(const std::string& text)
{
    TextBytesReader* reader = ReaderOf(text);
    std::vector<std::vector<std::string>> rows;
    while (auto* row = reader->ReadCsvRow())
        rows.push_back(Row(row));
    return rows;
}

// Runs the system's Python with the script; its standard output is the result.
constexpr const char* kPython = "/usr/bin/python3";

std::string Python(const std::string& script)
{
    std::string out;
    if (::access(kPython, X_OK) != 0)
    {
        ADD_FAILURE() << kPython << " is needed as the oracle of these tests (Debian package python3)";
        return out;
    }
    const std::filesystem::path file = TestProcessTempDir() / "oracle.py";
    std::ofstream(file) << script;
    FILE* pipe = popen((std::string(kPython) + " " + file.string()).c_str(), "r");
    if (pipe == nullptr)
    {
        ADD_FAILURE() << "cannot start " << kPython;
        return out;
    }
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, got);
    EXPECT_EQ(pclose(pipe), 0) << "python3 failed: " << script;
    return out;
}

std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string ToHex(const std::string& bytes)
{
    std::string out;
    char two[3];
    for (unsigned char c : bytes)
    {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}
} // namespace

TEST_F(TextBytesReaderTest, LinesSkipOrKeepEmptyOnes)
{
    EXPECT_EQ(ReaderOf("\n\n\n")->ReadLine(), nullptr);
    TextBytesReader* keep = ReaderOf("\n\n\n");
    for (int i = 0; i < 3; ++i)
    {
        tressel::String* line = keep->ReadLine(false);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->length, 0);
    }
    EXPECT_EQ(keep->ReadLine(false), nullptr);
    EXPECT_EQ(keep->offset, 3);

    TextBytesReader* crlf = ReaderOf("a\r\nb");
    EXPECT_EQ(tressel::StringToUtf8(crlf->ReadLine(false)), "a");
    EXPECT_EQ(tressel::StringToUtf8(crlf->ReadLine(false)), "");
    EXPECT_EQ(tressel::StringToUtf8(crlf->ReadLine(false)), "b");
    EXPECT_EQ(crlf->offset, 5);
    EXPECT_FALSE(crlf->CanRead());
    EXPECT_EQ(Raised([] { TextBytesReader::New(static_cast<tressel::ArrayOf<uint8_t>*>(nullptr))->ReadLine(); })
                  .rfind("NullReferenceException", 0),
              0u);
}

TEST_F(TextBytesReaderTest, DictionaryLines)
{
    const TextBytesReader::Dictionary d = ReaderOf("// comment = no\n"
                                                   " Title = Hello \\n World \n"
                                                   "a=b=c\n"
                                                   "=skipped\n"
                                                   "skipped=\n"
                                                   "plain line\n"
                                                   "Title = Later\n")
                                              ->ReadDictionary();
    EXPECT_EQ(d.size(), 2u);
    EXPECT_EQ(d.at("Title"), "Later");
    EXPECT_EQ(d.at("a"), "b=c");
    EXPECT_EQ(ReaderOf("Title = Hello \\n World")->ReadDictionary().at("Title"), "Hello \n World");

    // Empty parts are dropped before the split counts its two parts: signs before the key
    // and right after it are not part of either.
    const TextBytesReader::Dictionary signs = ReaderOf("=lead=one\n"
                                                       "==twice==two\n"
                                                       "gap==b=c\n"
                                                       "space= =d\n"
                                                       "===\n"
                                                       "==only\n"
                                                       "tail==\n")
                                                  ->ReadDictionary();
    EXPECT_EQ(signs, (TextBytesReader::Dictionary{{"lead", "one"}, {"twice", "two"}, {"gap", "b=c"}, {"space", "=d"}}));
}

TEST_F(TextBytesReaderTest, CsvQuirksOfTheReader)
{
    const struct
    {
        const char* text;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"plain,\"with, comma\",end\n", {{"plain", "with, comma", "end"}}},
        {"a,\"say \"\"hi\"\"\",b", {{"a", "say \"hi\"", "b"}}},
        // A separator at the end of a line adds no empty field.
        {"a,b,\n", {{"a", "b"}}},
        {"a,,b\n", {{"a", "", "b"}}},
        // Text after a closing quote up to the next comma joins the quoted text.
        {"\"ab\"cd,e\n", {{"ab", "ab\"cd", "e"}}},
        // A quoted field over two lines keeps both, joined by a line break.
        {"k,\"one\ntwo\",after\nnext,row\n", {{"k", "one\ntwo", "after"}, {"next", "row"}}},
        {"k,\"\nfrom the next line\"\n", {{"k", "\nfrom the next line"}}},
        {"k,line\\nbreak\n", {{"k", "line\nbreak"}}},
        // A line ends at a carriage return as well, so a quoted CRLF gives two line breaks.
        {"k,\"a\r\nb\"\r\nnext,row\r\n", {{"k", "a\n\nb"}, {"next", "row"}}},
        {"k,\"never closed\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AllRows(c.text), c.rows) << c.text;
}

TEST_F(TextBytesReaderTest, CsvRowsMatchPythonsCsvModule)
{
    // Rows of random fields (commas, quotes, line feeds, non-ASCII letters), written by
    // csv.writer with RFC 4180's CRLF between records and with bare line feeds; the
    // expected fields come back hex-encoded, one row per line. Line breaks inside quoted
    // fields are line feeds: the reader ends a line at a carriage return too, so a quoted
    // CRLF comes back as two line breaks (a quirk of its own, see CsvQuirksOfTheReader).
    for (const char* terminator : {"\\r\\n", "\\n"})
    {
        SCOPED_TRACE(terminator);
        const std::string out = Python(std::string(R"PY(
import csv, io, random, sys
terminator = ')PY") + terminator + R"PY('
random.seed(7 + len(terminator))
alphabet = ['a', 'b', 'Z', ' ', ',', '"', '\n', 'é', 'ß', '中', '😀', '1', '-', ';']
rows = []
for r in range(300):
    fields = []
    for f in range(random.randint(2, 6)):
        text = ''.join(random.choice(alphabet) for _ in range(random.randint(0, 12)))
        fields.append(text)
    if fields[-1] == '':
        fields[-1] = 'x'
    if fields[0] == '' or fields[0][0] in ' \n':
        fields[0] = 'k' + fields[0]
    rows.append(fields)
buf = io.StringIO()
csv.writer(buf, lineterminator=terminator, quoting=csv.QUOTE_MINIMAL).writerows(rows)
text = buf.getvalue()
assert list(csv.reader(io.StringIO(text))) == rows
sys.stdout.write(text.encode('utf-8').hex() + '\n')
for fields in rows:
    sys.stdout.write(','.join(f.encode('utf-8').hex() for f in fields) + '\n')
)PY");
        std::istringstream lines(out);
        std::string textHex;
        ASSERT_TRUE(std::getline(lines, textHex));
        const std::string text = FromHex(textHex);
        EXPECT_EQ(text.find("\r\n") != std::string::npos, std::string(terminator).size() == 4);
        std::vector<std::vector<std::string>> expected;
        std::string line;
        while (std::getline(lines, line))
        {
            std::vector<std::string> fields;
            std::stringstream cells(line);
            std::string cell;
            while (std::getline(cells, cell, ','))
                fields.push_back(FromHex(cell));
            if (!line.empty() && line.back() == ',')
                fields.push_back("");
            expected.push_back(fields);
        }
        ASSERT_EQ(expected.size(), 300u);
        const std::vector<std::vector<std::string>> rows = AllRows(text);
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i], expected[i]) << "row " << i;
    }
}

TEST_F(TextBytesReaderTest, InvalidUtf8DecodesAsPythonDoes)
{
    const std::vector<std::string> inputs = {
        "41c3",   "c328",     "e282",   "e28228",   "f0908c",   "ff41", "c0af",
        "eda080", "f4908080", "80bf41", "e282ac41", "f09f9880", "fe",   "41c2",
    };
    std::string script = "import sys\nfor h in [";
    for (const std::string& h : inputs)
        script += "'" + h + "',";
    script += "]:\n    sys.stdout.write(bytes.fromhex(h).decode('utf-8', 'replace').encode('utf-8').hex() + '\\n')\n";
    std::istringstream expected(Python(script));
    for (const std::string& h : inputs)
    {
        std::string want;
        ASSERT_TRUE(std::getline(expected, want));
        const std::string bytes = FromHex(h);
        auto* array = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i)
            array->Items()[i] = static_cast<uint8_t>(bytes[i]);
        const std::string got =
            tressel::StringToUtf8(TextBytesReader::DecodeLine(array, 0, static_cast<int32_t>(bytes.size())));
        EXPECT_EQ(ToHex(got), want) << h;
    }

    // Random byte strings, most of them invalid: lead bytes, continuation bytes, surrogates
    // and overlong forms mixed with ASCII; each line is the input and Python's decoding.
    std::istringstream generated(Python(R"PY(
import random, sys
random.seed(11)
pool = [0x41, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1, 0xc2, 0xdf, 0xe0, 0xe1,
        0xec, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf3, 0xf4, 0xf5, 0xf8, 0xfe, 0xff]
for _ in range(400):
    data = bytes(random.choice(pool) if random.random() < 0.8 else random.randrange(256)
                 for _ in range(random.randint(1, 10)))
    sys.stdout.write(data.hex() + ' ' + data.decode('utf-8', 'replace').encode('utf-8').hex() + '\n')
)PY"));
    int compared = 0;
    std::string input, want;
    while (generated >> input >> want)
    {
        const std::string bytes = FromHex(input);
        auto* array = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i)
            array->Items()[i] = static_cast<uint8_t>(bytes[i]);
        EXPECT_EQ(ToHex(tressel::StringToUtf8(
                      TextBytesReader::DecodeLine(array, 0, static_cast<int32_t>(bytes.size())))),
                  want)
            << input;
        ++compared;
    }
    EXPECT_EQ(compared, 400);
}

TEST_F(TextBytesReaderTest, OpenReadsWholeFilesAndScriptsStayInTheirFolders)
{
    const std::filesystem::path file = TestProcessTempDir() / "big.txt";
    std::string content(300000, 'x');
    content += "\nend";
    std::ofstream(file, std::ios::binary) << content;
    TextBytesReader* reader = TextBytesReader::Open(tressel::NewString(file.c_str()));
    ASSERT_EQ(reader->buffer->length, content.size());
    EXPECT_EQ(reader->buffer->Items()[content.size() - 1], 'd');
    EXPECT_NE(Raised([&] { TextBytesReader::Open(tressel::NewString((file.string() + ".missing").c_str())); }), "");
    EXPECT_EQ(Raised([&] { TextBytesReader::OpenForScript(tressel::NewString("/etc/passwd")); })
                  .rfind("SecurityException", 0),
              0u);
}
