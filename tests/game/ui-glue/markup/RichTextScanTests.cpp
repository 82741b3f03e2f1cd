// The rich-text conversion's direct matcher against the general engine running the same
// grammar: the same output, the same handler calls in the same order, the same step count,
// so the step budget cuts off the same texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "game/ui-glue/markup/RichTextScan.h"
#include "game/ui-glue/pegnet/Parser.h"
#include "tests/game/ui-glue/markup/MarkupTestSupport.h"

using namespace MarkupTest;
using Game::MarkupText;
namespace Scan = Game::RichTextScan;

namespace
{
struct EngineRun
{
    bool parsed = false;
    int64_t steps = 0;
    std::u16string output;
};

// The conversion as the general engine does it: parse, then replay into a builder.
EngineRun RunEngine(const std::u16string& text, int64_t budget)
{
    Game::PegNet::Parser parser(MarkupText::GetRichTextGrammar(), std::make_shared<const std::u16string>(text), nullptr);
    parser.SetStepBudget(budget);
    Game::PegNet::ParseResultPtr result = parser.Run();
    EngineRun run;
    run.steps = parser.StepsTaken();
    run.parsed = result != nullptr;
    run.output = text;
    if (result != nullptr)
    {
        auto builder = std::make_shared<std::u16string>();
        result->Replay(Game::PegNet::Captors::StringBuilderSink(builder));
        run.output = *builder;
    }
    return run;
}

// Handlers that change characters and links visibly and log every call.
const char* const kLoggingHandlers = R"lua(
log = {}
MarkupText.SetHandlers({
  OnChar = function(ctx, c)
    log[#log + 1] = "c" .. c
    if c == "x" then return nil end
    if c == "a" then return "<A>" end
    return c
  end,
  OnLink = function(ctx, id, label, body)
    log[#log + 1] = "l" .. id .. "|" .. label .. "|" .. body
    return "(" .. id .. ":" .. body .. ")"
  end,
}, {})
)lua";

class RichTextScanTest : public Fixture
{
protected:
    // Both paths on one text: equal steps (no budget), equal output and equal handler log.
    void ExpectSame(const std::u16string& text)
    {
        std::vector<Scan::Piece> pieces;
        const Scan::Result scan = Scan::Scan(text, 0, pieces);
        ASSERT_EQ(scan.outcome, Scan::Outcome::Matched) << S(text);
        Run("log = {}");
        const EngineRun engine = RunEngine(text, 0);
        const std::string engineLog = Eval("return table.concat(log, ',')");
        ASSERT_TRUE(engine.parsed) << S(text);
        EXPECT_EQ(scan.steps, engine.steps) << S(text);
        Run("log = {}");
        EXPECT_EQ(S(MarkupText::ConvertToRichText(text)), S(engine.output)) << S(text);
        EXPECT_EQ(Eval("return table.concat(log, ',')"), engineLog) << S(text);
    }
};

// One case per rule of the grammar and per way each can fail.
const char* const kRuleCases[] = {
    "",
    "plain text",
    "\\", "\\a", "a\\", "\\\\", "\\{ff0000}x",                         // escape, at the end too
    "{ff0000}red{/}", "{FFaa09}x{/}", "{ff000}5", "{ff0000", "{ff00000}",    // hex opener, short and long
    "{ff0000}open", "{ff0000}{/}", "{ff0000}x{/}{/}", "{ff0000}x{/}{/}{/}",  // end: missing, one, two in a row
    "{ff0000}a{00ff00}b{/}c{/}", "{ff0000}a{00ff00}b{/}{/}",                  // nesting, double end inside
    "{ff0000}\\a\\{{/}", "{ff0000}\\", "{ff0000}a\\{/}b{/}",                 // escapes inside blocks
    "{/}", "{/", "a{/}b",                                                     // stray end tags
    "[@item|1001|Sunblade]", "[@_a9|l|b]", "[@Ab|l|b]", "[@9a|l|b]",         // links and their ids
    "[@|l|b]", "[@a", "[@a|", "[@a|l", "[@a|l|", "[@a|l|b", "[@a l|b]",
    "[@a|l|b\\]c]", "[@a|l|b\\", "[@a|l|b\\]", "[@a||]", "[@a|l|x|y]",        // escaped link end, empty parts
    "{ff0000}see [@a|1|b] here{/}", "[@a|1|{ff0000}]", "x[@a|1|b][@c|2|d]x",
    "{ff0000}[@a|1|b]{/}{/}", "\xF0\x9F\x99\x82 a \xF0\x9F\x99\x82",          // a surrogate pair
    "{ff8000}Movra{/} says {00ff00}hello{/} to [@p|7|everyone] in the square",
};
} // namespace

TEST_F(RichTextScanTest, EveryRuleMatchesTheEngine)
{
    for (const char* text : kRuleCases)
        ExpectSame(U(text));
    Run(kLoggingHandlers);
    for (const char* text : kRuleCases)
        ExpectSame(U(text));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(RichTextScanTest, RandomMarkupMatchesTheEngine)
{
    // Texts built from the pieces the grammar looks at, so that every rule starts,
    // succeeds and fails at many places.
    const char* const parts[] = {"{", "}", "/", "\\", "[@", "[", "@", "|", "]", "{/}", "{ff0000}", "{0A}", "[@x|y|", "[@a_1|",
                                 "a", "x", "Z", "_", "9", " ", "f", "\xC3\xA9", "\xF0\x9F\x99\x82"};
    std::mt19937 random(20261229);
    std::uniform_int_distribution<int> part(0, int(std::size(parts)) - 1);
    std::uniform_int_distribution<int> length(0, 24);
    Run(kLoggingHandlers);
    for (int i = 0; i < 3000; ++i)
    {
        std::string text;
        for (int j = length(random); j > 0; --j)
            text += parts[part(random)];
        ExpectSame(U(text));
        if (HasFailure())
            return;
    }
}

TEST_F(RichTextScanTest, TheBudgetCutsOffAtTheEnginesStep)
{
    const char* const texts[] = {"{ff0000}a{00ff00}b{/}{/}", "[@a|l|b [@a|l|b [@a|l|b", "{ff0000}{ff0000}{ff0000}x{/}{/}",
                                 "plain"};
    for (const char* utf8 : texts)
    {
        const std::u16string text = U(utf8);
        const int64_t steps = RunEngine(text, 0).steps;
        for (int64_t budget : {steps - 1, steps})
        {
            std::vector<Scan::Piece> pieces;
            const Scan::Result scan = Scan::Scan(text, budget, pieces);
            const EngineRun engine = RunEngine(text, budget);
            EXPECT_EQ(scan.outcome == Scan::Outcome::Matched, engine.parsed) << utf8 << " " << budget;
            EXPECT_EQ(scan.outcome == Scan::Outcome::Matched, budget == steps) << utf8 << " " << budget;
        }
    }
}

TEST_F(RichTextScanTest, BlocksNestedDeeperThanTheMatcherGoThroughTheEngine)
{
    std::string deep;
    for (int i = 0; i < Scan::kMaxBlockDepth + 10; ++i)
        deep += "{00ff00}";
    deep += "x";
    const std::u16string text = U(deep);
    std::vector<Scan::Piece> pieces;
    EXPECT_EQ(Scan::Scan(text, 0, pieces).outcome, Scan::Outcome::TooDeep);
    const EngineRun engine = RunEngine(text, MarkupText::kStepsPerUnit * int64_t(text.size() + 1));
    ASSERT_TRUE(engine.parsed);
    EXPECT_EQ(MarkupText::ConvertToRichText(text), engine.output);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(RichTextScanTest, ConversionsInsideHandlersAndLongTextsMatchTheEngine)
{
    // A link handler converting a text of its own while the outer conversion is writing.
    Run(R"lua(
log = {}
MarkupText.SetHandlers({
  OnChar = function(ctx, c) log[#log + 1] = "c" .. c return c .. c end,
  OnLink = function(ctx, id, label, body)
    log[#log + 1] = "l" .. id
    if id == "in" then return "<" .. body .. ">" end
    return MarkupText.ConvertToRichText("{00ff00}" .. body .. "[@in|1|" .. label .. "]")
  end,
}, {})
)lua");
    ExpectSame(U("a[@x|one|b\\]c]d{ff0000}e[@y|two|f]g{/}h[@z|three|i]"));
    // More pieces than the kept list holds on to, then a short text again.
    std::string longText;
    for (int i = 0; i < 1500; ++i)
        longText += "{ff0000}r{/}\\b[@q|l|b]";
    ExpectSame(U(longText));
    ExpectSame(U("{ff0000}after{/} the long one"));
    EXPECT_TRUE(Errors().empty()) << (Errors().empty() ? "" : Errors()[0]);
}
