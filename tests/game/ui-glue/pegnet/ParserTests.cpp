// The parse engine: results, backtracking of events, predicates, scopes, keys, tail
// replacement, the unbounded repetition's empty-iteration stop and the step budget.
#include <gtest/gtest.h>

#include "base/Logging.h"
#include "game/ui-glue/pegnet/PegBuilder.h"

using namespace Game::PegNet;

namespace
{
// Records its calls as "b:start-end" and "e:start-end".
class RecordingCaptor : public ICaptor
{
public:
    // Keeps a plain pointer and does not own the vector, so the log must outlive each use of the
    // captor.
    explicit RecordingCaptor(std::vector<std::string>* target) : log(target) {}
    // Returns no value, as End ignores the one it is given.
    ValuePtr Begin(ICaptorState& state) override
    {
        log->push_back("b:" + Range(state));
        return nullptr;
    }
    void End(ICaptorState& state, const ValuePtr&) override { log->push_back("e:" + Range(state)); }
    static std::string Range(ICaptorState& state)
    {
        // The text already spans the whole match when Begin is called, which is why a "b:" entry
        // can show the end position too.
        StringSlice t = state.Text();
        return std::to_string(t.Start()) + "-" + std::to_string(t.End());
    }
    std::vector<std::string>* log;
};

std::shared_ptr<std::u16string> Text(const std::u16string& s) { return std::make_shared<std::u16string>(s); }
} // namespace

// A parse has to match from the start of the text but need not reach its end: "ab" on "abc" gives
// length 2, while "ab" on "xab" gives a null result. A null text is misuse and throws, so it
// cannot be mistaken for a failed match.
TEST(PegParser, ResultLengthAndFailure)
{
    auto ab = Matchers::Literal(u"ab");
    ParseResultPtr r = ab->Parse(u"abc");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Length(), 2);
    EXPECT_EQ(r->ToString(), "ParseResult(length 2)");
    EXPECT_EQ(ab->Parse(u"xab"), nullptr);
    EXPECT_THROW(ab->Parse(std::shared_ptr<const std::u16string>()), GameException);
}

TEST(PegParser, BacktrackingCutsEventsOfFailedAlternatives)
{
    std::vector<std::string> log;
    auto rec = std::make_shared<RecordingCaptor>(&log);
    // (capture "a") "x" / "ab": the first alternative captures, then fails.
    auto first = Matchers::Sequence(Matchers::Capture(Matchers::Literal(u"a"), rec), Matchers::Literal(u"x"));
    auto choice = Matchers::Choice(first, Matchers::Literal(u"ab"));
    ParseResultPtr r = choice->Parse(u"ab");
    ASSERT_NE(r, nullptr);
    // The events recorded for "a" must be gone once "x" fails on "b"; otherwise a replay would
    // report a capture from an alternative that was not taken.
    EXPECT_TRUE(r->Events().empty());

    // (capture "a") (not "b"): fails on "ab", one begin/end pair on "ac".
    auto capturedA = Matchers::Literal(u"a");
    // A captor can sit on the terminal itself, without a Capture node around it.
    capturedA->set_Captor(rec);
    auto seq = Matchers::Sequence(capturedA, Matchers::Not(Matchers::Literal(u"b")));
    EXPECT_EQ(seq->Parse(u"ab"), nullptr);
    r = seq->Parse(u"ac");
    ASSERT_NE(r, nullptr);
    // Only "a" counts, since the lookahead consumes nothing.
    EXPECT_EQ(r->Length(), 1);
    ASSERT_EQ(r->Events().size(), 2u);
    EXPECT_EQ(r->Events()[0].type, CaptureBegin);
    EXPECT_EQ(r->Events()[1].type, CaptureEnd);
    // Captors of plain captures run here and not during the parse. The log therefore holds a
    // single pair, although three parses have gone through the same captor.
    r->Replay(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"b:0-1", "e:0-1"}));
}

TEST(PegParser, RepetitionRecordsEveryIterationInOrder)
{
    std::vector<std::string> log;
    auto a = Matchers::Literal(u"a");
    a->set_Captor(std::make_shared<RecordingCaptor>(&log));
    ParseResultPtr r = Matchers::AtLeast(a, 0)->Parse(u"aaa");
    ASSERT_NE(r, nullptr);
    // Three iterations with a begin and an end event each. Replay goes through them in text order,
    // one pair per letter, not nested.
    EXPECT_EQ(r->Events().size(), 6u);
    r->Replay(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"b:0-1", "e:0-1", "b:1-2", "e:1-2", "b:2-3", "e:2-3"}));
}

// The child of And does match and capture "a", but its success must still put the position back to
// 0 and drop the two events. A failing child makes the whole parse return null.
TEST(PegParser, PredicatesNeverConsumeAndRecordNothing)
{
    std::vector<std::string> log;
    auto a = Matchers::Capture(Matchers::Literal(u"a"), std::make_shared<RecordingCaptor>(&log));
    ParseResultPtr r = Matchers::And(a)->Parse(u"ab");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Length(), 0);
    EXPECT_TRUE(r->Events().empty());
    EXPECT_EQ(Matchers::And(a)->Parse(u"b"), nullptr);
    // A failing predicate after a consuming one restores the position too.
    auto seq = Matchers::Sequence(Matchers::Literal(u"a"), Matchers::Not(Matchers::Literal(u"bc")));
    // On "abd" the lookahead starts at 1, where "bd" is not "bc", so the sequence succeeds and
    // ends at 1.
    r = seq->Parse(u"abd");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Length(), 1);
}

TEST(PegParser, ScopesReplayTheirCapturesAndTheirCheckDecides)
{
    for (bool verdict : {false, true})
    {
        // A fresh log for each verdict, so that entries of the first pass cannot satisfy the
        // checks of the second.
        std::vector<std::string> log;
        auto rec = std::make_shared<RecordingCaptor>(&log);
        std::string seenText;
        // The scoped capture goes to the captor when its scope closes, so the check can rely on
        // it. The plain capture of "c" next to it stays an event for a later Replay.
        auto inner = Matchers::ScopedCapture(Matchers::Literal(u"ab"), rec);
        auto check = std::make_shared<DelegateCheck>([&](ICaptorState& s) {
            // Text() in the check is "ab", the span of the scoped capture, although the children
            // of the scope have consumed "abc" by then.
            std::u16string t = s.Text().ToString();
            // Narrows each code unit to a char, which keeps the value here because the text is
            // ASCII.
            seenText.assign(t.begin(), t.end());
            EXPECT_EQ(s.Parent(), nullptr);
            return verdict;
        });
        auto plain = Matchers::Capture(Matchers::Literal(u"c"), rec);
        auto scope = Matchers::Scope(Matchers::Sequence(inner, plain), check);
        // The second alternative turns a refused scope into a match of length 1, so position and
        // events after the failure can be examined on a real result.
        auto root = Matchers::Choice(scope, Matchers::Literal(u"a"));
        ParseResultPtr r = root->Parse(u"abc");
        ASSERT_NE(r, nullptr);
        // The scoped capture was replayed during the parse, before the check ran.
        EXPECT_EQ(log, (std::vector<std::string>{"b:0-2", "e:0-2"}));
        EXPECT_EQ(seenText, "ab");
        if (verdict)
        {
            EXPECT_EQ(r->Length(), 3);
            EXPECT_EQ(r->Events().size(), 2u); // the plain capture of "c" remains
        }
        else
        {
            EXPECT_EQ(r->Length(), 1); // the scope failed; the second alternative ran
            EXPECT_TRUE(r->Events().empty());
        }
    }
}

// With no enclosing scope to replay it, a scoped capture is dropped: the match itself succeeds,
// but there is no event, and the captor is not called even once.
TEST(PegParser, ScopedCapturesOutsideAScopeNeverReachTheResult)
{
    std::vector<std::string> log;
    auto sc = Matchers::ScopedCapture(Matchers::Literal(u"a"), std::make_shared<RecordingCaptor>(&log));
    ParseResultPtr r = sc->Parse(u"a");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->Events().empty());
    EXPECT_TRUE(log.empty());
}

TEST(PegParser, KeysResolveThroughTheRuleTable)
{
    auto key = Matchers::Key();
    // A key without a definition is an error in the grammar and throws instead of failing to
    // match.
    EXPECT_THROW(key->Parse(u"a"), GameException);

    // A scope's captor defines the key; the rest of the parse uses the definition.
    auto definer = std::make_shared<DelegateCaptor>(
        [&](ICaptorState& state) -> ValuePtr {
            // During the parse, the state handed to a scope's captor is the parser itself; this
            // cast is how a captor gets at DefineRule.
            auto* parser = dynamic_cast<Parser*>(&state);
            EXPECT_NE(parser, nullptr);
            // The first argument has to be a key and the definition must not be another key. Both
            // refusals are tried before the valid call, which still succeeds after them.
            EXPECT_THROW(parser->DefineRule(Matchers::Literal(u"x"), Matchers::Literal(u"b")), GameException);
            EXPECT_THROW(parser->DefineRule(key, Matchers::Key()), GameException);
            parser->DefineRule(key, Matchers::Literal(u"b"));
            return nullptr;
        },
        nullptr);
    auto scope = Matchers::Scope(Matchers::Literal(u"a"), definer, nullptr);
    // The scope must come first: its captor has to define the key before the sequence steps to it,
    // or the parse would throw as above.
    auto root = Matchers::Sequence(scope, key);
    ParseResultPtr r = root->Parse(u"ab");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Length(), 2);
    // The key again stands for "b" and the text has "c", so this is an ordinary failed match with
    // no exception.
    EXPECT_EQ(root->Parse(u"ac"), nullptr);
}

// Position and depth belong to a running parse. The state used by Replay has neither and throws
// when asked, so a captor meant for replay must work from the text it is given.
TEST(PegParser, ReplayStateRefusesParseFacts)
{
    bool refused = false;
    auto probe = std::make_shared<DelegateCaptor>(
        [&](ICaptorState& s) -> ValuePtr {
            EXPECT_THROW(s.Position(), GameException);
            EXPECT_THROW(s.Depth(), GameException);
            // Proves that the probe was called; without it the test would pass even if Replay
            // skipped the captor and the two checks above never ran.
            refused = true;
            return nullptr;
        },
        nullptr);
    Matchers::Capture(Matchers::Literal(u"a"), probe)->Parse(u"a")->Replay(nullptr);
    EXPECT_TRUE(refused);
}

TEST(PegParser, TailReplacementKeepsLongRightNestedSequencesFlat)
{
    // Deep enough that one frame per nested sequence would show up as thousands of frames.
    const int n = 10000;
    MatcherPtr chain = Matchers::Literal(u"a");
    // Built from the inside out: each new sequence takes the previous chain as its second child.
    // The loop starts at 1 because the innermost letter already exists, which makes 10000 letters
    // in all.
    for (int i = 1; i < n; ++i)
        chain = Matchers::Sequence(Matchers::Literal(u"a"), chain);
    Parser parser(chain, Text(std::u16string(n, u'a')), nullptr);
    ParseResultPtr r = parser.Run();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Length(), n);
    // The second child of a sequence is in tail position and takes over its parent's frame, so
    // there is never more than one sequence plus the letter it is matching.
    EXPECT_LE(parser.MaxFrameCount(), 2);

    // A choice keeps its frame while its first alternative runs.
    MatcherPtr choice = Matchers::Choice(Matchers::Sequence(Matchers::Literal(u"a"), Matchers::Literal(u"b")),
                                         Matchers::Literal(u"a"));
    Parser second(choice, Text(u"ab"), nullptr);
    ASSERT_NE(second.Run(), nullptr);
    // The three frames are the choice, the inner sequence and its letter. The choice cannot give
    // up its frame, since it must still try the second alternative if the first fails.
    EXPECT_EQ(second.MaxFrameCount(), 3);

    // Tearing the chain down link by link keeps the destructor from recursing deeply.
    while (auto* seq = dynamic_cast<SequenceMatcher*>(chain.get()))
    {
        // The rest of the chain has to be held before the link is cut, or clearing second could
        // free it. Once cut, a node that is destroyed takes no other node with it.
        MatcherPtr next = seq->second;
        seq->second = nullptr;
        chain = next;
    }
}

TEST(PegParser, RepetitionOfAnEmptyMatchEndsAfterOneIteration)
{
    auto loop = Matchers::AtLeast(Matchers::Empty(), 0);
    ParseResultPtr r = loop->Parse(u"abc");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Length(), 0);
    // On "ab" the first iteration takes "a" and the second matches nothing at position 1. That
    // ends the repetition with success, although only two of the required three iterations have
    // run.
    auto mixed = Matchers::AtLeast(Matchers::Choice(Matchers::Literal(u"a"), Matchers::Empty()), 3);
    r = mixed->Parse(u"ab");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Length(), 1);
}

TEST(PegParser, StepBudgetStopsAParseByCountedSteps)
{
    auto star = Matchers::AtLeast(Matchers::AnyChars(1), 0);
    Parser unlimited(star, Text(u"abcdef"), nullptr);
    ASSERT_NE(unlimited.Run(), nullptr);
    // The cost is measured rather than written down, so the limits below hold even if the engine
    // counts differently. The budget is inclusive: exactly this many steps succeed, one fewer
    // stops the parse.
    int64_t needed = unlimited.StepsTaken();
    EXPECT_GT(needed, 6);

    Parser enough(star, Text(u"abcdef"), nullptr);
    enough.SetStepBudget(needed);
    EXPECT_NE(enough.Run(), nullptr);
    EXPECT_FALSE(enough.BudgetExceeded());

    Parser tight(star, Text(u"abcdef"), nullptr);
    tight.SetStepBudget(needed - 1);
    // Running out of steps returns null just like a failed match; only BudgetExceeded tells the
    // two apart.
    EXPECT_EQ(tight.Run(), nullptr);
    EXPECT_TRUE(tight.BudgetExceeded());
}

// The log hook's lambda captures nothing, so the lines live in a static that both the hook and the
// test can reach. They survive from one run to the next, hence the clear() at the start of the
// test.
std::vector<std::string>& LoggedErrors()
{
    static std::vector<std::string> lines;
    return lines;
}

TEST(PegParser, AParseStoppedByItsBudgetIsLoggedWhereAFailedMatchIsNot)
{
    LoggedErrors().clear();
    // The hook is global, so the old one is kept and put back once both parses are done.
    const LogPreprocessHook previous = GetLogPreprocessHook();
    SetLogPreprocessHook([](std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int) {
        if (LogTypeForMode(mode) == LogTypeForMode(kLogModeError))
            LoggedErrors().push_back(message);
    });
    auto star = Matchers::AtLeast(Matchers::AnyChars(1), 0);
    Parser unmatched(Matchers::Literal(u"x"), Text(u"abcdef"), nullptr);
    EXPECT_EQ(unmatched.Run(), nullptr);
    EXPECT_FALSE(unmatched.BudgetExceeded());
    EXPECT_EQ(LoggedErrors(), std::vector<std::string>{});

    Parser tight(star, Text(u"abcdef"), nullptr);
    tight.SetStepBudget(3);
    EXPECT_EQ(tight.Run(), nullptr);
    // Restored before the ASSERT below, which returns from the test on failure and would otherwise
    // leave the test's hook installed.
    SetLogPreprocessHook(previous);
    ASSERT_EQ(LoggedErrors().size(), 1u);
    EXPECT_NE(LoggedErrors()[0].find("after 3 steps on a text of 6 code units"), std::string::npos)
        << LoggedErrors()[0];
}

TEST(PegParser, GrammarErrorsSurfaceAsExceptions)
{
    auto rule = Matchers::Rule();
    EXPECT_THROW(rule->Parse(u"a"), GameException);
    // After the letter, the function is called at position 1 and returns 0, a move backwards.
    // Called at 0, the same result would be a legal empty match.
    auto back = Matchers::Custom([](const std::u16string&, int32_t) { return 0; });
    EXPECT_THROW(Matchers::Sequence(Matchers::Literal(u"a"), back)->Parse(u"ab"), GameException);
}

TEST(PegParser, AFailingLookaheadInTailPositionRestoresItsParentsStart)
{
    // The lookahead ends the sequence, so it takes over the sequence's frame; its failure
    // must put the position back before the letter the sequence consumed.
    auto item = Matchers::Sequence(Matchers::CharSet(u"ab"), Matchers::Not(Matchers::Literal(u"c")));
    // The first iteration takes "b" and sees "a" ahead, so it ends at 1. The second takes "a", and
    // the lookahead then fails on "c" at 2. The result must be 1; a length of 2 would mean that
    // the failed iteration kept its letter.
    ParseResultPtr r = Matchers::AtLeast(item, 0)->Parse(u"bac");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Length(), 1);
}

TEST(PegParser, TheUnboundedRepetitionStopsAtAnIterationThatConsumedNothing)
{
    // A child that can match nothing, under a minimum no input reaches: the repetition would
    // never end, and succeeds after the first empty iteration instead, in a few steps.
    const PegResult a = Peg::Literal(u"a");
    const PegResult aOrNothing = a | Peg::Empty();
    struct Case
    {
        const char* name;
        PegResult grammar;
    };
    // On "aab" the first grammar takes two letters and then an empty iteration at 2, which ends it
    // far below its minimum. In the second, the inner star takes both letters at once and matches
    // nothing on the next round.
    const Case cases[] = {
        {"at least n of an optional letter", PegResult::Many(aOrNothing, INT32_MAX)},
        {"star of a star", PegResult::Many(PegResult::Many(a, 0), 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Parser parser(c.grammar.value, Text(u"aab"), nullptr);
        // Turns a repetition that never ends into a failed check instead of a hanging test.
        parser.SetStepBudget(1000);
        ParseResultPtr r = parser.Run();
        EXPECT_FALSE(parser.BudgetExceeded());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Length(), 2);
    }
}

TEST(PegParser, ExactAndBoundedRepetitionsRunEveryIterationTheyCount)
{
    // Each iteration, empty or not, is one of the count and calls the child's captor.
    std::vector<std::string> log;
    auto rec = std::make_shared<RecordingCaptor>(&log);
    const PegResult nothing = PegResult::Capture(Peg::Empty(), rec);
    const PegResult aOrNothing = PegResult::Capture(Peg::Literal(u"a") | Peg::Empty(), rec);
    const PegResult a = PegResult::Capture(Peg::Literal(u"a"), rec);
    using Log = std::vector<std::string>;
    struct Case
    {
        const char* name;
        PegResult grammar;
        int32_t length; // -1: no match
        Log captures;
    };
    const Log threeEmpty = {"b:0-0", "e:0-0", "b:0-0", "e:0-0", "b:0-0", "e:0-0"};
    // Four optional letters on "aab" are two letters and two empty matches at 2, hence two "b:2-2"
    // pairs. From 1 to 3 of them fails, because after "a", "a" and an empty match a fourth is
    // still possible. From 1 to 3 plain letters succeeds with two, as "b" stops the run.
    const Case cases[] = {
        {"3 of nothing", nothing.Repeat(3), 0, threeEmpty},
        {"4 of an optional letter", aOrNothing.Repeat(4), 2,
         {"b:0-1", "e:0-1", "b:1-2", "e:1-2", "b:2-2", "e:2-2", "b:2-2", "e:2-2"}},
        // A bounded repetition fails where a (max + 1)-th match is possible, and an empty
        // match always is.
        {"0 to 3 of nothing", nothing.Repeat(0, 3), -1, {}},
        {"1 to 3 of an optional letter", aOrNothing.Repeat(1, 3), -1, {}},
        {"at most 3 of an optional letter", PegResult::Many(aOrNothing, -3), -1, {}},
        {"1 to 3 of a letter", a.Repeat(1, 3), 2, {"b:0-1", "e:0-1", "b:1-2", "e:1-2"}},
        {"3 of nothing, then a letter", nothing.Repeat(3) + Peg::Literal(u"a"), 1, threeEmpty},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one captor and so one log.
        log.clear();
        Parser parser(c.grammar.value, Text(u"aab"), nullptr);
        parser.SetStepBudget(1000);
        ParseResultPtr r = parser.Run();
        EXPECT_FALSE(parser.BudgetExceeded());
        EXPECT_EQ(r == nullptr ? -1 : r->Length(), c.length);
        // A failed parse has nothing to replay; its expected log is empty.
        if (r != nullptr)
            r->Replay(nullptr);
        EXPECT_EQ(log, c.captures);
    }
    // A count no input bounds runs into the step budget instead of ending early.
    Parser huge(Peg::Empty().Repeat(INT32_MAX).value, Text(u"aab"), nullptr);
    // An exact count has no stop at empty iterations, so INT32_MAX of them are bound to exceed
    // 1000 steps.
    huge.SetStepBudget(1000);
    EXPECT_EQ(huge.Run(), nullptr);
    EXPECT_TRUE(huge.BudgetExceeded());
}

TEST(PegParser, AParseHasAStepBudgetByDefault)
{
    // Each level tries both of its alternatives over everything after it before matching
    // nothing: the steps double with every letter.
    std::shared_ptr<IRule> nest = Peg::Rule();
    // The rule's matcher can be used before the rule has a target, which is what lets the
    // definition on the next line refer to itself.
    const PegResult self = Peg::Wrap(nest->AsMatcher());
    nest->set_Target(((u"a" + self + u"b") | (u"a" + self + u"c") | Peg::Empty()).value);
    // After the letters comes "d", never "b" or "c", so both alternatives fail at each of the 40
    // levels, and each has gone through the rest first: on the order of 2 to the 40th steps.
    const std::u16string text = std::u16string(40, u'a') + u"d";

    Parser parser(nest->AsMatcher(), Text(text), nullptr);
    ASSERT_EQ(parser.StepBudget(), Parser::DefaultStepBudget(text.size()));
    ASSERT_GT(parser.StepBudget(), 0);
    // The grammar could match nothing with length 0, so a null result can only come from the
    // budget.
    EXPECT_EQ(parser.Run(), nullptr);
    EXPECT_TRUE(parser.BudgetExceeded());
    // The step that goes over the budget is counted too, hence the extra one.
    EXPECT_EQ(parser.StepsTaken(), parser.StepBudget() + 1);
    // The builder's parse stops the same way.
    EXPECT_EQ(Peg::Wrap(nest->AsMatcher()).Parse(text), nullptr);
    // The target contains the rule itself; clearing it breaks that cycle so that the nodes can be
    // freed.
    nest->set_Target(nullptr);

    // A grammar linear in its input parses long texts well within it.
    const std::u16string longText(200000, u'x');
    Parser linear(PegResult::Many(Peg::CharSet(u"xy") + !Peg::Literal(u"z"), 0).value, Text(longText), nullptr);
    ParseResultPtr r = linear.Run();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Length(), int32_t(longText.size()));
    // Keeps a wide margin: a linear grammar on 200000 characters must stay below a sixteenth of
    // the default budget.
    EXPECT_LT(linear.StepsTaken() * 16, linear.StepBudget());
}
