#pragma once
// What the rich-text engine measures and draws through: a device that loads fonts and images
// and fills rectangles, fonts, images and a logger. Every operation has a default that needs
// nothing else: text of n units in a font of size s is s/2 * n by s, an image is 32 by 32, and
// drawing writes trace lines to the console.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/rich-text/core/RichColor.h"

namespace MarkupEngine
{
class StyleScope;
class LinkInfo;

using OptionalText = std::optional<std::u16string>;

struct RichRect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    int32_t Right() const { return x + width; }
    int32_t Bottom() const { return y + height; }
    RichRect Offset(int32_t dx, int32_t dy) const { return RichRect{x + dx, y + dy, width, height}; }
    bool operator==(const RichRect& other) const = default;
    std::string ToString() const;
};

struct RichSize
{
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const RichSize& other) const = default;
    std::string ToString() const;
};

struct RichPoint
{
    int32_t x = 0;
    int32_t y = 0;
    std::string ToString() const;
};

enum RichEffect : int32_t
{
    kEffectNone = 0,
    kEffectShadow = 1,
    kEffectOutline = 2,
};

class RichFont
{
public:
    RichFont(std::u16string face, int32_t size, bool bold, bool italic, int32_t horizontalSpacing,
             int32_t verticalSpacing, bool markup);
    virtual ~RichFont() = default;

    std::u16string face;
    int32_t size;
    bool bold;
    bool italic;
    int32_t horizontalSpacing;
    int32_t verticalSpacing;
    bool markup;

    virtual int32_t lineSpacing() const { return size; }
    virtual int32_t whiteSize() const { return size / 2; }
    virtual RichSize Measure(std::u16string_view text) const;
    virtual void Draw(const StyleScope* scope, const OptionalText& identifier, RichRect rect, RichColor color,
                      std::u16string_view text, bool effectPass, int32_t effectKind, RichColor effectColor,
                      int32_t effectDistance, const LinkInfo* link, void* userData) const;
    // Two runs of text may be merged when their fonts are equal; by default only a font is
    // equal to itself.
    virtual bool Equals(const RichFont& other) const { return this == &other; }
};

// The default device's font: the seven values and a text form.
class PlainFont : public RichFont
{
public:
    using RichFont::RichFont;
    std::string ToString() const;
};

class RichImage
{
public:
    virtual ~RichImage() = default;
    virtual int32_t width() const { return 32; }
    virtual int32_t height() const { return 32; }
    virtual void Draw(const OptionalText& identifier, RichRect rect, RichColor tint, const LinkInfo* link,
                      void* userData) const;
};

// A widget placed in the text: its description as the markup gave it.
class RichEmbeddedObject
{
public:
    RichEmbeddedObject(OptionalText target, bool clickable, OptionalText componentName, OptionalText componentArgument)
        : target(std::move(target)), clickable(clickable), componentName(std::move(componentName)),
          componentArgument(std::move(componentArgument))
    {
    }
    virtual ~RichEmbeddedObject() = default;

    OptionalText target;
    bool clickable;
    OptionalText componentName;
    OptionalText componentArgument;

    virtual void Draw(const OptionalText& identifier, RichRect rect, void* userData) const;
};

class RichDevice
{
public:
    virtual ~RichDevice() = default;
    virtual std::shared_ptr<RichFont> GetFont(const std::u16string& face, int32_t size, bool bold, bool italic,
                                              int32_t horizontalSpacing, int32_t verticalSpacing, bool markup);
    virtual std::shared_ptr<RichImage> GetImage(const OptionalText& source, int32_t option);
    virtual std::shared_ptr<RichImage> GetImage(const OptionalText& source, int32_t frameRate, bool option,
                                                int32_t width, int32_t height);
    virtual void FillRect(RichRect rect, RichColor color, void* userData);
    // Frees what the device holds; called when another device replaces it.
    virtual void Release();
};

enum RichLogLevel : int32_t
{
    kLogInfo = 0,
    kLogDetail = 1,
    kLogWarning = 2,
    kLogError = 3,
};

class RichLogger
{
public:
    virtual ~RichLogger() = default;
    virtual void Log(int32_t level, const std::string& message);
};

// Trace lines of the default contracts go to standard output.
void WriteRichTrace(const std::string& line);
std::string RichUtf8(std::u16string_view text);
std::u16string RichUtf16(std::string_view text);
} // namespace MarkupEngine
