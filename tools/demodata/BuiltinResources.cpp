// The objects of a "builtin" file line: every built-in resource at its local identifier, the
// primitive meshes and light volumes with their geometry, the built-in shaders with their
// texts where the demo has them (shaders/<name> beside the description).
#include "Runtime/Camera/Rendering/LightVolumeMeshes.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "base/FileUtilities.h"
#include "base/PathUtilities.h"
#include "tools/demodata/DemoDataBuilder.h"

namespace demodata
{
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
} // namespace demodata
