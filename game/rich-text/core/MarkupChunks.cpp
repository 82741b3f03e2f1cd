/*
 * Splits markup into tags and words by moving one Reader cursor over it. MarkupChunkList::Read
 * looks at the next non-blank unit and hands the cursor to a pooled MarkupTag or MarkupText. An
 * accepted chunk joins the list, which later disposes it; a refused one goes straight back to its
 * pool. Tags are read with whitespace skipping on and words with it off, so each Read sets the
 * mode it needs.
 */
#include "game/rich-text/core/MarkupChunks.h"

#include <algorithm>

#include "game/rich-text/core/RichTextSettings.h"

namespace MarkupEngine
{
// The initializers must match kTagNameCount: a missing one would leave a null pointer that
// IsKnownTag compares as a string.
const char16_t* const kTagNames[kTagNameCount] = {kTagBlock,  kTagEffect,    kTagUnderline, kTagStrike, kTagStrikeLong,
                                                  kTagFixedFace, kTagBold,   kTagItalic,    kTagLink,   kTagFont,
                                                  kTagLineBreak, kTagImage,  kTagWidget,    kTagParagraph, kTagStyle};

namespace
{
constexpr std::u16string_view kNameTerminators = u" />";
constexpr std::u16string_view kAttributeNameTerminators = u" =";
// A slash ends an unquoted value too, so a value that contains one has to be quoted.
constexpr std::u16string_view kValueTerminators = u" />";
// Always self-closing; the last two are not in the vocabulary and are refused anyway.
constexpr const char16_t* kVoidTags[] = {kTagLineBreak, kTagImage, u"hr", u"input"};

struct Entity
{
    std::u16string_view text;
    std::u16string_view replacement;
};
// The ampersand goes last, so "&amp;lt;" reads as "&lt;".
constexpr Entity kEntities[] = {
    {u"&lt;", u"<"}, {u"&gt;", u">"}, {u"&quot;", u"\""}, {u"&apos;", u"'"}, {u"&amp;", u"&"},
};

// Tag names compare exactly, unlike attribute names, so "BR" is unknown.
bool IsKnownTag(std::u16string_view name)
{
    return std::any_of(std::begin(kTagNames), std::end(kTagNames), [&](const char16_t* n) { return name == n; });
}

bool IsVoidTag(std::u16string_view name)
{
    return std::any_of(std::begin(kVoidTags), std::end(kVoidTags), [&](const char16_t* n) { return name == n; });
}

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    size_t at = text.find(from);
    while (at != std::u16string::npos)
    {
        text.replace(at, from.size(), to);
        // The search goes on behind the inserted text, so one pass decodes one level: "&amp;amp;"
        // becomes "&amp;", not "&".
        at = text.find(from, at + to.size());
    }
}
} // namespace

bool SameAttributeName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToLowerInvariant(a[i]) != ToLowerInvariant(b[i]))
            return false;
    return true;
}

const std::u16string* MarkupTag::GetAttribute(std::u16string_view attributeName) const
{
    for (const auto& [key, value] : m_Attributes)
        if (SameAttributeName(key, attributeName))
            return &value;
    return nullptr;
}

// A repeated attribute overwrites the value but keeps the first spelling and place: Size=1
// followed by SIZE=2 leaves one entry, Size with 2.
void MarkupTag::SetAttribute(const std::u16string& attributeName, std::u16string value)
{
    for (auto& [key, existing] : m_Attributes)
        if (SameAttributeName(key, attributeName))
        {
            existing = std::move(value);
            return;
        }
    m_Attributes.emplace_back(attributeName, std::move(value));
}

// False has two outcomes the list must tell apart: an unfinished tag leaves the cursor on its '<',
// while an unknown tag is consumed and so disappears from the result.
bool MarkupTag::Read(Core::Reader& reader)
{
    reader.skipWhitespace = true;
    reader.SkipSpaces();
    const int32_t start = reader.Position();
    if (!reader.IsOn(u'<', false))
        return false;
    reader.Advance(1);
    // The object is recycled and OnRelease clears only the attributes, so the flag of the previous
    // tag could still be set.
    closing = false;
    if (reader.IsOn(u'/', false))
    {
        closing = true;
        reader.Advance(1);
    }
    name = reader.ReadUntilAny(kNameTerminators, false);
    while (reader.IsOnLetter())
    {
        std::u16string attributeName = reader.ReadUntilAny(kAttributeNameTerminators, false);
        reader.ReadUntil(u'=', false);
        reader.Advance(1);
        std::u16string value =
            reader.IsOnQuote() ? reader.ReadQuoted() : reader.ReadUntilAny(kValueTerminators, false);
        SetAttribute(attributeName, std::move(value));
        // ReadQuoted stops right behind the closing quote without skipping, and a blank left there
        // would end the attribute loop.
        reader.SkipSpaces();
    }
    // This has to be tested before the search for '>', which moves past the slash.
    selfClosing = IsVoidTag(name) || reader.IsOn(u'/', false);
    reader.ReadUntil(u'>', false);
    if (!reader.IsOn(u'>', false))
    {
        // The text ended inside the tag: go back to the '<' so that it and the rest read as
        // text ("I <3 this" keeps its tail).
        reader.skipWhitespace = false;
        reader.Rewind(start);
        return false;
    }
    // Skipping is still on, so this also consumes the whitespace behind the tag.
    reader.Advance(1);
    if (IsKnownTag(name))
        return true;
    RichTextSettings::Log(kLogWarning, "unknown markup tag: {0}", {RichUtf8(name)});
    return false;
}

std::string MarkupTag::ToString() const { return "<" + std::string(closing ? "/" : "") + RichUtf8(name) + ">"; }

bool MarkupText::Read(Core::Reader& reader)
{
    reader.skipWhitespace = false;
    // Only a '<' that did not start a finished tag is read as text.
    const bool lessThan = reader.IsOn(u'<', false);
    if (lessThan)
        reader.Advance(1);
    text = reader.ReadWordUntil(u'<');
    if (lessThan)
        text.insert(text.begin(), u'<');
    // A text that began with '<' is never empty here; only a cursor on whitespace or at the end
    // gives an empty word.
    if (text.empty())
        return false;
    // Entities are replaced after the word has been cut out, so a '<' made from "&lt;" cannot
    // start a tag.
    for (const Entity& entity : kEntities)
        ReplaceAll(text, entity.text, entity.replacement);
    return true;
}

std::string MarkupText::ToString() const { return "text: " + RichUtf8(text); }

// Without dispose the chunks are only forgotten and stay taken from their pools.
void MarkupChunkList::Clear(bool dispose)
{
    if (dispose)
        for (MarkupChunk* chunk : get_List())
            chunk->Dispose();
    get_List().clear();
}

void MarkupChunkList::OnRelease()
{
    Clear(true);
    WrappedList::OnRelease();
}

void MarkupChunkList::Read(Core::Reader& reader)
{
    Clear(true);
    while (!reader.AtEnd())
    {
        reader.SkipSpaces();
        if (reader.AtEnd())
            break;
        if (reader.IsOn(u'<', false))
        {
            MarkupTag* tag = MarkupTagPool::Take();
            // The cursor already stands on the '<', so an unfinished tag rewinds to exactly this
            // position.
            const int32_t before = reader.Position();
            if (!tag->Read(reader))
            {
                tag->Dispose();
                if (reader.Position() != before)
                    continue;
                // An unfinished tag went back to its '<', which now starts a word of text.
                MarkupText* text = MarkupTextPool::Take();
                // The result needs no check: the word holds at least the '<', which also
                // guarantees that the loop moves on. "I <3 this" gives "I", "<3" and "this".
                text->Read(reader);
                Add(text);
                continue;
            }
            Add(tag);
            continue;
        }
        MarkupText* text = MarkupTextPool::Take();
        if (!text->Read(reader))
        {
            text->Dispose();
            break;
        }
        Add(text);
    }
}
} // namespace MarkupEngine
