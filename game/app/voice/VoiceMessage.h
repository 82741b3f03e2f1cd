#pragma once
// VoiceMessage: short recorded voice messages between players. It records from the
// microphone into an engine clip, encodes the recording (AMR-NB, Opus or raw 16-bit PCM),
// reports the outcome to Lua through its event table, and plays received messages on the
// AudioSource of its game object. At most one exists per process. Its static file helpers
// keep to the folders VoicePaths allows.
#include <cstdint>

#include "game/lua/ByteArrayHandle.h"
#include "platform/tressel/Object.h"

namespace Movra
{
class GameObject;
}
struct lua_State;

namespace Game
{
struct VoiceMessage : tressel::Object
{
    enum Kind : int32_t
    {
        kAmr = 1,
        kOpus = 2,
        kPcm = 3,
    };
    static constexpr int32_t kAmrMode = 5;
    static constexpr int32_t kDenoiseRate = 8000;
    static constexpr int32_t kDenoiseFrame = 160;

    bool recording;
    int32_t micClip;    // instance ID of the recording clip, 0 for none
    float gain;
    float maximum;
    float minimum;
    int32_t eventTable; // registry reference, LuaRefs::NoRef when none
    int32_t source;     // instance ID of the AudioSource that plays messages
    int32_t playClip;   // instance ID of the clip of the last played message

    static VoiceMessage* instance;

    // A new component with its construction values (not yet awake).
    static VoiceMessage* New();
    // Takes the one-instance slot (a second one raises InvalidOperationException) and the
    // game object's AudioSource, adding one when missing; its loop flag goes off.
    void Awake(Movra::GameObject& gameObject);
    // Teardown: releases the event table and frees the slot and the clips.
    void OnDestroy();
    // A new game object named "VoiceMessage" with an awake component (for the player).
    static VoiceMessage* CreateOnNewGameObject();
    static VoiceMessage* get_instance() { return instance; }

    float GetInputLevel(tressel::String* device);
    bool StartRecording(tressel::String* device, bool loop, int32_t seconds, int32_t rate);
    ByteArrayHandle* StopRecording(tressel::String* device, double cancel, int32_t kind, int32_t bitrate);
    void SetEventTable(lua_State* L, int index);
    void ClearEventTable();
    bool LoadPlaybackLevels();
    float PlayVoice(LuaByteArray* bytes, int32_t rate, int32_t kind);
    float PlaySamples(tressel::ArrayOf<float>* samples, int32_t rate);
    bool IsPlaying();
    void StopVoice();

    static ByteArrayHandle* EncodeAmrFile(tressel::String* path, int32_t headerKind);
    static ByteArrayHandle* EncodeOpusFile(tressel::String* path, int32_t headerKind, int32_t bitrate);
    static bool WriteBytes(LuaByteArray* bytes, tressel::String* path);
    static ByteArrayHandle* ReadBytes(tressel::String* path);
    static bool DeleteFiles(tressel::String* folder);

    // Pushes the named handler of the event table; false (stack as before) when there is
    // none. CallEvent calls it with the nargs values pushed after it and drops any error.
    bool BeginEvent(const char* name);
    void CallEvent(int nargs);
};

// Registers the managed class and the Lua binding class "VoiceMessage"; call before the
// Lua state registers its wrap classes.
void RegisterVoiceMessage();
} // namespace Game
