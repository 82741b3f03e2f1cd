#pragma once
// The parse engine: runs one parse of one input against a grammar without recursion (an
// explicit stack of frames, tail replacement, backtracking that cuts the recorded
// capture events) and the replay that turns the recorded events into captor calls.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/ui-glue/pegnet/Matcher.h"

namespace Game::PegNet
{
enum CaptureEventType : int32_t
{
    CaptureBegin = 1,
    CaptureEnd = 2,
};

struct CaptureEvent
{
    ICaptor* captor;
    int32_t type;
    int32_t start;
    int32_t end;
    CaptureEvent WithStart(int32_t value) const { return {captor, type, value, end}; }
    CaptureEvent WithEnd(int32_t value) const { return {captor, type, start, value}; }
};

struct ParseFrame
{
    Matcher* node;
    int32_t childIndex;
    int32_t captureIndex;
    int32_t startPosition;
    int32_t eventsMark;
    int32_t scopedEventsMark;
    // Position when the running child started (tells a repetition an empty iteration).
    int32_t childPosition;
    // The node's kind and nature, asked once when the frame is pushed.
    MatcherKind kind;
    bool terminal;

    ParseFrame WithChild(int32_t index) const
    {
        ParseFrame copy = *this;
        copy.childIndex = index;
        return copy;
    }
    bool HasCapture() const { return captureIndex >= 0; }
    bool CanBeReplaced() const
    {
        return captureIndex < 0 && kind != MatcherKind::Predicate && kind != MatcherKind::Scope;
    }
};

struct ScopeEntry
{
    MatcherKind kind;
    int32_t position;
};

// A successful parse: its input, its capture events and the end of the match.
class ParseResult
{
public:
    ParseResult(std::shared_ptr<const std::u16string> text, std::vector<CaptureEvent> list, int32_t end,
                MatcherPtr grammar);
    int32_t Length() const { return length; }
    // Delivers every event to its captor, with `state` as the captors' State.
    void Replay(const ValuePtr& state) const;
    std::string ToString() const;
    const std::vector<CaptureEvent>& Events() const { return events; }
    const std::u16string& Input() const { return *input; }

private:
    std::shared_ptr<const std::u16string> input;
    std::vector<CaptureEvent> events;
    int32_t length;
    MatcherPtr root; // keeps the captors the events point at alive
};

// The captor state of a replay after the parse.
class ReplayState : public ICaptorState
{
public:
    StringSlice Text() override { return text; }
    ValuePtr Parent() override { return parent; }
    ValuePtr State() override { return state; }
    int32_t Position() override;
    int32_t Depth() override;

    StringSlice text;
    ValuePtr parent;
    ValuePtr state;
};

class Parser : public ICaptorState
{
public:
    Parser(MatcherPtr root, std::shared_ptr<const std::u16string> input, ValuePtr state);

    // Null when the root failed, or when the step budget ran out (which is logged as an error).
    ParseResultPtr Run();
    // For captors and checks of a scope replay: the key's definition for the rest of
    // this parse (a second definition replaces the first).
    void DefineRule(const MatcherPtr& key, const MatcherPtr& definition);

    // A pattern that backtracks exponentially over a text from outside would hang the
    // frame, so a parse takes at most this many engine steps unless told otherwise: a
    // grammar linear in its input takes a few dozen steps per code unit.
    static constexpr int64_t kDefaultBaseSteps = int64_t(1) << 20;
    static constexpr int64_t kDefaultStepsPerUnit = 4096;
    static int64_t DefaultStepBudget(size_t inputLength)
    {
        return kDefaultBaseSteps + kDefaultStepsPerUnit * int64_t(inputLength);
    }

    // At most this many engine steps (0: no limit). Past it the parse stops, Run answers
    // null, BudgetExceeded turns true and ReportBudgetExceeded logs why.
    void SetStepBudget(int64_t steps) { stepBudget = steps; }
    int64_t StepBudget() const { return stepBudget; }
    bool BudgetExceeded() const { return budgetExceeded; }
    int64_t StepsTaken() const { return steps; }
    // The error a parse stopped by its budget logs, so that it does not pass for a text the
    // grammar does not match.
    static void ReportBudgetExceeded(int64_t budget, size_t inputLength);

    int32_t FrameCount() const { return int32_t(frames.size()); }
    int32_t MaxFrameCount() const { return maxFrames; }
    int32_t Depth() override { return FrameCount() - 1; }
    int32_t Position() override { return position; }
    bool InPredicate() const { return predicateDepth > 0; }
    bool InnermostScopeIsPredicate() const { return !scopes.empty() && scopes.back().kind == MatcherKind::Predicate; }

    StringSlice Text() override;
    ValuePtr Parent() override { return parent; }
    ValuePtr State() override { return state; }

    // Delivers events [from, to) of the list to their captors with a fresh value stack.
    static void Replay(const std::u16string& input, const std::vector<CaptureEvent>& list, size_t from, size_t to,
                       const ValuePtr& state);

private:
    void PushNode(Matcher* node, bool tail);
    void OnTerminalMatched(Matcher* node, int32_t end);
    void CloseCapture(Matcher* node, int32_t index);
    void PopFrame(bool ok);
    void ReplayScope(size_t from, size_t to);

    ValuePtr parent;
    ICaptor* eventCaptor = nullptr;
    int32_t eventType = 0;
    int32_t eventStart = 0;
    int32_t eventEnd = 0;
    MatcherPtr root;
    std::shared_ptr<const std::u16string> input;
    ValuePtr state;
    std::unordered_map<const Matcher*, MatcherPtr> rules;
    int32_t position = 0;
    bool lastResult = true;
    std::vector<ParseFrame> frames;
    std::vector<ScopeEntry> scopes;
    std::vector<CaptureEvent> events;
    std::vector<CaptureEvent> scopedEvents;
    int32_t predicateDepth = 0;
    int64_t stepBudget = 0;
    int64_t steps = 0;
    bool budgetExceeded = false;
    int32_t maxFrames = 0;
};

namespace Matchers
{
ParseResultPtr Parse(const MatcherPtr& root, std::shared_ptr<const std::u16string> input, ValuePtr state);
}
} // namespace Game::PegNet
