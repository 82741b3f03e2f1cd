/*
 * Rewrites marked-up text by matching it against a grammar and replaying the captures into a
 * string builder, with Lua handlers deciding what tags, links and single characters become. The
 * transforms share one path: parse under a step budget, build the replay state, replay, and return
 * the input unchanged when the parse gives no result. Rich-text conversion normally takes a direct
 * scanner and uses the grammar only for texts nested too deeply. The handlers live in one pair of
 * registry references tied to a Lua state, so SetHandlers must run in the current state before a
 * handler is called; until then default results apply.
 */
#include "game/ui-glue/markup/MarkupText.h"

#include "base/UnicodeText.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/markup/RichTextScan.h"
#include "game/ui-glue/pegnet/PegBuilder.h"
#include "platform/tressel/Exception.h"

namespace Game
{
using namespace PegNet;
using QNET::Common::Octets;

const char16_t* const MarkupText::TagOpen = u"{";
const char16_t* const MarkupText::TagClose = u"}";
const char16_t* const MarkupText::HexEnd = u"{/}";
const char16_t* const MarkupText::EscapeLead = u"\\";
const char16_t* const MarkupText::NameExtra = u"_";
const char16_t* const MarkupText::LinkLead = u"[@";
const char16_t* const MarkupText::LinkSeparator = u"|";
const char16_t* const MarkupText::LinkEnd = u"]";
const char16_t* const MarkupText::SeparatorChars = u" :";
// The separators plus the closing brace: an argument ends at any of these, so it can hold neither
// a space nor a colon.
const char16_t* const MarkupText::StopChars = u" :}";
const char16_t* const MarkupText::OpenReplacement = u"[";
const char16_t* const MarkupText::CloseReplacement = u"]";
const char16_t* const MarkupText::EndReplacement = u"[-]";
const char* const MarkupText::TagHandlerName = "OnTag";
const char* const MarkupText::LinkHandlerName = "OnLink";
const char* const MarkupText::CharHandlerName = "OnChar";
const char* const MarkupText::BufferHandlerName = "OnBuffer";
const char* const MarkupText::LinkClickHandlerName = "OnLinkClick";
const char* const MarkupText::BufferClassName = "Octets";
const char* const MarkupText::GameObjectClassName = "GameObject";

namespace
{
const char* const kStripFailed = "StripHexTags: the text could not be parsed; it is left unchanged";
// Shared by ProcessTagsCollect and ProcessTagsWithBuffer, so the log line does not tell the two
// apart.
const char* const kCollectFailed = "ProcessTags: the text could not be parsed; its tags are left unchanged";
const char* const kProcessFailed = "ProcessTags: the text could not be parsed; it is left unchanged";
const char* const kRemoveFailed = "RemoveTagsNamed: the text could not be parsed; it is left unchanged";
const char* const kRichFailed = "Markup conversion: the text could not be parsed; it is left unchanged";
const char* const kBufferHandlerNotTable = "the markup buffer handler must return a table of strings";
// Pieces of the link form used when there is no link handler: id a, label b and body c give
// "[link=a|b|c]".
const char16_t* const kLinkLead = u"[link=";
const char16_t* const kLinkSeparator = u"|";
const char16_t* const kLinkClose = u"]";

// The handler pair and the state its references belong to. A new VM may get the old
// state's address, so the state is also marked in its registry with a number of its own.
int32_t s_HandlerTableRef = LuaRefs::NoRef;
int32_t s_ContextRef = LuaRefs::NoRef;
lua_State* s_RefsState = nullptr;
// Goes up with each SetHandlers call, so the first stored mark is 1.
int32_t s_RefsMark = 0;
const char* const kRefsMarkKey = "movra.markup.handlers";

// Both tests are needed: the address rejects a different state, and the registry mark rejects a
// new state at the old address, whose registry has no such field. The Lua stack is left as it was
// found.
bool RefsBelongTo(lua_State* L)
{
    if (L == nullptr || L != s_RefsState)
        return false;
    ::lua_getfield(L, LUA_REGISTRYINDEX, kRefsMarkKey);
    bool marked = ::lua_type(L, -1) == LUA_TNUMBER && ::lua_tointeger(L, -1) == s_RefsMark;
    ::lua_pop(L, 1);
    return marked;
}

std::string ToUtf8Text(const std::u16string& text) { return Utf16ToUtf8(text.data(), text.size()); }

void PushText(lua_State* L, const std::u16string& text)
{
    std::string utf8 = ToUtf8Text(text);
    ::lua_pushlstring(L, utf8.data(), utf8.size());
}

// Gives no value for anything but a real string. Numbers are refused too, which also keeps
// lua_tolstring from converting a stack slot in place.
std::optional<std::u16string> ReadText(lua_State* L, int index)
{
    if (::lua_type(L, index) != LUA_TSTRING)
        return std::nullopt;
    size_t length = 0;
    const char* bytes = ::lua_tolstring(L, index, &length);
    return Utf8ToUtf16(bytes, length);
}

// Looked up afresh on each use and null while there is no VM, so callers test the result or pass
// it to RefsBelongTo, which accepts null.
lua_State* CurrentState()
{
    LuaVm* vm = LuaVmHolder::Get();
    return vm != nullptr ? vm->L : nullptr;
}


// Captures a tag: four slots (name, three arguments); at the end, what the context's
// operation makes of the tag goes to the sink in its place.
class MarkupTagCaptor : public TaggedCaptor
{
public:
    ValuePtr OnBegin(ITextSink&, ICaptorState&) override { return std::make_shared<SlotArray>(4); }
    void OnEnd(ITextSink& sink, ICaptorState& state, const ValuePtr& value) override
    {
        auto& slots = static_cast<SlotArray&>(*value).slots;
        std::u16string name;
        std::u16string argument1;
        std::u16string argument2;
        bool hasName = slots[0].AsString(name);
        slots[1].AsString(argument1);
        slots[2].AsString(argument2);
        // The state is whatever Rewrite's makeState returned. The tag grammar therefore has to be
        // replayed with a MarkupContext, not with a bare sink as the other grammars are.
        auto* context = dynamic_cast<MarkupContext*>(state.State().get());
        if (context == nullptr)
            throw GameException("Invalid cast: a tag replay needs a markup context");
        std::u16string tagText = state.Text().ToString();
        std::u16string output;
        // Operation 1 removes by name and calls no handler. An absent tagName compares unequal to
        // any string, so every tag is then kept; with the name "b", "{b:1}" vanishes and "{i}"
        // stays.
        if (context->operation == 1)
            output = hasName && name == context->tagName ? std::u16string() : tagText;
        else if (!hasName || (context->mode != 0 && context->mode != 1))
            output = tagText;
        else
        {
            Octets* buffer = nullptr;
            // The handler's flag is true for mode 0 and false for mode 1. No result keeps the tag
            // as written, while an empty string is a real result and deletes it.
            std::optional<std::u16string> r =
                MarkupText::CallTagHandler(tagText, name, argument1, argument2, context->mode == 0, buffer);
            // Added before the replacement is looked at, so a buffer counts even when the handler
            // leaves the tag's text alone.
            context->AddBuffer(buffer);
            output = r ? *r : tagText;
        }
        Captors::Write(sink, output);
    }
};

// Captures a link: three slots (id, label, body), written as the link handler shows them.
class MarkupLinkCaptor : public TaggedCaptor
{
public:
    ValuePtr OnBegin(ITextSink&, ICaptorState&) override { return std::make_shared<SlotArray>(3); }
    void OnEnd(ITextSink& sink, ICaptorState&, const ValuePtr& value) override
    {
        auto& slots = static_cast<SlotArray&>(*value).slots;
        std::u16string id;
        std::u16string label;
        std::u16string body;
        slots[0].AsString(id);
        slots[1].AsString(label);
        slots[2].AsString(body);
        Captors::Write(sink, MarkupText::FormatLink(id, label, body));
    }
};

struct MarkupPieces
{
    PegResult letter = Peg::CharRange(u'a', u'z') | Peg::CharRange(u'A', u'Z');
    PegResult digit = Peg::CharRange(u'0', u'9');
    PegResult hex = (digit | Peg::CharRange(u'a', u'f')) | Peg::CharRange(u'A', u'F');
    // A backslash and whatever single character follows. A backslash at the very end has nothing
    // after it, so it does not match here and is taken as an ordinary character.
    PegResult escape = Peg::Literal(MarkupText::EscapeLead) + 1;
    // Exactly six hex digits: "{ff0000}" is a colour tag, "{fff}" is not.
    PegResult hexTag = Peg::Literal(MarkupText::TagOpen) + hex.Repeat(6) + MarkupText::TagClose;
    PegResult identStart = letter | MarkupText::NameExtra;
    // Link ids start with a letter or underscore and may contain digits after that, so "a1" fits
    // and "1a" does not.
    PegResult ident = identStart + PegResult::Many(identStart | digit, 0);
};

// Built on first use and never freed, so the pieces stay valid for the grammars until the process
// ends.
const MarkupPieces& Pieces()
{
    static const MarkupPieces* pieces = new MarkupPieces();
    return *pieces;
}

// The inner capture copies the text that no nested capture replaces; the outer one supplies the
// sink that everything is written to.
PegResult Rooted(const PegResult& body, CaptorPtr root)
{
    return PegResult::Capture(PegResult::Capture(body, Captors::CopyScope()), std::move(root));
}

// Root of the tag grammar: it takes the sink out of the context, because there the replay state is
// the context and not the sink itself.
ValuePtr ContextSink(ICaptorState& state)
{
    auto* context = dynamic_cast<MarkupContext*>(state.State().get());
    if (context == nullptr)
        throw GameException("Invalid cast: a tag replay needs a markup context");
    return context->sink;
}

// Parses under the step budget; null when the parse failed or ran out of steps.
ParseResultPtr ParseBounded(const MatcherPtr& grammar, const std::u16string& text)
{
    Parser parser(grammar, std::make_shared<const std::u16string>(text), nullptr);
    // The budget grows with the text, and the added 1 gives an empty text a share too.
    parser.SetStepBudget(MarkupText::kStepsPerUnit * (int64_t(text.size()) + 1));
    return parser.Run();
}

// makeState runs only after a successful parse, so its side effects, such as calling the buffer
// handler, do not happen for a text that is refused. An exception from a captor leaves through
// here and the partial output is lost.
template <class MakeState>
std::u16string Rewrite(const MatcherPtr& grammar, const std::u16string& text, const char* failure, MakeState makeState)
{
    ParseResultPtr result = ParseBounded(grammar, text);
    if (result == nullptr)
    {
        LuaLog::Error(failure);
        return text;
    }
    // Shared with the sink, which fills it during Replay; the text is complete only once Replay
    // has returned.
    auto builder = std::make_shared<std::u16string>();
    builder->reserve(text.size());
    result->Replay(makeState(Captors::StringBuilderSink(builder)));
    return *builder;
}

// Replay state for the grammars rooted in Captors::Root: the sink alone, with no context.
ValuePtr SinkAsState(SinkPtr sink) { return sink; }

// A cheap test made per character. It does not check which state the references belong to;
// GetHandler does, and TransformChar then returns the character unchanged, so the output is the
// same either way.
bool MarkupHandlersRegistered() { return s_HandlerTableRef != LuaRefs::NoRef && s_ContextRef != LuaRefs::NoRef; }

// What the rich-text grammar's replay writes: the text between the replaced pieces copied,
// each piece replaced as its capture would replace it.
std::u16string WriteRichText(const std::u16string& text, const std::vector<RichTextScan::Piece>& pieces)
{
    std::u16string out;
    out.reserve(text.size() + 8);
    int32_t last = 0;
    for (const RichTextScan::Piece& piece : pieces)
    {
        // Pieces must be in text order and must not overlap. A start before last would turn the
        // length into a huge unsigned number and copy the rest of the text.
        out.append(text, size_t(last), size_t(piece.start - last));
        switch (piece.kind)
        {
        case RichTextScan::PieceKind::Chars:
            for (int32_t i = piece.start; i < piece.end; ++i)
            {
                const char16_t c = text[size_t(i)];
                // Without handlers the character handler keeps every character.
                if (!MarkupHandlersRegistered() || (c >= 0xD800 && c <= 0xDFFF))
                    out.push_back(c);
                else
                    out += MarkupText::TransformChar(StringSlice(&text, i, 1), nullptr).value_or(std::u16string());
            }
            break;
        // Nothing is written, but last still moves past the piece below, which is what removes it.
        case RichTextScan::PieceKind::Drop:
            break;
        case RichTextScan::PieceKind::Open:
            out += MarkupText::OpenReplacement;
            break;
        case RichTextScan::PieceKind::Close:
            out += MarkupText::CloseReplacement;
            break;
        case RichTextScan::PieceKind::End:
            out += MarkupText::EndReplacement;
            break;
        case RichTextScan::PieceKind::Link:
            // Offsets for "[@a|b|c]": start 0, idEnd 3, labelEnd 5, end 8. The id is 1 unit from
            // 2, the label 1 unit from 4 and the body 1 unit from 6; the 2 skips "[@" and the last
            // 1 leaves out the closing bracket.
            out += MarkupText::FormatLink(text.substr(size_t(piece.start + 2), size_t(piece.idEnd - piece.start - 2)),
                                          text.substr(size_t(piece.idEnd + 1), size_t(piece.labelEnd - piece.idEnd - 1)),
                                          text.substr(size_t(piece.labelEnd + 1), size_t(piece.end - 1 - piece.labelEnd - 1)));
            break;
        }
        last = piece.end;
    }
    out.append(text, size_t(last), std::u16string::npos);
    return out;
}
} // namespace

// ---- context ----
std::shared_ptr<MarkupContext> MarkupContext::ForCollect(int32_t operation, SinkPtr sink)
{
    std::shared_ptr<MarkupContext> context(new MarkupContext());
    // Mode 0 is what makes the tag captor pass true as the handler's flag.
    context->mode = 0;
    context->operation = operation;
    context->sink = std::move(sink);
    return context;
}

std::shared_ptr<MarkupContext> MarkupContext::ForRemove(std::optional<std::u16string> tagName, SinkPtr sink)
{
    std::shared_ptr<MarkupContext> context(new MarkupContext());
    context->mode = 1;
    // The one operation value the tag captor singles out; with it no Lua handler is called for
    // tags.
    context->operation = 1;
    context->tagName = std::move(tagName);
    context->sink = std::move(sink);
    return context;
}

std::shared_ptr<MarkupContext> MarkupContext::ForStrings(int32_t operation, SinkPtr sink, MarkupStrings strings)
{
    std::shared_ptr<MarkupContext> context(new MarkupContext());
    // Mode 1 with an operation other than 1 still calls the tag handler, but with a false flag.
    context->mode = 1;
    context->operation = operation;
    context->sink = std::move(sink);
    context->strings = std::move(strings);
    return context;
}

// Joins the tags' buffers in the order the tags are replayed: the first starts the result and each
// later one is inserted at its current end. A null adds nothing and is not counted.
void MarkupContext::AddBuffer(Octets* added)
{
    if (added == nullptr)
        return;
    if (buffer == nullptr)
        buffer = Octets::New(added);
    else
        buffer->Insert(buffer->get_size(), added);
    ++bufferCount;
}

std::optional<std::u16string> MarkupContext::GetString(int32_t index) const
{
    // The negative test comes before the cast, which would turn -1 into a very large index.
    // Indexes start at 0, so the first entry of the handler's Lua table is index 0 here.
    if (strings == nullptr || index < 0 || size_t(index) >= strings->size())
        return std::nullopt;
    // The entry itself may be empty, so no value can mean either an index out of range or a table
    // entry that was not a string.
    return (*strings)[size_t(index)];
}

// ---- grammars ----
const MatcherPtr& MarkupText::GetHexGrammar()
{
    static const MatcherPtr* grammar = [] {
        const MarkupPieces& p = Pieces();
        // Choices are tried in order. The escape comes first, so "\{ff0000}" is copied with its
        // backslash, while "a{ff0000}b{/}" becomes "ab". The final 1 takes any other character, so
        // ordinary text cannot stop the match.
        PegResult item = (p.escape | PegResult::Capture(p.hexTag, Captors::Delete())) |
                         PegResult::Capture(Peg::Literal(HexEnd), Captors::Delete()) | 1;
        return new MatcherPtr(Rooted(PegResult::Many(item, 0), Captors::Root()).value);
    }();
    return *grammar;
}

const MatcherPtr& MarkupText::GetTagGrammar()
{
    static const MatcherPtr* grammar = [] {
        const MarkupPieces& p = Pieces();
        PegResult nameChar = p.letter | NameExtra;
        // One to five letters or underscores. Digits end the name, so "{ff0000}" also reads as a
        // tag here, with name "ff" and first argument "0000"; a tag handler gets to see colour
        // tags too.
        PegResult name = nameChar.Repeat(1, 5);
        PegResult sep = Peg::CharSet(SeparatorChars);
        PegResult argChar = !Peg::CharSet(StopChars) + 1;
        PegResult arg = PegResult::Many(argChar, 1);
        PegResult shortArg = argChar.Repeat(1, 4);
        PegResult close = PegResult::Many(sep, 0) + TagClose;
        // After a separator the first argument may have any length; written directly against the
        // name it has at most four characters. "{color:red}" and "{colorred}" both give "color"
        // and "red", but "{b12345}" is no tag, as 5 is left over before the brace.
        PegResult firstArg = Peg::If(PegResult::Many(sep, 1))
                                 .Then(PegResult::Capture(arg, Captors::Slot(1)))
                                 .Else(PegResult::Capture(shortArg, Captors::Slot(1)));
        // The tails are built from the last to the first because each contains the next. Each
        // tries the close before asking for another argument, so "{b}", "{b:}" and "{b 1 2 3}" are
        // tags; "{b 1 2 3 4}" fails after the third argument and stays plain text.
        PegResult tail3 = Peg::If(close).Then().Else(PegResult::Many(sep, 1) + PegResult::Capture(arg, Captors::Slot(3)) + close);
        PegResult tail2 = Peg::If(close).Then().Else(PegResult::Many(sep, 1) + PegResult::Capture(arg, Captors::Slot(2)) + tail3);
        PegResult tail1 = Peg::If(close).Then().Else(firstArg + tail2);
        PegResult tag = Peg::Literal(TagOpen) + PegResult::Many(sep, 0) + PegResult::Capture(name, Captors::Slot(0)) + tail1;
        PegResult item = (p.escape | PegResult::Capture(tag, std::make_shared<MarkupTagCaptor>())) | 1;
        // Because of this root, a replay needs a MarkupContext as its state; a plain sink makes
        // ContextSink throw.
        return new MatcherPtr(Rooted(PegResult::Many(item, 0), std::make_shared<DelegateCaptor>(&ContextSink, nullptr)).value);
    }();
    return *grammar;
}

const MatcherPtr& MarkupText::GetRichTextGrammar()
{
    static const MatcherPtr* grammar = [] {
        const MarkupPieces& p = Pieces();
        PegResult ch = PegResult::Capture(1, Captors::ReplaceWith(&MarkupText::TransformChar));
        // The backslash is dropped and the next character goes through the character handler, so
        // "\{" comes out as a plain brace that opens nothing.
        PegResult esc = PegResult::Capture(Peg::Literal(EscapeLead), Captors::Delete()) + ch;
        PegResult hexOpen = PegResult::Capture(Peg::Literal(TagOpen), Captors::Replace(OpenReplacement)) + p.hex.Repeat(6) +
                            PegResult::Capture(Peg::Literal(TagClose), Captors::Replace(CloseReplacement));
        // The closing tag is optional but its replacement is written anyway, so a colour left open
        // to the end of the text is still closed: "{ff0000}Hi" becomes "[ff0000]Hi[-]".
        PegResult end = PegResult::Capture(PegResult::Many(HexEnd, -1), Captors::Replace(EndReplacement));
        // A block contains content and content contains blocks, so the rule is created empty, used
        // in block, and given its target once both exist.
        RuleHandle content(Peg::Rule());
        PegResult block = hexOpen + content.Matcher() + end;
        PegResult sepLit = Peg::Literal(LinkSeparator);
        PegResult link = PegResult::Capture(
            Peg::Literal(LinkLead) + PegResult::Capture(p.ident, Captors::Slot(0)) + sepLit +
                PegResult::Capture(PegResult::Many(!sepLit + 1, 0), Captors::Slot(1)) + sepLit +
                PegResult::Capture(PegResult::Many((Peg::Literal(EscapeLead) + 1) | (!Peg::Literal(LinkEnd) + 1), 0),
                                   Captors::Slot(2)) +
                LinkEnd,
            std::make_shared<MarkupLinkCaptor>());
        // Stops before "{/}" so that the enclosing block can take it. Plain characters here match
        // 1 and not ch, so inside a colour block only escaped characters reach the character
        // handler.
        content.set_Target(PegResult::Many(esc | (!Peg::Literal(HexEnd) + ((block | link) | 1)), 0));
        // A "{/}" with no open block matches none of the first three choices and passes through
        // character by character. RichTextScan has to find the same matches, so a change to this
        // grammar needs the same change there.
        PegResult item = ((esc | block) | link) | ch;
        return new MatcherPtr(Rooted(PegResult::Many(item, 0), Captors::Root()).value);
    }();
    return *grammar;
}

const MatcherPtr& MarkupText::GetSimplifyGrammar()
{
    static const MatcherPtr* grammar = [] {
        const MarkupPieces& p = Pieces();
        RuleHandle content(Peg::Rule());
        // Carries no capture of its own, so the colour tag and its close are copied to the output.
        PegResult block = p.hexTag + content.Matcher() + PegResult::Many(HexEnd, -1);
        // Runs to the first closing brace, whatever lies between. A colour tag fits this too,
        // which is why block is tried before it in both lists below.
        PegResult anyTag = PegResult::Capture(Peg::Literal(TagOpen) + PegResult::Many(!Peg::Literal(TagClose) + 1, 0) + TagClose,
                                              Captors::PassScope());
        PegResult sepLit = Peg::Literal(LinkSeparator);
        PegResult link = PegResult::Capture(
            Peg::Literal(LinkLead) + p.ident + sepLit + PegResult::Many(!sepLit + 1, 0) + sepLit +
                PegResult::Capture(PegResult::Many(!Peg::Literal(LinkEnd) + 1, 0), Captors::Keep()) + LinkEnd,
            Captors::PassScope());
        // Without the "{/}" guard, anyTag would take the closing tag and the block would run on to
        // the end of the text.
        content.set_Target(PegResult::Many(p.escape | (!Peg::Literal(HexEnd) + (((block | anyTag) | link) | 1)), 0));
        PegResult item = (((p.escape | block) | anyTag) | link) | 1;
        return new MatcherPtr(Rooted(PegResult::Many(item, 0), Captors::Root()).value);
    }();
    return *grammar;
}

// ---- transforms ----
std::u16string MarkupText::StripHexTags(const std::u16string& text)
{
    return Rewrite(GetHexGrammar(), text, kStripFailed, &SinkAsState);
}

std::u16string MarkupText::ProcessTagsCollect(const std::u16string& text, Octets*& buffer)
{
    buffer = nullptr;
    // Kept outside the lambda so that the buffer can be read after the replay. It stays null when
    // the parse fails, and the caller then gets a null buffer with the unchanged text.
    std::shared_ptr<MarkupContext> context;
    std::u16string result = Rewrite(GetTagGrammar(), text, kCollectFailed, [&](SinkPtr sink) -> ValuePtr {
        context = MarkupContext::ForCollect(2, std::move(sink));
        return context;
    });
    if (context != nullptr)
        buffer = context->buffer;
    return result;
}

std::u16string MarkupText::ProcessTags(const std::u16string& text)
{
    // Same handler calls as ProcessTagsCollect; buffers the handler returns are gathered in the
    // context and go away with it.
    return Rewrite(GetTagGrammar(), text, kProcessFailed,
                   [](SinkPtr sink) -> ValuePtr { return MarkupContext::ForCollect(0, std::move(sink)); });
}

std::u16string MarkupText::RemoveTagsNamed(const std::u16string& text, const std::optional<std::u16string>& name)
{
    return Rewrite(GetTagGrammar(), text, kRemoveFailed,
                   [&](SinkPtr sink) -> ValuePtr { return MarkupContext::ForRemove(name, std::move(sink)); });
}

std::u16string MarkupText::ProcessTagsWithBuffer(const std::u16string& text, Octets* buffer)
{
    return Rewrite(GetTagGrammar(), text, kCollectFailed, [&](SinkPtr sink) -> ValuePtr {
        // The buffer handler runs once per call, before the first tag is replayed. If it fails,
        // BufferToStrings throws and no text is returned.
        return MarkupContext::ForStrings(3, std::move(sink), BufferToStrings(buffer));
    });
}

std::u16string MarkupText::ConvertToRichText(const std::u16string& text)
{
    // Chat is converted line by line all the time: the direct matcher of this grammar finds
    // the same match and counts the same steps as the engine, without building its events.
    // The piece list of chat-sized texts is kept between calls; a handler converting a text
    // of its own while the outer conversion writes gets a list of its own.
    thread_local std::vector<RichTextScan::Piece> kept;
    thread_local bool keptInUse = false;
    struct KeptRelease
    {
        // True only for the call that claimed the kept list. A nested call holds false, so its end
        // does not release the list while the outer call is still reading it. Being a destructor,
        // this also runs when a handler throws.
        bool active;
        ~KeptRelease()
        {
            if (!active)
                return;
            keptInUse = false;
            // A long text's list is not worth keeping.
            if (kept.capacity() > 1024)
                std::vector<RichTextScan::Piece>().swap(kept);
        }
    } release{!keptInUse};
    std::vector<RichTextScan::Piece> own;
    // Chosen before the flag is set below; release has already recorded whether the list was free.
    std::vector<RichTextScan::Piece>& pieces = release.active ? kept : own;
    keptInUse = true;

    // Same formula as ParseBounded, so a text is refused at the same size of work whichever route
    // it takes.
    const int64_t budget = kStepsPerUnit * (int64_t(text.size()) + 1);
    const RichTextScan::Result scan = RichTextScan::Scan(text, budget, pieces);
    // The pieces are ignored here and the text is parsed again from the start by the grammar
    // engine, with a full budget of its own.
    if (scan.outcome == RichTextScan::Outcome::TooDeep)
        return Rewrite(GetRichTextGrammar(), text, kRichFailed, &SinkAsState);
    if (scan.outcome == RichTextScan::Outcome::OverBudget)
    {
        // Does by hand what a failed Rewrite does: report, log, and return the input.
        Parser::ReportBudgetExceeded(budget, text.size());
        LuaLog::Error(kRichFailed);
        return text;
    }
    return WriteRichText(text, pieces);
}

std::u16string MarkupText::SimplifyMarkup(const std::u16string& text)
{
    return Rewrite(GetSimplifyGrammar(), text, kRichFailed, &SinkAsState);
}

// ---- handlers ----
void MarkupText::SetHandlers(int32_t handlerTableRef, int32_t contextRef)
{
    // Takes over both references. With no current state nothing is stored and the earlier pair
    // stays in place.
    lua_State* L = CurrentState();
    if (L == nullptr)
        return;
    // References of a state that has gone are dropped, never released into the new one.
    if (RefsBelongTo(L))
    {
        if (s_HandlerTableRef != LuaRefs::NoRef)
            ::luaL_unref(L, LUA_REGISTRYINDEX, s_HandlerTableRef);
        if (s_ContextRef != LuaRefs::NoRef)
            ::luaL_unref(L, LUA_REGISTRYINDEX, s_ContextRef);
    }
    // Must follow the release above, which still needs the old numbers. The state and the new mark
    // are then recorded together, since RefsBelongTo compares both.
    s_HandlerTableRef = handlerTableRef;
    s_ContextRef = contextRef;
    s_RefsState = L;
    ::lua_pushinteger(L, ++s_RefsMark);
    ::lua_setfield(L, LUA_REGISTRYINDEX, kRefsMarkKey);
}

// On true the stack holds three new values: the handler table, the handler and the context, ready
// for the arguments. On false it is back at its old height. Callers save the top beforehand and
// restore it afterwards, which also removes the table.
bool MarkupText::GetHandler(const char* name)
{
    lua_State* L = CurrentState();
    if (s_HandlerTableRef == LuaRefs::NoRef || s_ContextRef == LuaRefs::NoRef || !RefsBelongTo(L))
        return false;
    int top = ::lua_gettop(L);
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, s_HandlerTableRef);
    // A handler "table" that is not one would make the field lookup raise outside any protected call.
    if (::lua_type(L, -1) != LUA_TTABLE)
    {
        ::lua_settop(L, top);
        return false;
    }
    ::lua_getfield(L, -1, name);
    // Only nil counts as missing. Any other value that cannot be called gets through and ends as a
    // logged error in CallHandler.
    if (::lua_type(L, -1) == LUA_TNIL)
    {
        ::lua_settop(L, top);
        return false;
    }
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, s_ContextRef);
    return true;
}

// On success the m results lie on top of the handler table. On failure the error value is popped
// after logging, so the table itself is on top; callers must not read results then.
bool MarkupText::CallHandler(int32_t n, int32_t m)
{
    // Above the handler table: the function, the context value and the n arguments.
    lua_State* L = CurrentState();
    if (::lua_pcall(L, n + 1, m, 0) == 0)
        return true;
    size_t length = 0;
    const char* text = ::lua_tolstring(L, -1, &length);
    std::string message = text != nullptr ? std::string(text, length) : std::string("(error object is not a string)");
    ::lua_pop(L, 1);
    LuaLog::Error(message);
    return false;
}

std::optional<std::u16string> MarkupText::CallTagHandler(const std::u16string& tagText, const std::u16string& name,
                                                         const std::u16string& argument1,
                                                         const std::u16string& argument2, bool flag, Octets*& buffer)
{
    // Cleared first, so each early return leaves the caller with a null buffer and, through the
    // missing result, the tag as written.
    buffer = nullptr;
    lua_State* L = CurrentState();
    if (L == nullptr)
        return std::nullopt;
    int top = ::lua_gettop(L);
    if (!GetHandler(TagHandlerName))
        return std::nullopt;
    PushText(L, tagText);
    PushText(L, name);
    PushText(L, argument1);
    PushText(L, argument2);
    ::lua_pushboolean(L, flag ? 1 : 0);
    if (!CallHandler(5, 3))
    {
        ::lua_settop(L, top);
        return std::nullopt;
    }
    // The handler returns the replacement, the buffer and a use flag, at -3, -2 and -1. All three
    // are read before the stack is reset.
    std::optional<std::u16string> replacement = ReadText(L, -3);
    // A value that is no store object gives no buffer; a store object is cast to the buffer
    // class, so one of another class raises the cast error (after the stack is restored).
    tressel::Object* object = nullptr;
    bool found = ::lua_type(L, -2) == LUA_TUSERDATA && LuaMarshal::TryGetObject(::lua_touserdata(L, -2), object);
    bool use = ::lua_toboolean(L, -1) != 0;
    ::lua_settop(L, top);
    if (found)
        buffer = static_cast<Octets*>(tressel::CastClass(object, tressel::ClassOf<Octets>()));
    // A false flag or a replacement that is not a string leaves the tag as written; the buffer is
    // handed out in both cases.
    return use ? replacement : std::nullopt;
}

// Without a state or a handler the link takes the default "[link=" form, with id, label and body
// joined unchanged.
std::u16string MarkupText::FormatLink(const std::u16string& id, const std::u16string& label, const std::u16string& body)
{
    lua_State* L = CurrentState();
    if (L == nullptr)
        return kLinkLead + id + kLinkSeparator + label + kLinkSeparator + body + kLinkClose;
    int top = ::lua_gettop(L);
    if (!GetHandler(LinkHandlerName))
        return kLinkLead + id + kLinkSeparator + label + kLinkSeparator + body + kLinkClose;
    PushText(L, id);
    PushText(L, label);
    PushText(L, body);
    std::u16string shown;
    // A failed call or a result that is not a string leaves shown empty, so the link disappears;
    // the default form is used only when the handler is missing.
    if (CallHandler(3, 1))
        shown = ReadText(L, -1).value_or(std::u16string());
    ::lua_settop(L, top);
    return shown;
}

std::optional<std::u16string> MarkupText::TransformChar(const StringSlice& slice, const ValuePtr&)
{
    // The handler deals with single units; a slice of another length is returned as it is.
    if (slice.Length() != 1)
        return slice.ToString();
    std::u16string one = slice.ToString();
    // Half of a surrogate pair has no text of its own for Lua (UTF-8 would turn it into a
    // replacement character): it stays as it is, so the pair survives.
    if (one[0] >= 0xD800 && one[0] <= 0xDFFF)
        return one;
    lua_State* L = CurrentState();
    if (L == nullptr)
        return one;
    int top = ::lua_gettop(L);
    if (!GetHandler(CharHandlerName))
        return one;
    PushText(L, one);
    std::u16string result;
    // As with links, a failed call or a non-string result gives an empty string and removes the
    // character, whereas a missing handler keeps it.
    if (CallHandler(1, 1))
        result = ReadText(L, -1).value_or(std::u16string());
    ::lua_settop(L, top);
    return result;
}

// Null means there are no strings to offer: no buffer, no state or no handler. A handler that
// exists must deliver a table, otherwise an error is raised to Lua.
MarkupStrings MarkupText::BufferToStrings(Octets* buffer)
{
    lua_State* L = CurrentState();
    if (buffer == nullptr || L == nullptr)
        return nullptr;
    int top = ::lua_gettop(L);
    if (!GetHandler(BufferHandlerName))
        return nullptr;
    LuaMarshal::PushManaged(L, buffer, BufferClassName);
    bool called = CallHandler(1, 1);
    // called has to be tested first: after a failed call the top value is the handler table, which
    // would pass the type test and be read as the result.
    if (!called || ::lua_type(L, -1) != LUA_TTABLE)
    {
        ::lua_settop(L, top);
        // Pushed after the stack is reset, so that the error value is on top when LuaRaise is
        // thrown.
        LuaMarshal::PushErrorWithTraceback(L, kBufferHandlerNotTable);
        throw LuaRaise();
    }
    auto strings = std::make_shared<std::vector<std::optional<std::u16string>>>();
    int count = int(::lua_objlen(L, -1));
    for (int i = 1; i <= count; ++i)
    {
        ::lua_rawgeti(L, -1, i);
        // Entries that are not strings are stored as empty ones rather than skipped, so later
        // positions do not shift: {"a", 5, "c"} gives "a", no value, "c".
        strings->push_back(ReadText(L, -1));
        ::lua_pop(L, 1);
    }
    ::lua_settop(L, top);
    return strings;
}

void MarkupText::NotifyLinkClicked(tressel::Object* gameObject, const std::u16string& linkText)
{
    lua_State* L = CurrentState();
    if (L == nullptr)
        return;
    int top = ::lua_gettop(L);
    if (!GetHandler(LinkClickHandlerName))
        return;
    LuaMarshal::PushManaged(L, gameObject, GameObjectClassName);
    PushText(L, linkText);
    // No results are requested and the outcome is ignored; CallHandler has already logged a
    // failure, and a click has nothing to fall back to.
    CallHandler(2, 0);
    ::lua_settop(L, top);
}
} // namespace Game
