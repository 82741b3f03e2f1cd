#pragma once
// Sounds that Lua plays by clip name. SoundManager loads each clip once through the asset
// loader and plays it on a pooled game object with an AudioSource (a SoundInstance); named
// SoundGroups cap how many of their sounds play at once, evicting a less important one;
// SoundClipEntry throttles a clip (0.2 s apart, five at once) and holds plays that wait for
// the load. Volumes fade; an optional Lua function hears each sound's end. Main thread only.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Audio/Audio.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
struct LuaFunctionRef;
struct SoundClipEntry;

struct SoundInstance : MovraEngine::MovraBehaviour
{
    SoundClipEntry* release; // the entry to release to, null when not attached
    MovraEngine::AudioSource* source;
    bool playing;
    float length;
    bool loop;
    LuaFunctionRef* onEnd;
    float volume;
    float currentVolume;
    bool muted;
    float targetVolume;
    float fadeSpeed;
    float minDistance;
    float maxDistance;
    tressel::String* group;

    void Construct();
    void Awake();
    void Update() { UpdateFade(); }
    void OnDestroy() { OnTeardown(); }
    // Losing focus drops the volume to 0.1 (a fade carries it back).
    void OnApplicationFocus(bool focused) { OnAppStateChanged(focused); }

    bool get_IsPlaying() { return playing; }
    void set_IsPlaying(bool value) { playing = value; }
    float get_Volume() { return volume; }
    void set_Volume(float value) { volume = value; }
    float get_CurrentVolume() { return currentVolume; }
    void set_CurrentVolume(float value);
    bool get_Muted() { return muted; }
    void set_Muted(bool value);
    float get_MinDistance() { return minDistance; }
    void set_MinDistance(float value) { minDistance = value; }
    float get_MaxDistance() { return maxDistance; }
    void set_MaxDistance(float value) { maxDistance = value; }
    tressel::String* get_Group() { return group; }
    void set_Group(tressel::String* value) { group = value; }

    void Play(float fadeIn, bool loopPlay, LuaFunctionRef* endFunction);
    void Stop(float fadeOut);
    void StartPlayback();
    void UpdateFade();
    void OnCompleted() { Finish(playing); }
    void Finish(bool completed);
    void OnAppStateChanged(bool flag);
    void OnTeardown();
    // The source's volume: 0 when muted, else currentVolume.
    void ApplyVolume();
};

struct SoundGroup : MovraEngine::MovraBehaviour
{
    bool muted;
    int32_t maxCount;
    void Construct();
};

struct SoundClipEntry : MovraEngine::MovraBehaviour
{
    static constexpr float kMinInterval = 0.2f;
    static constexpr int32_t kMaxActive = 5;

    tressel::String* name;
    MovraEngine::AudioClip* clip;
    bool loading;
    bool destroyed;
    float lastPlayTime;
    tressel::List<SoundInstance*>* pending;
    int32_t activeCount;
    float lastReleaseTime;
    float minInterval;
    int32_t maxActive;

    void Construct();
    void OnDestroy() { destroyed = true; }
    void Load(tressel::String* clipName);
    void OnLoaded(tressel::Object* asset);
    bool Attach(SoundInstance* instance);
    void Release(SoundInstance* instance, bool keep);
};

struct SoundManager : MovraEngine::MovraBehaviour
{
    static constexpr const char* kManagerName = "SoundManager";
    static constexpr const char* kPoolRootName = "SoundPool";
    static constexpr const char* kClipRootName = "SoundClips";
    static constexpr const char* kIdleName = "PooledSound";
    static constexpr int32_t kMaintainEveryFrames = 60;
    static constexpr float kIdleClipSeconds = 10.0f;

    // Clip entries and groups by name (few of each: kept as lists searched by name).
    tressel::List<SoundClipEntry*>* clips;
    tressel::List<SoundGroup*>* groups;
    MovraEngine::Transform* poolRoot;
    MovraEngine::Transform* clipRoot;
    int32_t poolCapacity;

    static SoundManager* instance;
    static MovraEngine::GameObject* Template;

    void Construct();
    void Awake();
    void Update() { Maintain(); }

    static SoundManager* get_Instance();
    static MovraEngine::GameObject* get_Template() { return Template; }
    static void set_Template(MovraEngine::GameObject* value) { Template = value; }
    int32_t get_PoolCapacity() { return poolCapacity; }
    void set_PoolCapacity(int32_t value);

    SoundInstance* Play(tressel::String* clipName, tressel::String* groupName, int32_t priority);
    void Recycle(SoundInstance* sound);
    void Unload(tressel::String* clipName);
    bool IsGroupMuted(tressel::String* groupName);
    void SetGroupMuted(tressel::String* groupName, bool mute, bool applyNow);
    void SetGroupMaxCount(tressel::String* groupName, int32_t count);

    SoundGroup* GetGroup(tressel::String* groupName);
    SoundClipEntry* FindClip(tressel::String* clipName);
    SoundInstance* TakeFromPool();
    void Maintain();
};

// The game time the sounds are timed by (seconds); tests may replace it.
extern float (*g_SoundGameTime)();
// The frame count maintenance is paced by; tests may replace it.
extern int32_t (*g_SoundFrameCount)();
// The frame's delta time that fades step by; tests may replace it.
extern float (*g_SoundDeltaTime)();

// Registers the classes and the Lua bindings of SoundManager and SoundInstance; call
// before the Lua state registers its wrap classes.
void RegisterSoundManager();
} // namespace Game
