// The grammar builder: operand forms, repetitions, conditionals and rule handles.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/ui-glue/pegnet/PegBuilder.h"

using namespace Game::PegNet;

namespace
{
// Folds a parse into one number: -1 for no match, which stays distinct from 0, a successful match
// of nothing.
int32_t LengthOf(const PegResult& grammar, const std::u16string& input)
{
    ParseResultPtr r = grammar.Parse(input);
    return r ? r->Length() : -1;
}
} // namespace

TEST(PegBuilder, OperandFormsAndOperations)
{
    PegResult a = Peg::Literal(u"a");
    struct Row
    {
        PegResult grammar;
        std::u16string input;
        int32_t length;
    };
    // The sign of the count given to Many picks its meaning: 0 and 1 are minimums, while -1 means
    // at most one. In the last two rows ! binds tighter than +, so they read as "no a ahead, then
    // any one character": "b" gives 1 and "a" fails.
    const Row rows[] = {
        {PegResult::Seq(a, 1), u"ax", 2},       // the int operand: any one character
        {PegResult::Seq(a, 1), u"a", -1},
        {PegResult::Seq(u"x", a), u"xa", 2},    // the string operand first
        {PegResult::Or(u"b", a), u"a", 1},
        {PegResult::Many(a, 0), u"aaab", 3},
        {PegResult::Many(a, 1), u"b", -1},
        {PegResult::Many(a, -1), u"", 0},
        {PegResult::Many(a, -1), u"ab", 1},
        {PegResult::Many(a, -1), u"pp", 0},
        {PegResult::Many(Peg::Literal(u"p"), -1), u"pp", -1}, // optional fails where two are possible
        {a.Repeat(0), u"zzz", 0},
        {a.Repeat(2), u"aaa", 2},
        {a.Repeat(1, 2), u"aaa", -1},
        {a.Repeat(1, 2), u"aab", 2},
        {PegResult::And(a), u"a", 0},
        {!a + 1, u"b", 1},
        {!a + 1, u"a", -1},
    };
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
        EXPECT_EQ(LengthOf(rows[i].grammar, rows[i].input), rows[i].length) << "row " << i;
    // Zero repetitions collapse to the shared empty node, so comparing pointers is enough.
    EXPECT_EQ(a.Repeat(0).value, Matchers::Empty());
    EXPECT_THROW(a.Repeat(-1), GameException);
    EXPECT_THROW(PegResult::Seq(a, -1), GameException);
}

// C++ leaves the order in which function arguments are evaluated open. With two bad operands, the
// error reported must still be that of the left one, so each pair is tried in both orders.
TEST(PegBuilder, MixedOperandsAreConvertedLeftFirst)
{
    // A typed variable, because the operand has to arrive as a null text pointer and not as a bare
    // nullptr.
    const char16_t* noText = nullptr;
    auto errorOf = [](auto build) -> std::string
    {
        try
        {
            build();
        }
        catch (const GameException& e)
        {
            return e.what();
        }
        return "no error";
    };
    struct Row
    {
        std::function<void()> build;
        const char* error;
    } rows[] = {
        {[&] { PegResult::Seq(noText, -1); }, "must not be null"},
        {[&] { PegResult::Seq(-1, noText); }, "must not be negative"},
        {[&] { PegResult::Or(noText, -1); }, "must not be null"},
        {[&] { PegResult::Or(-1, noText); }, "must not be negative"},
    };
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
        EXPECT_NE(errorOf(rows[i].build).find(rows[i].error), std::string::npos) << "row " << i << ": " << errorOf(rows[i].build);
}

TEST(PegBuilder, BoundedRepetitionFailsOnALongerRun)
{
    PegResult letters = Peg::CharRange(u'a', u'z').Repeat(1, 5);
    EXPECT_EQ(LengthOf(letters, u"ab;"), 2);
    EXPECT_EQ(LengthOf(letters, u"abcde"), 5);
    // A sixth letter can match, so the whole repetition fails; it does not stop at five and leave
    // "fg" for what follows.
    EXPECT_EQ(LengthOf(letters, u"abcdefg"), -1);
}

TEST(PegBuilder, ConditionalsAndItsElseInTailPosition)
{
    PegResult x = Peg::Literal(u"x");
    // Then() without an operand adds nothing after the condition, so "ab" alone gives 2. On "a"
    // the condition fails, and the else branch does not match either.
    PegResult cond = Peg::If(u"ab").Then().Else(x);
    EXPECT_EQ(LengthOf(cond, u"ab"), 2);
    EXPECT_EQ(LengthOf(cond, u"x"), 1);
    EXPECT_EQ(LengthOf(cond, u"a"), -1);
    // The number stands for any two characters, which "ac" would satisfy. It still fails there,
    // because a matched condition rules out the else branch.
    PegResult full = Peg::If(u"a").Then(u"b").Else(2);
    EXPECT_EQ(LengthOf(full, u"ab"), 2);
    EXPECT_EQ(LengthOf(full, u"ac"), -1); // the condition matched, so "b" must follow
    EXPECT_EQ(LengthOf(full, u"zz"), 2);
}

TEST(PegBuilder, RuleHandlesTieRecursiveGrammars)
{
    // nested = "(" nested* ")"
    RuleHandle nested(Peg::Rule());
    // A rule can be handed out before it has a target, but parsing with it throws until set_Target
    // is called.
    EXPECT_THROW(nested.Matcher().Parse(u"()"), GameException);
    nested.set_Target(u"(" + PegResult::Many(nested.Matcher(), 0) + u")");
    // The outer "(" takes 1, the nested "()" 2, the nested "(())" 4 and the closing ")" 1, which
    // makes 8; the "x" is left over.
    EXPECT_EQ(LengthOf(nested, u"(()(()))x"), 8);
    EXPECT_EQ(LengthOf(nested, u"(()"), -1);
    EXPECT_NE(nested.get_Target().value, nullptr);
    nested.set_Target(PegResult()); // breaks the cycle so the nodes are freed
}

TEST(PegBuilder, ScopeFormsCarryTheirCaptorAndCheck)
{
    int checks = 0;
    PegResult checked = Peg::Scope(Peg::Literal(u"ab"), [&](ICaptorState&) {
        ++checks;
        return false;
    });
    // The text matches, so the failure comes from the check alone, and the count shows that it ran
    // exactly once.
    EXPECT_EQ(LengthOf(checked, u"ab"), -1);
    EXPECT_EQ(checks, 1);
    // A scope given neither captor nor check has both unset and passes its child's match through.
    PegResult plain = Peg::Scope(u"ab");
    EXPECT_EQ(plain.value->get_Check(), nullptr);
    EXPECT_EQ(plain.value->get_Captor(), nullptr);
    EXPECT_EQ(LengthOf(plain, u"ab"), 2);
}

TEST(PegBuilder, MatcherArrays)
{
    MatcherPtr a = Matchers::Literal(u"a");
    MatcherPtr b = Matchers::Literal(u"b");
    auto ab = std::make_shared<std::vector<MatcherPtr>>(std::vector<MatcherPtr>{a, b});
    // Each helper returns a new list and leaves its inputs alone; ab is used again afterwards and
    // must still hold two items at the end.
    auto bab = MatcherArrays::Prepend(b, ab);
    EXPECT_EQ(*bab, (std::vector<MatcherPtr>{b, a, b}));
    EXPECT_EQ(*MatcherArrays::Append(ab, a), (std::vector<MatcherPtr>{a, b, a}));
    EXPECT_EQ(MatcherArrays::Concat(ab, bab)->size(), 5u);
    EXPECT_EQ(ab->size(), 2u);
    EXPECT_THROW(MatcherArrays::Concat(ab, nullptr), GameException);
    EXPECT_EQ(LengthOf(Peg::Wrap(Matchers::Sequence(bab)), u"bab"), 3);
    // The first entry, "b", fails on "a", so the choice goes on to the second. The same list run
    // as a sequence needs all three letters.
    EXPECT_EQ(LengthOf(Peg::Wrap(MatcherFactory::ChoiceList(bab)), u"a"), 1);
}
