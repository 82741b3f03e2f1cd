#pragma once
// Building grammars as expressions: PegResult holds one node and carries the combining
// operations; Peg and Matchers make the leaves; PegIf/PegIfThen spell a conditional;
// RuleHandle ties recursive grammars together. Every operation builds new nodes and
// leaves its operands as they were.
#include "game/ui-glue/pegnet/Captors.h"
#include "game/ui-glue/pegnet/Parser.h"

namespace Game::PegNet
{
struct PegResult;

// An operand: a PegResult, a string (a literal of it) or an int n (any n characters).
// The node of a string or int is made by Make, so that a two-operand operation converts
// its left operand before its right one and a bad left operand is the one reported.
struct PegOperand
{
    PegOperand(const PegResult& result);
    PegOperand(const char16_t* text);
    PegOperand(const std::u16string& text);
    PegOperand(int32_t count);
    MatcherPtr Make() const;

private:
    enum class Form
    {
        Node,
        Text,
        Chars,
        Count
    };
    Form form;
    MatcherPtr node;
    const char16_t* chars = nullptr;
    std::u16string text;
    int32_t count = 0;
};

struct PegResult
{
    PegResult() = default;
    explicit PegResult(MatcherPtr node) : value(std::move(node)) {}
    const MatcherPtr& get_Value() const { return value; }
    MatcherPtr ToMatcher() const { return value; }

    static PegResult Seq(const PegOperand& a, const PegOperand& b);
    static PegResult Or(const PegOperand& a, const PegOperand& b);
    // n >= 0: at least n; n < 0: between 0 and -n (so -1 is "optional").
    static PegResult Many(const PegOperand& p, int32_t n);
    static PegResult And(const PegOperand& p);
    static PegResult Not(const PegOperand& p);
    static PegResult Capture(const PegOperand& p, CaptorPtr captor);
    static PegResult Capture(const PegOperand& p, BeginHandler begin);
    PegResult Capture(BeginHandler begin, EndHandler end) const;
    static PegResult ScopedCapture(const PegOperand& p, CaptorPtr captor);
    static PegResult ScopedCapture(const PegOperand& p, BeginHandler begin);
    PegResult ScopedCapture(BeginHandler begin, EndHandler end) const;
    PegResult Repeat(int32_t n) const;
    PegResult Repeat(int32_t min, int32_t max) const;
    ParseResultPtr Parse(const std::u16string& input, ValuePtr state = nullptr) const;

    MatcherPtr value;
};

// Sequence, ordered choice and negative lookahead as operators.
PegResult operator+(const PegOperand& a, const PegOperand& b);
PegResult operator|(const PegOperand& a, const PegOperand& b);
PegResult operator!(const PegResult& p);

struct PegIfThen
{
    PegResult Else(const PegOperand& otherwise) const;
    PegResult Else() const;
    MatcherPtr condition;
    MatcherPtr then;
};

struct PegIf
{
    PegIfThen Then(const PegOperand& then) const;
    PegIfThen Then() const;
    MatcherPtr condition;
};

struct RuleHandle
{
    explicit RuleHandle(std::shared_ptr<IRule> r) : rule(std::move(r)) {}
    PegResult get_Target() const { return PegResult(rule->get_Target()); }
    void set_Target(const PegResult& target) const { rule->set_Target(target.value); }
    PegResult Matcher() const { return PegResult(rule->AsMatcher()); }
    operator PegResult() const { return Matcher(); }
    std::shared_ptr<IRule> rule;
};

namespace Peg
{
PegResult Wrap(MatcherPtr matcher);
PegResult Empty();
PegResult Literal(const std::u16string& text);
PegResult AnyChars(int32_t count);
PegResult CharRange(char16_t low, char16_t high);
PegResult CharSet(const std::u16string& chars);
PegResult Custom(MatchFunction function);
PegIf If(const PegOperand& condition);
PegResult Scope(const PegOperand& p);
PegResult Scope(const PegOperand& p, CheckPtr check);
PegResult Scope(const PegOperand& p, CheckHandler check);
PegResult Scope(const PegOperand& p, CaptorPtr captor, CheckPtr check);
PegResult Scope(const PegOperand& p, BeginHandler begin, CheckHandler check);
PegResult Scope(const PegOperand& p, BeginHandler begin, EndHandler end, CheckHandler check);
std::shared_ptr<IRule> Rule();
PegResult Key();
} // namespace Peg

namespace Matchers
{
MatcherPtr Empty();
MatcherPtr Literal(const std::u16string& text);
MatcherPtr AnyChars(int32_t count);
MatcherPtr CharRange(char16_t low, char16_t high);
MatcherPtr CharSet(const std::u16string& chars);
MatcherPtr Custom(MatchFunction function);
MatcherPtr Capture(MatcherPtr p);
MatcherPtr Capture(MatcherPtr p, CaptorPtr captor);
// 0 gives the shared empty matcher; a negative count is refused by the node's guard.
MatcherPtr Repeat(MatcherPtr p, int32_t n);
MatcherPtr AtLeast(MatcherPtr p, int32_t min);
MatcherPtr Between(MatcherPtr p, int32_t min, int32_t max);
MatcherPtr AtMost(MatcherPtr p, int32_t n);
MatcherPtr Sequence(MatcherPtr a, MatcherPtr b);
MatcherPtr Sequence(MatcherArray items);
MatcherPtr Choice(MatcherPtr a, MatcherPtr b);
MatcherPtr Choice(MatcherArray items);
MatcherPtr And(MatcherPtr p);
MatcherPtr Not(MatcherPtr p);
MatcherPtr IfThenElse(MatcherPtr condition, MatcherPtr then, MatcherPtr otherwise);
MatcherPtr Rule();
MatcherPtr Scope(MatcherPtr p);
MatcherPtr Scope(MatcherPtr p, CheckPtr check);
MatcherPtr Scope(MatcherPtr p, CaptorPtr captor, CheckPtr check);
MatcherPtr ScopedCapture(MatcherPtr p);
MatcherPtr ScopedCapture(MatcherPtr p, CaptorPtr captor);
MatcherPtr Key();
} // namespace Matchers

// One plain constructor function per node class.
namespace MatcherFactory
{
MatcherPtr Empty();
MatcherPtr Literal(const std::u16string& text);
MatcherPtr AnyChars(int32_t count);
MatcherPtr CharRange(char16_t low, char16_t high);
MatcherPtr CharSet(const std::u16string& chars);
MatcherPtr Custom(MatchFunction function);
MatcherPtr Capture(MatcherPtr child);
MatcherPtr And(MatcherPtr child);
MatcherPtr Not(MatcherPtr child);
MatcherPtr Scope(MatcherPtr child);
MatcherPtr ScopedCapture(MatcherPtr child);
MatcherPtr Sequence(MatcherPtr first, MatcherPtr second);
MatcherPtr SequenceList(MatcherArray items);
MatcherPtr Choice(MatcherPtr first, MatcherPtr second);
MatcherPtr ChoiceList(MatcherArray items);
MatcherPtr RepeatExact(MatcherPtr child, int32_t count);
MatcherPtr RepeatAtLeast(MatcherPtr child, int32_t min);
MatcherPtr RepeatBetween(MatcherPtr child, int32_t min, int32_t max);
MatcherPtr IfThenElse(MatcherPtr condition, MatcherPtr then, MatcherPtr otherwise);
MatcherPtr Rule();
MatcherPtr Key();
ParseResultPtr Parse(const MatcherPtr& root, std::shared_ptr<const std::u16string> input, ValuePtr state);
} // namespace MatcherFactory

namespace MatcherArrays
{
MatcherArray Concat(const MatcherArray& a, const MatcherArray& b);
MatcherArray Append(const MatcherArray& a, MatcherPtr item);
MatcherArray Prepend(MatcherPtr item, const MatcherArray& a);
} // namespace MatcherArrays
} // namespace Game::PegNet
