/*
 * Turns rich text markup into format changes and colour text into packed colours.
 * ParseRichTextTags looks for '<', matches the name against one table, lets the scanner read the
 * value and appends a change with the tag's position and the number of units it covers. A quad's
 * attributes are looked up in the same table. The list survives only if each closing tag matches
 * the latest open one and none stays open; otherwise it is emptied and the tags are laid out as
 * ordinary text.
 */
#include "Runtime/TextLayout/RichText.h"

#include <climits>
#include <cstdio>

#include "Runtime/Maths/ColorRGBA32.h"

namespace
{
struct RichTagName
{
    // Must be in lower case: Spells folds the text's letters but not these, so a capital here
    // would never match.
    const char* name;
    // Format flag of the tag. 0 marks a name that has a meaning only as a quad attribute; met as a
    // tag it becomes a pop that matches no open tag, so an <x> in the text switches all its markup
    // off.
    int32_t kind;
};
// Tried in this order; the first that matches wins.
const RichTagName kRichTagNames[] = {
    {"b", kFormatBold},      {"i", kFormatItalic}, {"color", kFormatColor}, {"size", kFormatSize},
    {"material", kFormatMaterial}, {"quad", kFormatImage}, {"x", 0}, {"y", 0}, {"width", 0}, {"height", 0},
};
// Index of "quad" in the table above. It has to follow when entries are inserted or moved, as this
// is the one tag whose name may be ended by a space.
constexpr int kRichTagQuad = 5;

struct RichColorName
{
    // In lower case for the same reason as the tag names.
    const char* name;
    ColorRGBA32 color;
};
const RichColorName kRichColorNames[] = {
    {"red", {255, 0, 0, 255}},        {"cyan", {0, 255, 255, 255}},    {"blue", {0, 0, 255, 255}},
    {"darkblue", {0, 0, 160, 255}},   {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
    {"yellow", {255, 255, 0, 255}},   {"lime", {0, 255, 0, 255}},      {"fuchsia", {255, 0, 255, 255}},
    {"white", {255, 255, 255, 255}},  {"silver", {192, 192, 192, 255}}, {"grey", {128, 128, 128, 255}},
    {"black", {0, 0, 0, 255}},        {"orange", {255, 165, 0, 255}},  {"brown", {165, 42, 42, 255}},
    {"maroon", {128, 0, 0, 255}},     {"green", {0, 128, 0, 255}},     {"olive", {128, 128, 0, 255}},
    {"navy", {0, 0, 128, 255}},       {"teal", {0, 128, 128, 255}},    {"aqua", {0, 255, 255, 255}},
    {"magenta", {255, 0, 255, 255}},
};

// ASCII letters match either case; any other unit only itself.
inline uint32_t RichLower(uint32_t c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Positions are indexes into `text`, and reads are checked against `length`, so the text needs no
// terminating zero.
struct RichScanner
{
    const char16_t* text;
    uint32_t length;

    // Whether `name` is spelled at `at` (within the text); `end` gets the position after it.
    bool Spells(uint32_t at, const char* name, uint32_t& end) const
    {
        uint32_t p = at;
        for (const char* n = name; *n != 0; ++n, ++p)
        {
            // This is a prefix test: "b" is also spelled at the start of "blue", so callers look
            // at the unit at `end` before they accept the name. On a mismatch `end` keeps its old
            // value.
            if (p >= length || RichLower(text[p]) != static_cast<uint32_t>(*n))
                return false;
        }
        end = p;
        return true;
    }

    // The value after '=' at `pos`, up to '>' (or a space inside quad attributes) or the end;
    // `pos` ends on the unit that stopped it. Empty without '='.
    std::string ReadValue(uint32_t& pos, bool spaceEnds) const
    {
        std::string value;
        if (pos >= length || text[pos] != u'=')
            return value;
        ++pos;
        while (pos < length && text[pos] != u'>' && !(spaceEnds && text[pos] == u' '))
            value.push_back(static_cast<char>(text[pos++]));
        // Strips one pair of equal quotes. The size test leaves a value of just two quotes as it
        // is. Quotes don't protect a space inside a quad, as the loop above has already stopped
        // there.
        if (value.size() > 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
        {
            value.pop_back();
            value.erase(value.begin());
        }
        return value;
    }
};

// Decimal as atol reads it, saturating instead of overflowing.
long RichParseLong(const std::string& value)
{
    // Text without digits gives 0, and reading stops at the first character that is no digit, so "
    // 12px" gives 12.
    size_t p = 0;
    while (p < value.size() && (value[p] == ' ' || (value[p] >= '\t' && value[p] <= '\r')))
        ++p;
    bool negative = false;
    if (p < value.size() && (value[p] == '+' || value[p] == '-'))
        negative = value[p++] == '-';
    long result = 0;
    for (; p < value.size() && value[p] >= '0' && value[p] <= '9'; ++p)
    {
        const int digit = value[p] - '0';
        // Tested before the multiplication because signed overflow is undefined. With a 32-bit
        // long, 214748364 followed by an 8 saturates: (2147483647 - 8) / 10 is 214748363, which is
        // less.
        if (result > (LONG_MAX - digit) / 10)
            return negative ? LONG_MIN : LONG_MAX;
        result = result * 10 + digit;
    }
    return negative ? -result : result;
}

// A negative size would reach the font as a glyph size: it reads as 0 (the base size).
// Sizes above the cap would ask for glyphs larger than any font texture.
int32_t RichParseSize(const std::string& value)
{
    const long v = RichParseLong(value);
    if (v > kRichTextMaxSize)
        return kRichTextMaxSize;
    return v < 0 ? 0 : static_cast<int32_t>(v);
}

// A long may be wider than 32 bits, so the value is clamped before the cast. Whether such a
// material is allowed is decided later, in TextGenerator::Prepare.
int32_t RichParseMaterial(const std::string& value)
{
    const long v = RichParseLong(value);
    if (v > INT32_MAX)
        return INT32_MAX;
    return v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Reads name=value pairs up to '>' or the end of the text and leaves `pos` there, from which the
// caller gets the tag's length. All pairs go into the one change, so a quad with a colour carries
// the image and the colour flag together.
void RichReadQuadAttributes(const RichScanner& scan, uint32_t& pos, TextFormatChange& change)
{
    while (pos < scan.length && scan.text[pos] != u'>')
    {
        int matched = -1;
        uint32_t end = 0;
        for (int n = 0; n < static_cast<int>(sizeof(kRichTagNames) / sizeof(kRichTagNames[0])); ++n)
        {
            // A name counts only with '=' directly behind it; with a space between them the
            // attribute is passed over.
            if (scan.Spells(pos, kRichTagNames[n].name, end) && end < scan.length && scan.text[end] == u'=')
            {
                matched = n;
                break;
            }
        }
        if (matched < 0)
        {
            // Spaces and unknown text are passed one unit at a time, which keeps the loop moving
            // towards its end.
            ++pos;
            continue;
        }
        pos = end;
        const std::string name = kRichTagNames[matched].name;
        // These take no value: the scan goes on from their '='.
        if (name == "b" || name == "i" || name == "quad")
            continue;
        const std::string value = scan.ReadValue(pos, true);
        if (name == "color")
        {
            change.flags |= kFormatColor;
            change.color = ParseColorValue(value);
        }
        else if (name == "size")
        {
            change.flags |= kFormatSize;
            change.size = RichParseSize(value);
        }
        else if (name == "material")
        {
            change.flags |= kFormatMaterial;
            change.material = RichParseMaterial(value);
        }
        else if (name == "x" || name == "y" || name == "width" || name == "height")
        {
            float* field = name == "x" ? &change.x : name == "y" ? &change.y : name == "width" ? &change.width
                                                                                                : &change.height;
            float read = 0.0f;
            // A value that doesn't start with a number leaves the field as it was.
            if (std::sscanf(value.c_str(), "%f", &read) == 1)
                *field = read;
        }
    }
}

// Treats the changes as a stack: an opening one pushes its flags, a closing one must carry the
// same flags as the top. <b><i></i></b> passes, <b><i></b></i> fails at </b>, and a tag left open
// fails at the end.
bool RichTagsNest(const std::vector<TextFormatChange>& changes)
{
    std::vector<int32_t> open;
    for (const TextFormatChange& change : changes)
    {
        if ((change.flags & kFormatPop) == 0)
        {
            open.push_back(change.flags);
            continue;
        }
        if (open.empty() || open.back() != (change.flags & ~kFormatPop))
            return false;
        open.pop_back();
    }
    return open.empty();
}
}

// Positions come out in ascending order, on which TextGenerator::ApplyFormatChanges relies, since
// it consumes the list from front to back.
void ParseRichTextTags(const char16_t* text, uint32_t length, std::vector<TextFormatChange>& changes)
{
    changes.clear();
    const RichScanner scan{text, length};
    const int tagCount = static_cast<int>(sizeof(kRichTagNames) / sizeof(kRichTagNames[0]));
    for (uint32_t p = 0; p < length;)
    {
        // A '<' that is the last unit can't start a tag; the check also keeps the read of p + 1
        // below inside the text.
        if (text[p] != u'<' || p + 1 >= length)
        {
            ++p;
            continue;
        }
        const bool closing = text[p + 1] == u'/';
        const uint32_t nameStart = p + (closing ? 2 : 1);
        int matched = -1;
        uint32_t q = 0;
        for (int n = 0; n < tagCount && matched < 0; ++n)
        {
            uint32_t end = 0;
            if (!scan.Spells(nameStart, kRichTagNames[n].name, end) || end >= length)
                continue;
            const char16_t after = text[end];
            // The unit after the name settles the match: <b> is a tag, while <blue> stays text
            // because an 'l' follows the "b". A closing tag can't take a value, so '=' is refused
            // there.
            if (after == u'>' || (!closing && after == u'=') || (n == kRichTagQuad && after == u' '))
            {
                matched = n;
                q = end;
            }
        }
        if (matched < 0)
        {
            ++p;
            continue;
        }
        TextFormatChange change;
        change.position = static_cast<int32_t>(p);
        const int32_t kind = kRichTagNames[matched].kind;
        change.flags = kind == 0 ? kFormatPop : (kind | (closing ? kFormatPop : 0));
        if (!closing)
        {
            if (kind == kFormatColor)
                change.color = ParseColorValue(scan.ReadValue(q, false));
            else if (kind == kFormatSize)
                change.size = RichParseSize(scan.ReadValue(q, false));
            else if (kind == kFormatMaterial)
                change.material = RichParseMaterial(scan.ReadValue(q, false));
            else if (kind == kFormatImage)
                RichReadQuadAttributes(scan, q, change);
        }
        // Counts from '<' through the unit at q: for <size=20> at 4, q is 12 and the skip is 9. A
        // quad cut off by the end of the text has q == length, so its skip reaches one past the
        // end; ApplyFormatChanges allows for that.
        change.skip = static_cast<int32_t>(q - p + 1);
        changes.push_back(change);
        if (kind == kFormatImage)
        {
            // An image never stays open.
            TextFormatChange close = change;
            // The tag's units are already hidden by the opening change. The copy keeps the flags
            // added by attributes, without which RichTagsNest wouldn't pair it with its opening.
            close.skip = 0;
            close.flags |= kFormatPop;
            changes.push_back(close);
        }
        p = q + 1;
    }
    if (!RichTagsNest(changes))
        changes.clear();
}

uint32_t ParseColorValue(const std::string& value)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    if (!value.empty() && value[0] == '#')
    {
        // Short forms double every digit.
        char digits[9] = {};
        size_t count = value.size();
        if (count == 4 || count == 5)
        {
            // Digit k goes to places 2k - 1 and 2k, so "#f80" becomes ff 88 00, that is 255, 136,
            // 0. Place 0 stands for the '#', which lets one loop below read both forms.
            for (size_t k = 1; k < count; ++k)
                digits[2 * k - 1] = digits[2 * k] = value[k];
            count = 2 * count - 1;
        }
        else if (count == 7 || count == 9)
        {
            for (size_t k = 1; k < count; ++k)
                digits[k] = value[k];
        }
        if (count != 7 && count != 9)
            return white.GetUInt32();
        auto hex = [](char c) {
            const unsigned u = static_cast<unsigned char>(c);
            // Setting bit 0x20 turns capitals into lower case: 'F' gives 102 - 97 + 10 = 15.
            return u <= '9' ? u - '0' : (u | 0x20u) - 'a' + 10u;
        };
        // Alpha stays 255 unless digits are given for it: the loop runs three times for a count of
        // 7 and four times for 9.
        uint8_t bytes[4] = {0, 0, 0, 255};
        for (size_t k = 0; 2 * k + 1 < count; ++k)
            bytes[k] = static_cast<uint8_t>(hex(digits[1 + 2 * k]) * 16u + hex(digits[2 + 2 * k]));
        return ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]).GetUInt32();
    }
    for (const RichColorName& entry : kRichColorNames)
    {
        const char* n = entry.name;
        size_t k = 0;
        while (k < value.size() && n[k] != 0 && RichLower(static_cast<unsigned char>(value[k])) ==
                                                   static_cast<uint32_t>(n[k]))
            ++k;
        // Both must end together, so "re" and "redd" don't match "red". An empty value matches no
        // name and ends up white.
        if (k == value.size() && n[k] == 0)
            return entry.color.GetUInt32();
    }
    return white.GetUInt32();
}
