/*
 * Backs a static script class with helpers for scene objects, files, the clipboard, colours and
 * interface sounds. Scene helpers mostly work on script-side wrappers and screen them with Alive,
 * though several short setters leave that check to the caller. Save and Load share
 * PersistentFilePath, which turns a script-supplied name into a path or an error text before the
 * disk is touched. PlaySound crosses from the wrappers to the engine's native objects, scales by
 * the shared volume and plays through a source on the listener's object. The listener's instance
 * ID is kept between calls in s_Listener.
 */
#include "game/ui-toolkit/XUITools.h"

#include "game/ui-toolkit/XUIText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/GameObjectLookups.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/WidgetPanels.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Audio/Audio.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
// Scripts can set this field directly. PlaySound treats false as volume zero, so nothing plays and
// the stored global volume stays as it was.
bool XUITools::soundEnabled = true;
bool XUITools::s_VolumeLoaded = false;
// Multiplied into the volume of each PlaySound call. The setter does not clamp it, so values above
// 1 or below 0 are stored as given.
float XUITools::s_GlobalVolume = 1.0f;
// Instance ID of the listener used last, with 0 for none. An ID is held instead of a pointer so
// that a listener destroyed in the meantime shows up as a failed lookup and not as a dangling
// address.
int32_t XUITools::s_Listener = 0;

namespace
{
namespace fs = std::filesystem;

// Asks the engine's own bool conversion instead of comparing with null, because a wrapper can be
// non-null while its object is already gone. The parent walks below rely on it to stop above a
// root.
bool Alive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

void LogToolsError(const std::string& text) { MovraEngine::Debug::LogError(tressel::NewString(text.c_str())); }

// Takes on the parent's layer for the child object alone; objects below the child keep theirs.
// Both arguments must be alive.
void PlaceUnder(MovraEngine::GameObject* child, MovraEngine::GameObject* parent)
{
    MovraEngine::Transform* t = child->get_transform();
    t->set_parent(parent->get_transform());
    // Local values are relative to the current parent, so they are reset after the new parent is
    // set. The child then sits exactly on the parent, with no rotation or scale of its own.
    t->set_localPosition(MovraEngine::Vector3(0.0f, 0.0f, 0.0f));
    t->set_localRotation(MovraEngine::Quaternion::get_identity());
    t->set_localScale(MovraEngine::Vector3(1.0f, 1.0f, 1.0f));
    child->set_layer(parent->get_layer());
}

// Depth-first over all descendants. The starting transform's own object is left alone, which is
// the difference between SetChildLayer and SetLayer. Recursion goes as deep as the hierarchy.
void SetLayerBelow(MovraEngine::Transform* transform, int32_t layer)
{
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        MovraEngine::Transform* child = transform->GetChild(i);
        child->get_gameObject()->set_layer(layer);
        SetLayerBelow(child, layer);
    }
}

// One write call may accept fewer bytes than asked, so the loop moves on by what was taken: of 10
// bytes with 4 written, the next call gets the remaining 6. A size of 0 succeeds without writing.
// On false, errno still holds the reason, which Save reports.
bool WriteWhole(int fd, const uint8_t* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0)
        {
            // A signal interrupted the call before any byte was written, so the same range is
            // tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

// The constructor of this static object does the registration, so it happens during static
// initialisation. Abstract together with sealed makes a static class: scripts can neither create
// an instance nor derive from it.
tressel::ClassDef<XUITools> s_Tools(
    kToolkitImage, kToolkitNamespace, "XUITools",
    [](tressel::ClassBuilder<XUITools>& c)
    {
        c.StaticField("soundEnabled", &XUITools::soundEnabled);
        c.Method<&XUITools::get_soundVolume>("get_soundVolume");
        c.Method<&XUITools::set_soundVolume>("set_soundVolume");
        // The cast spells out the exact signature, so the choice stays unambiguous should
        // PlaySound have other overloads.
        c.Method<static_cast<MovraEngine::AudioSource* (*)(MovraEngine::Object*, float, float)>(&XUITools::PlaySound)>(
            "PlaySound");
        c.Method<&XUITools::get_fileAccess>("get_fileAccess");
        c.Method<&XUITools::Save>("Save");
        c.Method<&XUITools::Load>("Load");
        c.Method<&XUITools::get_clipboard>("get_clipboard");
        c.Method<&XUITools::set_clipboard>("set_clipboard");
        c.Method<&XUITools::RandomRange>("RandomRange");
        c.Method<&XUITools::EncodeColor>("EncodeColor");
        c.Method<&XUITools::ParseColor>("ParseColor");
        c.Method<&XUITools::StripSymbols>("StripSymbols");
        c.Method<&XUITools::IsEnabledAndActive>("IsEnabledAndActive");
        MovraEngine::DeclareObsolete(c.GetClass(), "IsEnabledAndActive", "Use XUITools.GetActive instead");
        MovraEngine::DeclareObsolete(c.GetClass(), "EncodeColor", "Use XUIText.EncodeColor instead");
        MovraEngine::DeclareObsolete(c.GetClass(), "ParseColor", "Use XUIText.ParseColor instead");
        MovraEngine::DeclareObsolete(c.GetClass(), "StripSymbols", "Use XUIText.StripSymbols instead");
    },
    tressel::kTypePublic | tressel::kTypeAbstract | tressel::kTypeSealed);
} // namespace

bool XUITools::GetActive(MovraEngine::GameObject* gameObject)
{
    return Alive(gameObject) && gameObject->get_activeInHierarchy();
}

// Needs both the behaviour's own enabled flag and an object active in the hierarchy. An enabled
// behaviour under an inactive parent therefore counts as inactive.
bool XUITools::GetActive(MovraEngine::Behaviour* behaviour)
{
    return Alive(behaviour) && behaviour->get_enabled() && behaviour->get_gameObject()->get_activeInHierarchy();
}

// Calls a parameterless instance method by name on each live component. Dead entries and
// components whose class lacks the method are skipped silently, and a null array or name does
// nothing.
void XUITools::ExecuteOn(tressel::ArrayOf<MovraEngine::Component*>* components, tressel::String* methodName)
{
    if (components == nullptr || methodName == nullptr)
        return;
    const std::string name = tressel::StringToUtf8(methodName);
    for (uint32_t i = 0; i < components->length; ++i)
    {
        MovraEngine::Component* component = components->Items()[i];
        if (!Alive(component))
            continue;
        tressel::MethodHandle method = tressel::FindMethod(
            tressel::ObjectClass(component), name.c_str(), 0, tressel::kFindInstanceOnly | tressel::kFindNoParameters);
        if (!method)
            continue;
        // The lookup may land on a base declaration; this step picks the override that belongs to
        // the component's actual class.
        method = tressel::VirtualMethodFor(component, method);
        // The exception is caught here and logged, so one failing component does not keep the rest
        // from being called.
        tressel::Object* exception = nullptr;
        tressel::InvokeMethod(method.method, component, nullptr, &exception);
        if (exception != nullptr)
            MovraEngine::Debug::LogException(exception);
    }
}

// Reads the object's own flag and ignores its parents, so it can be true where GetActive is false.
bool XUITools::GetActiveSelf(MovraEngine::GameObject* gameObject)
{
    return Alive(gameObject) && gameObject->get_activeSelf();
}

// A dead object is ignored. The last parameter has no name and no effect.
void XUITools::SetActiveTree(MovraEngine::GameObject* gameObject, bool state, bool)
{
    if (!Alive(gameObject))
        return;
    if (state)
    {
        gameObject->SetActive(true);
        // Runs after activation, so the widgets are handed over while their object is already
        // switched on. Deactivation has no matching step.
        AttachWidgetsToPanels(gameObject->get_transform());
    }
    else
        gameObject->SetActive(false);
}

void XUITools::ActivateTransform(MovraEngine::Transform* transform) { transform->get_gameObject()->SetActive(true); }
void XUITools::DeactivateTransform(MovraEngine::Transform* transform) { transform->get_gameObject()->SetActive(false); }
// Has no liveness check, unlike SetActiveTree; the caller must pass a live object. The same holds
// for the two transform helpers above.
void XUITools::SetActiveSelf(MovraEngine::GameObject* gameObject, bool state) { gameObject->SetActive(state); }

// Switches the direct children only. The object's own flag and the flags of deeper descendants are
// not touched.
void XUITools::SetActiveChildren(MovraEngine::GameObject* gameObject, bool state)
{
    MovraEngine::Transform* transform = gameObject->get_transform();
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        if (state)
            ActivateTransform(transform->GetChild(i));
        else
            DeactivateTransform(transform->GetChild(i));
    }
}

// The child is created even when the parent is null or dead, and is then returned without a
// parent. The unnamed flag is ignored.
MovraEngine::GameObject* XUITools::AddEmptyChild(MovraEngine::GameObject* parent, bool)
{
    MovraEngine::GameObject* child = MovraEngine::GameObject::New();
    if (Alive(parent))
        PlaceUnder(child, parent);
    return child;
}

// Returns null if the instantiated object is not a GameObject. With a dead parent the clone keeps
// the placement Instantiate gave it, since the reset to zero position and unit scale happens only
// in PlaceUnder.
MovraEngine::GameObject* XUITools::InstantiateChild(MovraEngine::GameObject* parent, MovraEngine::Object* prefab)
{
    auto* clone = MovraEngine::AsInstance<MovraEngine::GameObject>(MovraEngine::Object::Instantiate(prefab));
    if (clone == nullptr)
        return nullptr;
    if (Alive(clone) && Alive(parent))
        PlaceUnder(clone, parent);
    return clone;
}

// Climbs until there is no live parent. An object without a parent is its own root.
MovraEngine::GameObject* XUITools::RootObject(MovraEngine::GameObject* gameObject)
{
    MovraEngine::Transform* top = gameObject->get_transform();
    for (MovraEngine::Transform* up = top->get_parent(); Alive(up); up = up->get_parent())
        top = up;
    return top->get_gameObject();
}

// The walk starts at the transform itself, so a transform counts as its own descendant. If either
// argument is dead the answer is false.
bool XUITools::IsDescendant(MovraEngine::Transform* parent, MovraEngine::Transform* transform)
{
    if (!Alive(parent) || !Alive(transform))
        return false;
    for (MovraEngine::Transform* t = transform; Alive(t); t = t->get_parent())
        if (MovraEngine::Object::op_Equality(t, parent))
            return true;
    return false;
}

void XUITools::SetLayer(MovraEngine::GameObject* gameObject, int32_t layer)
{
    gameObject->set_layer(layer);
    SetLayerBelow(gameObject->get_transform(), layer);
}

void XUITools::SetChildLayer(MovraEngine::Transform* transform, int32_t layer) { SetLayerBelow(transform, layer); }

// Outside play mode the object is destroyed at once. In play mode a GameObject is detached first,
// so code that counts or walks the parent's children in the same frame no longer meets it. Other
// kinds of object, such as components, have no place in the hierarchy to give up and go straight
// to Destroy.
void XUITools::DestroyUnparented(MovraEngine::Object* object)
{
    if (!Alive(object))
        return;
    if (!MovraEngine::Application::get_isPlaying())
    {
        MovraEngine::Object::DestroyImmediate(object);
        return;
    }
    // Leaves its parent's children now; the object itself goes at the end of the frame.
    if (auto* gameObject = MovraEngine::AsInstance<MovraEngine::GameObject>(object))
        gameObject->get_transform()->set_parent(nullptr);
    MovraEngine::Object::Destroy(object);
}

// Decides by editor and not by play mode, so inside the editor destruction is immediate even while
// playing. DestroyUnparented would defer it in that case.
void XUITools::DestroyObject(MovraEngine::Object* object)
{
    if (!Alive(object))
        return;
    if (MovraEngine::Application::get_isEditor())
        MovraEngine::Object::DestroyImmediate(object);
    else
        MovraEngine::Object::Destroy(object);
}

void XUITools::Broadcast(tressel::String* message) { Broadcast(message, nullptr); }

// Sends to each GameObject the engine's search returns, and an object without a handler is not an
// error. The cost grows with the number of objects in the scene.
void XUITools::Broadcast(tressel::String* message, tressel::Object* argument)
{
    tressel::ArrayOf<MovraEngine::Object*>* all =
        MovraEngine::Object::FindObjectsOfType(MovraEngine::TypeOfClass<MovraEngine::GameObject>());
    if (all == nullptr)
        return;
    for (uint32_t i = 0; i < all->length; ++i)
        if (auto* gameObject = MovraEngine::AsInstance<MovraEngine::GameObject>(all->Items()[i]))
            if (Alive(gameObject))
                gameObject->SendMessage(message, argument, MovraEngine::SendMessageOptions::DontRequireReceiver);
}

// Built from the object upwards by prepending each parent's name, so the root comes first and the
// object last. A dead object gives an empty string.
std::string XUITools::HierarchyPath(MovraEngine::GameObject* gameObject)
{
    if (!Alive(gameObject))
        return std::string();
    std::string path = tressel::StringToUtf8(gameObject->get_name());
    for (MovraEngine::Transform* up = gameObject->get_transform()->get_parent(); Alive(up); up = up->get_parent())
        path = tressel::StringToUtf8(up->get_name()) + kHierarchySeparator + path;
    return path;
}

// Removes at most one prefix, and only at the start of the name: "UIPanel" becomes "Panel" and
// "MovraEngine.Transform" becomes "Transform". Other names come back unchanged.
std::string XUITools::ShortTypeName(const std::string& fullTypeName)
{
    static const std::string kToolkitPrefix = "UI";
    static const std::string kEnginePrefix = "MovraEngine.";
    if (fullTypeName.rfind(kToolkitPrefix, 0) == 0)
        return fullTypeName.substr(kToolkitPrefix.size());
    if (fullTypeName.rfind(kEnginePrefix, 0) == 0)
        return fullTypeName.substr(kEnginePrefix.size());
    return fullTypeName;
}

// The liveness test applies only to engine objects. A plain script object has no native side to
// lose, so for it the null check is enough.
std::string XUITools::ShortTypeName(tressel::Object* object)
{
    if (object == nullptr || (tressel::IsInstanceOf(object, tressel::ClassOf<MovraEngine::Object>()) &&
                              !Alive(static_cast<MovraEngine::Object*>(object))))
        return kNoObjectText;
    return ShortTypeName(tressel::ClassFullName(object->klass));
}

// A nested class is named as Outer/Inner, and only the part after the last slash is kept, so
// "Game.Menu/Row" with method "Click" gives "Row", the separator, then "Click". A class that is
// not nested keeps its namespace. An empty method name leaves the separator out.
std::string XUITools::CallbackName(tressel::Object* object, const std::string& methodName)
{
    if (object == nullptr || (tressel::IsInstanceOf(object, tressel::ClassOf<MovraEngine::Object>()) &&
                              !Alive(static_cast<MovraEngine::Object*>(object))))
        return kNoObjectText;
    std::string name = tressel::ClassFullName(object->klass);
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos && slash > 0)
        name = name.substr(slash + 1);
    return methodName.empty() ? name : name + kCallbackSeparator + methodName;
}

float XUITools::get_soundVolume()
{
    s_VolumeLoaded = true;
    return s_GlobalVolume;
}

void XUITools::set_soundVolume(float value)
{
    if (value != s_GlobalVolume)
    {
        s_VolumeLoaded = true;
        s_GlobalVolume = value;
    }
}

// Save and Load both ask this first and give up without logging when it is false.
bool XUITools::get_fileAccess()
{
    const int32_t platform = MovraEngine::Application::get_platform();
    return platform != 3 && platform != 5;
}

// Returns the full path, or an empty string with the reason in error. Callers test the path for
// emptiness, and error is meaningful only then.
std::string XUITools::PersistentFilePath(const std::string& fileName, std::string& error)
{
    // Names come from scripts: one that could reach outside the persistent folder is refused.
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos ||
        fileName.find('\\') != std::string::npos || fileName.find('\0') != std::string::npos)
    {
        error = "\"" + fileName + "\" is not a plain file name";
        return std::string();
    }
    const std::string folder = tressel::StringToUtf8(MovraEngine::Application::get_persistentDataPath());
    if (folder.empty())
    {
        error = "there is no persistent folder";
        return std::string();
    }
    std::error_code ec;
    // Resolved once up front, so that the parent comparison below sets one canonical path against
    // another. It would otherwise fail whenever the persistent folder is itself reached through a
    // link.
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec)
    {
        error = folder + ": " + ec.message();
        return std::string();
    }
    // A link in the folder must not lead out of it.
    const fs::path resolved = fs::weakly_canonical(base / fileName, ec);
    // With base /data/app, a plain save.dat resolves to /data/app/save.dat and passes, while a
    // link named save.dat that points to /tmp/x has the parent /tmp and is refused. The file need
    // not exist yet, since weakly_canonical accepts a missing tail.
    if (ec || resolved.parent_path() != base)
    {
        error = "\"" + fileName + "\" leaves the persistent folder";
        return std::string();
    }
    // Returns the unresolved name. If it is a link to a neighbour in the same folder, Save
    // therefore replaces or removes the link and not the file it points to.
    return (base / fileName).string();
}

// Null bytes mean delete, whereas an empty array writes an empty file. Returns true only once the
// new state is in place.
bool XUITools::Save(tressel::String* fileName, tressel::ArrayOf<uint8_t>* bytes)
{
    if (!get_fileAccess())
        return false;
    const std::string name = tressel::StringToUtf8(fileName);
    std::string error;
    const std::string path = PersistentFilePath(name, error);
    if (path.empty())
    {
        LogToolsError("XUITools.Save: " + error);
        return false;
    }
    if (bytes == nullptr)
    {
        std::error_code ec;
        // symlink_status looks at the entry itself, so a link whose target is gone still counts as
        // existing and is removed. Deleting a name that is not there succeeds.
        if (fs::exists(fs::symlink_status(path, ec)) && !fs::remove(path, ec))
        {
            LogToolsError("XUITools.Save: " + path + ": " + ec.message());
            return false;
        }
        return true;
    }
    // Written beside the file and renamed over it, so a failed write keeps the old file.
    std::string temporary = path + ".XXXXXX";
    // mkstemp fills in the six X characters in place, which is why the string must be writable.
    // Staying in the target's folder keeps both names on one file system, as rename requires.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
    {
        LogToolsError("XUITools.Save: " + path + ": " + std::strerror(errno));
        return false;
    }
    // mkstemp creates the file readable by its owner alone, so the mode is widened first. fsync
    // comes before the rename so that the new name does not point at data still waiting to reach
    // the disk.
    const bool written = ::fchmod(fd, 0644) == 0 && WriteWhole(fd, bytes->Items(), bytes->length) && ::fsync(fd) == 0;
    // Kept now because close may overwrite errno. close runs whether or not the write succeeded,
    // so the descriptor is released on both paths.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0)
    {
        // If writing failed, the saved code is the right one; otherwise errno comes from close or
        // rename, whichever failed. It is read before unlink, which could change it.
        const int failure = !written ? writeError : errno;
        ::unlink(temporary.c_str());
        LogToolsError("XUITools.Save: " + path + ": " + std::strerror(failure));
        return false;
    }
    return true;
}

// An empty file gives an array of length 0, so callers can tell it from the null returned for a
// missing one.
tressel::ArrayOf<uint8_t>* XUITools::Load(tressel::String* fileName)
{
    if (!get_fileAccess())
        return nullptr;
    std::string error;
    const std::string path = PersistentFilePath(tressel::StringToUtf8(fileName), error);
    if (path.empty())
    {
        LogToolsError("XUITools.Load: " + error);
        return nullptr;
    }
    std::error_code ec;
    // A missing file is an ordinary case and returns null without a log entry. Directories and
    // other special entries end here too.
    if (!fs::is_regular_file(path, ec))
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || content.size() > static_cast<size_t>(INT32_MAX))
    {
        LogToolsError("XUITools.Load: " + path + ": read error");
        return nullptr;
    }
    auto* array = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(content.size()));
    if (!content.empty())
        std::memcpy(array->Items(), content.data(), content.size());
    return array;
}

// The clipboard is the engine's copy buffer, reached through a text editor as a text field would:
// a paste into an empty editor reads it, a focused editor over the text copies it.
tressel::String* XUITools::get_clipboard()
{
    MovraEngine::TextEditor* editor = MovraEngine::TextEditor::New();
    editor->Paste();
    return editor->get_text();
}

// The order matters: the editor needs its content before it takes focus, and Copy then works on
// what the focused editor holds.
void XUITools::set_clipboard(tressel::String* text)
{
    MovraEngine::TextEditor* editor = MovraEngine::TextEditor::New();
    MovraEngine::GUIContent* content = MovraEngine::GUIContent::New();
    content->set_text(text);
    editor->content = content;
    editor->OnFocus();
    editor->Copy();
}

// Both ends are inclusive: 1 and 6 become an engine call with 1 and 7, which yields 1 to 6. The
// guard on the largest integer keeps max + 1 from overflowing.
int32_t XUITools::RandomRange(int32_t min, int32_t max)
{
    if (min == max)
        return min;
    // The engine's range excludes its upper end; at the largest integer it cannot be exceeded.
    return MovraEngine::Random::RandomRangeInt(min, max == INT32_MAX ? max : max + 1);
}
tressel::String* XUITools::EncodeColor(MovraEngine::Color colour)
{
    return tressel::NewString(XUIText::EncodeRgbCode(colour).c_str());
}

MovraEngine::Color XUITools::ParseColor(tressel::String* text, int32_t offset)
{
    return XUIText::ParseRgbCode(XUIText::View(text), offset);
}

// Null and empty input return the same object without allocating a new string.
tressel::String* XUITools::StripSymbols(tressel::String* text)
{
    if (text == nullptr || text->length == 0)
        return text;
    const std::u16string stripped = XUIText::StripSymbols(XUIText::View(text));
    return tressel::NewStringUtf16(stripped.data(), static_cast<int32_t>(stripped.size()));
}

// The body is empty on purpose: a reference to this function from another translation unit makes
// the linker keep this object file when it sits in a static library, and s_Tools with its
// registration comes along.
void detail::LinkXUITools() {}
} // namespace XUI

namespace XUI
{
namespace
{
// A listener that can play: enabled, on an object active in the hierarchy.
bool ListenerUsable(AudioListener* listener)
{
    return listener != nullptr && listener->GetEnabled() && listener->GetGameObject() != nullptr &&
           listener->GetGameObject()->IsActive();
}

// Works on the engine's native types, not the script wrappers. It tries the remembered listener,
// then any usable one in the scenes, and adds one to a camera's object only as a last resort. Null
// means no usable listener could be had, and remembered is then 0.
AudioListener* FindOrAddListener(int32_t& remembered)
{
    auto* listener = remembered != 0 ? dynamic_cast<AudioListener*>(FindObjectByInstanceId(remembered)) : nullptr;
    if (ListenerUsable(listener))
        return listener;
    // Cleared before the search so that a failed search does not leave the ID of an unusable
    // listener behind.
    remembered = 0;
    std::vector<Object*> found;
    FindAllObjectsOfClass(AudioListener::kClassId, &found, true);
    for (Object* object : found)
        if (auto* candidate = dynamic_cast<AudioListener*>(object); ListenerUsable(candidate))
        {
            remembered = candidate->GetInstanceID();
            return candidate;
        }
    // None: the main camera, else the first camera found in the scenes (enabled or not), gets
    // one; it plays when its object is active.
    ::GameObject* holder = nullptr;
    if (auto* main = dynamic_cast<Camera*>(FindMainCamera()); main != nullptr)
        holder = main->GetGameObject();
    if (holder == nullptr)
    {
        found.clear();
        FindAllObjectsOfClass(Camera::kClassId, &found, true);
        // Takes the first camera whose object is active and not being destroyed. The camera's own
        // enabled flag is not looked at, because only its object is needed to carry the listener.
        for (Object* object : found)
            if (auto* camera = dynamic_cast<Camera*>(object); camera != nullptr && camera->GetGameObject() != nullptr &&
                                                              !camera->GetGameObject()->IsDestroying() &&
                                                              camera->GetGameObject()->IsActive())
            {
                holder = camera->GetGameObject();
                break;
            }
    }
    if (holder == nullptr)
        return nullptr;
    std::string error;
    listener = dynamic_cast<AudioListener*>(AddComponentByClassName(*holder, "AudioListener", &error));
    if (!ListenerUsable(listener))
        return nullptr;
    remembered = listener->GetInstanceID();
    return listener;
}
} // namespace

// Returns the wrapper of the source that plays the clip, or null when nothing is played: a dead or
// non-audio clip, a volume too low, or no listener or source to be had.
MovraEngine::AudioSource* XUITools::PlaySound(MovraEngine::Object* clip, float volume, float pitch)
{
    const float soundVolume = get_soundVolume();
    // The wrapper and the native clip share an instance ID, which is the bridge between the two
    // sides. The cast gives null for an object that is not an AudioClip.
    auto* native = MovraEngine::Object::op_Implicit(clip)
                       ? dynamic_cast<AudioClip*>(FindObjectByInstanceId(clip->GetInstanceID()))
                       : nullptr;
    if (native == nullptr)
        return nullptr;
    volume = soundEnabled ? volume * soundVolume : 0.0f;
    // A volume of 0.8 at a global 0.5 plays at 0.4, while 0.05 at 0.1 gives 0.005 and is dropped.
    // The negated comparison also rejects NaN. It comes before the listener search, so a muted
    // call adds no components to the scene.
    if (!(volume > 0.01f))
        return nullptr;
    AudioListener* listener = FindOrAddListener(s_Listener);
    if (listener == nullptr)
        return nullptr;
    ::GameObject* holder = listener->GetGameObject();
    auto* source = dynamic_cast<AudioSource*>(holder->FindComponentDerived(AudioSource::kClassId));
    if (source == nullptr)
    {
        std::string error;
        source = dynamic_cast<AudioSource*>(AddComponentByClassName(*holder, "AudioSource", &error));
        if (source == nullptr)
            return nullptr;
    }
    // The source stays on the listener's object and is reused by later calls, so the pitch has to
    // be set each time or the previous sound's value would remain.
    source->SetPitch(pitch);
    source->PlayOneShot(native, volume);
    return static_cast<MovraEngine::AudioSource*>(GetScriptingWrapper(source));
}
} // namespace XUI
