/*
 * Makes the rich-text components known to the runtime and carries clicks on them onward. The
 * static definitions register each class with its fields and, where there are some, its methods. A
 * clicked link handler calls a global Lua function with its target text, while a click relay sends
 * a message to another object. RegisterRichTextKit also gives scripts a function that adds names
 * to the rich-text allow list.
 */
#include "game/rich-text/kit/RichLinkComponents.h"

#include <exception>
#include <string>

#include "game/lua/LuaApi.h"
#include "game/lua/LuaBinder.h"
#include "game/lua/LuaVm.h"
#include "game/rich-text/core/RichTextSettings.h"
#include "game/rich-text/kit/XUIHTML.h"
#include "game/rich-text/kit/XUIHTMLEntry.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUIText.h"
#include "game/ui-widgets/sprites/UISpriteAnimation.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
using MovraEngine::GameObject;

tressel::ClassDef<RichDrawnItem, MovraEngine::MovraBehaviour> s_RichDrawnItem(
    kToolkitImage, kToolkitNamespace, "RichDrawnItem", [](tressel::ClassBuilder<RichDrawnItem>& c)
    {
        c.Field("scriptComponent", &RichDrawnItem::scriptComponent);
        c.Field("spriteAnimation", &RichDrawnItem::spriteAnimation);
        c.Field("kind", &RichDrawnItem::kind);
    });

// Only target is registered as a field. owner is left out: it is a plain pointer into a document's
// layout, not a runtime object.
tressel::ClassDef<RichLinkTarget, MovraEngine::MovraBehaviour> s_RichLinkTarget(
    kToolkitImage, kToolkitNamespace, "RichLinkTarget", [](tressel::ClassBuilder<RichLinkTarget>& c)
    {
        c.Field("target", &RichLinkTarget::target);
        c.Method<&RichLinkTarget::get_target>("get_target");
        c.Method<&RichLinkTarget::set_target>("set_target");
    });

// Inherits the target from RichLinkTarget, which is why only the click method is added here.
tressel::ClassDef<RichLinkHandler, RichLinkTarget> s_RichLinkHandler(
    kToolkitImage, kToolkitNamespace, "RichLinkHandler", [](tressel::ClassBuilder<RichLinkHandler>& c)
    { c.Method<&RichLinkHandler::OnClick>("OnClick", MovraEngine::kPrivateMethod); });

tressel::ClassDef<RichArgumentBehaviour, MovraEngine::MovraBehaviour> s_RichArgumentBehaviour(
    kToolkitImage, kToolkitNamespace, "RichArgumentBehaviour",
    [](tressel::ClassBuilder<RichArgumentBehaviour>& c) { c.Field("argument", &RichArgumentBehaviour::argument); });

tressel::ClassDef<RichLabelLinkHighlight, MovraEngine::MovraBehaviour> s_RichLabelLinkHighlight(
    kToolkitImage, kToolkitNamespace, "RichLabelLinkHighlight",
    [](tressel::ClassBuilder<RichLabelLinkHighlight>& c)
    {
        // Asks for the list class before registering the field that has this list as its type.
        GrowList<GameObject*>::ListClass();
        c.Field("group", &RichLabelLinkHighlight::group);
        c.Field("highlightColor", &RichLabelLinkHighlight::highlightColor);
        c.Field("normalColor", &RichLabelLinkHighlight::normalColor);
        c.Field("highlighted", &RichLabelLinkHighlight::highlighted);
    });

tressel::ClassDef<RichSpriteLinkHighlight, MovraEngine::MovraBehaviour> s_RichSpriteLinkHighlight(
    kToolkitImage, kToolkitNamespace, "RichSpriteLinkHighlight",
    [](tressel::ClassBuilder<RichSpriteLinkHighlight>& c)
    {
        c.Field("target", &RichSpriteLinkHighlight::target);
        c.Field("highlightColor", &RichSpriteLinkHighlight::highlightColor);
        c.Field("normalColor", &RichSpriteLinkHighlight::normalColor);
        c.Field("highlighted", &RichSpriteLinkHighlight::highlighted);
    });

tressel::ClassDef<RichClickRelay, MovraEngine::MovraBehaviour> s_RichClickRelay(
    kToolkitImage, kToolkitNamespace, "RichClickRelay", [](tressel::ClassBuilder<RichClickRelay>& c)
    {
        c.Field("target", &RichClickRelay::target);
        c.Field("messageName", &RichClickRelay::messageName);
        c.Method<&RichClickRelay::OnClick>("OnClick", MovraEngine::kPrivateMethod);
    });

// Called from Lua with the name as its first argument; it returns no values to the script.
int LuaAllowName(lua_State* L)
{
    // lua_isstring also accepts numbers, so the number 12 is taken as the name "12".
    if (!::lua_isstring(L, 1))
        Game::LuaRaiseMessage(L, "RichTextSettings.AllowName: the name must be a string");
    size_t length = 0;
    const char* text = ::lua_tolstring(L, 1, &length);
    // The explicit length keeps zero bytes inside the name; the Lua text is read as UTF-8 and
    // stored as UTF-16.
    RichTextAllowList::Allow(MarkupEngine::RichUtf16(std::string_view(text, length)));
    return 0;
}
} // namespace

// Runs the script handler for this link. With target "shop:3" on an object named "Label" the call
// is OnRichTextLink("shop:3", "Label").
void RichLinkHandler::OnClick()
{
    // A missing or empty target is reported with the object's name, and the scripts are not
    // called.
    if (target == nullptr || target->length == 0)
    {
        MovraEngine::Debug::LogWarning(
            tressel::NewString((std::string(kRichLinkNoTargetWarning) + tressel::StringToUtf8(get_gameObject()->get_name())).c_str()));
        return;
    }
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    // Without a Lua machine the click is dropped silently.
    if (vm == nullptr)
        return;
    lua_State* L = vm->GetState();
    // The stack height is noted before anything is pushed, so that the end of the method can
    // restore it on every path.
    const int top = Game::LuaApi::lua_gettop(L);
    (Game::LuaApi::lua_getglobal)(L, kRichLinkLuaFunction);
    // Scripts need not define the function; a nil global is skipped without a message.
    if (!(Game::LuaApi::lua_isnil)(L, -1))
    {
        // The order matters: the function is already on the stack, and the target and then the
        // name become its first and second argument.
        Game::LuaApi::lua_pushstring(L, tressel::StringToUtf8(target));
        Game::LuaApi::lua_pushstring(L, tressel::StringToUtf8(get_gameObject()->get_name()));
        try
        {
            // Two arguments and no results, matching the two pushes above.
            vm->PCall(2, 0);
        }
        catch (const std::exception& e)
        {
            // A script error ends here as a log entry instead of leaving the click handler, so the
            // stack is still restored below.
            MovraEngine::Debug::LogError(
                tressel::NewString((std::string(kRichLinkLuaFunction) + " failed: " + e.what()).c_str()));
        }
    }
    // Removes whatever is left above the old height, such as the nil when the function is not
    // defined.
    Game::LuaApi::lua_settop(L, top);
}

void RichClickRelay::OnClick()
{
    // An unset target or an empty message name makes the click do nothing; unlike the link
    // handler, the relay gives no warning.
    if (!MovraEngine::Object::op_Implicit(target) || messageName == nullptr || messageName->length == 0)
        return;
    // The argument is the relay's own object, so the receiver can tell which part was clicked. A
    // target that has no method of that name is not an error.
    target->SendMessage(messageName, get_gameObject(), MovraEngine::SendMessageOptions::DontRequireReceiver);
}

// Can be called repeatedly; the Lua class is registered only the first time. When this code is
// linked from a static library, a call to this function also brings in the class definitions
// above.
void RegisterRichTextKit()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work, so a nested call returns at once and a failed registration is not tried
    // again.
    registered = true;
    (void)s_RichDrawnItem;
    (void)s_RichLinkHandler;
    (void)s_RichArgumentBehaviour;
    (void)s_RichLabelLinkHighlight;
    (void)s_RichSpriteLinkHighlight;
    (void)s_RichClickRelay;
    // Scripts reach the function as RichTextSettings.AllowName, the name its error message uses.
    Game::LuaClass<void>("RichTextSettings").Function("AllowName", &LuaAllowName).Release().Commit();
}
} // namespace XUI
