#include "game/rich-text/core/RichTextSettings.h"

#include "game/rich-text/core/RichTextDocument.h"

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
RichTextSettings::ObjectFinder RichTextSettings::objectFinder;

RichDevice* RichTextSettings::get_device() { return Services().device.get(); }

void RichTextSettings::set_device(std::shared_ptr<RichDevice> device)
{
    if (Services().device)
        Services().device->Release();
    Services().device = std::move(device);
}

RichLogger* RichTextSettings::get_logger() { return Services().logger.get(); }
void RichTextSettings::set_logger(std::shared_ptr<RichLogger> logger) { Services().logger = std::move(logger); }

RichTextDocument* RichTextSettings::TakeDocument() { return RichTextDocumentPool::Take(); }

void RichTextSettings::Log(int32_t level, const std::string& message)
{
    if (RichLogger* logger = get_logger())
        logger->Log(level, message);
}
} // namespace MarkupEngine
