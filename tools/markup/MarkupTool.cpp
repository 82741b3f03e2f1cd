// movra-markup: rewrites standard input, line by line, with one markup transform, running
// Lua handlers in a real Lua 5.1 state (the handler file registers them itself with
// MarkupText.SetHandlers).
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "base/Logging.h"
#include "game/lua/LuaVm.h"
#include "game/ui-glue/markup/MarkupText.h"
#include "platform/tressel/Runtime.h"
#include "tools/ToolCommandLine.h"

// Maps the command word to the name of a script function, reads the options, and then builds one
// Lua state that serves the whole run. The markup functions are registered before the handler file
// runs, and the file before any input is read. Each input line is then passed to the chosen
// MarkupText function, and the first result is printed. Command-line errors return before the
// runtime starts, while a line whose call fails only changes the exit status.
constexpr char kUsage[] = "usage: movra-markup TRANSFORM [--handlers FILE.lua] [--name N] < text\n"
                          "  TRANSFORM: strip | collect | process | remove (needs --name) | with-buffer | rich | simplify\n"
                          "  Each input line is rewritten and printed; errors of the transforms go to standard error.\n";

namespace
{
struct TransformName
{
    const char* command;
    const char* function;
};

// The left word is typed by the user; the right one must match a field of the MarkupText table,
// since main looks it up there by name.
const TransformName kTransforms[] = {
    {"strip", "StripHexTags"},           {"collect", "ProcessTagsCollect"},
    {"process", "ProcessTags"},          {"remove", "RemoveTagsNamed"},
    {"with-buffer", "ProcessTagsWithBuffer"}, {"rich", "ConvertToRichText"},
    {"simplify", "SimplifyMarkup"},
};

int Usage()
{
    std::fputs(kUsage,
               stderr);
    return 2;
}

void LogToStderr(const char* message, const char*, int) { std::fprintf(stderr, "%s\n", message); }
// Discards console output, so that standard output holds just the rewritten lines.
int QuietConsole(int, const char*, va_list) { return 0; }
} // namespace

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-markup", kUsage); status >= 0)
        return status;
    if (argc < 2)
        return Usage();
    const char* function = nullptr;
    for (const TransformName& t : kTransforms)
        if (std::string(argv[1]) == t.command)
            function = t.function;
    if (function == nullptr)
        return movra::tools::RefuseCommand("movra-markup", kUsage, argc, argv);
    std::string handlers;
    std::string name;
    // Kept apart from the text so that an empty name still counts as given.
    bool hasName = false;
    for (int i = 2; i < argc; ++i)
    {
        std::string option = argv[i];
        // An option that is the last argument fails the bound test and falls through to the
        // RefuseValue branches below.
        if (option == "--handlers" && i + 1 < argc)
            handlers = argv[++i];
        else if (option == "--name" && i + 1 < argc)
        {
            name = argv[++i];
            hasName = true;
        }
        else if (option == "--handlers")
            return movra::tools::RefuseValue("movra-markup", argc, argv, i, "a Lua file");
        else if (option == "--name")
            return movra::tools::RefuseValue("movra-markup", argc, argv, i, "a tag name");
        else
            return movra::tools::RefuseCommandLine("movra-markup", "unexpected argument " + option);
    }
    if (std::string(function) == "RemoveTagsNamed" && !hasName)
        return movra::tools::RefuseCommandLine("movra-markup", "remove needs --name");

    tressel::Initialize("movra-markup");
    SetScriptLogHandler(&LogToStderr, true);
    SetConsoleOutputHook(&QuietConsole);
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVm& vm = *Game::LuaVmHolder::Get();
    lua_State* L = vm.L;
    Game::MarkupLua::Register(L);
    if (!handlers.empty())
    {
        std::ifstream file(handlers, std::ios::binary);
        if (!file)
        {
            std::fprintf(stderr, "movra-markup: cannot open %s\n", handlers.c_str());
            return 1;
        }
        std::stringstream text;
        text << file.rdbuf();
        // The leading "@" is Lua's mark for a chunk name that is a file name, so script errors
        // quote the path.
        if (!vm.RunChunkNamed(text.str(), "@" + handlers))
        {
            std::fprintf(stderr, "movra-markup: the handler file %s did not run\n", handlers.c_str());
            return 1;
        }
    }

    int status = 0;
    std::string line;
    while (std::getline(std::cin, line))
    {
        // The MarkupText table stays below the call's results, so the saved height is restored on
        // both ways out of the loop body.
        int top = lua_gettop(L);
        lua_getglobal(L, "MarkupText");
        lua_getfield(L, -1, function);
        lua_pushlstring(L, line.data(), line.size());
        int nargs = 1;
        if (hasName)
        {
            lua_pushlstring(L, name.data(), name.size());
            nargs = 2;
        }
        if (!vm.PCall(nargs, 2))
        {
            // A failed line prints nothing, so the output can have fewer lines than the input.
            status = 1;
            lua_settop(L, top);
            continue;
        }
        size_t length = 0;
        // Two results are requested, so -2 is the text and -1 the possible buffer. The pointer is
        // valid only while the string is on the stack, hence the write before lua_settop.
        const char* out = lua_tolstring(L, -2, &length);
        std::fwrite(out, 1, length, stdout);
        std::fputc('\n', stdout);
        if (lua_type(L, -1) == LUA_TUSERDATA)
            std::fprintf(stderr, "movra-markup: the tag handlers returned a data buffer\n");
        lua_settop(L, top);
    }
    Game::LuaVmHolder::Reset();
    return status;
}
