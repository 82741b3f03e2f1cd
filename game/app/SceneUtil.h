#pragma once
// SceneUtil: hierarchy search by path and name, the chain of log handlers installed as the
// engine's log callback, packed-colour helpers and grouping of renderers by material.
// DebugUtil: text dumps of a hierarchy. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Maths/Vector3.h"

namespace Movra
{
class GameObject;
}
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
