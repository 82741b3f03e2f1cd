// Internal calls of TouchScreenKeyboard, iPhone, Handheld, Gizmos,
// UnhandledExceptionHandler and TextAsset.
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Maths/Color.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "Runtime/Platform/ShellGlue.h"
#include "Runtime/Platform/UnhandledExceptionHandler.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"
#include "base/ThreadId.h"
#include "platform/media/FullScreenMovie.h"
#include "platform/tressel/Registration.h"
#include "platform/uikit/Keyboard.h"

namespace EngineBindings
{
namespace
{
// The conversion expects the address of a string reference; the by-value parameter provides one
// that stays valid for the call.
std::string DeviceUtf8(ScriptingStringPtr text) { return ScriptApi::StringFieldToUtf8(&text); }
ScriptingStringPtr NewDeviceString(const std::string& text) { return ScriptApi::NewStringWithLength(text.data(), text.size()); }

// Folder prefixes a script path may lie under.
bool IsUnder(const std::string& path, const std::string& folder)
{
    // An empty folder would turn into "/" below and then match any absolute path.
    if (folder.empty())
        return false;
    // The closing slash makes the match end at a component boundary: folder "/app/data" gives the
    // prefix "/app/data/", which accepts "/app/data/save" and rejects "/app/database".
    std::string prefix = folder;
    if (prefix.back() != '/')
        prefix += '/';
    // The folder itself, written without a closing slash, is shorter than the prefix and needs the
    // separate equality test.
    return path.compare(0, prefix.size(), prefix) == 0 || path == folder;
}
} // namespace

// Looks at the components before the prefixes, because "/app/data/../other" begins with an allowed
// folder and still leads out of it. The path is compared as text, so it need not exist on disk.
bool IsPathInsideAppFolders(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    size_t start = 0;
    // The bound includes path.size() because a path ending in a slash leaves an empty last
    // component that starts there. When no slash remains, end becomes path.size() and start one
    // more, which ends the loop.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        // A component has to be exactly two dots to be refused: "/a/../b" fails at its third
        // component, while "/a/..b/c" and "/a/.../c" pass this test.
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return IsUnder(path, GetDataFolder()) || IsUnder(path, GetDocumentsFolderPath()) ||
           IsUnder(path, GetCacheFolderPath());
}

namespace
{
// --- TouchScreenKeyboard ---

struct KeyboardArguments
{
    int32_t keyboardType;
    // The flags arrive as 32-bit integers; the constructor takes any value but 0 as true.
    int32_t autocorrection;
    int32_t multiline;
    int32_t secure;
    int32_t alert;
};

// The native keyboard record a managed TouchScreenKeyboard holds in its first field.
struct KeyboardRecord
{
    // Created by Keyboard_Constructor, owned through the managed object's pointer and freed by
    // Keyboard_Destroy. It keeps the settings needed to show the keyboard again, but not the text.
    int keyboardType = 0;
    std::string placeholder;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

// Null comes back for a null object as well as for one whose pointer was cleared, so callers need
// a single test.
KeyboardRecord* Record(ScriptingObjectPtr self)
{
    return self ? static_cast<KeyboardRecord*>(static_cast<ManagedNativePointerHolder*>(self)->m_Ptr) : nullptr;
}

// Shows the keyboard with the record's settings.
void ShowKeyboard(const KeyboardRecord& record, const char* text)
{
    // text may be null, as when set_active shows the keyboard again; the placeholder pointer is
    // borrowed from the record.
    MovraKeyboard_Show(record.keyboardType, record.autocorrection, record.multiline, record.secure, record.alert,
                       text, record.placeholder.c_str());
}

void Keyboard_Constructor(ScriptingObjectPtr self, const KeyboardArguments* arguments, ScriptingStringPtr text,
                          ScriptingStringPtr placeholder)
{
    // Raised before the allocation, so no record is left without an owner.
    if (self == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    KeyboardRecord* record = new KeyboardRecord;
    // Null arguments give type 0 and leave the four flags false.
    record->keyboardType = arguments ? arguments->keyboardType : 0;
    record->autocorrection = arguments && arguments->autocorrection != 0;
    record->multiline = arguments && arguments->multiline != 0;
    record->secure = arguments && arguments->secure != 0;
    record->alert = arguments && arguments->alert != 0;
    record->placeholder = DeviceUtf8(placeholder);
    static_cast<ManagedNativePointerHolder*>(self)->m_Ptr = record;
    const std::string initial = DeviceUtf8(text);
    ShowKeyboard(*record, initial.c_str());
}

void Keyboard_Destroy(ScriptingObjectPtr self)
{
    KeyboardRecord* record = Record(self);
    if (record == nullptr)
        return;
    // Clearing the pointer makes a second Destroy, or a later call on the same object, find no
    // record. The keyboard itself is not hidden here.
    static_cast<ManagedNativePointerHolder*>(self)->m_Ptr = nullptr;
    delete record;
}

// Without a record (never built, or destroyed) the calls do nothing and answer empty.
ScriptingStringPtr Keyboard_get_text(ScriptingObjectPtr self)
{
    std::string text;
    if (Record(self) != nullptr)
        MovraKeyboard_GetText(text);
    return NewDeviceString(text);
}

void Keyboard_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    if (Record(self) != nullptr)
        MovraKeyboard_SetText(DeviceUtf8(text).c_str());
}

void Keyboard_set_hideInput(bool hide) { MovraKeyboard_SetInputHidden(hide); }

// The MovraKeyboard calls take no record or handle, so the record test decides whether this object
// may answer at all; two objects that both hold records ask the same keyboard.
bool Keyboard_get_active(ScriptingObjectPtr self) { return Record(self) != nullptr && MovraKeyboard_IsActive(); }

void Keyboard_set_active(ScriptingObjectPtr self, bool active)
{
    const KeyboardRecord* record = Record(self);
    if (record == nullptr)
        return;
    // Showing again uses the stored settings and passes no text. Hiding keeps the record, so a
    // later true can bring the keyboard back.
    if (active)
        ShowKeyboard(*record, nullptr);
    else
        MovraKeyboard_Hide();
}

bool Keyboard_get_done(ScriptingObjectPtr self) { return Record(self) != nullptr && MovraKeyboard_IsDone(); }

bool Keyboard_get_wasCanceled(ScriptingObjectPtr self)
{
    return Record(self) != nullptr && MovraKeyboard_WasCanceled();
}

// --- iPhone and Handheld ---

int32_t iPhone_get_generation() { return GetDeviceGeneration(); }

// Script paths are confined to the application's own folders.
bool ConfinedPath(ScriptingStringPtr path, std::string& out)
{
    out = DeviceUtf8(path);
    if (IsPathInsideAppFolders(out))
        return true;
    // A refusal is logged, not raised: the script goes on and the flag is left alone.
    ErrorStringMsg("The no-backup flag can only be changed on files inside the data, persistent data or cache "
                   "folder: %s",
                   out.c_str());
    return false;
}

void iPhone_SetNoBackupFlag(ScriptingStringPtr path)
{
    std::string text;
    if (ConfinedPath(path, text))
        SetNoBackupAttribute(text);
}

void iPhone_ResetNoBackupFlag(ScriptingStringPtr path)
{
    std::string text;
    if (ConfinedPath(path, text))
        iPhoneImpl::ResetNoBackupFlag(text);
}

ScriptingStringPtr NewStringOrEmpty(const char* text) { return ScriptApi::NewString(text ? text : ""); }
ScriptingStringPtr iPhone_get_vendorIdentifier() { return NewStringOrEmpty(iPhoneImpl::get_vendorIdentifier()); }
ScriptingStringPtr iPhone_get_advertisingIdentifier() { return NewStringOrEmpty(iPhoneImpl::get_advertisingIdentifier()); }
bool iPhone_get_advertisingTrackingEnabled() { return iPhoneImpl::get_advertisingTrackingEnabled(); }

// Clamped to 0..1, then x 255 + 0.5 truncated, as every 8-bit colour conversion does.
uint8_t ToByte(float value)
{
    // NaN has no byte value: converting it would be undefined, so it counts as 0.
    if (!(value > 0.0f))
        return 0;
    // The upper clamp keeps the result within a byte: 1.0 gives 255.5 and so 255, 0.5 gives 128.0
    // and so 128, and 2.0 counts as 1.0.
    const float clamped = value > 1.0f ? 1.0f : value;
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

bool Handheld_PlayFullScreenMovie(ScriptingStringPtr path, const ColorRGBAf* background, int32_t controlMode,
                                  int32_t scalingMode)
{
    FullScreenMovieRequest request;
    const std::string text = DeviceUtf8(path);
    request.isURL = text.find("://") != std::string::npos;
    // The shell's player resolves the path (its rules: the bundle's raw folder, URLs).
    request.path = text;
    // Without a colour the request keeps the background it was constructed with.
    if (background != nullptr)
    {
        request.background[0] = ToByte(background->r);
        request.background[1] = ToByte(background->g);
        request.background[2] = ToByte(background->b);
        request.background[3] = ToByte(background->a);
    }
    request.controlMode = controlMode;
    request.scalingMode = scalingMode;
    FullScreenMovie::Play(request);
    return true;
}

// --- Gizmos (not drawn on the device) ---

void Gizmos_DrawLine(const Vector3f*, const Vector3f*) {}
void Gizmos_DrawWireSphere(const Vector3f*, float) {}
void Gizmos_DrawWireCube(const Vector3f*, const Vector3f*) {}
// The caller's colour has to be filled in even though nothing is drawn. White is the answer
// whatever script set before, since the setter stores nothing.
void Gizmos_get_color(ColorRGBAf* out) { *out = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f); }
void Gizmos_set_color(const ColorRGBAf*) {}

// --- UnhandledExceptionHandler and TextAsset ---

void UnhandledExceptionHandler_Native()
{
    if (!CurrentThreadIsMainThread())
        return;
    UnhandledExceptionHandlerImpl::NativeUnhandledExceptionHandler();
}

ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    TextAsset& asset = *ScriptApi::ObjectFromManagedChecked<TextAsset>(self);
    // The text ends at its first NUL, as a C string would.
    return ScriptApi::NewString(asset.GetScript().c_str());
}

ScriptingArrayPtr TextAsset_get_bytes(ScriptingObjectPtr self)
{
    TextAsset& asset = *ScriptApi::ObjectFromManagedChecked<TextAsset>(self);
    // The whole data is copied, NULs included, so the array can be longer than the text from
    // get_text: the three bytes "a", NUL, "b" give an array of 3 but a text of length 1.
    const std::string& data = asset.GetScript();
    ScriptingArrayPtr array = ScriptApi::NewArray(tressel::ClassOf<uint8_t>(), static_cast<int>(data.size()));
    // An empty array has no element 0 whose address could be taken.
    if (!data.empty())
        std::memcpy(ScriptApi::ArrayElementAddress(array, 0, 1), data.data(), data.size());
    return array;
}

// The prefix is joined to the name by literal concatenation, so name has to be a string literal.
#define BODY(name, function) AddBody("MovraEngine." name, tressel::InternalCallOf<&function>())
// The bodies are added during static initialisation; the bool merely gives the lambda a variable
// to initialise.
const bool s_DeviceBodiesRegistered = [] {
    BODY("TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper", Keyboard_Constructor);
    BODY("TouchScreenKeyboard::Destroy", Keyboard_Destroy);
    BODY("TouchScreenKeyboard::get_text", Keyboard_get_text);
    BODY("TouchScreenKeyboard::set_text", Keyboard_set_text);
    BODY("TouchScreenKeyboard::set_hideInput", Keyboard_set_hideInput);
    BODY("TouchScreenKeyboard::get_active", Keyboard_get_active);
    BODY("TouchScreenKeyboard::set_active", Keyboard_set_active);
    BODY("TouchScreenKeyboard::get_done", Keyboard_get_done);
    BODY("TouchScreenKeyboard::get_wasCanceled", Keyboard_get_wasCanceled);
    BODY("iPhone::get_generation", iPhone_get_generation);
    BODY("iPhone::SetNoBackupFlag", iPhone_SetNoBackupFlag);
    BODY("iPhone::ResetNoBackupFlag", iPhone_ResetNoBackupFlag);
    BODY("iPhone::get_vendorIdentifier", iPhone_get_vendorIdentifier);
    BODY("iPhone::get_advertisingIdentifier", iPhone_get_advertisingIdentifier);
    BODY("iPhone::get_advertisingTrackingEnabled", iPhone_get_advertisingTrackingEnabled);
    BODY("Handheld::INTERNAL_CALL_PlayFullScreenMovie", Handheld_PlayFullScreenMovie);
    BODY("Gizmos::INTERNAL_CALL_DrawLine", Gizmos_DrawLine);
    BODY("Gizmos::INTERNAL_CALL_DrawWireSphere", Gizmos_DrawWireSphere);
    BODY("Gizmos::INTERNAL_CALL_DrawWireCube", Gizmos_DrawWireCube);
    BODY("Gizmos::INTERNAL_get_color", Gizmos_get_color);
    BODY("Gizmos::INTERNAL_set_color", Gizmos_set_color);
    BODY("UnhandledExceptionHandler::NativeUnhandledExceptionHandler", UnhandledExceptionHandler_Native);
    BODY("TextAsset::get_text", TextAsset_get_text);
    BODY("TextAsset::get_bytes", TextAsset_get_bytes);
    return true;
}();
#undef BODY
} // namespace

// Empty on purpose: a call to it refers to a symbol of this unit, so a linker reading a static
// library takes the unit in, and the initialiser above with it.
void LinkDeviceBindings() {}
} // namespace EngineBindings
