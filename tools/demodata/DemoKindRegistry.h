#pragma once
// The kinds of record the demo data builder knows, each in a file of its own beside this one.
//
// To add a kind, add a .cpp file to tools/demodata/ (the build picks up every file there) and
// register, from a static initialiser in it, the lines it reads:
//   - RegisterObjectKind<T>(handler[, finish]) for the fields of "<ClassName> field=value ..."
//     lines whose object is a T (the most derived registered class of the object wins; a
//     handler that answers kNotMine passes the field on to its base class's kind);
//   - RegisterGameObjectFields({"key", ...}, stage, handler) for keys of "gameobject" lines;
//   - RegisterLineKeyword("Word", handler) for lines of a keyword of their own;
//   - RegisterClosingStep("name", step) for work once the whole description is read.
// Names another line may define later are looked up in a step passed to Builder::Defer.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/demodata/DemoDataBuilder.h"

class Object;
namespace Movra
{
class GameObject;
}
using Movra::GameObject;

namespace demodata
{
// One "<ClassName> field=value ..." line: its object, once placed.
struct ObjectLine
{
    Builder& builder;
    Object& object;
    const std::map<std::string, std::string>& fields;
    int lineNumber;
};

enum class FieldResult
{
    kApplied,
    kFailed, // the handler printed the reason
    kNotMine,
};

// Prints the reason as Fail does and answers kFailed.
inline FieldResult Refuse(int lineNumber, const std::string& message)
{
    Fail(lineNumber, message);
    return FieldResult::kFailed;
}

using ObjectFieldHandler = std::function<FieldResult(ObjectLine&, const std::string& key, const std::string& value)>;
using ObjectFinishHandler = std::function<bool(ObjectLine&)>;

void RegisterObjectKindById(int classId, ObjectFieldHandler handler, ObjectFinishHandler finish);

template <class T>
bool RegisterObjectKind(ObjectFieldHandler handler, ObjectFinishHandler finish = nullptr)
{
    RegisterObjectKindById(T::kClassId, std::move(handler), std::move(finish));
    return true;
}

// Applies one field of an object line; false (with the reason printed) when no kind takes it.
bool ApplyObjectField(ObjectLine& line, const std::string& key, const std::string& value);
// After all fields of the line: the finish step of the object's kind, if it has one.
bool FinishObjectLine(ObjectLine& line);

// One "gameobject" line: the game object with its components placed.
struct GameObjectLine
{
    Builder& builder;
    GameObject& gameObject;
    std::map<std::string, std::string>& fields;
    // The game objects of the current file so far, by name.
    const std::map<std::string, GameObject*>& gameObjects;
    int lineNumber;
};

enum class GameObjectStage
{
    // While the components are attached, before the transform is placed: scripts wake here
    // and what they add is placed after them.
    kAttaching,
    // Once parent, position and layer are set.
    kPlaced,
};

using GameObjectFieldHandler = std::function<bool(GameObjectLine&)>;

// The handler runs once for a line that has any of the keys; handlers of one stage run in
// the order of their first keys.
bool RegisterGameObjectFields(std::vector<std::string> keys, GameObjectStage stage, GameObjectFieldHandler handler);
bool ApplyGameObjectFields(GameObjectLine& line, GameObjectStage stage);

// A line that starts with its own keyword; its tokens after the keyword are field=value.
using LineHandler =
    std::function<bool(Builder&, const std::string& keyword, std::map<std::string, std::string>& fields, int lineNumber)>;
bool RegisterLineKeyword(const std::string& keyword, LineHandler handler);
// The handler of the keyword, or null.
const LineHandler* FindLineKeyword(const std::string& keyword);

// Runs once every line is read, before the deferred steps; steps run in the order of their names.
bool RegisterClosingStep(const std::string& name, std::function<bool(Builder&)> step);
bool RunClosingSteps(Builder& builder);
} // namespace demodata
