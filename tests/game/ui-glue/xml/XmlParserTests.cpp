/*
 * Checks the XML reader at three levels: the events the parser sends to a handler, the tree the
 * builder makes from them, and the output of the command line tool. Trees are compared through
 * their written form, and errors through their type, position and part of their message. Malformed
 * syntax raises XmlParseError, while well-formed pieces that break a rule of the tree raise
 * std::invalid_argument. The tool is run as a separate process beside a Python script that prints
 * the same format, and that test is built only when MOVRA_XML_TOOL is defined.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/ui-glue/xml/XmlTreeBuilder.h"
#include "tests/TestTempDir.h"

namespace XmlParserTests
{
// Every handler call as one line.
class RecordingHandler : public Game::XmlContentHandler
{
public:
    // Holds the calls in the order of their arrival. Each kind has its own prefix, so text
    // reported through the wrong callback shows up as a different line.
    std::vector<std::string> events;

    void OnStartParsing(Game::SimpleXmlParser&) override { events.push_back("start"); }
    void OnEndParsing(Game::SimpleXmlParser&) override { events.push_back("end"); }
    // Joins the attributes in list order as name=value without quotes. The values arrive decoded,
    // so y="&amp;&#65;" is recorded as y=&A.
    void OnStartTag(const std::string& name, const Game::XmlAttributeList& attributes) override
    {
        std::string line = "<" + name;
        for (size_t i = 0; i < attributes.Count(); ++i)
            line += " " + attributes.GetName(i) + "=" + attributes.GetValue(i);
        events.push_back(line + ">");
    }
    void OnEndTag(const std::string& name) override { events.push_back("</" + name + ">"); }
    void OnProcessingInstruction(const std::string& target, const std::string& text) override
    {
        events.push_back("?" + target + "|" + text);
    }
    void OnChars(const std::string& text) override { events.push_back("chars|" + text); }
    void OnIgnorableWhitespace(const std::string& text) override { events.push_back("ws|" + text); }
};

TEST(SimpleXmlParserTest, ReportsEachPieceOfTheDocumentToTheHandlerInOrder)
{
    Game::SimpleXmlParser parser;
    RecordingHandler handler;
    // Packs the awkward cases into one document. An empty tag must report both a start and an end,
    // a single '?' inside an instruction must not end it, and the first of the three closing
    // brackets belongs to the CDATA content, which is therefore "<]".
    parser.Parse("<?xml version=\"1.0\"?>\n<a x='1' y=\"&amp;&#65;\">\n"
                 "  <b/>t<!-- c -->u<![CDATA[<]]]>\n<?pi a?b?></a>\n",
                 handler);
    // The comment does not split the text; the CDATA section and the line feed after it join it.
    const std::vector<std::string> expected = {
        "start", "?xml|version=\"1.0\"", "ws|\n", "<a x=1 y=&A>", "ws|\n  ", "<b>", "</b>",
        "chars|tu<]\n", "?pi|a?b", "</a>", "ws|\n", "end",
    };
    EXPECT_EQ(handler.events, expected);
    // A finished parse leaves the parser ready for the next one.
    EXPECT_EQ(parser.GetLine(), 1);
    EXPECT_EQ(parser.GetColumn(), 0);
}

// The second argument of IsNameChar tells whether the character would begin the name. Digits, '-',
// '.' and combining marks may follow but not begin, so the two answers are checked separately.
TEST(SimpleXmlParserTest, NameCharactersFollowTheirUnicodeCategory)
{
    struct Case
    {
        int32_t c;
        bool first, later;
    };
    // The category alone does not settle it: 0x02B0 is a modifier letter that may only follow,
    // while 0x0559, 0x02BB and 0x06E5 are of the same category and may also begin a name. The last
    // row is refused in both places.
    const Case cases[] = {
        {'a', true, true},     {'Z', true, true},     {':', true, true},     {'_', true, true},
        {'-', false, true},    {'.', false, true},    {'5', false, true},    {' ', false, false},
        {'=', false, false},   {'>', false, false},   {0x00E9, true, true},  {0x01C5, true, true},  // Lt
        {0x4E2D, true, true},  {0x2160, true, true},  {0x02B0, false, true},                          // Lo, Nl, Lm
        {0x0301, false, true}, {0x0903, false, true}, {0x20DD, false, true},                          // Mn, Mc, Me
        {0x0660, false, true}, {0x0559, true, true},  {0x02BB, true, true},  {0x06E5, true, true},
        {0x00B7, false, false}, {0x2028, false, false}, {0x1F600, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Game::SimpleXmlParser::IsNameChar(c.c, true), c.first) << std::hex << c.c;
        EXPECT_EQ(Game::SimpleXmlParser::IsNameChar(c.c, false), c.later) << std::hex << c.c;
    }
}

// Compares ToXml with the expected text, so both the reading and the writing are covered. The
// writer uses double quotes, shortens elements without content to the empty form, and puts an
// element's text before its children.
TEST(XmlTreeBuilderTest, BuildsTheTreesOfTheseDocuments)
{
    struct Case
    {
        const char* document;
        const char* tree;
    };
    // Text around children is joined into one string: 1, 2 and 3 around b and c become 123. A run
    // of white space alone is dropped, but a blank directly before a CDATA section belongs to the
    // same run as its x and is kept. "&amp;lt;" is decoded once to "&lt;" and has its ampersand
    // escaped again on writing.
    const Case cases[] = {
        {"<a x='1' y=\"2\"/>", "<a x=\"1\" y=\"2\"/>"},
        {"<?xml version=\"1.0\"?><a/>", "<a/>"},
        {"<?empty?><a/>", "<a/>"},
        {"<a>x&#66;y</a>", "<a>xBy</a>"},
        {"<a>&#x41;</a>", "<a>A</a>"},
        {"<a>&#x1F600;</a>", "<a>\xF0\x9F\x98\x80</a>"},
        // Decoded once and stored as decoded.
        {"<a>&lt;b&gt;</a>", "<a>&lt;b&gt;</a>"},
        {"<a v='&amp;lt;'/>", "<a v=\"&amp;lt;\"/>"},
        // Text after a child's end tag belongs to the parent.
        {"<a><b>x</b>y</a>", "<a>y<b>x</b></a>"},
        {"<a>1<b/>2<c/>3</a>", "<a>123<b/><c/></a>"},
        {"<a>\n  <b/>\n</a>\n", "<a><b/></a>"},
        {"<a><![CDATA[ <x> ]]></a>", "<a> &lt;x&gt; </a>"},
        {"<a> <![CDATA[x]]></a>", "<a> x</a>"},
        {"<a><![CDATA[]]]]></a>", "<a>]]</a>"},
        {"<a><!-- - -->b</a>", "<a>b</a>"},
        {"<ns:a xml:lang='en' b.c-d='1'/>", "<ns:a xml:lang=\"en\" b.c-d=\"1\"/>"},
        {"<\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD='\xE2\x82\xAC'/>", "<\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD=\"\xE2\x82\xAC\"/>"},
        {"<a b = \"1\"\n c='2' ></a >", "<a b=\"1\" c=\"2\"/>"},
    };
    for (const Case& c : cases)
    {
        // A new builder for each case, so a document that fails cannot affect the next one.
        Game::XmlTreeBuilder builder;
        try
        {
            builder.LoadXml(c.document);
        }
        catch (const std::exception& e)
        {
            // Records the failure and goes on, so one bad document does not hide the results of
            // those after it.
            ADD_FAILURE() << c.document << ": " << e.what();
            continue;
        }
        // Ends the test on a missing root, because the next line dereferences it.
        ASSERT_NE(builder.GetRoot(), nullptr) << c.document;
        EXPECT_EQ(builder.GetRoot()->ToXml(), c.tree) << c.document;
    }
}

TEST(XmlTreeBuilderTest, TheEmptyTagFormGivesOneRootWithTwoAttributesAndNoChildren)
{
    Game::XmlTreeBuilder builder;
    builder.LoadXml("<a x='1' y=\"2\"/>");
    const Game::XmlTreeNode* root = builder.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetTag(), "a");
    EXPECT_EQ(root->GetAttributes().size(), 2u);
    EXPECT_TRUE(root->GetChildren().empty());
    // An element without text has no value at all, which is different from an empty string. An
    // absent attribute is likewise a null pointer, so callers must test before dereferencing.
    EXPECT_FALSE(root->GetText().has_value());
    ASSERT_NE(root->GetAttribute("y"), nullptr);
    EXPECT_EQ(*root->GetAttribute("y"), "2");
    EXPECT_EQ(root->GetAttribute("z"), nullptr);
}

// The line counts from 1, and the column starts again after a line feed. In the first case the
// eight characters <a x='1' are accepted before the y is refused, so the error is at 1:8. In the
// mismatch case <b></c> takes up seven characters of the second line, which gives 2:7.
TEST(XmlTreeBuilderTest, SyntaxErrorsCarryTheirLineAndColumn)
{
    struct Case
    {
        std::string document;
        int32_t line, column;
        const char* messagePart;
    };
    // The code points cover zero, a surrogate, one past 0x10FFFF, and twenty digits that overflow
    // even 64 bits. The last is still read up to its semicolon, at column 26, and reported like
    // the others. Of the two UTF-8 cases, one has a lead byte without its continuation and the
    // other encodes the surrogate 0xD800; both are reported at column 3, after <a>.
    const Case cases[] = {
        {"<a x='1'y='2'/>", 1, 8, "whitespace expected"},
        {"<!DOCTYPE a><a/>", 1, 9, "document type"},
        {"<a><!-- x -- y --></a>", 1, 13, "'--'"},
        {"<a>", 1, 3, "'a' still open"},
        {"<a><b>", 1, 6, "'b' still open"},
        {"</a>", 1, 1, "unexpected end"},
        {"<a>\n<b></c></a>", 2, 7, "does not match"},
        {"<a>\n\nx&bogus;</a>", 3, 9, "entity 'bogus'"},
        {"<a>&#0;</a>", 1, 7, "invalid code point"},
        {"<a>&#xD800;</a>", 1, 11, "invalid code point"},
        {"<a>&#x110000;</a>", 1, 13, "invalid code point"},
        {"<a>&#99999999999999999999;</a>", 1, 26, "invalid code point"},
        {"<a>&#;</a>", 1, 6, "invalid code point"},
        {"<a x=1/>", 1, 6, "quote"},
        {"<a x='1", 1, 8, "unexpected end"},
        {"<a><![CDATA[x", 1, 14, "unexpected end"},
        {"<a><!foo/></a>", 1, 8, "invalid declaration"},
        {"<a><![CDAT[x]]></a>", 1, 10, "invalid declaration"},
        {"<1a/>", 1, 1, "name was expected"},
        {"<a>\xC3</a>", 1, 3, "UTF-8"},
        {"<a>\xED\xA0\x80</a>", 1, 3, "UTF-8"},
        // An attribute must follow white space, the end of the text included.
        {"<a", 1, 2, "whitespace expected"},
        {"<a x='1'", 1, 8, "whitespace expected"},
        {"<a ", 1, 3, "name was expected"},
    };
    for (const Case& c : cases)
    {
        Game::XmlTreeBuilder builder;
        try
        {
            builder.LoadXml(c.document);
            // Reached only when the document was accepted. An exception of another type is not
            // caught here and fails the whole test.
            ADD_FAILURE() << c.document << " parsed";
        }
        catch (const Game::XmlParseError& e)
        {
            EXPECT_EQ(e.Line, c.line) << c.document << ": " << e.what();
            EXPECT_EQ(e.Column, c.column) << c.document << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << c.document << ": " << e.what();
        }
    }
}

// A second root, text outside the root and a repeated attribute are syntactically readable, so
// they surface as std::invalid_argument from the tree and not as XmlParseError with a position.
TEST(XmlTreeBuilderTest, TreeRuleViolationsAreArgumentErrorsAndKeepThePartialTree)
{
    const char* documents[] = {"<a/><b/>", "x<a/>", "<a/>x", "<a>kept</a>x", "<a x='1' x='2'/>"};
    for (const char* document : documents)
    {
        Game::XmlTreeBuilder builder;
        EXPECT_THROW(builder.LoadXml(document), std::invalid_argument) << document;
    }
    Game::XmlTreeBuilder builder;
    // Text after the root's end tag leaves the root's own text as it was.
    EXPECT_THROW(builder.LoadXml("<a>kept<b/></a>stray"), std::invalid_argument);
    ASSERT_NE(builder.GetRoot(), nullptr);
    EXPECT_EQ(builder.GetRoot()->GetText().value_or(""), "kept");
    // The element c is already attached when its second x is refused, so the partial tree has two
    // children, b and c. The root from the load before, which had one child, has been replaced.
    EXPECT_THROW(builder.LoadXml("<a><b/><c x='1' x='2'/></a>"), std::invalid_argument);
    ASSERT_NE(builder.GetRoot(), nullptr);
    EXPECT_EQ(builder.GetRoot()->GetChildren().size(), 2u);
    // The builder is reusable after a failure.
    builder.LoadXml("<z/>");
    EXPECT_EQ(builder.GetRoot()->ToXml(), "<z/>");
}

// Both limits are taken from the parser's constants, so the test follows them if they change.
TEST(XmlTreeBuilderTest, DepthAndSizeAreCapped)
{
    auto nested = [](size_t depth) {
        std::string text;
        for (size_t i = 0; i < depth; ++i)
            text += "<e>";
        for (size_t i = 0; i < depth; ++i)
            text += "</e>";
        return text;
    };
    Game::XmlTreeBuilder builder;
    EXPECT_NO_THROW(builder.LoadXml(nested(Game::SimpleXmlParser::kMaxDepth)));
    // The depth limit is inclusive: kMaxDepth nested elements load and one more is refused.
    EXPECT_THROW(builder.LoadXml(nested(Game::SimpleXmlParser::kMaxDepth + 1)), Game::XmlParseError);
    // The content alone fills the limit, and the two tags add seven bytes, so the document is just
    // over it.
    std::string big = "<a>" + std::string(Game::SimpleXmlParser::kMaxDocumentBytes, 'x') + "</a>";
    EXPECT_THROW(builder.LoadXml(big), Game::XmlParseError);
}

#ifdef MOVRA_XML_TOOL
// Runs a shell command and returns its standard output. If the pipe cannot be opened the result is
// empty and status keeps the caller's value, so callers set it beforehand to a value that fails
// their check.
std::string RunCommand(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    // Reads until the command closes its output. Closing the pipe earlier could cut the command
    // off while it is still writing.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    // Waits for the command to end and yields its wait status, which is 0 only for a normal exit
    // with code 0.
    status = pclose(pipe);
    return out;
}

// The tool's tree of a document equals the tree Python's ElementTree reads from it (text
// chunks that are whitespace only dropped, the others joined as this reader keeps them).
TEST(XmlToolTest, PrintsTheTreeThatAnIndependentParserReads)
{
    // ElementTree stores text after a child as that child's tail, so dump gathers the element's
    // own text and its children's tails, drops the blank chunks and joins the rest. For the second
    // document this gives a the text xzw. The layout, with two spaces per level and a separate
    // text line, has to match the tool's output exactly.
    const char* script = R"PY(
import sys, xml.etree.ElementTree as ET
def q(t):
    return '"' + t.replace('&','&amp;').replace('<','&lt;').replace('>','&gt;').replace('"','&quot;').replace("'",'&apos;') + '"'
def dump(e, d):
    out = '  '*d + e.tag + ''.join(' %s=%s' % (k, q(v)) for k, v in e.attrib.items()) + '\n'
    chunks = [e.text] + [c.tail for c in e]
    text = ''.join(c for c in chunks if c and c.strip(' \t\n\r'))
    if text:
        out += '  '*d + '  text ' + q(text) + '\n'
    return out + ''.join(dump(c, d + 1) for c in e)
sys.stdout.write(dump(ET.parse(sys.argv[1]).getroot(), 0))
)PY";
    TestTempDir dir("xml-tool");
    const std::string scriptPath = (dir.Path() / "dump.py").string();
    // The stream is a temporary and closes at the end of the statement, so the script is
    // completely on disk before Python opens it. The documents below are written in the same way.
    std::ofstream(scriptPath) << script;
    const char* documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config mode=\"demo\">\n  <!-- servers -->\n"
        "  <server name=\"east\" port='7001'>first &amp; best</server>\n  <server name=\"w&#233;st\"/>\n"
        "  <note><![CDATA[a < b]]> and more</note>\n</config>\n",
        "<a>x<b>y</b>z<c k='&quot;&apos;'/>w</a>",
        "<r>\n\t<i v='1'/>\n\t<i v='2'>\xE4\xB8\xAD\xE6\x96\x87</i>\n</r>",
    };
    int index = 0;
    for (const char* document : documents)
    {
        const std::string path = (dir.Path() / ("doc" + std::to_string(index++) + ".xml")).string();
        // Binary mode keeps the line feeds and UTF-8 bytes exactly as given.
        std::ofstream(path, std::ios::binary) << document;
        int status = -1;
        const std::string expected = RunCommand("python3 " + scriptPath + " " + path, status);
        // Stops here if Python did not run, since there would be no tree to compare with.
        ASSERT_EQ(status, 0) << "python3 is needed for this test";
        const std::string got = RunCommand(std::string(MOVRA_XML_TOOL) + " " + path, status);
        EXPECT_EQ(status, 0) << document;
        EXPECT_EQ(got, expected) << document;
    }
    const std::string bad = (dir.Path() / "bad.xml").string();
    std::ofstream(bad) << "<a>\n  <b>\n</a>";
    int status = 0;
    // The pipe carries standard output alone, so the error stream is merged into it to capture the
    // message.
    const std::string err = RunCommand(std::string(MOVRA_XML_TOOL) + " " + bad + " 2>&1", status);
    EXPECT_NE(status, 0);
    // The message begins with the path, line and column. The wrong end tag </a> is four characters
    // long on the third line, hence 3:4.
    EXPECT_NE(err.find(bad + ":3:4: error: end tag 'a' does not match"), std::string::npos) << err;
}
#endif
} // namespace XmlParserTests
