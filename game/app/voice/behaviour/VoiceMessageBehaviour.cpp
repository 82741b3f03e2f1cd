#include "game/app/voice/behaviour/VoiceMessageBehaviour.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/GameObject.h"
#include "base/PathUtilities.h"
#include "game/app/AppLog.h"
#include "game/app/voice/VoiceMessage.h"
#include "game/lua/LuaException.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace Game
{
namespace
{
// Without a configured microphone the data folder's recording stands in for it.
void UseDataFolderMicrophone()
{
    const char* configured = std::getenv("MOVRA_MICROPHONE_WAV");
    if ((configured != nullptr && *configured != '\0') || GetAudioManager().HasRecordSource())
        return;
    const std::string path = GetRawDataFolder() + "/voice/microphone.wav";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return;
    // The kit may already run (the loaded audio manager starts it): the file microphone reads
    // its recording when it next records.
    GetAudioManager().SetRecordSource(path);
}

struct VoiceMessageBehaviour : MovraEngine::MovraBehaviour
{
    VoiceMessage* voice;

    void Awake()
    {
        ::Component* self = static_cast<::Component*>(static_cast<::Object*>(m_CachedPtr));
        ::GameObject* gameObject = self != nullptr ? self->GetGameObject() : nullptr;
        if (gameObject == nullptr)
            return;
        UseDataFolderMicrophone();
        VoiceMessage* created = VoiceMessage::New();
        created->Awake(*gameObject);
        voice = created;
    }
    void OnDestroy()
    {
        if (voice != nullptr)
            voice->OnDestroy();
        voice = nullptr;
    }
};

tressel::ClassDef<VoiceMessageBehaviour, MovraEngine::MovraBehaviour> s_VoiceMessageBehaviour(
    "Game.dll", "Game", "VoiceMessageBehaviour",
    [](tressel::ClassBuilder<VoiceMessageBehaviour>& c)
    {
        c.Field("voice", &VoiceMessageBehaviour::voice, tressel::kFieldPrivate);
        c.Method<&VoiceMessageBehaviour::Awake>("Awake");
        c.Method<&VoiceMessageBehaviour::OnDestroy>("OnDestroy");
    });
} // namespace
} // namespace Game

void RegisterVoiceMessageBehaviour()
{
    AudioModule::Register();
    Game::RegisterVoiceMessage();
    // Keep the behaviour's class registration in the program.
    (void)Game::s_VoiceMessageBehaviour;
}
