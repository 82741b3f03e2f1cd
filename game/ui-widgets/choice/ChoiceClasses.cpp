// The choice controls' managed classes and the members the game's Lua scripts use.
#include "game/lua/LuaBinder.h"
#include "game/ui-widgets/choice/ChoiceClasses.h"
#include "game/ui-widgets/choice/UIImageButton.h"
#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/choice/UISavedOption.h"
#include "game/ui-widgets/choice/UIToggle.h"
#include "game/ui-widgets/choice/UITooltip.h"

namespace XUI
{
// Links the managed classes first and binds them to Lua second, behind a flag that lets only the
// first call through.
void RegisterChoiceClasses()
{
    static bool registered = false;
    if (registered)
        return;
    // Raised before the work, so a nested call made during registration returns at once instead of
    // linking and binding again.
    registered = true;
    // The Link functions for the image button and the popup list only name their static class
    // definitions. Referencing them keeps a linker from leaving those source units, and the
    // registrations they hold, out of the program.
    detail::LinkUIToggle();
    detail::LinkUIPopupList();
    detail::LinkUIImageButton();
    detail::LinkUISavedOption();
    detail::LinkUITooltip();

    using Game::LuaClass;
    LuaClass<UIToggle>("UIToggle")
        .Method<&UIToggle::get_value>("get_value")
        .Method<&UIToggle::set_value>("set_value")
        .Static<&UIToggle::GetActiveToggle>("GetActiveToggle")
        .Commit();
    LuaClass<UIToggleEx>("UIToggleEx")
        .Method<&UIToggleEx::get_value>("get_value")
        .Method<&UIToggleEx::set_value>("set_value")
        .Static<&UIToggleEx::GetActiveToggle>("GetActiveToggle")
        .Commit();
    // Scripts can read, choose and close, but Open, Select and Highlight are not bound here.
    LuaClass<UIPopupList>("UIPopupList")
        .Method<&UIPopupList::get_value>("get_value")
        .Method<&UIPopupList::set_value>("set_value")
        .Method<&UIPopupList::get_selectedIndex>("get_selectedIndex")
        .Method<&UIPopupList::set_selectedIndex>("set_selectedIndex")
        .Method<&UIPopupList::get_isOpen>("get_isOpen")
        .Method<&UIPopupList::Close>("Close")
        .Commit();
    LuaClass<UIImageButton>("UIImageButton")
        .Method<&UIImageButton::get_isEnabled>("get_isEnabled")
        .Method<&UIImageButton::set_isEnabled>("set_isEnabled")
        .Commit();
    // Both members are static, so scripts call them without an instance.
    LuaClass<UITooltip>("UITooltip")
        .Static<&UITooltip::get_isVisible>("get_isVisible")
        .Static<&UITooltip::ShowText>("ShowText")
        .Commit();
}
} // namespace XUI
