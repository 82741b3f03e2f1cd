/*
 * Connects the Time, Random, PlayerPrefs, Display and Gizmos facades to the engine and registers
 * their classes with the run time. Calls go through slots that join a C++ function type to a
 * textual signature, and much of the code simply forwards. PlayerPrefs adds a rule: a refused
 * write becomes an exception. Display adds state: a list of display objects, the main display and
 * a delegate for change handlers, set up on first use by EnsureDisplays. RecreateDisplayList
 * replaces the list, and FireDisplaysUpdated separately tells the handlers.
 */
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"

#include "scripting-api/MovraEngine/Core/CoreRegistration.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

// Null here doubles as the marker that the display state has not been set up. EnsureDisplays tests
// this pointer alone, so it must not be put back to null once handlers have been added.
tressel::ArrayOf<Display*>* Display::displays = nullptr;
// The same object as item 0 of displays, not a separate one. StaticConstruct and
// RecreateDisplayList both keep the two in step.
Display* Display::_mainDisplay = nullptr;
// Null means that no handler is registered, and FireDisplaysUpdated then does nothing.
Display::DisplaysUpdatedDelegate* Display::onDisplaysUpdated = nullptr;

namespace detail
{
// Deliberately empty: being referenced from start-up is its whole job, as that brings the static
// objects below into the link.
void LinkPlatformFacades() {}
} // namespace detail

namespace
{
// Shared by the integer and string setters, so the text does not mention the type of the value.
const char* const kPreferencesFull = "The preferences could not be saved: the store refused the value.";

// Relies on literal concatenation, as do the three similar macros below: TIME_CALL("get_time()")
// gives "MovraEngine.Time::get_time()".
#define TIME_CALL(name) "MovraEngine.Time::" name
CallSlot<float> s_Time(TIME_CALL("get_time()"));
CallSlot<float> s_TimeSinceLevelLoad(TIME_CALL("get_timeSinceLevelLoad()"));
CallSlot<float> s_DeltaTime(TIME_CALL("get_deltaTime()"));
CallSlot<float> s_FixedTime(TIME_CALL("get_fixedTime()"));
CallSlot<float> s_UnscaledTime(TIME_CALL("get_unscaledTime()"));
CallSlot<float> s_UnscaledDeltaTime(TIME_CALL("get_unscaledDeltaTime()"));
CallSlot<float> s_GetFixedDeltaTime(TIME_CALL("get_fixedDeltaTime()"));
// System.Single in the text stands for float in the slot type. A mismatch between the two would
// not be caught by the compiler.
CallSlot<void, float> s_SetFixedDeltaTime(TIME_CALL("set_fixedDeltaTime(System.Single)"));
CallSlot<float> s_GetMaximumDeltaTime(TIME_CALL("get_maximumDeltaTime()"));
CallSlot<void, float> s_SetMaximumDeltaTime(TIME_CALL("set_maximumDeltaTime(System.Single)"));
CallSlot<float> s_SmoothDeltaTime(TIME_CALL("get_smoothDeltaTime()"));
CallSlot<float> s_GetTimeScale(TIME_CALL("get_timeScale()"));
CallSlot<void, float> s_SetTimeScale(TIME_CALL("set_timeScale(System.Single)"));
CallSlot<int32_t> s_FrameCount(TIME_CALL("get_frameCount()"));
CallSlot<int32_t> s_RenderedFrameCount(TIME_CALL("get_renderedFrameCount()"));
CallSlot<float> s_RealtimeSinceStartup(TIME_CALL("get_realtimeSinceStartup()"));
CallSlot<int32_t> s_GetCaptureFramerate(TIME_CALL("get_captureFramerate()"));
CallSlot<void, int32_t> s_SetCaptureFramerate(TIME_CALL("set_captureFramerate(System.Int32)"));

CallSlot<float, float, float> s_RandomRange("MovraEngine.Random::Range(System.Single,System.Single)");
// The integer form is bound under the name RandomRangeInt, whereas the class definition offers
// both the float and the integer form to scripts as Range.
CallSlot<int32_t, int32_t, int32_t> s_RandomRangeInt("MovraEngine.Random::RandomRangeInt(System.Int32,System.Int32)");

#define PREFS_CALL(name) "MovraEngine.PlayerPrefs::" name
CallSlot<bool, String*, int32_t> s_TrySetInt(PREFS_CALL("TrySetInt(System.String,System.Int32)"));
// The signature says TrySetSetString, the same spelling as the method entry further down, while
// the slot variable has the shorter name. Keep the two strings alike when editing either.
CallSlot<bool, String*, String*> s_TrySetString(PREFS_CALL("TrySetSetString(System.String,System.String)"));
CallSlot<int32_t, String*, int32_t> s_GetInt(PREFS_CALL("GetInt(System.String,System.Int32)"));
CallSlot<String*, String*, String*> s_GetString(PREFS_CALL("GetString(System.String,System.String)"));
CallSlot<bool, String*> s_HasKey(PREFS_CALL("HasKey(System.String)"));
CallSlot<void, String*> s_DeleteKey(PREFS_CALL("DeleteKey(System.String)"));

#define DISPLAY_CALL(name) "MovraEngine.Display::" name
// A display is identified by an opaque handle, System.IntPtr in the text and void* here. The two
// int32_t pointers are outputs that receive width and then height.
CallSlot<void, void*, int32_t*, int32_t*> s_SystemExt(DISPLAY_CALL("GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)"));
CallSlot<void, void*, int32_t*, int32_t*> s_RenderingExt(
    DISPLAY_CALL("GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)"));
// Outputs again, in the order colour and then depth. Both have the same type, so exchanging them
// would compile and return the wrong buffer.
CallSlot<void, void*, RenderBuffer*, RenderBuffer*> s_RenderingBuffers(
    DISPLAY_CALL("GetRenderingBuffersImpl(System.IntPtr,MovraEngine.RenderBuffer&,MovraEngine.RenderBuffer&)"));
CallSlot<void, void*, int32_t, int32_t> s_SetRenderingResolution(
    DISPLAY_CALL("SetRenderingResolutionImpl(System.IntPtr,System.Int32,System.Int32)"));
CallSlot<void, void*> s_ActivateDisplay(DISPLAY_CALL("ActivateDisplayImpl(System.IntPtr)"));

#define GIZMOS_CALL(name) "MovraEngine.Gizmos::" name
// Vectors and colours go by address, but the sphere's radius goes by value, which is why its
// signature has System.Single without the & mark.
CallSlot<void, Vector3*, Vector3*> s_GizmoLine(GIZMOS_CALL("INTERNAL_CALL_DrawLine(MovraEngine.Vector3&,MovraEngine.Vector3&)"));
CallSlot<void, Vector3*, float> s_GizmoSphere(GIZMOS_CALL("INTERNAL_CALL_DrawWireSphere(MovraEngine.Vector3&,System.Single)"));
CallSlot<void, Vector3*, Vector3*> s_GizmoCube(
    GIZMOS_CALL("INTERNAL_CALL_DrawWireCube(MovraEngine.Vector3&,MovraEngine.Vector3&)"));
CallSlot<void, Color*> s_GetGizmoColor(GIZMOS_CALL("INTERNAL_get_color(MovraEngine.Color&)"));
CallSlot<void, Color*> s_SetGizmoColor(GIZMOS_CALL("INTERNAL_set_color(MovraEngine.Color&)"));

ClassDef<Time> s_TimeClass(kEngineImageName, "MovraEngine", "Time", [](ClassBuilder<Time>& c) {
    c.Method<&Time::get_time>("get_time");
    c.Method<&Time::get_timeSinceLevelLoad>("get_timeSinceLevelLoad");
    c.Method<&Time::get_deltaTime>("get_deltaTime");
    c.Method<&Time::get_fixedTime>("get_fixedTime");
    c.Method<&Time::get_unscaledTime>("get_unscaledTime");
    c.Method<&Time::get_unscaledDeltaTime>("get_unscaledDeltaTime");
    c.Method<&Time::get_fixedDeltaTime>("get_fixedDeltaTime");
    c.Method<&Time::set_fixedDeltaTime>("set_fixedDeltaTime");
    c.Method<&Time::get_maximumDeltaTime>("get_maximumDeltaTime");
    c.Method<&Time::set_maximumDeltaTime>("set_maximumDeltaTime");
    c.Method<&Time::get_smoothDeltaTime>("get_smoothDeltaTime");
    c.Method<&Time::get_timeScale>("get_timeScale");
    c.Method<&Time::set_timeScale>("set_timeScale");
    c.Method<&Time::get_frameCount>("get_frameCount");
    c.Method<&Time::get_renderedFrameCount>("get_renderedFrameCount");
    c.Method<&Time::get_realtimeSinceStartup>("get_realtimeSinceStartup");
    c.Method<&Time::get_captureFramerate>("get_captureFramerate");
    c.Method<&Time::set_captureFramerate>("set_captureFramerate");
}, kStaticClass);
ClassDef<Random> s_RandomClass(kEngineImageName, "MovraEngine", "Random", [](ClassBuilder<Random>& c) {
    // Range has a float and an integer overload, so the cast is needed to name one of them as a
    // template argument. Both entries share the public name.
    c.Method<static_cast<float (*)(float, float)>(&Random::Range)>("Range");
    c.Method<static_cast<int32_t (*)(int32_t, int32_t)>(&Random::Range)>("Range");
    c.Method<&Random::RandomRangeInt>("RandomRangeInt", kPrivateMethod);
}, kStaticClass);
// The second template argument names the base class, which makes this a run-time exception type
// that tressel::Raise can be given.
ClassDef<PlayerPrefsException, tressel::Exception> s_PrefsException(kEngineImageName, "MovraEngine",
                                                                     "PlayerPrefsException",
                                                                     [](ClassBuilder<PlayerPrefsException>& c) {
    c.Constructor<&PlayerPrefsException::Construct>();
});
ClassDef<PlayerPrefs> s_PrefsClass(kEngineImageName, "MovraEngine", "PlayerPrefs", [](ClassBuilder<PlayerPrefs>& c) {
    // The two TrySet methods report refusal as false and are registered as private. Scripts are
    // offered SetInt and SetString, which turn that false into an exception.
    c.Method<&PlayerPrefs::TrySetInt>("TrySetInt", kPrivateMethod);
    c.Method<&PlayerPrefs::TrySetSetString>("TrySetSetString", kPrivateMethod);
    c.Method<&PlayerPrefs::SetInt>("SetInt");
    c.Method<&PlayerPrefs::SetString>("SetString");
    // The form with a default and the form without one are separate entries under the same name,
    // chosen here by casting to the exact function type.
    c.Method<static_cast<int32_t (*)(String*, int32_t)>(&PlayerPrefs::GetInt)>("GetInt");
    c.Method<static_cast<int32_t (*)(String*)>(&PlayerPrefs::GetInt)>("GetInt");
    c.Method<static_cast<String* (*)(String*, String*)>(&PlayerPrefs::GetString)>("GetString");
    c.Method<static_cast<String* (*)(String*)>(&PlayerPrefs::GetString)>("GetString");
    c.Method<&PlayerPrefs::HasKey>("HasKey");
    c.Method<&PlayerPrefs::DeleteKey>("DeleteKey");
}, kStaticClass);
ClassDef<RenderBuffer> s_RenderBufferClass(kEngineImageName, "MovraEngine", "RenderBuffer",
                                           [](ClassBuilder<RenderBuffer>& c) {
    // Both fields are registered as private, and the type has no method entries, so it serves as a
    // value passed between the engine and callers of the buffer getters.
    c.Field("m_RenderTextureInstanceID", &RenderBuffer::m_RenderTextureInstanceID, tressel::kFieldPrivate);
    c.Field("m_BufferPtr", &RenderBuffer::m_BufferPtr, tressel::kFieldPrivate);
});
// The slash in the name expresses nesting: DisplaysUpdatedDelegate belongs to Display. Its base is
// MulticastDelegate, so one delegate value can hold several handlers.
ClassDef<Display::DisplaysUpdatedDelegate, tressel::MulticastDelegate> s_DisplaysUpdated(
    kEngineImageName, "MovraEngine", "Display/DisplaysUpdatedDelegate",
    [](ClassBuilder<Display::DisplaysUpdatedDelegate>& c) {
    c.Virtual<&Display::DisplaysUpdatedDelegate::Invoke>("Invoke");
}, tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<Display> s_DisplayClass(kEngineImageName, "MovraEngine", "Display", [](ClassBuilder<Display>& c) {
    c.Field("nativeDisplay", &Display::nativeDisplay, tressel::kFieldPrivate);
    // Registered with the default flags, unlike the two static fields after it, which are marked
    // private.
    c.StaticField("displays", &Display::displays);
    c.StaticField("_mainDisplay", &Display::_mainDisplay, tressel::kFieldPrivate);
    c.StaticField("onDisplaysUpdated", &Display::onDisplaysUpdated, tressel::kFieldPrivate);
    // Construct is overloaded too, once without arguments and once with a native handle, and each
    // version becomes a constructor entry. The casts use member pointer types because these are
    // instance methods.
    c.Constructor<static_cast<void (Display::*)()>(&Display::Construct)>();
    c.Constructor<static_cast<void (Display::*)(void*)>(&Display::Construct)>();
    c.Method<&Display::add_onDisplaysUpdated>("add_onDisplaysUpdated");
    c.Method<&Display::remove_onDisplaysUpdated>("remove_onDisplaysUpdated");
    c.Method<&Display::get_renderingWidth>("get_renderingWidth");
    c.Method<&Display::get_renderingHeight>("get_renderingHeight");
    c.Method<&Display::get_systemWidth>("get_systemWidth");
    c.Method<&Display::get_systemHeight>("get_systemHeight");
    c.Method<&Display::get_colorBuffer>("get_colorBuffer");
    c.Method<&Display::get_depthBuffer>("get_depthBuffer");
    c.Method<&Display::Activate>("Activate");
    c.Method<&Display::SetRenderingResolution>("SetRenderingResolution");
    c.Method<&Display::get_main>("get_main");
    c.Method<&Display::get_displays>("get_displays");
    c.Method<&Display::RecreateDisplayList>("RecreateDisplayList", kPrivateMethod);
    c.Method<&Display::FireDisplaysUpdated>("FireDisplaysUpdated", kPrivateMethod);
    // The Impl entries are static and take the handle as an explicit argument, whereas the public
    // getters above take it from the object.
    c.Method<&Display::GetSystemExtImpl>("GetSystemExtImpl", kPrivateMethod);
    c.Method<&Display::GetRenderingExtImpl>("GetRenderingExtImpl", kPrivateMethod);
    c.Method<&Display::GetRenderingBuffersImpl>("GetRenderingBuffersImpl", kPrivateMethod);
    c.Method<&Display::SetRenderingResolutionImpl>("SetRenderingResolutionImpl", kPrivateMethod);
    c.Method<&Display::ActivateDisplayImpl>("ActivateDisplayImpl", kPrivateMethod);
}, tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<Gizmos> s_GizmosClass(kEngineImageName, "MovraEngine", "Gizmos", [](ClassBuilder<Gizmos>& c) {
    c.Method<&Gizmos::DrawLine>("DrawLine");
    c.Method<&Gizmos::DrawWireSphere>("DrawWireSphere");
    c.Method<&Gizmos::DrawWireCube>("DrawWireCube");
    c.Method<&Gizmos::get_color>("get_color");
    c.Method<&Gizmos::set_color>("set_color");
    c.Method<&Gizmos::INTERNAL_CALL_DrawLine>("INTERNAL_CALL_DrawLine", kPrivateMethod);
    c.Method<&Gizmos::INTERNAL_CALL_DrawWireSphere>("INTERNAL_CALL_DrawWireSphere", kPrivateMethod);
    c.Method<&Gizmos::INTERNAL_CALL_DrawWireCube>("INTERNAL_CALL_DrawWireCube", kPrivateMethod);
    c.Method<&Gizmos::INTERNAL_get_color>("INTERNAL_get_color", kPrivateMethod);
    c.Method<&Gizmos::INTERNAL_set_color>("INTERNAL_set_color", kPrivateMethod);
}, kStaticClass);

// The display list's initial state: one display with handle 0, which is the main one.
void EnsureDisplays()
{
    // StaticConstruct also clears onDisplaysUpdated, so it has to run before a handler is stored
    // and not afterwards. The non-null check guarantees this: once the array exists, later calls
    // leave the handlers alone.
    if (Display::displays == nullptr)
        Display::StaticConstruct();
}
} // namespace

// --- Time and Random ---

float Time::get_time() { return s_Time.Get()(); }
// The time getters store nothing on this side, so each read is a new call into the engine. Code
// that needs one consistent value for a whole calculation can keep it in a local variable.
float Time::get_timeSinceLevelLoad() { return s_TimeSinceLevelLoad.Get()(); }
float Time::get_deltaTime() { return s_DeltaTime.Get()(); }
float Time::get_fixedTime() { return s_FixedTime.Get()(); }
float Time::get_unscaledTime() { return s_UnscaledTime.Get()(); }
float Time::get_unscaledDeltaTime() { return s_UnscaledDeltaTime.Get()(); }
float Time::get_fixedDeltaTime() { return s_GetFixedDeltaTime.Get()(); }
// The setters in this group pass the value through without clamping or checking it, so any limits
// are the engine's to apply.
void Time::set_fixedDeltaTime(float value) { s_SetFixedDeltaTime.Get()(value); }
float Time::get_maximumDeltaTime() { return s_GetMaximumDeltaTime.Get()(); }
void Time::set_maximumDeltaTime(float value) { s_SetMaximumDeltaTime.Get()(value); }
float Time::get_smoothDeltaTime() { return s_SmoothDeltaTime.Get()(); }
float Time::get_timeScale() { return s_GetTimeScale.Get()(); }
void Time::set_timeScale(float value) { s_SetTimeScale.Get()(value); }
int32_t Time::get_frameCount() { return s_FrameCount.Get()(); }
int32_t Time::get_renderedFrameCount() { return s_RenderedFrameCount.Get()(); }
float Time::get_realtimeSinceStartup() { return s_RealtimeSinceStartup.Get()(); }
int32_t Time::get_captureFramerate() { return s_GetCaptureFramerate.Get()(); }
void Time::set_captureFramerate(int32_t value) { s_SetCaptureFramerate.Get()(value); }

// Neither form compares min with max or swaps them; the arguments arrive at the engine in the
// order given.
float Random::Range(float min, float max) { return s_RandomRange.Get()(min, max); }
int32_t Random::RandomRangeInt(int32_t min, int32_t max) { return s_RandomRangeInt.Get()(min, max); }

// --- PlayerPrefs ---

namespace
{
// Marked noreturn because control leaves through Raise, which lets the setters end with this call
// and need no return path after it.
[[noreturn]] void RaisePreferencesRefused()
{
    auto* exception = static_cast<PlayerPrefsException*>(tressel::NewObject(tressel::ClassOf<PlayerPrefsException>()));
    // The C++ text is turned into a run-time string first, as the exception carries a String and
    // not a char pointer. Construct must come before Raise so that handlers find the message in
    // place.
    exception->Construct(tressel::NewString(kPreferencesFull));
    tressel::Raise(exception);
}
} // namespace

// Returns the store's answer as it is. Code that wants to handle refusal without an exception can
// test this result.
bool PlayerPrefs::TrySetInt(String* key, int32_t value) { return s_TrySetInt.Get()(key, value); }
bool PlayerPrefs::TrySetSetString(String* key, String* value) { return s_TrySetString.Get()(key, value); }
void PlayerPrefs::SetInt(String* key, int32_t value)
{
    // A normal return means that the store accepted the value. If TrySetInt gives false for key
    // "level" and value 7, a PlayerPrefsException is raised and the caller's next statement does
    // not run.
    if (!TrySetInt(key, value))
        RaisePreferencesRefused();
}
void PlayerPrefs::SetString(String* key, String* value)
{
    // Same contract as SetInt, so callers can treat both kinds of write alike.
    if (!TrySetSetString(key, value))
        RaisePreferencesRefused();
}
// The default travels to the store with the key in a single call. There is no HasKey test
// beforehand, so the lookup and the choice of the default are not split into two steps.
int32_t PlayerPrefs::GetInt(String* key, int32_t defaultValue) { return s_GetInt.Get()(key, defaultValue); }
String* PlayerPrefs::GetString(String* key, String* defaultValue) { return s_GetString.Get()(key, defaultValue); }
// Builds the default with NewString on each call, so the slot receives a string object and not a
// null pointer when the caller names no default.
String* PlayerPrefs::GetString(String* key) { return s_GetString.Get()(key, tressel::NewString("")); }
bool PlayerPrefs::HasKey(String* key) { return s_HasKey.Get()(key); }
void PlayerPrefs::DeleteKey(String* key) { s_DeleteKey.Get()(key); }

// --- Display ---

void Display::StaticConstruct()
{
    // Assigned before the first display is created, which already marks the state as set up. New
    // does not call EnsureDisplays, so there is no recursion in either case.
    displays = tressel::NewArrayOf<Display*>(tressel::ClassOf<Display>(), 1);
    // The null handle is the handle 0 of the initial display. It is passed on to the engine like
    // any other handle, so the display methods need no special case for it.
    displays->Items()[0] = New(nullptr);
    _mainDisplay = displays->Items()[0];
    // Starts with no handlers; this reset is the reason add_onDisplaysUpdated makes sure of the
    // set-up first.
    onDisplaysUpdated = nullptr;
}

// Combines the two steps of creation, allocation by NewObject and initialisation by Construct, so
// that callers get a Display which already has its handle.
Display* Display::New(void* handle)
{
    auto* display = static_cast<Display*>(tressel::NewObject(tressel::ClassOf<Display>()));
    display->Construct(handle);
    return display;
}

void Display::add_onDisplaysUpdated(DisplaysUpdatedDelegate* handler)
{
    // Without this, a handler stored while displays was still null would be lost as soon as
    // another method triggered StaticConstruct.
    EnsureDisplays();
    // The combined delegate is a result that has to be stored back; combining does not by itself
    // update the field. CastClass then returns the general delegate type to
    // DisplaysUpdatedDelegate with a run-time check.
    onDisplaysUpdated = static_cast<DisplaysUpdatedDelegate*>(tressel::CastClass(
        tressel::DelegateCombine(onDisplaysUpdated, handler), tressel::ClassOf<DisplaysUpdatedDelegate>()));
}

void Display::remove_onDisplaysUpdated(DisplaysUpdatedDelegate* handler)
{
    // Keeps the order of events the same as when adding: set-up first, then the change to the
    // handler field.
    EnsureDisplays();
    onDisplaysUpdated = static_cast<DisplaysUpdatedDelegate*>(tressel::CastClass(
        tressel::DelegateRemove(onDisplaysUpdated, handler), tressel::ClassOf<DisplaysUpdatedDelegate>()));
}

// The engine reports both extents in one call, so the height is fetched as well and dropped.
// Reading width and height takes two calls, and a resolution change between them could give a pair
// that never existed together.
int32_t Display::get_renderingWidth()
{
    // Zero is the answer if the engine leaves the outputs untouched; the other size getters start
    // the same way.
    int32_t width = 0;
    int32_t height = 0;
    s_RenderingExt.Get()(nativeDisplay, &width, &height);
    return width;
}
int32_t Display::get_renderingHeight()
{
    int32_t width = 0;
    int32_t height = 0;
    s_RenderingExt.Get()(nativeDisplay, &width, &height);
    return height;
}
// Uses the system slot, not the rendering one, so the result can differ from get_renderingWidth
// after SetRenderingResolution.
int32_t Display::get_systemWidth()
{
    int32_t width = 0;
    int32_t height = 0;
    s_SystemExt.Get()(nativeDisplay, &width, &height);
    return width;
}
int32_t Display::get_systemHeight()
{
    int32_t width = 0;
    int32_t height = 0;
    s_SystemExt.Get()(nativeDisplay, &width, &height);
    return height;
}
RenderBuffer Display::get_colorBuffer()
{
    // Empty braces set both fields of the struct to zero, so an output that the engine does not
    // write is still well defined.
    RenderBuffer color{};
    RenderBuffer depth{};
    s_RenderingBuffers.Get()(nativeDisplay, &color, &depth);
    return color;
}
// Makes the same call as get_colorBuffer and keeps the second output instead of the first.
RenderBuffer Display::get_depthBuffer()
{
    RenderBuffer color{};
    RenderBuffer depth{};
    s_RenderingBuffers.Get()(nativeDisplay, &color, &depth);
    return depth;
}
void Display::Activate() { s_ActivateDisplay.Get()(nativeDisplay); }
// Only forwards the request for this display's handle. No size is remembered here, so the getters
// go on reporting what the engine says.
void Display::SetRenderingResolution(int32_t width, int32_t height)
{
    s_SetRenderingResolution.Get()(nativeDisplay, width, height);
}

Display* Display::get_main()
{
    // Lets a caller ask for the main display before anything else has touched the class; without
    // it the first call could return null.
    EnsureDisplays();
    return _mainDisplay;
}

// Hands out the array itself, not a copy, so a change made to its items is seen by every other
// holder. After RecreateDisplayList an array obtained earlier is out of date, because the rebuild
// makes a new one.
tressel::ArrayOf<Display*>* Display::get_displays()
{
    EnsureDisplays();
    return displays;
}

// Replaces the whole list with new Display objects, one per handle and in the same order. Old
// Display objects are not updated or reused, so code that compares display pointers must fetch
// them again. Handlers are not called from here; that is left to FireDisplaysUpdated.
void Display::RecreateDisplayList(tressel::ArrayOf<void*>* handles)
{
    // Checked before any state is touched, so a null array raises and leaves the current displays
    // as they were.
    if (handles == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // Comes before the test for an empty list, so that even then there is a valid display to keep.
    // It also gets StaticConstruct out of the way before the list is replaced.
    EnsureDisplays();
    // An empty list would leave no main display: the current displays stay.
    if (handles->length == 0)
        return;
    auto* rebuilt = tressel::NewArrayOf<Display*>(tressel::ClassOf<Display>(), static_cast<int32_t>(handles->length));
    displays = rebuilt;
    for (uint32_t i = 0; i < handles->length; ++i)
        rebuilt->Items()[i] = New(handles->Items()[i]);
    // Must follow the loop, since item 0 is filled there, and is valid because the length is at
    // least 1 by now. With handles h0 and h1 the list gets two displays, and the one built from h0
    // becomes the main display.
    _mainDisplay = rebuilt->Items()[0];
}

void Display::FireDisplaysUpdated()
{
    // The local copy means that the pointer tested is the pointer invoked. A handler that adds or
    // removes handlers reassigns the field, not this variable. No set-up is needed first: if
    // nothing was ever added, the field is null.
    DisplaysUpdatedDelegate* handlers = onDisplaysUpdated;
    if (handlers != nullptr)
        handlers->Invoke();
}

// The references are turned into pointers to the caller's own variables, so unlike the getters
// there is no zeroing here: what the engine does not write keeps its old value.
void Display::GetSystemExtImpl(void* handle, int32_t& width, int32_t& height) { s_SystemExt.Get()(handle, &width, &height); }
void Display::GetRenderingExtImpl(void* handle, int32_t& width, int32_t& height)
{
    s_RenderingExt.Get()(handle, &width, &height);
}
// The colour reference must come first, in the order the slot expects.
void Display::GetRenderingBuffersImpl(void* handle, RenderBuffer& color, RenderBuffer& depth)
{
    s_RenderingBuffers.Get()(handle, &color, &depth);
}
void Display::SetRenderingResolutionImpl(void* handle, int32_t width, int32_t height)
{
    s_SetRenderingResolution.Get()(handle, width, height);
}
void Display::ActivateDisplayImpl(void* handle) { s_ActivateDisplay.Get()(handle); }

// --- Gizmos ---

void Gizmos::DrawLine(Vector3 from, Vector3 to) { s_GizmoLine.Get()(&from, &to); }
// Parameters are taken by value, so the addresses passed on refer to copies local to this call.
// The caller's vectors are out of the engine's reach.
void Gizmos::DrawWireSphere(Vector3 center, float radius) { s_GizmoSphere.Get()(&center, radius); }
void Gizmos::DrawWireCube(Vector3 center, Vector3 size) { s_GizmoCube.Get()(&center, &size); }
Color Gizmos::get_color()
{
    // Zero-initialised, so the colour returned is defined even if nothing is written to it.
    Color value{};
    s_GetGizmoColor.Get()(&value);
    return value;
}
void Gizmos::set_color(Color value) { s_SetGizmoColor.Get()(&value); }
// The by-reference forms share the slots of the methods above but pass on the caller's variables
// directly.
void Gizmos::INTERNAL_CALL_DrawLine(Vector3& from, Vector3& to) { s_GizmoLine.Get()(&from, &to); }
void Gizmos::INTERNAL_CALL_DrawWireSphere(Vector3& center, float radius) { s_GizmoSphere.Get()(&center, radius); }
void Gizmos::INTERNAL_CALL_DrawWireCube(Vector3& center, Vector3& size) { s_GizmoCube.Get()(&center, &size); }
// Writes the current colour into the caller's variable, while the next method reads its argument;
// both have the same parameter type, so only the name shows the direction.
void Gizmos::INTERNAL_get_color(Color& value) { s_GetGizmoColor.Get()(&value); }
void Gizmos::INTERNAL_set_color(Color& value) { s_SetGizmoColor.Get()(&value); }
} // namespace MovraEngine
