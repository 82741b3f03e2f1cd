// Bytes as chat markup (UTF-8) through the seven markup transforms, with no Lua handlers:
// each must end within its step budget and hand back a text. The failure lines of the
// transforms are dropped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/UnicodeText.h"
#include "game/ui-glue/markup/MarkupText.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Game::MarkupText;
    static const bool started = [] { return std::freopen("/dev/null", "w", stdout) != nullptr; }();
    (void)started;
    const std::u16string text = Utf8ToUtf16(reinterpret_cast<const char*>(data), size);
    MarkupText::StripHexTags(text);
    Game::QNET::Common::Octets* buffer = nullptr;
    MarkupText::ProcessTagsCollect(text, buffer);
    MarkupText::ProcessTags(text);
    MarkupText::RemoveTagsNamed(text, u"em");
    MarkupText::ProcessTagsWithBuffer(text, nullptr);
    MarkupText::ConvertToRichText(text);
    MarkupText::SimplifyMarkup(text);
    return 0;
}
