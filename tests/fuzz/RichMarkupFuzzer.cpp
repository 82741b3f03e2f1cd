// Bytes as rich-text markup read, laid out and drawn with the engine's default device: the
// first two bytes choose the width (0 to 2,000) and the break at punctuation, the rest is the
// markup in UTF-8. The default contracts' trace lines are dropped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "game/rich-text/core/RichTextDocument.h"
#include "game/rich-text/core/RichTextSettings.h"
#include "platform/tressel/Runtime.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
struct SilentRichLogger : MarkupEngine::RichLogger
{
    void Log(int32_t, const std::string&) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace MarkupEngine;
    static const bool started = [] {
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            return false;
        // The engine's messages are formatted by the managed run time.
        tressel::Initialize("Fuzz Rich Markup");
        RichTextSettings::set_logger(std::make_shared<SilentRichLogger>());
        return true;
    }();
    (void)started;
    if (size < 2)
        return 0;
    const int32_t width = static_cast<int32_t>((data[0] | (data[1] & 0x7F) << 8) % 2001);
    const bool punctuation = (data[1] & 0x80) != 0;
    const std::u16string markup =
        RichUtf16(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
    RichTextDocument* document = RichTextSettings::TakeDocument();
    document->Compile(markup, width, (size & 1) != 0, punctuation);
    document->Draw(nullptr, 0.0f);
    const int32_t height = document->CompiledHeight();
    const int32_t compiledWidth = document->CompiledWidth();
    // A 17 by 17 grid of points over the compiled area and its edges.
    for (int32_t row = 0; row <= 16; ++row)
        for (int32_t column = 0; column <= 16; ++column)
            document->GetLink(static_cast<int32_t>(int64_t(compiledWidth) * column / 16),
                              static_cast<int32_t>(int64_t(height) * row / 16));
    document->Offset(3, -2);
    document->Dispose();
    return 0;
}
