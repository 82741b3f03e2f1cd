/*
 * Declares the C++ side of three managed classes, with the enums and the argument record they send
 * to the engine. Application is entirely static, and several short inline overloads just fill in a
 * default or forward to a fuller method. A keyboard has a life cycle instead: Open allocates it
 * and runs Construct, the instance accessors act on that object, and Finalize ends it through
 * Destroy. Enum values and record fields cross to native code as plain integers, so renumbering or
 * reordering them changes what the engine receives.
 */
#pragma once
// The static facade over the running player (levels, folders, frame rate, quitting,
// URLs, user authorisation) with the log-callback slot through which managed code
// receives the engine's log; full-screen movies; the on-screen keyboard handle.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
// The numbers skip 3: High is 4. They are cast straight to and from int32_t, so do not close the
// gap or use them as consecutive array indices.
enum class ThreadPriority : int32_t
{
    Low = 0,
    BelowNormal = 1,
    Normal = 2,
    High = 4,
};

// The values 1 and 2 occupy separate bits, so 3 would hold both. As a scoped enum it has no
// built-in | operator; combining them takes casts.
enum class UserAuthorization : int32_t
{
    WebCam = 1,
    Microphone = 2,
};

enum class FullScreenMovieControlMode : int32_t
{
    Full = 0,
    Minimal = 1,
    CancelOnInput = 2,
    Hidden = 3,
};

enum class FullScreenMovieScalingMode : int32_t
{
    None = 0,
    AspectFit = 1,
    AspectFill = 2,
    Fill = 3,
};

// The value is stored as an unsigned integer in the first field of the keyboard's argument record;
// EmailAddress, for example, is sent as 7.
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};

struct Application : tressel::Object
{
    // (log text, stack trace, log type).
    struct LogCallback : tressel::MulticastDelegate
    {
        void Invoke(tressel::String* condition, tressel::String* stackTrace, int32_t type);
    };

    // Shared by registration and delivery, possibly on different threads. Go through
    // RegisterLogCallback rather than assigning it, since that also tells the engine whether to
    // send messages.
    static LogCallback* s_LogCallback;

    // Platform codes that count as mobile.
    static bool IsMobilePlatformCode(int32_t code);

    // Returns nothing, unlike the Async variants, which hand back the operation to follow.
    static void LoadLevel(tressel::String* name);
    static AsyncOperation* LoadLevelAsync(tressel::String* name);
    static AsyncOperation* LoadLevelAdditiveAsync(tressel::String* name);
    static void LoadLevelAdditive(tressel::String* name);
    static AsyncOperation* LoadLevelAsync(tressel::String* name, int32_t index, bool additive,
                                          bool mustCompleteNextFrame);
    // Defaults superSize to 0 and is defined inline, so it has no body in the source file.
    static void CaptureScreenshot(tressel::String* fileName) { CaptureScreenshot(fileName, 0); }
    static void CaptureScreenshot(tressel::String* fileName, int32_t superSize);
    static bool get_isMobilePlatform();
    // Holds a single handler; null unregisters it. To serve several listeners, combine them into
    // one multicast delegate first.
    static void RegisterLogCallback(LogCallback* handler);
    // Informs the engine only and leaves s_LogCallback untouched, so calling it alone can put the
    // two out of step.
    static void SetLogCallbackDefined(bool defined, bool threaded);
    static void CallLogCallback(tressel::String* logString, tressel::String* stackTrace, int32_t type);
    static void ReplyToUserAuthorizationRequest(bool reply) { ReplyToUserAuthorizationRequest(reply, false); }
    static void ReplyToUserAuthorizationRequest(bool reply, bool remember);

    static void Quit();
    static void CancelQuit();
    static int32_t get_loadedLevel();
    static tressel::String* get_loadedLevelName();
    static bool get_isLoadingLevel();
    static int32_t get_levelCount();
    static float GetStreamProgressForLevelByName(tressel::String* name);
    // Public name for the private ByName method; the result is passed through unchanged.
    static float GetStreamProgressForLevel(tressel::String* name) { return GetStreamProgressForLevelByName(name); }
    static int32_t get_streamedBytes();
    static bool CanStreamedLevelBeLoadedByName(tressel::String* name);
    static bool CanStreamedLevelBeLoaded(tressel::String* name) { return CanStreamedLevelBeLoadedByName(name); }
    static bool get_isPlaying();
    static bool get_isEditor();
    static bool get_isWebPlayer();
    static int32_t get_platform();
    static bool get_runInBackground();
    static void set_runInBackground(bool value);
    static tressel::String* get_dataPath();
    static tressel::String* get_streamingAssetsPath();
    static tressel::String* get_persistentDataPath();
    static tressel::String* get_temporaryCachePath();
    static tressel::String* get_srcValue();
    static tressel::String* get_absoluteURL();
    static tressel::String* get_movraVersion();
    static bool get_webSecurityEnabled();
    static void OpenURL(tressel::String* url);
    static int32_t get_targetFrameRate();
    static void set_targetFrameRate(int32_t value);
    static int32_t get_systemLanguage();
    static ThreadPriority get_backgroundLoadingPriority();
    static void set_backgroundLoadingPriority(ThreadPriority value);
    static int32_t get_internetReachability();
    static AsyncOperation* RequestUserAuthorization(UserAuthorization mode);
    static bool HasUserAuthorization(UserAuthorization mode);
    static int32_t GetUserAuthorizationRequestMode_Internal();
    static int32_t GetUserAuthorizationRequestMode() { return GetUserAuthorizationRequestMode_Internal(); }
};

struct Handheld : tressel::Object
{
    // Takes the colour by value, while the INTERNAL_CALL form takes a reference; both reach the
    // same native function.
    static bool PlayFullScreenMovie(tressel::String* path, Color background, FullScreenMovieControlMode controlMode,
                                    FullScreenMovieScalingMode scalingMode);
    static bool INTERNAL_CALL_PlayFullScreenMovie(tressel::String* path, Color& background,
                                                  FullScreenMovieControlMode controlMode,
                                                  FullScreenMovieScalingMode scalingMode);
};

// The record the keyboard's constructor call reads: five unsigned integers.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    // Five 32-bit fields with no padding make 20 bytes. Native code receives the address of this
    // record, so the order and the widths are part of the contract.
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

// Handle of a native on-screen keyboard: made by the constructor call, freed by the
// finalizer.
struct TouchScreenKeyboard : tressel::Object
{
    // Native side of the handle. None of the methods declared here assigns it in its own body; the
    // native constructor call receives the whole object.
    void* m_Ptr;

    // Must run once on a newly allocated object before any accessor is used; Open does this.
    void Construct(tressel::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
                   bool secure, bool alert, tressel::String* textPlaceholder);
    void TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboard_InternalConstructorHelperArguments& arguments,
                                                       tressel::String* text, tressel::String* textPlaceholder);
    // Leaves out alert and the placeholder; the overload below leaves out secure as well, which
    // then becomes false.
    static TouchScreenKeyboard* Open(tressel::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline, bool secure);
    static TouchScreenKeyboard* Open(tressel::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline);
    static TouchScreenKeyboard* Open(tressel::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline, bool secure, bool alert, tressel::String* textPlaceholder);
    void Destroy();
    void Finalize();
    tressel::String* get_text();
    void set_text(tressel::String* value);
    // Static, so it applies without a keyboard object and can be called before one is opened.
    static void set_hideInput(bool value);
    bool get_active();
    void set_active(bool value);
    bool get_done();
    bool get_wasCanceled();
};
} // namespace MovraEngine
