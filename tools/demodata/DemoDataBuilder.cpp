// Builds the demo game's data folder from its text description: every "file" block
// becomes a serialized file of the objects listed in it, with references between
// objects (in the same file or in others) stored as file and path identifiers.
//
// Usage: movra-demodata <description> <output Data folder>
//
// Description lines (blank lines and lines starting with "#" are ignored; values with
// blanks are quoted):
//   file <name>                 starts a serialized file; "builtin" after the name writes
//                               every built-in resource at its local identifier, the
//                               primitive meshes with their geometry
//   gameobject <name> [parent=<game object>] [components=A,B] [active=0] [id=N] [layer=0..31]
//              [position=x,y,z] [lods=<game object>,...] [scale=x,y,z]
//              [mesh=<Mesh object>] [materials=<Material object>,...] [bones=<game object>,...]
//              [rotation=x,y,z] [light="type:N;color:r,g,b,a;..."] [camera="path:N;clear:N;..."]
//              [line="points:...;width:a,b;..."] [trail="time:F;width:a,b;..."]
//              [guitext="text:T;color:r,g,b,a;size:N;anchor:N"]
//              [guitexture="texture:<Texture object>;color:r,g,b,a;inset:x,y,w,h;border:l,r,t,b"]
//              [wind="mode:N;radius:R;main:M;turbulence:T"]
//              [sprite="sprite:<Sprite object>;color:r,g,b,a;order:N"]
//              [textmesh="text:T;anchor:N;alignment:N;size:F;fontsize:N;color:r,g,b,a;offsetz:F"]
//              [lensflare="flare:<Flare object>;color:r,g,b,a;brightness:F;fadespeed:F;directional:0|1"]
//              [projector="material:<Material object>;near:F;far:F;fov:F;aspect:F;ortho:0|1;size:F;ignore:N"]
//              [lightprobes=0|1]
//              [canvas="mode:N;order:N"] [canvasgroup="alpha:F"]
// A game object whose components list RectTransform gets that as its transform (canvas UI).
//   <ClassName> [name=<object name>] [id=N] [field=value ...]
// A game object's script behaviours take script=<script asset name>[,<script asset name>...]
// in the order of their MovraBehaviour components; fields=<field>:<value>;... sets the
// serialised fields of the first script instance, fields2=, fields3=, ... those of the
// later ones. A reference field takes @<game object> (an earlier one of this file),
// @<game object>/<class> (its component of that native or script class) or
// asset:<object name> (a named object of the description); a list of serializable class
// items takes list:<file> (see SetScriptListField), a list of whole numbers N,N,..., a nested
// serializable object object:<file>:<list field> (see SetScriptObjectField). An event
// trigger script takes trigger="<kind>:<game object>.<method>[:<mode>[=<value>]];...": one
// entry per item, answering that event kind (enter, exit, down, up, click, drag, drop, scroll,
// updateselected, select, deselect, move, initdrag, begindrag, enddrag, submit, cancel) with a
// stored call to the method of the named earlier game object's script; the mode is event (the
// default: the event's data), none, int, float, string or bool with its value.
//   include <file>              reads that description (relative to this one's folder) in
//                               place; its game objects name parents in that file only
// A Mesh takes record=<file>: a record written by movra-mesh, relative to the folder that
// holds the output Data folder; a Texture2D or Cubemap one written by movra-texture.
// A Sprite takes record=<file> written by movra-texture sprite and texture=<Texture2D object>.
// A TextAsset takes source=<file>: its text, relative to the description's folder, or
// record=<file>: bytes a tool wrote, relative to the folder that holds the output Data folder.
// A Shader takes source=<file>: its text, relative to the description's folder; a built-in
// shader takes the text of shaders/<its name> there when that file exists. The ScriptMapper
// takes shaders=<shader object>,... and lists each under the name its text declares.
// A Material takes shader=, colors=, floats=, keywords= and textures= (see ApplyMaterialField).
// A Flare takes texture=, layout=, fog= and elements= (see ApplyFlareField); a LightProbes
// takes box= and colors= (see ApplyLightProbesField); LightmapSettings takes probes=<LightProbes>.
// After a "builtin" file line, GUISkin and GUIStyle lines fill the built-in GUI skin: its
// script, backgrounds and styles (see ApplySkinLine).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIElements/GUILayer.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/IMGUI/GUIElements/GUIText.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/CanvasUI/Canvas.h"
#include "Runtime/CanvasUI/CanvasGroup.h"
#include "Runtime/CanvasUI/CanvasManager.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Camera/Rendering/Flare.h"
#include "Runtime/Camera/Rendering/LightProbes.h"
#include "Runtime/Camera/Rendering/LightVolumeMeshes.h"
#include "Runtime/Camera/Rendering/Projector.h"
#include "Runtime/Textures/Objects/LightmapSettings.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Meshes/LineRenderer.h"
#include "Runtime/Meshes/TrailRenderer.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Meshes/TextMesh.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Objects/BuildSettings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavigationClasses.h"
#include "Runtime/Navigation/TileSetBuilder.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/ScriptSerialization/ScriptFieldTransferInstall.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/ScriptSerialization/ScriptValueTwins.h"
#include "Runtime/ScriptingBindings/Animation/AnimationBindings.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "data/demo/scripts/DemoCameras.h"
#include "data/demo/scripts/DemoInspector.h"
#include "data/demo/scripts/DemoPrimitives.h"
#include "data/demo/scripts/DemoTextures.h"
#include "data/demo/scripts/DemoMeshes.h"
#include "data/demo/scripts/DemoMaterials.h"
#include "data/demo/scripts/DemoProctex.h"
#include "data/demo/scripts/DemoObjects.h"
#include "data/demo/scripts/DemoSkin.h"
#include "data/demo/scripts/DemoEffects.h"
#include "data/demo/scripts/DemoSprites.h"
#include "data/demo/scripts/DemoCanvas.h"
#include "data/demo/scripts/DemoEngineUI.h"
#include "data/demo/scripts/DemoEngineGraphics.h"
#include "data/demo/scripts/DemoEngineSelectables.h"
#include "data/demo/scripts/DemoText.h"
#include "data/demo/scripts/DemoGui.h"
#include "data/demo/scripts/DemoScripts.h"
#include "data/demo/scripts/DemoWalker.h"
#include "game/app/behaviour/GameMainBehaviour.h"
#include "game/app/voice/behaviour/VoiceMessageBehaviour.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Core/CoreRegistration.h"
#include "scripting-api/MovraEngine/Events/EngineEvents.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Web/WWW.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/UI/EventSystems/EventTrigger.h"
#include "tools/proctex/ProctexDemoData.h"

namespace
{
struct PlacedObject
{
    Object* object;
    int32_t pathID;
};

struct DataFile
{
    std::string name;
    std::vector<PlacedObject> objects;
    int32_t nextPathID = 1;
    std::set<int32_t> usedPathIDs;
};

struct Builder
{
    std::vector<DataFile> files;
    std::map<std::string, Object*> byName;
    std::map<int32_t, std::pair<size_t, int32_t>> location; // instance ID -> (file, path ID)
    std::vector<std::pair<PreloadData*, std::vector<std::string>>> preloadAssets;
    std::vector<std::pair<ResourceManager*, std::vector<std::string>>> resources;
    // Mesh records (record=<file>) are read relative to the folder that holds the Data folder.
    std::string recordFolder;
    // Shader texts (source=<file>) are read relative to the description's folder.
    std::string sourceFolder;
    std::vector<std::pair<ScriptMapper*, std::vector<std::string>>> mappedShaders;
    // mesh= and materials= of game objects, resolved once every file is read.
    struct MeshAssignment
    {
        GameObject* gameObject;
        std::string mesh;
        std::vector<std::string> materials;
        // bones= of a skinned mesh renderer: game objects whose transforms are its bones.
        std::vector<std::string> bones;
    };
    std::vector<MeshAssignment> meshAssignments;
    // texture: of guitexture=, resolved once every file is read.
    std::vector<std::pair<GameObject*, std::string>> guiTextures;
    // sprite: of sprite= and texture= of Sprite objects, resolved once every file is read.
    std::vector<std::pair<GameObject*, std::string>> rendererSprites;
    // Lens flare components and the Flare asset each names; flares and their textures.
    std::vector<std::pair<GameObject*, std::string>> lensFlares;
    std::vector<std::pair<Flare*, std::string>> flareTextures;
    // Projectors and the material each names.
    std::vector<std::pair<GameObject*, std::string>> projectorMaterials;
    // Lightmap settings and the light probes each names.
    std::vector<std::pair<LightmapSettings*, std::string>> lightProbes;
    std::vector<std::pair<Sprite*, std::string>> spriteTextures;
    // skybox=<Material object> of render settings, resolved once every file is placed.
    struct SkyboxAssignment
    {
        RenderSettings* settings;
        std::string material;
        int lineNumber;
    };
    std::vector<SkyboxAssignment> skyboxMaterials;
};

// Converts references while one file is written: the file itself is 0, others are its externals.
class WritingPersistentManager : public IPersistentManager
{
public:
    explicit WritingPersistentManager(Builder& builder) : m_Builder(builder) {}
    void Begin(size_t file)
    {
        m_File = file;
        m_Externals.clear();
    }
    const std::vector<std::string>& Externals() const { return m_Externals; }

    Object* ReadObject(int32_t) override { return nullptr; }
    Object* LoadObjectFromAnyThread(int32_t) override { return nullptr; }
    bool IsObjectAvailable(int32_t) override { return false; }
    void UnloadObject(int32_t, bool) override {}
    bool InstanceIdToLocalIdentifier(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
    {
        fileID = 0;
        pathID = 0;
        auto found = m_Builder.location.find(instanceID);
        if (found == m_Builder.location.end())
            return false;
        pathID = found->second.second;
        if (found->second.first == m_File)
            return true;
        const std::string& name = m_Builder.files[found->second.first].name;
        size_t index = 0;
        while (index < m_Externals.size() && m_Externals[index] != name)
            ++index;
        if (index == m_Externals.size())
            m_Externals.push_back(name);
        fileID = static_cast<int32_t>(index + 1);
        return true;
    }
    int32_t LocalIdentifierToInstanceId(int32_t, int32_t) override { return 0; }
    void ReserveLowInstanceIds() override {}
    void CollectGlobalManagers(const char*, std::vector<std::pair<int32_t, int32_t>>&) override {}

private:
    Builder& m_Builder;
    size_t m_File = 0;
    std::vector<std::string> m_Externals;
};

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

std::vector<std::string> SplitList(const std::string& text)
{
    return SplitString(text.data(), text.size(), ',');
}

bool Fail(int lineNumber, const std::string& message)
{
    fprintf(stderr, "movra-demodata: line %d: %s\n", lineNumber, message.c_str());
    return false;
}

bool ParseWholeNumber(const std::string& text, int32_t& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (*end != 0 || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

bool ParseReal(const std::string& text, float& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtof(text.c_str(), &end);
    return *end == 0 && errno != ERANGE && std::isfinite(value);
}

// Path identifiers are positive and name one object of their file: 0 is the null
// reference, and two objects under one identifier would make the file ambiguous.
bool Place(Builder& builder, Object* object, const std::map<std::string, std::string>& fields, int lineNumber)
{
    DataFile& file = builder.files.back();
    int32_t pathID = file.nextPathID;
    auto id = fields.find("id");
    if (id != fields.end() && (!ParseWholeNumber(id->second, pathID) || pathID <= 0 || pathID == INT32_MAX))
        return Fail(lineNumber, "id must be a whole number from 1 to 2147483646, not \"" + id->second + "\"");
    if (!file.usedPathIDs.insert(pathID).second)
        return Fail(lineNumber, "id " + std::to_string(pathID) + " is taken in file " + file.name);
    file.nextPathID = std::max(file.nextPathID, pathID + 1);
    file.objects.push_back(PlacedObject{object, pathID});
    builder.location[object->GetInstanceID()] = std::make_pair(builder.files.size() - 1, pathID);
    object->SetIsPersistent(true);
    return true;
}

// Reads a record written by movra-mesh or movra-texture into the object.
bool ReadObjectRecord(const Builder& builder, Object& object, const std::string& file, const std::string& kind,
                      int lineNumber)
{
    const std::string path = AppendPathName(builder.recordFolder, file);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(lineNumber, "cannot read the " + kind + " record " + path);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(transfer);
    const bool inside = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return inside ? true : Fail(lineNumber, "the " + kind + " record " + path + " is damaged");
}

bool ReadShaderSource(const Builder& builder, Shader& shader, const std::string& file, int lineNumber)
{
    const std::string path = AppendPathName(builder.sourceFolder, file);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(lineNumber, "cannot read the shader text " + path);
    shader.SetScript(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    shader.SetPathName(file);
    return true;
}

// A Material takes shader=<shader object> (placed earlier), colors=<name>:r,g,b,a;...,
// floats=<name>:value;..., keywords=A,B and textures=<name>:<texture object>:sx,sy,ox,oy;...
// Values go to the saved properties as authored; names the shader does not declare are kept.
bool ApplyMaterialField(Builder& builder, Material& material, const std::string& key, const std::string& value,
                        int lineNumber)
{
    auto entries = [&value]() {
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        std::stringstream in(value);
        std::string entry;
        while (std::getline(in, entry, ';'))
        {
            const size_t colon = entry.find(':');
            if (colon == std::string::npos)
                return std::vector<std::pair<std::string, std::vector<std::string>>>();
            std::vector<std::string> rest;
            std::stringstream parts(entry.substr(colon + 1));
            std::string part;
            while (std::getline(parts, part, ':'))
                rest.push_back(part);
            out.emplace_back(entry.substr(0, colon), rest);
        }
        return out;
    };
    auto numbers = [](const std::string& text, size_t count, float* out) {
        const std::vector<std::string> parts = SplitList(text);
        if (parts.size() != count)
            return false;
        for (size_t i = 0; i < count; ++i)
            if (!ParseReal(parts[i], out[i]))
                return false;
        return true;
    };
    MovraPropertySheet& saved = material.GetWritableSavedProperties();
    if (key == "shader")
    {
        auto found = builder.byName.find(value);
        Shader* shader = found == builder.byName.end() ? nullptr : dynamic_cast<Shader*>(found->second);
        if (shader == nullptr)
            return Fail(lineNumber, "unknown shader " + value + " (place it before the material)");
        material.SetShader(shader);
    }
    else if (key == "colors" || key == "floats")
    {
        const auto list = entries();
        if (list.empty())
            return Fail(lineNumber, key + " must be <name>:<value>;...");
        for (const auto& entry : list)
        {
            float v[4] = {0, 0, 0, 0};
            const int id = FastPropertyName(entry.first.c_str()).index;
            if (entry.second.size() != 1 || !numbers(entry.second[0], key == "colors" ? 4 : 1, v))
                return Fail(lineNumber, "bad " + key + " entry " + entry.first);
            if (key == "colors")
                saved.colors[id] = MaterialColor{v[0], v[1], v[2], v[3]};
            else
                saved.floats[id] = v[0];
        }
    }
    else if (key == "keywords")
        material.SetShaderKeywords(SplitList(value));
    else if (key == "textures")
    {
        const auto list = entries();
        if (list.empty())
            return Fail(lineNumber, "textures must be <name>:<texture>:sx,sy,ox,oy;...");
        for (const auto& entry : list)
        {
            float placement[4] = {1, 1, 0, 0};
            if (entry.second.empty() || entry.second.size() > 2 ||
                (entry.second.size() == 2 && !numbers(entry.second[1], 4, placement)))
                return Fail(lineNumber, "bad texture entry " + entry.first);
            auto found = builder.byName.find(entry.second[0]);
            Texture* texture = found == builder.byName.end() ? nullptr : dynamic_cast<Texture*>(found->second);
            if (texture == nullptr)
                return Fail(lineNumber, "unknown texture " + entry.second[0]);
            MovraTexEnv& env = saved.texEnvs[FastPropertyName(entry.first.c_str()).index];
            env.textureID = texture->GetInstanceID();
            env.scale[0] = placement[0];
            env.scale[1] = placement[1];
            env.offset[0] = placement[2];
            env.offset[1] = placement[3];
        }
    }
    else
        return Fail(lineNumber, "unknown Material field " + key);
    return true;
}

// guitexture="texture:T;color:r,g,b,a;inset:x,y,w,h;border:l,r,t,b" of a game object's GUI texture;
// the texture is looked up once every file is read.
bool ApplyGUITextureFields(Builder& builder, GameObject& gameObject, const std::string& value, int lineNumber)
{
    GUITexture* element = dynamic_cast<GUITexture*>(gameObject.FindComponentExact(GUITexture::kClassId));
    if (element == nullptr)
        return Fail(lineNumber, "guitexture= needs a GUITexture component");
    std::stringstream in(value);
    std::string entry;
    while (std::getline(in, entry, ';'))
    {
        const size_t colon = entry.find(':');
        const std::string key = entry.substr(0, colon);
        const std::string text = colon == std::string::npos ? std::string() : entry.substr(colon + 1);
        const std::vector<std::string> parts = SplitList(text);
        float v[4] = {0, 0, 0, 0};
        bool numbers = parts.size() == 4;
        for (size_t i = 0; numbers && i < 4; ++i)
            numbers = ParseReal(parts[i], v[i]);
        if (key == "texture" && !text.empty())
            builder.guiTextures.push_back({&gameObject, text});
        else if (key == "color" && numbers)
            element->SetColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
        else if (key == "inset" && numbers)
            element->SetPixelInset(Rectf(v[0], v[1], v[2], v[3]));
        else if (key == "border" && numbers)
            element->SetBorders(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
        else
            return Fail(lineNumber, "bad guitexture value " + key);
    }
    return true;
}

// rotation=x,y,z (Euler degrees), light="type:N;color:r,g,b,a;intensity:F;range:F;angle:F;mode:N;halo:0|1;shadows:0|1|2" and
// camera="path:N;clear:N;background:r,g,b,a;depth:F;ortho:size;mask:bits;near:F;far:F" of a game object's transform, light and camera;
// line="points:x,y,z,...;width:start,end;colors:r,g,b,a,r,g,b,a;world:0|1" of its line renderer and
// trail="time:F;width:start,end;mindistance:F;colors:five r,g,b,a" of its trail renderer.
bool ApplyRenderingObjectFields(GameObject& gameObject, std::map<std::string, std::string>& fields, int lineNumber)
{
    auto numbers = [](const std::string& text, size_t count, float* out) {
        const std::vector<std::string> parts = SplitList(text);
        if (parts.size() != count)
            return false;
        for (size_t i = 0; i < count; ++i)
            if (!ParseReal(parts[i], out[i]))
                return false;
        return true;
    };
    auto settings = [](const std::string& text) {
        std::map<std::string, std::string> out;
        std::stringstream in(text);
        std::string entry;
        while (std::getline(in, entry, ';'))
        {
            const size_t colon = entry.find(':');
            out[entry.substr(0, colon)] = colon == std::string::npos ? std::string() : entry.substr(colon + 1);
        }
        return out;
    };
    if (fields.count("rotation"))
    {
        float e[3] = {0, 0, 0};
        if (!numbers(fields["rotation"], 3, e))
            return Fail(lineNumber, "rotation must be x,y,z in degrees");
        static_cast<Transform*>(gameObject.GetTransform())->SetLocalEulerAngles(Vector3f(e[0], e[1], e[2]));
    }
    if (fields.count("light"))
    {
        Light* light = dynamic_cast<Light*>(gameObject.FindComponentDerived(Light::kClassId));
        if (light == nullptr)
            return Fail(lineNumber, "light= needs a Light component");
        for (const auto& entry : settings(fields["light"]))
        {
            float v[4] = {0, 0, 0, 0};
            const bool color = entry.first == "color";
            if (!numbers(entry.second, color ? 4 : 1, v))
                return Fail(lineNumber, "bad light value " + entry.first);
            if (entry.first == "type")
                light->SetType(static_cast<int>(v[0]));
            else if (color)
                light->SetColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
            else if (entry.first == "intensity")
                light->SetIntensity(v[0]);
            else if (entry.first == "range")
                light->SetRange(v[0]);
            else if (entry.first == "mode")
                light->SetRenderMode(static_cast<int>(v[0]));
            else if (entry.first == "halo")
                light->SetDrawHalo(v[0] != 0.0f);
            else if (entry.first == "angle")
                light->SetSpotAngle(v[0]);
            else if (entry.first == "shadows")
            {
                if (v[0] != 0.0f && v[0] != 1.0f && v[0] != 2.0f)
                    return Fail(lineNumber, "shadows must be 0 (none), 1 (hard) or 2 (soft)");
                light->SetShadowType(static_cast<int>(v[0]));
            }
            else
                return Fail(lineNumber, "unknown light value " + entry.first);
        }
    }
    if (fields.count("wind"))
    {
        WindZone* zone = dynamic_cast<WindZone*>(gameObject.FindComponentExact(WindZone::kClassId));
        if (zone == nullptr)
            return Fail(lineNumber, "wind= needs a WindZone component");
        for (const auto& entry : settings(fields["wind"]))
        {
            float v[1] = {0};
            if (!numbers(entry.second, 1, v))
                return Fail(lineNumber, "bad wind value " + entry.first);
            if (entry.first == "mode")
                zone->SetMode(static_cast<int>(v[0]));
            else if (entry.first == "radius")
                zone->SetRadius(v[0]);
            else if (entry.first == "main")
                zone->SetWindMain(v[0]);
            else if (entry.first == "turbulence")
                zone->SetWindTurbulence(v[0]);
            else
                return Fail(lineNumber, "unknown wind value " + entry.first);
        }
    }
    if (fields.count("guitext"))
    {
        GUIText* text = dynamic_cast<GUIText*>(gameObject.FindComponentExact(GUIText::kClassId));
        if (text == nullptr)
            return Fail(lineNumber, "guitext= needs a GUIText component");
        for (const auto& entry : settings(fields["guitext"]))
        {
            float v[4] = {0, 0, 0, 0};
            if (entry.first == "text")
                text->SetText(entry.second);
            else if (entry.first == "color" && numbers(entry.second, 4, v))
                text->SetColor(ColorRGBA32(uint8_t(v[0] * 255.0f + 0.5f), uint8_t(v[1] * 255.0f + 0.5f),
                                           uint8_t(v[2] * 255.0f + 0.5f), uint8_t(v[3] * 255.0f + 0.5f)));
            else if (entry.first == "size" && numbers(entry.second, 1, v))
                text->SetFontSize(static_cast<int>(v[0]));
            else if (entry.first == "anchor" && numbers(entry.second, 1, v))
                text->SetAnchor(static_cast<int>(v[0]));
            else
                return Fail(lineNumber, "bad guitext value " + entry.first);
        }
    }
    if (fields.count("camera"))
    {
        Camera* camera = dynamic_cast<Camera*>(gameObject.FindComponentDerived(Camera::kClassId));
        if (camera == nullptr)
            return Fail(lineNumber, "camera= needs a Camera component");
        for (const auto& entry : settings(fields["camera"]))
        {
            float v[4] = {0, 0, 0, 0};
            const bool color = entry.first == "background";
            const bool rect = entry.first == "rect";
            if (!numbers(entry.second, color || rect ? 4 : 1, v))
                return Fail(lineNumber, "bad camera value " + entry.first);
            if (rect)
                camera->SetNormalizedViewportRect(Rectf(v[0], v[1], v[2], v[3]));
            else if (entry.first == "path")
                camera->SetRenderingPathSetting(static_cast<int>(v[0]));
            else if (entry.first == "clear")
                camera->SetClearFlags(static_cast<int>(v[0]));
            else if (color)
                camera->SetBackgroundColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
            else if (entry.first == "depth")
                camera->SetDepth(v[0]);
            else if (entry.first == "ortho")
            {
                camera->SetOrthographic(true);
                camera->SetOrthographicSize(v[0]);
            }
            else if (entry.first == "mask")
                camera->SetCullingMask(static_cast<uint32_t>(v[0]));
            else if (entry.first == "near")
                camera->SetNear(v[0]);
            else if (entry.first == "far")
                camera->SetFar(v[0]);
            else
                return Fail(lineNumber, "unknown camera value " + entry.first);
        }
    }
    if (fields.count("line"))
    {
        LineRenderer* line = dynamic_cast<LineRenderer*>(gameObject.FindComponentDerived(LineRenderer::kClassId));
        if (line == nullptr)
            return Fail(lineNumber, "line= needs a LineRenderer component");
        for (const auto& entry : settings(fields["line"]))
        {
            const std::vector<std::string> parts = SplitList(entry.second);
            std::vector<float> v(parts.size());
            for (size_t i = 0; i < parts.size(); ++i)
                if (!ParseReal(parts[i], v[i]))
                    return Fail(lineNumber, "bad line value " + entry.first);
            if (entry.first == "points" && !v.empty() && v.size() % 3 == 0)
            {
                line->SetVertexCount(static_cast<int>(v.size() / 3));
                for (size_t i = 0; i < v.size() / 3; ++i)
                    line->SetPosition(static_cast<int>(i), Vector3f(v[3 * i], v[3 * i + 1], v[3 * i + 2]));
            }
            else if (entry.first == "width" && v.size() == 2)
                line->SetWidth(v[0], v[1]);
            else if (entry.first == "colors" && v.size() == 8)
                line->SetColors(ColorRGBAf(v[0], v[1], v[2], v[3]), ColorRGBAf(v[4], v[5], v[6], v[7]));
            else if (entry.first == "world" && v.size() == 1)
                line->SetUseWorldSpace(v[0] != 0.0f);
            else
                return Fail(lineNumber, "unknown or malformed line value " + entry.first);
        }
    }
    if (fields.count("trail"))
    {
        TrailRenderer* trail = dynamic_cast<TrailRenderer*>(gameObject.FindComponentDerived(TrailRenderer::kClassId));
        if (trail == nullptr)
            return Fail(lineNumber, "trail= needs a TrailRenderer component");
        for (const auto& entry : settings(fields["trail"]))
        {
            const std::vector<std::string> parts = SplitList(entry.second);
            std::vector<float> v(parts.size());
            for (size_t i = 0; i < parts.size(); ++i)
                if (!ParseReal(parts[i], v[i]))
                    return Fail(lineNumber, "bad trail value " + entry.first);
            if (entry.first == "time" && v.size() == 1)
                trail->SetTime(v[0]);
            else if (entry.first == "width" && v.size() == 2)
                trail->SetWidths(v[0], v[1]);
            else if (entry.first == "mindistance" && v.size() == 1)
                trail->SetMinVertexDistance(v[0]);
            else if (entry.first == "colors" && v.size() == 20)
            {
                for (int i = 0; i < 5; ++i)
                    trail->SetColor(i, ToColorRGBA32(ColorRGBAf(v[4 * size_t(i)], v[4 * size_t(i) + 1],
                                                                v[4 * size_t(i) + 2], v[4 * size_t(i) + 3])));
            }
            else
                return Fail(lineNumber, "unknown or malformed trail value " + entry.first);
        }
    }
    return true;
}

// sprite="sprite:<Sprite object>;color:r,g,b,a;order:N" of a sprite renderer (the sprite is
// resolved with the lists; order is the sorting order).
bool ApplySpriteRendererFields(Builder& builder, GameObject& gameObject, const std::string& text, int lineNumber)
{
    auto* renderer = dynamic_cast<SpriteRenderer*>(gameObject.FindComponentExact(SpriteRenderer::kClassId));
    if (renderer == nullptr)
        return Fail(lineNumber, "sprite= needs a SpriteRenderer component");
    std::stringstream in(text);
    std::string entry;
    while (std::getline(in, entry, ';'))
    {
        const size_t colon = entry.find(':');
        const std::string key = entry.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : entry.substr(colon + 1);
        const std::vector<std::string> parts = SplitList(value);
        float v[4] = {0, 0, 0, 0};
        bool numbers = parts.size() == 4;
        for (size_t i = 0; numbers && i < 4; ++i)
            numbers = ParseReal(parts[i], v[i]);
        if (key == "sprite" && !value.empty())
            builder.rendererSprites.push_back({&gameObject, value});
        else if (key == "color" && numbers)
            renderer->SetColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
        else if (key == "order" && parts.size() == 1 && ParseReal(parts[0], v[0]) && v[0] >= -32768 && v[0] <= 32767)
            renderer->SetSortingOrder(static_cast<int16_t>(v[0]));
        else
            return Fail(lineNumber, "bad sprite value " + key);
    }
    return true;
}

// A Flare takes texture=<Texture object> (looked up once every file is read), layout=N, fog=0|1
// and elements="image,position,size,r,g,b,a,flags;..." where flags holds the letters l (use
// the source's colour), r (rotate), z (zoom) and f (fade).
bool ApplyFlareField(Builder& builder, Flare& flare, const std::string& key, const std::string& value, int lineNumber)
{
    int32_t number = 0;
    if (key == "texture")
        builder.flareTextures.push_back({&flare, value});
    else if (key == "layout" && ParseWholeNumber(value, number) && number >= 0 && number <= 5)
        flare.SetTextureLayout(number);
    else if (key == "fog" && (value == "0" || value == "1"))
        flare.SetUseFog(value == "1");
    else if (key == "elements")
    {
        std::vector<FlareElement>& elements = flare.GetElements();
        elements.clear();
        std::stringstream in(value);
        std::string entry;
        while (std::getline(in, entry, ';'))
        {
            const std::vector<std::string> parts = SplitList(entry);
            float v[7] = {};
            bool ok = parts.size() == 8 && ParseWholeNumber(parts[0], number) && number >= 0;
            for (size_t i = 1; ok && i < 7; ++i)
                ok = ParseReal(parts[i], v[i]);
            if (!ok || parts[7].find_first_not_of("lrzf-") != std::string::npos)
                return Fail(lineNumber, "a flare element is image,position,size,r,g,b,a,flags (flags of lrzf or -)");
            FlareElement element;
            element.m_ImageIndex = static_cast<uint32_t>(number);
            element.m_Position = v[1];
            element.m_Size = v[2];
            element.m_Color = ColorRGBAf(v[3], v[4], v[5], v[6]);
            element.m_UseLightColor = parts[7].find('l') != std::string::npos;
            element.m_Rotate = parts[7].find('r') != std::string::npos;
            element.m_Zoom = parts[7].find('z') != std::string::npos;
            element.m_Fade = parts[7].find('f') != std::string::npos;
            elements.push_back(element);
        }
    }
    else
        return Fail(lineNumber, "bad Flare field " + key + "=" + value);
    return true;
}

// lensflare="flare:<Flare object>;color:r,g,b,a;brightness:F;fadespeed:F;directional:0|1" of a
// game object's LensFlare; the flare is looked up once every file is read.
bool ApplyLensFlareFields(Builder& builder, GameObject& gameObject, const std::string& text, int lineNumber)
{
    auto* lens = dynamic_cast<LensFlare*>(gameObject.FindComponentExact(LensFlare::kClassId));
    if (lens == nullptr)
        return Fail(lineNumber, "lensflare= needs a LensFlare component");
    std::stringstream in(text);
    std::string entry;
    while (std::getline(in, entry, ';'))
    {
        const size_t colon = entry.find(':');
        const std::string key = entry.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : entry.substr(colon + 1);
        const std::vector<std::string> parts = SplitList(value);
        float v[4] = {0, 0, 0, 0};
        bool numbers = !parts.empty() && parts.size() <= 4;
        for (size_t i = 0; numbers && i < parts.size(); ++i)
            numbers = ParseReal(parts[i], v[i]);
        if (key == "flare" && !value.empty())
            builder.lensFlares.push_back({&gameObject, value});
        else if (key == "color" && numbers && parts.size() == 4)
            lens->SetColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
        else if (key == "brightness" && numbers && parts.size() == 1)
            lens->SetBrightness(v[0]);
        else if (key == "fadespeed" && numbers && parts.size() == 1)
            lens->SetFadeSpeed(v[0]);
        else if (key == "directional" && (value == "0" || value == "1"))
            lens->SetDirectional(value == "1");
        else
            return Fail(lineNumber, "bad lensflare value " + key);
    }
    return true;
}

// A LightProbes takes box=minx,miny,minz,maxx,maxy,maxz and colors=r,g,b;... (eight, one per
// corner, corner k at x = max for bit 0, y for bit 1, z for bit 2): a probe at each corner of the
// box lit by its colour as ambient light, and the box cut into five tetrahedra (the middle one
// and one at each of corners 0, 3, 5 and 6; faces on the box lead back to the middle one).
bool ApplyLightProbesField(LightProbes& probes, const std::string& key, const std::string& value, int lineNumber)
{
    if (key == "box")
    {
        const std::vector<std::string> parts = SplitList(value);
        float v[6] = {};
        bool ok = parts.size() == 6;
        for (size_t i = 0; ok && i < 6; ++i)
            ok = ParseReal(parts[i], v[i]);
        if (!ok || v[0] >= v[3] || v[1] >= v[4] || v[2] >= v[5])
            return Fail(lineNumber, "box must be minx,miny,minz,maxx,maxy,maxz with min below max");
        probes.GetPositions().clear();
        probes.GetHullRays().clear();
        for (int corner = 0; corner < 8; ++corner)
        {
            probes.GetPositions().push_back(Vector3f((corner & 1) ? v[3] : v[0], (corner & 2) ? v[4] : v[1],
                                                     (corner & 4) ? v[5] : v[2]));
            probes.GetHullRays().push_back(Vector3f(0, 0, 0));
        }
        const int cells[5][4] = {{1, 2, 4, 7}, {0, 1, 2, 4}, {3, 1, 2, 7}, {5, 1, 4, 7}, {6, 2, 4, 7}};
        const int neighbors[5][4] = {{4, 3, 2, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
        probes.GetTetrahedra().clear();
        for (int i = 0; i < 5; ++i)
        {
            LightProbeTetrahedron cell;
            for (int k = 0; k < 4; ++k)
            {
                cell.indices[k] = cells[i][k];
                cell.neighbors[k] = neighbors[i][k];
            }
            probes.ComputeInnerMatrix(cell);
            probes.GetTetrahedra().push_back(cell);
        }
    }
    else if (key == "colors")
    {
        std::vector<LightProbeCoefficients> coefficients;
        std::stringstream in(value);
        std::string entry;
        while (std::getline(in, entry, ';'))
        {
            const std::vector<std::string> parts = SplitList(entry);
            float c[3] = {};
            bool ok = parts.size() == 3;
            for (size_t i = 0; ok && i < 3; ++i)
                ok = ParseReal(parts[i], c[i]);
            if (!ok)
                return Fail(lineNumber, "colors must be eight r,g,b separated by ;");
            // The constant term of ambient light of that colour (as the render settings write it).
            LightProbeCoefficients probe;
            for (int i = 0; i < 3; ++i)
                probe.sh[i] = c[i] * 3.5449078f;
            coefficients.push_back(probe);
        }
        if (coefficients.size() != 8)
            return Fail(lineNumber, "colors must be eight r,g,b separated by ;");
        probes.GetCoefficients() = coefficients;
    }
    else
        return Fail(lineNumber, "unknown LightProbes field " + key);
    return true;
}

// projector="material:<Material object>;near:F;far:F;fov:F;aspect:F;ortho:0|1;size:F;ignore:N" of a
// game object's Projector; the material is looked up once every file is read.
bool ApplyProjectorFields(Builder& builder, GameObject& gameObject, const std::string& text, int lineNumber)
{
    auto* projector = dynamic_cast<Projector*>(gameObject.FindComponentExact(Projector::kClassId));
    if (projector == nullptr)
        return Fail(lineNumber, "projector= needs a Projector component");
    std::stringstream in(text);
    std::string entry;
    while (std::getline(in, entry, ';'))
    {
        const size_t colon = entry.find(':');
        const std::string key = entry.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : entry.substr(colon + 1);
        float v = 0.0f;
        const bool number = ParseReal(value, v);
        if (key == "material" && !value.empty())
            builder.projectorMaterials.push_back({&gameObject, value});
        else if (key == "near" && number)
            projector->SetNearClipPlane(v);
        else if (key == "far" && number)
            projector->SetFarClipPlane(v);
        else if (key == "fov" && number)
            projector->SetFieldOfView(v);
        else if (key == "aspect" && number)
            projector->SetAspectRatio(v);
        else if (key == "size" && number)
            projector->SetOrthographicSize(v);
        else if (key == "ortho" && (value == "0" || value == "1"))
            projector->SetOrthographic(value == "1");
        else if (key == "ignore" && number && v >= 0.0f)
            projector->SetIgnoreLayers(static_cast<uint32_t>(v));
        else
            return Fail(lineNumber, "bad projector value " + key);
    }
    projector->CheckConsistency();
    return true;
}

// canvas="mode:N;order:N" of a game object's canvas and canvasgroup="alpha:F" of its group.
bool ApplyCanvasFields(GameObject& gameObject, std::map<std::string, std::string>& fields, int lineNumber)
{
    auto entries = [](const std::string& text) {
        std::vector<std::pair<std::string, std::string>> out;
        std::stringstream in(text);
        std::string entry;
        while (std::getline(in, entry, ';'))
        {
            const size_t colon = entry.find(':');
            out.emplace_back(entry.substr(0, colon), colon == std::string::npos ? std::string() : entry.substr(colon + 1));
        }
        return out;
    };
    if (fields.count("canvas"))
    {
        auto* canvas = dynamic_cast<UI::Canvas*>(gameObject.FindComponentExact(UI::Canvas::kClassId));
        if (canvas == nullptr)
            return Fail(lineNumber, "canvas= needs a Canvas component");
        for (const auto& [key, text] : entries(fields["canvas"]))
        {
            float value = 0;
            if (!ParseReal(text, value))
                return Fail(lineNumber, "bad canvas value " + key);
            if (key == "mode" && value >= 0 && value <= 2)
                canvas->SetRenderMode(static_cast<int>(value));
            else if (key == "order")
            {
                canvas->SetOverrideSorting(true);
                canvas->SetSortingOrder(static_cast<int>(value));
            }
            else
                return Fail(lineNumber, "bad canvas value " + key);
        }
    }
    if (fields.count("canvasgroup"))
    {
        auto* group = dynamic_cast<UI::CanvasGroup*>(gameObject.FindComponentExact(UI::CanvasGroup::kClassId));
        if (group == nullptr)
            return Fail(lineNumber, "canvasgroup= needs a CanvasGroup component");
        for (const auto& [key, text] : entries(fields["canvasgroup"]))
        {
            float value = 0;
            if (key != "alpha" || !ParseReal(text, value))
                return Fail(lineNumber, "bad canvasgroup value " + key);
            group->SetAlpha(value);
        }
    }
    return true;
}

// textmesh="text:T;anchor:N;alignment:N;size:F;fontsize:N;color:r,g,b,a;offsetz:F" of a text mesh.
bool ApplyTextMeshFields(GameObject& gameObject, const std::string& text, int lineNumber)
{
    auto* mesh = dynamic_cast<TextMesh*>(gameObject.FindComponentExact(TextMesh::kClassId));
    if (mesh == nullptr)
        return Fail(lineNumber, "textmesh= needs a TextMesh component");
    std::stringstream in(text);
    std::string entry;
    while (std::getline(in, entry, ';'))
    {
        const size_t colon = entry.find(':');
        const std::string key = entry.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : entry.substr(colon + 1);
        const std::vector<std::string> parts = SplitList(value);
        float v[4] = {0, 0, 0, 0};
        bool numbers = !parts.empty() && parts.size() <= 4;
        for (size_t i = 0; numbers && i < parts.size(); ++i)
            numbers = ParseReal(parts[i], v[i]);
        const bool one = numbers && parts.size() == 1;
        if (key == "text")
            mesh->SetText(value);
        else if (key == "anchor" && one && v[0] >= 0 && v[0] <= 8)
            mesh->SetAnchor(static_cast<int>(v[0]));
        else if (key == "alignment" && one && v[0] >= 0 && v[0] <= 2)
            mesh->SetAlignment(static_cast<int>(v[0]));
        else if (key == "size" && one && v[0] > 0)
            mesh->SetCharacterSize(v[0]);
        else if (key == "fontsize" && one && v[0] >= 0)
            mesh->SetFontSize(static_cast<int>(v[0]));
        else if (key == "offsetz" && one)
            mesh->SetOffsetZ(v[0]);
        else if (key == "color" && numbers && parts.size() == 4)
            mesh->SetColor(ToColorRGBA32(ColorRGBAf(v[0], v[1], v[2], v[3])));
        else
            return Fail(lineNumber, "bad textmesh value " + key);
    }
    return true;
}

// fog=0|1 fogMode=N fogStart=F fogEnd=F fogDensity=F fogColor=r,g,b,a ambient=r,g,b,a of the
// render settings (skybox=<Material object> is resolved with the lists).
bool ApplyRenderSettingsField(RenderSettings& settings, const std::string& key, const std::string& value,
                              int lineNumber)
{
    float v[4] = {0, 0, 0, 0};
    const bool color = key == "fogColor" || key == "ambient";
    const std::vector<std::string> parts = SplitList(value);
    if (parts.size() != (color ? 4u : 1u))
        return Fail(lineNumber, "bad RenderSettings value " + key);
    for (size_t i = 0; i < parts.size(); ++i)
        if (!ParseReal(parts[i], v[i]))
            return Fail(lineNumber, "bad RenderSettings value " + key);
    if (key == "fog")
        settings.SetUseFog(v[0] != 0.0f);
    else if (key == "fogMode")
        settings.SetFogMode(static_cast<int>(v[0]));
    else if (key == "fogStart")
        settings.SetLinearFogStart(v[0]);
    else if (key == "fogEnd")
        settings.SetLinearFogEnd(v[0]);
    else if (key == "fogDensity")
        settings.SetFogDensity(v[0]);
    else if (key == "fogColor")
        settings.SetFogColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
    else if (key == "ambient")
        settings.SetAmbientLight(ColorRGBAf(v[0], v[1], v[2], v[3]));
    else
        return Fail(lineNumber, "unknown RenderSettings field " + key);
    return true;
}

bool ApplyFields(Builder& builder, Object* object, const std::map<std::string, std::string>& fields, int lineNumber)
{
    for (const auto& field : fields)
    {
        const std::string& key = field.first;
        const std::string& value = field.second;
        if (key == "id")
            continue;
        if (key == "name")
        {
            object->SetName(value.c_str());
            builder.byName[value] = object;
        }
        else if (proctex_demo::IsProceduralObject(object) ||
                 (dynamic_cast<ProceduralMaterial*>(object) != nullptr &&
                  (key == "procedural" || key == "package" || key == "outputs")))
        {
            std::string error;
            const auto read = [&](Object& target, const std::string& file) {
                return ReadObjectRecord(builder, target, file, "procedural", lineNumber);
            };
            if (!proctex_demo::ApplyField(object, key, value, read, error))
                return error.empty() ? false : Fail(lineNumber, error);
        }
        else if (MovraManager* manager = dynamic_cast<MovraManager*>(object))
        {
            if (key != "assemblies")
                return Fail(lineNumber, "unknown MovraManager field " + key);
            manager->GetAssemblyNames() = SplitList(value);
            manager->OnAfterLoad(0);
        }
        else if (dynamic_cast<MovraScript*>(object) != nullptr)
        {
            if (key != "class" && key != "namespace" && key != "assembly" && key != "order")
                return Fail(lineNumber, "unknown MovraScript field " + key);
        }
        else if (PlayerSettings* settings = dynamic_cast<PlayerSettings*>(object))
        {
            if (key == "productName")
                settings->productName = value;
            else if (key == "companyName")
                settings->companyName = value;
            else if (key == "runInBackground")
                settings->runInBackground = value == "1";
            else
                return Fail(lineNumber, "unknown PlayerSettings field " + key);
        }
        else if (BuildSettings* build = dynamic_cast<BuildSettings*>(object))
        {
            if (key == "levels")
                build->levels = SplitList(value);
            else if (key == "version")
                build->m_Version = value;
            else
                return Fail(lineNumber, "unknown BuildSettings field " + key);
        }
        else if (LightProbes* probes = dynamic_cast<LightProbes*>(object))
        {
            if (!ApplyLightProbesField(*probes, key, value, lineNumber))
                return false;
        }
        else if (LightmapSettings* lightmaps = dynamic_cast<LightmapSettings*>(object))
        {
            if (key != "probes")
                return Fail(lineNumber, "unknown LightmapSettings field " + key);
            builder.lightProbes.push_back({lightmaps, value});
        }
        else if (Flare* flare = dynamic_cast<Flare*>(object))
        {
            if (!ApplyFlareField(builder, *flare, key, value, lineNumber))
                return false;
        }
        else if (QualitySettings* quality = dynamic_cast<QualitySettings*>(object))
        {
            if (key != "current")
                return Fail(lineNumber, "unknown QualitySettings field " + key);
            int32_t level = 0;
            if (!ParseWholeNumber(value, level))
                return Fail(lineNumber, "current must be a whole number, not \"" + value + "\"");
            quality->SetDefaultValues();
            quality->SetCurrentLevelField(level);
        }
        else if (TimeManager* time = dynamic_cast<TimeManager*>(object))
        {
            if (key != "fixedDeltaTime")
                return Fail(lineNumber, "unknown TimeManager field " + key);
            float step = 0.0f;
            if (!ParseReal(value, step) || step <= 0.0f)
                return Fail(lineNumber, "fixedDeltaTime must be a number above 0, not \"" + value + "\"");
            time->SetFixedDeltaTime(step);
        }
        else if (PreloadData* preload = dynamic_cast<PreloadData*>(object))
        {
            if (key != "assets")
                return Fail(lineNumber, "unknown PreloadData field " + key);
            builder.preloadAssets.push_back(std::make_pair(preload, SplitList(value)));
        }
        else if (ResourceManager* resourceManager = dynamic_cast<ResourceManager*>(object))
        {
            if (key != "resources")
                return Fail(lineNumber, "unknown ResourceManager field " + key);
            builder.resources.push_back(std::make_pair(resourceManager, SplitList(value)));
        }
        else if (Mesh* mesh = dynamic_cast<Mesh*>(object))
        {
            if (key != "record")
                return Fail(lineNumber, "unknown Mesh field " + key);
            if (!ReadObjectRecord(builder, *mesh, value, "mesh", lineNumber))
                return false;
            // The record carries a name of its own; the description's name wins.
            auto name = fields.find("name");
            if (name != fields.end())
                mesh->SetName(name->second.c_str());
        }
        else if (Texture* texture = dynamic_cast<Texture*>(object))
        {
            if (key != "record")
                return Fail(lineNumber, "unknown texture field " + key);
            if (!ReadObjectRecord(builder, *texture, value, "texture", lineNumber))
                return false;
            if (texture->GetDataWidth() <= 0 || texture->GetDataHeight() <= 0)
                return Fail(lineNumber, "the texture record " + value + " holds no image");
            auto name = fields.find("name");
            if (name != fields.end())
                texture->SetName(name->second.c_str());
        }
        else if (Sprite* sprite = dynamic_cast<Sprite*>(object))
        {
            if (key == "record")
            {
                if (!ReadObjectRecord(builder, *sprite, value, "sprite", lineNumber))
                    return false;
                auto name = fields.find("name");
                if (name != fields.end())
                    sprite->SetName(name->second.c_str());
            }
            else if (key == "texture")
                builder.spriteTextures.push_back({sprite, value});
            else
                return Fail(lineNumber, "unknown Sprite field " + key);
        }
        else if (Font* font = dynamic_cast<Font*>(object))
        {
            // record=<file> written by movra-font; texture=<name> of a texture placed earlier.
            if (key == "record")
            {
                if (!ReadObjectRecord(builder, *font, value, "font", lineNumber))
                    return false;
                auto name = fields.find("name");
                if (name != fields.end())
                    font->SetName(name->second.c_str());
            }
            else if (key == "texture")
            {
                auto found = builder.byName.find(value);
                Texture* texture = found == builder.byName.end() ? nullptr : dynamic_cast<Texture*>(found->second);
                if (texture == nullptr)
                    return Fail(lineNumber, "unknown texture " + value);
                font->GetTexturePPtr() = PPtr<Texture>(texture);
            }
            else
            {
                return Fail(lineNumber, "unknown Font field " + key);
            }
        }
        else if (Material* material = dynamic_cast<Material*>(object))
        {
            if (!ApplyMaterialField(builder, *material, key, value, lineNumber))
                return false;
        }
        else if (Shader* shader = dynamic_cast<Shader*>(object))
        {
            if (key != "source")
                return Fail(lineNumber, "unknown Shader field " + key);
            if (!ReadShaderSource(builder, *shader, value, lineNumber))
                return false;
        }
        else if (TextAsset* textAsset = dynamic_cast<TextAsset*>(object))
        {
            // source=<file>: the asset's text, relative to the description's folder; record=<file>:
            // bytes a tool wrote, relative to the folder that holds the output Data folder.
            if (key != "source" && key != "record")
                return Fail(lineNumber, "unknown TextAsset field " + key);
            const std::string path = AppendPathName(key == "record" ? builder.recordFolder : builder.sourceFolder, value);
            std::ifstream in(path, std::ios::binary);
            if (!in)
                return Fail(lineNumber, "cannot read the text " + path);
            textAsset->SetScript(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        }
        else if (ScriptMapper* mapper = dynamic_cast<ScriptMapper*>(object))
        {
            if (key != "shaders")
                return Fail(lineNumber, "unknown ScriptMapper field " + key);
            builder.mappedShaders.push_back(std::make_pair(mapper, SplitList(value)));
        }
        else if (NavMesh* navMesh = dynamic_cast<NavMesh*>(object))
        {
            // mesh="<tile set description>" with ';' between its lines (see tools/navmesh).
            if (key != "mesh")
                return Fail(lineNumber, "unknown NavMesh field " + key);
            std::string text = value;
            for (char& c : text)
                c = c == ';' ? '\n' : c;
            nmBuildDesc desc;
            std::string error;
            std::vector<uint8_t> set;
            if (!nmParseBuildDesc(text, desc, error) || !nmBuildTileSet(desc, set, error))
                return Fail(lineNumber, "NavMesh: " + error);
            navMesh->SetMeshData(set);
        }
        else if (RenderSettings* renderSettings = dynamic_cast<RenderSettings*>(object))
        {
            if (key == "skybox")
                builder.skyboxMaterials.push_back({renderSettings, value, lineNumber});
            else if (!ApplyRenderSettingsField(*renderSettings, key, value, lineNumber))
                return false;
        }
        else if (NavMeshSettings* navSettings = dynamic_cast<NavMeshSettings*>(object))
        {
            if (key != "navmesh")
                return Fail(lineNumber, "unknown NavMeshSettings field " + key);
            auto found = builder.byName.find(value);
            NavMesh* asset = found == builder.byName.end() ? nullptr : dynamic_cast<NavMesh*>(found->second);
            if (asset == nullptr)
                return Fail(lineNumber, "unknown NavMesh " + value);
            navSettings->SetNavMeshAsset(asset);
        }
        else
        {
            return Fail(lineNumber, "unknown field " + key);
        }
    }
    return true;
}

// A script asset names its class by class, namespace and assembly.
bool InitScript(MovraScript& script, const std::map<std::string, std::string>& fields, int lineNumber)
{
    auto value = [&](const char* key) { auto found = fields.find(key); return found == fields.end() ? std::string() : found->second; };
    if (value("class").empty())
        return Fail(lineNumber, "MovraScript needs class=<class name>");
    script.Init("", value("class"), value("namespace"), value("assembly"), false);
    script.RebuildFromNames();
    // order=N: the script's execution order (its behaviours update after those of lower orders).
    if (const std::string order = value("order"); !order.empty())
    {
        char* end = nullptr;
        const long parsed = std::strtol(order.c_str(), &end, 10);
        if (end == order.c_str() || *end != '\0' || parsed < -32768 || parsed > 32767)
            return Fail(lineNumber, "MovraScript order must be a whole number from -32768 to 32767");
        script.SetExecutionOrder(static_cast<int32_t>(parsed));
    }
    if (script.GetClass() == nullptr)
        return Fail(lineNumber, "no script class " + script.GetFullClassName() + " in " + value("assembly"));
    return true;
}

// The object a reference field's text names: @<game object>[/<class>] or asset:<name>.
Object* FindReferencedObject(Builder& builder, const std::map<std::string, GameObject*>& gameObjects,
                             const std::string& text)
{
    if (text.rfind("asset:", 0) == 0)
    {
        auto found = builder.byName.find(text.substr(6));
        return found == builder.byName.end() ? nullptr : found->second;
    }
    if (text.empty() || text[0] != '@')
        return nullptr;
    const size_t slash = text.find('/');
    auto owner = gameObjects.find(text.substr(1, slash == std::string::npos ? std::string::npos : slash - 1));
    if (owner == gameObjects.end())
        return nullptr;
    if (slash == std::string::npos)
        return owner->second;
    const std::string className = text.substr(slash + 1);
    for (int i = 0; i < owner->second->GetComponentCount(); ++i)
    {
        Component* component = owner->second->GetComponentAtIndex(i);
        if (component == nullptr)
            continue;
        MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(component);
        if ((behaviour != nullptr && behaviour->GetInstance() != nullptr &&
             className == ScriptApi::ClassName(behaviour->GetScriptClass())) ||
            (behaviour == nullptr && className == component->GetClassName()))
            return component;
    }
    return nullptr;
}

// A reference field naming an asset that a later line of the description makes: set once
// the whole description is read.
struct PendingScriptReference
{
    ScriptingObjectPtr instance;
    ScriptingFieldPtr field;
    std::string name;
    std::string text;
    int lineNumber;
};
std::vector<PendingScriptReference>& PendingScriptReferences()
{
    static std::vector<PendingScriptReference> pending;
    return pending;
}

bool StoreScriptReference(Object* object, ScriptingObjectPtr instance, ScriptingFieldPtr field,
                          const std::string& name, const std::string& text, int lineNumber)
{
    ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
    ScriptingClassPtr wanted = ScriptApi::ClassOrItemClassOfType(ScriptApi::FieldType(field));
    if (wrapper == nullptr || wanted == nullptr || !ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(wrapper), wanted))
        return Fail(lineNumber, "field " + name + " cannot hold \"" + text + "\"");
    *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<uint8_t*>(instance) + ScriptApi::FieldOffset(field)) =
        wrapper;
    return true;
}

bool ResolvePendingScriptReferences(Builder& builder)
{
    for (const PendingScriptReference& entry : PendingScriptReferences())
    {
        auto found = builder.byName.find(entry.text.substr(6));
        if (found == builder.byName.end())
            return Fail(entry.lineNumber, "field " + entry.name + " names nothing known: \"" + entry.text + "\"");
        if (!StoreScriptReference(found->second, entry.instance, entry.field, entry.name, entry.text,
                                  entry.lineNumber))
            return false;
    }
    PendingScriptReferences().clear();
    return true;
}

bool SetScriptField(Builder& builder, const std::map<std::string, GameObject*>& gameObjects,
                    ScriptingObjectPtr instance, const std::string& name, const std::string& text, int lineNumber);

// The list field at `address` made of the items the lines describe, one item a line as
// <field>:<value>;... (`source` names where the lines come from in messages).
bool FillScriptList(Builder& builder, const std::map<std::string, GameObject*>& gameObjects, uint8_t* address,
                    ScriptingFieldPtr field, const std::string& name, const std::vector<std::string>& lines,
                    const std::string& source, int lineNumber)
{
    ScriptingClassPtr listClass = ScriptApi::ClassFromType(ScriptApi::FieldType(field));
    ScriptingClassPtr itemClass = listClass != nullptr ? listClass->genericArgument : nullptr;
    if (listClass == nullptr || itemClass == nullptr || itemClass->valueType ||
        (ScriptApi::ClassFlags(itemClass) & tressel::kTypeSerializable) == 0)
        return Fail(lineNumber, "field " + name + " has a type the builder cannot set");
    // The items go straight into the managed array, where the collector sees them.
    auto* array = static_cast<tressel::ArrayOf<ScriptingObjectPtr>*>(
        ScriptApi::NewArray(itemClass, static_cast<int>(lines.size())));
    for (size_t i = 0; i < lines.size(); ++i)
    {
        ScriptingObjectPtr item = ScriptApi::NewObject(itemClass);
        array->Items()[i] = item;
        for (const std::string& entry : SplitString(lines[i].data(), lines[i].size(), ';'))
        {
            const size_t colon = entry.find(':');
            if (colon == std::string::npos)
                return Fail(lineNumber, source + ": expected <field>:<value>, found " + entry);
            if (!SetScriptField(builder, gameObjects, item, entry.substr(0, colon), entry.substr(colon + 1),
                                lineNumber))
                return false;
        }
    }
    auto* list = reinterpret_cast<tressel::List<ScriptingObjectPtr>*>(ScriptApi::NewObject(listClass));
    list->items = array;
    list->size = static_cast<int32_t>(lines.size());
    *reinterpret_cast<ScriptingObjectPtr*>(address) = reinterpret_cast<ScriptingObjectPtr>(list);
    return true;
}

// The non-empty lines of a file of the record folder; false when it cannot be read.
bool ReadRecordLines(Builder& builder, const std::string& file, std::string& path, std::vector<std::string>& lines)
{
    path = AppendPathName(builder.recordFolder, file);
    std::ifstream in(path);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return true;
}

// list:<file>: a list of serializable class items read from a file of the record folder
// (written by a tool beside its records), one item a line as <field>:<value>;...
bool SetScriptListField(Builder& builder, const std::map<std::string, GameObject*>& gameObjects, uint8_t* address,
                        ScriptingFieldPtr field, const std::string& name, const std::string& text, int lineNumber)
{
    if (text.rfind("list:", 0) != 0)
        return Fail(lineNumber, "field " + name + " needs list:<file>, not \"" + text + "\"");
    std::string path;
    std::vector<std::string> lines;
    if (!ReadRecordLines(builder, text.substr(5), path, lines))
        return Fail(lineNumber, "cannot read the list " + path);
    return FillScriptList(builder, gameObjects, address, field, name, lines, path, lineNumber);
}

// A list of whole numbers: N,N,... (empty for none).
bool SetScriptIntListField(uint8_t* address, ScriptingFieldPtr field, const std::string& name, const std::string& text,
                           int lineNumber)
{
    ScriptingClassPtr listClass = ScriptApi::ClassFromType(ScriptApi::FieldType(field));
    std::vector<int32_t> numbers;
    if (!text.empty())
        for (const std::string& part : SplitString(text.data(), text.size(), ','))
        {
            int32_t number = 0;
            if (!ParseWholeNumber(part, number))
                return Fail(lineNumber, "field " + name + " needs whole numbers N,N,..., not \"" + text + "\"");
            numbers.push_back(number);
        }
    auto* array = static_cast<tressel::ArrayOf<int32_t>*>(
        ScriptApi::NewArray(listClass->genericArgument, static_cast<int>(numbers.size())));
    for (size_t i = 0; i < numbers.size(); ++i)
        array->Items()[i] = numbers[i];
    auto* list = reinterpret_cast<tressel::List<int32_t>*>(ScriptApi::NewObject(listClass));
    list->items = array;
    list->size = static_cast<int32_t>(numbers.size());
    *reinterpret_cast<ScriptingObjectPtr*>(address) = reinterpret_cast<ScriptingObjectPtr>(list);
    return true;
}

// object:<file>:<list field>: a nested serializable object read from a file of the record folder
// (a tool's output): the first line sets the object's own fields as <field>:<value>;..., every
// further line is one item of its list field. The object the constructor made is filled in place.
bool SetScriptObjectField(Builder& builder, const std::map<std::string, GameObject*>& gameObjects, uint8_t* address,
                          ScriptingFieldPtr field, const std::string& name, const std::string& text, int lineNumber)
{
    ScriptingClassPtr klass = ScriptApi::ClassOrItemClassOfType(ScriptApi::FieldType(field));
    if (klass == nullptr || klass->valueType || (ScriptApi::ClassFlags(klass) & tressel::kTypeSerializable) == 0)
        return Fail(lineNumber, "field " + name + " has a type the builder cannot set");
    const std::string spec = text.substr(7);
    const size_t colon = spec.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == spec.size())
        return Fail(lineNumber, "field " + name + " needs object:<file>:<list field>, not \"" + text + "\"");
    std::string path;
    std::vector<std::string> lines;
    if (!ReadRecordLines(builder, spec.substr(0, colon), path, lines) || lines.empty())
        return Fail(lineNumber, "cannot read the object " + path);
    auto*& object = *reinterpret_cast<ScriptingObjectPtr*>(address);
    if (object == nullptr)
        object = ScriptApi::NewObject(klass);
    for (const std::string& entry : SplitString(lines[0].data(), lines[0].size(), ';'))
    {
        const size_t at = entry.find(':');
        if (at == std::string::npos)
            return Fail(lineNumber, path + ": expected <field>:<value>, found " + entry);
        if (!SetScriptField(builder, gameObjects, object, entry.substr(0, at), entry.substr(at + 1), lineNumber))
            return false;
    }
    const std::string listName = spec.substr(colon + 1);
    ScriptingFieldPtr listField = ScriptApi::FieldByName(klass, listName.c_str());
    if (listField == nullptr || ScriptApi::TypeCode(ScriptApi::FieldType(listField)) != tressel::kTypeCodeGenericInst)
        return Fail(lineNumber, "the object of field " + name + " has no list field " + listName);
    lines.erase(lines.begin());
    return FillScriptList(builder, gameObjects, reinterpret_cast<uint8_t*>(object) + ScriptApi::FieldOffset(listField),
                          listField, name + "." + listName, lines, path, lineNumber);
}

// Sets one serialised field of a script instance from its text.
bool SetScriptField(Builder& builder, const std::map<std::string, GameObject*>& gameObjects,
                    ScriptingObjectPtr instance, const std::string& name, const std::string& text, int lineNumber)
{
    // Fields of the script's base classes count too.
    ScriptingFieldPtr field = nullptr;
    for (ScriptingClassPtr klass = ScriptApi::ObjectClass(instance); klass != nullptr && field == nullptr;
         klass = ScriptApi::ClassParent(klass))
        field = ScriptApi::FieldByName(klass, name.c_str());
    if (field == nullptr)
        return Fail(lineNumber, "the script has no field " + name);
    uint8_t* address = reinterpret_cast<uint8_t*>(instance) + ScriptApi::FieldOffset(field);
    switch (ScriptApi::TypeCode(ScriptApi::FieldType(field)))
    {
    case tressel::kTypeCodeR4:
    {
        float number = 0.0f;
        if (!ParseReal(text, number))
            return Fail(lineNumber, "field " + name + " needs a number, not \"" + text + "\"");
        *reinterpret_cast<float*>(address) = number;
        return true;
    }
    case tressel::kTypeCodeI4:
    {
        int32_t number = 0;
        if (!ParseWholeNumber(text, number))
            return Fail(lineNumber, "field " + name + " needs a whole number, not \"" + text + "\"");
        *reinterpret_cast<int32_t*>(address) = number;
        return true;
    }
    case tressel::kTypeCodeBoolean:
        *reinterpret_cast<bool*>(address) = text == "1" || text == "true";
        return true;
    case tressel::kTypeCodeString:
        *reinterpret_cast<ScriptingStringPtr*>(address) = ScriptApi::NewString(text.c_str());
        return true;
    case tressel::kTypeCodeValueType:
    {
        // Enumerations take their whole number; vectors, colours and rectangles their
        // comma-separated components.
        ScriptingClassPtr klass = ScriptApi::ClassOrItemClassOfType(ScriptApi::FieldType(field));
        if (klass != nullptr && klass->enumType)
        {
            int32_t number = 0;
            if (!ParseWholeNumber(text, number))
                return Fail(lineNumber, "field " + name + " needs a whole number, not \"" + text + "\"");
            *reinterpret_cast<int32_t*>(address) = number;
            return true;
        }
        static const std::map<std::string, size_t> s_FloatCounts = {
            {"Vector2", 2}, {"Vector3", 3}, {"Vector4", 4}, {"Color", 4}, {"Rect", 4}};
        auto count = klass != nullptr ? s_FloatCounts.find(ScriptApi::ClassName(klass)) : s_FloatCounts.end();
        if (count == s_FloatCounts.end())
            return Fail(lineNumber, "field " + name + " has a type the builder cannot set");
        const std::vector<std::string> parts = SplitString(text.data(), text.size(), ',');
        if (parts.size() != count->second)
            return Fail(lineNumber, "field " + name + " needs " + std::to_string(count->second) + " numbers");
        float* target = reinterpret_cast<float*>(address);
        for (size_t i = 0; i < parts.size(); ++i)
            if (!ParseReal(parts[i], target[i]))
                return Fail(lineNumber, "field " + name + " needs numbers, not \"" + text + "\"");
        return true;
    }
    case tressel::kTypeCodeClass:
    {
        if (text.rfind("object:", 0) == 0)
            return SetScriptObjectField(builder, gameObjects, address, field, name, text, lineNumber);
        Object* object = FindReferencedObject(builder, gameObjects, text);
        if (object == nullptr && text.rfind("asset:", 0) == 0)
        {
            PendingScriptReferences().push_back({instance, field, name, text, lineNumber});
            return true;
        }
        if (object == nullptr)
            return Fail(lineNumber, "field " + name + " names nothing known: \"" + text + "\"");
        return StoreScriptReference(object, instance, field, name, text, lineNumber);
    }
    case tressel::kTypeCodeGenericInst:
    {
        ScriptingClassPtr listClass = ScriptApi::ClassFromType(ScriptApi::FieldType(field));
        if (listClass != nullptr && listClass->genericArgument != nullptr &&
            listClass->genericArgument->typeCode == tressel::kTypeCodeI4)
            return SetScriptIntListField(address, field, name, text, lineNumber);
        return SetScriptListField(builder, gameObjects, address, field, name, text, lineNumber);
    }
    default:
        return Fail(lineNumber, "field " + name + " has a type the builder cannot set");
    }
}

// script=<script asset name>[,...] and fields=, fields2=, ... of a game object's script behaviours.
bool ApplyScript(Builder& builder, GameObject& gameObject, const std::map<std::string, std::string>& fields,
                 const std::map<std::string, GameObject*>& gameObjects, int lineNumber)
{
    auto script = fields.find("script");
    if (script == fields.end())
        return fields.count("fields") == 0 || Fail(lineNumber, "fields= needs script=");
    std::vector<MovraBehaviour*> behaviours;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(gameObject.GetComponentAtIndex(i)))
            behaviours.push_back(behaviour);
    const std::vector<std::string> scripts = SplitString(script->second.data(), script->second.size(), ',');
    if (behaviours.empty())
        return Fail(lineNumber, "script= needs a MovraBehaviour component");
    if (scripts.size() > behaviours.size())
        return Fail(lineNumber, "script= names more scripts than the game object has MovraBehaviour components");
    for (size_t index = 0; index < scripts.size(); ++index)
    {
        auto asset = builder.byName.find(scripts[index]);
        MovraScript* scriptAsset = asset == builder.byName.end() ? nullptr : dynamic_cast<MovraScript*>(asset->second);
        if (scriptAsset == nullptr)
            return Fail(lineNumber, "unknown script asset " + scripts[index]);
        MovraBehaviour* behaviour = behaviours[index];
        behaviour->SetScript(scriptAsset->GetInstanceID());
        ScriptingObjectPtr instance = behaviour->GetInstance();
        if (instance == nullptr)
            return Fail(lineNumber, "the script " + scripts[index] + " has no instance");
        auto values = fields.find(index == 0 ? std::string("fields") : "fields" + std::to_string(index + 1));
        if (values == fields.end())
            continue;
        for (const std::string& item : SplitString(values->second.data(), values->second.size(), ';'))
        {
            const size_t colon = item.find(':');
            if (colon == std::string::npos)
                return Fail(lineNumber, "expected <field>:<value>, found " + item);
            if (!SetScriptField(builder, gameObjects, instance, item.substr(0, colon), item.substr(colon + 1),
                                lineNumber))
                return false;
        }
    }
    return true;
}

// font=<record>: the built-in "BuiltinFont.ttf" font reads that movra-font record and draws on
// the built-in texture and material of the same name.
bool AddBuiltinResources(Builder& builder, const std::string& fontRecord)
{
    std::map<std::string, Object*> builtinFont;
    for (const BuiltinResourceRow& row : GetBuiltinResourceRows())
    {
        Object* object = ProduceObject(ClassNameToId(row.className), 0, 40, kCreateObjectDefault);
        if (object == nullptr)
            return Fail(0, std::string("cannot make built-in class ") + row.className);
        object->SetName(row.name);
        // The six primitive meshes get their geometry here, made in code.
        Mesh* mesh = dynamic_cast<Mesh*>(object);
        const int primitive = mesh != nullptr ? FindPrimitiveMeshType(row.name) : -1;
        if (primitive >= 0 && !BuildPrimitiveMesh(primitive, *mesh))
            return Fail(0, std::string("cannot make the built-in mesh ") + row.name);
        // So do the light volumes of deferred lighting.
        const int volume = mesh != nullptr ? FindLightVolumeMeshType(row.name) : -1;
        if (volume >= 0 && !BuildLightVolumeMesh(volume, *mesh))
            return Fail(0, std::string("cannot make the built-in mesh ") + row.name);
        // Game objects name the primitive meshes by their resource names (mesh=Cube.fbx).
        if (primitive >= 0)
            builder.byName[row.name] = object;
        std::map<std::string, std::string> fields = {{"id", std::to_string(row.localID)}};
        if (!Place(builder, object, fields, 0))
            return false;
        if (std::string(row.name) == "BuiltinFont.ttf")
            builtinFont[row.className] = object;
        // The consent dialog's script: the engine adds it by class name while a request waits
        // (programs without the managed GUI leave it unbound).
        if (MovraScript* script = dynamic_cast<MovraScript*>(object); script && std::string(row.name) == "UserAuthorizationDialog")
        {
            script->Init("", "UserAuthorizationDialog", "MovraEngine", "MovraEngine.dll", false);
            script->RebuildFromNames();
        }
        // The skin's lines name its objects: the skin, its textures and its script.
        if (std::string(row.name).rfind("GameSkin/", 0) == 0 || std::string(row.name) == "GUISkin")
            builder.byName.emplace(row.name, object);
        Shader* shader = dynamic_cast<Shader*>(object);
        const std::string source = std::string("shaders/") + row.name;
        if (shader != nullptr && IsFileAtPath(AppendPathName(builder.sourceFolder, source)))
        {
            if (!ReadShaderSource(builder, *shader, source, 0))
                return false;
            builder.byName[row.name] = object;
        }
    }
    if (fontRecord.empty())
        return true;
    Font* font = dynamic_cast<Font*>(builtinFont["Font"]);
    if (font == nullptr)
        return Fail(0, "the built-in font BuiltinFont.ttf cannot take a record");
    if (!ReadObjectRecord(builder, *font, fontRecord, "font", 0))
        return false;
    font->SetName("BuiltinFont.ttf");
    // Script fields name it as asset:BuiltinFont.ttf (interface labels drawing with it).
    builder.byName.emplace("BuiltinFont.ttf", font);
    font->GetTexturePPtr() = PPtr<Texture>(dynamic_cast<Texture*>(builtinFont["Texture2D"]));
    font->GetDefaultMaterialPPtr().SetInstanceID(builtinFont["Material"] ? builtinFont["Material"]->GetInstanceID() : 0);
    // The font renders into its texture at run time; it is stored as a blank Alpha8 image so
    // that it loads with pixels.
    if (Texture2D* texture = dynamic_cast<Texture2D*>(builtinFont["Texture2D"]))
        texture->InitTexture(font->GetTextureWidth(), font->GetTextureHeight(), kTexFormatAlpha8, 0, 1, 0);
    // The font's material draws its texture with the built-in text shader, when the demo has it.
    Material* material = dynamic_cast<Material*>(builtinFont["Material"]);
    auto textShader = builder.byName.find("Font.shader");
    if (material != nullptr && textShader != builder.byName.end() && builtinFont["Texture2D"] != nullptr)
    {
        material->SetShader(dynamic_cast<Shader*>(textShader->second));
        material->GetWritableSavedProperties().texEnvs[FastPropertyName("_MainTex").index].textureID =
            builtinFont["Texture2D"]->GetInstanceID();
    }
    return true;
}

// lods=A,B,C on a game object with a LODGroup: one level per named game object (defined
// earlier in the file), finest first, at 0.6, 0.3, 0.1 ... of the screen height, each listing
// that game object's renderer.
bool ApplyLODs(GameObject& gameObject, const std::vector<std::string>& names,
               const std::map<std::string, GameObject*>& gameObjects, int lineNumber)
{
    LODGroup* group = dynamic_cast<LODGroup*>(gameObject.FindComponentExact(LODGroup::kClassId));
    if (group == nullptr)
        return Fail(lineNumber, "lods= needs a LODGroup component");
    if (names.empty() || names.size() > kMaximumLODLevels)
        return Fail(lineNumber, "lods= takes 1 to 8 game objects");
    const float heights[kMaximumLODLevels] = {0.6f, 0.3f, 0.1f, 0.05f, 0.025f, 0.0125f, 0.00625f, 0.003125f};
    group->Unregister();
    group->GetLODs().clear();
    for (size_t i = 0; i < names.size(); ++i)
    {
        auto found = gameObjects.find(names[i]);
        Renderer* renderer = found == gameObjects.end()
                                 ? nullptr
                                 : dynamic_cast<Renderer*>(found->second->FindComponentDerived(Renderer::kClassId));
        if (renderer == nullptr)
            return Fail(lineNumber, "lods= names " + names[i] + ", which is no earlier game object with a renderer");
        LOD level;
        level.screenRelativeHeight = heights[i];
        level.renderers.push_back(LODRenderer{PPtr<Renderer>(renderer->GetInstanceID())});
        group->GetLODs().push_back(level);
    }
    return true;
}

// The built-in GUI skin (its objects come with the "builtin" file):
//   GUISkin skin=<skin object> script=<GUISkin script> [font=<Font object>] [textures=<record folder>]
// binds the skin to the managed GUISkin class and, with textures=, reads each built-in
// "GameSkin/<name>.png" texture from <record folder>/<name, spaces as dashes>.tex;
//   GUIStyle skin=<skin object> field=<style field> [normal|hover|active|focused|onnormal|onhover|
//            onactive|onfocused="background:<Texture2D object>;color:r,g,b,a"] [border|margin|
//            padding|overflow=l,r,t,b] [fontsize=N] [alignment=N] [wordwrap=0|1] [fixedheight=F]
// fills one style of that skin's script instance (the style is made when the field is empty).
bool ApplySkinLine(Builder& builder, const std::string& kind, std::map<std::string, std::string>& fields,
                   int lineNumber)
{
    auto skinFound = builder.byName.find(fields["skin"]);
    MovraBehaviour* skin = skinFound == builder.byName.end() ? nullptr : dynamic_cast<MovraBehaviour*>(skinFound->second);
    if (skin == nullptr)
        return Fail(lineNumber, kind + " needs skin=<built-in skin object>");
    if (kind == "GUISkin")
    {
        auto scriptFound = builder.byName.find(fields["script"]);
        MovraScript* script =
            scriptFound == builder.byName.end() ? nullptr : dynamic_cast<MovraScript*>(scriptFound->second);
        if (script == nullptr)
            return Fail(lineNumber, "GUISkin needs script=<built-in script object>");
        if (!InitScript(*script, {{"class", "GUISkin"}, {"namespace", "MovraEngine"}, {"assembly", "MovraEngine.dll"}},
                        lineNumber))
            return false;
        skin->SetScript(script->GetInstanceID());
        ScriptingObjectPtr instance = skin->GetInstance();
        if (instance == nullptr)
            return Fail(lineNumber, "the skin has no script instance");
        if (fields.count("font"))
        {
            auto fontFound = builder.byName.find(fields["font"]);
            Font* font = fontFound == builder.byName.end() ? nullptr : dynamic_cast<Font*>(fontFound->second);
            ScriptingFieldPtr field = ScriptApi::FieldByName(ScriptApi::ObjectClass(instance), "m_Font");
            if (font == nullptr || field == nullptr)
                return Fail(lineNumber, "unknown skin font " + fields["font"]);
            *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<uint8_t*>(instance) + ScriptApi::FieldOffset(field)) =
                GetScriptingWrapper(font);
        }
        if (fields.count("textures"))
        {
            for (const BuiltinResourceRow& row : GetBuiltinResourceRows())
            {
                const std::string name = row.name;
                if (name.rfind("GameSkin/", 0) != 0 || std::string(row.className) != "Texture2D")
                    continue;
                std::string file = name.substr(9, name.size() - 9 - 4) + ".tex";
                for (char& c : file)
                    c = c == ' ' ? '-' : c;
                Texture2D* texture = dynamic_cast<Texture2D*>(builder.byName[name]);
                if (texture == nullptr || !ReadObjectRecord(builder, *texture, fields["textures"] + "/" + file, "texture",
                                                            lineNumber))
                    return Fail(lineNumber, "cannot read the skin texture " + name);
                texture->SetName(name.c_str());
            }
        }
        return true;
    }
    ScriptingObjectPtr instance = skin->GetInstance();
    ScriptingFieldPtr field =
        instance == nullptr ? nullptr : ScriptApi::FieldByName(ScriptApi::ObjectClass(instance), fields["field"].c_str());
    if (field == nullptr)
        return Fail(lineNumber, "the skin has no style field " + fields["field"]);
    auto* slot = reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<uint8_t*>(instance) + ScriptApi::FieldOffset(field));
    ::GUIStyle* style = NativeTwinOf<::GUIStyle>(
        EnsureManagedInstance(slot, ScriptApi::ClassOrItemClassOfType(ScriptApi::FieldType(field))));
    if (style == nullptr)
        return Fail(lineNumber, "the style field " + fields["field"] + " cannot hold a style");
    const std::pair<const char*, ::GUIStyleState*> states[] = {
        {"normal", &style->m_Normal},     {"hover", &style->m_Hover},       {"active", &style->m_Active},
        {"focused", &style->m_Focused},   {"onnormal", &style->m_OnNormal}, {"onhover", &style->m_OnHover},
        {"onactive", &style->m_OnActive}, {"onfocused", &style->m_OnFocused}};
    const std::pair<const char*, ::RectOffset*> offsets[] = {
        {"border", &style->m_Border}, {"margin", &style->m_Margin}, {"padding", &style->m_Padding},
        {"overflow", &style->m_Overflow}};
    for (const auto& [key, value] : fields)
    {
        if (key == "skin" || key == "field")
            continue;
        bool done = false;
        for (const auto& [name, state] : states)
        {
            if (key != name)
                continue;
            for (const std::string& entry : SplitString(value.data(), value.size(), ';'))
            {
                const size_t colon = entry.find(':');
                const std::string part = entry.substr(0, colon);
                const std::string text = colon == std::string::npos ? std::string() : entry.substr(colon + 1);
                if (part == "background")
                {
                    auto found = builder.byName.find(text);
                    Texture2D* texture = found == builder.byName.end() ? nullptr : dynamic_cast<Texture2D*>(found->second);
                    if (texture == nullptr)
                        return Fail(lineNumber, "unknown style background " + text);
                    state->background = texture->GetInstanceID();
                }
                else if (part == "color")
                {
                    const std::vector<std::string> parts = SplitList(text);
                    float c[4];
                    if (parts.size() != 4 || !ParseReal(parts[0], c[0]) || !ParseReal(parts[1], c[1]) ||
                        !ParseReal(parts[2], c[2]) || !ParseReal(parts[3], c[3]))
                        return Fail(lineNumber, key + " color must be r,g,b,a");
                    state->textColor = ColorRGBAf(c[0], c[1], c[2], c[3]);
                }
                else
                    return Fail(lineNumber, "unknown style state entry " + part);
            }
            done = true;
        }
        for (const auto& [name, offset] : offsets)
        {
            if (key != name)
                continue;
            const std::vector<std::string> parts = SplitList(value);
            int32_t v[4];
            if (parts.size() != 4 || !ParseWholeNumber(parts[0], v[0]) || !ParseWholeNumber(parts[1], v[1]) ||
                !ParseWholeNumber(parts[2], v[2]) || !ParseWholeNumber(parts[3], v[3]))
                return Fail(lineNumber, key + " must be left,right,top,bottom");
            *offset = ::RectOffset{v[0], v[1], v[2], v[3]};
            done = true;
        }
        if (done)
            continue;
        if (key == "fontsize" && ParseWholeNumber(value, style->m_FontSize))
            continue;
        if (key == "alignment" && ParseWholeNumber(value, style->m_Alignment) && style->m_Alignment >= 0 &&
            style->m_Alignment <= 8)
            continue;
        if (key == "fixedheight" && ParseReal(value, style->m_FixedHeight))
            continue;
        if (key == "wordwrap" && (value == "0" || value == "1"))
        {
            style->m_WordWrap = value == "1";
            continue;
        }
        return Fail(lineNumber, "bad or unknown style field " + key + "=" + value);
    }
    return true;
}

// trigger="<kind>:<game object>.<method>[:<mode>[=<value>]];...": the entries of the event
// trigger script on this game object, in that order, each with one stored call.
bool ApplyTriggerEntries(GameObject& gameObject, const std::string& text,
                         const std::map<std::string, GameObject*>& gameObjects, int lineNumber)
{
    namespace UI = MovraEngine::UI;
    using MovraEngine::Events::StoredCall;
    using MovraEngine::Events::StoredCallMode;
    // The first script of the game object that passes the test.
    auto scriptOf = [](GameObject& owner, auto accepts) -> ScriptingObjectPtr
    {
        for (int i = 0; i < owner.GetComponentCount(); ++i)
            if (auto* behaviour = dynamic_cast<MovraBehaviour*>(owner.GetComponentAtIndex(i)))
                if (behaviour->GetInstance() != nullptr && accepts(behaviour->GetInstance()))
                    return behaviour->GetInstance();
        return nullptr;
    };
    auto isTrigger = [](ScriptingObjectPtr script) { return MovraEngine::AsInstance<UI::EventTrigger>(script) != nullptr; };
    auto* trigger = static_cast<UI::EventTrigger*>(scriptOf(gameObject, isTrigger));
    if (trigger == nullptr)
        return Fail(lineNumber, "trigger= needs an event trigger script");
    static const char* const kKinds[] = {"enter", "exit", "down", "up", "click", "drag", "drop", "scroll",
                                         "updateselected", "select", "deselect", "move", "initdrag",
                                         "begindrag", "enddrag", "submit", "cancel"};
    static const char* const kModes[] = {"event", "none", "object", "int", "float", "string", "bool"};
    trigger->delegates = tressel::NewList<UI::EventTriggerEntry*>();
    for (const std::string& item : SplitString(text.data(), text.size(), ';'))
    {
        const std::vector<std::string> parts = SplitString(item.data(), item.size(), ':');
        const size_t dot = parts.size() >= 2 ? parts[1].rfind('.') : std::string::npos;
        if (parts.size() < 2 || parts.size() > 3 || dot == std::string::npos)
            return Fail(lineNumber,
                        "trigger entries are <kind>:<game object>.<method>[:<mode>[=<value>]], not " + item);
        const auto kind = std::find(std::begin(kKinds), std::end(kKinds), parts[0]);
        if (kind == std::end(kKinds))
            return Fail(lineNumber, "unknown trigger kind " + parts[0]);
        auto target = gameObjects.find(parts[1].substr(0, dot));
        const std::string method = parts[1].substr(dot + 1);
        // The target is the first script of that game object whose class has the method.
        ScriptingObjectPtr targetScript =
            target == gameObjects.end()
                ? nullptr
                : scriptOf(*target->second, [&](ScriptingObjectPtr script)
                           { return tressel::FindMethod(script->klass, method.c_str(), -1).method != nullptr; });
        if (targetScript == nullptr)
            return Fail(lineNumber, "trigger target " + parts[1] + " is no method of an earlier game object's script");
        const std::string modeText = parts.size() == 3 ? parts[2].substr(0, parts[2].find('=')) : "event";
        const std::string value =
            parts.size() == 3 && parts[2].find('=') != std::string::npos ? parts[2].substr(parts[2].find('=') + 1) : "";
        const auto mode = std::find(std::begin(kModes), std::end(kModes), modeText);
        if (mode == std::end(kModes) || modeText == "object")
            return Fail(lineNumber, "unknown stored call mode " + modeText);
        UI::EventTriggerEntry* entry = UI::EventTriggerEntry::New();
        entry->eventID = static_cast<UI::EventTriggerKind>(kind - std::begin(kKinds));
        auto* call = static_cast<StoredCall*>(tressel::NewObject(tressel::ClassOf<StoredCall>()));
        call->Construct();
        call->m_Target = static_cast<MovraEngine::Object*>(targetScript);
        call->m_MethodName = tressel::NewString(method.c_str());
        call->m_Mode = static_cast<StoredCallMode>(mode - std::begin(kModes));
        call->m_CallState = MovraEngine::Events::StoredCallState::On;
        bool valid = true;
        switch (call->m_Mode)
        {
        case StoredCallMode::IntArgument:
            valid = ParseWholeNumber(value, call->m_Arguments->m_IntArgument);
            break;
        case StoredCallMode::FloatArgument:
            valid = ParseReal(value, call->m_Arguments->m_FloatArgument);
            break;
        case StoredCallMode::StringArgument:
            call->m_Arguments->m_StringArgument = tressel::NewString(value.c_str());
            break;
        case StoredCallMode::BoolArgument:
            valid = value == "0" || value == "1";
            call->m_Arguments->m_BoolArgument = value == "1";
            break;
        default:
            valid = value.empty();
            break;
        }
        if (!valid)
            return Fail(lineNumber, "bad value for the " + modeText + " stored call: \"" + value + "\"");
        tressel::ListAdd(entry->callback->m_StoredCalls->m_Calls, call);
        tressel::ListAdd(trigger->delegates, entry);
    }
    return true;
}

bool ParseDescription(Builder& builder, const std::string& path)
{
    std::ifstream input(path);
    if (!input)
        return Fail(0, "cannot read " + path);
    std::map<std::string, GameObject*> gameObjects;
    std::string line;
    int lineNumber = 0;
    while (std::getline(input, line))
    {
        ++lineNumber;
        std::vector<std::string> tokens;
        if (!Tokenize(line, tokens))
            return Fail(lineNumber, "a quoted value is not closed");
        if (tokens.empty() || tokens[0][0] == '#')
            continue;
        if (tokens[0] == "file")
        {
            if (tokens.size() < 2)
                return Fail(lineNumber, "file needs a name");
            builder.files.push_back(DataFile{tokens[1], {}, 1, {}});
            gameObjects.clear();
            if (tokens.size() > 2 && tokens[2] == "builtin")
            {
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
            if (s_IncludeDepth >= 8)
                return Fail(lineNumber, "includes nest deeper than 8 files");
            ++s_IncludeDepth;
            const bool included = ParseDescription(builder, AppendPathName(builder.sourceFolder, tokens[1]));
            --s_IncludeDepth;
            if (!included)
                return Fail(lineNumber, "in the included description " + tokens[1]);
            continue;
        }
        if (builder.files.empty())
            return Fail(lineNumber, "objects must follow a file line");

        std::map<std::string, std::string> fields;
        size_t first = tokens[0] == "gameobject" ? 2 : 1;
        if (tokens[0] == "gameobject" && tokens.size() < 2)
            return Fail(lineNumber, "gameobject needs a name");
        for (size_t i = first; i < tokens.size(); ++i)
        {
            const size_t equals = tokens[i].find('=');
            if (equals == std::string::npos)
                return Fail(lineNumber, "expected field=value, found " + tokens[i]);
            fields[tokens[i].substr(0, equals)] = tokens[i].substr(equals + 1);
        }

        if (tokens[0] == "gameobject")
        {
            const bool rectTransform = fields.count("components") != 0 &&
                                       fields["components"].find("RectTransform") != std::string::npos;
            GameObject* gameObject = CreateGameObject(tokens[1], rectTransform ? "RectTransform" : "Transform", nullptr);
            if (gameObject == nullptr)
                return Fail(lineNumber, "cannot create game object " + tokens[1]);
            builder.byName[tokens[1]] = gameObject;
            gameObjects[tokens[1]] = gameObject;
            std::map<std::string, std::string> own;
            if (fields.count("id"))
                own["id"] = fields["id"];
            if (!Place(builder, gameObject, own, lineNumber))
                return false;
            if (fields.count("components"))
            {
                for (const std::string& className : SplitList(fields["components"]))
                {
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
            if (!ApplyScript(builder, *gameObject, fields, gameObjects, lineNumber))
                return false;
            if (fields.count("trigger") && !ApplyTriggerEntries(*gameObject, fields["trigger"], gameObjects, lineNumber))
                return false;
            Component* transform = gameObject->GetTransform();
            if (transform != nullptr && !Place(builder, transform, {}, lineNumber))
                return false;
            // Scripts wake as they are attached, and may add components then (the voice
            // message adds its audio source): those are part of the game object and are
            // written beside it.
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            {
                Component* component = gameObject->GetComponentAtIndex(i);
                if (component != nullptr && builder.location.count(component->GetInstanceID()) == 0 &&
                    !Place(builder, component, {}, lineNumber))
                    return false;
            }
            if (fields.count("parent"))
            {
                auto parent = gameObjects.find(fields["parent"]);
                if (parent == gameObjects.end())
                    return Fail(lineNumber, "unknown parent " + fields["parent"]);
                static_cast<Transform*>(transform)->SetParent(static_cast<Transform*>(parent->second->GetTransform()));
            }
            if (fields.count("position"))
            {
                const std::vector<std::string> parts = SplitList(fields["position"]);
                float xyz[3] = {0, 0, 0};
                if (parts.size() != 3 || !ParseReal(parts[0], xyz[0]) || !ParseReal(parts[1], xyz[1]) ||
                    !ParseReal(parts[2], xyz[2]))
                    return Fail(lineNumber, "position must be x,y,z");
                static_cast<Transform*>(transform)->SetLocalPosition(Vector3f(xyz[0], xyz[1], xyz[2]));
            }
            if (fields.count("layer"))
            {
                int32_t layer = -1;
                if (!ParseWholeNumber(fields["layer"], layer) || layer < 0 || layer > 31 ||
                    !gameObject->SetLayer(static_cast<uint32_t>(layer)))
                    return Fail(lineNumber, "layer must be 0 to 31");
            }
            if (fields.count("lods") && !ApplyLODs(*gameObject, SplitList(fields["lods"]), gameObjects, lineNumber))
                return false;
            if (!ApplyRenderingObjectFields(*gameObject, fields, lineNumber))
                return false;
            if (fields.count("scale"))
            {
                const std::vector<std::string> parts = SplitList(fields["scale"]);
                float xyz[3] = {1, 1, 1};
                if (parts.size() != 3 || !ParseReal(parts[0], xyz[0]) || !ParseReal(parts[1], xyz[1]) ||
                    !ParseReal(parts[2], xyz[2]))
                    return Fail(lineNumber, "scale must be x,y,z");
                static_cast<Transform*>(transform)->SetLocalScale(Vector3f(xyz[0], xyz[1], xyz[2]));
            }
            if (fields.count("guitexture") && !ApplyGUITextureFields(builder, *gameObject, fields["guitexture"], lineNumber))
                return false;
            if (fields.count("sprite") && !ApplySpriteRendererFields(builder, *gameObject, fields["sprite"], lineNumber))
                return false;
            if (fields.count("textmesh") && !ApplyTextMeshFields(*gameObject, fields["textmesh"], lineNumber))
                return false;
            if (!ApplyCanvasFields(*gameObject, fields, lineNumber))
                return false;
            if (fields.count("lensflare") && !ApplyLensFlareFields(builder, *gameObject, fields["lensflare"], lineNumber))
                return false;
            if (fields.count("projector") && !ApplyProjectorFields(builder, *gameObject, fields["projector"], lineNumber))
                return false;
            if (fields.count("lightprobes"))
            {
                auto* renderer = dynamic_cast<Renderer*>(gameObject->FindComponentDerived(Renderer::kClassId));
                if (renderer == nullptr || (fields["lightprobes"] != "0" && fields["lightprobes"] != "1"))
                    return Fail(lineNumber, "lightprobes=0|1 needs a renderer");
                renderer->SetUseLightProbes(fields["lightprobes"] == "1");
            }
            if (fields.count("mesh") || fields.count("materials"))
                builder.meshAssignments.push_back(
                    {gameObject, fields["mesh"], fields.count("materials") ? SplitList(fields["materials"])
                                                                           : std::vector<std::string>(),
                     std::vector<std::string>()});
            if (fields.count("bones"))
            {
                if (builder.meshAssignments.empty() || builder.meshAssignments.back().gameObject != gameObject)
                    builder.meshAssignments.push_back(
                        {gameObject, std::string(), std::vector<std::string>(), std::vector<std::string>()});
                builder.meshAssignments.back().bones = SplitList(fields["bones"]);
            }
            if (fields.count("active") && fields["active"] == "0")
                gameObject->Deactivate(0);
            continue;
        }

        if (tokens[0] == "GUISkin" || tokens[0] == "GUIStyle")
        {
            if (!ApplySkinLine(builder, tokens[0], fields, lineNumber))
                return false;
            continue;
        }
        const int classId = ClassNameToId(tokens[0]);
        if (classId < 0)
            return Fail(lineNumber, "unknown class " + tokens[0]);
        Object* object = ProduceObject(classId, 0, 40, kCreateObjectDefault);
        if (object == nullptr)
            return Fail(lineNumber, "class " + tokens[0] + " cannot be produced");
        object->SetDefaultValues();
        std::map<std::string, std::string> placement;
        if (fields.count("id"))
            placement["id"] = fields["id"];
        if (!Place(builder, object, placement, lineNumber))
            return false;
        if (!ApplyFields(builder, object, fields, lineNumber))
            return false;
        if (MovraScript* script = dynamic_cast<MovraScript*>(object))
            if (!InitScript(*script, fields, lineNumber))
                return false;
    }
    return true;
}

bool ResolveLists(Builder& builder)
{
    for (const auto& entry : builder.flareTextures)
    {
        auto found = builder.byName.find(entry.second);
        Texture* texture = found == builder.byName.end() ? nullptr : dynamic_cast<Texture*>(found->second);
        if (texture == nullptr)
            return Fail(0, entry.first->GetName() + std::string(": unknown flare texture ") + entry.second);
        entry.first->SetTextureID(texture->GetInstanceID());
    }
    for (const auto& entry : builder.lensFlares)
    {
        auto found = builder.byName.find(entry.second);
        Flare* flare = found == builder.byName.end() ? nullptr : dynamic_cast<Flare*>(found->second);
        auto* lens = dynamic_cast<LensFlare*>(entry.first->FindComponentExact(LensFlare::kClassId));
        if (flare == nullptr || lens == nullptr)
            return Fail(0, entry.first->GetName() + std::string(": unknown flare ") + entry.second);
        lens->SetFlareID(flare->GetInstanceID());
    }
    for (const auto& entry : builder.lightProbes)
    {
        auto found = builder.byName.find(entry.second);
        LightProbes* probes = found == builder.byName.end() ? nullptr : dynamic_cast<LightProbes*>(found->second);
        if (probes == nullptr)
            return Fail(0, "LightmapSettings names unknown light probes " + entry.second);
        const std::string problem = probes->Validate();
        if (!problem.empty())
            return Fail(0, entry.second + std::string(": ") + problem);
        entry.first->SetLightProbesID(probes->GetInstanceID());
    }
    for (const auto& entry : builder.projectorMaterials)
    {
        auto found = builder.byName.find(entry.second);
        Material* material = found == builder.byName.end() ? nullptr : dynamic_cast<Material*>(found->second);
        auto* projector = dynamic_cast<Projector*>(entry.first->FindComponentExact(Projector::kClassId));
        if (material == nullptr || projector == nullptr)
            return Fail(0, entry.first->GetName() + std::string(": unknown projector material ") + entry.second);
        projector->SetMaterialID(material->GetInstanceID());
    }
    {
        std::string error;
        if (!proctex_demo::ResolveReferences(builder.byName, error))
            return Fail(0, error);
    }
    for (const auto& entry : builder.spriteTextures)
    {
        auto found = builder.byName.find(entry.second);
        Texture2D* texture = found == builder.byName.end() ? nullptr : dynamic_cast<Texture2D*>(found->second);
        if (texture == nullptr)
            return Fail(0, entry.first->GetName() + std::string(": unknown sprite texture ") + entry.second);
        entry.first->GetRenderData().texture = PPtr<Texture2D>(texture->GetInstanceID());
    }
    for (const auto& entry : builder.rendererSprites)
    {
        auto found = builder.byName.find(entry.second);
        Sprite* sprite = found == builder.byName.end() ? nullptr : dynamic_cast<Sprite*>(found->second);
        auto* renderer = dynamic_cast<SpriteRenderer*>(entry.first->FindComponentExact(SpriteRenderer::kClassId));
        if (sprite == nullptr || renderer == nullptr)
            return Fail(0, entry.first->GetName() + std::string(": sprite= needs a SpriteRenderer and a Sprite, not ") +
                               entry.second);
        renderer->SetSprite(sprite->GetInstanceID());
    }
    for (const auto& entry : builder.guiTextures)
    {
        auto found = builder.byName.find(entry.second);
        Texture* texture = found == builder.byName.end() ? nullptr : dynamic_cast<Texture*>(found->second);
        if (texture == nullptr)
            return Fail(0, entry.first->GetName() + std::string(": unknown GUI texture ") + entry.second);
        dynamic_cast<GUITexture*>(entry.first->FindComponentExact(GUITexture::kClassId))->SetTexture(texture);
    }
    for (const Builder::MeshAssignment& entry : builder.meshAssignments)
    {
        const std::string owner = entry.gameObject->GetName();
        if (!entry.mesh.empty())
        {
            auto found = builder.byName.find(entry.mesh);
            Mesh* mesh = found == builder.byName.end() ? nullptr : dynamic_cast<Mesh*>(found->second);
            auto* filter = dynamic_cast<MeshFilter*>(entry.gameObject->FindComponentExact(MeshFilter::kClassId));
            auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(
                entry.gameObject->FindComponentExact(SkinnedMeshRenderer::kClassId));
            if (mesh != nullptr && filter == nullptr && skinned != nullptr)
                skinned->SetSharedMesh(mesh->GetInstanceID());
            else if (mesh == nullptr || filter == nullptr)
                return Fail(0, owner + ": mesh= needs a MeshFilter and a Mesh object, not " + entry.mesh);
            else
                filter->SetSharedMesh(mesh->GetInstanceID());
        }
        if (!entry.bones.empty())
        {
            auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(
                entry.gameObject->FindComponentExact(SkinnedMeshRenderer::kClassId));
            if (skinned == nullptr)
                return Fail(0, owner + ": bones= needs a SkinnedMeshRenderer");
            std::vector<int32_t> bones;
            for (const std::string& name : entry.bones)
            {
                auto found = builder.byName.find(name);
                GameObject* bone = found == builder.byName.end() ? nullptr : dynamic_cast<GameObject*>(found->second);
                if (bone == nullptr || bone->GetTransform() == nullptr)
                    return Fail(0, owner + ": unknown bone " + name);
                bones.push_back(bone->GetTransform()->GetInstanceID());
            }
            skinned->SetBones(bones);
        }
        if (entry.materials.empty())
            continue;
        auto* renderer = dynamic_cast<Renderer*>(entry.gameObject->FindComponentDerived(Renderer::kClassId));
        if (renderer == nullptr)
            return Fail(0, owner + ": materials= needs a renderer");
        renderer->SetMaterialCount(static_cast<int>(entry.materials.size()));
        for (size_t i = 0; i < entry.materials.size(); ++i)
        {
            auto found = builder.byName.find(entry.materials[i]);
            Material* material = found == builder.byName.end() ? nullptr : dynamic_cast<Material*>(found->second);
            if (material == nullptr)
                return Fail(0, owner + ": unknown material " + entry.materials[i]);
            renderer->SetMaterial(static_cast<int>(i), material->GetInstanceID());
        }
    }
    for (const Builder::SkyboxAssignment& entry : builder.skyboxMaterials)
    {
        auto found = builder.byName.find(entry.material);
        Material* material = found == builder.byName.end() ? nullptr : dynamic_cast<Material*>(found->second);
        if (material == nullptr)
            return Fail(entry.lineNumber, "unknown skybox material " + entry.material);
        entry.settings->SetSkyboxMaterialID(material->GetInstanceID());
    }
    for (auto& entry : builder.preloadAssets)
    {
        for (const std::string& name : entry.second)
        {
            auto found = builder.byName.find(name);
            if (found == builder.byName.end())
                return Fail(0, "PreloadData names unknown object " + name);
            entry.first->m_Assets.push_back(PPtr<Object>(found->second));
        }
    }
    for (auto& entry : builder.resources)
    {
        std::vector<ResourceManager::ContainerEntry> container;
        for (const std::string& item : entry.second)
        {
            const size_t colon = item.find(':');
            const std::string objectName = colon == std::string::npos ? item : item.substr(colon + 1);
            const std::string path = colon == std::string::npos ? item : item.substr(0, colon);
            auto found = builder.byName.find(objectName);
            if (found == builder.byName.end())
                return Fail(0, "ResourceManager names unknown object " + objectName);
            container.push_back(std::make_pair(ResourceManager::LowerCasePath(path), PPtr<Object>(found->second)));
        }
        entry.first->SetContainer(container);
    }
    for (auto& entry : builder.mappedShaders)
    {
        for (const std::string& objectName : entry.second)
        {
            auto found = builder.byName.find(objectName);
            Shader* shader = found == builder.byName.end() ? nullptr : dynamic_cast<Shader*>(found->second);
            if (shader == nullptr)
                return Fail(0, "ScriptMapper names unknown shader " + objectName);
            // Listed under the name the text declares, as the player's lookups use it.
            ShaderErrors errors;
            std::unique_ptr<Prismel::ParserShader> parsed(Prismel::ParseShaderText(
                shader->GetScriptData(), shader->GetScriptSize(), Prismel::kPlatformGLES3, errors));
            if (parsed == nullptr || parsed->name.empty())
                return Fail(0, "the shader " + objectName + " does not parse");
            entry.first->AddShader(shader, parsed->name);
        }
    }
    return true;
}

// A component that is in no file would be written as a null reference, and the player
// would drop it with an error at every load: refuse to write such data.
bool CheckComponentsPlaced(const Builder& builder)
{
    for (const DataFile& file : builder.files)
    {
        for (const PlacedObject& placed : file.objects)
        {
            GameObject* gameObject = dynamic_cast<GameObject*>(placed.object);
            if (gameObject == nullptr)
                continue;
            for (auto& entry : gameObject->GetComponentList())
            {
                if (builder.location.count(entry.second.GetInstanceID()) == 0)
                    return Fail(0, std::string("game object ") + gameObject->GetName() + " in " + file.name + ": its " +
                                       ClassIdToName(entry.first) + " is in no file");
            }
        }
    }
    return true;
}

bool WriteFiles(Builder& builder, const std::string& outputFolder)
{
    if (!CreateDirectoryRecursive(outputFolder))
        return Fail(0, "cannot create " + outputFolder);
    WritingPersistentManager persistence(builder);
    SetPersistentManager(&persistence);
    bool ok = true;
    for (size_t index = 0; index < builder.files.size() && ok; ++index)
    {
        persistence.Begin(index);
        SerializedFileWriter writer;
        for (const PlacedObject& placed : builder.files[index].objects)
        {
            MemoryStreamBytes bytes;
            MemoryCacheWriter sink(bytes);
            BinaryWriteTransfer transfer(kTransferNeedsInstanceIdRemapping);
            transfer.GetWriter().InitWrite(sink);
            placed.object->VirtualWrite(transfer);
            transfer.GetWriter().Finish();
            // The player's data carries no type trees: its layouts are the ones the player was built with.
            const int classID = placed.object->GetClassIdOfInstance();
            writer.AddObject(placed.pathID, classID, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
        for (const std::string& external : persistence.Externals())
        {
            ExternalFileRef ref;
            ref.path = external;
            writer.externals.push_back(ref);
        }
        const std::string path = AppendPathName(outputFolder, builder.files[index].name);
        ok = writer.WriteToFile(path);
        if (!ok)
            Fail(0, "cannot write " + path);
    }
    SetPersistentManager(nullptr);
    return ok;
}
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: movra-demodata <description> <output Data folder>\n");
        return 2;
    }
    RecordMainThreadAndArgs();
    // Script behaviours are written with their instances' fields: the scripting classes,
    // the managed engine and game classes and the run time are in place first.
    // The scene classes first: the scripting classes build on Behaviour.
    AddNativeClassRegistrar(&RegisterSceneClasses);
    AddNativeClassRegistrar(&RegisterScriptingClasses);
    NavigationModule::Register();
    AddNativeClassRegistrar(&RegisterMeshClasses);
    AddNativeClassRegistrar(&RegisterTextureClasses);
    AddNativeClassRegistrar(&ProctexArchive::RegisterClass);
    AddNativeClassRegistrar(&RegisterFontClass);
    AddNativeClassRegistrar(&RegisterGUITextClasses);
    AddNativeClassRegistrar(&RegisterGUITextureClass);
    AddNativeClassRegistrar(&RegisterGUILayerClass);
    AddNativeClassRegistrar(&RegisterShaderAssetClasses);
    AddNativeClassRegistrar(&RegisterCameraRenderingClasses);
    AddNativeClassRegistrar(&UI::RegisterCanvasClasses);
    PhysicsModule::Register();
    Physics2DModule::Register();
    RegisterInputManagerClass();
    InstallScriptFieldTransfer();
    RegisterBehaviourBindings();
    // Curves of script fields (the tweens' default curve) are made while their objects are built.
    AnimationBindings::LinkAnimationBindings();
    RegisterIMGUIBindings();
    MovraEngine::RegisterMovraEngineIMGUI();
    MovraEngine::RegisterMovraEngineCore();
    MovraEngine::Events::RegisterMovraEngineEvents();
    MovraEngine::RegisterMovraEngineWeb();
    MovraEngine::RegisterMovraEngineAssets();
    RegisterDemoScripts();
    RegisterDemoWalker();
    RegisterDemoInspector();
    RegisterDemoPrimitives();
    RegisterDemoCameras();
    RegisterDemoTextures();
    RegisterDemoMeshes();
    RegisterDemoMaterials();
    RegisterDemoProctex();
    RegisterDemoObjects();
    RegisterDemoSkin();
    RegisterDemoEffects();
    RegisterDemoSprites();
    RegisterDemoText();
    RegisterDemoGui();
    RegisterDemoCanvas();
    RegisterDemoEngineUI();
    RegisterDemoEngineGraphics();
    RegisterDemoEngineSelectables();
    RegisterGameMainBehaviour();
    RegisterVoiceMessageBehaviour();
    const char* runtimeArguments[] = {""};
    if (!InitScriptingRuntime("", "", 1, runtimeArguments))
    {
        fprintf(stderr, "movra-demodata: the managed run time did not start\n");
        return 1;
    }
    InitializeEngine();
    CallClassPostInitCallbacks();
    BuildMessageDispatchTables();

    Builder builder;
    builder.recordFolder = DeleteLastPathNameComponent(argv[2]);
    builder.sourceFolder = DeleteLastPathNameComponent(argv[1]);
    if (!ParseDescription(builder, argv[1]) || !ResolvePendingScriptReferences(builder) || !ResolveLists(builder) ||
        !CheckComponentsPlaced(builder) ||
        !WriteFiles(builder, argv[2]))
        return 1;
    return 0;
}
