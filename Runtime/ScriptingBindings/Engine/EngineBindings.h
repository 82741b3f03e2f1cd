#pragma once
// Native bodies of the internal calls of the engine's object, hierarchy, application,
// time, random, preference, settings, asset, device and editor-only classes. Each unit
// registers its bodies beside them; RegisterEngineBindings keeps every unit in the
// program and must run before the run time registers its internal calls.
#include <cstdint>
#include <string>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Particles/Rand.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "platform/tressel/InternalCall.h"

void RegisterEngineBindings();

namespace EngineBindings
{
// Supplies the body of one registered name (the name is copied).
void AddBody(const std::string& name, tressel::InternalCall body);

// The typed shortcut properties of Component and GameObject.
struct ShortcutClass
{
    const char* property;
    int classId;
    bool exact;
};
inline constexpr int kShortcutCount = 15;
extern const ShortcutClass kShortcutClasses[kShortcutCount];

// Units of this library; each function keeps its unit (and so its bodies) linked.
void LinkObjectBindings();
void LinkTimeBindings();
void LinkSettingsBindings();
void LinkApplicationBindings();
void LinkAssetBindings();
void LinkDeviceBindings();
void LinkLightBindings();
void LinkPrimitiveBindings();

// Answers capture authorisation through the capture-consent stand-in. In ask mode its
// requests go to the engine's consent dialog, whose reply answers them, and the kinds count
// as not allowed until then; otherwise the camera and the microphone are authorised.
void InstallCaptureConsent(bool ask);

// The engine's random generator (xorshift with 128 bits of state).
using RandomState = Rand;
RandomState& GetRandomState();
// The state a calendar time in seconds seeds.
RandomState SeedRandomState(uint32_t seconds);
uint32_t NextRandom(RandomState& state);
float RandomRange(RandomState& state, float first, float second);
int32_t RandomRangeInt(RandomState& state, int32_t first, int32_t second);

// Hands a log line to the managed Application.CallLogCallback (message, stack trace,
// log type) when the scripting manager exists.
void ForwardLogToScripts(const char* message, const char* stackTrace, int logType);
// Whether OpenURL starts xdg-open (a window is shown) or only logs the address.
void SetOpenURLLaunchesBrowser(bool launches);

// The figures of the graphics capability report that the device record does not
// carry (IDs, video memory, render-target count, formats, feature flags).
struct SystemInfoCaps
{
    int32_t deviceID = 0;
    int32_t vendorID = 0;
    float videoMemoryMB = 0.0f;
    int32_t renderTargetCount = 1;
    int32_t npotSupport = 2;
    int32_t imageEffectLevel = 1;
    bool renderTextureFormats[21] = {};
    bool has3DTextures = false;
    bool hasComputeShaders = false;
    bool hasInstancing = false;
    bool hasSparseTextures = false;
};
SystemInfoCaps& GetSystemInfoCaps();

// A native operation handed to script: a new AsyncOperation whose first field holds it
// (null, and the operation released, when there is none or no class to wrap it).
ScriptingObjectPtr WrapAsyncOperation(class AsyncOperation* operation);

// Whether a path from script lies inside the data, persistent or cache folder (no
// ".." component, absolute and under one of them).
bool IsPathInsideAppFolders(const std::string& path);
} // namespace EngineBindings
