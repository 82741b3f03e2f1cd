#pragma once
// The Lua classes of the game's data layer: ConfigTable and its records, SequenceTables and
// its records, TaskBridge, LongBytes and ULongBytes, DeviceInfo and TimeUtil (the static
// clocks and the frame services' server clock with its countdowns).
namespace Game
{
// Call before the Lua state starts (adds the bindings once).
void RegisterGameDataBindings();
} // namespace Game
