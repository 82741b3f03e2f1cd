#pragma once
// The matcher nodes of the parsing library. A grammar is a graph of nodes; a parse
// (Parser) walks it with an explicit stack, so nodes never match themselves recursively:
// a terminal node answers how far it matches at a position, a composite node answers
// which child runs first and, after each child, which runs next or its own result.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/ui-glue/pegnet/PegErrors.h"
#include "game/ui-glue/pegnet/StringSlice.h"

namespace Game::PegNet
{
// Base of every value a captor hands around (sinks, slot arrays, replay states).
struct PegValue
{
    virtual ~PegValue() = default;
};
using ValuePtr = std::shared_ptr<PegValue>;

enum class MatcherKind : int32_t
{
    Plain = 0,
    Predicate = 1,
    Scope = 2,
    ScopedCapture = 3,
    Key = 4,
};

// What a captor or check sees during a replay.
class ICaptorState
{
public:
    virtual ~ICaptorState() = default;
    virtual StringSlice Text() = 0;
    virtual ValuePtr Parent() = 0;
    virtual ValuePtr State() = 0;
    // Facts of a running parse; a replay after the parse refuses them (GameException).
    virtual int32_t Position() = 0;
    virtual int32_t Depth() = 0;
};

class ICaptor
{
public:
    virtual ~ICaptor() = default;
    virtual ValuePtr Begin(ICaptorState& state) = 0;
    virtual void End(ICaptorState& state, const ValuePtr& value) = 0;
};
using CaptorPtr = std::shared_ptr<ICaptor>;

class ICheck
{
public:
    virtual ~ICheck() = default;
    virtual bool Evaluate(ICaptorState& state) = 0;
};
using CheckPtr = std::shared_ptr<ICheck>;

class Matcher;
using MatcherPtr = std::shared_ptr<Matcher>;
using MatcherArray = std::shared_ptr<std::vector<MatcherPtr>>;
class ParseResult;
using ParseResultPtr = std::shared_ptr<ParseResult>;
using MatchFunction = std::function<int32_t(const std::u16string& input, int32_t position)>;

class Matcher : public std::enable_shared_from_this<Matcher>
{
public:
    virtual ~Matcher() = default;

    virtual MatcherKind Kind() const = 0;
    virtual bool IsTerminal() const = 0;
    // Terminal nodes: the position after the match, or -1.
    virtual int32_t Match(const std::u16string& input, int32_t position) const;
    // Composite nodes: the stepping protocol.
    virtual int32_t First(bool& tail) const;
    virtual Matcher* GetChild(int32_t index) const;
    virtual int32_t Next(int32_t lastChild, bool lastSucceeded, bool& succeeded, bool& tail) const;
    // An unbounded repetition whose child succeeded without consuming ends after that
    // iteration: the child would match nothing at the same position for ever. True only for
    // the repetition without an upper bound, with `succeeded` set to its result (the engine
    // asks after every successful iteration that consumed nothing). Bounded and exact
    // repetitions run every iteration their counts ask for, each one calling its captors.
    virtual bool EndsOnEmptyIteration(bool& succeeded) const;

    const CaptorPtr& get_Captor() const { return captor; }
    void set_Captor(CaptorPtr value) { captor = std::move(value); }
    const CheckPtr& get_Check() const { return check; }
    void set_Check(CheckPtr value) { check = std::move(value); }

    // Runs a parse with this node as the root; null when the root does not match at 0 or
    // the parser's default step budget runs out. The match need not reach the end of the input.
    ParseResultPtr Parse(std::shared_ptr<const std::u16string> input, ValuePtr state = nullptr);
    ParseResultPtr Parse(const std::u16string& input, ValuePtr state = nullptr);

    bool IsPlain() const { return Kind() == MatcherKind::Plain; }
    bool IsPredicate() const { return Kind() == MatcherKind::Predicate; }
    bool IsScope() const { return Kind() == MatcherKind::Scope; }
    bool IsScopedCapture() const { return Kind() == MatcherKind::ScopedCapture; }
    bool IsKey() const { return Kind() == MatcherKind::Key; }

    CaptorPtr captor;
    CheckPtr check;

protected:
    [[noreturn]] void Unsupported(const char* operation) const;
};

// ---- bases ----
class TerminalMatcher : public Matcher
{
public:
    MatcherKind Kind() const override { return MatcherKind::Plain; }
    bool IsTerminal() const override { return true; }
    int32_t First(bool& tail) const override;
    Matcher* GetChild(int32_t index) const override;
    int32_t Next(int32_t lastChild, bool lastSucceeded, bool& succeeded, bool& tail) const override;
};

class CompositeMatcher : public Matcher
{
public:
    MatcherKind Kind() const override { return MatcherKind::Plain; }
    bool IsTerminal() const override { return false; }
    int32_t Match(const std::u16string& input, int32_t position) const override;
};

class KindedMatcher : public Matcher
{
public:
    bool IsTerminal() const override { return false; }
    int32_t Match(const std::u16string& input, int32_t position) const override;
};

class UnaryMatcher : public KindedMatcher
{
public:
    explicit UnaryMatcher(MatcherPtr child);
    int32_t First(bool& tail) const override;
    Matcher* GetChild(int32_t index) const override;
    int32_t Next(int32_t lastChild, bool lastSucceeded, bool& succeeded, bool& tail) const override;
    MatcherPtr child;
};

class CaptureMatcher : public UnaryMatcher
{
public:
    using UnaryMatcher::UnaryMatcher;
    MatcherKind Kind() const override { return MatcherKind::Plain; }
};
class AndMatcher : public UnaryMatcher
{
public:
    using UnaryMatcher::UnaryMatcher;
    MatcherKind Kind() const override { return MatcherKind::Predicate; }
};
class ScopeMatcher : public UnaryMatcher
{
public:
    using UnaryMatcher::UnaryMatcher;
    MatcherKind Kind() const override { return MatcherKind::Scope; }
};
class ScopedCaptureMatcher : public UnaryMatcher
{
public:
    using UnaryMatcher::UnaryMatcher;
    MatcherKind Kind() const override { return MatcherKind::ScopedCapture; }
};

// ---- terminals ----
class EmptyMatcher : public TerminalMatcher
{
public:
    static const std::shared_ptr<EmptyMatcher>& Instance();
    int32_t Match(const std::u16string& input, int32_t position) const override;
};

class LiteralMatcher : public TerminalMatcher
{
public:
    explicit LiteralMatcher(const char16_t* text);
    explicit LiteralMatcher(std::u16string text);
    int32_t Match(const std::u16string& input, int32_t position) const override;
    std::u16string text;
};

class AnyCharsMatcher : public TerminalMatcher
{
public:
    explicit AnyCharsMatcher(int32_t count);
    int32_t Match(const std::u16string& input, int32_t position) const override;
    int32_t count;
};

class CharRangeMatcher : public TerminalMatcher
{
public:
    CharRangeMatcher(char16_t lowUnit, char16_t highUnit) : low(lowUnit), high(highUnit) {}
    int32_t Match(const std::u16string& input, int32_t position) const override;
    char16_t low;
    char16_t high;
};

class CharSetMatcher : public TerminalMatcher
{
public:
    explicit CharSetMatcher(const char16_t* chars);
    explicit CharSetMatcher(std::u16string chars);
    int32_t Match(const std::u16string& input, int32_t position) const override;
    std::u16string chars;
};

class CustomMatcher : public TerminalMatcher
{
public:
    explicit CustomMatcher(MatchFunction function);
    int32_t Match(const std::u16string& input, int32_t position) const override;
    MatchFunction function;
};

// ---- composites ----
class SequenceMatcher : public CompositeMatcher
{
public:
    SequenceMatcher(MatcherPtr first, MatcherPtr second);
    int32_t First(bool& tail) const override;
    Matcher* GetChild(int32_t index) const override;
    int32_t Next(int32_t lastChild, bool lastSucceeded, bool& succeeded, bool& tail) const override;
    MatcherPtr first;
    MatcherPtr second;
};

class SequenceListMatcher : public CompositeMatcher
{
public:
    explicit SequenceListMatcher(MatcherArray items);
    int32_t First(bool& tail) const override;
    Matcher* GetChild(int32_t index) const override;
    int32_t Next(int32_t lastChild, bool lastSucceeded, bool& succeeded, bool& tail) const override;
    MatcherArray items;
};

class ChoiceMatcher : public CompositeMatcher
{
public:
    ChoiceMatcher(MatcherPtr first, MatcherPtr second);
    int32_t First(bool& tail) const override;
    Matcher* GetChild(int32_t index) const override;
    int32_t Next(int32_t lastChild, bool lastSucceeded, bool& succeeded, bool& tail) const override;
    MatcherPtr first;
    MatcherPtr second;
};

class ChoiceListMatcher : public CompositeMatcher
{
public:
    explicit ChoiceListMatcher(MatcherArray items);
    int32_t First(bool& tail) const override;
    Matcher* GetChild(int32_t index) const override;
    int32_t Next(int32_t lastChild, bool lastSucceeded, bool& succeeded, bool& tail) const override;
    MatcherArray items;
};

class RepeatExactMatcher : public CompositeMatcher
{
public:
    RepeatExactMatcher(MatcherPtr child, int32_t count);
    int32_t First(bool& tail) const override;
    Matcher* GetChild(int32_t index) const override;
    int32_t Next(int32_t lastChild, bool lastSucceeded, bool& succeeded, bool& tail) const override;
    MatcherPtr child;
    int32_t count;
};

class RepeatAtLeastMatcher : public CompositeMatcher
{
public:
    RepeatAtLeastMatcher(MatcherPtr child, int32_t min);
    int32_t First(bool& tail) const override;
    Matcher* GetChild(int32_t index) const override;
    int32_t Next(int32_t lastChild, bool lastSucceeded, bool& succeeded, bool& tail) const override;
    // Empty iterations would never end: the repetition succeeds.
    bool EndsOnEmptyIteration(bool& succeeded) const override;
    MatcherPtr child;
    int32_t min;
};

// Accepts min to max matches and fails when a (max + 1)-th match is possible.
class RepeatBetweenMatcher : public CompositeMatcher
{
public:
    RepeatBetweenMatcher(MatcherPtr child, int32_t min, int32_t max);
    int32_t First(bool& tail) const override;
    Matcher* GetChild(int32_t index) const override;
    int32_t Next(int32_t lastChild, bool lastSucceeded, bool& succeeded, bool& tail) const override;
    MatcherPtr child;
    int32_t min;
    int32_t max;
};

class IfThenElseMatcher : public CompositeMatcher
{
public:
    IfThenElseMatcher(MatcherPtr condition, MatcherPtr then, MatcherPtr otherwise);
    int32_t First(bool& tail) const override;
    Matcher* GetChild(int32_t index) const override;
    int32_t Next(int32_t lastChild, bool lastSucceeded, bool& succeeded, bool& tail) const override;
    MatcherPtr condition;
    MatcherPtr then;
    MatcherPtr otherwise;
};

// A rule whose target is set later, so that recursive grammars can be tied together.
class IRule
{
public:
    virtual ~IRule() = default;
    virtual MatcherPtr get_Target() const = 0;
    virtual void set_Target(MatcherPtr target) = 0;
    virtual MatcherPtr AsMatcher() = 0;
};

class RuleMatcher : public CompositeMatcher, public IRule
{
public:
    int32_t First(bool& tail) const override;
    Matcher* GetChild(int32_t index) const override;
    int32_t Next(int32_t lastChild, bool lastSucceeded, bool& succeeded, bool& tail) const override;
    MatcherPtr get_Target() const override { return target; }
    void set_Target(MatcherPtr value) override { target = std::move(value); }
    MatcherPtr AsMatcher() override { return shared_from_this(); }
    MatcherPtr target;
};

class NotMatcher : public KindedMatcher
{
public:
    explicit NotMatcher(MatcherPtr child);
    MatcherKind Kind() const override { return MatcherKind::Predicate; }
    int32_t First(bool& tail) const override;
    Matcher* GetChild(int32_t index) const override;
    int32_t Next(int32_t lastChild, bool lastSucceeded, bool& succeeded, bool& tail) const override;
    MatcherPtr child;
};

// A placeholder resolved through the parser's rule table before it runs.
class KeyMatcher : public Matcher
{
public:
    MatcherKind Kind() const override { return MatcherKind::Key; }
    bool IsTerminal() const override { return false; }
    int32_t Match(const std::u16string& input, int32_t position) const override;
    int32_t First(bool& tail) const override;
    Matcher* GetChild(int32_t index) const override;
    int32_t Next(int32_t lastChild, bool lastSucceeded, bool& succeeded, bool& tail) const override;
};
} // namespace Game::PegNet
