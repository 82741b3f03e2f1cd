/*
 * Connects the managed Application, Handheld and TouchScreenKeyboard classes to the engine.
 * Managed calls arrive at methods registered through ClassDef; most of these fetch a function from
 * a CallSlot and pass their arguments on, with enums turned into int32_t and colours sent by
 * address. Log messages travel the other way: CallLogCallback hands them to the delegate in
 * s_LogCallback, the one piece of mutable state kept here. RegisterLogCallback stores that
 * delegate before it tells the engine about it, and the order matters. RegisterMovraEngineCore is
 * the entry point that brings in the scripting layer and then the facades.
 */
#include "scripting-api/MovraEngine/Core/Application.h"

#include <atomic>

#include "scripting-api/MovraEngine/Core/CoreRegistration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

// Null means that no handler is registered. RegisterLogCallback may write this while
// CallLogCallback reads it on another thread, so both go through std::atomic_ref; a plain read or
// write added elsewhere would be a data race.
Application::LogCallback* Application::s_LogCallback = nullptr;

namespace detail
{
// Runs no code, because the slots and class definitions below are namespace-scope objects set up
// by static initialisation. Referring to a function like this one from another object file is what
// makes a linker take its object file out of a static library.
void LinkApplication() {}
} // namespace detail

namespace
{

// Joins the class prefix and the method signature into one literal at compile time. The compiler
// does not compare that text with the slot's template arguments, so a changed parameter has to be
// changed in both places.
#define APPLICATION_CALL(name) "MovraEngine.Application::" name
// One engine call serves the four public load methods as well as the private overload. Its
// arguments are the name, the index, the additive flag and the flag for completing in the next
// frame.
CallSlot<AsyncOperation*, String*, int32_t, bool, bool> s_LoadLevelAsync(
    APPLICATION_CALL("LoadLevelAsync(System.String,System.Int32,System.Boolean,System.Boolean)"));
CallSlot<void, String*, int32_t> s_CaptureScreenshot(APPLICATION_CALL("CaptureScreenshot(System.String,System.Int32)"));
// The second flag is the threaded one; RegisterLogCallback passes false for it.
CallSlot<void, bool, bool> s_SetLogCallbackDefined(APPLICATION_CALL("SetLogCallbackDefined(System.Boolean,System.Boolean)"));
CallSlot<void, bool, bool> s_ReplyToUserAuthorization(
    APPLICATION_CALL("ReplyToUserAuthorizationRequest(System.Boolean,System.Boolean)"));
CallSlot<void> s_Quit(APPLICATION_CALL("Quit()"));
CallSlot<void> s_CancelQuit(APPLICATION_CALL("CancelQuit()"));
CallSlot<int32_t> s_LoadedLevel(APPLICATION_CALL("get_loadedLevel()"));
CallSlot<String*> s_LoadedLevelName(APPLICATION_CALL("get_loadedLevelName()"));
CallSlot<bool> s_IsLoadingLevel(APPLICATION_CALL("get_isLoadingLevel()"));
CallSlot<int32_t> s_LevelCount(APPLICATION_CALL("get_levelCount()"));
CallSlot<float, String*> s_StreamProgress(APPLICATION_CALL("GetStreamProgressForLevelByName(System.String)"));
CallSlot<int32_t> s_StreamedBytes(APPLICATION_CALL("get_streamedBytes()"));
CallSlot<bool, String*> s_CanStreamedLevelBeLoaded(APPLICATION_CALL("CanStreamedLevelBeLoadedByName(System.String)"));
CallSlot<bool> s_IsPlaying(APPLICATION_CALL("get_isPlaying()"));
CallSlot<bool> s_IsEditor(APPLICATION_CALL("get_isEditor()"));
CallSlot<bool> s_IsWebPlayer(APPLICATION_CALL("get_isWebPlayer()"));
// The platform comes back as a bare integer, which get_isMobilePlatform compares with a fixed set
// of codes.
CallSlot<int32_t> s_Platform(APPLICATION_CALL("get_platform()"));
CallSlot<bool> s_GetRunInBackground(APPLICATION_CALL("get_runInBackground()"));
CallSlot<void, bool> s_SetRunInBackground(APPLICATION_CALL("set_runInBackground(System.Boolean)"));
CallSlot<String*> s_DataPath(APPLICATION_CALL("get_dataPath()"));
CallSlot<String*> s_StreamingAssetsPath(APPLICATION_CALL("get_streamingAssetsPath()"));
CallSlot<String*> s_PersistentDataPath(APPLICATION_CALL("get_persistentDataPath()"));
CallSlot<String*> s_TemporaryCachePath(APPLICATION_CALL("get_temporaryCachePath()"));
CallSlot<String*> s_SrcValue(APPLICATION_CALL("get_srcValue()"));
CallSlot<String*> s_AbsoluteURL(APPLICATION_CALL("get_absoluteURL()"));
CallSlot<String*> s_MovraVersion(APPLICATION_CALL("get_movraVersion()"));
CallSlot<bool> s_WebSecurityEnabled(APPLICATION_CALL("get_webSecurityEnabled()"));
CallSlot<void, String*> s_OpenURL(APPLICATION_CALL("OpenURL(System.String)"));
CallSlot<int32_t> s_GetTargetFrameRate(APPLICATION_CALL("get_targetFrameRate()"));
CallSlot<void, int32_t> s_SetTargetFrameRate(APPLICATION_CALL("set_targetFrameRate(System.Int32)"));
CallSlot<int32_t> s_SystemLanguage(APPLICATION_CALL("get_systemLanguage()"));
CallSlot<int32_t> s_GetLoadingPriority(APPLICATION_CALL("get_backgroundLoadingPriority()"));
// The signature names the managed enum while the C++ side uses int32_t, which is the enum's
// underlying type. The setter casts on the way in and the getter casts on the way out.
CallSlot<void, int32_t> s_SetLoadingPriority(APPLICATION_CALL("set_backgroundLoadingPriority(MovraEngine.ThreadPriority)"));
CallSlot<int32_t> s_InternetReachability(APPLICATION_CALL("get_internetReachability()"));
CallSlot<AsyncOperation*, int32_t> s_RequestUserAuthorization(
    APPLICATION_CALL("RequestUserAuthorization(MovraEngine.UserAuthorization)"));
CallSlot<bool, int32_t> s_HasUserAuthorization(APPLICATION_CALL("HasUserAuthorization(MovraEngine.UserAuthorization)"));
CallSlot<int32_t> s_AuthorizationRequestMode(APPLICATION_CALL("GetUserAuthorizationRequestMode_Internal()"));

// The ampersand after Color in the signature marks a by-reference parameter, hence the Color
// pointer here. The two enums travel as int32_t.
CallSlot<bool, String*, Color*, int32_t, int32_t> s_PlayMovie(
    "MovraEngine.Handheld::INTERNAL_CALL_PlayFullScreenMovie(System.String,MovraEngine.Color&,"
    "MovraEngine.FullScreenMovieControlMode,MovraEngine.FullScreenMovieScalingMode)");

#define KEYBOARD_CALL(name) "MovraEngine.TouchScreenKeyboard::" name
// Instance calls take the object as an extra first argument that the signature text does not list:
// three parameters in the text, four in the template. The argument record is passed by reference,
// so it appears as a pointer.
CallSlot<void, TouchScreenKeyboard*, TouchScreenKeyboard_InternalConstructorHelperArguments*, String*, String*>
    s_KeyboardConstruct(KEYBOARD_CALL("TouchScreenKeyboard_InternalConstructorHelper(MovraEngine."
                                      "TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,"
                                      "System.String)"));
CallSlot<void, TouchScreenKeyboard*> s_KeyboardDestroy(KEYBOARD_CALL("Destroy()"));
CallSlot<String*, TouchScreenKeyboard*> s_KeyboardGetText(KEYBOARD_CALL("get_text()"));
CallSlot<void, TouchScreenKeyboard*, String*> s_KeyboardSetText(KEYBOARD_CALL("set_text(System.String)"));
// Unlike its neighbours, this call has no object argument: the managed property is static, so the
// setting is not tied to one keyboard.
CallSlot<void, bool> s_KeyboardHideInput(KEYBOARD_CALL("set_hideInput(System.Boolean)"));
CallSlot<bool, TouchScreenKeyboard*> s_KeyboardGetActive(KEYBOARD_CALL("get_active()"));
CallSlot<void, TouchScreenKeyboard*, bool> s_KeyboardSetActive(KEYBOARD_CALL("set_active(System.Boolean)"));
CallSlot<bool, TouchScreenKeyboard*> s_KeyboardDone(KEYBOARD_CALL("get_done()"));
CallSlot<bool, TouchScreenKeyboard*> s_KeyboardCanceled(KEYBOARD_CALL("get_wasCanceled()"));

// The five enum definitions give just the image, namespace and name. No builder function is
// passed, so the enumerators themselves are not listed here.
ClassDef<ThreadPriority> s_ThreadPriorityClass(kEngineImageName, "MovraEngine", "ThreadPriority");
ClassDef<UserAuthorization> s_UserAuthorizationClass(kEngineImageName, "MovraEngine", "UserAuthorization");
ClassDef<FullScreenMovieControlMode> s_ControlModeClass(kEngineImageName, "MovraEngine", "FullScreenMovieControlMode");
ClassDef<FullScreenMovieScalingMode> s_ScalingModeClass(kEngineImageName, "MovraEngine", "FullScreenMovieScalingMode");
ClassDef<TouchScreenKeyboardType> s_KeyboardTypeClass(kEngineImageName, "MovraEngine", "TouchScreenKeyboardType");

// The slash in the name marks a type nested in Application. The second template argument states
// the delegate base, matching the C++ inheritance.
ClassDef<Application::LogCallback, tressel::MulticastDelegate> s_LogCallbackClass(
    kEngineImageName, "MovraEngine", "Application/LogCallback", [](ClassBuilder<Application::LogCallback>& c) {
    // Invoke is registered as virtual for the managed side, although the C++ member is an ordinary
    // function.
    c.Virtual<&Application::LogCallback::Invoke>("Invoke");
}, tressel::kTypePublic | tressel::kTypeSealed);

// The strings are the names managed code binds to, so renaming a C++ method is harmless as long as
// its string stays the same. Methods that take part in the engine's side of the work are
// registered with kPrivateMethod.
ClassDef<Application> s_ApplicationClass(kEngineImageName, "MovraEngine", "Application",
                                         [](ClassBuilder<Application>& c) {
    c.StaticField("s_LogCallback", &Application::s_LogCallback, tressel::kFieldPrivate);
    c.Method<&Application::LoadLevel>("LoadLevel");
    // LoadLevelAsync has two overloads, so its bare address is ambiguous as a template argument.
    // The cast picks the one that takes just a name; the same device is used for the other
    // overloaded methods below.
    c.Method<static_cast<AsyncOperation* (*)(String*)>(&Application::LoadLevelAsync)>("LoadLevelAsync");
    c.Method<&Application::LoadLevelAdditiveAsync>("LoadLevelAdditiveAsync");
    c.Method<&Application::LoadLevelAdditive>("LoadLevelAdditive");
    // Same managed name as the public overload, but private: scripts choose the index and flags
    // indirectly, through the four public load methods.
    c.Method<static_cast<AsyncOperation* (*)(String*, int32_t, bool, bool)>(&Application::LoadLevelAsync)>(
        "LoadLevelAsync", kPrivateMethod);
    c.Method<static_cast<void (*)(String*)>(&Application::CaptureScreenshot)>("CaptureScreenshot");
    c.Method<static_cast<void (*)(String*, int32_t)>(&Application::CaptureScreenshot)>("CaptureScreenshot");
    c.Method<&Application::get_isMobilePlatform>("get_isMobilePlatform");
    c.Method<&Application::RegisterLogCallback>("RegisterLogCallback");
    c.Method<&Application::SetLogCallbackDefined>("SetLogCallbackDefined", kPrivateMethod);
    // No C++ code here calls this method. It is registered so that it can be found by name when a
    // log message has to be delivered.
    c.Method<&Application::CallLogCallback>("CallLogCallback", kPrivateMethod);
    c.Method<static_cast<void (*)(bool)>(&Application::ReplyToUserAuthorizationRequest)>(
        "ReplyToUserAuthorizationRequest");
    c.Method<static_cast<void (*)(bool, bool)>(&Application::ReplyToUserAuthorizationRequest)>(
        "ReplyToUserAuthorizationRequest", kPrivateMethod);
    c.Method<&Application::Quit>("Quit");
    c.Method<&Application::CancelQuit>("CancelQuit");
    c.Method<&Application::get_loadedLevel>("get_loadedLevel");
    c.Method<&Application::get_loadedLevelName>("get_loadedLevelName");
    c.Method<&Application::get_isLoadingLevel>("get_isLoadingLevel");
    c.Method<&Application::get_levelCount>("get_levelCount");
    // Private half of a pair: the public GetStreamProgressForLevel forwards to it.
    // CanStreamedLevelBeLoaded is built the same way.
    c.Method<&Application::GetStreamProgressForLevelByName>("GetStreamProgressForLevelByName", kPrivateMethod);
    c.Method<&Application::GetStreamProgressForLevel>("GetStreamProgressForLevel");
    c.Method<&Application::get_streamedBytes>("get_streamedBytes");
    c.Method<&Application::CanStreamedLevelBeLoadedByName>("CanStreamedLevelBeLoadedByName", kPrivateMethod);
    c.Method<&Application::CanStreamedLevelBeLoaded>("CanStreamedLevelBeLoaded");
    c.Method<&Application::get_isPlaying>("get_isPlaying");
    c.Method<&Application::get_isEditor>("get_isEditor");
    c.Method<&Application::get_isWebPlayer>("get_isWebPlayer");
    c.Method<&Application::get_platform>("get_platform");
    c.Method<&Application::get_runInBackground>("get_runInBackground");
    c.Method<&Application::set_runInBackground>("set_runInBackground");
    c.Method<&Application::get_dataPath>("get_dataPath");
    c.Method<&Application::get_streamingAssetsPath>("get_streamingAssetsPath");
    c.Method<&Application::get_persistentDataPath>("get_persistentDataPath");
    c.Method<&Application::get_temporaryCachePath>("get_temporaryCachePath");
    c.Method<&Application::get_srcValue>("get_srcValue");
    c.Method<&Application::get_absoluteURL>("get_absoluteURL");
    c.Method<&Application::get_movraVersion>("get_movraVersion");
    c.Method<&Application::get_webSecurityEnabled>("get_webSecurityEnabled");
    c.Method<&Application::OpenURL>("OpenURL");
    c.Method<&Application::get_targetFrameRate>("get_targetFrameRate");
    c.Method<&Application::set_targetFrameRate>("set_targetFrameRate");
    c.Method<&Application::get_systemLanguage>("get_systemLanguage");
    c.Method<&Application::get_backgroundLoadingPriority>("get_backgroundLoadingPriority");
    c.Method<&Application::set_backgroundLoadingPriority>("set_backgroundLoadingPriority");
    c.Method<&Application::get_internetReachability>("get_internetReachability");
    c.Method<&Application::RequestUserAuthorization>("RequestUserAuthorization");
    c.Method<&Application::HasUserAuthorization>("HasUserAuthorization");
    c.Method<&Application::GetUserAuthorizationRequestMode_Internal>("GetUserAuthorizationRequestMode_Internal",
                                                                     kPrivateMethod);
    c.Method<&Application::GetUserAuthorizationRequestMode>("GetUserAuthorizationRequestMode", kPrivateMethod);
}, kStaticClass);

ClassDef<Handheld> s_HandheldClass(kEngineImageName, "MovraEngine", "Handheld", [](ClassBuilder<Handheld>& c) {
    c.Method<&Handheld::PlayFullScreenMovie>("PlayFullScreenMovie");
    // Registered beside the public method so that the by-reference form of the call can also be
    // reached by its managed name. Both end in the same slot.
    c.Method<&Handheld::INTERNAL_CALL_PlayFullScreenMovie>("INTERNAL_CALL_PlayFullScreenMovie", kPrivateMethod);
}, kStaticClass);

// The record is handed to native code by address, so these fields, their order and their width
// have to agree with the struct in the header.
ClassDef<TouchScreenKeyboard_InternalConstructorHelperArguments> s_KeyboardArgumentsClass(
    kEngineImageName, "MovraEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments",
    [](ClassBuilder<TouchScreenKeyboard_InternalConstructorHelperArguments>& c) {
    using A = TouchScreenKeyboard_InternalConstructorHelperArguments;
    c.Field("keyboardType", &A::keyboardType);
    c.Field("autocorrection", &A::autocorrection);
    c.Field("multiline", &A::multiline);
    c.Field("secure", &A::secure);
    c.Field("alert", &A::alert);
});

ClassDef<TouchScreenKeyboard> s_KeyboardClass(kEngineImageName, "MovraEngine", "TouchScreenKeyboard",
                                              [](ClassBuilder<TouchScreenKeyboard>& c) {
    using K = TouchScreenKeyboard;
    // Registered as private: scripts hold the keyboard object and never see the native pointer
    // inside it.
    c.Field("m_Ptr", &K::m_Ptr, tressel::kFieldPrivate);
    c.Constructor<&K::Construct>();
    c.Method<&K::TouchScreenKeyboard_InternalConstructorHelper>("TouchScreenKeyboard_InternalConstructorHelper",
                                                               kPrivateMethod);
    // The three Open overloads differ in parameter count (five, four and seven), and each needs
    // its cast to be told apart. The two shorter ones end in the seven-parameter version.
    c.Method<static_cast<K* (*)(String*, TouchScreenKeyboardType, bool, bool, bool)>(&K::Open)>("Open");
    c.Method<static_cast<K* (*)(String*, TouchScreenKeyboardType, bool, bool)>(&K::Open)>("Open");
    c.Method<static_cast<K* (*)(String*, TouchScreenKeyboardType, bool, bool, bool, bool, String*)>(&K::Open)>("Open");
    c.Method<&K::Destroy>("Destroy", kPrivateMethod);
    // Registered through Finalizer rather than Method, which is what ties the native release to
    // the end of the managed object's life.
    c.Finalizer<&K::Finalize>();
    c.Method<&K::get_text>("get_text");
    c.Method<&K::set_text>("set_text");
    c.Method<&K::set_hideInput>("set_hideInput");
    c.Method<&K::get_active>("get_active");
    c.Method<&K::set_active>("set_active");
    c.Method<&K::get_done>("get_done");
    c.Method<&K::get_wasCanceled>("get_wasCanceled");
}, tressel::kTypePublic | tressel::kTypeSealed);
} // namespace

// --- Application ---

void Application::LogCallback::Invoke(String* condition, String* stackTrace, int32_t type)
{
    // The slots follow the delegate's parameter order. The two strings are references and go in as
    // the pointers themselves, while the integer is a value type and goes in by address. The array
    // and that integer live on this stack frame, so they are valid only until InvokeDelegate
    // returns.
    void* slots[3] = {condition, stackTrace, &type};
    tressel::InvokeDelegate(this, slots);
}

// Tests membership in a set, not a range: 11 gives true, while 12 and 20 give false. A code that
// is not listed counts as not mobile, so a new mobile platform has to be added here.
bool Application::IsMobilePlatformCode(int32_t code)
{
    return code == 8 || code == 11 || code == 21 || code == 22 || code == 23;
}

// Passes -1 for the index in place of a level number, since the level is chosen by name. The final
// true asks for completion in the next frame, and the returned operation is dropped, so callers
// get nothing to wait on.
void Application::LoadLevel(String* name) { s_LoadLevelAsync.Get()(name, -1, false, true); }
// Same request as LoadLevel except for the last flag: false lets loading run on, and the operation
// is returned for the caller to follow.
AsyncOperation* Application::LoadLevelAsync(String* name) { return s_LoadLevelAsync.Get()(name, -1, false, false); }
AsyncOperation* Application::LoadLevelAdditiveAsync(String* name) { return s_LoadLevelAsync.Get()(name, -1, true, false); }
// The flags (additive, must complete) are now true, true. Across the four methods the pairs are
// false/true, false/false, true/false and true/true.
void Application::LoadLevelAdditive(String* name) { s_LoadLevelAsync.Get()(name, -1, true, true); }
// Takes the index and both flags as given, with no check that name and index agree.
AsyncOperation* Application::LoadLevelAsync(String* name, int32_t index, bool additive, bool mustCompleteNextFrame)
{
    return s_LoadLevelAsync.Get()(name, index, additive, mustCompleteNextFrame);
}
void Application::CaptureScreenshot(String* fileName, int32_t superSize) { s_CaptureScreenshot.Get()(fileName, superSize); }
// Asks the engine for the platform at each call; nothing is cached. A platform code of 8 makes
// this true, and 7 makes it false.
bool Application::get_isMobilePlatform() { return IsMobilePlatformCode(get_platform()); }

// There is one slot, so a new handler replaces the previous one instead of joining it. Passing
// null removes the handler and switches delivery off.
void Application::RegisterLogCallback(LogCallback* handler)
{
    // The fence followed by the relaxed store publishes the delegate: a thread that loads this
    // pointer and then passes the fence in CallLogCallback also sees the writes that filled in the
    // delegate. Moving the fence below the store would lose that guarantee.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    std::atomic_ref(s_LogCallback).store(handler, std::memory_order_relaxed);
    // Comes after the store so that a message sent as soon as the engine learns of the handler
    // already finds it in the slot. With a null handler the first argument is false.
    SetLogCallbackDefined(handler != nullptr, false);
}

void Application::SetLogCallbackDefined(bool defined, bool threaded) { s_SetLogCallbackDefined.Get()(defined, threaded); }

// The dispatch works on the one value it read: a handler changed meanwhile affects
// only later messages.
void Application::CallLogCallback(String* logString, String* stackTrace, int32_t type)
{
    // The load and the fence after it pair with the fence and store in RegisterLogCallback. The
    // pointer is read once into a local, so the null test and the call use the same delegate even
    // if the slot is cleared in between.
    LogCallback* handler = std::atomic_ref(s_LogCallback).load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Null is a normal case: when a handler is removed, the slot is cleared before the engine is
    // told, and a message arriving between the two steps is dropped here.
    if (handler != nullptr)
        handler->Invoke(logString, stackTrace, type);
}

// The one-argument overload in the header comes here with remember set to false.
void Application::ReplyToUserAuthorizationRequest(bool reply, bool remember)
{
    s_ReplyToUserAuthorization.Get()(reply, remember);
}

void Application::Quit() { s_Quit.Get()(); }
void Application::CancelQuit() { s_CancelQuit.Get()(); }
int32_t Application::get_loadedLevel() { return s_LoadedLevel.Get()(); }
String* Application::get_loadedLevelName() { return s_LoadedLevelName.Get()(); }
bool Application::get_isLoadingLevel() { return s_IsLoadingLevel.Get()(); }
int32_t Application::get_levelCount() { return s_LevelCount.Get()(); }
float Application::GetStreamProgressForLevelByName(String* name) { return s_StreamProgress.Get()(name); }
int32_t Application::get_streamedBytes() { return s_StreamedBytes.Get()(); }
bool Application::CanStreamedLevelBeLoadedByName(String* name) { return s_CanStreamedLevelBeLoaded.Get()(name); }
bool Application::get_isPlaying() { return s_IsPlaying.Get()(); }
bool Application::get_isEditor() { return s_IsEditor.Get()(); }
bool Application::get_isWebPlayer() { return s_IsWebPlayer.Get()(); }
// Returned as a raw integer, as are the system language and the internet reachability; callers
// interpret the number themselves.
int32_t Application::get_platform() { return s_Platform.Get()(); }
bool Application::get_runInBackground() { return s_GetRunInBackground.Get()(); }
void Application::set_runInBackground(bool value) { s_SetRunInBackground.Get()(value); }
String* Application::get_dataPath() { return s_DataPath.Get()(); }
String* Application::get_streamingAssetsPath() { return s_StreamingAssetsPath.Get()(); }
String* Application::get_persistentDataPath() { return s_PersistentDataPath.Get()(); }
String* Application::get_temporaryCachePath() { return s_TemporaryCachePath.Get()(); }
String* Application::get_srcValue() { return s_SrcValue.Get()(); }
String* Application::get_absoluteURL() { return s_AbsoluteURL.Get()(); }
String* Application::get_movraVersion() { return s_MovraVersion.Get()(); }
bool Application::get_webSecurityEnabled() { return s_WebSecurityEnabled.Get()(); }
void Application::OpenURL(String* url) { s_OpenURL.Get()(url); }
int32_t Application::get_targetFrameRate() { return s_GetTargetFrameRate.Get()(); }
// The value is passed on as it is, with no clamping, so zero and negative numbers reach the engine
// too.
void Application::set_targetFrameRate(int32_t value) { s_SetTargetFrameRate.Get()(value); }
int32_t Application::get_systemLanguage() { return s_SystemLanguage.Get()(); }
ThreadPriority Application::get_backgroundLoadingPriority()
{
    // The cast does not check the number: a value outside the enumerators would come back as an
    // unnamed ThreadPriority.
    return static_cast<ThreadPriority>(s_GetLoadingPriority.Get()());
}
void Application::set_backgroundLoadingPriority(ThreadPriority value)
{
    s_SetLoadingPriority.Get()(static_cast<int32_t>(value));
}
int32_t Application::get_internetReachability() { return s_InternetReachability.Get()(); }
AsyncOperation* Application::RequestUserAuthorization(UserAuthorization mode)
{
    // The operation returned lets the caller wait for the outcome; HasUserAuthorization takes the
    // same mode to query it.
    return s_RequestUserAuthorization.Get()(static_cast<int32_t>(mode));
}
bool Application::HasUserAuthorization(UserAuthorization mode)
{
    return s_HasUserAuthorization.Get()(static_cast<int32_t>(mode));
}
int32_t Application::GetUserAuthorizationRequestMode_Internal() { return s_AuthorizationRequestMode.Get()(); }

// --- Handheld ---

bool Handheld::PlayFullScreenMovie(String* path, Color background, FullScreenMovieControlMode controlMode,
                                   FullScreenMovieScalingMode scalingMode)
{
    // The colour arrives by value, so the address is that of this function's own copy. It stays
    // valid while the call runs and must not be kept after it returns.
    return s_PlayMovie.Get()(path, &background, static_cast<int32_t>(controlMode), static_cast<int32_t>(scalingMode));
}
bool Handheld::INTERNAL_CALL_PlayFullScreenMovie(String* path, Color& background, FullScreenMovieControlMode controlMode,
                                                 FullScreenMovieScalingMode scalingMode)
{
    // Here the address is that of the caller's colour, not a copy, so a write made through the
    // pointer would reach the caller.
    return s_PlayMovie.Get()(path, &background, static_cast<int32_t>(controlMode), static_cast<int32_t>(scalingMode));
}

// --- TouchScreenKeyboard ---

void TouchScreenKeyboard::Construct(String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                    bool multiline, bool secure, bool alert, String* textPlaceholder)
{
    // The braces zero the record before the fields are set, so a field added later starts at 0 and
    // not at stack garbage.
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments{};
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    // Flags are widened from bool to 32-bit integers of exactly 0 or 1. A NumberPad keyboard with
    // autocorrection alone switched on gives the record 4, 1, 0, 0, 0.
    arguments.autocorrection = autocorrection ? 1u : 0u;
    arguments.multiline = multiline ? 1u : 0u;
    arguments.secure = secure ? 1u : 0u;
    arguments.alert = alert ? 1u : 0u;
    // The record is a local of this method, so the native side has to read it during the call.
    TouchScreenKeyboard_InternalConstructorHelper(arguments, text, textPlaceholder);
}

void TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(
    TouchScreenKeyboard_InternalConstructorHelperArguments& arguments, String* text, String* textPlaceholder)
{
    // Passes the object along with the record, which gives the native constructor the managed
    // instance it is setting up.
    s_KeyboardConstruct.Get()(this, &arguments, text, textPlaceholder);
}

// The full form, to which the shorter overloads forward. Text and placeholder are handed on
// without a null check.
TouchScreenKeyboard* TouchScreenKeyboard::Open(String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline, bool secure, bool alert, String* textPlaceholder)
{
    // Allocation and construction are separate steps. Construct has to run before the object is
    // returned, because the accessors pass this object straight to native code. If Construct
    // throws, the caller receives no keyboard.
    auto* keyboard = static_cast<TouchScreenKeyboard*>(tressel::NewObject(tressel::ClassOf<TouchScreenKeyboard>()));
    keyboard->Construct(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
    return keyboard;
}
TouchScreenKeyboard* TouchScreenKeyboard::Open(String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline, bool secure)
{
    // Fills in false for alert and passes a string object as the placeholder, so the native call
    // does not get a literal null from here.
    return Open(text, keyboardType, autocorrection, multiline, secure, false, tressel::NewString(""));
}
TouchScreenKeyboard* TouchScreenKeyboard::Open(String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline)
{
    // Goes directly to the full form, with secure and alert both false.
    return Open(text, keyboardType, autocorrection, multiline, false, false, tressel::NewString(""));
}

// Called from Finalize and registered as private, so scripts have no public method that frees the
// native keyboard.
void TouchScreenKeyboard::Destroy() { s_KeyboardDestroy.Get()(this); }
// The base finalizer has nothing to do, so an exception of the call simply propagates.
void TouchScreenKeyboard::Finalize() { Destroy(); }
String* TouchScreenKeyboard::get_text() { return s_KeyboardGetText.Get()(this); }
void TouchScreenKeyboard::set_text(String* value) { s_KeyboardSetText.Get()(this, value); }
void TouchScreenKeyboard::set_hideInput(bool value) { s_KeyboardHideInput.Get()(value); }
bool TouchScreenKeyboard::get_active() { return s_KeyboardGetActive.Get()(this); }
void TouchScreenKeyboard::set_active(bool value) { s_KeyboardSetActive.Get()(this, value); }
// Done and cancelled are two separate native queries; neither result is derived from the other
// here.
bool TouchScreenKeyboard::get_done() { return s_KeyboardDone.Get()(this); }
bool TouchScreenKeyboard::get_wasCanceled() { return s_KeyboardCanceled.Get()(this); }

// Call this to make the core classes available. The scripting registration runs first, followed by
// the link functions of the input, platform and application code.
void RegisterMovraEngineCore()
{
    RegisterMovraEngineScripting();
    detail::LinkInput();
    detail::LinkPlatformFacades();
    detail::LinkApplication();
}
} // namespace MovraEngine
