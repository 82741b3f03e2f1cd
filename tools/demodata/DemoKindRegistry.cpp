// The kind registry: filled by the kinds' static initialisers before main, read while the
// description is parsed.
#include "tools/demodata/DemoKindRegistry.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"

namespace demodata
{
namespace
{
// Keeps four tables that connect the words of a description to the handlers that read them, in one
// Registry that TheRegistry makes on its first call. The Register functions fill the tables; the
// Apply, Finish, Find and Run functions read them. Handlers for object lines are found by walking
// from the object's own class towards its bases, the others by key or in sorted order. Registering
// under a key already in use replaces the earlier entry.
struct ObjectKind
{
    ObjectFieldHandler handler;
    ObjectFinishHandler finish;
};

struct GameObjectFields
{
    std::vector<std::string> keys;
    GameObjectFieldHandler handler;
};

// Built on first use: the kinds register from static initialisers of other files.
struct Registry
{
    std::map<int, ObjectKind> objectKinds;
    std::map<GameObjectStage, std::map<std::string, GameObjectFields>> gameObjectFields;
    std::map<std::string, LineHandler> keywords;
    std::map<std::string, std::function<bool(Builder&)>> closingSteps;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// The kinds of the object's class and its bases, most derived first.
template <class Visit>
bool ForEachKindOf(const Object& object, Visit visit)
{
    const auto& kinds = TheRegistry().objectKinds;
    // The loop has no condition of its own: class id 0 ends the walk, and only after its own kind
    // was looked up.
    for (int classId = object.GetClassIdOfInstance();; classId = GetBaseClassId(classId))
    {
        auto found = kinds.find(classId);
        if (found != kinds.end() && visit(found->second))
            return true;
        if (classId == 0)
            return false;
    }
}
} // namespace

void RegisterObjectKindById(int classId, ObjectFieldHandler handler, ObjectFinishHandler finish)
{
    TheRegistry().objectKinds[classId] = ObjectKind{std::move(handler), std::move(finish)};
}

bool ApplyObjectField(ObjectLine& line, const std::string& key, const std::string& value)
{
    FieldResult result = FieldResult::kNotMine;
    ForEachKindOf(line.object, [&](const ObjectKind& kind) {
        // A kind without a field handler does not end the walk, so the kinds of the base classes
        // still get the field.
        if (!kind.handler)
            return false;
        result = kind.handler(line, key, value);
        return result != FieldResult::kNotMine;
    });
    // After kFailed the handler has already printed its reason, so only a field left at kNotMine
    // gets a message here.
    if (result == FieldResult::kNotMine)
        return Fail(line.lineNumber, "unknown field " + key);
    return result == FieldResult::kApplied;
}

bool FinishObjectLine(ObjectLine& line)
{
    bool ok = true;
    ForEachKindOf(line.object, [&](const ObjectKind& kind) {
        // Only the first kind with a finish step runs; the finish steps of its bases are not
        // called after it.
        if (!kind.finish)
            return false;
        ok = kind.finish(line);
        return true;
    });
    return ok;
}

bool RegisterGameObjectFields(std::vector<std::string> keys, GameObjectStage stage, GameObjectFieldHandler handler)
{
    // Copied before keys is moved into the entry below. The list must hold at least one key.
    const std::string first = keys.front();
    TheRegistry().gameObjectFields[stage][first] = GameObjectFields{std::move(keys), std::move(handler)};
    return true;
}

bool ApplyGameObjectFields(GameObjectLine& line, GameObjectStage stage)
{
    for (const auto& [first, entry] : TheRegistry().gameObjectFields[stage])
    {
        bool present = false;
        for (const std::string& key : entry.keys)
            present = present || line.fields.count(key) != 0;
        if (present && !entry.handler(line))
            return false;
    }
    return true;
}

bool RegisterLineKeyword(const std::string& keyword, LineHandler handler)
{
    TheRegistry().keywords[keyword] = std::move(handler);
    return true;
}

const LineHandler* FindLineKeyword(const std::string& keyword)
{
    auto found = TheRegistry().keywords.find(keyword);
    // A std::map keeps its nodes in place, so the pointer stays good when further keywords are
    // registered.
    return found == TheRegistry().keywords.end() ? nullptr : &found->second;
}

bool RegisterClosingStep(const std::string& name, std::function<bool(Builder&)> step)
{
    TheRegistry().closingSteps[name] = std::move(step);
    return true;
}

bool RunClosingSteps(Builder& builder)
{
    for (const auto& [name, step] : TheRegistry().closingSteps)
        if (!step(builder))
            return false;
    return true;
}
} // namespace demodata
