// The bytes reader: lines, "key = value" dictionaries, and CSV rows against Python's csv
// module on generated RFC 4180 text, plus fixtures for the reader's own quirks; UTF-8
// decoding of invalid input against Python's codecs.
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

// Runs python3 with the script; its standard output is the result.
std::string Python(const std::string& script)
{
    const std::filesystem::path file = TestProcessTempDir() / "oracle.py";
    std::ofstream(file) << script;
    std::string out;
    FILE* pipe = popen(("python3 " + file.string()).c_str(), "r");
    if (pipe == nullptr)
        return out;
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
        {"k,\"never closed\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AllRows(c.text), c.rows) << c.text;
}

TEST_F(TextBytesReaderTest, CsvRowsMatchPythonsCsvModule)
{
    // Rows of random fields (commas, quotes, line feeds, non-ASCII letters), written by
    // csv.writer; the expected fields come back hex-encoded, one row per line.
    const std::string out = Python(R"PY(
import csv, io, random, sys
random.seed(7)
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
csv.writer(buf, lineterminator='\n', quoting=csv.QUOTE_MINIMAL).writerows(rows)
text = buf.getvalue()
assert list(csv.reader(io.StringIO(text))) == rows
sys.stdout.write(text.encode('utf-8').hex() + '\n')
for fields in rows:
    sys.stdout.write(','.join(f.encode('utf-8').hex() for f in fields) + '\n')
)PY");
    std::istringstream lines(out);
    std::string textHex;
    ASSERT_TRUE(std::getline(lines, textHex));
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
    const std::vector<std::vector<std::string>> rows = AllRows(FromHex(textHex));
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << "row " << i;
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
        std::string gotHex;
        char two[3];
        for (unsigned char c : got)
        {
            std::snprintf(two, sizeof two, "%02x", c);
            gotHex += two;
        }
        EXPECT_EQ(gotHex, want) << h;
    }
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
