// The seven markup transforms, their grammars and Lua handlers.
#include <gtest/gtest.h>

#include <fstream>

#include "game/lua/LuaMarshal.h"
#include "game/ui-glue/pegnet/Parser.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Object.h"
#include "tests/game/ui-glue/markup/MarkupTestSupport.h"

using namespace MarkupTest;
using Game::MarkupText;
using Game::QNET::Common::Octets;

namespace
{
// Both texts are UTF-8; the tests convert the input with U and the result with S.
struct Case
{
    const char* input;
    const char* expected;
};

Octets* BytesBuffer(const std::string& bytes) { return Octets::New(bytes.data(), int32_t(bytes.size())); }
// Copies the bytes into a string so that buffers can be compared with plain literals.
std::string BufferBytes(Octets* buffer)
{
    std::string bytes;
    for (int32_t i = 0; i < buffer->get_size(); ++i)
        bytes.push_back(char(buffer->GetByte(i)));
    return bytes;
}
} // namespace

// Adds nothing to the fixture; it only gives these tests their suite name.
class MarkupTransforms : public Fixture
{
};

TEST_F(MarkupTransforms, StripHexTags)
{
    const Case cases[] = {
        {"no tags at all", "no tags at all"},
        {"{ff8800}orange{/} text", "orange text"},
        {"{FF88aa}x", "x"},
        {"{ff880}five{/}", "{ff880}five"},       // 5 digits: not a hex tag
        {"{ff88001}seven", "{ff88001}seven"},     // 7 digits: not a hex tag
        {"\\{ff8800}escaped", "\\{ff8800}escaped"}, // the escape keeps the opener ordinary
        {"{/}{/}", ""},
        {"", ""},
    };
    // An opener needs exactly six hex digits in either case, and the end tag is removed on its
    // own, without a matching opener: "{ff880}five{/}" keeps the opener and loses only "{/}".
    for (const Case& c : cases)
        EXPECT_EQ(S(MarkupText::StripHexTags(U(c.input))), c.expected) << c.input;
    EXPECT_TRUE(Errors().empty());
}

TEST_F(MarkupTransforms, ProcessTagsWithoutHandlersLeavesTheText)
{
    // Two tags and a link, none of which this transform touches while no handler is registered.
    const char* text = "{em1} {wave:Ann:Bob} [@item|1|x]";
    EXPECT_EQ(S(MarkupText::ProcessTags(U(text))), text);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(MarkupTransforms, TagGrammarHandsTagsToTheHandler)
{
    // The `em` handler joins its argument to a string, which would raise an error on nil, so
    // "{em}" also proves that a missing argument arrives as an empty string.
    UseRecordingHandlers();
    const Case cases[] = {
        {"{em1}!", "<emote 1>!"},                           // argument glued to the name
        {"{em}", "<emote >"},                               // name only: empty arguments
        {"{ em :smile }", "<emote smile>"},
        {"{wave:Ann:Bob}", "<wave|Ann|Bob|true>"},
        {"{wave Ann Bob Cy}", "<wave|Ann|Bob|true>"},        // a third argument is captured, not passed
        {"{wave Ann Bob Cy Dee}", "{wave Ann Bob Cy Dee}"},   // a fourth is not a tag
        {"{em12345}", "{em12345}"},                         // a glued argument holds at most four
        {"{abcdef}", "{abcdef}"},                           // a six-letter name is not a tag
        {"{ab_de}", "<ab_de|||true>"},
        {"\\{em1}", "\\{em1}"},
        {"{keep}", "{keep}"},                               // (text, nil, false) leaves the tag
        {"a{em1}b{em2}c", "a<emote 1>b<emote 2>c"},
    };
    // A name has at most five characters, and its arguments may be glued on, or set apart by
    // spaces or colons. In "{wave:Ann:Bob}" the handler gets wave, Ann and Bob, while "{em1}"
    // splits into em and 1.
    for (const Case& c : cases)
        EXPECT_EQ(S(MarkupText::ProcessTags(U(c.input))), c.expected) << c.input;
    // The fields are the whole tag with its braces, the name, two arguments and the flag. The flag
    // is true here and false when the transform is given a buffer.
    EXPECT_EQ(Eval("return calls[1]"), "tag {em1}|em|1||true");
    EXPECT_EQ(Eval("return calls[2]"), "tag {em}|em|||true");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(MarkupTransforms, RemoveTagsNamedIsExactAndCallsNoHandler)
{
    UseRecordingHandlers();
    // The comparison uses the parsed name and respects case. "{em1}" and "{em :x}" both have the
    // name em and go; "{Em1}" and "{emx}" have other names and stay.
    EXPECT_EQ(S(MarkupText::RemoveTagsNamed(U("a{em1}b{Em1}c{emx}d{em :x}"), U("em"))), "ab{Em1}c{emx}d");
    // The handlers are registered, so an empty record proves that none of them was asked.
    EXPECT_EQ(Eval("return #calls"), "0");
}

TEST_F(MarkupTransforms, CollectedBuffersAreConcatenated)
{
    UseRecordingHandlers();
    Octets* none = nullptr;
    EXPECT_EQ(S(MarkupText::ProcessTagsCollect(U("{em1}"), none)), "<emote 1>");
    // The `em` handler returns nil as its second result, so no buffer is created.
    EXPECT_EQ(none, nullptr);

    Octets* added = BytesBuffer("ab");
    // Pushed under the buffer class name, because the transform checks the class of what a handler
    // returns.
    Game::LuaMarshal::PushManaged(L(), added, MarkupText::BufferClassName);
    lua_setglobal(L(), "BUF");
    Octets* collected = nullptr;
    // (nil, buffer, true): the tag stays and the buffer is still handed out.
    EXPECT_EQ(S(MarkupText::ProcessTagsCollect(U("x{buf}y{buf}"), collected)), "x{buf}y{buf}");
    // Fatal, since the lines below read through the pointer.
    ASSERT_NE(collected, nullptr);
    EXPECT_NE(collected, added); // the first buffer is copied
    // Both tags return the same buffer "ab": the first gives a copy, the second is appended to it,
    // which makes "abab".
    EXPECT_EQ(BufferBytes(collected), "abab");
    // Appending to the handler's own object instead of a copy would have changed this one as well.
    EXPECT_EQ(BufferBytes(added), "ab");
}

// Only an object of another class is an error, the cast error; a value that is no object
// gives no buffer.
TEST_F(MarkupTransforms, ATagHandlersSecondResultThatIsNoBufferGivesNone)
{
    UseRecordingHandlers();
    struct Case
    {
        const char* name;
        const char* script; // leaves the second result on top of the stack; empty: another class
        bool castError;
    };
    const Case cases[] = {
        {"object of another class", "", true},
        {"string", "return 'abc'", false},
        {"number", "return 5", false},
        {"table", "return {}", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearLogs();
        // A managed string cannot come from a Lua chunk, so the empty script marks the case that
        // is pushed from here.
        if (*c.script == '\0')
            Game::LuaMarshal::PushManaged(L(), tressel::NewString("not a buffer"), "String");
        else
            ASSERT_EQ(luaL_dostring(L(), c.script), 0);
        lua_setglobal(L(), "OTHER");
        Octets* collected = nullptr;
        // Taken after lua_setglobal has popped the value, so it is the height the transform starts
        // from.
        int top = lua_gettop(L());
        std::string raised;
        // Called from C++, the transform lets the cast error out as a managed exception. `raised`
        // stays empty when nothing is thrown, which is what the other three cases expect.
        try
        {
            EXPECT_EQ(S(MarkupText::ProcessTagsCollect(U("{other}"), collected)), "{other}");
        }
        catch (const tressel::ManagedException& e)
        {
            raised = tressel::ClassFullName(tressel::ObjectClass(e.GetObject()));
        }
        EXPECT_EQ(raised, c.castError ? "System.InvalidCastException" : "");
        // The stack must be level on both ways out, the normal return and the exception.
        EXPECT_EQ(lua_gettop(L()), top);
        EXPECT_EQ(collected, nullptr);
        // The cast error is thrown, not logged, unlike an error raised inside a handler.
        EXPECT_TRUE(Errors().empty());
    }
    // Through Lua the cast error reaches the caller of the transform.
    Game::LuaMarshal::PushManaged(L(), tressel::NewString("not a buffer"), "String");
    lua_setglobal(L(), "OTHER");
    // Eval catches the Lua error and returns its message as text, so the class name can be
    // searched for there.
    EXPECT_NE(Eval("return MarkupText.ProcessTags('{other}')").find("InvalidCastException"), std::string::npos);
}

TEST_F(MarkupTransforms, HandlerErrorsAreLoggedOnceAndCountAsNil)
{
    UseRecordingHandlers();
    // A failed tag handler leaves the tag in the text, as a nil result does.
    EXPECT_EQ(S(MarkupText::ProcessTags(U("a{boom}b"))), "a{boom}b");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("tag handler failed"), std::string::npos);
    ClearLogs();
    // A link differs from a tag: with no result nothing takes its place, so only the characters
    // around it remain.
    EXPECT_EQ(S(MarkupText::ConvertToRichText(U("<[@bad|1|x]>"))), "<>");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("link handler failed"), std::string::npos);
}

TEST_F(MarkupTransforms, TheStackIsAsFoundAfterAThousandTags)
{
    UseRecordingHandlers();
    std::u16string text;
    // Each round takes both paths, a handler that returns and one that fails, so one value left
    // behind on either would add up to 1000 slots.
    for (int i = 0; i < 1000; ++i)
        text += u"{em1}{boom}";
    int top = lua_gettop(L());
    std::u16string out = MarkupText::ProcessTags(text);
    EXPECT_EQ(lua_gettop(L()), top);
    // Each round gives "<emote 1>" with 9 units and "{boom}" with 6, so 15000 units in all.
    EXPECT_EQ(out.size(), 1000 * (std::u16string(u"<emote 1>{boom}").size()));
    EXPECT_EQ(Errors().size(), 1000u);
}

TEST_F(MarkupTransforms, ConvertToRichText)
{
    // The character handler turns "a" into "A" and drops "#", so the expected texts show which
    // characters passed through it. A plain "a" in a block stays small, while an escaped one there
    // becomes "A".
    UseRecordingHandlers();
    const Case cases[] = {
        {"{ff8800}a b{/}", "[ff8800]a b[-]"},                // inside a block characters are copied
        {"a#b", "Ab"},                                        // top level: the character handler
        {"{00ff00}open", "[00ff00]open[-]"},                  // a block without end tag runs to the end
        {"{ff8800}x{/}{/}a", "{ff8800}x{/}{/}A"},              // two end tags: not converted, every character handled
        {"{ff8800}\\a\\{{/}", "[ff8800]A{[-]"},               // escapes in a block: the lead removed, the character handled
        {"{ff8800}a{00ff00}b{/}c{/}", "[ff8800]a[00ff00]b[-]c[-]"},
        {"see [@item|1001|Sunblade]!", "see [Sunblade]!"},
        {"[@item|1|a\\]b]", "[a\\]b]"},                        // an escaped link end stays in the body
        {"[@9x|1|b]", "[@9x|1|b]"},                            // an id starts with a letter
        {"{/}", "{/}"},                                        // a stray end tag: character by character
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(MarkupText::ConvertToRichText(U(c.input))), c.expected) << c.input;
    // The cases after the escaped link contain no valid link, and the character handler records
    // nothing, so this is still the last entry. The body arrives with its backslash.
    EXPECT_EQ(Eval("return calls[#calls]"), "link item|1|a\\]b");
    // Characters outside the basic plane keep both halves; the handler sees neither.
    EXPECT_EQ(S(MarkupText::ConvertToRichText(U("a\xF0\x9F\x99\x82" "a"))), "A\xF0\x9F\x99\x82" "A");
}

TEST_F(MarkupTransforms, DefaultLinkTextWithoutHandlers)
{
    EXPECT_EQ(S(MarkupText::ConvertToRichText(U("[@item|1001|Sunblade]"))), "[link=item|1001|Sunblade]");
    // An empty part keeps its separator, so the three parts can still be told apart.
    EXPECT_EQ(S(MarkupText::FormatLink(u"a", u"", u"c")), "[link=a||c]");
}

TEST_F(MarkupTransforms, SimplifyMarkup)
{
    const Case cases[] = {
        {"[@item|1001|Sunblade]", "Sunblade"},
        {"x {em1} y", "x  y"},
        {"{ff8800}kept {em1}{/} z", "{ff8800}kept {/} z"},
        {"\\{em1}", "\\{em1}"},
        {"{unclosed", "{unclosed"},
    };
    // Links shrink to their body and tags vanish, but colour tags stay. Nothing closes up around a
    // removed tag: "x {em1} y" keeps both spaces.
    for (const Case& c : cases)
        EXPECT_EQ(S(MarkupText::SimplifyMarkup(U(c.input))), c.expected) << c.input;
}

TEST_F(MarkupTransforms, BufferStringsComeFromTheBufferHandler)
{
    UseRecordingHandlers();
    Game::LuaMarshal::PushManaged(L(), BytesBuffer("x"), MarkupText::BufferClassName);
    lua_setglobal(L(), "BUF");
    EXPECT_EQ(Eval("return MarkupText.ProcessTagsWithBuffer('a{wave x}', BUF)"), "a<wave|x||false>");
    // First in the record, so the buffer is turned into strings before any tag is handled.
    EXPECT_EQ(Eval("return calls[1]"), "buffer userdata");
    Game::MarkupStrings strings = MarkupText::BufferToStrings(BytesBuffer("y"));
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->size(), 3u);
    EXPECT_EQ(S(*(*strings)[0]), "first");
    // The handler returns the number 7 in this place. It is not converted to text, but it still
    // takes up its slot, so "third" keeps its index.
    EXPECT_FALSE((*strings)[1].has_value());
    EXPECT_EQ(MarkupText::BufferToStrings(nullptr), nullptr);

    // A non-table raises a Lua error out of the transform; the stack is as found.
    Run("NOT_A_TABLE = true");
    int top = lua_gettop(L());
    // The pcall inside the chunk turns the error into ordinary text that starts with "false".
    std::string error = Eval("local ok, e = pcall(MarkupText.ProcessTagsWithBuffer, 'a', BUF) return tostring(ok) .. ' ' .. e");
    EXPECT_EQ(error.rfind("false ", 0), 0u) << error;
    EXPECT_NE(error.find("must return a table of strings"), std::string::npos) << error;
    EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(MarkupTransforms, MarkupContextBuffersAndStrings)
{
    auto sink = Game::PegNet::Captors::StringBuilderSink(std::make_shared<std::u16string>());
    auto context = Game::MarkupContext::ForCollect(2, sink);
    // A null buffer is skipped and not counted.
    context->AddBuffer(nullptr);
    EXPECT_EQ(context->buffer, nullptr);
    EXPECT_EQ(context->bufferCount, 0);
    context->AddBuffer(BytesBuffer("12"));
    context->AddBuffer(BytesBuffer("3"));
    EXPECT_EQ(context->bufferCount, 2);
    // The bytes are joined in the order they were added, "12" and then "3".
    EXPECT_EQ(BufferBytes(context->buffer), "123");
    // A context made for collecting has no string list, and asking it for a string gives none.
    EXPECT_FALSE(context->GetString(0).has_value());
    auto list = std::make_shared<std::vector<std::optional<std::u16string>>>();
    list->push_back(u"one");
    auto withStrings = Game::MarkupContext::ForStrings(3, sink, list);
    EXPECT_EQ(withStrings->mode, 1);
    EXPECT_EQ(*withStrings->GetString(0), u"one");
    // Indexes start at 0, so with one string in the list 1 is past the end. That and a negative
    // index give none instead of failing.
    EXPECT_FALSE(withStrings->GetString(1).has_value());
    EXPECT_FALSE(withStrings->GetString(-1).has_value());
    auto removing = Game::MarkupContext::ForRemove(u"em", sink);
    EXPECT_EQ(removing->operation, 1);
    EXPECT_EQ(removing->mode, 1);
}

TEST_F(MarkupTransforms, RegisteringAgainReleasesTheFirstPair)
{
    // The keys of `weak` do not keep their objects alive, and the locals end with the chunk. From
    // then on only the library holds the handler table and its context.
    Run(R"(
weak = setmetatable({}, { __mode = "k" })
local first, firstContext = { OnChar = function() return "1" end }, {}
weak[first] = true
weak[firstContext] = true
MarkupText.SetHandlers(first, firstContext)
)");
    EXPECT_EQ(S(MarkupText::ConvertToRichText(u"ab")), "11");
    // The new pair replaces the old one, and a full collection then clears the entries of whatever
    // is no longer held.
    Run("MarkupText.SetHandlers({ OnChar = function() return '2' end }, {}) collectgarbage() collectgarbage()");
    // An empty table means that both the handlers and the context were released.
    EXPECT_EQ(Eval("return tostring(next(weak))"), "nil");
    EXPECT_EQ(S(MarkupText::ConvertToRichText(u"ab")), "22");
}

TEST_F(MarkupTransforms, LinkClicksReachLua)
{
    // Without handlers the click has nowhere to go and must simply return.
    MarkupText::NotifyLinkClicked(tressel::NewString("object"), u"ignored without handlers");
    UseRecordingHandlers();
    int top = lua_gettop(L());
    MarkupText::NotifyLinkClicked(tressel::NewString("object"), u"item 1001");
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_EQ(Eval("return calls[#calls]"), "click userdata item 1001");
}

TEST_F(MarkupTransforms, LuaArgumentsAreChecked)
{
    EXPECT_EQ(Eval("return MarkupText.SimplifyMarkup('[@a|b|c]')"), "c");
    // A nil text is refused by the parse as a null argument, by every transform.
    for (const char* transform : {"StripHexTags", "ProcessTagsCollect", "ProcessTags", "RemoveTagsNamed",
                                  "ProcessTagsWithBuffer", "ConvertToRichText", "SimplifyMarkup"})
        EXPECT_NE(Eval(std::string("return MarkupText.") + transform + "(nil, 'em')").find("Argument 1 must not be null"),
                  std::string::npos)
            << transform;
    // Lua would turn a number into a string by itself; the library refuses it instead.
    EXPECT_NE(Eval("return MarkupText.ConvertToRichText(5)").find("argument 1 must be a string"), std::string::npos);
    // A nil tag name matches no tag: every tag stays.
    EXPECT_EQ(Eval("return MarkupText.RemoveTagsNamed('a{em1}b{x}')"), "a{em1}b{x}");
    // An explicit nil and a missing argument are treated alike.
    EXPECT_EQ(Eval("return MarkupText.RemoveTagsNamed('a{em1}b{x}', nil)"), "a{em1}b{x}");
    EXPECT_NE(Eval("return MarkupText.RemoveTagsNamed('x', 5)").find("argument 2 must be a string"), std::string::npos);
    EXPECT_NE(Eval("return MarkupText.SetHandlers(1, {})").find("argument 1 must be a table"), std::string::npos);
    EXPECT_NE(Eval("return MarkupText.ProcessTagsWithBuffer('x', {})").find("argument 2 must be a data buffer"),
              std::string::npos);
    // No handler is registered, so the tag stays and the second result is nil. The tostring is
    // needed because joining nil to a string is an error.
    EXPECT_EQ(Eval("local t, b = MarkupText.ProcessTagsCollect('{em1}') return t .. tostring(b)"), "{em1}nil");
}

TEST_F(MarkupTransforms, NestedUnterminatedBlocksRunOutOfTheStepBudget)
{
    // Every level's optional end tag fails on the two end tags, so each level parses
    // the levels inside it again: without a budget the steps double per level.
    std::string line;
    // Doubling over 40 levels would mean about 2 to the power of 40, or a million million, steps,
    // so without the budget this test would not end in practice.
    for (int i = 0; i < 40; ++i)
        line += "{ff8800}";
    line += "x{/}{/}";
    std::u16string text = U(line);
    // Both the direct scan and the general engine say that the budget ran out, then fail.
    EXPECT_EQ(MarkupText::ConvertToRichText(text), text);
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_NE(Errors()[0].find("Parse stopped after"), std::string::npos) << Errors()[0];
    EXPECT_NE(Errors()[1].find("could not be parsed"), std::string::npos);
    ClearLogs();
    EXPECT_EQ(MarkupText::SimplifyMarkup(text), text);
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_NE(Errors()[0].find("Parse stopped after"), std::string::npos) << Errors()[0];

    // The steps of a few levels do grow that way.
    int64_t previous = 0;
    // The first round only sets the value to compare with; the four after it each check the growth
    // by one level.
    for (int levels = 8; levels <= 12; ++levels)
    {
        std::string shortLine;
        for (int i = 0; i < levels; ++i)
            shortLine += "{ff8800}";
        shortLine += "x{/}{/}";
        // The parser is run directly, with no context, because only its step count matters here.
        Game::PegNet::Parser parser(MarkupText::GetRichTextGrammar(), std::make_shared<std::u16string>(U(shortLine)),
                                    nullptr);
        parser.Run();
        if (previous > 0)
        {
            // The limit of one and a half times lies below the expected doubling, which leaves
            // room for steps that do not double.
            EXPECT_GT(parser.StepsTaken(), previous * 3 / 2) << levels;
        }
        previous = parser.StepsTaken();
    }
}

TEST_F(MarkupTransforms, OrdinaryChatStaysFarBelowTheBudget)
{
    // The lines mix blocks, a link, an escape, tags, names too long for a tag and a block left
    // open, so failed attempts add to the count as well.
    const char* lines[] = {
        "{ff8800}Guild notice:{/} raid at nine {em1}",
        "Trade: [@item|1001|Sunblade] for sale, \\{not a tag}",
        "{em smile} {wave:Ann:Bob} {longname} plain",
        "{abcdef}nested {00ff00}green{/} back{/} {ff0000}open",
    };
    const Game::PegNet::MatcherPtr* grammars[] = {&MarkupText::GetHexGrammar(), &MarkupText::GetTagGrammar(),
                                                  &MarkupText::GetRichTextGrammar(), &MarkupText::GetSimplifyGrammar()};
    for (const char* line : lines)
    {
        for (const auto* grammar : grammars)
        {
            std::u16string text = U(line);
            Game::PegNet::Parser parser(*grammar, std::make_shared<std::u16string>(text), nullptr);
            ASSERT_NE(parser.Run(), nullptr);
            // The budget grows with the length of the text, plus one so that an empty text has
            // some too. The factor 4 demands that less than a quarter of it is used.
            EXPECT_LT(parser.StepsTaken() * 4, MarkupText::kStepsPerUnit * int64_t(text.size() + 1)) << line;
        }
    }
}

TEST_F(MarkupTransforms, TheDemoChatConvertsTheLinesOfTheChatText)
{
    std::ifstream chat("data/demo/text/chat.txt");
    // The path is relative, so the test depends on the directory it is started from.
    ASSERT_TRUE(chat) << "run from the repository root: data/demo/text/chat.txt";
    std::vector<std::string> expected;
    for (std::string line; std::getline(chat, line);)
        expected.push_back(line);
    ASSERT_EQ(luaL_loadfile(L(), "data/demo/lua/scripts/demo/chat_demo.lua"), 0) << lua_tostring(L(), -1);
    ASSERT_EQ(lua_pcall(L(), 0, 1, 0), 0) << lua_tostring(L(), -1);
    // The script returns its table, which becomes a global so that the chunks below can reach it.
    lua_setglobal(L(), "chat");
    Run("lines = chat.Lines() chat.Start()");
    // Fatal on a different count, since comparing line by line would then only repeat the failure.
    ASSERT_EQ(Eval("return #lines"), std::to_string(expected.size()));
    // Lua counts from 1, so expected[0] is compared with lines[1].
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Eval("return lines[" + std::to_string(i + 1) + "]"), expected[i]);
    // The link takes its default form, and "{price}" stays as ordinary text.
    EXPECT_EQ(Eval("return chat.richLines[2]"), "Trade: [link=item|1001|Sunblade] for sale, ask {price} in whisper");
    EXPECT_TRUE(Errors().empty());
}
