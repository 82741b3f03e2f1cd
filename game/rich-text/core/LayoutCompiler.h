#pragma once
// Turns the chunks of one document's markup into lines of draw chunks: walks them once,
// keeping font, colour, decorations, effect, link, identifier, style scope and alignment;
// breaks words at the character that fills the line and records which draw chunks belong to
// which link.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/rich-text/core/DrawChunks.h"
#include "game/rich-text/core/LayoutLine.h"
#include "game/rich-text/core/MarkupChunks.h"
#include "platform/tressel/GCHandle.h"

namespace MarkupEngine
{
class StyleScope
{
public:
    StyleScope(const StyleScope* parent, const MarkupTag* tag);

    const StyleScope* parent;
    OptionalText identifier;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;

    const std::u16string* GetAttribute(std::u16string_view name) const;
    // This scope or the nearest enclosing one with the identifier.
    const StyleScope* Find(std::u16string_view name) const;
};

class LinkInfo
{
public:
    LinkInfo() = default;
    ~LinkInfo();
    LinkInfo(const LinkInfo&) = delete;
    LinkInfo& operator=(const LinkInfo&) = delete;

    OptionalText target;
    int32_t number = 0;

    // The engine game objects the UI kit drew for this link (a managed list it makes on first
    // use, null before). Held through a GC handle: the record lives outside the collected heap,
    // where the collector would not see a plain pointer.
    tressel::Object* GetObjects() const { return tressel::GCHandleTarget(m_Objects); }
    void SetObjects(tressel::Object* list) const;

private:
    mutable tressel::GCHandle m_Objects = 0;
};

// Attribute names of the markup.
inline constexpr const char16_t* kAttrIdentifier = u"id";
inline constexpr const char16_t* kAttrTarget = u"href";
inline constexpr const char16_t* kAttrWidth = u"width";
inline constexpr const char16_t* kAttrHeight = u"height";
inline constexpr const char16_t* kAttrSource = u"src";
inline constexpr const char16_t* kAttrFrameRate = u"fps";
inline constexpr const char16_t* kAttrNativeSize = u"native";
inline constexpr const char16_t* kAttrWidgetTarget = u"target";
inline constexpr const char16_t* kAttrClickable = u"clickable";
inline constexpr const char16_t* kAttrComponent = u"component";
inline constexpr const char16_t* kAttrArgument = u"arg";
inline constexpr const char16_t* kAttrKind = u"kind";
inline constexpr const char16_t* kAttrDistance = u"distance";
inline constexpr const char16_t* kAttrColor = u"color";
inline constexpr const char16_t* kAttrFace = u"face";
inline constexpr const char16_t* kAttrSize = u"size";
inline constexpr const char16_t* kAttrHorizontalSpacing = u"hspace";
inline constexpr const char16_t* kAttrVerticalSpacing = u"vspace";
inline constexpr const char16_t* kAttrAlign = u"align";
inline constexpr const char16_t* kAttrVerticalAlign = u"valign";

// A decimal attribute; false when absent or not a whole number. Values beyond a million
// pixels are held at a million, so positions and sizes stay far from overflowing.
bool ParseDecimal(const std::u16string* text, int32_t& value);

class LayoutCompiler final : public PoolableObject
{
public:
    // Blocks nest at most this deep; deeper block tags are left out with a warning.
    static constexpr int32_t kMaximumBlockDepth = 32;

    bool breakAtPunctuation = false;

    // `depth` is 0 for a document's own compile and counts the enclosing blocks otherwise.
    void Compile(MarkupChunkEnumerator& chunks, int32_t width, const OptionalText& identifier,
                 std::shared_ptr<RichFont> font, RichColor color, int32_t horizontal, int32_t vertical, bool markup,
                 int32_t depth = 0);
    void Clear(bool dispose);
    LayoutLine* NewLine(LayoutLine* previous, int32_t width, int32_t horizontal, int32_t vertical);
    static void ReadAlignment(const MarkupTag& tag, int32_t& horizontal, int32_t& vertical);

    std::vector<LayoutLine*>& Lines() { return m_Lines; }
    const std::vector<LayoutLine*>& Lines() const { return m_Lines; }
    // The link of a draw chunk, or null.
    const LinkInfo* LinkOf(const DrawChunk* chunk) const;
    void ForgetLink(const DrawChunk* chunk) { m_LinkTable.erase(chunk); }
    const std::unordered_map<const DrawChunk*, const LinkInfo*>& LinkTable() const { return m_LinkTable; }
    int32_t NextLinkNumber() const { return m_NextLinkNumber; }

    void OnRelease() override { Clear(true); }

private:
    struct TextStyle;
    void AddText(LayoutLine*& line, TextDrawChunk*& lastText, const LinkInfo* link, std::u16string_view word,
                 const TextStyle& style, bool addSpace, int32_t width, int32_t horizontal, int32_t vertical);
    TextDrawChunk* MakeText(std::u16string_view text, const TextStyle& style, bool decorationStart,
                            bool spaceBefore);
    void Record(DrawChunk* chunk, const LinkInfo* link);
    void Place(DrawChunk* chunk, const char* kind, LayoutLine*& line, const LinkInfo* link, int32_t width,
               int32_t horizontal, int32_t vertical);

    std::vector<LayoutLine*> m_Lines;
    std::vector<std::shared_ptr<RichFont>> m_FontStack;
    std::vector<RichColor> m_ColorStack;
    std::vector<int32_t> m_HorizontalStack;
    std::vector<int32_t> m_VerticalStack;
    std::unordered_map<const DrawChunk*, const LinkInfo*> m_LinkTable;
    std::vector<std::unique_ptr<LinkInfo>> m_Links;
    std::vector<std::unique_ptr<StyleScope>> m_Scopes;
    int32_t m_NextLinkNumber = 0;
};

using LayoutCompilerPool = TypedPool<LayoutCompiler>;
} // namespace MarkupEngine
