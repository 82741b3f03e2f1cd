// The game's XML reader building the tree of a 1 MB configuration document, against
// libxml2's xmlReadMemory building its own tree of the same document.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>

#include "game/ui-glue/xml/XmlTreeBuilder.h"

namespace
{
// Each pass appends a whole item and the size is tested only between passes, so the document ends
// slightly above 1,048,576 bytes and is always well formed. Both benchmarks call this and get
// identical text.
std::string ConfigMegabyte()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config version=\"3\">\n";
    for (int i = 0; text.size() < (1u << 20); ++i)
    {
        // The attribute quotes alternate between double and single, and the name carries an
        // entity, so the readers meet both forms. For i = 150 the id is 150, the name ends in 53
        // (150 % 97) and the price is 50 (1050 % 1000).
        text += "  <item id=\"" + std::to_string(i) + "\" name=\"sword &amp; shield " + std::to_string(i % 97) +
                "\" price='" + std::to_string(i * 7 % 1000) + "'>\n";
        text += "    <!-- level and text -->\n    <level min=\"1\" max=\"60\"/>\n";
        text += "    <text>A blade of the north, &lt;rare&gt; and sharp &#x263A;</text>\n  </item>\n";
    }
    return text + "</config>\n";
}

void BM_XmlTreeBuilder1MB(benchmark::State& state)
{
    const std::string text = ConfigMegabyte();
    for (auto _ : state)
    {
        // Building and destroying the builder inside the loop puts tree teardown in the measured
        // time, as xmlFreeDoc does for the libxml2 side.
        Game::XmlTreeBuilder builder;
        builder.LoadXml(text);
        benchmark::DoNotOptimize(builder.GetRoot());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XmlTreeBuilder1MB)->Unit(benchmark::kMillisecond);

void BM_LibxmlReadMemory1MB(benchmark::State& state)
{
    const std::string text = ConfigMegabyte();
    for (auto _ : state)
    {
        // The document is only a little over 2^20 bytes, so the narrowing to int loses nothing.
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "config.xml", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        benchmark::DoNotOptimize(doc);
        // The caller owns the returned tree, so without this call each iteration would leave a
        // whole document allocated.
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LibxmlReadMemory1MB)->Unit(benchmark::kMillisecond);
} // namespace
