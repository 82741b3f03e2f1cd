// The toolkit members bound to Lua: lookups, the language, files with refused names
// (errors stay out of Lua) and the clipboard, as case tables run in a Lua state.
#include <lua.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "game/lua/LuaBinder.h"
#include "game/lua/LuaVm.h"
#include "game/ui-toolkit/Localization.h"
#include "game/ui-toolkit/PropertyBinding.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

namespace
{
// Gives each test a fresh Lua state with the toolkit bound to it, and a localisation table of one
// row. Within a test the state is shared, so what one chunk sets is seen by the chunks after it.
class ToolkitLuaTest : public ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        XUI::RegisterToolkitClasses();
        // The first case expects the English text, which holds only while no language is left in
        // the preferences by an earlier test.
        MovraEngine::PlayerPrefs::DeleteKey(tressel::NewString(XUI::Localization::kLanguagePreference));
        XUI::Localization::Reset();
        XUI::Localization::SetAssetSource(
            [](const std::string& path, std::vector<uint8_t>& bytes, std::string& name)
            {
                // Any path but the table's is answered as missing, so a language name can never
                // load a resource of its own here.
                if (path != XUI::Localization::kTablePath)
                    return false;
                const std::string table = "KEY,English,Deutsch\nGreeting,Hello,Hallo\n";
                bytes.assign(table.begin(), table.end());
                name = path;
                return true;
            });
        // EvalLua reaches the state through this holder, so it has to be filled before the first
        // chunk runs. The classes are then registered on the held state, which makes names such as
        // Localization and XUITools known to the chunks.
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        Game::LuaVmHolder::Get()->RegisterWrapClasses();
    }
    void TearDown() override
    {
        // The Lua state goes before the base tear-down destroys the scene objects, so globals such
        // as "target" are gone by the time their objects are.
        Game::LuaVmHolder::Reset();
        XUI::Localization::SetAssetSource(nullptr);
        XUI::Localization::Reset();
        ToolkitTest::TearDown();
    }
    std::string Eval(const std::string& chunk) { return ToolkitTests::EvalLua(chunk); }
};
} // namespace

// The cases are one sequence and their order matters. Deutsch set in one chunk is what the next
// chunk reads, 'lua.txt' must be saved before it is loaded, and saving nil to it later makes the
// load answer nil.
TEST_F(ToolkitLuaTest, CaseTables)
{
    const struct
    {
        // A chunk has to return a text or a number. EvalLua reports anything else, a bare true
        // included, as "(nil)", which is why booleans and possible nils go through tostring.
        const char* chunk;
        // Colour texts follow from the channel values: 0.5 * 255 = 127.5 rounds up to 128, which
        // is 80 in hex, so (1, 0.5, 0) gives FF8000. In the parsing case the offset 1 steps over
        // the bracket, and y is the green channel.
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
    // The false answer alone would not show that nothing was written, so the disk is checked for
    // the file as well.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ToolkitTests::TestHome()) / "escape.txt"));
}

TEST_F(ToolkitLuaTest, PropertyReferencesAndTheirConversions)
{
    MovraEngine::GameObject* holder = ToolkitTests::MakeObject("Referenced");
    lua_State* L = Game::LuaVmHolder::Get()->GetState();
    // The transform becomes a global because each chunk is compiled on its own and its locals end
    // with it. A global set once here is visible to all the cases below.
    Game::LuaBind::Result<MovraEngine::Transform*>::Push(L, holder->get_transform());
    ::lua_setglobal(L, "target");
    const struct
    {
        const char* chunk;
        // Several answers are joined into one text: "falsetrue" means IsValid() is false and
        // Equals(nil) is true. "localScaletruetrue" shows that Reset() keeps the target and the
        // name, while Clear() drops the target. Convert returns a success flag and then the value,
        // so '42' to System.Int32 reads "true 42".
        const char* result;
    } cases[] = {
        {"local r = PropertyReference.New(target, 'position') return r:ToString()", "Transform.position"},
        {"local r = PropertyReference.New() return tostring(r:IsValid()) .. tostring(r:Equals(nil))", "falsetrue"},
        {"local r = PropertyReference.New() r:Bind(target, 'localScale') r:Reset() "
         "return r:get_name() .. tostring(r:IsValid()) .. tostring(r:IsEnabled())",
         "localScaletruetrue"},
        {"local r = PropertyReference.New(target, 'x') r:Clear() return tostring(r:get_target())", "nil"},
        {"return tostring(PropertyReference.New():GetHashCode() == PropertyReference.New(target, 'y'):GetHashCode())",
         "true"},
        {"return PropertyReference.Describe(target, '')", "Transform[property]"},
        {"return tostring(PropertyReference.Describe(nil, 'x'))", "nil"},
        {"local r = PropertyReference.New(target, 'x') return tostring(r:Get()) .. tostring(r:Set(1))", "nilfalse"},
        {"local t = PropertyReference.New():GetPropertyType() return tostring(PropertyReference.Convert(t, t))",
         "true"},
        {"local ok, v = PropertyReference.Convert('42', 'System.Int32') return tostring(ok) .. ' ' .. tostring(v)",
         "true 42"},
        {"local ok = PropertyReference.Convert('4.2', 'System.String', 'System.Int32') return tostring(ok)", "false"},
        {"local ok, v = PropertyReference.Convert(nil, 'System.Single', 'System.String') return tostring(ok) .. v",
         "truenull"},
        {"return tostring(PropertyReference.Convert(nil, 'System.String', 'System.Int32'))", "false"},
        {"return tostring(pcall(PropertyReference.Convert, '1', 'No.Such.Type'))", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.result) << c.chunk;
}

// Looks the members up by name and argument count, as managed code would, and then calls one of
// them without going through Lua.
TEST_F(ToolkitLuaTest, PropertyReferenceMembersAreInItsManagedClass)
{
    tressel::Class* klass = tressel::ClassOf<XUI::PropertyReference>();
    const struct
    {
        const char* name;
        // The count tells overloads apart: .ctor and Convert are each listed twice, with different
        // numbers of arguments.
        int arguments;
    } members[] = {{".ctor", 0}, {".ctor", 2}, {"Bind", 2}, {"Reset", 0}, {"GetPropertyType", 0},
                   {"Describe", 2}, {"Convert", 2}, {"Convert", 3}};
    for (const auto& m : members)
        EXPECT_NE(tressel::FindMethod(klass, m.name, m.arguments, 0).method, nullptr)
            << m.name << "/" << m.arguments;

    // The three-argument conversion through the managed call path writes the value back.
    const tressel::Method* convert = tressel::FindMethod(klass, "Convert", 3, 0).method;
    // The call below needs the method, so the test ends here when it is missing.
    ASSERT_NE(convert, nullptr);
    tressel::Object* value = tressel::NewString("42");
    tressel::Object* text = tressel::TypeObjectForClass(tressel::ClassOf<tressel::String>());
    tressel::Object* integer = tressel::TypeObjectForClass(tressel::ClassOf<int32_t>());
    // The value is passed by reference, so the array holds the address of the variable. The two
    // type objects are passed as they are, source type first and target type second.
    void* arguments[] = {&value, text, integer};
    // Convert is static, so there is no instance to pass. Its bool result comes back boxed and has
    // to be unboxed before it can be read.
    tressel::Object* ok = tressel::CallMethod(convert, nullptr, arguments);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(tressel::Unbox(ok)));
    ASSERT_NE(value, nullptr);
    // The variable no longer holds the text "42": the call replaced it with a boxed integer, and
    // that is what is unboxed here.
    EXPECT_EQ(*static_cast<int32_t*>(tressel::Unbox(value)), 42);
}
