// The game library's widget and markup members against their C++ floors (reported ratios):
// GameLib.ShiftWidgetDepth over 1,000 widgets under one object against 1,000 set_depth calls
// on the same widgets, and MarkupLib.ConvertFull of a chat line against the transform itself
// and against an LPeg grammar of the same shape called from the same Lua state.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/UnicodeText.h"
#include "bench/markup/LpegChatGrammar.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/members/engine/GameLibEngine.h"
#include "game/ui-glue/markup/MarkupText.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

// Times game library calls made from Lua against the same work done closer to the metal: shifting
// the depth of 1,000 widgets, and converting a line of chat markup. World() starts the engine, the
// Lua VM and the widgets on first use, so each benchmark calls it before it touches the Lua state.
// Compile turns a line of Lua into a stored function and CallChunk runs it once per iteration. A
// Lua error in either ends the process, so a broken call cannot pass for a fast one.
extern "C" int luaopen_lpeg(lua_State* L);

namespace
{
constexpr int kWidgets = 1000;
const char* const kChatLine = "[ff8000]Movra[-] says [b]hello[/b] to [00ff00]everyone[-] in the square";

struct MembersBenchWorld
{
    MovraEngine::GameObject* root = nullptr;
    std::vector<XUI::UIWidget*> widgets;

    MembersBenchWorld()
    {
        std::string error;
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            std::fprintf(stderr, "members bench: %s\n", error.c_str());
            std::exit(1);
        }
        // The members are registered before the VM is created and the library is put into it. The
        // globals at the end come last, as they need that VM and the finished root object.
        Game::RegisterGameLibMembers();
        Game::RegisterEngineGameLibMembers();
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        Game::LuaVmHolder::Get()->RegisterWrapClasses();
        Game::LuaGameLib::Register(Game::LuaVmHolder::Get()->L);
        root = MovraEngine::GameObject::New("Shift Panel");
        // Start is called by hand here and on each widget, so their setup is done now and not left
        // to a later frame.
        root->AddComponent<XUI::UIPanel>()->Start();
        for (int i = 0; i < kWidgets; ++i)
        {
            MovraEngine::GameObject* child = MovraEngine::GameObject::New("W");
            child->get_transform()->SetParent(root->get_transform(), false);
            XUI::UITexture* widget = child->AddComponent<XUI::UITexture>();
            widget->SetDimensions(8, 8);
            widget->Start();
            widgets.push_back(widget);
        }
        lua_State* L = Game::LuaVmHolder::Get()->L;
        // The pushed value becomes a global, which lets the compiled chunks reach the object and
        // the chat line without arguments.
        Game::LuaMarshal::PushManaged(L, root, "GameObject");
        lua_setglobal(L, "benchRoot");
        lua_pushstring(L, kChatLine);
        lua_setglobal(L, "benchChat");
    }
};

MembersBenchWorld& World()
{
    static MembersBenchWorld world;
    return world;
}

// One call of a global function of the chunk, as a script's call site does it.
void CallChunk(lua_State* L, int ref)
{
    // This pushes the stored function, and the call pops it and asks for no results, so a
    // successful pass leaves the stack as it was.
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (lua_pcall(L, 0, 0, 0) != 0)
    {
        std::fprintf(stderr, "members bench: %s\n", lua_tostring(L, -1));
        std::exit(1);
    }
}

// Loading only compiles the text. luaL_ref then pops the function and returns its key in the
// registry, which also keeps it from being collected. Compiling before the loop keeps that cost
// out of the timings.
int Compile(lua_State* L, const char* chunk)
{
    if (luaL_loadstring(L, chunk) != 0)
    {
        std::fprintf(stderr, "members bench: %s\n", lua_tostring(L, -1));
        std::exit(1);
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void BM_ShiftWidgetDepthThousand(benchmark::State& state)
{
    MembersBenchWorld& world = World();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    // Each pass moves the widgets up by 1, so there is a real change to make each time: a widget
    // at depth 5 stands at 1,005 after 1,000 passes.
    const int up = Compile(L, "GameLib.ShiftWidgetDepth(benchRoot, 1)");
    for (auto _ : state)
        CallChunk(L, up);
    benchmark::DoNotOptimize(world.widgets[0]->get_depth());
}
BENCHMARK(BM_ShiftWidgetDepthThousand)->Unit(benchmark::kMicrosecond);

void BM_SetDepthThousand(benchmark::State& state)
{
    MembersBenchWorld& world = World();
    // The same shift by one without Lua. The widgets are shared, so depths carry on from wherever
    // an earlier benchmark left them.
    for (auto _ : state)
        for (XUI::UIWidget* widget : world.widgets)
            widget->set_depth(widget->get_depth() + 1);
    benchmark::DoNotOptimize(world.widgets[0]->get_depth());
}
BENCHMARK(BM_SetDepthThousand)->Unit(benchmark::kMicrosecond);

void BM_MarkupLibConvertFullChat(benchmark::State& state)
{
    World();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    // Each run also looks up MarkupLib and benchChat as globals, so that cost is part of the
    // result.
    const int convert = Compile(L, "local s = MarkupLib.ConvertFull(benchChat)");
    for (auto _ : state)
        CallChunk(L, convert);
}
BENCHMARK(BM_MarkupLibConvertFullChat)->Unit(benchmark::kMicrosecond);

void BM_ConvertToRichTextChat(benchmark::State& state)
{
    World();
    // The line is turned into UTF-16 once, outside the loop, so this figure covers the transform
    // alone.
    const std::u16string line = Utf8ToUtf16(kChatLine, std::char_traits<char>::length(kChatLine));
    for (auto _ : state)
    {
        std::u16string converted = Game::MarkupText::ConvertToRichText(line);
        benchmark::DoNotOptimize(converted.data());
    }
}
BENCHMARK(BM_ConvertToRichTextChat)->Unit(benchmark::kMicrosecond);

void BM_LpegConvertChat(benchmark::State& state)
{
    World();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    // The library's open function returns its table, which is stored as the global lpeg before the
    // grammar chunk runs.
    lua_pushcfunction(L, luaopen_lpeg);
    lua_call(L, 0, 1);
    lua_setglobal(L, "lpeg");
    // This chunk has to leave a global named grammar, which the line compiled below looks up on
    // each run.
    if (luaL_dostring(L, bench_markup::kLpegGrammar) != 0)
    {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int convert = Compile(L, "local s = grammar:match(benchChat)");
    for (auto _ : state)
        CallChunk(L, convert);
}
BENCHMARK(BM_LpegConvertChat)->Unit(benchmark::kMicrosecond);
} // namespace
