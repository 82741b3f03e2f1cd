/*
 * Gives each grammar node its answers to the parser: a terminal returns the position after its
 * match or -1, and a composite steers the parser through its children. For a composite, First
 * names the first child index, GetChild turns an index into a node, and Next takes the last
 * child's result and returns the next index, or -1 with succeeded set. Next sets succeeded only
 * when it returns -1, and tail only when it returns a child. Tail is true only where that child's
 * result is also the node's own result. These methods are const and keep no progress in the node;
 * it all arrives through lastChild, so one node can be active at several depths of a recursive
 * grammar.
 */
#include "game/ui-glue/pegnet/Matcher.h"

namespace Game::PegNet
{
// ---- defaults of the bases ----
void Matcher::Unsupported(const char* operation) const
{
    // Signals a call that breaks the node protocol, not input that fails to match. The function
    // never returns, which is why the int32_t and pointer methods below need no return statement.
    throw PegInternalException(std::string("This node does not support ") + operation);
}

int32_t Matcher::Match(const std::u16string&, int32_t) const { Unsupported("Match"); }
int32_t Matcher::First(bool&) const { Unsupported("First"); }
Matcher* Matcher::GetChild(int32_t) const { Unsupported("GetChild"); }
int32_t Matcher::Next(int32_t, bool, bool&, bool&) const { Unsupported("Next"); }
bool Matcher::EndsOnEmptyIteration(bool&) const { return false; }

int32_t TerminalMatcher::First(bool&) const { Unsupported("First"); }
Matcher* TerminalMatcher::GetChild(int32_t) const { Unsupported("GetChild"); }
int32_t TerminalMatcher::Next(int32_t, bool, bool&, bool&) const { Unsupported("Next"); }
int32_t CompositeMatcher::Match(const std::u16string&, int32_t) const { Unsupported("Match"); }
int32_t KindedMatcher::Match(const std::u16string&, int32_t) const { Unsupported("Match"); }

UnaryMatcher::UnaryMatcher(MatcherPtr node)
{
    // The number passed to GameAssert matches the 1-based position of the constructor argument,
    // here and in the constructors below.
    GameAssert::NotNull(node, 1);
    child = std::move(node);
}

int32_t UnaryMatcher::First(bool& tail) const
{
    // The single child decides the result, so it runs as a tail. The capture, and, scope and
    // scoped capture nodes all share this stepping and differ only in their Kind.
    tail = true;
    return 0;
}
Matcher* UnaryMatcher::GetChild(int32_t) const { return child.get(); }
int32_t UnaryMatcher::Next(int32_t, bool lastSucceeded, bool& succeeded, bool&) const
{
    succeeded = lastSucceeded;
    return -1;
}

// ---- terminals ----
const std::shared_ptr<EmptyMatcher>& EmptyMatcher::Instance()
{
    // Created on the first call and then shared. The captor and check are fields of the node, so
    // setting either on this instance would affect every grammar that uses it; wrap it in another
    // node instead.
    static const std::shared_ptr<EmptyMatcher> instance = std::make_shared<EmptyMatcher>();
    return instance;
}

// Succeeds without consuming anything, also at the end of the input.
int32_t EmptyMatcher::Match(const std::u16string&, int32_t position) const { return position; }

LiteralMatcher::LiteralMatcher(const char16_t* value)
{
    // Must come before the assignment, because building a string from a null pointer is undefined.
    // This overload stops at the first zero unit, while the u16string overload keeps embedded
    // zeros.
    GameAssert::NotNull(value, 1);
    text = value;
}

LiteralMatcher::LiteralMatcher(std::u16string value) : text(std::move(value)) {}

int32_t LiteralMatcher::Match(const std::u16string& input, int32_t position) const
{
    // The sum is made in 64 bits so it cannot overflow. In "abcd" the literal "cd" at position 2
    // gives 4, which fits, and the match returns 4; at position 3 it gives 5 > 4 and fails. An
    // empty literal matches at any position up to the end.
    if (int64_t(position) + int64_t(text.size()) > int64_t(input.size()))
        return -1;
    return input.compare(size_t(position), text.size(), text) == 0 ? position + int32_t(text.size()) : -1;
}

AnyCharsMatcher::AnyCharsMatcher(int32_t n)
{
    GameAssert::NotNegative(n, 1);
    count = n;
}

// Counts UTF-16 units, not characters, so a surrogate pair takes two. A count of 0 matches without
// consuming.
int32_t AnyCharsMatcher::Match(const std::u16string& input, int32_t position) const
{
    if (int64_t(position) + count > int64_t(input.size()))
        return -1;
    return position + count;
}

int32_t CharRangeMatcher::Match(const std::u16string& input, int32_t position) const
{
    if (position >= int32_t(input.size()))
        return -1;
    char16_t c = input[size_t(position)];
    // Both bounds are inclusive. If low is greater than high, no unit matches.
    return low <= c && c <= high ? position + 1 : -1;
}

CharSetMatcher::CharSetMatcher(const char16_t* value)
{
    GameAssert::NotNull(value, 1);
    chars = value;
}

CharSetMatcher::CharSetMatcher(std::u16string value) : chars(std::move(value)) {}

int32_t CharSetMatcher::Match(const std::u16string& input, int32_t position) const
{
    if (position >= int32_t(input.size()))
        return -1;
    // The set is searched unit by unit, so order and duplicates don't change the result, and an
    // empty set matches nothing.
    return chars.find(input[size_t(position)]) != std::u16string::npos ? position + 1 : -1;
}

CustomMatcher::CustomMatcher(MatchFunction f)
{
    GameAssert::NotNull(f, 1);
    function = std::move(f);
}

int32_t CustomMatcher::Match(const std::u16string& input, int32_t position) const
{
    int32_t result = function(input, position);
    // At position 5 a result of 3 throws, 5 is a valid empty match, and a negative result is
    // passed on as a failure. Moving backwards is refused because it could make a repetition
    // revisit the same input without end.
    if (result >= 0 && result < position)
        throw GameException("The custom matcher moved backwards from " + std::to_string(position) + " to " +
                            std::to_string(result));
    return result;
}

// ---- composites ----
SequenceMatcher::SequenceMatcher(MatcherPtr a, MatcherPtr b)
{
    GameAssert::NotNull(a, 1);
    GameAssert::NotNull(b, 2);
    first = std::move(a);
    second = std::move(b);
}

int32_t SequenceMatcher::First(bool& tail) const
{
    tail = false;
    return 0;
}
Matcher* SequenceMatcher::GetChild(int32_t index) const { return index == 0 ? first.get() : second.get(); }
int32_t SequenceMatcher::Next(int32_t lastChild, bool ok, bool& succeeded, bool& tail) const
{
    // The second child runs only after the first succeeded, so its result settles the sequence. If
    // the first fails, control falls through and ok, which is false, becomes the result.
    if (lastChild == 0 && ok)
    {
        tail = true;
        return 1;
    }
    succeeded = ok;
    return -1;
}

namespace
{
void CheckItems(const MatcherArray& items)
{
    // The null test must come first, since the next two checks dereference the pointer. An empty
    // list is refused because First in both list nodes returns index 0 without looking at the
    // size.
    GameAssert::NotNull(items, 1);
    GameAssert::NoNullItems(*items, 1);
    GameAssert::NotEmpty(*items, 1);
}
} // namespace

SequenceListMatcher::SequenceListMatcher(MatcherArray list)
{
    CheckItems(list);
    // Only the pointer is moved, not the vector, so later changes to the same vector by another
    // holder would show up in this node and bypass the checks.
    items = std::move(list);
}

int32_t SequenceListMatcher::First(bool& tail) const
{
    tail = items->size() == 1;
    return 0;
}
Matcher* SequenceListMatcher::GetChild(int32_t index) const { return (*items)[size_t(index)].get(); }
int32_t SequenceListMatcher::Next(int32_t lastChild, bool ok, bool& succeeded, bool& tail) const
{
    int32_t count = int32_t(items->size());
    if (!ok)
    {
        succeeded = false;
        return -1;
    }
    if (lastChild + 1 < count)
    {
        // True when the child about to run is the last. With three items, after child 0 this is 2
        // >= 3, false, and child 1 runs; after child 1 it is 3 >= 3, true, and child 2 runs as the
        // tail.
        tail = lastChild + 2 >= count;
        return lastChild + 1;
    }
    succeeded = true;
    return -1;
}

ChoiceMatcher::ChoiceMatcher(MatcherPtr a, MatcherPtr b)
{
    GameAssert::NotNull(a, 1);
    GameAssert::NotNull(b, 2);
    first = std::move(a);
    second = std::move(b);
}

int32_t ChoiceMatcher::First(bool& tail) const
{
    tail = false;
    return 0;
}
Matcher* ChoiceMatcher::GetChild(int32_t index) const { return index == 0 ? first.get() : second.get(); }
int32_t ChoiceMatcher::Next(int32_t lastChild, bool ok, bool& succeeded, bool& tail) const
{
    // The choice is ordered: once an alternative succeeds, the later ones are not tried, even if
    // they would match more.
    if (ok)
    {
        succeeded = true;
        return -1;
    }
    if (lastChild == 0)
    {
        tail = true;
        return 1;
    }
    succeeded = false;
    return -1;
}

ChoiceListMatcher::ChoiceListMatcher(MatcherArray list)
{
    CheckItems(list);
    items = std::move(list);
}

int32_t ChoiceListMatcher::First(bool& tail) const
{
    tail = items->size() == 1;
    return 0;
}
Matcher* ChoiceListMatcher::GetChild(int32_t index) const { return (*items)[size_t(index)].get(); }
int32_t ChoiceListMatcher::Next(int32_t lastChild, bool ok, bool& succeeded, bool& tail) const
{
    if (ok)
    {
        succeeded = true;
        return -1;
    }
    int32_t count = int32_t(items->size());
    // The mirror of SequenceListMatcher: here a failure moves on to the next item. The last
    // alternative is the tail, since nothing is left to try after it.
    if (lastChild + 1 < count)
    {
        tail = lastChild + 2 >= count;
        return lastChild + 1;
    }
    succeeded = false;
    return -1;
}

RepeatExactMatcher::RepeatExactMatcher(MatcherPtr node, int32_t n)
{
    GameAssert::NotNull(node, 1);
    // Zero can't be expressed by this node: First starts the child unconditionally, and the test
    // lastChild + 1 == count would never hold for a count of 0.
    GameAssert::Positive(n, 2);
    child = std::move(node);
    count = n;
}

int32_t RepeatExactMatcher::First(bool& tail) const
{
    tail = false;
    return 0;
}
// The index is the number of the iteration, not of a distinct child, so it is ignored here and in
// the other repetitions.
Matcher* RepeatExactMatcher::GetChild(int32_t) const { return child.get(); }
int32_t RepeatExactMatcher::Next(int32_t lastChild, bool ok, bool& succeeded, bool& tail) const
{
    if (!ok)
    {
        succeeded = false;
        return -1;
    }
    // With a count of 3 the iterations are 0, 1 and 2, and success at 2 ends the node. Any earlier
    // failure fails the whole repetition.
    if (lastChild + 1 == count)
    {
        succeeded = true;
        return -1;
    }
    tail = false;
    return lastChild + 1;
}

RepeatAtLeastMatcher::RepeatAtLeastMatcher(MatcherPtr node, int32_t n)
{
    GameAssert::NotNull(node, 1);
    GameAssert::NotNegative(n, 2);
    child = std::move(node);
    min = n;
}

int32_t RepeatAtLeastMatcher::First(bool& tail) const
{
    // The child is never a tail, because its failure is the normal way for the loop to end and may
    // have to become a success.
    tail = false;
    return 0;
}
Matcher* RepeatAtLeastMatcher::GetChild(int32_t) const { return child.get(); }
int32_t RepeatAtLeastMatcher::Next(int32_t lastChild, bool ok, bool& succeeded, bool& tail) const
{
    if (ok)
    {
        tail = false;
        return lastChild + 1;
    }
    // The index of the failed iteration equals the number of successes before it. With min 2,
    // failing at index 2 succeeds and failing at index 1 fails; with min 0, failing at once is
    // still a success.
    succeeded = lastChild >= min;
    return -1;
}

bool RepeatAtLeastMatcher::EndsOnEmptyIteration(bool& succeeded) const
{
    // Success holds even below min: a child that matched nothing at this position could do so
    // again until min was reached.
    succeeded = true;
    return true;
}

RepeatBetweenMatcher::RepeatBetweenMatcher(MatcherPtr node, int32_t low, int32_t high)
{
    GameAssert::NotNull(node, 1);
    GameAssert::NotNegative(low, 2);
    GameAssert::NotLessThan(high, low, 3, 2);
    child = std::move(node);
    min = low;
    max = high;
}

int32_t RepeatBetweenMatcher::First(bool& tail) const
{
    tail = false;
    return 0;
}
Matcher* RepeatBetweenMatcher::GetChild(int32_t) const { return child.get(); }
int32_t RepeatBetweenMatcher::Next(int32_t lastChild, bool ok, bool& succeeded, bool& tail) const
{
    // Comparing with max rather than max - 1 lets one extra iteration run as a probe. With min 1
    // and max 2, iteration 2 is the probe: if it succeeds there are too many matches and the node
    // fails; if it fails, 2 >= 1 and the node succeeds.
    if (ok && lastChild < max)
    {
        tail = false;
        return lastChild + 1;
    }
    if (ok)
    {
        succeeded = false;
        return -1;
    }
    succeeded = lastChild >= min;
    return -1;
}

IfThenElseMatcher::IfThenElseMatcher(MatcherPtr c, MatcherPtr t, MatcherPtr e)
{
    GameAssert::NotNull(c, 1);
    GameAssert::NotNull(t, 2);
    GameAssert::NotNull(e, 3);
    condition = std::move(c);
    then = std::move(t);
    otherwise = std::move(e);
}

int32_t IfThenElseMatcher::First(bool& tail) const
{
    // The condition only picks a branch, so its result must not be taken as the node's own.
    tail = false;
    return 0;
}
Matcher* IfThenElseMatcher::GetChild(int32_t index) const
{
    return index == 0 ? condition.get() : index == 1 ? then.get() : otherwise.get();
}
int32_t IfThenElseMatcher::Next(int32_t lastChild, bool ok, bool& succeeded, bool& tail) const
{
    if (lastChild == 0)
    {
        tail = true;
        // A failed condition leads to the else branch at index 2 and is not a failure in itself.
        // The chosen branch then decides the result.
        return ok ? 1 : 2;
    }
    succeeded = ok;
    return -1;
}

int32_t RuleMatcher::First(bool& tail) const
{
    // Checked at each use and not at construction, because recursive rules have to exist before
    // their targets can be set.
    if (target == nullptr)
        throw GameException("A rule was used before it was defined");
    tail = true;
    return 0;
}
Matcher* RuleMatcher::GetChild(int32_t) const { return target.get(); }
int32_t RuleMatcher::Next(int32_t, bool ok, bool& succeeded, bool&) const
{
    succeeded = ok;
    return -1;
}

NotMatcher::NotMatcher(MatcherPtr node)
{
    GameAssert::NotNull(node, 1);
    child = std::move(node);
}

int32_t NotMatcher::First(bool& tail) const
{
    // Must stay false: the child's result is inverted in Next, so passing it straight through
    // would give the opposite answer.
    tail = false;
    return 0;
}
Matcher* NotMatcher::GetChild(int32_t) const { return child.get(); }
int32_t NotMatcher::Next(int32_t, bool ok, bool& succeeded, bool&) const
{
    succeeded = !ok;
    return -1;
}

namespace
{
// Gives all four KeyMatcher methods one message that names the real cause, in place of the general
// one from Unsupported.
[[noreturn]] void UnresolvedKey() { throw PegInternalException("A key placeholder must be resolved before it runs"); }
} // namespace

int32_t KeyMatcher::Match(const std::u16string&, int32_t) const { UnresolvedKey(); }
int32_t KeyMatcher::First(bool&) const { UnresolvedKey(); }
Matcher* KeyMatcher::GetChild(int32_t) const { UnresolvedKey(); }
int32_t KeyMatcher::Next(int32_t, bool, bool&, bool&) const { UnresolvedKey(); }
} // namespace Game::PegNet
