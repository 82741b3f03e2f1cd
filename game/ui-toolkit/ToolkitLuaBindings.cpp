// The toolkit members the game's Lua scripts use, bound with the template binder.
#include "game/lua/LuaBinder.h"
#include "game/ui-toolkit/Localization.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-toolkit/XUITools.h"
#include "platform/tressel/Text.h"

namespace XUI
{
namespace
{
bool LocalizationExists(tressel::String* key)
{
    return key != nullptr && Localization::Exists(tressel::StringToUtf8(key));
}
bool GetSoundEnabled() { return XUITools::soundEnabled; }
void SetSoundEnabled(bool value) { XUITools::soundEnabled = value; }
bool GetActiveObject(MovraEngine::GameObject* gameObject) { return XUITools::GetActive(gameObject); }
void BroadcastToRoots(tressel::String* name) { UIRoot::Broadcast(name); }
} // namespace

void detail::AddToolkitLuaBindings()
{
    using Game::LuaClass;
    LuaClass<void>("Localization")
        .Static<static_cast<tressel::String* (*)(tressel::String*)>(&Localization::Get)>("Get")
        .Static<&LocalizationExists>("Exists")
        .Static<&Localization::GetLanguage>("get_language")
        .Static<&Localization::SetLanguage>("set_language")
        .Release()
        .Commit();
    // The widget and panel tools come from the widget library's class of that name.
    LuaClass<void>("XUITools")
        .Base("UIWidgetTools")
        .Static<&GetSoundEnabled>("get_soundEnabled")
        .Static<&SetSoundEnabled>("set_soundEnabled")
        .Static<&XUITools::get_soundVolume>("get_soundVolume")
        .Static<&XUITools::set_soundVolume>("set_soundVolume")
        .Static<&GetActiveObject>("GetActive")
        .Static<&XUITools::get_fileAccess>("get_fileAccess")
        .Static<&XUITools::Save>("Save")
        .Static<&XUITools::Load>("Load")
        .Static<&XUITools::get_clipboard>("get_clipboard")
        .Static<&XUITools::set_clipboard>("set_clipboard")
        .Static<&XUITools::RandomRange>("RandomRange")
        .Static<&XUITools::StripSymbols>("StripSymbols")
        .Release()
        .Commit();
    LuaClass<UIRealTimeClock>("UIRealTimeClock")
        .Static<&UIRealTimeClock::get_time>("get_time")
        .Static<&UIRealTimeClock::get_deltaTime>("get_deltaTime")
        .Commit();
    LuaClass<UIRoot>("UIRoot")
        .Method<&UIRoot::get_layoutHeight>("get_layoutHeight")
        .Method<&UIRoot::get_pixelSizeAdjustment>("get_pixelSizeAdjustment")
        .Method<static_cast<float (UIRoot::*)(int32_t)>(&UIRoot::GetPixelSizeAdjustment)>("GetPixelSizeAdjustment")
        .Static<static_cast<float (*)(MovraEngine::GameObject*)>(&UIRoot::GetPixelSizeAdjustment)>(
            "GetPixelSizeAdjustmentOf")
        .Static<&BroadcastToRoots>("Broadcast")
        .Commit();
    detail::AddTextLuaBindings();
}
} // namespace XUI
