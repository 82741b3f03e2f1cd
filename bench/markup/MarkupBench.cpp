// The rich-text conversion of chat markup: 1 MB of chat lines through ConvertToRichText
// against an LPeg grammar of the same shape run in-process (Lua 5.1 with the lpeg module),
// and a pathological line (nested unterminated blocks, stopped by the step budget) against
// a plain line of the same length.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <string>

#include "base/Logging.h"
#include "bench/markup/LpegChatGrammar.h"
#include "base/UnicodeText.h"
#include "game/ui-glue/markup/MarkupText.h"

// Times two pairs of conversions: a megabyte of chat through MarkupText and through an LPeg
// grammar in a Lua state of its own, then a line of nested blocks and a plain line of equal
// length. The inputs are built before the timed loops. The Lua headers are plain C without linkage
// guards, so they are included inside the extern block.
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
int luaopen_lpeg(lua_State* L);
}

namespace
{
const char* const kChatLines[] = {
    "{ff8800}Guild notice:{/} raid at nine, bring potions {em1}\n",
    "Trade: [@item|1001|Sunblade] for sale, ask \\{price} in whisper\n",
    "{wave Ann Bob} see you in {00ccff}the harbour{/}\n",
    "plain words of an ordinary chat line without any markup at all\n",
};

std::string ChatMegabyte()
{
    std::string text;
    // Whole lines are added in rotation until the text reaches 1,048,576 bytes, so it may run over
    // by part of a line.
    for (size_t i = 0; text.size() < (1u << 20); ++i)
        text += kChatLines[i % 4];
    return text;
}

using bench_markup::kLpegGrammar;

int QuietBenchConsole(int, const char*, va_list) { return 0; }

void BM_MarkupRichText1MB(benchmark::State& state)
{
    const std::string utf8 = ChatMegabyte();
    const std::u16string text = Utf8ToUtf16(utf8.data(), utf8.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(Game::MarkupText::ConvertToRichText(text));
    // Counted in UTF-8 bytes, though the input is UTF-16, so the rate compares directly with the
    // LPeg one.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(utf8.size()));
}
BENCHMARK(BM_MarkupRichText1MB)->Unit(benchmark::kMillisecond);

void BM_LpegRichText1MB(benchmark::State& state)
{
    const std::string text = ChatMegabyte();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, luaopen_lpeg);
    lua_call(L, 0, 1);
    // The grammar chunk reads this global, so it has to be set before the chunk runs.
    lua_setglobal(L, "lpeg");
    if (luaL_dostring(L, kLpegGrammar) != 0)
    {
        // The message belongs to the Lua state, so it is handed over before lua_close.
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    for (auto _ : state)
    {
        lua_getglobal(L, "grammar");
        lua_getfield(L, -1, "match");
        // Moves the match function below the grammar; with the text pushed next, the call is
        // grammar:match(text).
        lua_insert(L, -2);
        lua_pushlstring(L, text.data(), text.size());
        lua_call(L, 2, 1);
        benchmark::DoNotOptimize(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    lua_close(L);
}
BENCHMARK(BM_LpegRichText1MB)->Unit(benchmark::kMillisecond);

std::u16string PathologicalLine()
{
    std::u16string line;
    // Forty openings of 8 characters, then x and two closings: 327 characters with 38 blocks left
    // open.
    for (int i = 0; i < 40; ++i)
        line += u"{ff8800}";
    return line + u"x{/}{/}";
}

void BM_MarkupPathologicalLine(benchmark::State& state)
{
    SetConsoleOutputHook(&QuietBenchConsole); // the failed conversion is logged each time
    const std::u16string line = PathologicalLine();
    for (auto _ : state)
        benchmark::DoNotOptimize(Game::MarkupText::ConvertToRichText(line));
    // The hook is global, so it is removed before other benchmarks run.
    SetConsoleOutputHook(nullptr);
}
BENCHMARK(BM_MarkupPathologicalLine)->Unit(benchmark::kMicrosecond);

void BM_MarkupPlainLine(benchmark::State& state)
{
    const std::u16string line(PathologicalLine().size(), u'p');
    for (auto _ : state)
        benchmark::DoNotOptimize(Game::MarkupText::ConvertToRichText(line));
}
BENCHMARK(BM_MarkupPlainLine)->Unit(benchmark::kMicrosecond);
} // namespace
