/*
 * Builds matcher trees for the parser, from plain factory calls up to an operator notation.
 * Matchers and MatcherFactory create the nodes, MatcherArrays joins child lists, and Peg with
 * PegResult allows expressions with +, | and !. Operands pass through PegOperand, whose Make turns
 * a text or count into a node at the moment it is combined. Handlers given as functions are
 * wrapped in delegate captors and checks before they are attached to a node. Parsing an expression
 * leads to its root node's Parse, which runs the tree.
 */
#include "game/ui-glue/pegnet/PegBuilder.h"

namespace Game::PegNet
{
PegOperand::PegOperand(const PegResult& result) : form(Form::Node), node(result.value) {}
PegOperand::PegOperand(const char16_t* value) : form(Form::Chars), chars(value) {}
PegOperand::PegOperand(const std::u16string& value) : form(Form::Text), text(value) {}
PegOperand::PegOperand(int32_t n) : form(Form::Count), count(n) {}

// A Node operand returns the very node it holds, so an expression used twice is shared by both
// places in the tree. Text and count operands build a new node per call: the 2 in p + 2 becomes an
// AnyCharsMatcher for 2.
MatcherPtr PegOperand::Make() const
{
    switch (form)
    {
    case Form::Node:
        return node;
    case Form::Chars:
        return std::make_shared<LiteralMatcher>(chars);
    case Form::Text:
        return std::make_shared<LiteralMatcher>(text);
    case Form::Count:
        break;
    }
    return std::make_shared<AnyCharsMatcher>(count);
}

// ---- Matchers ----
MatcherPtr Matchers::Empty() { return EmptyMatcher::Instance(); }
MatcherPtr Matchers::Literal(const std::u16string& text) { return std::make_shared<LiteralMatcher>(text); }
MatcherPtr Matchers::AnyChars(int32_t count) { return std::make_shared<AnyCharsMatcher>(count); }
MatcherPtr Matchers::CharRange(char16_t low, char16_t high) { return std::make_shared<CharRangeMatcher>(low, high); }
MatcherPtr Matchers::CharSet(const std::u16string& chars) { return std::make_shared<CharSetMatcher>(chars); }
MatcherPtr Matchers::Custom(MatchFunction function) { return std::make_shared<CustomMatcher>(std::move(function)); }
MatcherPtr Matchers::Capture(MatcherPtr p) { return std::make_shared<CaptureMatcher>(std::move(p)); }
// The captor may be null: the node still takes part in matching, but the parser records no event
// for it.
MatcherPtr Matchers::Capture(MatcherPtr p, CaptorPtr captor)
{
    auto node = std::make_shared<CaptureMatcher>(std::move(p));
    node->captor = std::move(captor);
    return node;
}
// Zero repetitions drop p and use the shared empty matcher, so p never runs. Other counts,
// negative ones included, go to RepeatExactMatcher unchanged.
MatcherPtr Matchers::Repeat(MatcherPtr p, int32_t n)
{
    if (n == 0)
        return EmptyMatcher::Instance();
    return std::make_shared<RepeatExactMatcher>(std::move(p), n);
}
MatcherPtr Matchers::AtLeast(MatcherPtr p, int32_t min) { return std::make_shared<RepeatAtLeastMatcher>(std::move(p), min); }
MatcherPtr Matchers::Between(MatcherPtr p, int32_t min, int32_t max)
{
    return std::make_shared<RepeatBetweenMatcher>(std::move(p), min, max);
}
// AtMost(p, 3) is Between(p, 0, 3). A count of 0 still builds a repeat node, unlike in Repeat.
MatcherPtr Matchers::AtMost(MatcherPtr p, int32_t n) { return Between(std::move(p), 0, n); }
MatcherPtr Matchers::Sequence(MatcherPtr a, MatcherPtr b) { return std::make_shared<SequenceMatcher>(std::move(a), std::move(b)); }
MatcherPtr Matchers::Sequence(MatcherArray items) { return std::make_shared<SequenceListMatcher>(std::move(items)); }
MatcherPtr Matchers::Choice(MatcherPtr a, MatcherPtr b) { return std::make_shared<ChoiceMatcher>(std::move(a), std::move(b)); }
MatcherPtr Matchers::Choice(MatcherArray items) { return std::make_shared<ChoiceListMatcher>(std::move(items)); }
MatcherPtr Matchers::And(MatcherPtr p) { return std::make_shared<AndMatcher>(std::move(p)); }
MatcherPtr Matchers::Not(MatcherPtr p) { return std::make_shared<NotMatcher>(std::move(p)); }
MatcherPtr Matchers::IfThenElse(MatcherPtr condition, MatcherPtr then, MatcherPtr otherwise)
{
    return std::make_shared<IfThenElseMatcher>(std::move(condition), std::move(then), std::move(otherwise));
}
MatcherPtr Matchers::Rule() { return std::make_shared<RuleMatcher>(); }
MatcherPtr Matchers::Scope(MatcherPtr p) { return std::make_shared<ScopeMatcher>(std::move(p)); }
// Without a captor the scope adds no event of its own, but it still delivers the scoped captures
// inside it before the check runs.
MatcherPtr Matchers::Scope(MatcherPtr p, CheckPtr check) { return Scope(std::move(p), nullptr, std::move(check)); }
// Both captor and check may be null. With a null check, the scope succeeds whenever its content
// does.
MatcherPtr Matchers::Scope(MatcherPtr p, CaptorPtr captor, CheckPtr check)
{
    auto node = std::make_shared<ScopeMatcher>(std::move(p));
    node->captor = std::move(captor);
    node->check = std::move(check);
    return node;
}
MatcherPtr Matchers::ScopedCapture(MatcherPtr p) { return std::make_shared<ScopedCaptureMatcher>(std::move(p)); }
// Needs a Scope around it: the captor runs when the nearest one closes, and with none the events
// are not delivered.
MatcherPtr Matchers::ScopedCapture(MatcherPtr p, CaptorPtr captor)
{
    auto node = std::make_shared<ScopedCaptureMatcher>(std::move(p));
    node->captor = std::move(captor);
    return node;
}
// Each call gives a distinct key, and Parser::DefineRule stores definitions by node address. Keep
// the returned pointer: the same node must stand in the grammar and be passed to DefineRule before
// the parser reaches it, or PushNode throws.
MatcherPtr Matchers::Key() { return std::make_shared<KeyMatcher>(); }

// ---- MatcherFactory ----
MatcherPtr MatcherFactory::Empty() { return EmptyMatcher::Instance(); }
// The node-building calls of this class construct their nodes directly, not through Matchers, so a
// change to construction there has no effect here.
MatcherPtr MatcherFactory::Literal(const std::u16string& text) { return std::make_shared<LiteralMatcher>(text); }
MatcherPtr MatcherFactory::AnyChars(int32_t count) { return std::make_shared<AnyCharsMatcher>(count); }
MatcherPtr MatcherFactory::CharRange(char16_t low, char16_t high) { return std::make_shared<CharRangeMatcher>(low, high); }
MatcherPtr MatcherFactory::CharSet(const std::u16string& chars) { return std::make_shared<CharSetMatcher>(chars); }
MatcherPtr MatcherFactory::Custom(MatchFunction function) { return std::make_shared<CustomMatcher>(std::move(function)); }
MatcherPtr MatcherFactory::Capture(MatcherPtr child) { return std::make_shared<CaptureMatcher>(std::move(child)); }
MatcherPtr MatcherFactory::And(MatcherPtr child) { return std::make_shared<AndMatcher>(std::move(child)); }
MatcherPtr MatcherFactory::Not(MatcherPtr child) { return std::make_shared<NotMatcher>(std::move(child)); }
MatcherPtr MatcherFactory::Scope(MatcherPtr child) { return std::make_shared<ScopeMatcher>(std::move(child)); }
MatcherPtr MatcherFactory::ScopedCapture(MatcherPtr child) { return std::make_shared<ScopedCaptureMatcher>(std::move(child)); }
MatcherPtr MatcherFactory::Sequence(MatcherPtr first, MatcherPtr second)
{
    return std::make_shared<SequenceMatcher>(std::move(first), std::move(second));
}
MatcherPtr MatcherFactory::SequenceList(MatcherArray items) { return std::make_shared<SequenceListMatcher>(std::move(items)); }
MatcherPtr MatcherFactory::Choice(MatcherPtr first, MatcherPtr second)
{
    return std::make_shared<ChoiceMatcher>(std::move(first), std::move(second));
}
MatcherPtr MatcherFactory::ChoiceList(MatcherArray items) { return std::make_shared<ChoiceListMatcher>(std::move(items)); }
// Has no shortcut for 0, unlike Matchers::Repeat: the count goes to the node as given.
MatcherPtr MatcherFactory::RepeatExact(MatcherPtr child, int32_t count)
{
    return std::make_shared<RepeatExactMatcher>(std::move(child), count);
}
MatcherPtr MatcherFactory::RepeatAtLeast(MatcherPtr child, int32_t min)
{
    return std::make_shared<RepeatAtLeastMatcher>(std::move(child), min);
}
MatcherPtr MatcherFactory::RepeatBetween(MatcherPtr child, int32_t min, int32_t max)
{
    return std::make_shared<RepeatBetweenMatcher>(std::move(child), min, max);
}
MatcherPtr MatcherFactory::IfThenElse(MatcherPtr condition, MatcherPtr then, MatcherPtr otherwise)
{
    return std::make_shared<IfThenElseMatcher>(std::move(condition), std::move(then), std::move(otherwise));
}
MatcherPtr MatcherFactory::Rule() { return std::make_shared<RuleMatcher>(); }
MatcherPtr MatcherFactory::Key() { return std::make_shared<KeyMatcher>(); }
ParseResultPtr MatcherFactory::Parse(const MatcherPtr& root, std::shared_ptr<const std::u16string> input, ValuePtr state)
{
    return Matchers::Parse(root, std::move(input), std::move(state));
}

// ---- MatcherArrays ----
namespace
{
// Rejects a null array, while an empty one is fine. The reference points into the caller's shared
// array and must not outlive it.
const std::vector<MatcherPtr>& ArrayOrThrow(const MatcherArray& a)
{
    if (a == nullptr)
        throw GameException("Null reference: the array is null");
    return *a;
}
} // namespace

// The result is a new vector, so both inputs stay unchanged and may be the same array: joining [x,
// y] with itself gives [x, y, x, y]. The nodes are shared, since just their pointers are copied.
MatcherArray MatcherArrays::Concat(const MatcherArray& a, const MatcherArray& b)
{
    auto result = std::make_shared<std::vector<MatcherPtr>>(ArrayOrThrow(a));
    const auto& tail = ArrayOrThrow(b);
    result->insert(result->end(), tail.begin(), tail.end());
    return result;
}

MatcherArray MatcherArrays::Append(const MatcherArray& a, MatcherPtr item)
{
    auto result = std::make_shared<std::vector<MatcherPtr>>(ArrayOrThrow(a));
    result->push_back(std::move(item));
    return result;
}

// Fills a new vector front first, where inserting at the start of a copy would shift every item.
// For 3 items it reserves 4 slots, so the vector does not grow while being filled.
MatcherArray MatcherArrays::Prepend(MatcherPtr item, const MatcherArray& a)
{
    const auto& items = ArrayOrThrow(a);
    auto result = std::make_shared<std::vector<MatcherPtr>>();
    result->reserve(items.size() + 1);
    result->push_back(std::move(item));
    result->insert(result->end(), items.begin(), items.end());
    return result;
}

// ---- PegResult ----
PegResult PegResult::Seq(const PegOperand& a, const PegOperand& b)
{
    // Named locals fix the order: left is built before right, which C++ would not promise if both
    // Make calls were arguments of one call.
    MatcherPtr left = a.Make();
    MatcherPtr right = b.Make();
    return PegResult(Matchers::Sequence(std::move(left), std::move(right)));
}
PegResult PegResult::Or(const PegOperand& a, const PegOperand& b)
{
    MatcherPtr left = a.Make();
    MatcherPtr right = b.Make();
    return PegResult(Matchers::Choice(std::move(left), std::move(right)));
}
// The sign picks the bound: n of 0 or more is a minimum, a negative n a maximum. Many(p, 2) is two
// or more, Many(p, 0) any number, Many(p, -1) none or one, and Many(p, -3) up to three.
PegResult PegResult::Many(const PegOperand& p, int32_t n)
{
    if (n >= 0)
        return PegResult(Matchers::AtLeast(p.Make(), n));
    return PegResult(Matchers::Between(p.Make(), 0, -n));
}
PegResult PegResult::And(const PegOperand& p) { return PegResult(Matchers::And(p.Make())); }
PegResult PegResult::Not(const PegOperand& p) { return PegResult(Matchers::Not(p.Make())); }
PegResult PegResult::Capture(const PegOperand& p, CaptorPtr captor) { return PegResult(Matchers::Capture(p.Make(), std::move(captor))); }
PegResult PegResult::Capture(const PegOperand& p, BeginHandler begin)
{
    return PegResult(Matchers::Capture(p.Make(), std::make_shared<DelegateCaptor>(std::move(begin), nullptr)));
}
// Wraps the current node in a new one and leaves this expression as it was, so it can also be used
// without the capture.
PegResult PegResult::Capture(BeginHandler begin, EndHandler end) const
{
    return PegResult(Matchers::Capture(value, std::make_shared<DelegateCaptor>(std::move(begin), std::move(end))));
}
PegResult PegResult::ScopedCapture(const PegOperand& p, CaptorPtr captor)
{
    return PegResult(Matchers::ScopedCapture(p.Make(), std::move(captor)));
}
// The captor runs during the parse, when the enclosing scope closes, so it can also run for text
// that backtracking gives up later.
PegResult PegResult::ScopedCapture(const PegOperand& p, BeginHandler begin)
{
    return PegResult(Matchers::ScopedCapture(p.Make(), std::make_shared<DelegateCaptor>(std::move(begin), nullptr)));
}
PegResult PegResult::ScopedCapture(BeginHandler begin, EndHandler end) const
{
    return PegResult(Matchers::ScopedCapture(value, std::make_shared<DelegateCaptor>(std::move(begin), std::move(end))));
}
PegResult PegResult::Repeat(int32_t n) const { return PegResult(Matchers::Repeat(value, n)); }
PegResult PegResult::Repeat(int32_t min, int32_t max) const { return PegResult(Matchers::Between(value, min, max)); }
ParseResultPtr PegResult::Parse(const std::u16string& input, ValuePtr state) const
{
    if (value == nullptr)
        throw GameException("Null reference: the expression holds no matcher");
    return value->Parse(input, std::move(state));
}

// a + b + c groups to the left as Seq(Seq(a, b), c), and + binds tighter than |, so a + b | c is
// Or(Seq(a, b), c). One side must already be an expression: u"ab" + 1 alone is pointer arithmetic,
// and 1 | 2 is the integer 3.
PegResult operator+(const PegOperand& a, const PegOperand& b) { return PegResult::Seq(a, b); }
PegResult operator|(const PegOperand& a, const PegOperand& b) { return PegResult::Or(a, b); }
// Needs a PegResult: on a bare text or number, ! is the built-in operator and gives a bool.
// PegResult::Not accepts those as operands.
PegResult operator!(const PegResult& p) { return PegResult::Not(p); }

// Gives just a half-built condition. No matcher exists until Else is called, so a condition
// without an else branch still ends in the empty Else().
PegIfThen PegIf::Then(const PegOperand& then) const { return {condition, then.Make()}; }
PegIfThen PegIf::Then() const { return {condition, EmptyMatcher::Instance()}; }
PegResult PegIfThen::Else(const PegOperand& otherwise) const
{
    return PegResult(Matchers::IfThenElse(condition, then, otherwise.Make()));
}
PegResult PegIfThen::Else() const { return PegResult(Matchers::IfThenElse(condition, then, EmptyMatcher::Instance())); }

// ---- Peg ----
PegResult Peg::Wrap(MatcherPtr matcher) { return PegResult(std::move(matcher)); }
PegResult Peg::Empty() { return PegResult(EmptyMatcher::Instance()); }
PegResult Peg::Literal(const std::u16string& text) { return PegResult(Matchers::Literal(text)); }
PegResult Peg::AnyChars(int32_t count) { return PegResult(Matchers::AnyChars(count)); }
PegResult Peg::CharRange(char16_t low, char16_t high) { return PegResult(Matchers::CharRange(low, high)); }
PegResult Peg::CharSet(const std::u16string& chars) { return PegResult(Matchers::CharSet(chars)); }
PegResult Peg::Custom(MatchFunction function) { return PegResult(Matchers::Custom(std::move(function))); }
PegIf Peg::If(const PegOperand& condition) { return {condition.Make()}; }
PegResult Peg::Scope(const PegOperand& p) { return PegResult(Matchers::Scope(p.Make())); }
PegResult Peg::Scope(const PegOperand& p, CheckPtr check) { return PegResult(Matchers::Scope(p.Make(), std::move(check))); }
PegResult Peg::Scope(const PegOperand& p, CheckHandler check)
{
    return PegResult(Matchers::Scope(p.Make(), std::make_shared<DelegateCheck>(std::move(check))));
}
PegResult Peg::Scope(const PegOperand& p, CaptorPtr captor, CheckPtr check)
{
    return PegResult(Matchers::Scope(p.Make(), std::move(captor), std::move(check)));
}
PegResult Peg::Scope(const PegOperand& p, BeginHandler begin, CheckHandler check)
{
    // An empty handler becomes a null check, which the parser skips, instead of a DelegateCheck
    // around nothing.
    CheckPtr c = check ? std::make_shared<DelegateCheck>(std::move(check)) : nullptr;
    return PegResult(Matchers::Scope(p.Make(), std::make_shared<DelegateCaptor>(std::move(begin), nullptr), c));
}
// On a match, begin runs before the scoped captures inside p, end after them and the check last.
// The value from begin is the parent that the outermost of those captures see.
PegResult Peg::Scope(const PegOperand& p, BeginHandler begin, EndHandler end, CheckHandler check)
{
    CheckPtr c = check ? std::make_shared<DelegateCheck>(std::move(check)) : nullptr;
    return PegResult(
        Matchers::Scope(p.Make(), std::make_shared<DelegateCaptor>(std::move(begin), std::move(end)), c));
}
// Returned as an IRule instead of a PegResult, so the caller keeps access to the rule's own
// interface.
std::shared_ptr<IRule> Peg::Rule() { return std::make_shared<RuleMatcher>(); }
PegResult Peg::Key() { return PegResult(Matchers::Key()); }
} // namespace Game::PegNet
