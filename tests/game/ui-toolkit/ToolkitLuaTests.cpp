// The toolkit members bound to Lua: lookups, the language, files with refused names
// (errors stay out of Lua) and the clipboard, as case tables run in a Lua state.
#include <lua.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "game/lua/LuaVm.h"
#include "game/ui-toolkit/Localization.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

namespace
{
class ToolkitLuaTest : public ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        XUI::RegisterToolkitClasses();
        MovraEngine::PlayerPrefs::DeleteKey(tressel::NewString(XUI::Localization::kLanguagePreference));
        XUI::Localization::Reset();
        XUI::Localization::SetAssetSource(
            [](const std::string& path, std::vector<uint8_t>& bytes, std::string& name)
            {
                if (path != XUI::Localization::kTablePath)
                    return false;
                const std::string table = "KEY,English,Deutsch\nGreeting,Hello,Hallo\n";
                bytes.assign(table.begin(), table.end());
                name = path;
                return true;
            });
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        Game::LuaVmHolder::Get()->RegisterWrapClasses();
    }
    void TearDown() override
    {
        Game::LuaVmHolder::Reset();
        XUI::Localization::SetAssetSource(nullptr);
        XUI::Localization::Reset();
        ToolkitTest::TearDown();
    }
    std::string Eval(const std::string& chunk) { return ToolkitTests::EvalLua(chunk); }
};
} // namespace

TEST_F(ToolkitLuaTest, CaseTables)
{
    const struct
    {
        const char* chunk;
        const char* result;
    } cases[] = {
        {"return Localization.Get('Greeting')", "Hello"},
        {"return Localization.Get('Nothing')", "Nothing"},
        {"return tostring(Localization.Exists('Greeting'))", "true"},
        {"Localization.set_language('Deutsch') return Localization.Get('Greeting')", "Hallo"},
        {"return Localization.get_language()", "Deutsch"},
        // A language the table lacks is taken and selects no column: texts answer their keys.
        {"Localization.set_language('Klingon') return Localization.get_language() .. ' ' .. "
         "Localization.Get('Greeting')",
         "Klingon Greeting"},
        {"Localization.set_language('Deutsch') return Localization.get_language()", "Deutsch"},
        {"return tostring(XUITools.Save('lua.txt', 'from lua'))", "true"},
        {"local b = XUITools.Load('lua.txt') return tostring(b ~= nil)", "true"},
        {"return tostring(XUITools.Save('../escape.txt', 'x'))", "false"},
        {"return tostring(XUITools.Load('/etc/passwd'))", "nil"},
        {"XUITools.set_clipboard('copied') return XUITools.get_clipboard()", "copied"},
        {"XUITools.set_soundEnabled(false) local v = XUITools.get_soundEnabled() XUITools.set_soundEnabled(true) "
         "return tostring(v)",
         "false"},
        {"return tostring(XUITools.RandomRange(4, 4))", "4"},
        {"return type(UIRealTimeClock.get_deltaTime())", "number"},
        {"return XUIText.StripSymbols('[b]a[FF0000]b[-]c[/b]')", "abc"},
        {"return XUITools.StripSymbols('[u]x[/u]')", "x"},
        {"return XUIText.EncodeColor(1, 0.5, 0, 1)", "FF8000"},
        {"return XUIText.EncodeRgbaCode(1, 0, 0, 0.5)", "FF000080"},
        {"return XUIText.EncodeAlphaCode(0.5)", "80"},
        {"local c = XUIText.ParseRgbCode('[00FF00]', 1) return tostring(c.y)", "1"},
        {"return tostring(XUIText.IsCjk(0x2E80)) .. tostring(XUIText.IsCjk(0x2E7F))", "truefalse"},
        {"XUIText.set_rectWidth(77) return tostring(XUIText.get_rectWidth())", "77"},
        {"return tostring(XUIText.MeasureText('').x)", "0"},
        // Missing and wrong arguments: answers or Lua errors, never a crash.
        {"return tostring(Localization.Get(nil))", "nil"},
        // No language: nothing selected and the stored one forgotten, so the first known one answers.
        {"Localization.set_language(nil) return Localization.get_language()", "English"},
        {"return tostring(XUITools.Save(nil, 'x'))", "false"},
        {"return tostring(XUITools.Load(nil))", "nil"},
        {"return tostring(XUITools.Save('lua.txt', nil)) .. tostring(XUITools.Load('lua.txt'))", "truenil"},
        // The binder reads a table where a text belongs as no text.
        {"local ok, saved = pcall(XUITools.Save, {}, 'x') return tostring(ok) .. tostring(saved)", "truefalse"},
        {"local ok, text = pcall(Localization.Get, {}) return tostring(ok) .. tostring(text)", "truenil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.result) << c.chunk;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ToolkitTests::TestHome()) / "escape.txt"));
}
