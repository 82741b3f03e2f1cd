/*
 * Finds objects in a transform hierarchy, chains log handlers behind one engine callback, converts
 * packed colours and prints hierarchies as text. The searches build on each other: a list of paths
 * is walked through FindChild one step at a time, and the Require forms turn a null result into an
 * exception. The log chain is file-level state, and both adding and removing go through
 * ApplyLogHandler so that the engine's callback matches the chain. The colour helpers share one
 * layout, with red in the lowest byte.
 */
#include "game/app/SceneUtil.h"

#include <cmath>
#include <stdexcept>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Transform.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace Game
{
namespace
{
struct ChainEntry
{
    int handle;
    LogHandler handler;
};
// In the order added, which is also the calling order.
std::vector<ChainEntry> g_Chain;
// Raised before use, so the first handle given out is 1.
int g_NextHandle = 0;

// The one function the engine calls for the whole chain. Null text becomes an empty string,
// because a std::string must not be built from a null pointer. A handler removed by another during
// a message still receives that message.
void Combined(const char* message, const char* stack, int logType)
{
    // Handlers may add or remove handlers: call a copy.
    std::vector<ChainEntry> chain = g_Chain;
    const std::string m = message != nullptr ? message : "";
    const std::string s = stack != nullptr ? stack : "";
    for (const ChainEntry& entry : chain)
        entry.handler(m, s, logType);
}

void RequireObject(GameObject* object)
{
    if (object == nullptr)
        throw std::invalid_argument("game object is null");
}

GameObject* ObjectOf(Transform* transform) { return transform != nullptr ? transform->GetGameObject() : nullptr; }

// Writes one line per object, indented by two spaces per level, then recurses. An object named Cam
// at depth 1 gives "  Cam (0.00, 1.50, 0.00)".
void AppendHierarchy(std::string& text, GameObject* object, int maxDepth, int depth)
{
    text.append(static_cast<size_t>(2 * depth), ' ');
    if (object == nullptr)
        text += "(null)";
    else
    {
        Vector3f p = GetTransformOf(object)->GetPosition();
        text += FormatString("%s (%.2f, %.2f, %.2f)", object->GetName(), static_cast<double>(p.x),
                             static_cast<double>(p.y), static_cast<double>(p.z));
    }
    text += "\n";
    // The object's own line is already written here, so maxDepth 1 prints the root and its
    // children and stops below them. A negative maxDepth sets no limit.
    if (object == nullptr || (maxDepth >= 0 && depth >= maxDepth))
        return;
    Transform* transform = GetTransformOf(object);
    for (int i = 0; i < transform->GetChildCount(); ++i)
        AppendHierarchy(text, ObjectOf(transform->GetChild(i)), maxDepth, depth + 1);
}
} // namespace

namespace SceneUtil
{
GameObject* FindChild(GameObject* object, const std::string& path)
{
    RequireObject(object);
    Transform* found = GetTransformOf(object)->FindByPath(path.c_str());
    return ObjectOf(found);
}

// Each path is looked up under the object the previous one found, and the first miss ends the
// search. An empty list answers the object itself.
GameObject* FindPath(GameObject* object, const std::vector<std::string>& paths)
{
    RequireObject(object);
    GameObject* current = object;
    for (const std::string& path : paths)
    {
        current = FindChild(current, path);
        if (current == nullptr)
            return nullptr;
    }
    return current;
}

// The result is stored before the check, so child is null when this throws.
void RequireChild(GameObject* object, GameObject*& child, const std::string& path)
{
    child = FindChild(object, path);
    if (child == nullptr)
        throw std::runtime_error(FormatString("Child '%s' not found under '%s'", path.c_str(), object->GetName()));
}

void RequirePath(GameObject* object, GameObject*& child, const std::vector<std::string>& paths)
{
    child = FindPath(object, paths);
    if (child == nullptr)
        throw std::runtime_error(FormatString("Path not found under '%s'", object->GetName()));
}

GameObject* FindDescendant(GameObject* object, const std::string& name)
{
    RequireObject(object);
    if (name == object->GetName())
        return object;
    Transform* transform = GetTransformOf(object);
    for (int i = 0; i < transform->GetChildCount(); ++i)
    {
        GameObject* child = ObjectOf(transform->GetChild(i));
        // Skipped because the recursive call throws on a null object.
        if (child == nullptr)
            continue;
        if (GameObject* hit = FindDescendant(child, name))
            return hit;
    }
    return nullptr;
}

// Accepts null so that a failed lookup can be passed straight in. ComponentOf casts the result to
// T without a check, so classId must be T's own.
Movra::Component* ComponentDerivedOf(GameObject* object, int classId)
{
    return object != nullptr ? object->FindComponentDerived(classId) : nullptr;
}

// The object must not be null; the lookup that runs before this has already thrown for one. An
// empty list gives an empty name in the text.
std::string MissingAtPathText(const char* typeName, const std::vector<std::string>& names, GameObject* object)
{
    const std::string last = names.empty() ? std::string() : names.back();
    return FormatString("No %s at '%s' under '%s'", typeName, last.c_str(), object->GetName());
}

std::string MissingChildText(const std::string& name, const char* typeName, GameObject* object)
{
    return FormatString("Child '%s' with a %s not found under '%s'", name.c_str(), typeName, object->GetName());
}

int AddLogHandler(LogHandler handler)
{
    g_Chain.push_back({++g_NextHandle, std::move(handler)});
    ApplyLogHandler();
    return g_NextHandle;
}

void RemoveLogHandler(int handle)
{
    for (auto it = g_Chain.begin(); it != g_Chain.end(); ++it)
    {
        if (it->handle == handle)
        {
            // The erase invalidates the iterator, so the loop must end here.
            g_Chain.erase(it);
            break;
        }
    }
    ApplyLogHandler();
}

void ApplyLogHandler()
{
    // The engine's log callback of the main thread (Application.RegisterLogCallback).
    SetScriptLogHandler(g_Chain.empty() ? nullptr : &Combined, false);
}

int LogHandlerCount() { return static_cast<int>(g_Chain.size()); }

// Only type 0 is changed, and only when the prefix stands at the very start: "[warn] low memory"
// becomes 2, while "low memory [warn]" stays 0.
void AdjustLogType(const std::string& message, int& logType)
{
    if (logType == 0 && message.rfind(kWarningPrefix, 0) == 0)
        logType = 2;
}

bool ColorEquals(uint32_t packed, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return RedOf(packed) == r && GreenOf(packed) == g && BlueOf(packed) == b && AlphaOf(packed) == a;
}
// Layout from the lowest byte up is red, green, blue, alpha: 0x80332211 has red 0x11, green 0x22,
// blue 0x33 and alpha 0x80.
uint8_t RedOf(uint32_t packed) { return static_cast<uint8_t>(packed & 0xFF); }
uint8_t GreenOf(uint32_t packed) { return static_cast<uint8_t>((packed >> 8) & 0xFF); }
uint8_t BlueOf(uint32_t packed) { return static_cast<uint8_t>((packed >> 16) & 0xFF); }
uint8_t AlphaOf(uint32_t packed) { return static_cast<uint8_t>((packed >> 24) & 0xFF); }

// Swaps red and blue and keeps the other two in place: 0x80112233 becomes 0x80332211.
uint32_t ColorFromArgb(uint32_t argb)
{
    const uint32_t a = (argb >> 24) & 0xFF, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return r | g << 8 | b << 16 | a << 24;
}

// Alpha is left out: 0x80332211 gives "(17, 34, 51)".
std::string ColorToText(uint32_t packed)
{
    return FormatString("(%u, %u, %u)", RedOf(packed), GreenOf(packed), BlueOf(packed));
}

// Length in the ground plane, ignoring y: (3, 10, 4) gives 5.
float FlatLength(const Vector3f& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
} // namespace SceneUtil

namespace DebugUtil
{
// Recurses up to the object without a parent, so the text starts at the root with no leading
// separator, as in "Root/Arm/Hand".
std::string GetPath(GameObject* object)
{
    RequireObject(object);
    Transform* parent = GetTransformOf(object)->GetParent();
    GameObject* parentObject = ObjectOf(parent);
    if (parentObject == nullptr)
        return object->GetName();
    return GetPath(parentObject) + kPathSeparator + object->GetName();
}

// Unlike GetPath this accepts null, which prints as "(null)".
std::string DumpHierarchy(GameObject* object, int maxDepth)
{
    std::string text;
    AppendHierarchy(text, object, maxDepth, 0);
    return text;
}
} // namespace DebugUtil
} // namespace Game
