#pragma once
// The toolkit's object tools: activity, children and clones, layers, destruction and
// broadcasts, names for diagnostics, interface sound volume, small files in the
// persistent folder and the clipboard. Main thread only.
#include <cstdint>
#include <string>

#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace MovraEngine
{
struct AudioSource;
}

namespace XUI
{
struct XUITools
{
    static bool soundEnabled;

    static bool GetActive(MovraEngine::GameObject* gameObject);
    static bool GetActive(MovraEngine::Behaviour* behaviour);
    static bool GetActiveSelf(MovraEngine::GameObject* gameObject);
    // Obsolete name of GetActive for a behaviour.
    static bool IsEnabledAndActive(MovraEngine::Behaviour* behaviour) { return GetActive(behaviour); }
    static void SetActiveTree(MovraEngine::GameObject* gameObject, bool state, bool compatibility = true);
    static void ActivateTransform(MovraEngine::Transform* transform);
    static void DeactivateTransform(MovraEngine::Transform* transform);
    static void SetActiveSelf(MovraEngine::GameObject* gameObject, bool state);
    static void SetActiveChildren(MovraEngine::GameObject* gameObject, bool state);

    static MovraEngine::GameObject* AddEmptyChild(MovraEngine::GameObject* parent, bool undo = false);
    template <class T> static T* AddChildWithComponent(MovraEngine::GameObject* parent)
    {
        MovraEngine::GameObject* child = AddEmptyChild(parent);
        child->set_name(tressel::NewString(ShortTypeName(tressel::ClassFullName(tressel::ClassOf<T>())).c_str()));
        return child->AddComponent<T>();
    }
    // The object's T, or a new one when it has none (null for an absent object).
    template <class T> static T* AddMissingComponent(MovraEngine::GameObject* gameObject)
    {
        if (!MovraEngine::Object::op_Implicit(gameObject))
            return nullptr;
        T* component = gameObject->GetComponent<T>();
        if (!MovraEngine::Object::op_Implicit(component))
            component = gameObject->AddComponent<T>();
        return component;
    }
    // The message to every T the object holds; no receiver required.
    template <class T> static void SendToComponents(MovraEngine::GameObject* gameObject, tressel::String* message)
    {
        if (!MovraEngine::Object::op_Implicit(gameObject))
            return;
        tressel::ArrayOf<T*>* found = gameObject->GetComponents<T>();
        for (uint32_t i = 0; found != nullptr && i < found->length; ++i)
            found->Items()[i]->SendMessage(message, nullptr, MovraEngine::SendMessageOptions::DontRequireReceiver);
    }
    // Runs the parameterless method of that name on each T of the object (components whose
    // class has no such method are passed over). Unlike a message, other components of the
    // object are not reached.
    template <class T> static void Execute(MovraEngine::GameObject* gameObject, tressel::String* methodName)
    {
        if (!MovraEngine::Object::op_Implicit(gameObject))
            return;
        ExecuteOn(gameObject->GetComponents(MovraEngine::TypeOfClass<T>()), methodName);
    }
    // Execute on the object, then on each child's tree in child order (depth first).
    template <class T> static void ExecuteAll(MovraEngine::GameObject* root, tressel::String* methodName)
    {
        if (!MovraEngine::Object::op_Implicit(root))
            return;
        Execute<T>(root, methodName);
        MovraEngine::Transform* t = root->get_transform();
        const int32_t count = t->get_childCount();
        for (int32_t i = 0; i < count; ++i)
            ExecuteAll<T>(t->GetChild(i)->get_gameObject(), methodName);
    }
    static MovraEngine::GameObject* InstantiateChild(MovraEngine::GameObject* parent, MovraEngine::Object* prefab);
    static MovraEngine::GameObject* RootObject(MovraEngine::GameObject* gameObject);
    static bool IsDescendant(MovraEngine::Transform* parent, MovraEngine::Transform* transform);
    static void SetLayer(MovraEngine::GameObject* gameObject, int32_t layer);
    static void SetChildLayer(MovraEngine::Transform* transform, int32_t layer);

    static void DestroyUnparented(MovraEngine::Object* object);
    static void DestroyObject(MovraEngine::Object* object);
    static void Broadcast(tressel::String* message);
    static void Broadcast(tressel::String* message, tressel::Object* argument);
    static void RecordUndo(MovraEngine::Object*, tressel::String*) {}
    static void MarkDirty(MovraEngine::Object*) {}

    static std::string HierarchyPath(MovraEngine::GameObject* gameObject);
    static std::string ShortTypeName(tressel::Object* object);
    static std::string ShortTypeName(const std::string& fullTypeName);
    static std::string CallbackName(tressel::Object* object, const std::string& methodName);

    static float get_soundVolume();
    static void set_soundVolume(float value);
    // Plays the clip (the managed handle of an engine clip) once on the audio source of the
    // scene's audio listener, adding a listener to a camera and a source when missing, and
    // answers that source; null when nothing plays (no clip, sound off or too quiet, no listener).
    static MovraEngine::AudioSource* PlaySound(MovraEngine::Object* clip) { return PlaySound(clip, 1.0f, 1.0f); }
    static MovraEngine::AudioSource* PlaySound(MovraEngine::Object* clip, float volume)
    {
        return PlaySound(clip, volume, 1.0f);
    }
    static MovraEngine::AudioSource* PlaySound(MovraEngine::Object* clip, float volume, float pitch);

    static bool get_fileAccess();
    // A plain file name in the persistent folder; null bytes delete the file. A refused
    // name or a failed write logs an error and answers false, keeping the old file.
    static bool Save(tressel::String* fileName, tressel::ArrayOf<uint8_t>* bytes);
    // Null for a refused name, a missing file or a failed read.
    static tressel::ArrayOf<uint8_t>* Load(tressel::String* fileName);
    // The full path of a plain file name inside the persistent folder, or "" with the
    // reason in `error`.
    static std::string PersistentFilePath(const std::string& fileName, std::string& error);

    static tressel::String* get_clipboard();
    static void set_clipboard(tressel::String* text);

    static int32_t RandomRange(int32_t min, int32_t max);

    // Obsolete names of the text engine's colour codes and markup removal.
    static tressel::String* EncodeColor(MovraEngine::Color colour);
    static MovraEngine::Color ParseColor(tressel::String* text, int32_t offset);
    static tressel::String* StripSymbols(tressel::String* text);

private:
    // Destroyed components are skipped; an exception the method raises is logged and the
    // remaining components still run.
    static void ExecuteOn(tressel::ArrayOf<MovraEngine::Component*>* components, tressel::String* methodName);

    static bool s_VolumeLoaded;
    static float s_GlobalVolume;
    static int32_t s_Listener; // instance ID of the engine listener that plays sounds
};

// Every loaded T (Object::FindObjectsOfType for T's type) as an array of T.
template <class T> tressel::ArrayOf<T*>* FindObjectsOfTypeGeneric()
{
    return MovraEngine::CastArrayTo<T>(MovraEngine::Object::FindObjectsOfType(MovraEngine::TypeOfClass<T>()));
}

// Texts of XUITools.
inline constexpr const char* kHierarchySeparator = "/";
inline constexpr const char* kNoObjectText = "<null>";
inline constexpr const char* kCallbackSeparator = ".";
} // namespace XUI
