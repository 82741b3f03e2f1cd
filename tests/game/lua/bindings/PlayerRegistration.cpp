#include "tests/game/lua/bindings/PlayerRegistration.h"

#include "data/demo/scripts/DemoScripts.h"
#include "game/app/behaviour/GameMainBehaviour.h"
#include "game/app/sound/SoundManager.h"
#include "game/app/voice/behaviour/VoiceMessageBehaviour.h"
#include "game/lua/LuaWrapRegistry.h"

namespace LuaTest
{
void RegisterAsThePlayerDoes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The player's start-up order: the demo's scripts (which set the UI kit's classes up), then
    // the game's start behaviour, the voice messages and the sound manager.
    RegisterDemoScripts();
    RegisterGameMainBehaviour();
    RegisterVoiceMessageBehaviour();
    Game::RegisterSoundManager();
    Game::LuaWrapRegistry::AddBuiltInBindings();
}
} // namespace LuaTest
