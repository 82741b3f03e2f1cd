/*
 * Draws one cooldown of the game clock as a radial sprite fill and signals its end. Awake, Start
 * and Update all lead to Refresh, which reads the clock and takes either the running or the ended
 * branch. The flags wasRunning and hasRun carry over between refreshes and decide whether the Lua
 * callback is due. SetFinishedRef is the one place that swaps the callback reference after
 * construction, so each old one is released.
 */
#include "game/systems/widgets/CooldownDisplay.h"

#include "game/lua/LuaVm.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/data/TimeUtil.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace Game
{
namespace
{
constexpr float kGrey = 110.0f / 255.0f;

tressel::ClassDef<CooldownDisplay, MovraEngine::MovraBehaviour> s_CooldownDisplay(
    "Game.dll", "Game", "CooldownDisplay", [](tressel::ClassBuilder<CooldownDisplay>& c) {
        c.Field("sprite", &CooldownDisplay::sprite, tressel::kFieldPrivate);
        c.Field("countdownStyle", &CooldownDisplay::countdownStyle);
        c.Field("wasRunning", &CooldownDisplay::wasRunning, tressel::kFieldPrivate);
        c.Field("hasRun", &CooldownDisplay::hasRun, tressel::kFieldPrivate);
        c.Field("onFinishedRef", &CooldownDisplay::onFinishedRef, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("cooldownId", &CooldownDisplay::cooldownId);
        c.Field("tintWidget", &CooldownDisplay::tintWidget);
        c.Method<&CooldownDisplay::Construct>(".ctor");
        c.Method<&CooldownDisplay::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&CooldownDisplay::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&CooldownDisplay::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&CooldownDisplay::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });

// Chosen on each call, so setting or clearing clockOverride takes effect at the next refresh.
GameClock* CurrentClock()
{
    return CooldownDisplay::clockOverride != nullptr ? CooldownDisplay::clockOverride
                                                     : &FrameServices::get_Instance().Clock();
}

// Does nothing for kNoRef or when the Lua state is gone.
void ReleaseRef(int32_t reference)
{
    LuaVm* vm = LuaVmHolder::Get();
    if (reference != CooldownDisplay::kNoRef && vm != nullptr && vm->L != nullptr)
        ::luaL_unref(vm->L, LUA_REGISTRYINDEX, reference);
}
} // namespace

GameClock* CooldownDisplay::clockOverride = nullptr;

void CooldownDisplay::Construct()
{
    countdownStyle = true;
    onFinishedRef = kNoRef;
}

void CooldownDisplay::Awake()
{
    sprite = get_gameObject()->GetComponent<XUI::UISprite>();
    Refresh();
}

// Looks the sprite up and refreshes a second time, so a sprite added after Awake is still found.
void CooldownDisplay::Start() { Awake(); }

void CooldownDisplay::Update() { Refresh(); }

void CooldownDisplay::OnDestroy() { SetFinishedRef(kNoRef); }

void CooldownDisplay::SetFinishedRef(int32_t reference)
{
    // Setting the reference already held must not release it, since the field would then keep a
    // freed number.
    if (reference == onFinishedRef)
        return;
    ReleaseRef(onFinishedRef);
    onFinishedRef = reference;
}

void CooldownDisplay::Refresh()
{
    // Without a living sprite nothing below runs: no tint, no callback and no hiding.
    if (sprite == nullptr || !MovraEngine::Object::IsAlive(sprite))
        return;
    if (sprite->get_type() != XUI::UISpriteBase::Filled)
        sprite->set_type(XUI::UISpriteBase::Filled);
    if (sprite->get_fillDirection() != XUI::UISpriteBase::Radial360)
        sprite->set_fillDirection(XUI::UISpriteBase::Radial360);
    GameClock::Cooldown entry{};
    const bool found = CurrentClock()->GetCooldown(cooldownId, entry);
    // Must be read before either branch overwrites wasRunning; it is how the end of a cooldown is
    // noticed.
    const bool previous = wasRunning;
    const bool tinted = tintWidget != nullptr && MovraEngine::Object::IsAlive(tintWidget);
    // A zero total would fill with NaN: such an entry counts as ended.
    if (found && entry.remaining > 0.0f && entry.total > 0.0f)
    {
        // With total 8 and remaining 2, countdown style fills 0.25 and shrinks to empty; the other
        // style fills 0.75 and grows.
        sprite->set_fillAmount((countdownStyle ? entry.remaining : entry.total - entry.remaining) / entry.total);
        wasRunning = true;
        hasRun = true;
        if (tinted)
            tintWidget->set_color(MovraEngine::Color(kGrey, kGrey, kGrey, 1.0f));
        return;
    }
    wasRunning = false;
    if (tinted)
        tintWidget->set_color(MovraEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    // Due when a running cooldown ends, and at a refresh while none has run yet. The Lua
    // function is a plain callback, called at most once: its reference goes before the call.
    if (onFinishedRef != kNoRef && (previous || !hasRun))
    {
        LuaVm* vm = LuaVmHolder::Get();
        if (vm != nullptr && vm->L != nullptr)
        {
            ::lua_rawgeti(vm->L, LUA_REGISTRYINDEX, onFinishedRef);
            // The function was pushed first and survives on the stack. Clearing before the call
            // also lets the callback install a new reference that is not wiped afterwards.
            SetFinishedRef(kNoRef);
            vm->PCallNoResults(0);
        }
    }
    // Comes after the callback, and happens on every refresh that finds no running cooldown,
    // whether or not a callback was set.
    if (countdownStyle)
        get_gameObject()->SetActive(false);
}

void LinkCooldownDisplay() {}
} // namespace Game
