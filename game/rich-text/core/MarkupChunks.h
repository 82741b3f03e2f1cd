#pragma once
// The markup as a flat list of chunks: a tag for every accepted tag and a text for every word
// of running text (without its whitespace, entities replaced).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/rich-text/core/ObjectPool.h"
#include "game/rich-text/core/Reader.h"
#include "game/ui-toolkit/WrappedList.h"

namespace MarkupEngine
{
// The tag vocabulary.
inline constexpr const char16_t* kTagBlock = u"block";
inline constexpr const char16_t* kTagEffect = u"effect";
inline constexpr const char16_t* kTagUnderline = u"u";
inline constexpr const char16_t* kTagStrike = u"s";
inline constexpr const char16_t* kTagStrikeLong = u"strike";
inline constexpr const char16_t* kTagFixedFace = u"tt";
inline constexpr const char16_t* kTagBold = u"b";
inline constexpr const char16_t* kTagItalic = u"i";
inline constexpr const char16_t* kTagLink = u"a";
inline constexpr const char16_t* kTagFont = u"font";
inline constexpr const char16_t* kTagLineBreak = u"br";
inline constexpr const char16_t* kTagImage = u"img";
inline constexpr const char16_t* kTagWidget = u"widget";
inline constexpr const char16_t* kTagParagraph = u"p";
inline constexpr const char16_t* kTagStyle = u"span";
inline constexpr int kTagNameCount = 15;
extern const char16_t* const kTagNames[kTagNameCount];

class MarkupChunk : public PoolableObject
{
public:
    virtual std::string ToString() const = 0;
};

class MarkupTag final : public MarkupChunk
{
public:
    bool closing = false;
    bool selfClosing = false;
    std::u16string name;

    bool Read(Core::Reader& reader);
    // The value, or null when the tag has no such attribute (names compared ignoring case).
    const std::u16string* GetAttribute(std::u16string_view attributeName) const;
    const std::vector<std::pair<std::u16string, std::u16string>>& Attributes() const { return m_Attributes; }
    void SetAttribute(const std::u16string& attributeName, std::u16string value);

    void OnRelease() override { m_Attributes.clear(); }
    std::string ToString() const override;

private:
    std::vector<std::pair<std::u16string, std::u16string>> m_Attributes;
};

class MarkupText final : public MarkupChunk
{
public:
    std::u16string text;

    bool Read(Core::Reader& reader);
    std::string ToString() const override;
};

// Attribute names compare in invariant lower case.
bool SameAttributeName(std::u16string_view a, std::u16string_view b);

class MarkupChunkList final : public XUI::WrappedList<MarkupChunk*>
{
public:
    void Read(Core::Reader& reader);
    void Clear(bool dispose);
    // Returns every chunk to its pool and empties the list.
    void OnRelease() override;
};

// Walks a chunk list once; shared between a compile and the nested compiles of its blocks.
struct MarkupChunkEnumerator
{
    MarkupChunk* const* next = nullptr;
    MarkupChunk* const* end = nullptr;

    explicit MarkupChunkEnumerator(MarkupChunkList& list)
        : next(list.get_List().data()), end(list.get_List().data() + list.get_List().size())
    {
    }
    MarkupChunk* MoveNext() { return next == end ? nullptr : *next++; }
};

using MarkupTagPool = TypedPool<MarkupTag>;
using MarkupTextPool = TypedPool<MarkupText>;
using MarkupChunkListPool = TypedPool<MarkupChunkList>;
} // namespace MarkupEngine
