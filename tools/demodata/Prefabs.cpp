// Prefabs: game objects stored as assets, with their components, children and scripts (their
// fields as the scripts' lines set them), for the game to copy at run time:
//   prefab root=<game object> [resource=<path>] [alone=1]
// root names an earlier game object of the current file, without a parent; it and everything
// under it form the prefab and must all be in this file, which must be an asset file (not the
// first scene's "mainData" nor a "levelN"). resource= lists the root in the resource
// manager's container under that path, so that Resources.Load finds it (a ResourceManager line
// comes before). alone=1 lays the file out for movra-bundlefile --prefab: the file holds this
// prefab and the assets its objects use (scripts, materials, ...) and no other game object or
// component; path 1 stays free for the bundle object, the root takes path 2 and the rest
// follow in the order they were placed.
#include <algorithm>
#include <set>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scene/Transform.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
constexpr int32_t kPrefabRootPathID = 2;

bool IsPrefabSceneFile(const std::string& name)
{
    if (name == "mainData")
        return true;
    if (name.size() <= 5 || name.compare(0, 5, "level") != 0)
        return false;
    return std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ResourceManager* FindPrefabResourceManager(const Builder& builder)
{
    for (const DataFile& file : builder.files)
        for (const PlacedObject& placed : file.objects)
            if (ResourceManager* resources = dynamic_cast<ResourceManager*>(placed.object))
                return resources;
    return nullptr;
}

// The prefab's objects, root first: each game object followed by its components, then its
// children the same way.
void CollectPrefabObjects(GameObject& gameObject, std::vector<Object*>& out)
{
    out.push_back(&gameObject);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Component* component = gameObject.GetComponentAtIndex(i))
            out.push_back(component);
    Transform* transform = static_cast<Transform*>(gameObject.GetTransform());
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildCount(); ++i)
        if (Transform* child = transform->GetChild(i); child != nullptr && child->GetGameObject() != nullptr)
            CollectPrefabObjects(*child->GetGameObject(), out);
}

bool IsPrefabSceneObject(const Object* object)
{
    return dynamic_cast<const GameObject*>(object) != nullptr || dynamic_cast<const Component*>(object) != nullptr;
}

// Root at path 2, the rest of the prefab after it, then the file's assets, each in its order.
void LayOutPrefabAlone(Builder& builder, size_t fileIndex, const std::vector<Object*>& prefab)
{
    DataFile& file = builder.files[fileIndex];
    std::vector<PlacedObject> ordered;
    for (Object* object : prefab)
        ordered.push_back(PlacedObject{object, 0});
    const std::set<Object*> inPrefab(prefab.begin(), prefab.end());
    for (const PlacedObject& placed : file.objects)
        if (inPrefab.count(placed.object) == 0)
            ordered.push_back(PlacedObject{placed.object, 0});
    file.usedPathIDs.clear();
    int32_t pathID = kPrefabRootPathID;
    for (PlacedObject& placed : ordered)
    {
        placed.pathID = pathID++;
        file.usedPathIDs.insert(placed.pathID);
        builder.location[placed.object->GetInstanceID()] = std::make_pair(fileIndex, placed.pathID);
    }
    file.nextPathID = pathID;
    file.objects = std::move(ordered);
}

bool CheckPrefab(Builder& builder, size_t fileIndex, GameObject& root, bool alone, int lineNumber,
                 std::vector<Object*>& prefab)
{
    const std::string rootName = root.GetName();
    Transform* transform = static_cast<Transform*>(root.GetTransform());
    if (transform != nullptr && transform->GetParent() != nullptr)
        return Fail(lineNumber, "prefab " + rootName + ": its root has a parent");
    CollectPrefabObjects(root, prefab);
    const std::string& fileName = builder.files[fileIndex].name;
    for (Object* object : prefab)
    {
        auto found = builder.location.find(object->GetInstanceID());
        if (found == builder.location.end() || found->second.first != fileIndex)
        {
            Component* component = dynamic_cast<Component*>(object);
            const std::string what = component != nullptr && component->GetGameObject() != nullptr
                                         ? std::string("the ") + ClassIdToName(object->GetClassIdOfInstance()) + " of " +
                                               component->GetGameObject()->GetName()
                                         : std::string("game object ") + object->GetName();
            return Fail(lineNumber, "prefab " + rootName + ": " + what + " is not in file " + fileName);
        }
    }
    if (!alone)
        return true;
    const std::set<Object*> inPrefab(prefab.begin(), prefab.end());
    for (const PlacedObject& placed : builder.files[fileIndex].objects)
    {
        if (!IsPrefabSceneObject(placed.object) || inPrefab.count(placed.object) != 0)
            continue;
        Component* component = dynamic_cast<Component*>(placed.object);
        const std::string owner = component != nullptr && component->GetGameObject() != nullptr
                                      ? component->GetGameObject()->GetName()
                                      : placed.object->GetName();
        return Fail(lineNumber, "file " + fileName + " holds the prefab " + rootName + " alone, but " + owner +
                                    " is not part of it");
    }
    return true;
}

bool ReadPrefabLine(Builder& builder, const std::string&, std::map<std::string, std::string>& fields, int lineNumber)
{
    for (const auto& [key, value] : fields)
        if (key != "root" && key != "resource" && key != "alone")
            return Fail(lineNumber, "unknown prefab field " + key);
    if (fields.count("root") == 0 || fields["root"].empty())
        return Fail(lineNumber, "prefab needs root=<game object>");
    if (builder.files.empty())
        return Fail(lineNumber, "prefab lines must follow a file line");
    const size_t fileIndex = builder.files.size() - 1;
    const std::string fileName = builder.files[fileIndex].name;
    if (IsPrefabSceneFile(fileName))
        return Fail(lineNumber, "a prefab cannot be in the scene file " + fileName);
    GameObject* root = FindNamed<GameObject>(builder, fields["root"]);
    auto at = root != nullptr ? builder.location.find(root->GetInstanceID()) : builder.location.end();
    if (at == builder.location.end() || at->second.first != fileIndex)
        return Fail(lineNumber, "prefab root " + fields["root"] + " is no earlier game object of file " + fileName);
    bool alone = false;
    if (fields.count("alone"))
    {
        if (fields["alone"] != "0" && fields["alone"] != "1")
            return Fail(lineNumber, "prefab alone must be 0 or 1");
        alone = fields["alone"] == "1";
    }
    std::string resource;
    ResourceManager* resources = nullptr;
    if (fields.count("resource"))
    {
        resource = fields["resource"];
        resources = FindPrefabResourceManager(builder);
        if (resource.empty())
            return Fail(lineNumber, "prefab resource needs a path");
        if (resources == nullptr)
            return Fail(lineNumber, "prefab resource= needs a ResourceManager line before it");
    }
    // A prefab alone in its file shares it with no other prefab (one builder runs per process).
    static std::set<size_t> s_AloneFiles;
    static std::set<size_t> s_PrefabFiles;
    if (s_AloneFiles.count(fileIndex) != 0 || (alone && s_PrefabFiles.count(fileIndex) != 0))
        return Fail(lineNumber, "file " + fileName + " holds a prefab alone: it can hold no other");
    s_PrefabFiles.insert(fileIndex);
    if (alone)
        s_AloneFiles.insert(fileIndex);
    // The checks wait for the whole description: children and scripts may come on later lines.
    // The resource manager's own entries are set by a step deferred before this one.
    builder.Defer([&builder, fileIndex, root, alone, resource, resources, lineNumber]() {
        std::vector<Object*> prefab;
        if (!CheckPrefab(builder, fileIndex, *root, alone, lineNumber, prefab))
            return false;
        if (alone)
            LayOutPrefabAlone(builder, fileIndex, prefab);
        if (resources != nullptr)
        {
            std::vector<ResourceManager::ContainerEntry> container = resources->GetContainer();
            container.push_back(std::make_pair(ResourceManager::LowerCasePath(resource), PPtr<Object>(root)));
            resources->SetContainer(container);
        }
        return true;
    });
    return true;
}

[[maybe_unused]] const bool s_PrefabsRegistered = RegisterLineKeyword("prefab", ReadPrefabLine);
} // namespace
} // namespace demodata
