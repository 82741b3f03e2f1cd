// The Lua bindings of the engine's AudioClip and AudioSource: a clip's length, counts and
// samples (read into and written from Lua tables of numbers) and script-made clips; a
// source's clip, playing, looping, volume, priority and distances. Argument errors of the
// managed classes reach Lua as Lua errors.
#include <cstdint>

#include "game/lua/LuaBinder.h"
#include "game/lua/members/engine/GameLibEngine.h"
#include "scripting-api/MovraEngine/Audio/Audio.h"

namespace Game
{
namespace
{
using MovraEngine::AudioClip;
using MovraEngine::AudioSource;
using Floats = tressel::ArrayOf<float>;

// The numbers of the table at the index as a new float array (missing entries are 0).
Floats* LuaAudioFloats(lua_State* L, int index, const char* member)
{
    if (!lua_istable(L, index))
        LuaMarshal::RaiseWithTraceback(L, std::string("AudioClip.") + member + ": the data must be a table of numbers");
    const int count = static_cast<int>(::lua_objlen(L, index));
    auto* array = static_cast<Floats*>(tressel::NewArray(tressel::ClassOf<float>(), count));
    for (int i = 0; i < count; ++i)
    {
        ::lua_rawgeti(L, index, i + 1);
        array->Items()[i] = static_cast<float>(::lua_tonumber(L, -1));
        ::lua_pop(L, 1);
    }
    return array;
}

// clip:GetData(table, offset): fills the table's entries 1..#table from the clip.
int LuaAudioClipGetData(lua_State* L)
{
    AudioClip* self = LuaBind::Receiver<AudioClip>(L);
    Floats* data = LuaAudioFloats(L, 2, "GetData");
    self->GetData(data, LuaNumberTo<int32_t>(::lua_tonumber(L, 3)));
    for (uint32_t i = 0; i < data->length; ++i)
    {
        ::lua_pushnumber(L, data->Items()[i]);
        ::lua_rawseti(L, 2, static_cast<int>(i) + 1);
    }
    return 0;
}

int LuaAudioClipSetData(lua_State* L)
{
    AudioClip* self = LuaBind::Receiver<AudioClip>(L);
    self->SetData(LuaAudioFloats(L, 2, "SetData"), LuaNumberTo<int32_t>(::lua_tonumber(L, 3)));
    return 0;
}

bool LuaAudioFree(const char* name) { return !LuaWrapRegistry::IsBound(name); }
} // namespace

void GameLibEngineMembers::AddAudioClassBindings()
{
    MovraEngine::RegisterMovraEngineAudio();
    if (LuaAudioFree("AudioClip"))
        LuaClass<AudioClip>("AudioClip")
            .Base("Object")
            .Method<&AudioClip::get_length>("get_length")
            .Method<&AudioClip::get_samples>("get_samples")
            .Method<&AudioClip::get_channels>("get_channels")
            .Method<&AudioClip::get_frequency>("get_frequency")
            .Method<&AudioClip::get_isReadyToPlay>("get_isReadyToPlay")
            .Function("GetData", &LuaAudioClipGetData)
            .Function("SetData", &LuaAudioClipSetData)
            .Static<static_cast<AudioClip* (*)(tressel::String*, int32_t, int32_t, int32_t, bool, bool)>(
                &AudioClip::Create)>("Create")
            .Commit();
    if (LuaAudioFree("AudioSource"))
        LuaClass<AudioSource>("AudioSource")
            .Base("Behaviour")
            .Method<&AudioSource::get_clip>("get_clip")
            .Method<&AudioSource::set_clip>("set_clip")
            .Method<static_cast<void (AudioSource::*)()>(&AudioSource::Play)>("Play")
            .Method<&AudioSource::Stop>("Stop")
            .Method<&AudioSource::get_isPlaying>("get_isPlaying")
            .Method<&AudioSource::get_loop>("get_loop")
            .Method<&AudioSource::set_loop>("set_loop")
            .Method<&AudioSource::get_volume>("get_volume")
            .Method<&AudioSource::set_volume>("set_volume")
            .Method<&AudioSource::get_priority>("get_priority")
            .Method<&AudioSource::set_priority>("set_priority")
            .Method<&AudioSource::get_minDistance>("get_minDistance")
            .Method<&AudioSource::set_minDistance>("set_minDistance")
            .Method<&AudioSource::get_maxDistance>("get_maxDistance")
            .Method<&AudioSource::set_maxDistance>("set_maxDistance")
            .Commit();
}
} // namespace Game
