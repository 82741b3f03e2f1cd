// GameLib.EncodeUtf16 and GameLib.DecodeUtf16 of 1 KiB of text, called from Lua, against
// iconv converting the same bytes (its descriptor opened once). Argument 0 is ASCII text,
// 1 a mix of ASCII, Cyrillic and CJK. The ratio of the member's time to iconv's is the figure.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>

#include "base/UnicodeText.h"
#include "game/lua/LuaApi.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/members/GameLibText.h"

namespace
{
std::string Text(int64_t kind)
{
    const std::string piece = kind == 0 ? std::string("The quest log: 12 gems found. ")
                                        : std::string("Quest \xD0\x9A\xD0\xB2\xD0\xB5\xD1\x81\xD1\x82 "
                                                      "\xE4\xBB\xBB\xE5\x8A\xA1 12 ");
    std::string text;
    while (text.size() + piece.size() <= 1024)
        text += piece;
    while (text.size() < 1024)
        text += ' ';
    return text;
}

std::string Utf16(const std::string& text) { return Game::GameLibText::EncodeUtf16(text.data(), text.size()); }

lua_State* StateWith(const char* member)
{
    Game::GameLibMembers::InstallTextMembers();
    lua_State* L = luaL_newstate();
    lua_pushcfunction(L, Game::LuaGameLib::MemberFunction(Game::LuaGameLib::MemberIndex(member)));
    return L;
}

// Calls the member (at stack index 1) on the string at index 2 and drops the result.
void CallMember(benchmark::State& state, const char* member, const std::string& input)
{
    lua_State* L = StateWith(member);
    lua_pushlstring(L, input.data(), input.size());
    for (auto _ : state)
    {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tolstring(L, -1, nullptr));
        lua_pop(L, 1);
    }
    lua_close(L);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}

void CallIconv(benchmark::State& state, const char* to, const char* from, const std::string& input)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
    {
        state.SkipWithError("iconv_open failed");
        return;
    }
    std::string out(input.size() * 2 + 16, '\0');
    for (auto _ : state)
    {
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char* o = out.data();
        size_t outLeft = out.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &o, &outLeft));
        // The member hands Lua a new string: give iconv's output the same copy.
        std::string result(out.data(), out.size() - outLeft);
        benchmark::DoNotOptimize(result.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}

void BM_GameLibEncodeUtf16(benchmark::State& state) { CallMember(state, "EncodeUtf16", Text(state.range(0))); }
void BM_IconvEncodeUtf16(benchmark::State& state) { CallIconv(state, "UTF-16LE", "UTF-8", Text(state.range(0))); }
void BM_GameLibDecodeUtf16(benchmark::State& state)
{
    CallMember(state, "DecodeUtf16", Utf16(Text(state.range(0))).substr(0, 1024));
}
void BM_IconvDecodeUtf16(benchmark::State& state)
{
    CallIconv(state, "UTF-8", "UTF-16LE", Utf16(Text(state.range(0))).substr(0, 1024));
}
BENCHMARK(BM_GameLibEncodeUtf16)->Arg(0)->Arg(1);
BENCHMARK(BM_IconvEncodeUtf16)->Arg(0)->Arg(1);
BENCHMARK(BM_GameLibDecodeUtf16)->Arg(0)->Arg(1);
BENCHMARK(BM_IconvDecodeUtf16)->Arg(0)->Arg(1);
} // namespace

BENCHMARK_MAIN();
