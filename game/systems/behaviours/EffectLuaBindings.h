#pragma once
// The Lua classes of the scene effects: the bloom and its settings, the contact relay, the
// trail emitter, the effect chains and camera-path players.
namespace Game
{
void AddEffectClassBindings();
}
