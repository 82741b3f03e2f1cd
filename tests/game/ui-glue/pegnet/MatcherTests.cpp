// Matcher nodes: terminal matches, stepping rules, guards and the text slice.
#include <gtest/gtest.h>

#include "game/ui-glue/pegnet/PegBuilder.h"

using namespace Game::PegNet;

namespace
{
// Returns the text of the GameException that the build throws. A build that throws nothing yields
// the fixed string at the end, so a missing guard shows up as a wrong message in the table instead
// of passing unnoticed. Exceptions of an unrelated type are not caught here and fail the test.
std::string GuardMessage(const std::function<void()>& build)
{
    try
    {
        build();
    }
    catch (const GameException& e)
    {
        return e.what();
    }
    return "(no exception)";
}

// Passes the position on unchecked, since some rows start exactly at the end of the input.
int32_t MatchAt(const MatcherPtr& m, const std::u16string& input, int32_t at) { return m->Match(input, at); }
} // namespace

TEST(PegMatchers, TerminalsMatchAsTabled)
{
    struct Row
    {
        MatcherPtr matcher;
        std::u16string input;
        int32_t position;
        // The position after the match, not its length, or -1 for no match: one character taken at
        // position 1 gives 2.
        int32_t expected;
    };
    const Row rows[] = {
        {Matchers::Literal(u""), u"ab", 2, 2},          // empty literal matches at the end
        {Matchers::Literal(u"ab"), u"abc", 0, 2},
        {Matchers::Literal(u"ab"), u"aB", 0, -1},       // case-sensitive
        {Matchers::Literal(u"bc"), u"abc", 2, -1},      // runs past the end
        {Matchers::AnyChars(0), u"ab", 2, 2},
        {Matchers::AnyChars(1), u"ab", 1, 2},
        {Matchers::AnyChars(1), u"ab", 2, -1},          // exactly at the end
        {Matchers::CharRange(u'a', u'z'), u"a", 0, 1},
        {Matchers::CharRange(u'a', u'z'), u"z", 0, 1},
        {Matchers::CharRange(u'z', u'a'), u"m", 0, -1}, // low > high never matches
        {Matchers::CharRange(u'a', u'z'), u"a", 1, -1},
        {Matchers::CharSet(u"xy"), u"y", 0, 1},
        {Matchers::CharSet(u""), u"y", 0, -1},
        {Matchers::CharSet(u"\xD83D"), u"\xD83D\xDE00", 0, 1}, // a surrogate pair is two positions
        {Matchers::Empty(), u"", 0, 0},
    };
    // The failure message gives the input's size because a std::u16string cannot be written to a
    // narrow stream with <<.
    for (const Row& row : rows)
        EXPECT_EQ(MatchAt(row.matcher, row.input, row.position), row.expected)
            << "input of " << row.input.size() << " units at " << row.position;
}

// A custom function may return its start position or more, or a negative number for no match,
// which is passed on unchanged (-5 stays -5). The start is 2 so that p - 1 gives 1, a non-negative
// position before the start; from 0 it would give a negative number and look like an ordinary
// failed match.
TEST(PegMatchers, CustomMatcherRefusesToMoveBackwards)
{
    auto stay = Matchers::Custom([](const std::u16string&, int32_t p) { return p; });
    auto none = Matchers::Custom([](const std::u16string&, int32_t) { return -5; });
    auto back = Matchers::Custom([](const std::u16string&, int32_t p) { return p - 1; });
    EXPECT_EQ(stay->Match(u"abc", 2), 2);
    EXPECT_EQ(none->Match(u"abc", 2), -5);
    EXPECT_THROW(back->Match(u"abc", 2), GameException);
}

TEST(PegMatchers, GuardsRefuseBadArgumentsWithTheirMessages)
{
    // A valid node for the arguments that are not under test, so that each row breaks just one
    // rule.
    MatcherPtr a = Matchers::Literal(u"a");
    struct Row
    {
        std::function<void()> build;
        const char* message;
    };
    // The nodes are constructed directly, which shows that the guards sit in the constructors.
    // Arguments are counted from 1 but list items from 0: in {a, nullptr} the null is reported as
    // item 1 of argument 1. The cast in the first row gives the null pointer the type of a text.
    const Row rows[] = {
        {[] { LiteralMatcher m(static_cast<const char16_t*>(nullptr)); }, "Argument 1 must not be null"},
        {[] { AnyCharsMatcher m(-1); }, "Argument 1 must not be negative"},
        {[] { CaptureMatcher m(nullptr); }, "Argument 1 must not be null"},
        {[a] { RepeatExactMatcher m(a, 0); }, "Argument 2 must be positive"},
        {[a] { RepeatAtLeastMatcher m(a, -1); }, "Argument 2 must not be negative"},
        {[a] { RepeatBetweenMatcher m(a, 3, 2); }, "Argument 3 must not be less than argument 2 of the call"},
        {[a] { SequenceMatcher m(a, nullptr); }, "Argument 2 must not be null"},
        {[a] { IfThenElseMatcher m(a, a, nullptr); }, "Argument 3 must not be null"},
        {[] { ChoiceListMatcher m(std::make_shared<std::vector<MatcherPtr>>()); }, "Argument 1 must not be empty"},
        {[a] { SequenceListMatcher m(std::make_shared<std::vector<MatcherPtr>>(std::vector<MatcherPtr>{a, nullptr})); },
         "Argument 1: item 1 is null"},
        {[] { ChoiceListMatcher m(nullptr); }, "Argument 1 must not be null"},
    };
    // The left side is a std::string, so this compares characters rather than pointers, and the
    // whole message has to agree.
    for (const Row& row : rows)
        EXPECT_EQ(GuardMessage(row.build), row.message);
}

// Terminals answer Match, while composites are driven through First and Next. Calling the wrong
// half is an error in the engine's use of a node, not a failed match, so it throws instead of
// returning -1.
TEST(PegMatchers, NodesUsedAgainstTheirNatureThrowInternal)
{
    // Only output arguments for the calls below; their values are never checked.
    bool tail = false;
    bool ok = true;
    EXPECT_THROW(Matchers::Literal(u"a")->First(tail), PegInternalException);
    EXPECT_THROW(Matchers::Literal(u"a")->Next(0, true, ok, tail), PegInternalException);
    EXPECT_THROW(Matchers::Sequence(Matchers::Empty(), Matchers::Empty())->Match(u"", 0), PegInternalException);
    EXPECT_THROW(Matchers::Not(Matchers::Empty())->Match(u"", 0), PegInternalException);
    EXPECT_THROW(Matchers::Key()->First(tail), PegInternalException);
    // A rule does step into a child, but this one has no target yet, hence a GameException here.
    EXPECT_THROW(Matchers::Rule()->First(tail), GameException);
}

TEST(PegMatchers, SteppingRulesOfTheComposites)
{
    // (node, last, ok) -> (index, succeeded, tail)
    MatcherPtr x = Matchers::Literal(u"x");
    auto list3 = std::make_shared<std::vector<MatcherPtr>>(std::vector<MatcherPtr>{x, x, x});
    struct Row
    {
        MatcherPtr node;
        // Index of the child or iteration that has just ended; ok tells whether it matched.
        int32_t last;
        bool ok;
        // The child or iteration to run next, or -1 when the node is finished and succeeded holds
        // its verdict.
        int32_t index;
        bool succeeded;
        // True when the node has nothing left to decide after the child at index, so that child's
        // result can stand for the node's own.
        bool tail;
    };
    // For repetitions, last counts the matches made before it. AtLeast(x, 2) failing at 1 has one
    // match and fails; failing at 2 it has two and succeeds. Between(x, 1, 2) still asks for
    // iteration 2 after two matches, because only a failure there proves that the run is not too
    // long.
    const Row rows[] = {
        {Matchers::Sequence(x, x), 0, true, 1, true, true},
        {Matchers::Sequence(x, x), 0, false, -1, false, true},
        {Matchers::Sequence(x, x), 1, true, -1, true, true},
        {Matchers::Sequence(list3), 0, true, 1, true, false},
        {Matchers::Sequence(list3), 1, true, 2, true, true},
        {Matchers::Sequence(list3), 2, true, -1, true, true},
        {Matchers::Choice(x, x), 0, false, 1, true, true},
        {Matchers::Choice(x, x), 1, false, -1, false, true},
        {Matchers::Choice(list3), 1, false, 2, true, true},
        {Matchers::Choice(list3), 0, true, -1, true, true},
        {Matchers::Repeat(x, 2), 0, true, 1, true, false},
        {Matchers::Repeat(x, 2), 1, true, -1, true, true},
        {Matchers::AtLeast(x, 2), 1, false, -1, false, true},
        {Matchers::AtLeast(x, 2), 2, false, -1, true, true},
        {Matchers::Between(x, 1, 2), 2, true, -1, false, true}, // a (max + 1)-th match fails
        {Matchers::Between(x, 1, 2), 1, true, 2, true, false},
        {Matchers::Between(x, 1, 2), 1, false, -1, true, true},
        {Matchers::IfThenElse(x, x, x), 0, false, 2, true, true},
        {Matchers::IfThenElse(x, x, x), 0, true, 1, true, true},
        {Matchers::Not(x), 0, true, -1, false, true},
        {Matchers::And(x), 0, false, -1, false, true},
    };
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
    {
        const Row& row = rows[i];
        // Both outputs start as true, so a compared row that expects false proves that Next wrote
        // it.
        bool succeeded = true;
        bool tail = true;
        EXPECT_EQ(row.node->Next(row.last, row.ok, succeeded, tail), row.index) << "row " << i;
        // A finished node is judged by its verdict and a continuing one by its tail flag. The
        // other column of the row is filler and is not compared.
        if (row.index < 0)
            EXPECT_EQ(succeeded, row.succeeded) << "row " << i;
        else
            EXPECT_EQ(tail, row.tail) << "row " << i;
    }
    bool tail = false;
    EXPECT_EQ(Matchers::Sequence(std::make_shared<std::vector<MatcherPtr>>(std::vector<MatcherPtr>{x}))->First(tail), 0);
    EXPECT_TRUE(tail);
    EXPECT_EQ(Matchers::Capture(x)->First(tail), 0);
    EXPECT_TRUE(tail);
    // The child of a Not is no tail child: the node has to turn the child's result around
    // afterwards. The flag is still true from the check before, so First must actively clear it.
    EXPECT_EQ(Matchers::Not(x)->First(tail), 0);
    EXPECT_FALSE(tail);
}

TEST(PegMatchers, KindsOfTheNodes)
{
    MatcherPtr x = Matchers::Literal(u"x");
    EXPECT_TRUE(Matchers::Capture(x)->IsPlain());
    EXPECT_TRUE(Matchers::And(x)->IsPredicate());
    EXPECT_TRUE(Matchers::Not(x)->IsPredicate());
    EXPECT_TRUE(Matchers::Scope(x)->IsScope());
    EXPECT_TRUE(Matchers::ScopedCapture(x)->IsScopedCapture());
    EXPECT_TRUE(Matchers::Key()->IsKey());
    EXPECT_TRUE(x->IsTerminal());
    EXPECT_FALSE(Matchers::Rule()->IsTerminal());
    // Compares the two pointers, so a second, equivalent node would fail. The builder tests rely
    // on this when they compare Repeat(0) with Empty().
    EXPECT_EQ(Matchers::Empty(), Matchers::Empty()); // one shared instance
}

TEST(PegMatchers, StringSlice)
{
    const std::u16string abc = u"abc";
    // The arguments are text, start and length: start 1 and length 2 cover "bc" and end at 3.
    StringSlice s(&abc, 1, 2);
    EXPECT_EQ(s.End(), 3);
    EXPECT_EQ(s.ToString(), u"bc");
    EXPECT_EQ(s[0], u'b');
    EXPECT_EQ(s[-1], u'a'); // bounds against the whole text only
    // Index 2 is position 3 of the text, one past its last character.
    EXPECT_THROW(s[2], GameException);
    // Start 2 plus length 2 would end at 4 in a text of 3.
    EXPECT_THROW(StringSlice(&abc, 2, 2), PegInternalException);
    EXPECT_THROW(StringSlice(&abc, -1, 1), PegInternalException);
    EXPECT_THROW(StringSlice(nullptr, 0, 0), GameException);

    const std::u16string other = u"xbcx";
    // Equality goes by content, whatever the text or offset: the first slice is "bc" at another
    // address. The next two are "bcx", which differs in length, and "cx", which differs in its
    // characters.
    EXPECT_TRUE(s.Equals(StringSlice(&other, 1, 2)));
    EXPECT_FALSE(s.Equals(StringSlice(&other, 1, 3)));
    EXPECT_FALSE(s.Equals(StringSlice(&other, 2, 2)));

    StringSlice none;
    // Preset so that the check below can show that a failing AsString leaves its output alone,
    // whereas ToString, with no way to report failure, throws.
    std::u16string out = u"kept";
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.AsString(out));
    EXPECT_EQ(out, u"kept");
    EXPECT_THROW(none.ToString(), GameException);
}
