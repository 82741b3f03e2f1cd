#pragma once
// SceneUtil: hierarchy search by path and name, the chain of log handlers installed as the
// engine's log callback, packed-colour helpers and grouping of renderers by material.
// DebugUtil: text dumps of a hierarchy. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Runtime/Maths/Vector3.h"

namespace Movra
{
class Component;
class GameObject;
} // namespace Movra
using Movra::GameObject;

namespace Game
{
// (message, stack trace, log type 0 error, 1 assert, 2 warning, 3 message, 4 exception)
typedef std::function<void(const std::string&, const std::string&, int)> LogHandler;

namespace SceneUtil
{
inline constexpr const char* kWarningPrefix = "[warn]";

// Null game objects are caller errors here: std::invalid_argument.
GameObject* FindChild(GameObject* object, const std::string& path);
GameObject* FindPath(GameObject* object, const std::vector<std::string>& paths);
// Throw std::runtime_error when nothing is found.
void RequireChild(GameObject* object, GameObject*& child, const std::string& path);
void RequirePath(GameObject* object, GameObject*& child, const std::vector<std::string>& paths);
// Depth-first pre-order: the object itself first, then each child by index.
GameObject* FindDescendant(GameObject* object, const std::string& name);

// The T component (derived classes count) of the object that a lookup found; null for none.
Movra::Component* ComponentDerivedOf(GameObject* object, int classId);
template <class T> T* ComponentOf(GameObject* object)
{
    return static_cast<T*>(ComponentDerivedOf(object, T::kClassId));
}
template <class T> T* FindComponent(GameObject* object, const std::string& name)
{
    return ComponentOf<T>(FindChild(object, name));
}
template <class T> T* FindComponentAtPath(GameObject* object, const std::vector<std::string>& names)
{
    return ComponentOf<T>(FindPath(object, names));
}
template <class T> T* FindComponentInDescendants(GameObject* object, const std::string& name)
{
    return ComponentOf<T>(FindDescendant(object, name));
}
// (type name, last name, object name) and (name, type name, object name).
std::string MissingAtPathText(const char* typeName, const std::vector<std::string>& names, GameObject* object);
std::string MissingChildText(const std::string& name, const char* typeName, GameObject* object);
// Throw std::runtime_error naming what was missing when nothing is found.
template <class T> void RequireComponentAtPath(GameObject* object, T*& result, const std::vector<std::string>& names)
{
    result = FindComponentAtPath<T>(object, names);
    if (result == nullptr)
        throw std::runtime_error(MissingAtPathText(T::GetClassStringStatic(), names, object));
}
template <class T> void RequireComponent(GameObject* object, T*& result, const std::string& name)
{
    result = FindComponent<T>(object, name);
    if (result == nullptr)
        throw std::runtime_error(MissingChildText(name, T::GetClassStringStatic(), object));
}

// The chain: handlers are called in the order added; the combined handler is installed
// as the engine's log callback (none when the chain is empty). Answers a handle for Remove.
int AddLogHandler(LogHandler handler);
void RemoveLogHandler(int handle);
void ApplyLogHandler();
int LogHandlerCount();
// An error whose message begins with kWarningPrefix counts as a warning.
void AdjustLogType(const std::string& message, int& logType);

bool ColorEquals(uint32_t packed, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
uint8_t RedOf(uint32_t packed);
uint8_t GreenOf(uint32_t packed);
uint8_t BlueOf(uint32_t packed);
uint8_t AlphaOf(uint32_t packed);
uint32_t ColorFromArgb(uint32_t argb);
std::string ColorToText(uint32_t packed);
float FlatLength(const Vector3f& v);

// Groups items by material identity (not by name: two materials that share a name stay
// apart). Items without a material are skipped. Groups come in first-seen order.
template <class Item, class Material>
std::vector<std::vector<Item>> GroupByMaterial(const std::vector<std::pair<Item, const Material*>>& items)
{
    std::vector<std::vector<Item>> groups;
    std::map<const Material*, size_t> index;
    for (const auto& [item, material] : items)
    {
        if (material == nullptr)
            continue;
        auto it = index.find(material);
        if (it == index.end())
        {
            index.emplace(material, groups.size());
            groups.push_back({item});
        }
        else
            groups[it->second].push_back(item);
    }
    return groups;
}
} // namespace SceneUtil

namespace DebugUtil
{
inline constexpr const char* kPathSeparator = "/";
std::string GetPath(GameObject* object);
// max depth -1: unlimited; 0: the object itself only.
std::string DumpHierarchy(GameObject* object, int maxDepth = -1);
} // namespace DebugUtil
} // namespace Game
