// The engine's character categories and colour forms against Python's own tables.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/rich-text/core/MarkupChunks.h"
#include "game/rich-text/core/Reader.h"
#include "game/rich-text/core/RichContracts.h"
#include "game/rich-text/core/RichColor.h"
#include "tests/ToolProcess.h"

namespace
{
using namespace MarkupEngine;

// Debian's interpreter, where scripts/setup.sh installs python3-webcolors.
constexpr const char* kPython = "/usr/bin/python3";

// One line per UTF-16 unit: its category and its lower case when that is one unit (else -1).
constexpr const char* kCategoryScript = R"(
import unicodedata
for u in range(0x10000):
    c = chr(u)
    low = c.lower()
    print(unicodedata.category(c), ord(low) if len(low) == 1 else -1)
)";

TEST(RichTextOracles, LettersPunctuationAndLowerCaseAgreeWithPythonOverEveryUnit)
{
    const movra_test::ToolRun run = movra_test::RunTool(kPython, "-c '" + std::string(kCategoryScript) + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string category;
    long lower = 0;
    int checked = 0;
    int mismatches = 0;
    for (uint32_t unit = 0; unit < 0x10000; ++unit)
    {
        ASSERT_TRUE(lines >> category >> lower) << "python stopped at " << unit;
        // Python's character table is one Unicode version older than ICU's: units it does not
        // know yet are left out.
        if (category == "Cn")
            continue;
        const char16_t c = static_cast<char16_t>(unit);
        const bool letter = category[0] == 'L';
        const bool punctuation = category[0] == 'P';
        if (IsLetterUnit(c) != letter || IsPunctuationUnit(c) != punctuation)
        {
            ADD_FAILURE() << "unit " << std::hex << unit << " category " << category;
            ++mismatches;
        }
        if (lower >= 0 && ToLowerInvariant(c) != static_cast<char16_t>(lower))
        {
            ADD_FAILURE() << "unit " << std::hex << unit << " lower " << lower << " engine "
                          << int(ToLowerInvariant(c));
            ++mismatches;
        }
        ++checked;
        if (mismatches > 20)
            break;
    }
    EXPECT_GT(checked, 60000);
}

// Each name and every 3- and 6-digit form of a set of samples, as webcolors reads them.
constexpr const char* kColourScript = R"(
import webcolors
for name in ["black","red","green","blue","yellow","cyan","magenta","white","gray","orange","purple","skyblue","brown","pink","navy","silver","gold"]:
    r = webcolors.name_to_rgb(name)
    print(name, r.red, r.green, r.blue)
for h in ["#f08","#F08","#abc","#000","#fff","#1a2B3c","#FFFFFF","#00ff7f","#c0ffee","#BadA55"]:
    r = webcolors.hex_to_rgb(h)
    print(h, r.red, r.green, r.blue)
)";

TEST(RichTextOracles, ColourNamesAndHexadecimalFormsAgreeWithWebcolors)
{
    const movra_test::ToolRun run = movra_test::RunTool(kPython, "-c '" + std::string(kColourScript) + "'");
    ASSERT_EQ(run.status, 0) << "python3-webcolors is needed (scripts/setup.sh installs it): " << run.output;
    std::istringstream lines(run.output);
    std::string text;
    int r = 0, g = 0, b = 0;
    int seen = 0;
    while (lines >> text >> r >> g >> b)
    {
        const std::u16string units(text.begin(), text.end());
        const RichColor parsed = RichColor::Parse(units, RichColor(1, 2, 3, 4));
        EXPECT_EQ(parsed, RichColor(uint8_t(r), uint8_t(g), uint8_t(b), 255)) << text;
        ++seen;
    }
    EXPECT_EQ(seen, 27);
}
} // namespace

namespace
{
// Well-formed tags made at random, each followed by the attributes Python's html.parser reads
// from it: the tag line, the count, then one "name<TAB>value" line per attribute.
constexpr const char* kTagScript = R"(
import random
from html.parser import HTMLParser
random.seed(7)
letters = "abcdefghijKLMNOPxyz"
plain = letters + "0123456789#.-_:;"
class P(HTMLParser):
    def handle_starttag(self, tag, attrs): self.attrs = attrs
    handle_startendtag = handle_starttag
for n in range(300):
    names = random.sample(["href", "Width", "SRC", "color", "face", "id", "align", "Kind", "size"], random.randint(0, 4))
    parts = []
    for name in names:
        form = random.randint(0, 2)
        if form == 0:
            v = "".join(random.choice(plain) for _ in range(random.randint(1, 8)))
            parts.append(name + "=" + v)
        elif form == 1:
            v = "".join(random.choice(plain + " /<=") for _ in range(random.randint(0, 8)))
            parts.append(name + "=\"" + v.replace("\"", "") + "\"")
        else:
            v = "".join(random.choice(plain + " \"/<=") for _ in range(random.randint(0, 8)))
            parts.append(name + "=\x27" + v + "\x27")
    tag = "<font" + "".join(" " * random.randint(1, 3) + p for p in parts) + (" /" if random.random() < 0.3 else "") + ">"
    p = P(); p.attrs = None; p.feed(tag); p.close()
    print(tag)
    print(len(p.attrs))
    for k, v in p.attrs:
        print(k + "\t" + v)
)";

TEST(RichTextOracles, AttributesOfWellFormedTagsAgreeWithPythonsHtmlParser)
{
    const movra_test::ToolRun run = movra_test::RunTool(kPython, "-c '" + std::string(kTagScript) + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string tagLine;
    int tags = 0;
    while (std::getline(lines, tagLine))
    {
        std::string countLine;
        ASSERT_TRUE(std::getline(lines, countLine));
        const int count = std::stoi(countLine);
        Core::Reader reader;
        reader.SetSource(RichUtf16(tagLine));
        MarkupTag* tag = MarkupTagPool::Take();
        EXPECT_TRUE(tag->Read(reader)) << tagLine;
        EXPECT_EQ(static_cast<int>(tag->Attributes().size()), count) << tagLine;
        for (int i = 0; i < count; ++i)
        {
            std::string pair;
            ASSERT_TRUE(std::getline(lines, pair));
            const size_t tab = pair.find('\t');
            const std::u16string name = RichUtf16(pair.substr(0, tab));
            const std::u16string* value = tag->GetAttribute(name);
            ASSERT_NE(value, nullptr) << tagLine << " " << pair;
            EXPECT_EQ(RichUtf8(*value), pair.substr(tab + 1)) << tagLine;
        }
        tag->Dispose();
        ++tags;
    }
    EXPECT_EQ(tags, 300);
}
} // namespace
