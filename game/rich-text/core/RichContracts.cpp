/*
 * Supplies the default behaviour of the rich-text engine's fonts, images, embedded objects, device
 * and logger. Measuring is plain arithmetic on the font size, and drawing puts no pixels anywhere:
 * each draw call formats its arguments into one line and passes it to WriteRichTrace. The device
 * hands out these default fonts and images, so a layout can be compiled and drawn without a real
 * renderer. The text helpers at the top turn UTF-16 and optional values into the UTF-8 that the
 * trace lines use.
 */
#include "game/rich-text/core/RichContracts.h"

#include <algorithm>
#include <cstdio>

#include "base/FormatString.h"
#include "base/Logging.h"
#include "base/UnicodeText.h"
#include "game/rich-text/core/LayoutCompiler.h"
#include "game/rich-text/core/MarkupChunks.h"

namespace MarkupEngine
{
namespace
{
// An absent text prints as null and an empty one as nothing, so the two stay distinct in the
// trace.
std::string TraceText(const OptionalText& text) { return text ? RichUtf8(*text) : std::string("null"); }
// A missing link and a link without a target both print as null.
std::string TraceLink(const LinkInfo* link) { return link ? TraceText(link->target) : std::string("null"); }
} // namespace

// The length goes along with the pointer, so the view needs no terminating zero.
std::string RichUtf8(std::u16string_view text) { return Utf16ToUtf8(text.data(), text.size()); }
std::u16string RichUtf16(std::string_view text) { return Utf8ToUtf16(text.data(), text.size()); }

// Through the console, so that a run's log file (--log) has the trace with the engine's lines.
void WriteRichTrace(const std::string& line) { ConsolePrintf("%s\n", line.c_str()); }

std::string RichRect::ToString() const { return FormatString("(x:%d, y:%d, width:%d, height:%d)", x, y, width, height); }
std::string RichSize::ToString() const { return FormatString("(width:%d, height:%d)", width, height); }
std::string RichPoint::ToString() const { return FormatString("(x:%d, y:%d)", x, y); }

// Inside the initialisers the parameter hides the member of the same name, so the move takes from
// the parameter.
RichFont::RichFont(std::u16string face, int32_t size, bool bold, bool italic, int32_t horizontalSpacing,
                   int32_t verticalSpacing, bool markup)
    : face(std::move(face)), size(size), bold(bold), italic(italic), horizontalSpacing(horizontalSpacing),
      verticalSpacing(verticalSpacing), markup(markup)
{
}

// Counts UTF-16 units, not visible characters: at size 16, five units give 8 * 5 = 40 wide and 16
// high. Size 17 also gives 8 a unit, since whiteSize halves in integers.
RichSize RichFont::Measure(std::u16string_view text) const
{
    // Held far below the integer range, so that sums of positions cannot overflow.
    const int64_t width = int64_t(whiteSize()) * int64_t(text.size());
    // The limit is 268435456 either way. The product is formed in 64 bits first, so it is still
    // exact when it is clamped.
    return RichSize{static_cast<int32_t>(std::clamp<int64_t>(width, -(int64_t(1) << 28), int64_t(1) << 28)), size};
}

void RichFont::Draw(const StyleScope* scope, const OptionalText& identifier, RichRect rect, RichColor color,
                    std::u16string_view text, bool effectPass, int32_t effectKind, RichColor effectColor,
                    int32_t effectDistance, const LinkInfo* link, void* userData) const
{
    // The temporary strings behind the c_str calls live until the whole statement ends, so their
    // pointers hold while the line is formatted.
    WriteRichTrace(FormatString("font draw: scope %s, id %s, %s, %s, \"%s\", effect pass %s, effect %d %s %d, "
                                "link %s, data %p",
                                scope ? "set" : "null", TraceText(identifier).c_str(), rect.ToString().c_str(),
                                color.ToString().c_str(), RichUtf8(text).c_str(), effectPass ? "true" : "false",
                                effectKind, effectColor.ToString().c_str(), effectDistance, TraceLink(link).c_str(),
                                userData));
}

std::string PlainFont::ToString() const
{
    // The separating blanks stay when a style is off, so a plain font of size 16 ends in two
    // blanks after the number.
    return FormatString("%s %d %s %s", RichUtf8(face).c_str(), size, bold ? RichUtf8(kTagBold).c_str() : "",
                        italic ? RichUtf8(kTagItalic).c_str() : "");
}

void RichImage::Draw(const OptionalText& identifier, RichRect rect, RichColor tint, const LinkInfo* link,
                     void* userData) const
{
    WriteRichTrace(FormatString("image draw: id %s, %s, %s, link %s, data %p", TraceText(identifier).c_str(),
                                rect.ToString().c_str(), tint.ToString().c_str(), TraceLink(link).c_str(), userData));
}

void RichEmbeddedObject::Draw(const OptionalText& identifier, RichRect rect, void* userData) const
{
    WriteRichTrace(FormatString("object draw: %s, id %s, %s, data %p", TraceText(componentName).c_str(),
                                TraceText(identifier).c_str(), rect.ToString().c_str(), userData));
}

// Makes a new font for each call. As the inherited Equals compares identity, runs merge only when
// they share one font object, not when two requests had equal values.
std::shared_ptr<RichFont> RichDevice::GetFont(const std::u16string& face, int32_t size, bool bold, bool italic,
                                              int32_t horizontalSpacing, int32_t verticalSpacing, bool markup)
{
    return std::make_shared<PlainFont>(face, size, bold, italic, horizontalSpacing, verticalSpacing, markup);
}

// Source and option are ignored, so the result is a fresh 32 by 32 image even for an absent
// source.
std::shared_ptr<RichImage> RichDevice::GetImage(const OptionalText&, int32_t) { return std::make_shared<RichImage>(); }

std::shared_ptr<RichImage> RichDevice::GetImage(const OptionalText&, int32_t, bool, int32_t, int32_t)
{
    return std::make_shared<RichImage>();
}

void RichDevice::FillRect(RichRect rect, RichColor color, void* userData)
{
    WriteRichTrace(FormatString("fill: %s, %s, data %p", rect.ToString().c_str(), color.ToString().c_str(), userData));
}

// Nothing is held here, so the device still works after its release.
void RichDevice::Release() { WriteRichTrace("device released"); }

// No level is filtered out; the number is only printed in front of the message.
void RichLogger::Log(int32_t level, const std::string& message)
{
    WriteRichTrace(FormatString("rich text [%d]: %s", level, message.c_str()));
}
} // namespace MarkupEngine
