#pragma once
// The game's tag markup for Lua: seven transforms of chat, mail and item texts (hex
// colour blocks, named tags with arguments, links, escapes), each a parsing-expression
// grammar whose captures rewrite the text, with a Lua handler table deciding what tags,
// links and single characters become and what a link click does.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/net/GcRooted.h"
#include "game/net/Octets.h"
#include "game/ui-glue/pegnet/Captors.h"

struct lua_State;

namespace Game
{
using MarkupStrings = std::shared_ptr<std::vector<std::optional<std::u16string>>>;

// The state object of a tag-grammar replay. It lives in scanned memory: it holds the
// managed buffer it builds.
struct MarkupContext : PegNet::PegValue, QNET::GcRooted
{
    int32_t mode = 0;
    int32_t operation = 0;
    // No name (nullopt) matches no tag.
    std::optional<std::u16string> tagName;
    PegNet::SinkPtr sink;
    QNET::Common::Octets* buffer = nullptr;
    int32_t bufferCount = 0;
    MarkupStrings strings;

    static std::shared_ptr<MarkupContext> ForCollect(int32_t operation, PegNet::SinkPtr sink);
    static std::shared_ptr<MarkupContext> ForRemove(std::optional<std::u16string> tagName, PegNet::SinkPtr sink);
    static std::shared_ptr<MarkupContext> ForStrings(int32_t operation, PegNet::SinkPtr sink, MarkupStrings strings);
    // Null does nothing; the first buffer is copied, later ones are appended to the copy.
    void AddBuffer(QNET::Common::Octets* added);
    // The string at the index; nullopt out of range or without a list.
    std::optional<std::u16string> GetString(int32_t index) const;
};

struct MarkupText
{
    // Fixed texts of the markup.
    static const char16_t* const TagOpen;
    static const char16_t* const TagClose;
    static const char16_t* const HexEnd;
    static const char16_t* const EscapeLead;
    static const char16_t* const NameExtra;
    static const char16_t* const LinkLead;
    static const char16_t* const LinkSeparator;
    static const char16_t* const LinkEnd;
    static const char16_t* const SeparatorChars;
    static const char16_t* const StopChars;
    static const char16_t* const OpenReplacement;
    static const char16_t* const CloseReplacement;
    static const char16_t* const EndReplacement;
    // Handler names in the registered table.
    static const char* const TagHandlerName;
    static const char* const LinkHandlerName;
    static const char* const CharHandlerName;
    static const char* const BufferHandlerName;
    static const char* const LinkClickHandlerName;
    // Chat is untrusted: a parse may take this many engine steps per code unit (plus one
    // unit's worth); past it the transform treats the text as unparsable.
    static constexpr int64_t kStepsPerUnit = 600;

    // The transforms. On a failed parse the transform's message is logged as an error and
    // the text comes back unchanged; an over-budget parse logs the budget's error before it.
    static std::u16string StripHexTags(const std::u16string& text);
    static std::u16string ProcessTagsCollect(const std::u16string& text, QNET::Common::Octets*& buffer);
    static std::u16string ProcessTags(const std::u16string& text);
    static std::u16string RemoveTagsNamed(const std::u16string& text, const std::optional<std::u16string>& name);
    // Raises (LuaRaise, error value on the Lua stack) when the buffer handler returns a
    // non-table.
    static std::u16string ProcessTagsWithBuffer(const std::u16string& text, QNET::Common::Octets* buffer);
    static std::u16string ConvertToRichText(const std::u16string& text);
    static std::u16string SimplifyMarkup(const std::u16string& text);

    // Handlers: two registry references (handler table, context value) of the VM's state;
    // the previous pair is released. Nothing happens without a VM.
    static void SetHandlers(int32_t handlerTableRef, int32_t contextRef);
    // On true the stack holds handler table, function, context value above its old top.
    static bool GetHandler(const char* name);
    static bool CallHandler(int32_t n, int32_t m);
    static std::optional<std::u16string> CallTagHandler(const std::u16string& tagText, const std::u16string& name,
                                                        const std::u16string& argument1,
                                                        const std::u16string& argument2, bool flag,
                                                        QNET::Common::Octets*& buffer);
    static std::u16string FormatLink(const std::u16string& id, const std::u16string& label, const std::u16string& body);
    static std::optional<std::u16string> TransformChar(const PegNet::StringSlice& slice, const PegNet::ValuePtr& state);
    static MarkupStrings BufferToStrings(QNET::Common::Octets* buffer);
    // A click on a shown link: the clicked object's game object and the link text.
    static void NotifyLinkClicked(tressel::Object* gameObject, const std::u16string& linkText);

    // The grammars, built on first use and kept.
    static const PegNet::MatcherPtr& GetHexGrammar();
    static const PegNet::MatcherPtr& GetTagGrammar();
    static const PegNet::MatcherPtr& GetRichTextGrammar();
    static const PegNet::MatcherPtr& GetSimplifyGrammar();

    // The managed class names handlers see values under.
    static const char* const BufferClassName;
    static const char* const GameObjectClassName;
};

namespace MarkupLua
{
// Installs the global table "MarkupText" with the seven transforms and SetHandlers.
void Register(lua_State* L);
} // namespace MarkupLua
} // namespace Game
