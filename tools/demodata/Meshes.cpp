// Meshes and what draws them:
//   Mesh name=N record=<file>     a record written by movra-mesh, relative to the folder that
//                                 holds the output Data folder
//   gameobject ... [mesh=<Mesh object>] [materials=<Material object>,...] [bones=<game object>,...]
//              [lods=<game object>,...] [line="points:x,y,z,...;width:start,end;colors:r,g,b,a,r,g,b,a;world:0|1"]
//              [trail="time:F;width:start,end;mindistance:F;colors:five r,g,b,a"]
// Game objects name the primitive meshes by their resource names (mesh=Cube.fbx).
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Meshes/LineRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/TrailRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shaders/Material.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// Takes a Mesh line's fields one at a time. The whole mesh comes from its record, so any key but
// record refuses the line, and a record that can't be read gives kFailed.
FieldResult ApplyMeshField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "record")
        return Refuse(line.lineNumber, "unknown Mesh field " + key);
    auto& mesh = static_cast<Mesh&>(line.object);
    if (!ReadObjectRecord(line.builder, mesh, value, "mesh", line.lineNumber))
        return FieldResult::kFailed;
    // The record carries a name of its own; the description's name wins.
    auto name = line.fields.find("name");
    // This has to come after ReadObjectRecord, because the record would overwrite a name set
    // earlier. A line without name= keeps the name from the record.
    if (name != line.fields.end())
        mesh.SetName(name->second.c_str());
    return FieldResult::kApplied;
}

// mesh=, materials= and bones= (game objects whose transforms are a skinned mesh renderer's
// bones), looked up once every file is read.
bool ApplyMeshAssignment(GameObjectLine& line)
{
    // The deferred work runs after this line has been handled, so it captures the game object's
    // address and copies of the names, never the line itself. The builder is captured by reference
    // and has to outlive the deferred call.
    GameObject* gameObject = &line.gameObject;
    Builder& builder = line.builder;
    // Asks count first because operator[] on the fields would insert an empty entry for a key the
    // line doesn't have.
    const std::string meshName = line.fields.count("mesh") ? line.fields["mesh"] : std::string();
    const std::vector<std::string> materials =
        line.fields.count("materials") ? SplitList(line.fields["materials"]) : std::vector<std::string>();
    const std::vector<std::string> boneNames =
        line.fields.count("bones") ? SplitList(line.fields["bones"]) : std::vector<std::string>();
    // Only the presence of physics= matters here, not its value: a shape the line gives must
    // survive the mesh assignment below.
    const bool refitCollider = line.fields.count("physics") == 0;
    builder.Defer([&builder, gameObject, meshName, materials, boneNames, refitCollider]() {
        const std::string owner = gameObject->GetName();
        if (!meshName.empty())
        {
            Mesh* mesh = FindNamed<Mesh>(builder, meshName);
            auto* filter = dynamic_cast<MeshFilter*>(gameObject->FindComponentExact(MeshFilter::kClassId));
            auto* skinned =
                dynamic_cast<SkinnedMeshRenderer*>(gameObject->FindComponentExact(SkinnedMeshRenderer::kClassId));
            // A MeshFilter takes precedence: the skinned renderer gets the mesh only when the
            // object has no filter. With both components the filter alone is set. An unknown mesh
            // name fails whichever component is there.
            if (mesh != nullptr && filter == nullptr && skinned != nullptr)
                skinned->SetSharedMesh(mesh->GetInstanceID());
            else if (mesh == nullptr || filter == nullptr)
                return Fail(0, owner + ": mesh= needs a MeshFilter and a Mesh object, not " + meshName);
            else
            {
                filter->SetSharedMesh(mesh->GetInstanceID());
                // A collider attached before the mesh was known (class 56 and its kinds) fits
                // its default shape to the mesh now, unless physics= gives its shape.
                Component* collider = refitCollider ? gameObject->FindComponentDerived(56) : nullptr;
                // Null when physics= is given or when the object has no such collider; neither is
                // an error. Reset has to follow SetSharedMesh, since the fit reads the mesh just
                // assigned.
                if (collider != nullptr)
                    collider->Reset();
            }
        }
        if (!boneNames.empty())
        {
            auto* skinned =
                dynamic_cast<SkinnedMeshRenderer*>(gameObject->FindComponentExact(SkinnedMeshRenderer::kClassId));
            if (skinned == nullptr)
                return Fail(0, owner + ": bones= needs a SkinnedMeshRenderer");
            // Bone order follows the bones= list, so bones=Hip,Knee puts Hip's transform at index
            // 0 and Knee's at 1. A name listed twice is kept twice.
            std::vector<int32_t> bones;
            for (const std::string& name : boneNames)
            {
                GameObject* bone = FindNamed<GameObject>(builder, name);
                if (bone == nullptr || bone->GetTransform() == nullptr)
                    return Fail(0, owner + ": unknown bone " + name);
                bones.push_back(bone->GetTransform()->GetInstanceID());
            }
            // Reached only when every name was found, so an unknown bone leaves the renderer's
            // earlier bones untouched.
            skinned->SetBones(bones);
        }
        // Without materials= there is nothing left to do, and no renderer is required. This early
        // return is right only while materials stay the last part of the work.
        if (materials.empty())
            return true;
        // Looks for any component derived from Renderer, so the same field serves mesh, skinned,
        // line and other renderers, unlike the exact lookups above.
        auto* renderer = dynamic_cast<Renderer*>(gameObject->FindComponentDerived(Renderer::kClassId));
        if (renderer == nullptr)
            return Fail(0, owner + ": materials= needs a renderer");
        // Sizes the slots before filling them, so each index below exists. materials=Red,Blue
        // makes two slots, Red in 0 and Blue in 1. An unknown second name fails with slot 0
        // already set.
        renderer->SetMaterialCount(static_cast<int>(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
        {
            Material* material = FindNamed<Material>(builder, materials[i]);
            if (material == nullptr)
                return Fail(0, owner + ": unknown material " + materials[i]);
            renderer->SetMaterial(static_cast<int>(i), material->GetInstanceID());
        }
        return true;
    });
    // Success here means only that the work was queued. Wrong names and missing components show up
    // when the builder runs the deferred call.
    return true;
}

// lods=A,B,C on a game object with a LODGroup: one level per named game object (defined
// earlier in the file), finest first, at 0.6, 0.3, 0.1 ... of the screen height, each listing
// that game object's renderer.
bool ApplyLODs(GameObjectLine& line)
{
    const std::vector<std::string> names = SplitList(line.fields["lods"]);
    // Unlike mesh=, this runs at once rather than deferred, so the LODGroup and the game objects
    // it names must already exist.
    LODGroup* group = dynamic_cast<LODGroup*>(line.gameObject.FindComponentExact(LODGroup::kClassId));
    if (group == nullptr)
        return Fail(line.lineNumber, "lods= needs a LODGroup component");
    // Also keeps heights[i] in range below, since the table has exactly kMaximumLODLevels entries.
    if (names.empty() || names.size() > kMaximumLODLevels)
        return Fail(line.lineNumber, "lods= takes 1 to 8 game objects");
    const float heights[kMaximumLODLevels] = {0.6f, 0.3f, 0.1f, 0.05f, 0.025f, 0.0125f, 0.00625f, 0.003125f};
    // The group is unregistered before its level list is touched, so it isn't registered while the
    // levels are replaced. Clearing the list leaves exactly one level per name at the end.
    group->Unregister();
    group->GetLODs().clear();
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Searches the game objects known so far, not the builder's named objects, which is why a
        // later one isn't found. An unknown name and an object without a renderer both end as a
        // null renderer and share one message.
        auto found = line.gameObjects.find(names[i]);
        Renderer* renderer = found == line.gameObjects.end()
                                 ? nullptr
                                 : dynamic_cast<Renderer*>(found->second->FindComponentDerived(Renderer::kClassId));
        if (renderer == nullptr)
            return Fail(line.lineNumber,
                        "lods= names " + names[i] + ", which is no earlier game object with a renderer");
        // Position in the list decides the height: lods=Near,Mid,Far gives Near 0.6, Mid 0.3 and
        // Far 0.1. Each level holds a single renderer.
        LOD level;
        level.screenRelativeHeight = heights[i];
        level.renderers.push_back(LODRenderer{PPtr<Renderer>(renderer->GetInstanceID())});
        group->GetLODs().push_back(level);
    }
    return true;
}

// The numbers of one line= or trail= entry; false when one is no number.
bool EntryNumbers(const std::string& text, std::vector<float>& v)
{
    const std::vector<std::string> parts = SplitList(text);
    // Sizes the result to the number of parts, so callers can tell the shape of an entry from
    // v.size(). After a false return v is only partly filled and must not be used.
    v.assign(parts.size(), 0.0f);
    for (size_t i = 0; i < parts.size(); ++i)
        if (!ParseReal(parts[i], v[i]))
            return false;
    return true;
}

bool ApplyLineRenderer(GameObjectLine& line)
{
    // Needs the component to be on the object already; line= configures a LineRenderer but doesn't
    // add one.
    auto* renderer = dynamic_cast<LineRenderer*>(line.gameObject.FindComponentDerived(LineRenderer::kClassId));
    if (renderer == nullptr)
        return Fail(line.lineNumber, "line= needs a LineRenderer component");
    // Each entry is applied as soon as it parses, so a bad one fails the line but leaves those
    // handled before it in place.
    for (const auto& entry : SplitSettings(line.fields["line"]))
    {
        std::vector<float> v;
        if (!EntryNumbers(entry.second, v))
            return Fail(line.lineNumber, "bad line value " + entry.first);
        // Every branch tests the key and the number count together, so a known key with the wrong
        // count falls through to the last error. points:0,0,0,1,0,0 has 6 numbers and passes; 5
        // numbers don't.
        if (entry.first == "points" && !v.empty() && v.size() % 3 == 0)
        {
            // The vertex count is set first so that every index below is within it. With 6 numbers
            // there are 2 vertices, and the second reads v[3], v[4] and v[5].
            renderer->SetVertexCount(static_cast<int>(v.size() / 3));
            for (size_t i = 0; i < v.size() / 3; ++i)
                renderer->SetPosition(static_cast<int>(i), Vector3f(v[3 * i], v[3 * i + 1], v[3 * i + 2]));
        }
        else if (entry.first == "width" && v.size() == 2)
            renderer->SetWidth(v[0], v[1]);
        else if (entry.first == "colors" && v.size() == 8)
            renderer->SetColors(ColorRGBAf(v[0], v[1], v[2], v[3]), ColorRGBAf(v[4], v[5], v[6], v[7]));
        else if (entry.first == "world" && v.size() == 1)
            renderer->SetUseWorldSpace(v[0] != 0.0f);
        else
            return Fail(line.lineNumber, "unknown or malformed line value " + entry.first);
    }
    return true;
}

bool ApplyTrailRenderer(GameObjectLine& line)
{
    // Works like ApplyLineRenderer: the component must exist, and each entry is checked by key and
    // number count before it is applied.
    auto* trail = dynamic_cast<TrailRenderer*>(line.gameObject.FindComponentDerived(TrailRenderer::kClassId));
    if (trail == nullptr)
        return Fail(line.lineNumber, "trail= needs a TrailRenderer component");
    for (const auto& entry : SplitSettings(line.fields["trail"]))
    {
        std::vector<float> v;
        if (!EntryNumbers(entry.second, v))
            return Fail(line.lineNumber, "bad trail value " + entry.first);
        if (entry.first == "time" && v.size() == 1)
            trail->SetTime(v[0]);
        else if (entry.first == "width" && v.size() == 2)
            trail->SetWidths(v[0], v[1]);
        else if (entry.first == "mindistance" && v.size() == 1)
            trail->SetMinVertexDistance(v[0]);
        else if (entry.first == "colors" && v.size() == 20)
        {
            // Twenty numbers are five colours of four channels. Colour i starts at v[4 * i], so
            // the last one, i = 4, reads v[16] to v[19].
            for (int i = 0; i < 5; ++i)
                trail->SetColor(i, ToColorRGBA32(ColorRGBAf(v[4 * size_t(i)], v[4 * size_t(i) + 1],
                                                            v[4 * size_t(i) + 2], v[4 * size_t(i) + 3])));
        }
        else
            return Fail(line.lineNumber, "unknown or malformed trail value " + entry.first);
    }
    return true;
}

// Registration happens as a side effect of initializing this constant, before any description is
// read. The && chain stops at the first call that returns false, leaving the later ones
// unregistered. mesh, materials and bones share one handler because it reads all three from the
// line itself.
[[maybe_unused]] const bool s_MeshesRegistered =
    RegisterObjectKind<Mesh>(ApplyMeshField) &&
    RegisterGameObjectFields({"mesh", "materials", "bones"}, GameObjectStage::kPlaced, ApplyMeshAssignment) &&
    RegisterGameObjectFields({"lods"}, GameObjectStage::kPlaced, ApplyLODs) &&
    RegisterGameObjectFields({"line"}, GameObjectStage::kPlaced, ApplyLineRenderer) &&
    RegisterGameObjectFields({"trail"}, GameObjectStage::kPlaced, ApplyTrailRenderer);
} // namespace
} // namespace demodata
