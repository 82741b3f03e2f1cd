// Rewriting captors: root, copy and pass scopes, replace, delete, keep, slots, tagged
// captors and the string-builder sink.
#include <gtest/gtest.h>

#include "game/ui-glue/pegnet/PegBuilder.h"

using namespace Game::PegNet;

namespace
{
// Parses, replays into a string builder and answers the text ("<no match>" on failure).
std::u16string RewriteWith(const PegResult& grammar, const std::u16string& input)
{
    // A failed match gives a null result, which has to be caught before Replay. The marker text
    // keeps a failed match distinct from a rewrite that yields an empty string.
    ParseResultPtr r = grammar.Parse(input);
    if (r == nullptr)
        return u"<no match>";
    auto builder = std::make_shared<std::u16string>();
    r->Replay(Captors::StringBuilderSink(builder));
    return *builder;
}

// The copy scope writes the text its captured children leave uncovered, and Root around it passes
// the output to the sink given to Replay.
PegResult RootedCopy(const PegResult& body)
{
    return PegResult::Capture(PegResult::Capture(body, Captors::CopyScope()), Captors::Root());
}

// Keeps the name and argument slots it was given and writes "name(arg)".
class CallCaptor : public TaggedCaptor
{
public:
    // This array is the value the Slot captors inside the call write to. A new one for each call
    // means an argument can't carry over from the previous call.
    ValuePtr OnBegin(ITextSink&, ICaptorState&) override { return std::make_shared<SlotArray>(3); }
    void OnEnd(ITextSink& sink, ICaptorState&, const ValuePtr& value) override
    {
        // The cast relies on OnBegin having returned a SlotArray, since the same value is handed
        // back here.
        auto& slots = static_cast<SlotArray&>(*value).slots;
        std::u16string arg;
        // AsString answers false for a slot that was never filled, so a call without an argument
        // is written as "stop(-)".
        Captors::Write(sink, slots[0].ToString() + u"(" + (slots[1].AsString(arg) ? arg : u"-") + u")");
        lastThirdValid = slots[2].IsValid();
    }
    // Starts as true so that a later false proves OnEnd ran. Each call overwrites it, so it
    // describes the last one only.
    bool lastThirdValid = true;
};
} // namespace

TEST(PegCaptors, TheWorkedRewrite)
{
    // The choice is ordered: "x" is tried first, and any other character falls to the uncaptured
    // 1, which the copy scope copies. In "axbx", a and b are copied and each x becomes y.
    PegResult item = PegResult::Capture(Peg::Literal(u"x"), Captors::Replace(u"y")) | 1;
    EXPECT_EQ(RewriteWith(RootedCopy(PegResult::Many(item, 0)), u"axbx"), u"ayby");
}

TEST(PegCaptors, CopyAndPassScopes)
{
    // No captured child: the text is copied unchanged.
    EXPECT_EQ(RewriteWith(RootedCopy(PegResult::Many(1, 0)), u"plain"), u"plain");
    // One child covering the whole text: only its output.
    EXPECT_EQ(RewriteWith(RootedCopy(PegResult::Capture(Peg::Literal(u"all"), Captors::Replace(u"ALL"))), u"all"),
              u"ALL");
    // Two adjacent captured children: nothing copied between them.
    PegResult two = PegResult::Capture(Peg::Literal(u"a"), Captors::Replace(u"1")) +
                    PegResult::Capture(Peg::Literal(u"b"), Captors::Replace(u"2"));
    EXPECT_EQ(RewriteWith(RootedCopy(two), u"ab"), u"12");
    // A pass scope over "[abc]" keeping the letters outputs just them.
    PegResult letters = PegResult::Capture(PegResult::Many(Peg::CharRange(u'a', u'z'), 1), Captors::Keep());
    // The brackets are matched but not captured, so the pass scope leaves them out.
    PegResult bracket = PegResult::Capture(Peg::Literal(u"[") + letters + u"]", Captors::PassScope());
    EXPECT_EQ(RewriteWith(PegResult::Capture(bracket, Captors::Root()), u"[abc]"), u"abc");
    // A pass scope with no captured child writes nothing.
    EXPECT_EQ(RewriteWith(PegResult::Capture(PegResult::Capture(Peg::Literal(u"[x]"), Captors::PassScope()),
                                             Captors::Root()),
                          u"[x]"),
              u"");
}

TEST(PegCaptors, DeleteRemovesExactlyTheMatch)
{
    // The single "-" between b and c doesn't match "--", so it falls to the one-character
    // alternative and is kept.
    PegResult item = PegResult::Capture(Peg::Literal(u"--"), Captors::Delete()) | 1;
    EXPECT_EQ(RewriteWith(RootedCopy(PegResult::Many(item, 0)), u"a--b-c--"), u"ab-c");
}

TEST(PegCaptors, ReplaceWithAHandlerSeesTheTextAndTheState)
{
    PegResult upper = PegResult::Capture(Peg::CharRange(u'a', u'z'),
                                         Captors::ReplaceWith([](const StringSlice& s, const ValuePtr&) {
                                             // The range guarantees one letter from a to z, so
                                             // s[0] exists and the shift stays within A to Z: for
                                             // 'b', 98 - 97 + 65 = 66, which is 'B'.
                                             return std::optional<std::u16string>(
                                                 std::u16string(1, char16_t(s[0] - u'a' + u'A')));
                                         }));
    EXPECT_EQ(RewriteWith(RootedCopy(PegResult::Many(upper | 1, 0)), u"ab1c"), u"AB1C");
    PegResult refusing = PegResult::Capture(
        Peg::Literal(u"a"), Captors::ReplaceWith([](const StringSlice&, const ValuePtr&) { return std::nullopt; }));
    // The text does match. The exception comes from the replay, when the handler answers with no
    // replacement.
    EXPECT_THROW(RewriteWith(RootedCopy(refusing), u"a"), GameException);
}

TEST(PegCaptors, DelegateCaptorWithoutCallbacksPassesTheParentOn)
{
    PegResult inner = PegResult::Capture(Peg::Literal(u"b"), Captors::Replace(u"B"));
    // With both callbacks null, the inner captor writes straight to the surrounding copy scope,
    // which also copies the uncaptured "a".
    PegResult passing = PegResult::Capture(Peg::Literal(u"a") + inner, std::make_shared<DelegateCaptor>(nullptr, nullptr));
    EXPECT_EQ(RewriteWith(RootedCopy(passing), u"ab"), u"aB");
}

TEST(PegCaptors, SlotsUnderATaggedCaptor)
{
    auto call = std::make_shared<CallCaptor>();
    PegResult name = PegResult::Capture(PegResult::Many(Peg::CharRange(u'a', u'z'), 1), Captors::Slot(0));
    PegResult arg = PegResult::Capture(PegResult::Many(Peg::CharRange(u'0', u'9'), 1), Captors::Slot(1));
    PegResult third = PegResult::Capture(Peg::Literal(u"!"), Captors::Slot(2));
    // A count of -1 means at most one, so both the argument and the "!" are optional.
    PegResult callExpr = PegResult::Capture(name + PegResult::Many(u":" + arg, -1) + PegResult::Many(third, -1), call);
    // The space isn't part of any call and is copied through the one-character alternative. The
    // last call is "stop", without "!", so the third slot ends up unfilled.
    EXPECT_EQ(RewriteWith(RootedCopy(PegResult::Many(callExpr | 1, 0)), u"go:12 stop"), u"go(12) stop(-)");
    EXPECT_FALSE(call->lastThirdValid);
    EXPECT_EQ(RewriteWith(RootedCopy(callExpr), u"go!"), u"go(-)");
    EXPECT_TRUE(call->lastThirdValid);
}

TEST(PegCaptors, CaptorsOfTheWrongShapeAreGrammarErrors)
{
    PegResult noSink = PegResult::Capture(Peg::Literal(u"a"), Captors::Replace(u"b"));
    // Parsing succeeds for all these grammars. A captor notices an unsuitable parent only during
    // Replay, so one parse result can be replayed against two wrong parents.
    ParseResultPtr r = noSink.Parse(u"a");
    ASSERT_NE(r, nullptr);
    EXPECT_THROW(r->Replay(nullptr), GameException);                          // no parent
    EXPECT_THROW(r->Replay(std::make_shared<SlotArray>(1)), GameException);  // not a sink
    PegResult slotWithoutArray = PegResult::Capture(Peg::Literal(u"a"), Captors::Slot(0));
    EXPECT_THROW(slotWithoutArray.Parse(u"a")->Replay(nullptr), GameException);
    // The array passed below has one slot, so 0 is its only valid index and 1 lies just past the
    // end.
    PegResult slotPastEnd = PegResult::Capture(Peg::Literal(u"a"), Captors::Slot(1));
    EXPECT_THROW(slotPastEnd.Parse(u"a")->Replay(std::make_shared<SlotArray>(1)), GameException);
}

TEST(PegCaptors, StringBuilderSinkRefusesRangesOutsideTheText)
{
    auto builder = std::make_shared<std::u16string>();
    auto sink = Captors::StringBuilderSink(builder);
    // The numbers are start and length: 1 and 2 on "abc" give "bc". Below, 2 and 2 would end at 4,
    // past the length of 3.
    sink->Write(u"abc", 1, 2);
    EXPECT_EQ(*builder, u"bc");
    EXPECT_THROW(sink->Write(u"abc", -1, 1), GameException);
    EXPECT_THROW(sink->Write(u"abc", 1, -1), GameException);
    EXPECT_THROW(sink->Write(u"abc", 2, 2), GameException);
    // The refused writes must leave the text as it was, with no partial append.
    EXPECT_EQ(*builder, u"bc");
}
