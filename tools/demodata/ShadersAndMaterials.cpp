// Shaders, materials and the shader list:
//   Shader name=N source=<file>        its text, relative to the description's folder (a built-in
//                                      shader takes the text of shaders/<its name> there when
//                                      that file exists)
//   Material name=N shader=<Shader object> [colors=...] [floats=...] [keywords=A,B] [textures=...]
//   ScriptMapper shaders=<Shader object>,...   lists each under the name its text declares
#include <cstdio>
#include <memory>
#include <sstream>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "base/PathUtilities.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// colors=<name>:r,g,b,a;..., floats=<name>:value;..., keywords=A,B and
// textures=<name>:<texture object>:sx,sy,ox,oy;... (the placement is optional). Values go to
// the saved properties as authored; names the shader does not declare are kept.
FieldResult ApplyMaterialField(ObjectLine& line, const std::string& key, const std::string& value)
{
    auto& material = static_cast<Material&>(line.object);
    const int lineNumber = line.lineNumber;
    // Splits "_MainTex:wood:2,2,0,0;_Bump:stone" into {"_MainTex", {"wood", "2,2,0,0"}} and
    // {"_Bump", {"stone"}}. One entry without a colon empties the whole result, so the callers
    // take an empty list as malformed input; an empty value ends up the same way. A trailing ';'
    // adds no entry.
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
    MovraPropertySheet& saved = material.GetWritableSavedProperties();
    if (key == "shader")
    {
        // Looked up at once, not deferred, so the shader has to be placed by an earlier line.
        Shader* shader = FindNamed<Shader>(line.builder, value);
        if (shader == nullptr)
            return Refuse(lineNumber, "unknown shader " + value + " (place it before the material)");
        material.SetShader(shader);
    }
    else if (key == "colors" || key == "floats")
    {
        const auto list = entries();
        if (list.empty())
            return Refuse(lineNumber, key + " must be <name>:<value>;...");
        for (const auto& entry : list)
        {
            float v[4] = {0, 0, 0, 0};
            // The sheet is keyed by the index of the property name, the same kind of key the
            // textures branch uses for texEnvs.
            const int id = FastPropertyName(entry.first.c_str()).index;
            // Exactly one value part is allowed: "_Gloss:0.5" passes for floats, while "_Gloss:"
            // has no part and "_Gloss:0.5:1" has two, so both are refused. Colors need all four
            // numbers.
            if (entry.second.size() != 1 || !ParseReals(entry.second[0], key == "colors" ? 4 : 1, v))
                return Refuse(lineNumber, "bad " + key + " entry " + entry.first);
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
            return Refuse(lineNumber, "textures must be <name>:<texture>:sx,sy,ox,oy;...");
        for (const auto& entry : list)
        {
            // Scale 1,1 and offset 0,0 stay in force when the entry has no placement part. With
            // "_MainTex:wood:2,3,0.5,0" the scale becomes 2,3 and the offset 0.5,0.
            float placement[4] = {1, 1, 0, 0};
            // Also guarantees that second[0] exists for the texture lookup below.
            if (entry.second.empty() || entry.second.size() > 2 ||
                (entry.second.size() == 2 && !ParseReals(entry.second[1], 4, placement)))
                return Refuse(lineNumber, "bad texture entry " + entry.first);
            Texture* texture = FindNamed<Texture>(line.builder, entry.second[0]);
            if (texture == nullptr)
                return Refuse(lineNumber, "unknown texture " + entry.second[0]);
            MovraTexEnv& env = saved.texEnvs[FastPropertyName(entry.first.c_str()).index];
            // The sheet holds the texture's instance ID, not a pointer to it.
            env.textureID = texture->GetInstanceID();
            env.scale[0] = placement[0];
            env.scale[1] = placement[1];
            env.offset[0] = placement[2];
            env.offset[1] = placement[3];
        }
    }
    else
        return Refuse(lineNumber, "unknown Material field " + key);
    return FieldResult::kApplied;
}

FieldResult ApplyShaderField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "source")
        return Refuse(line.lineNumber, "unknown Shader field " + key);
    return ReadShaderSource(line.builder, static_cast<Shader&>(line.object), value, line.lineNumber)
               ? FieldResult::kApplied
               : FieldResult::kFailed;
}

// Listed under the name the text declares, as the player's lookups use it. A text that does
// not parse is reported as the shader compiler reports it: FILE:LINE: message.
bool MapShader(const Builder& builder, ScriptMapper& mapper, const std::string& objectName, int lineNumber)
{
    // Finds the object by its name in the description, then parses its text for the name to list
    // it under. The two may differ: object "wood" whose text declares "Demo/Wood" is listed as
    // "Demo/Wood".
    Shader* shader = FindNamed<Shader>(builder, objectName);
    if (shader == nullptr)
        return Fail(0, "ScriptMapper names unknown shader " + objectName);
    ShaderErrors errors;
    // The parser hands back an owned object, or null on failure; the messages arrive in errors
    // either way.
    std::unique_ptr<Prismel::ParserShader> parsed(Prismel::ParseShaderText(
        shader->GetScriptData(), shader->GetScriptSize(), Prismel::kPlatformGLES3, errors));
    // Both conditions matter: a text can parse and still declare no name, and such a shader could
    // not be listed.
    if (parsed != nullptr && !parsed->name.empty())
    {
        mapper.AddShader(shader, parsed->name);
        return true;
    }
    // Messages point at the source file where the shader has one; otherwise the object name stands
    // in for the path.
    const std::string path = shader->GetPathName().empty() ? objectName
                                                            : AppendPathName(builder.sourceFolder, shader->GetPathName());
    // Reached only when the shader could not be mapped, so warnings are printed here together with
    // the errors but not for a shader that was listed.
    for (const ShaderErrors::Error& e : errors.GetErrors())
        fprintf(stderr, "%s:%d: %s%s\n", path.c_str(), e.line, e.kind == ShaderErrors::kWarning ? "warning: " : "",
                e.message.c_str());
    // A parsed text gets here only because its name is empty.
    if (parsed != nullptr)
        fprintf(stderr, "%s:1: the text declares no shader name\n", path.c_str());
    return Fail(lineNumber, "the shader " + objectName + " does not parse");
}

// A written shader is baked: the shaders its Dependency lines name (found through the mapper)
// are stored with it, since the player looks them up in that list only.
void LinkShaderDependencies(const Builder& builder, ScriptMapper& mapper, const std::string& objectName)
{
    // Runs after MapShader has accepted the same name, so the early returns here stay silent; an
    // unknown or unparsable shader has already been reported and has stopped the build step.
    Shader* shader = FindNamed<Shader>(builder, objectName);
    if (shader == nullptr)
        return;
    ShaderErrors errors;
    // Parsed a second time because MapShader keeps only the declared name of its own parse.
    std::unique_ptr<Prismel::ParserShader> parsed(Prismel::ParseShaderText(
        shader->GetScriptData(), shader->GetScriptSize(), Prismel::kPlatformGLES3, errors));
    if (parsed == nullptr)
        return;
    // The second member of each dependency is the shader name to look up. A name the mapper does
    // not list is skipped without a message.
    for (const auto& dependency : parsed->dependencies)
        if (Shader* found = mapper.FindShader(dependency.second))
        {
            // Compared by instance ID so that a shader is stored once, even if two Dependency
            // lines name it or the ScriptMapper line lists objectName twice.
            bool listed = false;
            for (const PPtr<Shader>& existing : shader->GetDependencies())
                listed = listed || existing.GetInstanceID() == found->GetInstanceID();
            if (!listed)
                shader->GetDependencies().push_back(PPtr<Shader>(found));
        }
}

FieldResult ApplyScriptMapperField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "shaders")
        return Refuse(line.lineNumber, "unknown ScriptMapper field " + key);
    // The deferred step outlives this call and its line, so it takes the mapper's address, the
    // builder and copies of the names and line number, never the line itself. The mapper must
    // still exist when the step runs.
    auto* mapper = &static_cast<ScriptMapper&>(line.object);
    Builder& builder = line.builder;
    builder.Defer([&builder, mapper, names = SplitList(value), lineNumber = line.lineNumber]() {
        // All shaders are mapped before any is linked. With shaders=A,B where A depends on B,
        // linking A inside this loop would not find B yet.
        for (const std::string& name : names)
            if (!MapShader(builder, *mapper, name, lineNumber))
                return false;
        for (const std::string& name : names)
            LinkShaderDependencies(builder, *mapper, name);
        return true;
    });
    return FieldResult::kApplied;
}

// Registration happens during static initialization as a side effect of computing this value;
// nothing reads it afterwards, hence maybe_unused. The && chain stops at the first registration
// that returns false.
[[maybe_unused]] const bool s_ShadersAndMaterialsRegistered = RegisterObjectKind<Material>(ApplyMaterialField) &&
                                           RegisterObjectKind<Shader>(ApplyShaderField) &&
                                           RegisterObjectKind<ScriptMapper>(ApplyScriptMapperField);
} // namespace
} // namespace demodata
