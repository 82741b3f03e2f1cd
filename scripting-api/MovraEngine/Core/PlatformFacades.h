/*
 * Gives scripts static entry points to engine services, nearly all of them stateless declarations.
 * Display is the exception: each object wraps one native handle, while the display list, the main
 * display and the update delegate are static and so shared by all callers. Its Impl functions take
 * that handle instead of a Display, and the INTERNAL_ functions of Gizmos mirror the public ones
 * but take their vectors and colours by reference.
 */
#pragma once
// Small static facades: frame and clock values, the engine's random ranges, persistent
// preferences (a refused write raises), the display list the native side rebuilds and
// announces, and debug-drawing gizmos.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace MovraEngine
{
struct Time : tressel::Object
{
    static float get_time();
    static float get_timeSinceLevelLoad();
    static float get_deltaTime();
    static float get_fixedTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_fixedDeltaTime();
    static void set_fixedDeltaTime(float value);
    static float get_maximumDeltaTime();
    static void set_maximumDeltaTime(float value);
    static float get_smoothDeltaTime();
    static float get_timeScale();
    static void set_timeScale(float value);
    static int32_t get_frameCount();
    static int32_t get_renderedFrameCount();
    static float get_realtimeSinceStartup();
    static int32_t get_captureFramerate();
    static void set_captureFramerate(int32_t value);
};

struct Random : tressel::Object
{
    static float Range(float min, float max);
    // The argument types pick the overload: Range(0, 10) lands here and Range(0.0f, 10.0f) on the
    // float version, while a mixed pair such as Range(0, 10.0f) is ambiguous and does not compile.
    static int32_t Range(int32_t min, int32_t max) { return RandomRangeInt(min, max); }
    static int32_t RandomRangeInt(int32_t min, int32_t max);
};

struct PlayerPrefsException : tressel::Exception
{
    void Construct(tressel::String* text) { message = text; }
};

struct PlayerPrefs : tressel::Object
{
    static bool TrySetInt(tressel::String* key, int32_t value);
    static bool TrySetSetString(tressel::String* key, tressel::String* value);
    static void SetInt(tressel::String* key, int32_t value);
    static void SetString(tressel::String* key, tressel::String* value);
    static int32_t GetInt(tressel::String* key, int32_t defaultValue);
    // With 0 as the default, a result of 0 does not tell a missing key from a stored zero; ask
    // HasKey, or pass another default, where that matters.
    static int32_t GetInt(tressel::String* key) { return GetInt(key, 0); }
    static tressel::String* GetString(tressel::String* key, tressel::String* defaultValue);
    static tressel::String* GetString(tressel::String* key);
    static bool HasKey(tressel::String* key);
    static void DeleteKey(tressel::String* key);
};

// A colour or depth surface: the render texture's instance ID and the device handle.
struct RenderBuffer
{
    int32_t m_RenderTextureInstanceID;
    void* m_BufferPtr;
};

struct Display : tressel::Object
{
    struct DisplaysUpdatedDelegate : tressel::MulticastDelegate
    {
        void Invoke() { tressel::InvokeDelegate(this, nullptr); }
    };

    // An opaque handle, null after the parameterless Construct. Nothing in this type's inline code
    // frees it, so treat it as borrowed.
    void* nativeDisplay;

    // Shared by all callers and rebuilt as a whole, so do not hold on to an index or array across
    // an update; read the list again after onDisplaysUpdated.
    static tressel::ArrayOf<Display*>* displays;
    static Display* _mainDisplay;
    static DisplaysUpdatedDelegate* onDisplaysUpdated;

    void Construct() { nativeDisplay = nullptr; }
    void Construct(void* handle) { nativeDisplay = handle; }
    static void StaticConstruct();
    static Display* New(void* handle);

    static void add_onDisplaysUpdated(DisplaysUpdatedDelegate* handler);
    static void remove_onDisplaysUpdated(DisplaysUpdatedDelegate* handler);
    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    int32_t get_systemWidth();
    int32_t get_systemHeight();
    RenderBuffer get_colorBuffer();
    RenderBuffer get_depthBuffer();
    void Activate();
    void SetRenderingResolution(int32_t width, int32_t height);
    static Display* get_main();
    static tressel::ArrayOf<Display*>* get_displays();
    static void RecreateDisplayList(tressel::ArrayOf<void*>* handles);
    static void FireDisplaysUpdated();

    // Both dimensions come back through the references, so a caller that wants only the width
    // still has to supply a variable for the height.
    static void GetSystemExtImpl(void* handle, int32_t& width, int32_t& height);
    static void GetRenderingExtImpl(void* handle, int32_t& width, int32_t& height);
    static void GetRenderingBuffersImpl(void* handle, RenderBuffer& color, RenderBuffer& depth);
    static void SetRenderingResolutionImpl(void* handle, int32_t width, int32_t height);
    static void ActivateDisplayImpl(void* handle);
};

struct Gizmos : tressel::Object
{
    static void DrawLine(Vector3 from, Vector3 to);
    static void DrawWireSphere(Vector3 center, float radius);
    static void DrawWireCube(Vector3 center, Vector3 size);
    static Color get_color();
    static void set_color(Color value);
    // Non-const references do not bind to temporaries, so the arguments must be named variables;
    // the by-value parameters of DrawLine can serve as such.
    static void INTERNAL_CALL_DrawLine(Vector3& from, Vector3& to);
    static void INTERNAL_CALL_DrawWireSphere(Vector3& center, float radius);
    static void INTERNAL_CALL_DrawWireCube(Vector3& center, Vector3& size);
    static void INTERNAL_get_color(Color& value);
    static void INTERNAL_set_color(Color& value);
};
} // namespace MovraEngine
