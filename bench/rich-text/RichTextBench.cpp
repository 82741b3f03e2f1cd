// Rich-text engine hot paths against their floor (reported ratios):
// - compiling a 10 KB notice with warm pools against reading it through the reader alone
//   (the allocations per compile are counted);
// - laying out one 2,000-unit word at width 400 against 2,000 Measure calls, since the split
//   measures every prefix of the word.
#include <benchmark/benchmark.h>

// The counting operator new below pairs malloc with free; GCC sees the inlined standard
// containers' delete meet free and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <cstdlib>
#include <new>
#include <string>

#include "game/rich-text/core/RichTextDocument.h"
#include "game/rich-text/core/RichTextSettings.h"

namespace
{
// Replaces the global operator new and delete so that this counter sees the allocations of the
// whole program, and the compile benchmark turns the growth across its timed loop into a figure
// per iteration. Documents are taken from RichTextSettings, compiled again and again at width 400
// and given back with Dispose once the loop ends. The two floor benchmarks run the reader or the
// font on the same input without a document. The counter is a plain integer, so the figure assumes
// that allocations come from one thread at a time.
size_t g_Allocations = 0;

// The size is checked before each append, so the text ends on a whole part and can pass 10 * 1024
// by up to one part less one unit. Sizes here are UTF-16 units, not bytes.
std::u16string TenKilobyteNotice()
{
    const std::u16string part =
        u"<font face=serif size=20 color=gold><b>Harbour Notice</b></font><p>The <effect kind=outline>spring "
        u"fair</effect> opens at <font color=#ff8800>dawn</font> on the old pier. Bring lanterns and <tt>tokens</tt>. "
        u"<img src=icons/lantern width=24 height=24 native=false></p><p><block width=200 align=right>Traders from "
        u"the eastern isles bring silk &amp; spice.</block></p><p align=left>Prices are listed in the <a "
        u"href=shop>harbour shop</a>.</p>\n";
    std::u16string text;
    while (text.size() < 10 * 1024)
        text += part;
    return text;
}

struct QuietLogger : MarkupEngine::RichLogger
{
    void Log(int32_t, const std::string&) override {}
};

void BM_CompileNotice10K(benchmark::State& state)
{
    using namespace MarkupEngine;
    // Anything logged while compiling is dropped, so no output is written inside the timed loop.
    RichTextSettings::set_logger(std::make_shared<QuietLogger>());
    const std::u16string text = TenKilobyteNotice();
    RichTextDocument* document = RichTextSettings::TakeDocument();
    // Two untimed compiles of the same text fill the pools, and the counter is read after them, so
    // first-use allocations stay out of the figure.
    document->Compile(text, 400, false, false);
    document->Compile(text, 400, false, false);
    const size_t before = g_Allocations;
    for (auto _ : state)
    {
        document->Compile(text, 400, false, false);
        benchmark::DoNotOptimize(document->CompiledHeight());
    }
    // kAvgIterations divides by the iteration count: 300 allocations over 100 iterations would
    // show as 3.
    state.counters["allocations"] =
        benchmark::Counter(double(g_Allocations - before), benchmark::Counter::kAvgIterations);
    document->Dispose();
}
BENCHMARK(BM_CompileNotice10K)->Unit(benchmark::kMicrosecond);

void BM_ReadNoticeReaderOnly(benchmark::State& state)
{
    using namespace MarkupEngine;
    const std::u16string text = TenKilobyteNotice();
    Core::Reader reader;
    for (auto _ : state)
    {
        // The inner loop ends with the reader at the end of its source, so each pass has to set
        // the source again.
        reader.SetSource(text);
        size_t tokens = 0;
        while (!reader.AtEnd())
        {
            reader.SkipSpaces();
            if (reader.IsOn(u'<', false))
            {
                reader.ReadUntil(u'>', false);
                reader.Advance(1);
            }
            else
                reader.ReadWordUntil(u'<');
            // A whole tag counts as one token, whatever attributes it has, and so does a word.
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
}
BENCHMARK(BM_ReadNoticeReaderOnly)->Unit(benchmark::kMicrosecond);

void BM_LayoutLongWord(benchmark::State& state)
{
    using namespace MarkupEngine;
    const std::u16string word(2000, u'w');
    RichTextDocument* document = RichTextSettings::TakeDocument();
    for (auto _ : state)
    {
        document->Compile(word, 400, false, false);
        benchmark::DoNotOptimize(document->CompiledHeight());
    }
    document->Dispose();
}
BENCHMARK(BM_LayoutLongWord)->Unit(benchmark::kMicrosecond);

void BM_TwoThousandMeasures(benchmark::State& state)
{
    using namespace MarkupEngine;
    const std::u16string word(2000, u'w');
    std::shared_ptr<RichFont> font = RichTextSettings::get_device()->GetFont(u"default", 16, false, false, 0, 0, false);
    for (auto _ : state)
    {
        int64_t total = 0;
        // Prefixes of 1 to 2,000 units are measured, 2,001,000 units in all for one pass. Taking
        // substr of a view copies no text, so the loop itself allocates nothing for them.
        for (size_t i = 1; i <= word.size(); ++i)
            total += font->Measure(std::u16string_view(word).substr(0, i)).width;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_TwoThousandMeasures)->Unit(benchmark::kMicrosecond);
} // namespace

void* operator new(size_t size)
{
    // The default array form of new calls this one, so arrays are counted too.
    ++g_Allocations;
    // malloc may return null for a size of zero, so at least one byte is requested and null can
    // only mean failure.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The compiler may pick the sized form, so both are replaced to return malloc memory to free.
void operator delete(void* p, size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
