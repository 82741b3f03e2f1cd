/*
 * Rewrites text while the captures of a parse are replayed. The value a captor's Begin returns
 * serves as the parent of the captures nested in it and comes back to its End; rewriting captors
 * look for a text sink in that parent. Scope captors put a writer there which forwards to the sink
 * above, either filling the gaps between rewritten spans with source text or leaving them out.
 * Spans have to arrive in text order, since a copying writer tracks a single position.
 */
#include "game/ui-glue/pegnet/Captors.h"

namespace Game::PegNet
{
// The returned reference does not own the sink: it holds only as long as the replay keeps the
// parent value alive.
ITextSink& Captors::SinkOf(ICaptorState& state)
{
    ValuePtr parent = state.Parent();
    if (parent == nullptr)
        throw GameException("Null reference: a rewriting capture has no sink above it");
    auto* sink = dynamic_cast<ITextSink*>(parent.get());
    if (sink == nullptr)
        throw GameException("Invalid cast: the parent value of a rewriting capture is not a text sink");
    return *sink;
}

void Captors::Write(ITextSink& sink, const std::u16string& text) { sink.Write(text, 0, int32_t(text.size())); }

void Captors::Write(ITextSink& sink, const StringSlice& slice)
{
    if (slice.String() == nullptr)
        throw GameException("Null reference: the slice has no text");
    sink.Write(*slice.String(), slice.Start(), slice.Length());
}

std::shared_ptr<StringBuilderSink> Captors::StringBuilderSink(std::shared_ptr<std::u16string> builder)
{
    GameAssert::NotNull(builder, 1);
    // The sink shares the builder, so the caller reads the result through its own pointer. The
    // namespace is needed because inside Captors the plain name means this function.
    return std::make_shared<PegNet::StringBuilderSink>(std::move(builder));
}

CaptorPtr Captors::Root() { return RootCaptor::Instance(); }
CaptorPtr Captors::Replace(std::u16string replacement, ValuePtr tag)
{
    return std::make_shared<ReplaceCaptor>(std::move(replacement), std::move(tag));
}
// Deleting is replacing with nothing. The span is still opened and closed, which is what makes a
// copy scope skip the source text.
CaptorPtr Captors::Delete(ValuePtr tag) { return std::make_shared<ReplaceCaptor>(std::u16string(), std::move(tag)); }
CaptorPtr Captors::ReplaceWith(ReplaceHandler handler, ValuePtr tag)
{
    return std::make_shared<DelegateReplaceCaptor>(std::move(handler), std::move(tag));
}
CaptorPtr Captors::Keep(ValuePtr tag) { return std::make_shared<KeepCaptor>(std::move(tag)); }
CaptorPtr Captors::CopyScope(ValuePtr tag) { return std::make_shared<CopyScopeCaptor>(std::move(tag)); }
CaptorPtr Captors::PassScope(ValuePtr tag) { return std::make_shared<PassScopeCaptor>(std::move(tag)); }
CaptorPtr Captors::Slot(int32_t index) { return std::make_shared<SlotCaptor>(index); }

// Without a begin function the parent is passed on, so nested captures still reach the sink above.
ValuePtr DelegateCaptor::Begin(ICaptorState& state) { return begin ? begin(state) : state.Parent(); }

void DelegateCaptor::End(ICaptorState& state, const ValuePtr& value)
{
    if (end)
        end(state, value);
}

bool DelegateCheck::Evaluate(ICaptorState& state)
{
    if (!handler)
        throw GameException("Null reference: the check has no handler");
    return handler(state);
}

const std::shared_ptr<RootCaptor>& RootCaptor::Instance()
{
    static const std::shared_ptr<RootCaptor> instance = std::make_shared<RootCaptor>();
    return instance;
}

void StringBuilderSink::Write(const std::u16string& text, int32_t start, int32_t count)
{
    // The sum is taken in 64 bits so that a large start plus count cannot overflow. With 5 units,
    // start 3 and count 2 passes (5 is not above 5) and count 3 throws; append alone would quietly
    // shorten the write.
    if (start < 0 || count < 0 || int64_t(start) + count > int64_t(text.size()))
        throw GameException("Argument out of range: a write of " + std::to_string(count) + " units from " +
                            std::to_string(start) + " in a text of " + std::to_string(text.size()));
    builder->append(text, size_t(start), size_t(count));
}

namespace
{
// The order is fixed: BeginSpan lets a copy scope write the source before the span, then the
// replacement follows, then EndSpan moves past the replaced source.
void WriteReplacement(ICaptorState& state, const std::u16string& replacement, const ValuePtr& tag)
{
    ITextSink& sink = Captors::SinkOf(state);
    StringSlice text = state.Text();
    sink.BeginSpan(text, tag);
    Captors::Write(sink, replacement);
    sink.EndSpan(text);
}
} // namespace

ValuePtr ReplaceCaptor::Begin(ICaptorState& state)
{
    WriteReplacement(state, replacement, tag);
    // No value means no sink for nested captures: a rewriting capture inside a replaced one makes
    // SinkOf throw.
    return nullptr;
}

ValuePtr DelegateReplaceCaptor::Begin(ICaptorState& state)
{
    // Called for its checks alone: a missing sink throws before the handler runs and has any side
    // effects.
    Captors::SinkOf(state);
    if (!handler)
        throw GameException("Null reference: the replacing captor has no handler");
    std::optional<std::u16string> text = handler(state.Text(), state.State());
    // An empty string is a valid answer and removes the text; only nullopt is an error.
    if (!text)
        throw GameException("Null reference: the replacing captor's handler returned null");
    WriteReplacement(state, *text, tag);
    return nullptr;
}

// Writes the capture's own source text as a span. Inside a pass scope this is how source text gets
// through.
ValuePtr KeepCaptor::Begin(ICaptorState& state)
{
    ITextSink& sink = Captors::SinkOf(state);
    StringSlice text = state.Text();
    sink.BeginSpan(text, tag);
    Captors::Write(sink, text);
    sink.EndSpan(text);
    return nullptr;
}

ValuePtr SlotCaptor::Begin(ICaptorState& state)
{
    ValuePtr parent = state.Parent();
    if (parent == nullptr)
        throw GameException("Null reference: a slot capture has no slot array above it");
    auto* array = dynamic_cast<SlotArray*>(parent.get());
    if (array == nullptr)
        throw GameException("Invalid cast: the parent value of a slot capture is not a slot array");
    if (index < 0 || size_t(index) >= array->slots.size())
        throw GameException("Index out of range: slot " + std::to_string(index));
    // Stores the slice and writes nothing. A later capture with the same index replaces the
    // earlier one.
    array->slots[size_t(index)] = state.Text();
    return nullptr;
}

ValuePtr TaggedCaptor::Begin(ICaptorState& state)
{
    ITextSink& sink = Captors::SinkOf(state);
    sink.BeginSpan(state.Text(), tag);
    return OnBegin(sink, state);
}

void TaggedCaptor::End(ICaptorState& state, const ValuePtr& value)
{
    ITextSink& sink = Captors::SinkOf(state);
    // OnEnd comes before EndSpan so that whatever it writes still falls inside the span opened in
    // Begin.
    OnEnd(sink, state, value);
    sink.EndSpan(state.Text());
}

namespace
{
SinkPtr OuterSink(ICaptorState& state)
{
    // Throws for a missing or wrong parent; the cast below then yields an owning pointer, so the
    // writer keeps its outer sink alive.
    Captors::SinkOf(state);
    return std::dynamic_pointer_cast<ITextSink>(state.Parent());
}
} // namespace

// Source text before lastPosition is already copied or replaced. Example: in "ab[x]cd" the span 2
// to 5 becomes "Y". Open sets 0, BeginSpan copies 2 units ("ab"), Write adds "Y", EndSpan sets 5,
// and Close copies 7 - 5 = 2 units ("cd"), giving "abYcd".
void CopyScopeWriter::Open(ICaptorState& state)
{
    outer = OuterSink(state);
    StringSlice text = state.Text();
    lastPosition = text.Start();
    outer->BeginSpan(text, tag);
}

void CopyScopeWriter::BeginSpan(const StringSlice& slice, const ValuePtr&)
{
    // A span starting before lastPosition would make this count negative, which StringBuilderSink
    // rejects. The inner span's tag is not passed on.
    outer->Write(*slice.String(), lastPosition, slice.Start() - lastPosition);
    lastPosition = slice.Start();
}

void CopyScopeWriter::Write(const std::u16string& text, int32_t start, int32_t count) { outer->Write(text, start, count); }

void CopyScopeWriter::EndSpan(const StringSlice& slice) { lastPosition = slice.End(); }

void CopyScopeWriter::Close(ICaptorState& state)
{
    StringSlice text = state.Text();
    // Copies the rest after the last span, or the whole text if there was none; it must precede
    // the outer EndSpan.
    outer->Write(*text.String(), lastPosition, text.End() - lastPosition);
    lastPosition = text.End();
    outer->EndSpan(text);
}

// Unlike the copying writer, this one keeps no position and copies no source itself: the outer
// sink gets the span's bounds and what nested captures write.
void PassScopeWriter::Open(ICaptorState& state)
{
    outer = OuterSink(state);
    outer->BeginSpan(state.Text(), tag);
}

void PassScopeWriter::Write(const std::u16string& text, int32_t start, int32_t count) { outer->Write(text, start, count); }

void PassScopeWriter::Close(ICaptorState& state) { outer->EndSpan(state.Text()); }

namespace
{
template <class Writer>
Writer& WriterOf(const ValuePtr& value)
{
    // A null value also ends in the exception, as dynamic_cast of a null pointer gives null.
    auto* writer = dynamic_cast<Writer*>(value.get());
    if (writer == nullptr)
        throw GameException("Invalid cast: a scope capture closed without its writer");
    return *writer;
}
} // namespace

ValuePtr CopyScopeCaptor::Begin(ICaptorState& state)
{
    // Each capture gets a new writer, so nested or repeated captures of one shared captor do not
    // disturb each other's position.
    auto writer = std::make_shared<CopyScopeWriter>(tag);
    writer->Open(state);
    return writer;
}

void CopyScopeCaptor::End(ICaptorState& state, const ValuePtr& value) { WriterOf<CopyScopeWriter>(value).Close(state); }

ValuePtr PassScopeCaptor::Begin(ICaptorState& state)
{
    auto writer = std::make_shared<PassScopeWriter>(tag);
    writer->Open(state);
    return writer;
}

void PassScopeCaptor::End(ICaptorState& state, const ValuePtr& value) { WriterOf<PassScopeWriter>(value).Close(state); }
} // namespace Game::PegNet
