// The input field members the game's Lua scripts use.
#include "game/lua/LuaBinder.h"
#include "game/ui-widgets/input/UIInput.h"
#include "game/ui-widgets/text/UILabel.h"

namespace XUI
{
namespace
{
// SaveToPrefs has two overloads, so its address alone would be ambiguous; this wrapper picks the
// one without arguments.
void SaveInputValue(UIInput* input) { input->SaveToPrefs(); }
} // namespace

// Scripts reach just the members listed here. The callback lists and the validator are not among
// them, so a script cannot read or replace those through this class.
void AddInputLuaBindings()
{
    using Game::LuaClass;
    // The quoted names are what scripts look up, and several differ from the C++ members: prefsKey
    // is "savedAs", tabTarget is "selectOnTab" and RefreshLabel is "UpdateLabel". Renaming a C++
    // member is harmless as long as its string stays, while changing a string breaks the scripts
    // that use it. Commit ends the chain, so new entries go before it.
    LuaClass<UIInput>("UIInput")
        .Field<&UIInput::label>("label")
        .Field<&UIInput::inputType>("inputType")
        .Field<&UIInput::returnKeyAction>("onReturnKey")
        .Field<&UIInput::keyboardType>("keyboardType")
        .Field<&UIInput::hideInput>("hideInput")
        .Field<&UIInput::validation>("validation")
        .Field<&UIInput::characterLimit>("characterLimit")
        .Field<&UIInput::prefsKey>("savedAs")
        .Field<&UIInput::tabTarget>("selectOnTab")
        .Field<&UIInput::blockTyping>("blockTyping")
        .Method<&UIInput::get_value>("get_value")
        .Method<&UIInput::set_value>("set_value")
        .Method<&UIInput::get_defaultText>("get_defaultText")
        .Method<&UIInput::set_defaultText>("set_defaultText")
        .Method<&UIInput::get_isSelected>("get_isSelected")
        .Method<&UIInput::set_isSelected>("set_isSelected")
        .Method<&UIInput::get_cursorPosition>("get_cursorPosition")
        .Method<&UIInput::set_cursorPosition>("set_cursorPosition")
        .Method<&UIInput::get_selectionStart>("get_selectionStart")
        .Method<&UIInput::set_selectionStart>("set_selectionStart")
        .Method<&UIInput::get_selectionEnd>("get_selectionEnd")
        .Method<&UIInput::set_selectionEnd>("set_selectionEnd")
        .Method<&UIInput::get_hidesTypedText>("get_inputShouldBeHidden")
        .Method<&UIInput::Insert>("Insert")
        .Method<&UIInput::SelectedText>("GetSelection")
        .Method<&UIInput::Submit>("Submit")
        .Method<&SaveInputValue>("SaveToPlayerPrefs")
        .Method<&UIInput::LoadFromPrefs>("LoadValue")
        .Method<&UIInput::RefreshLabel>("UpdateLabel")
        .Method<&UIInput::RemoveFocus>("RemoveFocus")
        .Commit();
}
} // namespace XUI
