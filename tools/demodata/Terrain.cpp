// Terrains:
//   TerrainData name=<name> description=<text file>   heights, splats, alphamaps, grass and trees
//       made by the terrain generator (tools/terrain) from the description; its textures and tree
//       meshes go into the same file, and each tree prototype takes the prefab game object its
//       description line names (a later line of the same file)
//   gameobject ... components=...,TerrainCollider terrain=<TerrainData>   the collider's data
// The managed Terrain component takes its data through fields=m_TerrainData:asset:<name>.
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "tools/demodata/DemoKindRegistry.h"
#include "tools/terrain/TerrainGenerator.h"

namespace demodata
{
namespace
{
FieldResult ApplyTerrainDataField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "description")
        return FieldResult::kNotMine;
    const std::string path = line.builder.sourceFolder + "/" + value;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Refuse(line.lineNumber, "cannot read the terrain description " + path);
    std::stringstream text;
    text << file.rdbuf();
    terraingen::TerrainDescription desc;
    std::string error;
    if (!terraingen::ParseTerrainDescription(text.str(), desc, error))
        return Refuse(line.lineNumber, value + ": " + error);
    terraingen::BuiltTerrain built;
    auto& data = static_cast<TerrainData&>(line.object);
    // Fields come in key order: the name may not be set yet.
    auto name = line.fields.find("name");
    if (!terraingen::BuildTerrain(desc, name != line.fields.end() ? name->second : data.GetName(), data, built, error))
        return Refuse(line.lineNumber, error);
    // Materials and prefab lines name the made textures and tree meshes.
    for (Texture2D* texture : built.textures)
    {
        if (!Place(line.builder, texture, {}, line.lineNumber))
            return FieldResult::kFailed;
        line.builder.byName[texture->GetName()] = texture;
    }
    for (Mesh* mesh : built.meshes)
    {
        if (!Place(line.builder, mesh, {}, line.lineNumber))
            return FieldResult::kFailed;
        line.builder.byName[mesh->GetName()] = mesh;
    }
    Builder& builder = line.builder;
    const int lineNumber = line.lineNumber;
    const std::vector<std::string> prefabs = built.treePrefabs;
    builder.Defer([&builder, &data, prefabs, lineNumber] {
        std::vector<TreePrototype>& prototypes = data.GetTreeDatabase().GetPrototypes();
        for (size_t i = 0; i < prefabs.size() && i < prototypes.size(); ++i)
        {
            auto* prefab = FindNamed<Movra::GameObject>(builder, prefabs[i]);
            if (prefab == nullptr)
                return Fail(lineNumber, "unknown tree prefab " + prefabs[i]);
            prototypes[i].prefab = PPtr<Movra::GameObject>(prefab);
        }
        return true;
    });
    return FieldResult::kApplied;
}

bool ApplyTerrainCollider(GameObjectLine& line)
{
    auto* collider = dynamic_cast<TerrainCollider*>(line.gameObject.FindComponentExact(TerrainCollider::kClassId));
    if (collider == nullptr)
        return Fail(line.lineNumber, "terrain= needs a TerrainCollider component");
    const std::string name = line.fields["terrain"];
    Builder& builder = line.builder;
    const int lineNumber = line.lineNumber;
    builder.Defer([&builder, collider, name, lineNumber] {
        TerrainData* data = FindNamed<TerrainData>(builder, name);
        if (data == nullptr)
            return Fail(lineNumber, "unknown TerrainData " + name);
        collider->SetTerrainData(data->GetInstanceID());
        return true;
    });
    return true;
}

[[maybe_unused]] const bool s_TerrainKindsRegistered =
    RegisterObjectKind<TerrainData>(ApplyTerrainDataField) &&
    RegisterGameObjectFields({"terrain"}, GameObjectStage::kPlaced, ApplyTerrainCollider);
} // namespace
} // namespace demodata
