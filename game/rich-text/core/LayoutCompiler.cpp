/*
 * Walks a markup stream once and fills a list of lines with pooled draw chunks. Compile keeps the
 * running state and hands words to AddText and boxed content to Place; both start a fresh line
 * through NewLine when a chunk is refused. A line is finished only when its successor is made or
 * the walk ends, so it is aligned with the values in force at that moment. A nested block runs
 * another compile over the same enumerator and returns at its closing tag. Draw chunks and the
 * link table hold plain pointers to scopes and links owned here, so these live until Clear.
 */
#include "game/rich-text/core/LayoutCompiler.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "game/rich-text/core/RichTextDocument.h"
#include "game/rich-text/core/RichTextSettings.h"
#include "platform/tressel/Exception.h"

namespace MarkupEngine
{
namespace
{
// The values only tie TagTable to the switch in Compile. A new tag needs an entry in both: a name
// missing from the table is logged and passed over, and a role missing from the switch does
// nothing.
enum TagRole : int32_t
{
    kRoleBlock = 0,
    kRoleEffect,
    kRoleUnderline,
    kRoleStrike,
    kRoleFixedFace,
    kRoleBold,
    kRoleItalic,
    kRoleLink,
    kRoleFont,
    kRoleLineBreak,
    kRoleImage,
    kRoleWidget,
    kRoleParagraph,
    kRoleStyle,
};

// ParseDecimal applies this limit to both signs.
constexpr int32_t kLargestDecimal = 1000000;
// The width a block takes when its width attribute is missing: the rest of the line.
constexpr const char16_t* kDefaultBlockWidth = u"0";
// Also the kind an effect tag gets when it names none.
constexpr const char16_t* kEffectOutlineName = u"outline";
constexpr const char16_t* kEffectShadowName = u"shadow";

// Built on the first call and kept. The keys are views, so the names they point at must last as
// long as the table. Two names may share a role, as the two strike tags do.
const std::unordered_map<std::u16string_view, int32_t>& TagTable()
{
    static const std::unordered_map<std::u16string_view, int32_t> table = {
        {kTagBlock, kRoleBlock},         {kTagEffect, kRoleEffect},     {kTagUnderline, kRoleUnderline},
        {kTagStrike, kRoleStrike},       {kTagStrikeLong, kRoleStrike}, {kTagFixedFace, kRoleFixedFace},
        {kTagBold, kRoleBold},           {kTagItalic, kRoleItalic},     {kTagLink, kRoleLink},
        {kTagFont, kRoleFont},           {kTagLineBreak, kRoleLineBreak}, {kTagImage, kRoleImage},
        {kTagWidget, kRoleWidget},       {kTagParagraph, kRoleParagraph}, {kTagStyle, kRoleStyle},
    };
    return table;
}

// The keys are lower case because ReadAlignment lowers the attribute's value before looking it up.
const std::unordered_map<std::u16string_view, int32_t>& HorizontalTable()
{
    static const std::unordered_map<std::u16string_view, int32_t> table = {
        {u"center", kAlignCenter}, {u"justify", kAlignJustify}, {u"right", kAlignRight}, {u"left", kAlignLeft}};
    return table;
}

const std::unordered_map<std::u16string_view, int32_t>& VerticalTable()
{
    static const std::unordered_map<std::u16string_view, int32_t> table = {
        {u"middle", kAlignMiddle}, {u"top", kAlignTop}, {u"bottom", kAlignBottom}};
    return table;
}

std::u16string LowerInvariant(std::u16string_view text)
{
    std::u16string lower(text);
    for (char16_t& unit : lower)
        unit = ToLowerInvariant(unit);
    return lower;
}

// An absent attribute gives an empty optional, which stays distinct from an attribute present with
// empty text.
OptionalText Attribute(const MarkupTag& tag, const char16_t* name)
{
    const std::u16string* value = tag.GetAttribute(name);
    return value ? OptionalText(*value) : std::nullopt;
}

// "true" or "false" in any case, blanks around them allowed.
bool ParseBoolean(const std::u16string* text, bool fallback)
{
    if (text == nullptr)
        return fallback;
    // Narrows the range from both ends. Text made only of blanks ends with first equal to last,
    // gives an empty word and so returns the fallback, as does a word like "yes".
    size_t first = 0;
    size_t last = text->size();
    while (first < last && IsMarkupSpace((*text)[first]))
        ++first;
    while (last > first && IsMarkupSpace((*text)[last - 1]))
        --last;
    const std::u16string word = LowerInvariant(std::u16string_view(*text).substr(first, last - first));
    if (word == u"true")
        return true;
    if (word == u"false")
        return false;
    return fallback;
}

// The fallback covers an absent attribute as well as one that does not parse, such as "12px";
// callers that must tell the two apart use ParseDecimal directly.
int32_t DecimalOr(const std::u16string* text, int32_t fallback)
{
    int32_t value = 0;
    return ParseDecimal(text, value) ? value : fallback;
}
} // namespace

// On failure value is left untouched. " +12 " gives 12, "12px" fails because parsing stops before
// the end, "5000000" is held at 1000000, and "3000000000" fails because it lies outside the 32-bit
// range.
bool ParseDecimal(const std::u16string* text, int32_t& value)
{
    if (text == nullptr)
        return false;
    std::string ascii;
    for (char16_t unit : *text)
    {
        // The text is narrowed to char for from_chars, so a unit outside ASCII has to be refused
        // first; cutting it down could turn it into a digit.
        if (unit > 127)
            return false;
        ascii.push_back(static_cast<char>(unit));
    }
    size_t first = ascii.find_first_not_of(" \t\r\n");
    size_t last = ascii.find_last_not_of(" \t\r\n");
    if (first == std::string::npos)
        return false;
    ascii = ascii.substr(first, last - first + 1);
    // std::from_chars takes a minus sign but no plus sign, so the plus is removed here. A lone "+"
    // leaves empty text, which from_chars reports as an error.
    if (!ascii.empty() && ascii[0] == '+')
        ascii.erase(0, 1);
    // Parsed in 64 bits so the range test can see values that do not fit the 32-bit result.
    int64_t parsed = 0;
    const char* end = ascii.data() + ascii.size();
    auto [stop, error] = std::from_chars(ascii.data(), end, parsed);
    if (error != std::errc() || stop != end || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int32_t>(std::clamp<int64_t>(parsed, -kLargestDecimal, kLargestDecimal));
    return true;
}

// The scope has its own strings and does not need the tag afterwards, but it points at its parent,
// which must outlive it. Without a tag it has no identifier and no attributes.
StyleScope::StyleScope(const StyleScope* parentScope, const MarkupTag* tag) : parent(parentScope)
{
    if (tag == nullptr)
        return;
    identifier = Attribute(*tag, kAttrIdentifier);
    attributes = tag->Attributes();
}

// The first matching entry wins. The returned pointer leads into this scope's own list and is
// valid only as long as the scope is.
const std::u16string* StyleScope::GetAttribute(std::u16string_view name) const
{
    for (const auto& [key, value] : attributes)
        if (SameAttributeName(key, name))
            return &value;
    return nullptr;
}

// The comparison is exact, and scopes without an identifier are stepped over. With scopes a > b >
// c, a search for "a" from c visits c, b and a; an unknown name ends in null.
const StyleScope* StyleScope::Find(std::u16string_view name) const
{
    for (const StyleScope* scope = this; scope != nullptr; scope = scope->parent)
        if (scope->identifier && *scope->identifier == name)
            return scope;
    return nullptr;
}

// The running style of Compile as one text chunk sees it. Identifier and font are references to
// Compile's local variables, so a value of this type must not be kept beyond the AddText call it
// was built for.
struct LayoutCompiler::TextStyle
{
    const StyleScope* scope;
    const OptionalText& identifier;
    const std::shared_ptr<RichFont>& font;
    RichColor color;
    int32_t decorations;
    int32_t effectKind;
    int32_t effectDistance;
    RichColor effectColor;
};

// Clearing m_Links therefore also lets go of the managed lists that were held for the links.
LinkInfo::~LinkInfo() { tressel::FreeGCHandle(m_Objects); }

// Const because the handle is mutable: callers see links through const pointers. The new handle is
// stored before the old one is freed, so the member does not name a freed handle in between.
void LinkInfo::SetObjects(tressel::Object* list) const
{
    const tressel::GCHandle previous = m_Objects;
    m_Objects = tressel::NewGCHandle(list);
    tressel::FreeGCHandle(previous);
}

// With dispose set the lines are disposed; without it they are only forgotten. The order follows
// the pointers: lines go first, since their text chunks point at scopes, and the link table goes
// before the links its values point at.
void LayoutCompiler::Clear(bool dispose)
{
    if (dispose)
        for (LayoutLine* line : m_Lines)
            line->Dispose();
    m_LinkTable.clear();
    m_Lines.clear();
    m_FontStack.clear();
    m_ColorStack.clear();
    m_HorizontalStack.clear();
    m_VerticalStack.clear();
    m_Links.clear();
    m_Scopes.clear();
    // Numbers start again at 0 for each compile.
    m_NextLinkNumber = 0;
}

// Finishes the previous line and appends the one below it. A null previous means the first line,
// at y 0; after a line at y 40 with height 20 the new one starts at 60. Finish comes before the
// height is read, so any change it makes to the height counts. The sum is taken in 64 bits so it
// cannot overflow before it is capped.
LayoutLine* LayoutCompiler::NewLine(LayoutLine* previous, int32_t width, int32_t horizontal, int32_t vertical)
{
    LayoutLine::Finish(previous, horizontal, vertical);
    LayoutLine* line = LayoutLinePool::Take();
    // Lines stop moving down far before the integer range ends.
    line->y = previous ? static_cast<int32_t>(std::min<int64_t>(int64_t(previous->y) + previous->height, 1 << 30)) : 0;
    line->maximumWidth = width;
    m_Lines.push_back(line);
    return line;
}

// Null means the chunk lies outside any link, since Record stores no entry for a null link.
const LinkInfo* LayoutCompiler::LinkOf(const DrawChunk* chunk) const
{
    auto found = m_LinkTable.find(chunk);
    return found == m_LinkTable.end() ? nullptr : found->second;
}

// Call this only for a chunk that stays on its line. Chunks are pooled, so the address of a
// disposed one can come back for other content, and emplace keeps an entry that already exists.
void LayoutCompiler::Record(DrawChunk* chunk, const LinkInfo* link)
{
    if (link != nullptr)
        m_LinkTable.emplace(chunk, link);
}

// Both values go in and out: an absent attribute leaves the caller's current alignment alone,
// while an unknown word replaces it with left or bottom and logs a warning.
void LayoutCompiler::ReadAlignment(const MarkupTag& tag, int32_t& horizontal, int32_t& vertical)
{
    if (const std::u16string* value = tag.GetAttribute(kAttrAlign))
    {
        auto found = HorizontalTable().find(LowerInvariant(*value));
        if (found != HorizontalTable().end())
            horizontal = found->second;
        else
        {
            RichTextSettings::Log(kLogWarning, "unknown horizontal alignment: {0}", {RichUtf8(*value)});
            horizontal = kAlignLeft;
        }
    }
    if (const std::u16string* value = tag.GetAttribute(kAttrVerticalAlign))
    {
        auto found = VerticalTable().find(LowerInvariant(*value));
        if (found != VerticalTable().end())
            vertical = found->second;
        else
        {
            RichTextSettings::Log(kLogWarning, "unknown vertical alignment: {0}", {RichUtf8(*value)});
            vertical = kAlignBottom;
        }
    }
}

// Puts a chunk that cannot be broken on the current line or, if refused there, on a new one. The
// chunk's size must be set beforehand. In a text 300 wide with 100 left, an image of 120 moves to
// the next line; one of 400 is refused twice, logged and disposed. As line is a reference, the
// caller goes on from the new line in either case.
void LayoutCompiler::Place(DrawChunk* chunk, const char* kind, LayoutLine*& line, const LinkInfo* link,
                           int32_t width, int32_t horizontal, int32_t vertical)
{
    if (line == nullptr)
        line = NewLine(nullptr, width, horizontal, vertical);
    if (!line->AddChunk(chunk, false, true))
    {
        // Marks the line as ended for lack of room; lines ended by a break or paragraph tag do not
        // get this mark from Compile.
        line->wrapped = true;
        line = NewLine(line, width, horizontal, vertical);
        if (!line->AddChunk(chunk, false, true))
        {
            RichTextSettings::Log(kLogError, "{0} wider than the text, left out: {1} > {2}",
                                  {kind, std::to_string(chunk->width), std::to_string(width)});
            // A refused chunk belongs to no line, so it has to go back from here; it was not
            // recorded under the link either.
            chunk->Dispose();
            return;
        }
    }
    Record(chunk, link);
}

// Only text with an effect takes the larger chunk type with the effect's fields; both come back as
// the base type, so AddText treats them alike.
TextDrawChunk* LayoutCompiler::MakeText(std::u16string_view text, const TextStyle& style, bool decorationStart,
                                        bool spaceBefore)
{
    if (style.effectKind == kEffectNone)
        return TextDrawChunk::Create(style.scope, style.identifier, text, style.font, style.color, style.decorations,
                                     decorationStart, spaceBefore);
    return EffectTextDrawChunk::Create(style.scope, style.identifier, text, style.font, style.color,
                                       style.decorations, decorationStart, spaceBefore, style.effectKind,
                                       style.effectColor, style.effectDistance);
}

// Adds one word, broken over as many lines as it needs. The whole word is tried first; if refused,
// ever longer prefixes are tried until one fails. If "abcd" of "abcdef" fits and "abcde" does not,
// "abcd" stays and "ef" starts the next line. The word is a view into the markup chunk's text,
// which must stay alive during the call. On return lastText is the chunk the next word is compared
// with.
void LayoutCompiler::AddText(LayoutLine*& line, TextDrawChunk*& lastText, const LinkInfo* link,
                             std::u16string_view word, const TextStyle& style, bool addSpace, int32_t width,
                             int32_t horizontal, int32_t vertical)
{
    // The rest of a word that was broken goes on the next line, until nothing is left.
    for (;;)
    {
        // Compared before lastText is replaced below. With no earlier chunk, or after a break that
        // cleared lastText, this is false.
        const bool decorationStart = lastText != nullptr && lastText->decorations != style.decorations;
        lastText = MakeText(word, style, decorationStart, addSpace);
        if (line->AddChunk(lastText, addSpace, true))
        {
            Record(lastText, link);
            return;
        }
        size_t split = word.size();
        bool fitted = false;
        for (size_t i = 0; i < word.size(); ++i)
        {
            // Drops the previous attempt: in the first round the refused whole word, later the
            // shorter prefix. Only a prefix that was accepted is on the line, so RemoveLast
            // depends on fitted; without that test it would take off the chunk before this word.
            lastText->Dispose();
            if (fitted)
                line->RemoveLast();
            TextDrawChunk* prefix = MakeText(word.substr(0, i + 1), style, decorationStart, addSpace);
            lastText = prefix;
            if (line->AddChunk(prefix, addSpace, true))
            {
                fitted = true;
                continue;
            }
            // With "abcd," where only the comma is too much, the whole word stays on this line and
            // nothing is left over. The test needs fitted, so punctuation that opens the word does
            // not overhang here.
            if (breakAtPunctuation && fitted && IsPunctuationUnit(word[i]))
            {
                // The punctuation stays with its word and overhangs the line.
                line->AddChunk(prefix, addSpace, false);
                Record(prefix, link);
                split = i + 1;
                break;
            }
            prefix->Dispose();
            // The chunk is gone, so the pointer is cleared before the next round reads its
            // decorations.
            lastText = nullptr;
            if (i == 0)
            {
                // Nothing of the word fits behind what the line already holds, so the whole word
                // moves on. The next line is empty, where at least one character is placed, so the
                // outer loop comes to an end.
                split = 0;
                if (line->Chunks().empty())
                {
                    // Not even one character fits an empty line: it goes there alone,
                    // overhanging, so the layout always moves on.
                    lastText = MakeText(word.substr(0, 1), style, decorationStart, addSpace);
                    line->AddChunk(lastText, addSpace, false);
                    Record(lastText, link);
                    split = 1;
                }
                break;
            }
            // The prefix that fitted was disposed at the start of this round, so it is built
            // again, one character shorter than the one just refused.
            lastText = MakeText(word.substr(0, i), style, decorationStart, addSpace);
            line->AddChunk(lastText, addSpace, true);
            Record(lastText, link);
            split = i;
            break;
        }
        // Covers the loop running out with its last prefix accepted, which no branch above has
        // recorded. After overhanging punctuation at the end of a word this repeats an entry, and
        // emplace leaves the first in place.
        if (split == word.size() && fitted && lastText != nullptr && line->LastChunk() == lastText)
            Record(lastText, link);
        word = word.substr(split);
        if (word.empty())
            return;
        line->wrapped = true;
        line = NewLine(line, width, horizontal, vertical);
    }
}

// Returns at the end of the chunks or, for a nested block, at its closing tag; the enumerator then
// stands just behind that tag for the enclosing compile. Closing tags are not matched by name with
// their opening ones: each simply undoes or resets its own kind of state.
void LayoutCompiler::Compile(MarkupChunkEnumerator& chunks, int32_t width, const OptionalText& blockIdentifier,
                             std::shared_ptr<RichFont> startFont, RichColor startColor, int32_t horizontal,
                             int32_t vertical, bool markup, int32_t depth)
{
    // Disposes the result of an earlier compile, so chunks, links and scopes taken from it must
    // not be used after this.
    Clear(true);
    RichDevice* device = RichTextSettings::get_device();
    if (device == nullptr)
        tressel::RaiseNullReferenceEmpty();
    const std::shared_ptr<RichFont> defaultFont =
        device->GetFont(RichTextSettings::defaultFace, RichTextSettings::defaultSize, false, false, 0, 0, markup);
    std::shared_ptr<RichFont> font = startFont ? std::move(startFont) : defaultFont;
    // A start colour of all zeros stands for "none given".
    RichColor color = startColor == RichColor(0, 0, 0, 0) ? RichTextSettings::defaultTextColor : startColor;
    int32_t decorations = 0;
    int32_t effectKind = kEffectNone;
    int32_t effectDistance = 1;
    RichColor effectColor = RichTextSettings::defaultTextColor;
    const LinkInfo* link = nullptr;
    OptionalText identifier = blockIdentifier;
    LayoutLine* line = nullptr;
    TextDrawChunk* lastText = nullptr;
    // The null at the bottom means no style scope and keeps back() valid for text outside any
    // scope.
    std::vector<const StyleScope*> styles{nullptr};
    bool previousWasText = false;
    // Block tags left out for being too deep; their closing tags are passed over.
    int32_t skippedBlocks = 0;

    // One stack serves the fixed-face, bold, italic and font tags, and a closing tag takes the
    // latest entry whichever of them pushed it. A closing tag with nothing pushed falls back to
    // the default font.
    auto popFont = [&]
    {
        if (m_FontStack.empty())
            font = defaultFont;
        else
        {
            font = m_FontStack.back();
            m_FontStack.pop_back();
        }
    };

    while (MarkupChunk* chunk = chunks.MoveNext())
    {
        if (auto* text = dynamic_cast<MarkupText*>(chunk))
        {
            if (line == nullptr)
                line = NewLine(nullptr, width, horizontal, vertical);
            // Built anew for each word, so the changes made by the tags before it are picked up.
            const TextStyle style{styles.back(), identifier,    font,          color,
                                  decorations,  effectKind,    effectDistance, effectColor};
            // Two text chunks in a row are words with a blank between them, hence previousWasText
            // as addSpace; a tag in between, even an unknown one, resets it.
            AddText(line, lastText, link, text->text, style, previousWasText, width, horizontal, vertical);
            previousWasText = true;
            continue;
        }
        previousWasText = false;
        // The cast is unchecked: whatever is not MarkupText must be a MarkupTag. A further kind of
        // chunk would need its own test before this line.
        auto* tag = static_cast<MarkupTag*>(chunk);
        auto role = TagTable().find(tag->name);
        if (role == TagTable().end())
        {
            RichTextSettings::Log(kLogError, "tag without a layout role: {0}", {tag->ToString()});
            continue;
        }
        // A self-closing tag is tested first: for most roles it does nothing, for images,
        // widgets, paragraphs and style scopes it acts as an opening tag.
        switch (role->second)
        {
        case kRoleBlock:
            if (tag->selfClosing)
                break;
            if (tag->closing)
            {
                // Skipped blocks are counted off first, so their closing tags do not end this
                // compile.
                if (skippedBlocks > 0)
                    --skippedBlocks;
                else if (depth > 0)
                {
                    LayoutLine::Finish(line, horizontal, vertical);
                    return;
                }
                // A closing block tag outside any block is passed over: ending the compile there
                // would lose all the document's text after a stray tag.
                break;
            }
            // A compile at depth 31 may still open a block, which runs at depth 32; one at depth
            // 32 may not. This also bounds the recursion.
            if (depth + 1 > kMaximumBlockDepth)
            {
                RichTextSettings::Log(kLogWarning, "blocks nested too deep: the inner block is laid out in its parent");
                ++skippedBlocks;
                break;
            }
            {
                identifier = Attribute(*tag, kAttrIdentifier);
                ReadAlignment(*tag, horizontal, vertical);
                BlockDrawChunk* block = BlockDrawChunkPool::Take();
                block->font = font;
                const std::u16string* widthText = tag->GetAttribute(kAttrWidth);
                const std::u16string fallbackWidth = kDefaultBlockWidth;
                int32_t blockWidth = DecimalOr(widthText ? widthText : &fallbackWidth, 0);
                // Zero, whether missing, written or unreadable, means the rest of the line less
                // one blank: with 180 left and a blank of 5 the block gets 175. Without a line yet
                // it gets the full width.
                if (blockWidth == 0)
                    blockWidth = line ? line->RemainingWidth() - font->whiteSize() : width;
                if (blockWidth < 1)
                {
                    RichTextSettings::Log(kLogWarning, "block without room left out");
                    block->Dispose();
                    // Its content joins this text and its closing tag is skipped: taken as this
                    // compile's end, it would lose the rest of the enclosing text.
                    ++skippedBlocks;
                    break;
                }
                // An explicit width is cut to the text's own: 500 inside 300 becomes 300, since
                // Place would otherwise leave the block out.
                blockWidth = std::min(blockWidth, width);
                block->document->markup = markup;
                block->document->breakAtPunctuation = breakAtPunctuation;
                // Uses up the chunks through the block's closing tag, so this loop goes on behind
                // it. Place comes last because it needs the block's final size.
                block->Compile(chunks, blockWidth, identifier, font, color, horizontal, vertical, depth + 1);
                block->Prepare();
                Place(block, "block", line, link, width, horizontal, vertical);
            }
            break;
        case kRoleEffect:
            if (tag->selfClosing)
                break;
            if (tag->closing)
            {
                effectKind = kEffectNone;
                break;
            }
            {
                const std::u16string* kind = tag->GetAttribute(kAttrKind);
                const std::u16string_view kindName = kind ? std::u16string_view(*kind) : kEffectOutlineName;
                // Each known kind sets its own colour and distance first, and the attributes below
                // then replace them. Kind shadow with distance 3 gives black at alpha 80, 3 away.
                if (kindName == kEffectOutlineName)
                {
                    effectKind = kEffectOutline;
                    effectColor = RichColor(255, 255, 255, 80);
                    effectDistance = 1;
                }
                else if (kindName == kEffectShadowName)
                {
                    effectKind = kEffectShadow;
                    effectColor = RichColor(0, 0, 0, 80);
                    effectDistance = 1;
                }
                if (const std::u16string* distance = tag->GetAttribute(kAttrDistance))
                {
                    if (!ParseDecimal(distance, effectDistance))
                    {
                        effectDistance = 0;
                        RichTextSettings::Log(kLogError, "effect distance is not a number: {0}", {RichUtf8(*distance)});
                    }
                }
                if (const std::u16string* colour = tag->GetAttribute(kAttrColor))
                    effectColor = RichColor::Parse(*colour);
            }
            break;
        case kRoleUnderline:
        case kRoleStrike:
        {
            if (tag->selfClosing)
                break;
            // Decorations are bits, not counters: with both set the value is 3, and closing the
            // underline leaves 2. Of two nested underline tags the first closing one ends the
            // underline.
            const int32_t bit = role->second == kRoleUnderline ? kDecorationUnderline : kDecorationStrike;
            decorations = tag->closing ? (decorations & ~bit) : (decorations | bit);
            break;
        }
        case kRoleFixedFace:
        case kRoleBold:
        case kRoleItalic:
            if (tag->selfClosing)
                break;
            if (tag->closing)
            {
                popFont();
                break;
            }
            // The current font is saved before it is replaced, and the new one is derived from it,
            // so bold inside italic is both.
            m_FontStack.push_back(font);
            if (role->second == kRoleFixedFace)
                font = device->GetFont(kFixedFace, font->size, font->bold, font->italic, font->horizontalSpacing,
                                       font->verticalSpacing, markup);
            else if (role->second == kRoleBold)
                font = device->GetFont(font->face, font->size, true, font->italic, font->horizontalSpacing,
                                       font->verticalSpacing, false);
            else
                font = device->GetFont(font->face, font->size, font->bold, true, font->horizontalSpacing,
                                       font->verticalSpacing, markup);
            break;
        case kRoleLink:
            if (tag->selfClosing)
                break;
            if (tag->closing)
            {
                identifier.reset();
                link = nullptr;
                break;
            }
            identifier = Attribute(*tag, kAttrIdentifier);
            // Links are held by unique_ptr so that the plain pointers in the link table stay valid
            // when the vector grows. A closing tag sets the link to null and does not return to an
            // outer one.
            m_Links.push_back(std::make_unique<LinkInfo>());
            m_Links.back()->target = Attribute(*tag, kAttrTarget);
            m_Links.back()->number = m_NextLinkNumber++;
            link = m_Links.back().get();
            break;
        case kRoleFont:
            if (tag->selfClosing)
                break;
            if (tag->closing)
            {
                popFont();
                if (m_ColorStack.empty())
                    color = RichTextSettings::defaultTextColor;
                else
                {
                    color = m_ColorStack.back();
                    m_ColorStack.pop_back();
                }
                break;
            }
            {
                // Font and colour are pushed together, as the closing tag pops both. Face and size
                // are taken over from the current font when missing, but missing spacings become
                // 0.
                m_FontStack.push_back(font);
                m_ColorStack.push_back(color);
                const std::u16string* faceText = tag->GetAttribute(kAttrFace);
                const std::u16string face = faceText ? *faceText : font->face;
                const int32_t size = DecimalOr(tag->GetAttribute(kAttrSize), font->size);
                const int32_t horizontalSpacing = DecimalOr(tag->GetAttribute(kAttrHorizontalSpacing), 0);
                const int32_t verticalSpacing = DecimalOr(tag->GetAttribute(kAttrVerticalSpacing), 0);
                font = device->GetFont(face, size, font->bold, font->italic, horizontalSpacing, verticalSpacing, markup);
                const std::u16string* colour = tag->GetAttribute(kAttrColor);
                color = RichColor::Parse(colour ? std::u16string_view(*colour) : std::u16string_view(), color);
            }
            break;
        case kRoleLineBreak:
            line = NewLine(line, width, horizontal, vertical);
            // An empty line has no chunk to take a height from, so it is given one row of the
            // current font; otherwise several breaks in a row would fall on the same y.
            line->height = font->lineSpacing();
            break;
        case kRoleImage:
            if (tag->closing && !tag->selfClosing)
                break;
            {
                const OptionalText source = Attribute(*tag, kAttrSource);
                // -1 marks a size that was not given and is filled from the image below. For an
                // image of 64 by 32 with width 100, native "false" gives 100 by 32, and the
                // default gives 64 by 32.
                int32_t imageWidth = DecimalOr(tag->GetAttribute(kAttrWidth), -1);
                int32_t imageHeight = DecimalOr(tag->GetAttribute(kAttrHeight), -1);
                const int32_t frameRate = DecimalOr(tag->GetAttribute(kAttrFrameRate), -1);
                const bool nativeSize = ParseBoolean(tag->GetAttribute(kAttrNativeSize), true);
                std::shared_ptr<RichImage> image =
                    device->GetImage(source, frameRate, nativeSize, imageWidth, imageHeight);
                if (!image)
                {
                    RichTextSettings::Log(kLogError, "no image for {0}", {source ? RichUtf8(*source) : "null"});
                    break;
                }
                if (imageWidth < 0)
                    imageWidth = image->width();
                if (imageHeight < 0)
                    imageHeight = image->height();
                // Taken from the pool only once the image exists, so the early exit above has
                // nothing to give back.
                ImageDrawChunk* chunkOfImage = ImageDrawChunkPool::Take();
                chunkOfImage->image = image;
                chunkOfImage->width = nativeSize ? image->width() : imageWidth;
                chunkOfImage->height = nativeSize ? image->height() : imageHeight;
                chunkOfImage->font = font;
                chunkOfImage->identifier = Attribute(*tag, kAttrIdentifier);
                Place(chunkOfImage, "image", line, link, width, horizontal, vertical);
            }
            break;
        case kRoleWidget:
            if (tag->closing && !tag->selfClosing)
                break;
            {
                auto object = std::make_shared<RichEmbeddedObject>(
                    Attribute(*tag, kAttrWidgetTarget), ParseBoolean(tag->GetAttribute(kAttrClickable), false),
                    Attribute(*tag, kAttrComponent), Attribute(*tag, kAttrArgument));
                EmbeddedObjectDrawChunk* widget = EmbeddedObjectDrawChunkPool::Take();
                widget->object = std::move(object);
                // Without a size the widget takes one pixel each way.
                widget->width = DecimalOr(tag->GetAttribute(kAttrWidth), 1);
                widget->height = DecimalOr(tag->GetAttribute(kAttrHeight), 1);
                widget->font = font;
                widget->identifier = Attribute(*tag, kAttrIdentifier);
                Place(widget, "widget", line, link, width, horizontal, vertical);
            }
            break;
        case kRoleParagraph:
            if (tag->closing && !tag->selfClosing)
            {
                identifier.reset();
                break;
            }
            identifier = Attribute(*tag, kAttrIdentifier);
            // The new line is made before the alignment is read, so the line it finishes keeps the
            // old alignment and the paragraph's own applies from here on.
            line = NewLine(line, width, horizontal, vertical);
            ReadAlignment(*tag, horizontal, vertical);
            break;
        case kRoleStyle:
            if (tag->closing && !tag->selfClosing)
            {
                // The outermost entry (no scope) stays.
                if (styles.size() > 1)
                    styles.pop_back();
                identifier.reset();
                break;
            }
            // The scope is owned by m_Scopes and stays after its closing tag, because text chunks
            // keep pointing at it; styles only tracks which scopes are open.
            m_Scopes.push_back(std::make_unique<StyleScope>(styles.back(), tag));
            styles.push_back(m_Scopes.back().get());
            identifier = Attribute(*tag, kAttrIdentifier);
            ReadAlignment(*tag, horizontal, vertical);
            break;
        default:
            break;
        }
    }
    // The last line has no successor whose NewLine call would finish it. The line is null here if
    // nothing was laid out.
    LayoutLine::Finish(line, horizontal, vertical);
}
} // namespace MarkupEngine
