/*
 * Keeps the engine's shared device and logger, its default style values, and the way to log a
 * formatted message. Device and logger sit in one object created on first use, while the style
 * values are ordinary statics. A log call with plain texts wraps them as runtime strings and goes
 * on to the array overload, which formats the message and passes it to the installed logger.
 */
#include "game/rich-text/core/RichTextSettings.h"

#include "game/rich-text/core/RichTextDocument.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"

namespace MarkupEngine
{
namespace
{
struct InstalledServices
{
    std::shared_ptr<RichDevice> device = std::make_shared<RichDevice>();
    std::shared_ptr<RichLogger> logger = std::make_shared<RichLogger>();
};

InstalledServices& Services()
{
    // Created on the first call, so other static initialisers can already use it, and never
    // deleted, so it also outlasts the destructors that run at exit.
    static InstalledServices* services = new InstalledServices();
    return *services;
}
} // namespace

// Table entries 9 (white) and 13 (sky blue); spelt out because the table may not be filled
// yet while statics are initialised.
RichColor RichTextSettings::defaultTextColor = RichColor(255, 255, 255, 255);
RichColor RichTextSettings::linkColor = RichColor(135, 206, 235, 255);
float RichTextSettings::linkDimFactor = 0.6f;
std::u16string RichTextSettings::linkMessage = u"OnRichLinkClick";
std::u16string RichTextSettings::defaultFace = kFixedFace;
int32_t RichTextSettings::defaultSize = 16;
// Empty until one is installed; calling an empty std::function throws, so test it first.
RichTextSettings::ObjectFinder RichTextSettings::objectFinder;

// The services keep ownership. Do not store the pointer across set_device, which may destroy the
// device.
RichDevice* RichTextSettings::get_device() { return Services().device.get(); }

void RichTextSettings::set_device(std::shared_ptr<RichDevice> device)
{
    // Release comes before the assignment, which may drop the last reference to the old device. A
    // null device is accepted, and the next replacement then has nothing to release.
    if (Services().device)
        Services().device->Release();
    Services().device = std::move(device);
}

RichLogger* RichTextSettings::get_logger() { return Services().logger.get(); }
void RichTextSettings::set_logger(std::shared_ptr<RichLogger> logger) { Services().logger = std::move(logger); }

RichTextDocument* RichTextSettings::TakeDocument() { return RichTextDocumentPool::Take(); }

void RichTextSettings::Log(int32_t level, const std::string& format, tressel::ArrayOf<tressel::Object*>* arguments)
{
    RichLogger* logger = get_logger();
    // Without a logger the format is not even parsed, so a malformed one raises only while a
    // logger is installed.
    if (logger == nullptr)
        return;
    logger->Log(level, tressel::StringToUtf8(tressel::FormatComposite(
                           tressel::NewStringWithLength(format.data(), format.size()), arguments)));
}

void RichTextSettings::Log(int32_t level, const std::string& format, std::initializer_list<std::string_view> arguments)
{
    // No arguments give an array of length zero, not a null array.
    auto* array = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(),
                                                        static_cast<int32_t>(arguments.size()));
    int32_t i = 0;
    for (std::string_view argument : arguments)
        array->Items()[i++] = tressel::NewStringWithLength(argument.data(), argument.size());
    Log(level, format, array);
}
} // namespace MarkupEngine
