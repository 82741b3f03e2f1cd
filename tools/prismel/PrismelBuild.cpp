// movra-prismel build: builds runtime shaders on an OpenGL ES device on Mesa and prints what
// the device keeps of them: sub-shaders kept and dropped, each pass's light mode, tags and
// blend state, and each program's variants by keyword mask.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"
#include "Runtime/Shaders/Prismel/RuntimeTags.h"
#include "Runtime/Shaders/Prismel/ShaderTags.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "tools/prismel/PrismelDevice.h"

// The arguments start after the word build, so argv[0] is already an option or a file. Returns 2
// for a bad command line, 1 when the device cannot start, a file cannot be read or a shader comes
// out unsupported, else 0. Messages printed for a shader that was still built leave the result at
// 0.
int RunPrismelBuild(int argc, char** argv);

namespace
{
int BuildUsage()
{
    std::fprintf(stderr, "usage: movra-prismel build --device gles2|gles3 [--keywords A,B] FILE...\n");
    return 2;
}

// The named files, built on first reference (fallbacks and borrowed passes).
class FileResolver : public Prismel::ShaderReferenceResolver
{
public:
    ~FileResolver() override
    {
        for (auto& entry : built)
            delete entry.second;
    }
    // Answers from built first, then parses the text registered under the name, passing itself on
    // as resolver so that the referenced shader can pull in others in turn. Null when no given
    // file declares the name. Errors collected here are dropped; the loop over the inputs builds
    // the same file again and prints its own.
    Prismel::Shader* FindReferencedShader(const std::string& name) override
    {
        auto found = built.find(name);
        if (found != built.end())
            return found->second;
        auto text = texts.find(name);
        if (text == texts.end())
            return nullptr;
        ShaderErrors errors;
        Prismel::Shader* shader =
            Prismel::ParseShader(text->second.data(), text->second.size(), platform, errors, this, nullptr);
        built[name] = shader;
        return shader;
    }
    // Keyed by the name declared inside the text, not by path. When two files declare one name,
    // the later file's text stays.
    std::map<std::string, std::string> texts;
    // A null value marks a shader that failed to build, so that a later reference gets null at
    // once without parsing the text again.
    std::map<std::string, Prismel::Shader*> built;
    int platform = Prismel::kPlatformGLES3;
};

// Any nameID but -1 wins over val: nameID 7 prints [#7], while nameID -1 with val 0.5 prints 0.5.
std::string Value(const Prismel::ParserFloat& f)
{
    char buffer[64];
    if (f.nameID != -1)
        std::snprintf(buffer, sizeof buffer, "[#%d]", f.nameID);
    else
        std::snprintf(buffer, sizeof buffer, "%g", f.val);
    return buffer;
}

// Each tag brings its own leading space, and so does the word none, because PrintShader puts the
// result straight after the word tags.
std::string TagsText(const Prismel::ParserTagMap& tags)
{
    std::string out;
    for (const auto& tag : tags)
    {
        out.append(" \"").append(Prismel::GetTagName(tag.first)).append("\"=\"");
        out.append(Prismel::GetTagName(tag.second)).push_back('"');
    }
    return out.empty() ? " none" : out;
}

// Names come out in index order, whatever their order on the command line.
std::string MaskText(Prismel::KeywordMask mask)
{
    std::string out;
    for (int i = 0; i < kMaxShaderKeywords; ++i)
    {
        if (!IsKeywordEnabled(mask, i))
            continue;
        if (!out.empty())
            out.push_back(' ');
        out.append(ShaderKeywordMap::GetName(i));
    }
    return out.empty() ? "(none)" : out;
}

// The caller works out parsedSubShaders, which is only printed beside the kept count. The active
// mask is used only when hasKeywords is set.
void PrintShader(const Prismel::Shader& shader, size_t parsedSubShaders, bool hasKeywords,
                 Prismel::KeywordMask active)
{
    std::printf("  sub-shaders: %zu kept of %zu in the text (fallback's included), active %d, queue %d\n",
                shader.subShaders.size(), parsedSubShaders, shader.activeSubShader, shader.renderQueue);
    std::printf("  path slots: %d %d %d %d\n", shader.pathSubShaders[0], shader.pathSubShaders[1],
                shader.pathSubShaders[2], shader.pathSubShaders[3]);
    for (size_t s = 0; s < shader.subShaders.size(); ++s)
    {
        const Prismel::SubShader& sub = *shader.subShaders[s];
        std::printf("  sub-shader %zu: LOD %d, %d pass(es) drawn, tags%s\n", s, sub.lod, sub.passCount,
                    TagsText(sub.tags).c_str());
        for (size_t p = 0; p < sub.passes.size(); ++p)
        {
            const Prismel::Pass& pass = *sub.passes[p];
            const Prismel::PassStateBlock& state = pass.GetState();
            // The light mode sits in the bits from 16 up, and the shift drops the rest: 0x00050003
            // gives light mode 5.
            const int lightMode = static_cast<int>(pass.lightModeAndOptions >> 16);
            // Passes from index passCount on are listed but marked: with passCount 2, passes 0 and
            // 1 print plainly and pass 2 prints (not drawn).
            std::printf("    pass %zu '%s'%s: light mode %s, tags%s\n", p, pass.name.c_str(),
                        static_cast<int>(p) < sub.passCount ? "" : " (not drawn)",
                        Prismel::GetPassLightModeName(lightMode), TagsText(pass.tags).c_str());
            std::printf("      state: lighting %s, blend %s %s / %s %s, op %s / %s\n", state.lighting ? "on" : "off",
                        Value(state.srcBlend).c_str(), Value(state.destBlend).c_str(),
                        Value(state.srcBlendAlpha).c_str(), Value(state.destBlendAlpha).c_str(),
                        Value(state.blendOp).c_str(), Value(state.blendOpAlpha).c_str());
            for (int kind = 0; kind < Prismel::kProgramSlotCount; ++kind)
            {
                Prismel::Program* program = state.programs[kind];
                // A slot without a program is null and prints nothing, so the program numbers
                // shown are slot numbers and may have gaps.
                if (!program)
                    continue;
                std::printf("      program %d: %d variant(s)\n", kind, program->GetSubProgramCount());
                for (int v = 0; v < program->GetSubProgramCount(); ++v)
                    std::printf("        variant %d: %s\n", v, MaskText(program->GetKeywordMask(v)).c_str());
                if (hasKeywords)
                {
                    // FindSubProgram answers a pointer, so the variant's number is recovered by
                    // comparing that pointer with each variant in turn. The index stays -1 when
                    // none of them matches.
                    const Prismel::SubProgram* chosen = program->FindSubProgram(active);
                    int index = -1;
                    for (int v = 0; v < program->GetSubProgramCount(); ++v)
                    {
                        if (program->GetSubProgram(v) == chosen)
                            index = v;
                    }
                    std::printf("        chosen for %s: %d\n", MaskText(active).c_str(), index);
                }
            }
        }
    }
}
}

int RunPrismelBuild(int argc, char** argv)
{
    int version = 0;
    bool hasKeywords = false;
    std::vector<std::string> keywordNames;
    std::vector<const char*> files;
    for (int i = 0; i < argc; ++i)
    {
        // An option that comes last, with no value after it, fails this test and ends at the dash
        // check further down, which prints the usage.
        if (std::strcmp(argv[i], "--device") == 0 && i + 1 < argc)
        {
            const std::string device = argv[++i];
            if (device == "gles2")
                version = 2;
            else if (device == "gles3")
                version = 3;
            else
                return BuildUsage();
        }
        else if (std::strcmp(argv[i], "--keywords") == 0 && i + 1 < argc)
        {
            hasKeywords = true;
            std::stringstream list(argv[++i]);
            std::string name;
            // A,,B gives A and B. A second --keywords adds to the names already collected, and a
            // list without names still leaves hasKeywords set.
            while (std::getline(list, name, ','))
            {
                if (!name.empty())
                    keywordNames.push_back(name);
            }
        }
        else if (argv[i][0] == '-' && argv[i][1] != '\0')
            return BuildUsage();
        else
            files.push_back(argv[i]);
    }
    // There is no default device: version is still 0 when --device was not given.
    if (version == 0 || files.empty())
        return BuildUsage();

    std::string error;
    if (!prismel_device::Start(version, error))
    {
        std::fprintf(stderr, "movra-prismel: no OpenGL ES %d device on Mesa: %s\n", version, error.c_str());
        return 1;
    }
    FileResolver resolver;
    resolver.platform = version == 3 ? Prismel::kPlatformGLES3 : Prismel::kPlatformGLES;
    std::vector<std::pair<const char*, std::string>> inputs;
    int status = 0;
    // All files are read and their names registered before the first one is built, so a shader may
    // refer to one in a later file.
    for (const char* path : files)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "%s:0: cannot read the file\n", path);
            status = 1;
            continue;
        }
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // This parse is wanted only for the shader's name, so its messages are dropped; the build
        // below collects its own.
        ShaderErrors scratch;
        std::unique_ptr<Prismel::ParserShader> parsed(
            Prismel::ParseShaderText(text.data(), text.size(), resolver.platform, scratch));
        // The text is copied here before it moves into inputs. A file that does not parse gets no
        // entry but is still queued, so that the second loop reports it.
        if (parsed)
            resolver.texts[parsed->name] = text;
        inputs.emplace_back(path, std::move(text));
    }
    const Prismel::KeywordMask active = ShaderKeywordSetFromNames(keywordNames);
    for (const auto& input : inputs)
    {
        ShaderErrors errors;
        Prismel::ParserShader* parsedOut = nullptr;
        std::unique_ptr<Prismel::Shader> shader(Prismel::ParseShader(
            input.second.data(), input.second.size(), resolver.platform, errors, &resolver, &parsedOut));
        // The model handed out through parsedOut belongs to the caller. Without a model the name
        // prints as an empty string.
        std::unique_ptr<Prismel::ParserShader> parsed(parsedOut);
        const std::string name = parsed ? parsed->name : std::string();
        std::printf("%s: shader '%s' %s\n", input.first, name.c_str(), shader ? "supported" : "UNSUPPORTED");
        for (const ShaderErrors::Error& e : errors.GetErrors())
            std::printf("%s:%d: %s%s\n", input.first, e.line, e.kind == ShaderErrors::kWarning ? "warning: " : "",
                        e.message.c_str());
        if (!shader)
        {
            status = 1;
            continue;
        }
        size_t parsedCount = parsed->subShaders.size();
        // The shader's own count comes from its parsed model, the fallback's from the built
        // shader: 2 parsed plus a fallback holding 1 gives 3. A fallback that is not among the
        // given files adds nothing.
        if (!shader->fallbackName.empty())
        {
            if (const Prismel::Shader* fallback = resolver.FindReferencedShader(shader->fallbackName))
                parsedCount += fallback->subShaders.size();
        }
        PrintShader(*shader, parsedCount, hasKeywords, active);
    }
    resolver.built.clear();
    prismel_device::Stop();
    return status;
}
