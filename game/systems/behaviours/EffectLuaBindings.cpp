/*
 * Publishes the effect, chain and sequence classes to Lua. AddEffectClassBindings runs four
 * groups, and each class is built and committed only if its name is not bound yet. Most members
 * are bound straight from member pointers; the two calls that accept a Lua function have
 * hand-written wrappers, which check the arguments, turn the function into a registry reference
 * and hand that to the component.
 */
#include "game/systems/behaviours/EffectLuaBindings.h"

#include "game/lua/LuaBinder.h"
#include "game/lua/LuaWrapRegistry.h"
#include "game/systems/behaviours/ContactForwarder.h"
#include "game/systems/behaviours/KezBloom.h"
#include "game/systems/behaviours/TrailEmitter.h"
#include "game/systems/sequences/CameraPath.h"
#include "game/systems/sequences/EffectChain.h"
#include "game/systems/sequences/LuaSequence.h"
#include "game/systems/sequences/LuaSequenceNodes.h"
#include "game/systems/sequences/PathPlayer.h"
#include "game/systems/behaviours/ValueBehaviours.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
// ContactForwarder.SetCallback(forwarder, function or nil).
int ForwarderSetCallback(lua_State* L)
{
    ContactForwarder* self = LuaBind::Receiver<ContactForwarder>(L);
    // A missing argument counts as nil. Passing kNoRef clears the callback and releases the
    // function held before.
    if (::lua_type(L, 2) == LUA_TNIL || ::lua_type(L, 2) == LUA_TNONE)
    {
        self->SetCallback(ContactForwarder::kNoRef);
        return 0;
    }
    // The check comes before anything is stored, so a wrong argument leaves the current callback
    // in place.
    if (::lua_type(L, 2) != LUA_TFUNCTION)
        return luaL_error(L, "ContactForwarder.SetCallback: argument 2 must be a function or nil");
    ::lua_pushvalue(L, 2);
    // luaL_ref pops the value it stores, which is why a copy is pushed first. The forwarder owns
    // the reference from here on and releases it at the next change or in OnDestroy.
    self->SetCallback(::luaL_ref(L, LUA_REGISTRYINDEX));
    return 0;
}

// PathPlayer.Play(player, path name, function or nil): the function is called with the path
// name when the path has been travelled.
int PathPlayerPlay(lua_State* L)
{
    PathPlayer* self = LuaBind::Receiver<PathPlayer>(L);
    // Raises a Lua error for anything but a string or number. Both argument checks run before the
    // reference is made, so a bad call leaves no registry slot behind.
    const char* name = luaL_checkstring(L, 2);
    const int kind = ::lua_type(L, 3);
    if (kind != LUA_TNIL && kind != LUA_TNONE && kind != LUA_TFUNCTION)
        return luaL_error(L, "PathPlayer.Play: argument 3 must be a function or nil");
    // Without a function the player gets its own no-reference value, so Play is called the same
    // way in both cases.
    int32_t ref = PathPlayer::kNoRef;
    if (kind == LUA_TFUNCTION)
    {
        ::lua_pushvalue(L, 3);
        ref = ::luaL_ref(L, LUA_REGISTRYINDEX);
    }
    // The reference is handed over with the call; nothing here releases it afterwards.
    self->Play(tressel::NewString(name), ref);
    return 0;
}

// Asked separately for each class, so a name that is already bound is left alone while the rest of
// its group is still added.
bool Unbound(const char* name) { return !LuaWrapRegistry::IsBound(name); }

void AddBloomClasses()
{
    // A plain object and not a component, so it has no base here, and scripts make one through
    // New, which also fills in the default values.
    if (Unbound("KezBloomSettings"))
        LuaClass<KezBloomSettings>("KezBloomSettings")
            .Static<&KezBloomSettings::New>("New")
            .Field<&KezBloomSettings::useLensTexture>("useLensTexture")
            .Field<&KezBloomSettings::bloomEnabled>("bloomEnabled")
            .Field<&KezBloomSettings::lensTexture>("lensTexture")
            .Field<&KezBloomSettings::lensIntensity>("lensIntensity")
            .Field<&KezBloomSettings::sunRatio>("sunRatio")
            .Field<&KezBloomSettings::sunIntensity>("sunIntensity")
            .Field<&KezBloomSettings::sunThreshold>("sunThreshold")
            .Field<&KezBloomSettings::sunKnee>("sunKnee")
            .Field<&KezBloomSettings::fadeStart>("fadeStart")
            .Field<&KezBloomSettings::fadeEnd>("fadeEnd")
            .Field<&KezBloomSettings::baseIntensity>("baseIntensity")
            .Field<&KezBloomSettings::baseThreshold>("baseThreshold")
            .Field<&KezBloomSettings::baseKnee>("baseKnee")
            .Field<&KezBloomSettings::spread>("spread")
            .Field<&KezBloomSettings::sunFadeAngle>("sunFadeAngle")
            .Field<&KezBloomSettings::innerScaleBase>("innerScaleBase")
            .Field<&KezBloomSettings::outerScaleBase>("outerScaleBase")
            .Commit();
    // ChainLength is static and so shared by all bloom components; it is read when a component is
    // constructed, so a change from Lua does not resize existing ones. Calling
    // get_materialProperty from a script can create the material. The values worked out per frame,
    // such as sunFactor and intensity, are not published.
    if (Unbound("KezBloom"))
        LuaClass<KezBloom>("KezBloom")
            .Base("Behaviour")
            .Field<&KezBloom::settings>("settings")
            .Field<&KezBloom::settingsA>("settingsA")
            .Field<&KezBloom::settingsB>("settingsB")
            .Field<&KezBloom::sun>("sun")
            .Field<&KezBloom::shader>("shader")
            .Field<&KezBloom::lensTextureB>("lensTextureB")
            .Field<&KezBloom::blendWeight>("blendWeight")
            .Field<&KezBloom::textureFormat>("textureFormat")
            .Field<&KezBloom::spareFlag>("spareFlag")
            .Field<&KezBloom::debugStop>("debugStop")
            .Field<&KezBloom::debugStage>("debugStage")
            .StaticField<&KezBloom::ChainLength>("ChainLength")
            .Method<&KezBloom::get_camera>("get_camera")
            .Method<&KezBloom::get_shaderProperty>("get_shaderProperty")
            .Method<&KezBloom::get_materialProperty>("get_materialProperty")
            .Method<&KezBloom::BlendSettings>("BlendSettings")
            .Commit();
}

void AddRelayClasses()
{
    // SetCallback goes through the wrapper because the member itself takes a registry reference,
    // while scripts pass a function.
    if (Unbound("ContactForwarder"))
        LuaClass<ContactForwarder>("ContactForwarder")
            .Base("Behaviour")
            .Function("SetCallback", &ForwarderSetCallback)
            .Commit();
    if (Unbound("TrailEmitter"))
        LuaClass<TrailEmitter>("TrailEmitter")
            .Base("Behaviour")
            .Field<&TrailEmitter::step>("step")
            .Field<&TrailEmitter::amplitudeMin>("amplitudeMin")
            .Field<&TrailEmitter::amplitudeMax>("amplitudeMax")
            .Field<&TrailEmitter::areaSize>("areaSize")
            .Commit();
}

void AddChainClasses()
{
    if (Unbound("EffectChain"))
        LuaClass<EffectChain>("EffectChain")
            .Base("Behaviour")
            .Field<&EffectChain::halted>("halted")
            .Method<&EffectChain::AllReady>("AllReady")
            .Method<&EffectChain::ReleaseAll>("ReleaseAll")
            .Method<&EffectChain::GetName>("GetName")
            .Commit();
    if (Unbound("EffectNode"))
        LuaClass<EffectNode>("EffectNode")
            .Base("Behaviour")
            .Field<&EffectNode::delay>("delay")
            .Method<&EffectNode::Restart>("Restart")
            .Method<&EffectNode::Finish>("Finish")
            .Method<&EffectNode::IsFinished>("IsFinished")
            .Commit();
    // Bases are given by their Lua name. EffectNode is added just above, so the name is known by
    // the time it is used here.
    if (Unbound("CameraPathPlayer"))
        LuaClass<CameraPathPlayer>("CameraPathPlayer")
            .Base("EffectNode")
            .Field<&CameraPathPlayer::pathObject>("pathObject")
            .Field<&CameraPathPlayer::useTarget>("useTarget")
            .Field<&CameraPathPlayer::target>("target")
            .Field<&CameraPathPlayer::lookMode>("lookMode")
            .Field<&CameraPathPlayer::lookAt>("lookAt")
            .Method<&CameraPathPlayer::Play>("Play")
            .Commit();
    if (Unbound("CameraPath"))
        LuaClass<CameraPath>("CameraPath")
            .Base("Behaviour")
            .Field<&CameraPath::startSpeed>("startSpeed")
            .Method<&CameraPath::Rebuild>("Rebuild")
            .Commit();
}
void AddSequenceClasses()
{
    // The Lua name differs from the C++ type: scripts see SequenceRoot, not SequenceRootLua.
    if (Unbound("SequenceRoot"))
        LuaClass<SequenceRootLua>("SequenceRoot")
            .Base("Behaviour")
            .Method<&SequenceRootLua::Complete>("Complete")
            .Commit();
    // Publishes no members and serves as the base of the node classes below. They name it
    // SequenceNode, its Lua name, and not SequenceNodeBase, so it has to keep this name and come
    // first.
    if (Unbound("SequenceNode"))
        LuaClass<SequenceNodeBase>("SequenceNode").Base("Behaviour").Commit();
    if (Unbound("LuaShakeNode"))
        LuaClass<LuaShakeNode>("LuaShakeNode").Base("SequenceNode").Method<&LuaShakeNode::Configure>("Configure").Commit();
    // ScaleTo is bound as a static, so scripts call it without a node in hand.
    if (Unbound("LuaTimedNode"))
        LuaClass<LuaTimedNode>("LuaTimedNode").Base("SequenceNode").Static<&LuaTimedNode::ScaleTo>("ScaleTo").Commit();
    if (Unbound("LuaTimeoutNode"))
        LuaClass<LuaTimeoutNode>("LuaTimeoutNode")
            .Base("SequenceNode")
            .Method<&LuaTimeoutNode::SetTimeout>("SetTimeout")
            .Commit();
    if (Unbound("LuaGroupNode"))
        LuaClass<LuaGroupNode>("LuaGroupNode").Base("SequenceNode").Method<&LuaGroupNode::SetGroup>("SetGroup").Commit();
    if (Unbound("LuaCurveNode"))
        LuaClass<LuaCurveNode>("LuaCurveNode").Base("SequenceNode").Method<&LuaCurveNode::SetTarget>("SetTarget").Commit();
    if (Unbound("SequenceWatchTarget"))
        LuaClass<SequenceWatchTarget>("SequenceWatchTarget")
            .Base("Behaviour")
            .Field<&SequenceWatchTarget::count>("count")
            .Field<&SequenceWatchTarget::done>("done")
            .Commit();
    // Play uses the wrapper for its optional function argument, and AddTo is static because it is
    // called before there is a player to call it on; the other two are bound directly.
    if (Unbound("PathPlayer"))
        LuaClass<PathPlayer>("PathPlayer")
            .Base("Behaviour")
            .Static<&PathPlayer::AddTo>("AddTo")
            .Function("Play", &PathPlayerPlay)
            .Method<&PathPlayer::SetRoot>("SetRoot")
            .Method<&PathPlayer::Stop>("Stop")
            .Commit();
}
} // namespace

void AddEffectClassBindings()
{
    // The groups can run in any order: a base named in one of them is either added earlier in the
    // same group or is Behaviour, which none of them adds.
    AddBloomClasses();
    AddRelayClasses();
    AddChainClasses();
    AddSequenceClasses();
}
} // namespace Game
