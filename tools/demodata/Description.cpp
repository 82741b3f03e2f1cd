// Reading the description: the lines every description has (file, include, gameobject and
// object lines) and the hand-over of their fields to the kinds.
#include <fstream>

#include "base/PathUtilities.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scene/TagManager.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// False when a quoted value is not closed on its line.
bool Tokenize(const std::string& line, std::vector<std::string>& tokens)
{
    tokens.clear();
    std::string current;
    bool quoted = false;
    bool any = false;
    for (char c : line)
    {
        if (c == '"')
        {
            // Quotes switch splitting off and are dropped themselves: text="a b" gives the single
            // token text=a b. Setting any here lets "" count as an empty token instead of
            // vanishing.
            quoted = !quoted;
            any = true;
        }
        else if ((c == ' ' || c == '\t') && !quoted)
        {
            if (any)
                tokens.push_back(current);
            current.clear();
            any = false;
        }
        else
        {
            current += c;
            any = true;
        }
    }
    if (any)
        tokens.push_back(current);
    return !quoted;
}

bool ParseVector(const std::string& text, float* xyz)
{
    const std::vector<std::string> parts = SplitList(text);
    // Parsing stops at the first bad part, so xyz may be half written on failure; the callers give
    // up the line then.
    return parts.size() == 3 && ParseReal(parts[0], xyz[0]) && ParseReal(parts[1], xyz[1]) &&
           ParseReal(parts[2], xyz[2]);
}

bool ReadGameObjectLine(Builder& builder, const std::string& name, std::map<std::string, std::string>& fields,
                        std::map<std::string, GameObject*>& gameObjects, int lineNumber)
{
    // The kind of transform is settled before the game object exists, because CreateGameObject
    // takes it as an argument.
    const bool rectTransform =
        fields.count("components") != 0 && fields["components"].find("RectTransform") != std::string::npos;
    GameObject* gameObject = CreateGameObject(name, rectTransform ? "RectTransform" : "Transform", nullptr);
    if (gameObject == nullptr)
        return Fail(lineNumber, "cannot create game object " + name);
    // byName spans the whole description, while gameObjects holds the current file's objects for
    // parent=. In both, a later object of the same name takes over the entry.
    builder.byName[name] = gameObject;
    gameObjects[name] = gameObject;
    std::map<std::string, std::string> own;
    // The id belongs to the game object alone, so its components are placed with an empty field
    // map.
    if (fields.count("id"))
        own["id"] = fields["id"];
    if (!Place(builder, gameObject, own, lineNumber))
        return false;
    if (fields.count("components"))
    {
        for (const std::string& className : SplitList(fields["components"]))
        {
            // The transform was asked for in CreateGameObject; naming it in the list only chose
            // its kind.
            if (className == "Transform" || className == "RectTransform")
                continue;
            std::string error;
            Component* component = AddComponentByClassName(*gameObject, className.c_str(), &error);
            if (component == nullptr)
                return Fail(lineNumber, "cannot add " + className + ": " + error);
            if (!Place(builder, component, {}, lineNumber))
                return false;
        }
    }
    GameObjectLine line{builder, *gameObject, fields, gameObjects, lineNumber};
    if (!ApplyGameObjectFields(line, GameObjectStage::kAttaching))
        return false;
    // Placed after the listed components and the kAttaching handlers, and before the sweep below,
    // which would otherwise pick it up as a component without a location.
    Component* transform = gameObject->GetTransform();
    if (transform != nullptr && !Place(builder, transform, {}, lineNumber))
        return false;
    // Scripts wake as they are attached, and may add components then (the voice message adds
    // its audio source): those are part of the game object and are written beside it.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentAtIndex(i);
        // An instance id already in builder.location marks a component placed above, so each one
        // is placed once.
        if (component != nullptr && builder.location.count(component->GetInstanceID()) == 0 &&
            !Place(builder, component, {}, lineNumber))
            return false;
    }
    if (fields.count("parent"))
    {
        // Only game objects already read in this file are found, so a parent's line has to come
        // before the lines of its children.
        auto parent = gameObjects.find(fields["parent"]);
        if (parent == gameObjects.end())
            return Fail(lineNumber, "unknown parent " + fields["parent"]);
        // Placement is the parent's: a child line without position, rotation or scale sits at its
        // parent's origin, turned and scaled with it, as the line reads.
        static_cast<Transform*>(transform)->SetParent(static_cast<Transform*>(parent->second->GetTransform()),
                                                      kLocalPositionStays);
    }
    // Position, rotation and scale are local values, set after the parent is known. A field left
    // out keeps what the transform already has.
    if (fields.count("position"))
    {
        float xyz[3] = {0, 0, 0};
        if (!ParseVector(fields["position"], xyz))
            return Fail(lineNumber, "position must be x,y,z");
        static_cast<Transform*>(transform)->SetLocalPosition(Vector3f(xyz[0], xyz[1], xyz[2]));
    }
    if (fields.count("layer"))
    {
        // A number, or a name the TagManager line gave a layer.
        int32_t layer = -1;
        // The number is tried first, so layer=5 means layer 5 even if some layer is named "5".
        // Other text is looked up as a name, and the range check below covers both ways.
        if (!ParseWholeNumber(fields["layer"], layer))
            layer = LookupLayerIndex(fields["layer"]);
        if (layer < 0 || layer > 31 || !gameObject->SetLayer(static_cast<uint32_t>(layer)))
            return Fail(lineNumber, "layer must be 0 to 31 or a layer's name");
    }
    if (fields.count("rotation"))
    {
        float e[3] = {0, 0, 0};
        if (!ParseReals(fields["rotation"], 3, e))
            return Fail(lineNumber, "rotation must be x,y,z in degrees");
        static_cast<Transform*>(transform)->SetLocalEulerAngles(Vector3f(e[0], e[1], e[2]));
    }
    if (fields.count("scale"))
    {
        float xyz[3] = {1, 1, 1};
        if (!ParseVector(fields["scale"], xyz))
            return Fail(lineNumber, "scale must be x,y,z");
        static_cast<Transform*>(transform)->SetLocalScale(Vector3f(xyz[0], xyz[1], xyz[2]));
    }
    if (!ApplyGameObjectFields(line, GameObjectStage::kPlaced))
        return false;
    // Done last, so the handlers of both stages have run before the game object is deactivated.
    // Only the exact value 0 does this.
    if (fields.count("active") && fields["active"] == "0")
        gameObject->Deactivate(0);
    return true;
}

bool ReadObjectLine(Builder& builder, const std::string& className, const std::map<std::string, std::string>& fields,
                    int lineNumber)
{
    const int classId = ClassNameToId(className);
    if (classId < 0)
        return Fail(lineNumber, "unknown class " + className);
    Object* object = ProduceObject(classId, 0, 40, kCreateObjectDefault);
    if (object == nullptr)
        return Fail(lineNumber, "class " + className + " cannot be produced");
    // Defaults go in before any field, so that what the line says overrides them.
    object->SetDefaultValues();
    std::map<std::string, std::string> placement;
    if (fields.count("id"))
        placement["id"] = fields.at("id");
    if (!Place(builder, object, placement, lineNumber))
        return false;
    ObjectLine line{builder, *object, fields, lineNumber};
    // The map hands out fields sorted by key, not in the order of the line. A Font line gets name,
    // then record, then texture, whatever order they were written in, and handlers can depend on
    // that.
    for (const auto& [key, value] : fields)
    {
        if (key == "id")
            continue;
        if (key == "name")
        {
            object->SetName(value.c_str());
            // From here on other lines can find the object by this name; an object line without
            // name= gets no entry in byName.
            builder.byName[value] = object;
        }
        else if (!ApplyObjectField(line, key, value))
            return false;
    }
    // Reached only when every field was applied, so a finish step sees the complete line.
    return FinishObjectLine(line);
}
} // namespace

bool ParseDescription(Builder& builder, const std::string& path)
{
    std::ifstream input(path);
    if (!input)
        return Fail(0, "cannot read " + path);
    // Local to this call: an included description starts with no game objects of its own and
    // cannot name a parent from the description that includes it.
    std::map<std::string, GameObject*> gameObjects;
    std::string text;
    int lineNumber = 0;
    while (std::getline(input, text))
    {
        ++lineNumber;
        std::vector<std::string> tokens;
        if (!Tokenize(text, tokens))
            return Fail(lineNumber, "a quoted value is not closed");
        if (tokens.empty() || tokens[0][0] == '#')
            continue;
        if (tokens[0] == "file")
        {
            if (tokens.size() < 2)
                return Fail(lineNumber, "file needs a name");
            builder.files.push_back(DataFile{tokens[1], {}, 1, {}});
            // Parents do not reach across files, so each file line starts with an empty table.
            gameObjects.clear();
            if (tokens.size() > 2 && tokens[2] == "builtin")
            {
                // font= is read only as the fourth token, right after builtin. With font=a/b.rec,
                // substr(5) leaves a/b.rec.
                const std::string fontRecord =
                    tokens.size() > 3 && tokens[3].rfind("font=", 0) == 0 ? tokens[3].substr(5) : std::string();
                if (!AddBuiltinResources(builder, fontRecord))
                    return false;
            }
            continue;
        }
        if (tokens[0] == "include")
        {
            // A description that includes itself, directly or not, would never end.
            static int s_IncludeDepth = 0;
            if (tokens.size() != 2)
                return Fail(lineNumber, "include needs one file name");
            // The counter is shared by the nested calls. The outermost description reads at depth
            // 0, and an include line met at depth 8 is refused.
            if (s_IncludeDepth >= 8)
                return Fail(lineNumber, "includes nest deeper than 8 files");
            ++s_IncludeDepth;
            // The name is joined to builder.sourceFolder, not to the folder of the including
            // description, so nested includes use the same base.
            const bool included = ParseDescription(builder, AppendPathName(builder.sourceFolder, tokens[1]));
            // Lowered before the result is checked, so a failed include leaves the depth as it
            // was.
            --s_IncludeDepth;
            if (!included)
                return Fail(lineNumber, "in the included description " + tokens[1]);
            continue;
        }
        // builder.files is shared with included descriptions, so one without a file line of its
        // own can add to a file its includer opened.
        if (builder.files.empty())
            return Fail(lineNumber, "objects must follow a file line");

        const bool isGameObject = tokens[0] == "gameobject";
        if (isGameObject && tokens.size() < 2)
            return Fail(lineNumber, "gameobject needs a name");
        std::map<std::string, std::string> fields;
        for (size_t i = isGameObject ? 2 : 1; i < tokens.size(); ++i)
        {
            // Split at the first equals sign, so a value may contain more of them: text=a=b gives
            // the key text and the value a=b. When a key is repeated on a line, the last value
            // stays.
            const size_t equals = tokens[i].find('=');
            if (equals == std::string::npos)
                return Fail(lineNumber, "expected field=value, found " + tokens[i]);
            fields[tokens[i].substr(0, equals)] = tokens[i].substr(equals + 1);
        }
        bool ok = false;
        // Registered keywords are tried before class names, so a keyword spelled like a class
        // takes over that class's lines.
        if (isGameObject)
            ok = ReadGameObjectLine(builder, tokens[1], fields, gameObjects, lineNumber);
        else if (const LineHandler* handler = FindLineKeyword(tokens[0]))
            ok = (*handler)(builder, tokens[0], fields, lineNumber);
        else
            ok = ReadObjectLine(builder, tokens[0], fields, lineNumber);
        if (!ok)
            return false;
    }
    // getline stops in the same way at the end and on a read error; bad() tells them apart, so a
    // partly read description is not taken for a whole one.
    if (input.bad())
        return Fail(lineNumber, "cannot read " + path + " to its end");
    // A description cut back to its comments would give an empty data folder that looks built.
    if (builder.files.empty())
        return Fail(lineNumber, "the description ends here without a file line: " + path);
    return true;
}

bool ResolveReferences(Builder& builder)
{
    if (!RunClosingSteps(builder))
        return false;
    // Steps run in the order they are stored, and the first that fails ends the run.
    for (const auto& step : builder.deferred)
        if (!step())
            return false;
    return true;
}
} // namespace demodata
