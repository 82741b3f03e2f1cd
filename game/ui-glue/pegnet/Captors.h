/*
 * Declares the captors and checks that run user callbacks, and the sinks that collect rewritten
 * text. Every object passed between captors derives from PegValue, so a sink, a slot array or a
 * caller's state travels through the same ValuePtr. A captor's Begin returns a value, which End
 * receives back once the captor is finished; captors with an empty End do their work in Begin.
 * Captors that write find their sink through the parent value, and the scope writers are sinks
 * themselves, so they can stand between their children and an outer sink. The functions in the
 * Captors namespace return the captors as plain CaptorPtr values.
 */
#pragma once
// Captors, checks and text rewriting: the callback captor and check, the text sink, and
// ready-made captors whose replay rewrites the input (the root hands the sink down, a
// copy scope copies the text between its captured children, children replace, keep or
// delete what they matched).
#include <functional>
#include <optional>

#include "game/ui-glue/pegnet/Matcher.h"

namespace Game::PegNet
{
using BeginHandler = std::function<ValuePtr(ICaptorState& state)>;
using EndHandler = std::function<void(ICaptorState& state, const ValuePtr& value)>;
using CheckHandler = std::function<bool(ICaptorState& state)>;
// Null (nullopt) is refused by the captor that calls it.
using ReplaceHandler = std::function<std::optional<std::u16string>(const StringSlice& text, const ValuePtr& state)>;

// The output of a rewrite.
class ITextSink : public PegValue
{
public:
    // A span brackets the output for one piece of input: the slice names the source text and the
    // tag travels with it. The text written need not equal the slice, which is why Write takes its
    // own string and range.
    virtual void BeginSpan(const StringSlice& slice, const ValuePtr& tag) = 0;
    virtual void Write(const std::u16string& text, int32_t start, int32_t count) = 0;
    virtual void EndSpan(const StringSlice& slice) = 0;
};
using SinkPtr = std::shared_ptr<ITextSink>;

// The parent value of slot captors: the slices they fill.
struct SlotArray : PegValue
{
    // The number of slots is fixed here, and each starts as a default StringSlice, so a slot that
    // no captor fills keeps that default.
    explicit SlotArray(size_t count) : slots(count) {}
    std::vector<StringSlice> slots;
};

class DelegateCaptor : public ICaptor
{
public:
    DelegateCaptor(BeginHandler onBegin, EndHandler onEnd) : begin(std::move(onBegin)), end(std::move(onEnd)) {}
    ValuePtr Begin(ICaptorState& state) override;
    void End(ICaptorState& state, const ValuePtr& value) override;
    BeginHandler begin;
    EndHandler end;
};

// A check that reads Position or Depth from the state works only during a running parse, since a
// later replay refuses both.
class DelegateCheck : public ICheck
{
public:
    explicit DelegateCheck(CheckHandler check) : handler(std::move(check)) {}
    bool Evaluate(ICaptorState& state) override;
    CheckHandler handler;
};

class RootCaptor : public ICaptor
{
public:
    // The captor has no fields, so one shared instance can serve many grammars at once.
    static const std::shared_ptr<RootCaptor>& Instance();
    // The value handed on is the replay's own state object, so to rewrite text the caller supplies
    // a sink as that state. End has nothing to close because the caller owns the result.
    ValuePtr Begin(ICaptorState& state) override { return state.State(); }
    void End(ICaptorState&, const ValuePtr&) override {}
};

// Ignores spans, so tags and source slices have no effect on the collected string; only Write adds
// to it.
class StringBuilderSink : public ITextSink
{
public:
    // The string is shared with the caller, who can read the output through their own pointer
    // after the replay.
    explicit StringBuilderSink(std::shared_ptr<std::u16string> target) : builder(std::move(target)) {}
    void BeginSpan(const StringSlice&, const ValuePtr&) override {}
    void Write(const std::u16string& text, int32_t start, int32_t count) override;
    void EndSpan(const StringSlice&) override {}
    const std::shared_ptr<std::u16string>& Builder() const { return builder; }

private:
    std::shared_ptr<std::u16string> builder;
};

class ReplaceCaptor : public ICaptor
{
public:
    ReplaceCaptor(std::u16string text, ValuePtr spanTag) : replacement(std::move(text)), tag(std::move(spanTag)) {}
    ValuePtr Begin(ICaptorState& state) override;
    void End(ICaptorState&, const ValuePtr&) override {}
    std::u16string replacement;
    ValuePtr tag;
};

// Unlike ReplaceCaptor, which holds one fixed string, this asks the handler for the text at each
// match. An empty string is a valid answer; nullopt is not.
class DelegateReplaceCaptor : public ICaptor
{
public:
    DelegateReplaceCaptor(ReplaceHandler replace, ValuePtr spanTag) : handler(std::move(replace)), tag(std::move(spanTag)) {}
    ValuePtr Begin(ICaptorState& state) override;
    void End(ICaptorState&, const ValuePtr&) override {}
    ReplaceHandler handler;
    ValuePtr tag;
};

class KeepCaptor : public ICaptor
{
public:
    explicit KeepCaptor(ValuePtr spanTag) : tag(std::move(spanTag)) {}
    ValuePtr Begin(ICaptorState& state) override;
    void End(ICaptorState&, const ValuePtr&) override {}
    ValuePtr tag;
};

class SlotCaptor : public ICaptor
{
public:
    // The index is stored as given; which values are valid depends on the size of the SlotArray
    // that is the parent during the replay.
    explicit SlotCaptor(int32_t slot) : index(slot) {}
    ValuePtr Begin(ICaptorState& state) override;
    void End(ICaptorState&, const ValuePtr&) override {}
    int32_t index;
};

// Base for captors that work directly on a sink: subclasses implement OnBegin and OnEnd, which
// take the sink by reference and so have no null case to handle. The default constructor leaves
// the tag null.
class TaggedCaptor : public ICaptor
{
public:
    TaggedCaptor() = default;
    explicit TaggedCaptor(ValuePtr spanTag) : tag(std::move(spanTag)) {}
    ValuePtr Begin(ICaptorState& state) override;
    void End(ICaptorState& state, const ValuePtr& value) override;
    virtual ValuePtr OnBegin(ITextSink& sink, ICaptorState& state) = 0;
    virtual void OnEnd(ITextSink& sink, ICaptorState& state, const ValuePtr& value) = 0;
    ValuePtr tag;
};

// Outputs the scope's text with each captured child's text replaced by what it wrote.
class CopyScopeWriter : public ITextSink
{
public:
    explicit CopyScopeWriter(ValuePtr spanTag) : tag(std::move(spanTag)) {}
    void Open(ICaptorState& state);
    // The child's tag is separate from the tag field, which belongs to the scope itself.
    void BeginSpan(const StringSlice& slice, const ValuePtr& childTag) override;
    void Write(const std::u16string& text, int32_t start, int32_t count) override;
    void EndSpan(const StringSlice& slice) override;
    void Close(ICaptorState& state);

private:
    SinkPtr outer;
    // Position within the scope is kept in the writer, while CopyScopeCaptor holds only a tag. For
    // the text "abcde" with a child that matched "cd" and wrote "X", the scope's output is "abXe".
    int32_t lastPosition = 0;
    ValuePtr tag;
};

// Outputs only what the scope's children wrote.
class PassScopeWriter : public ITextSink
{
public:
    explicit PassScopeWriter(ValuePtr spanTag) : tag(std::move(spanTag)) {}
    void Open(ICaptorState& state);
    // Child spans stop here and are not passed to the outer sink. For the text "abcde" with a
    // child that wrote "X", the output is just "X".
    void BeginSpan(const StringSlice&, const ValuePtr&) override {}
    void Write(const std::u16string& text, int32_t start, int32_t count) override;
    void EndSpan(const StringSlice&) override {}
    void Close(ICaptorState& state);

private:
    SinkPtr outer;
    ValuePtr tag;
};

class CopyScopeCaptor : public ICaptor
{
public:
    explicit CopyScopeCaptor(ValuePtr spanTag) : tag(std::move(spanTag)) {}
    ValuePtr Begin(ICaptorState& state) override;
    void End(ICaptorState& state, const ValuePtr& value) override;
    ValuePtr tag;
};

class PassScopeCaptor : public ICaptor
{
public:
    explicit PassScopeCaptor(ValuePtr spanTag) : tag(std::move(spanTag)) {}
    ValuePtr Begin(ICaptorState& state) override;
    void End(ICaptorState& state, const ValuePtr& value) override;
    ValuePtr tag;
};

namespace Captors
{
// These overloads spare the caller the start and count that ITextSink::Write asks for.
void Write(ITextSink& sink, const std::u16string& text);
void Write(ITextSink& sink, const StringSlice& slice);
// The parent value as a sink: a null parent or another kind of value is a GameException.
ITextSink& SinkOf(ICaptorState& state);
// Inside this namespace the function name hides the class of the same name from here on, so code
// that needs the type must qualify it as PegNet::StringBuilderSink.
std::shared_ptr<StringBuilderSink> StringBuilderSink(std::shared_ptr<std::u16string> builder);
CaptorPtr Root();
CaptorPtr Replace(std::u16string replacement, ValuePtr tag = nullptr);
CaptorPtr Delete(ValuePtr tag = nullptr);
CaptorPtr ReplaceWith(ReplaceHandler handler, ValuePtr tag = nullptr);
CaptorPtr Keep(ValuePtr tag = nullptr);
CaptorPtr CopyScope(ValuePtr tag = nullptr);
CaptorPtr PassScope(ValuePtr tag = nullptr);
CaptorPtr Slot(int32_t index);
} // namespace Captors
} // namespace Game::PegNet
