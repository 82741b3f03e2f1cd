/*
 * Gives each markup test a running runtime, a fresh Lua VM with the MarkupText library and a
 * captured engine log. SetUp installs the log hooks before it creates the VM and registers the
 * library, and TearDown drops the VM before it removes them. Run and Eval execute Lua chunks on
 * that VM and put the stack back to its earlier height. Captured messages gather in one list
 * shared by the log callback, Errors and ClearLogs. No handlers are registered until a test asks
 * for the recording ones, so the default is the behaviour without handlers.
 */
#include "tests/game/ui-glue/markup/MarkupTestSupport.h"

#include <cstdarg>

#include "base/Logging.h"
#include "base/UnicodeText.h"
#include "platform/tressel/Runtime.h"

namespace MarkupTest
{
namespace
{
// At namespace scope because the log callback is a plain function with no pointer to the fixture.
// The number is the log type, and Errors treats 0 as an error.
std::vector<std::pair<std::string, int>> g_MarkupLogs;

void CaptureMarkupLog(const char* message, const char*, int logType) { g_MarkupLogs.push_back({message, logType}); }
int QuietMarkupConsole(int, const char*, va_list) { return 0; }

// Records every call in `calls` and answers by the tag name:
// em -> "<emote a1>", keep -> (text, nil, false), buf -> (nil, BUF, true),
// other -> (nil, OTHER, true), boom -> an error; anything else -> "<name|a1|a2|flag>".
const char* const kRecordingHandlers = R"(
calls = {}
local function record(s) calls[#calls + 1] = s end
handlers = {
  OnTag = function(ctx, text, name, a1, a2, flag)
    assert(ctx == context, "the context value comes first")
    record(string.format("tag %s|%s|%s|%s|%s", text, name, a1, a2, tostring(flag)))
    if name == "em" then return "<emote " .. a1 .. ">", nil, true end
    if name == "keep" then return "dropped", nil, false end
    if name == "buf" then return nil, BUF, true end
    if name == "other" then return nil, OTHER, true end
    if name == "boom" then error("tag handler failed") end
    return string.format("<%s|%s|%s|%s>", name, a1, a2, tostring(flag)), nil, true
  end,
  OnLink = function(ctx, id, label, body)
    record("link " .. id .. "|" .. label .. "|" .. body)
    if id == "bad" then error("link handler failed") end
    return "[" .. body .. "]"
  end,
  OnChar = function(ctx, c)
    if c == "#" then return nil end
    if c == "a" then return "A" end
    return c
  end,
  OnBuffer = function(ctx, buffer)
    record("buffer " .. type(buffer))
    if NOT_A_TABLE then return 42 end
    return { "first", 7, "third" }
  end,
  OnLinkClick = function(ctx, object, text)
    record("click " .. type(object) .. " " .. text)
  end,
}
context = {}
MarkupText.SetHandlers(handlers, context)
)";
} // namespace

std::u16string U(const std::string& utf8) { return Utf8ToUtf16(utf8.data(), utf8.size()); }
std::string S(const std::u16string& text) { return Utf16ToUtf8(text.data(), text.size()); }

void Fixture::SetUp()
{
    tressel::Initialize("Markup Tests");
    SetScriptLogHandler(&CaptureMarkupLog, true);
    SetConsoleOutputHook(&QuietMarkupConsole);
    // A new VM for every test keeps the globals of one test out of the next. It must be set before
    // Register, since L() reads the holder.
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::MarkupLua::Register(L());
    // Last, so that messages logged during set-up do not count in a test.
    g_MarkupLogs.clear();
}

void Fixture::TearDown()
{
    Game::LuaVmHolder::Reset();
    SetScriptLogHandler(nullptr, false);
    SetConsoleOutputHook(nullptr);
}

void Fixture::Run(const std::string& chunk)
{
    int top = lua_gettop(L());
    // A failed ASSERT leaves Run only; the calling test goes on with its next statement.
    ASSERT_EQ(luaL_loadstring(L(), chunk.c_str()), 0) << lua_tostring(L(), -1);
    ASSERT_EQ(lua_pcall(L(), 0, 0, 0), 0) << lua_tostring(L(), -1);
    lua_settop(L(), top);
}

std::string Fixture::Eval(const std::string& chunk)
{
    int top = lua_gettop(L());
    std::string result = "(load error)";
    if (luaL_loadstring(L(), chunk.c_str()) == 0)
    {
        if (lua_pcall(L(), 0, 1, 0) == 0)
        {
            const char* text = lua_tostring(L(), -1);
            // lua_tostring also gives null for booleans and tables, so those read "(nil)" too
            // unless the chunk applies tostring. The text is copied here, before lua_settop
            // removes the value that owns it.
            result = text ? text : "(nil)";
        }
        else
            result = std::string("(error) ") + lua_tostring(L(), -1);
    }
    lua_settop(L(), top);
    return result;
}

// The handlers look up BUF, OTHER and NOT_A_TABLE when they are called, so a test may set these
// globals after this call.
void Fixture::UseRecordingHandlers() { Run(kRecordingHandlers); }

std::vector<std::string> Fixture::Errors() const
{
    std::vector<std::string> errors;
    for (const auto& line : g_MarkupLogs)
        if (line.second == 0)
            errors.push_back(line.first);
    return errors;
}

void Fixture::ClearLogs() { g_MarkupLogs.clear(); }
} // namespace MarkupTest
