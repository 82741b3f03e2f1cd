/*
 * Runs a grammar over a UTF-16 text with an explicit frame stack and hands the captures to
 * captors. Run pushes the root and loops: a terminal frame matches text, a composite frame picks
 * its next child, and PopFrame reports the outcome to the frame below through lastResult. Captures
 * are first kept as events in two lists, so backtracking can drop them by resizing. Plain events
 * reach their captors in Replay after a successful parse. Scoped events reach theirs during the
 * parse, when the enclosing scope closes, which lets a captor call DefineRule for keys met later.
 */
#include "game/ui-glue/pegnet/Parser.h"

#include "base/FormatString.h"
#include "base/Logging.h"

namespace Game::PegNet
{
namespace
{
StringSlice EventText(const std::u16string& input, int32_t start, int32_t end)
{
    // Empty ranges are valid, also at the end: with 5 code units, 5 to 5 passes and 2 to 6 throws.
    if (start < 0 || end < start || end > int32_t(input.size()))
        throw PegInternalException("A capture range lies outside the input");
    return StringSlice(&input, start, end - start);
}
} // namespace

ParseResultPtr Matcher::Parse(std::shared_ptr<const std::u16string> input, ValuePtr state)
{
    GameAssert::NotNull(input, 1);
    return Matchers::Parse(shared_from_this(), std::move(input), std::move(state));
}

// Copies the text into shared ownership, so the result can still replay after the caller's string
// is gone.
ParseResultPtr Matcher::Parse(const std::u16string& input, ValuePtr state)
{
    return Parse(std::make_shared<const std::u16string>(input), std::move(state));
}

ParseResultPtr Matchers::Parse(const MatcherPtr& root, std::shared_ptr<const std::u16string> input, ValuePtr state)
{
    GameAssert::NotNull(input, 2);
    Parser parser(root, std::move(input), std::move(state));
    return parser.Run();
}

// ---- results and replay ----
ParseResult::ParseResult(std::shared_ptr<const std::u16string> text, std::vector<CaptureEvent> list, int32_t end,
                         MatcherPtr grammar)
    : input(std::move(text)), events(std::move(list)), length(end), root(std::move(grammar))
{
}

void ParseResult::Replay(const ValuePtr& state) const { Parser::Replay(*input, events, 0, events.size(), state); }

std::string ParseResult::ToString() const { return "ParseResult(length " + std::to_string(length) + ")"; }

// Plain captors run after the parse, when there is no position or frame stack to ask. Scoped
// captors and checks receive the Parser itself, which answers both calls.
int32_t ReplayState::Position() { throw GameException("Position is not available during a replay"); }
int32_t ReplayState::Depth() { throw GameException("Depth is not available during a replay"); }

// Begin's return value is stacked and handed back to the matching End; the value beneath it is the
// parent. For Begin A, Begin B, End B, End A, both B calls see A's value as parent and both A
// calls see null.
void Parser::Replay(const std::u16string& input, const std::vector<CaptureEvent>& list, size_t from, size_t to,
                    const ValuePtr& state)
{
    ReplayState replay;
    replay.state = state;
    std::vector<ValuePtr> values;
    for (size_t i = from; i < to; ++i)
    {
        const CaptureEvent& e = list[i];
        replay.text = EventText(input, e.start, e.end);
        if (e.type == CaptureEnd)
        {
            ValuePtr v;
            if (!values.empty())
            {
                v = std::move(values.back());
                values.pop_back();
            }
            replay.parent = values.empty() ? nullptr : values.back();
            e.captor->End(replay, v);
        }
        else
        {
            replay.parent = values.empty() ? nullptr : values.back();
            values.push_back(e.captor->Begin(replay));
        }
    }
}

// ---- the parser ----
Parser::Parser(MatcherPtr grammar, std::shared_ptr<const std::u16string> text, ValuePtr userState)
    : root(std::move(grammar)), input(std::move(text)), state(std::move(userState)),
      stepBudget(DefaultStepBudget(input != nullptr ? input->size() : 0))
{
}

void Parser::ReportBudgetExceeded(int64_t budget, size_t inputLength)
{
    ErrorString(FormatString("Parse stopped after %lld steps on a text of %zu code units: the grammar backtracks too "
                             "much on it",
                             static_cast<long long>(budget), inputLength));
}

StringSlice Parser::Text() { return EventText(*input, eventStart, eventEnd); }

// Definitions are stored by the key's node address, so they serve just that node. A definition
// applies from the next PushNode of the key; frames already running keep the node they resolved
// to, and backtracking does not undo it.
void Parser::DefineRule(const MatcherPtr& key, const MatcherPtr& definition)
{
    GameAssert::NotNull(key, 1);
    if (!key->IsKey())
        throw GameException("Argument 1 must be a key");
    GameAssert::NotNull(definition, 2);
    // PushNode looks a key up once, so a chain of keys would stay unresolved.
    if (definition->IsKey())
        throw GameException("A key's definition must not be a key");
    rules[key.get()] = definition;
}

void Parser::PushNode(Matcher* node, bool tail)
{
    Matcher* resolved = node;
    if (node->IsKey())
    {
        auto found = rules.find(node);
        if (found == rules.end())
            throw GameException("The key has no definition");
        resolved = found->second.get();
    }
    MatcherKind kind = resolved->Kind();
    if (kind == MatcherKind::Key)
        throw PegInternalException("A key resolved to another key");
    bool terminal = resolved->IsTerminal();
    if (kind != MatcherKind::Plain && terminal)
        throw PegInternalException("A terminal node must be plain");

    if (kind == MatcherKind::Predicate)
    {
        scopes.push_back({MatcherKind::Predicate, position});
        ++predicateDepth;
    }
    else if (kind == MatcherKind::Scope)
        scopes.push_back({MatcherKind::Scope, position});

    // Taken before the begin event is added, so a failing node removes its own begin event too.
    int32_t eventsMark = int32_t(events.size());
    int32_t scopedMark = int32_t(scopedEvents.size());

    // The definition's captor governs both the opening and the closing step of a key.
    ICaptor* c = resolved->captor.get();
    CaptureEvent begin{c, CaptureBegin, position, 0};
    int32_t captureIndex = -1;
    switch (kind)
    {
    case MatcherKind::Plain:
        // Terminals are left out because OnTerminalMatched records both of their events once the
        // end is known.
        if (c != nullptr && !terminal && predicateDepth == 0)
        {
            captureIndex = int32_t(events.size());
            events.push_back(begin);
        }
        break;
    case MatcherKind::ScopedCapture:
        // The innermost scope decides: a Scope inside a lookahead still collects and replays its
        // scoped captures, although plain captures are off there.
        if (c != nullptr && !InnermostScopeIsPredicate())
        {
            captureIndex = int32_t(scopedEvents.size());
            scopedEvents.push_back(begin);
        }
        break;
    case MatcherKind::Scope:
        // Set even without a captor, because Run uses it as the start of the range to replay.
        captureIndex = int32_t(scopedEvents.size());
        if (c != nullptr)
            scopedEvents.push_back(begin);
        break;
    default:
        break;
    }

    int32_t start = position;
    // The child inherits the parent's start and marks, because its failure is now the parent's
    // failure. If the parent began at 2 and the tail child is pushed at 5, a failure returns to 2.
    // Parents with a capture, predicate or scope stay on the stack, since they have work to do
    // when they close.
    if (tail && !frames.empty() && frames.back().CanBeReplaced())
    {
        const ParseFrame& replaced = frames.back();
        start = replaced.startPosition;
        eventsMark = replaced.eventsMark;
        scopedMark = replaced.scopedEventsMark;
        frames.pop_back();
    }
    frames.push_back({resolved, -1, captureIndex, start, eventsMark, scopedMark, position, kind, terminal});
    if (int32_t(frames.size()) > maxFrames)
        maxFrames = int32_t(frames.size());
}

// Both events are complete at once: with position 4 and end 6, each spans 4 to 6. The position
// moves last, since the events need its old value as their start.
void Parser::OnTerminalMatched(Matcher* node, int32_t end)
{
    if (node->captor != nullptr && predicateDepth == 0)
    {
        events.push_back({node->captor.get(), CaptureBegin, position, end});
        events.push_back({node->captor.get(), CaptureEnd, position, end});
    }
    position = end;
}

// Fills in the end that PushNode left at 0, then adds a closing event with the same range: a begin
// of (2, 0) closed at 5 becomes (2, 5). Must run before PopFrame, while the node's own scope entry
// is still stacked.
void Parser::CloseCapture(Matcher* node, int32_t index)
{
    ICaptor* c = node->captor.get();
    if (c == nullptr || index < 0)
        return;
    std::vector<CaptureEvent>* list = nullptr;
    switch (node->Kind())
    {
    case MatcherKind::Scope:
    case MatcherKind::ScopedCapture:
        if (!InnermostScopeIsPredicate())
            list = &scopedEvents;
        break;
    case MatcherKind::Plain:
        if (predicateDepth == 0)
            list = &events;
        break;
    default:
        break;
    }
    if (list == nullptr || size_t(index) >= list->size())
        return;
    CaptureEvent& begin = (*list)[size_t(index)];
    begin = begin.WithEnd(position);
    list->push_back({c, CaptureEnd, begin.start, position});
}

void Parser::PopFrame(bool ok)
{
    ParseFrame f = frames.back();
    frames.pop_back();
    if (!ok)
    {
        position = f.startPosition;
        events.resize(size_t(f.eventsMark));
        scopedEvents.resize(size_t(f.scopedEventsMark));
    }
    MatcherKind kind = f.kind;
    if (kind == MatcherKind::Scope)
        scopes.pop_back();
    else if (kind == MatcherKind::Predicate)
    {
        // A lookahead never consumes. A failing one keeps the start restored above: in
        // tail position it took over its parent's frame, whose start lies before its own.
        --predicateDepth;
        if (ok)
            position = scopes.back().position;
        scopes.pop_back();
    }
    lastResult = ok;
}

// Works like Replay, but passes this parser as the captor state and publishes the current event in
// the fields that Text reads.
void Parser::ReplayScope(size_t from, size_t to)
{
    std::vector<ValuePtr> values;
    for (size_t i = from; i < to; ++i)
    {
        // Copied: a captor may define rules but the list itself does not grow here.
        CaptureEvent e = scopedEvents[i];
        eventCaptor = e.captor;
        eventType = e.type;
        eventStart = e.start;
        eventEnd = e.end;
        // Called for its range check alone, so a bad range throws before the captor runs.
        EventText(*input, e.start, e.end);
        if (e.type == CaptureEnd)
        {
            ValuePtr v;
            if (!values.empty())
            {
                v = std::move(values.back());
                values.pop_back();
            }
            parent = values.empty() ? nullptr : values.back();
            e.captor->End(*this, v);
        }
        else
        {
            parent = values.empty() ? nullptr : values.back();
            values.push_back(e.captor->Begin(*this));
        }
    }
    // The scope's check runs next and sees no parent. Text still gives the last event, which for a
    // scope with its own captor is the scope's whole match.
    parent = nullptr;
}

ParseResultPtr Parser::Run()
{
    PushNode(root.get(), false);
    while (!frames.empty())
    {
        // Steps are counted with or without a limit. By default a text of 100 code units gets
        // 1048576 + 4096 * 100 = 1458176 steps.
        if (stepBudget > 0 && ++steps > stepBudget)
        {
            budgetExceeded = true;
            frames.clear();
            scopes.clear();
            ReportBudgetExceeded(stepBudget, input->size());
            return nullptr;
        }
        else if (stepBudget <= 0)
            ++steps;
        ParseFrame& f = frames.back();
        Matcher* node = f.node;
        if (f.childIndex < 0)
        {
            if (f.terminal)
            {
                int32_t p = node->Match(*input, position);
                if (p >= 0)
                    OnTerminalMatched(node, p);
                PopFrame(p >= 0);
            }
            else
            {
                bool tail = false;
                int32_t i = node->First(tail);
                // Both fields are written before PushNode, which may pop this frame or reallocate
                // the vector and leave f dangling.
                f.childIndex = i;
                f.childPosition = position;
                PushNode(node->GetChild(i), tail);
            }
            continue;
        }
        bool ok = true;
        bool tail = true;
        int32_t i = -1;
        // A child that matched without moving could repeat forever, so the node may stop here and
        // set ok itself. Otherwise Next picks a child, or returns a negative index with the node's
        // own result in ok.
        if (!(lastResult && position == f.childPosition && node->EndsOnEmptyIteration(ok)))
            i = node->Next(f.childIndex, lastResult, ok, tail);
        if (i >= 0)
        {
            f.childIndex = i;
            f.childPosition = position;
            PushNode(node->GetChild(i), tail);
            continue;
        }
        if (ok)
        {
            int32_t captureIndex = f.captureIndex;
            CloseCapture(node, captureIndex);
            if (f.kind == MatcherKind::Scope)
            {
                // The order matters: captors run first so that the check can use what they left,
                // and cutting the range keeps an enclosing scope from delivering the same events
                // again.
                ReplayScope(size_t(captureIndex), scopedEvents.size());
                scopedEvents.resize(size_t(captureIndex));
                if (node->check != nullptr)
                    ok = node->check->Evaluate(*this);
            }
        }
        PopFrame(ok);
    }
    if (!scopes.empty())
        throw PegInternalException("Scopes were left open at the end of the parse");
    if (!lastResult)
        return nullptr;
    // Matching a prefix is enough for success. A caller that needs the whole text matched must
    // compare the length with the input size.
    return std::make_shared<ParseResult>(input, std::move(events), position, root);
}
} // namespace Game::PegNet
