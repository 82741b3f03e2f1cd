#pragma once
// The process-wide services of the rich-text engine: device, logger, default text style, link
// appearance and object finder. The values here are the engine's own defaults; the UI kit
// replaces device, logger and finder at start.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "game/rich-text/core/RichColor.h"
#include "game/rich-text/core/RichContracts.h"
#include "platform/tressel/Object.h"

namespace MarkupEngine
{
class RichTextDocument;

class RichTextSettings
{
public:
    // Turns a name into an engine object (null when there is none).
    using ObjectFinder = std::function<void*(const std::u16string& name)>;

    static RichDevice* get_device();
    // The installed device is released first, also when it is the one installed again.
    static void set_device(std::shared_ptr<RichDevice> device);
    static RichLogger* get_logger();
    static void set_logger(std::shared_ptr<RichLogger> logger);

    static RichColor defaultTextColor;
    static RichColor linkColor;
    static float linkDimFactor;
    static std::u16string linkMessage;
    static std::u16string defaultFace;
    static int32_t defaultSize;
    static ObjectFinder objectFinder;

    // A document from its pool; the caller disposes it.
    static RichTextDocument* TakeDocument();
    // Fills the format's numbered placeholders ({0}, {1,-4}, {2:X}; braces doubled to stand
    // for themselves) with the arguments and hands the message to the logger (nothing without
    // one). A placeholder without its argument or a malformed one raises FormatException.
    static void Log(int32_t level, const std::string& format, tressel::ArrayOf<tressel::Object*>* arguments);
    // The same with texts as the arguments; a format without placeholders takes none.
    static void Log(int32_t level, const std::string& format, std::initializer_list<std::string_view> arguments = {});
};

// The face of the fixed-face tag and the settings' initial default face.
inline constexpr const char16_t* kFixedFace = u"default";
} // namespace MarkupEngine
