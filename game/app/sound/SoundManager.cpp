#include "game/app/sound/SoundManager.h"

#include <climits>
#include <cmath>
#include <string>

#include "game/app/AppLog.h"
#include "game/app/services/AppServices.h"
#include "game/lua/LuaBinder.h"
#include "game/lua/LuaVm.h"
#include "game/lua/LuaWrapRegistry.h"
#include "game/lua/members/GameLibMembers.h"
#include "platform/tressel/GCHandle.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"

namespace Game
{
namespace
{
using MovraEngine::AudioClip;
using MovraEngine::AudioSource;
using MovraEngine::GameObject;
using MovraEngine::Object;
using MovraEngine::Transform;

constexpr const char* kSoundImage = "Game.dll";

bool SoundAlive(Object* object) { return Object::op_Implicit(object); }

bool SameName(tressel::String* a, tressel::String* b)
{
    return a != nullptr && b != nullptr && tressel::StringToUtf8(a) == tressel::StringToUtf8(b);
}

template <class T>
void SoundListRemoveAt(tressel::List<T>* list, int32_t index)
{
    T* items = list->items->Items();
    for (int32_t k = index; k + 1 < list->size; ++k)
        items[k] = items[k + 1];
    items[list->size - 1] = T();
    --list->size;
    ++list->version;
}

lua_State* SoundLuaState()
{
    LuaVm* vm = LuaVmHolder::Get();
    return vm != nullptr ? vm->L : nullptr;
}

// Drops a held end function's registry reference.
void ReleaseEndFunction(LuaFunctionRef*& function)
{
    if (function == nullptr)
        return;
    if (lua_State* L = SoundLuaState())
        function->Release(L);
    function = nullptr;
}

float SoundTimeFromEngine() { return MovraEngine::Time::get_time(); }
int32_t SoundFramesFromEngine() { return MovraEngine::Time::get_frameCount(); }
float SoundDeltaFromEngine() { return MovraEngine::Time::get_deltaTime(); }

template <class T>
T* AddSoundComponent(GameObject* gameObject)
{
    return MovraEngine::CastTo<T>(gameObject->AddComponent(MovraEngine::TypeOfClass<T>()));
}

tressel::String* SoundText(const char* text) { return tressel::NewString(text); }

tressel::ClassDef<SoundInstance, MovraEngine::MovraBehaviour> s_SoundInstance(
    kSoundImage, "", "SoundInstance", [](tressel::ClassBuilder<SoundInstance>& c) {
        c.Field("release", &SoundInstance::release, tressel::kFieldPrivate);
        c.Field("source", &SoundInstance::source, tressel::kFieldPrivate);
        c.Field("playing", &SoundInstance::playing, tressel::kFieldPrivate);
        c.Field("length", &SoundInstance::length, tressel::kFieldPrivate);
        c.Field("loop", &SoundInstance::loop, tressel::kFieldPrivate);
        c.Field("onEnd", &SoundInstance::onEnd, tressel::kFieldPrivate);
        c.Field("volume", &SoundInstance::volume, tressel::kFieldPrivate);
        c.Field("currentVolume", &SoundInstance::currentVolume, tressel::kFieldPrivate);
        c.Field("muted", &SoundInstance::muted, tressel::kFieldPrivate);
        c.Field("targetVolume", &SoundInstance::targetVolume, tressel::kFieldPrivate);
        c.Field("fadeSpeed", &SoundInstance::fadeSpeed, tressel::kFieldPrivate);
        c.Field("minDistance", &SoundInstance::minDistance, tressel::kFieldPrivate);
        c.Field("maxDistance", &SoundInstance::maxDistance, tressel::kFieldPrivate);
        c.Field("group", &SoundInstance::group, tressel::kFieldPrivate);
        c.Method<&SoundInstance::Awake>("Awake");
        c.Method<&SoundInstance::Update>("Update");
        c.Method<&SoundInstance::OnDestroy>("OnDestroy");
        c.Method<&SoundInstance::OnApplicationFocus>("OnApplicationFocus");
        c.Method<&SoundInstance::OnCompleted>("OnCompleted");
    });

tressel::ClassDef<SoundGroup, MovraEngine::MovraBehaviour> s_SoundGroup(
    kSoundImage, "", "SoundGroup", [](tressel::ClassBuilder<SoundGroup>& c) {
        c.Field("muted", &SoundGroup::muted);
        c.Field("maxCount", &SoundGroup::maxCount);
    });

tressel::ClassDef<SoundClipEntry, MovraEngine::MovraBehaviour> s_SoundClipEntry(
    kSoundImage, "", "SoundClipEntry", [](tressel::ClassBuilder<SoundClipEntry>& c) {
        c.Field("name", &SoundClipEntry::name, tressel::kFieldPrivate);
        c.Field("clip", &SoundClipEntry::clip, tressel::kFieldPrivate);
        c.Field("loading", &SoundClipEntry::loading, tressel::kFieldPrivate);
        c.Field("destroyed", &SoundClipEntry::destroyed, tressel::kFieldPrivate);
        c.Field("lastPlayTime", &SoundClipEntry::lastPlayTime, tressel::kFieldPrivate);
        c.Field("pending", &SoundClipEntry::pending, tressel::kFieldPrivate);
        c.Field("activeCount", &SoundClipEntry::activeCount, tressel::kFieldPrivate);
        c.Field("lastReleaseTime", &SoundClipEntry::lastReleaseTime, tressel::kFieldPrivate);
        c.Field("minInterval", &SoundClipEntry::minInterval, tressel::kFieldPrivate);
        c.Field("maxActive", &SoundClipEntry::maxActive, tressel::kFieldPrivate);
        c.Method<&SoundClipEntry::OnDestroy>("OnDestroy");
    });

tressel::ClassDef<SoundManager, MovraEngine::MovraBehaviour> s_SoundManager(
    kSoundImage, "", "SoundManager", [](tressel::ClassBuilder<SoundManager>& c) {
        c.Field("clips", &SoundManager::clips, tressel::kFieldPrivate);
        c.Field("groups", &SoundManager::groups, tressel::kFieldPrivate);
        c.Field("poolRoot", &SoundManager::poolRoot, tressel::kFieldPrivate);
        c.Field("clipRoot", &SoundManager::clipRoot, tressel::kFieldPrivate);
        c.Field("poolCapacity", &SoundManager::poolCapacity, tressel::kFieldPrivate);
        c.StaticField("instance", &SoundManager::instance, tressel::kFieldPrivate);
        c.StaticField("Template", &SoundManager::Template);
        c.Method<&SoundManager::Awake>("Awake");
        c.Method<&SoundManager::Update>("Update");
    });
} // namespace

float (*g_SoundGameTime)() = &SoundTimeFromEngine;
int32_t (*g_SoundFrameCount)() = &SoundFramesFromEngine;
float (*g_SoundDeltaTime)() = &SoundDeltaFromEngine;

SoundManager* SoundManager::instance = nullptr;
GameObject* SoundManager::Template = nullptr;

// --- SoundInstance ---

void SoundInstance::Construct()
{
    playing = false;
    length = 0.0f;
    loop = false;
    onEnd = nullptr;
    volume = 1.0f;
    currentVolume = 1.0f;
    muted = false;
    targetVolume = 1.0f;
    fadeSpeed = 1.0f;
    minDistance = 1.0f;
    maxDistance = 25.0f;
    group = nullptr;
    release = nullptr;
}

void SoundInstance::Awake()
{
    Construct();
    source = get_gameObject()->GetComponent<AudioSource>();
    if (!SoundAlive(source))
        source = AddSoundComponent<AudioSource>(get_gameObject());
}

void SoundInstance::ApplyVolume()
{
    if (SoundAlive(source))
        source->set_volume(muted ? 0.0f : currentVolume);
}

void SoundInstance::set_CurrentVolume(float value)
{
    currentVolume = value;
    ApplyVolume();
}

void SoundInstance::set_Muted(bool value)
{
    muted = value;
    ApplyVolume();
}

void SoundInstance::Play(float fadeIn, bool loopPlay, LuaFunctionRef* endFunction)
{
    ReleaseEndFunction(onEnd);
    playing = true;
    loop = loopPlay;
    if (SoundAlive(source))
    {
        source->set_loop(loopPlay);
        source->set_maxDistance(maxDistance);
        source->set_minDistance(minDistance);
    }
    if (fadeIn > 0.0f)
    {
        currentVolume = 0.0f;
        ApplyVolume();
        targetVolume = volume;
        fadeSpeed = volume / fadeIn;
    }
    else
    {
        currentVolume = volume;
        ApplyVolume();
        targetVolume = volume;
        fadeSpeed = 0.0f;
    }
    if (endFunction != nullptr && loopPlay)
    {
        AppLog::Error("SoundInstance.Play: a looping sound never ends; its end function is dropped");
        ReleaseEndFunction(endFunction);
    }
    onEnd = endFunction;
    StartPlayback();
}

void SoundInstance::StartPlayback()
{
    if (!SoundAlive(source) || !SoundAlive(source->get_clip()))
        return;
    source->Play();
    CancelInvoke();
    length = source->get_clip()->get_length();
    if (!loop)
        Invoke(SoundText("OnCompleted"), length);
}

void SoundInstance::Stop(float fadeOut)
{
    if (!playing)
        return;
    playing = false;
    if (fadeOut <= 0.0f)
    {
        CancelInvoke();
        Finish(false);
        return;
    }
    fadeSpeed = currentVolume / fadeOut;
    targetVolume = 0.0f;
}

void SoundInstance::UpdateFade()
{
    if (fadeSpeed > 0.0f && currentVolume != targetVolume)
    {
        const float step =
            fadeSpeed * (targetVolume - currentVolume > 0.0f ? 1.0f : -1.0f) * g_SoundDeltaTime();
        if (std::fabs(step) < std::fabs(targetVolume - currentVolume))
            currentVolume += step;
        else
            currentVolume = targetVolume;
        ApplyVolume();
    }
    if (!playing && targetVolume == 0.0f && currentVolume == 0.0f)
    {
        CancelInvoke();
        Finish(false);
    }
}

void SoundInstance::Finish(bool completed)
{
    playing = false;
    if (release != nullptr)
        release->Release(this, false);
    if (SoundAlive(source))
        source->Stop();
    if (onEnd == nullptr)
        return;
    LuaFunctionRef* function = onEnd;
    onEnd = nullptr;
    LuaVm* vm = LuaVmHolder::Get();
    if (vm == nullptr)
        return;
    lua_State* L = vm->L;
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, function->get_Reference());
    function->Release(L);
    ::lua_pushboolean(L, completed ? 1 : 0);
    vm->PCallNoResults(1);
}

void SoundInstance::OnAppStateChanged(bool flag)
{
    AppLog::Info(std::string("SoundInstance: application state ") + (flag ? "true" : "false"));
    if (!flag)
    {
        currentVolume = 0.1f;
        ApplyVolume();
    }
}

void SoundInstance::OnTeardown()
{
    if (!playing)
        return;
    playing = false;
    CancelInvoke();
    if (release != nullptr)
        release->Release(this, true);
}

// --- SoundGroup ---

void SoundGroup::Construct()
{
    muted = false;
    maxCount = 1;
}

// --- SoundClipEntry ---

void SoundClipEntry::Construct()
{
    clip = nullptr;
    loading = true;
    destroyed = false;
    lastPlayTime = -1.0f;
    pending = tressel::NewList<SoundInstance*>();
    activeCount = 0;
    lastReleaseTime = 0.0f;
    minInterval = kMinInterval;
    maxActive = kMaxActive;
}

void SoundClipEntry::Load(tressel::String* clipName)
{
    name = clipName;
    // The entry stays alive in a handle until the loader delivers.
    const tressel::GCHandle handle = tressel::NewGCHandle(this);
    AssetLoader::LoadAsyncWithTarget(tressel::StringToUtf8(clipName), false, false, [handle](void* asset) {
        auto* entry = static_cast<SoundClipEntry*>(tressel::GCHandleTarget(handle));
        tressel::FreeGCHandle(handle);
        tressel::Object* loaded = asset != nullptr ? GameLibHooks::Assets().toManaged(asset) : nullptr;
        if (entry != nullptr)
            entry->OnLoaded(loaded);
    });
}

void SoundClipEntry::OnLoaded(tressel::Object* asset)
{
    loading = false;
    if (asset != nullptr && !destroyed)
    {
        clip = MovraEngine::AsInstance<AudioClip>(asset);
        for (int32_t k = 0; k < tressel::ListCount(pending); ++k)
        {
            SoundInstance* waiting = tressel::ListAt(pending, k);
            if (!SoundAlive(waiting) || !SoundAlive(waiting->source))
                continue;
            waiting->source->set_clip(clip);
            if (waiting->playing)
                waiting->StartPlayback();
        }
    }
    tressel::ListClear(pending);
}

bool SoundClipEntry::Attach(SoundInstance* sound)
{
    if (SoundAlive(sound->source))
        sound->source->set_clip(nullptr);
    sound->release = nullptr;
    const float now = g_SoundGameTime();
    if (now - lastPlayTime < minInterval || activeCount >= maxActive)
        return false;
    if (loading)
        tressel::ListAdd(pending, sound);
    else if (!SoundAlive(clip))
        return false;
    else if (SoundAlive(sound->source))
        sound->source->set_clip(clip);
    sound->get_gameObject()->set_name(SoundAlive(clip) ? clip->get_name() : name);
    sound->release = this;
    ++activeCount;
    Transform* transform = sound->get_transform();
    transform->set_localPosition(MovraEngine::Vector3(0, 0, 0));
    transform->set_localRotation(MovraEngine::Quaternion(0, 0, 0, 1));
    transform->set_localScale(MovraEngine::Vector3(1, 1, 1));
    lastPlayTime = now;
    return true;
}

void SoundClipEntry::Release(SoundInstance* sound, bool keep)
{
    --activeCount;
    lastReleaseTime = g_SoundGameTime();
    if (SoundAlive(sound->source))
        sound->source->set_clip(nullptr);
    sound->release = nullptr;
    if (!keep && SoundManager::instance != nullptr && SoundAlive(SoundManager::instance))
        SoundManager::instance->Recycle(sound);
}

// --- SoundManager ---

void SoundManager::Construct()
{
    clips = tressel::NewList<SoundClipEntry*>();
    groups = tressel::NewList<SoundGroup*>();
    poolCapacity = 10;
}

void SoundManager::Awake()
{
    Construct();
    GameObject* pool = GameObject::New(kPoolRootName);
    GameObject* clipHolder = GameObject::New(kClipRootName);
    poolRoot = pool->get_transform();
    clipRoot = clipHolder->get_transform();
    poolRoot->set_parent(get_transform());
    clipRoot->set_parent(get_transform());
}

SoundManager* SoundManager::get_Instance()
{
    if (SoundAlive(instance))
        return instance;
    instance = MovraEngine::AsInstance<SoundManager>(Object::FindObjectOfType(MovraEngine::TypeOfClass<SoundManager>()));
    if (!SoundAlive(instance))
        instance = AddSoundComponent<SoundManager>(GameObject::New(kManagerName));
    return instance;
}

void SoundManager::set_PoolCapacity(int32_t value)
{
    if (value > 0)
        poolCapacity = value;
}

SoundGroup* SoundManager::GetGroup(tressel::String* groupName)
{
    for (int32_t k = 0; k < tressel::ListCount(groups); ++k)
    {
        SoundGroup* group = tressel::ListAt(groups, k);
        if (SoundAlive(group) && SameName(group->get_gameObject()->get_name(), groupName))
            return group;
    }
    GameObject* holder = GameObject::New(groupName != nullptr ? tressel::StringToUtf8(groupName).c_str() : "");
    SoundGroup* group = AddSoundComponent<SoundGroup>(holder);
    group->Construct();
    holder->get_transform()->set_parent(get_transform());
    tressel::ListAdd(groups, group);
    return group;
}

SoundClipEntry* SoundManager::FindClip(tressel::String* clipName)
{
    for (int32_t k = 0; k < tressel::ListCount(clips); ++k)
    {
        SoundClipEntry* entry = tressel::ListAt(clips, k);
        if (SoundAlive(entry) && SameName(entry->name, clipName))
            return entry;
    }
    return nullptr;
}

SoundInstance* SoundManager::Play(tressel::String* clipName, tressel::String* groupName, int32_t priority)
{
    SoundGroup* group = GetGroup(groupName);
    Transform* groupTransform = group->get_transform();
    const int32_t children = groupTransform->get_childCount();
    if (children >= group->maxCount)
    {
        int32_t playingCount = 0;
        SoundInstance* evict = nullptr;
        int32_t greatest = INT32_MIN;
        for (int32_t k = 0; k < children; ++k)
        {
            auto* sound = groupTransform->GetChild(k)->get_gameObject()->GetComponent<SoundInstance>();
            if (!SoundAlive(sound) || !sound->playing)
                continue;
            ++playingCount;
            const int32_t p = SoundAlive(sound->source) ? sound->source->get_priority() : 0;
            if (evict == nullptr || p > greatest)
            {
                evict = sound;
                greatest = p;
            }
        }
        if (playingCount >= group->maxCount && evict != nullptr)
        {
            // A smaller number is more important: only a less important sound gives way.
            if (greatest <= priority)
                return nullptr;
            evict->playing = false;
            evict->targetVolume = 0.0f;
            evict->fadeSpeed = evict->currentVolume;
        }
    }
    SoundClipEntry* entry = FindClip(clipName);
    if (entry == nullptr)
    {
        GameObject* holder = GameObject::New(clipName != nullptr ? tressel::StringToUtf8(clipName).c_str() : "");
        entry = AddSoundComponent<SoundClipEntry>(holder);
        entry->Construct();
        holder->get_transform()->set_parent(clipRoot);
        tressel::ListAdd(clips, entry);
        entry->Load(clipName);
        holder->SetActive(false);
    }
    SoundInstance* sound = TakeFromPool();
    sound->muted = group->muted;
    sound->ApplyVolume();
    if (SoundAlive(sound->source))
        sound->source->set_priority(priority);
    sound->group = groupName;
    sound->get_transform()->set_parent(groupTransform);
    if (entry->Attach(sound))
        return sound;
    Recycle(sound);
    return nullptr;
}

SoundInstance* SoundManager::TakeFromPool()
{
    GameObject* holder = nullptr;
    SoundInstance* sound = nullptr;
    const int32_t idle = poolRoot->get_childCount();
    if (idle > 0)
    {
        holder = poolRoot->GetChild(idle - 1)->get_gameObject();
        sound = holder->GetComponent<SoundInstance>();
    }
    else
    {
        if (SoundAlive(Template))
        {
            holder = MovraEngine::CastTo<GameObject>(Object::Instantiate(Template));
            holder->set_name(SoundText(kIdleName));
        }
        else
            holder = GameObject::New(kIdleName);
        sound = AddSoundComponent<SoundInstance>(holder);
    }
    holder->SetActive(true);
    if (SoundAlive(sound->source))
        sound->source->set_enabled(true);
    return sound;
}

void SoundManager::Recycle(SoundInstance* sound)
{
    if (!SoundAlive(sound))
        return;
    GameObject* holder = sound->get_gameObject();
    holder->set_name(SoundText(kIdleName));
    sound->get_transform()->set_parent(poolRoot);
    holder->SetActive(false);
}

void SoundManager::Unload(tressel::String* clipName)
{
    for (int32_t k = 0; k < tressel::ListCount(clips); ++k)
        if (SameName(tressel::ListAt(clips, k)->name, clipName))
        {
            SoundListRemoveAt(clips, k);
            return;
        }
}

bool SoundManager::IsGroupMuted(tressel::String* groupName) { return GetGroup(groupName)->muted; }

void SoundManager::SetGroupMuted(tressel::String* groupName, bool mute, bool applyNow)
{
    SoundGroup* group = GetGroup(groupName);
    group->muted = mute;
    if (!applyNow)
        return;
    Transform* transform = group->get_transform();
    for (int32_t k = 0; k < transform->get_childCount(); ++k)
        if (auto* sound = transform->GetChild(k)->get_gameObject()->GetComponent<SoundInstance>())
            sound->set_Muted(mute);
}

void SoundManager::SetGroupMaxCount(tressel::String* groupName, int32_t count) { GetGroup(groupName)->maxCount = count; }

void SoundManager::Maintain()
{
    if (g_SoundFrameCount() % kMaintainEveryFrames != 0)
        return;
    const float now = g_SoundGameTime();
    for (int32_t k = 0; k < clipRoot->get_childCount(); ++k)
    {
        auto* entry = clipRoot->GetChild(k)->get_gameObject()->GetComponent<SoundClipEntry>();
        if (!SoundAlive(entry) || entry->activeCount != 0 || now - entry->lastReleaseTime <= kIdleClipSeconds)
            continue;
        Unload(entry->name);
        Object::Destroy(entry->get_gameObject());
        break;
    }
    const int32_t excess = poolRoot->get_childCount() - poolCapacity;
    for (int32_t k = 0; k < excess; ++k)
        Object::Destroy(poolRoot->GetChild(k)->get_gameObject());
}

void RegisterSoundManager()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    MovraEngine::RegisterMovraEngineAudio();
    LuaClass<SoundManager>("SoundManager")
        .Static<&SoundManager::get_Instance>("get_Instance")
        .Static<&SoundManager::get_Template>("get_Template")
        .Static<&SoundManager::set_Template>("set_Template")
        .Method<&SoundManager::get_PoolCapacity>("get_PoolCapacity")
        .Method<&SoundManager::set_PoolCapacity>("set_PoolCapacity")
        .Method<&SoundManager::Play>("Play")
        .Method<&SoundManager::Recycle>("Recycle")
        .Method<&SoundManager::Unload>("Unload")
        .Method<&SoundManager::IsGroupMuted>("IsGroupMuted")
        .Method<&SoundManager::SetGroupMuted>("SetGroupMuted")
        .Method<&SoundManager::SetGroupMaxCount>("SetGroupMaxCount")
        .Commit();
    LuaClass<SoundInstance>("SoundInstance")
        .Method<&SoundInstance::get_IsPlaying>("get_IsPlaying")
        .Method<&SoundInstance::set_IsPlaying>("set_IsPlaying")
        .Method<&SoundInstance::get_Volume>("get_Volume")
        .Method<&SoundInstance::set_Volume>("set_Volume")
        .Method<&SoundInstance::get_CurrentVolume>("get_CurrentVolume")
        .Method<&SoundInstance::set_CurrentVolume>("set_CurrentVolume")
        .Method<&SoundInstance::get_Muted>("get_Muted")
        .Method<&SoundInstance::set_Muted>("set_Muted")
        .Method<&SoundInstance::get_MinDistance>("get_MinDistance")
        .Method<&SoundInstance::set_MinDistance>("set_MinDistance")
        .Method<&SoundInstance::get_MaxDistance>("get_MaxDistance")
        .Method<&SoundInstance::set_MaxDistance>("set_MaxDistance")
        .Method<&SoundInstance::get_Group>("get_Group")
        .Method<&SoundInstance::set_Group>("set_Group")
        .Method<&SoundInstance::Play>("Play")
        .Method<&SoundInstance::Stop>("Stop")
        .Commit();
}
} // namespace Game
