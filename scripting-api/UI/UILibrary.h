#pragma once
// The engine UI library, the managed image "MovraEngine.UI.dll" (namespaces
// MovraEngine.UI and MovraEngine.EventSystems): components, pools, events and their
// dispatch to handler components.
namespace MovraEngine::UI
{
inline constexpr const char* kUIImageName = "MovraEngine.UI.dll";
inline constexpr const char* kUINamespace = "MovraEngine.UI";
inline constexpr const char* kEventSystemsNamespace = "MovraEngine.EventSystems";

// Keeps every unit of the library (and so its class registrations) in the program,
// with the engine areas it builds on. Call before the run time starts.
void RegisterMovraEngineUI();
} // namespace MovraEngine::UI
