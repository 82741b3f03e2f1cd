// movra-proctex: packages of the stand-in procedural-texture kit and the records the demo data
// builder places from them.
//
//   movra-proctex build <package.txt> <graph> <out folder> --name NAME [--behaviour N]
//                 [--format N] [--mipmaps 0|1]
//     checks the package, then writes NAME.package (ProctexArchive record holding the package),
//     NAME_<uid>.ptex for every output of the graph (ProceduralTexture records) and NAME.pmat
//     (the ProceduralMaterial record: the graph's inputs with their defaults; its outputs and
//     package are references the builder sets by name).
//   movra-proctex check <package.txt>
//     lists the package's graphs with their inputs and outputs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Core/Word.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/ProctexArchive.h"
#include "base/PathUtilities.h"
#include "platform/proctexkit/ProctexKitGraph.h"
#include "tools/ObjectRecordFile.h"
#include "tools/ToolCommandLine.h"

constexpr char kUsage[] = "usage: movra-proctex build <package.txt> <graph> <out folder> --name NAME [--behaviour N] "
                          "[--format N] [--mipmaps 0|1]\n       movra-proctex check <package.txt>\n";

namespace
{
int Fail(const std::string& message)
{
    std::fprintf(stderr, "movra-proctex: %s\n", message.c_str());
    return 1;
}

bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool ParseNumber(const char* text, int minimum, int maximum, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < minimum || value > maximum)
        return false;
    out = static_cast<int>(value);
    return true;
}

template <class T>
T* Produce()
{
    return static_cast<T*>(ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault));
}

int Check(const std::string& packagePath)
{
    std::string bytes;
    if (!ReadFile(packagePath, bytes))
        return Fail("cannot read " + packagePath);
    std::vector<proctexkit::PackageGraph> graphs;
    if (!proctexkit::ParsePackage(bytes.data(), bytes.size(), graphs))
        return Fail(packagePath + " is not a package of the stand-in kit");
    for (const proctexkit::PackageGraph& graph : graphs)
    {
        std::printf("graph %s\n", graph.name.c_str());
        for (const proctexkit::PackageInput& input : graph.inputs)
            std::printf("  input %u %s type %d\n", input.uid, input.name.c_str(), input.type);
        for (const proctexkit::PackageOutput& output : graph.outputs)
            std::printf("  output %u %s\n", output.uid, output.generator.c_str());
    }
    return 0;
}

int Build(int argc, char** argv)
{
    if (argc < 5)
        return movra::tools::RefuseCommandLine("movra-proctex", "build needs <package.txt> <graph> <out folder>");
    const std::string packagePath = argv[2], graphName = argv[3], folder = argv[4];
    std::string name;
    int behaviour = 1, format = 1, mipmaps = 1;
    for (int i = 5; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return movra::tools::RefuseCommandLine("movra-proctex", option + " needs a value");
        const char* value = argv[++i];
        if (option == "--name")
            name = value;
        else if (option == "--behaviour" && ParseNumber(value, 0, 5, behaviour))
            continue;
        else if (option == "--format" && ParseNumber(value, 0, 3, format))
            continue;
        else if (option == "--mipmaps" && ParseNumber(value, 0, 1, mipmaps))
            continue;
        else
            return Fail("bad option " + option + " " + value);
    }
    if (name.empty())
        return movra::tools::RefuseCommandLine("movra-proctex", "build needs --name");
    std::string bytes;
    if (!ReadFile(packagePath, bytes))
        return Fail("cannot read " + packagePath);
    std::vector<proctexkit::PackageGraph> graphs;
    if (!proctexkit::ParsePackage(bytes.data(), bytes.size(), graphs))
        return Fail(packagePath + " is not a package of the stand-in kit");
    const proctexkit::PackageGraph* graph = nullptr;
    for (const proctexkit::PackageGraph& candidate : graphs)
        if (candidate.name == graphName)
            graph = &candidate;
    if (graph == nullptr)
        return Fail("the package has no graph " + graphName);
    if (!CreateDirectoryRecursive(folder))
        return Fail("cannot make " + folder);

    StartClassSystem([] {
        RegisterMaterialClass();
        RegisterTextureClasses();
        ProctexArchive::RegisterClass();
    });

    ProctexArchive* archive = Produce<ProctexArchive>();
    archive->SetName((name + "Package").c_str());
    archive->GetPackageData().assign(bytes.begin(), bytes.end());
    if (!WriteObjectRecordFile(*archive, AppendPathName(folder, name + ".package")))
        return Fail("cannot write " + name + ".package");

    std::set<uint32_t> outputUids;
    int type = 0;
    for (const proctexkit::PackageOutput& output : graph->outputs)
    {
        ProceduralTexture* texture = Produce<ProceduralTexture>();
        const std::string textureName = name + "_" + std::to_string(output.uid);
        texture->SetName(textureName.c_str());
        texture->m_ProctexTextureUID = (static_cast<uint64_t>(output.uid) << 32) | output.uid;
        texture->m_Type = ++type;
        texture->m_Format = format;
        texture->m_Mipmaps = mipmaps;
        texture->GetSettings().m_WrapMode = 0;
        texture->GetSettings().m_FilterMode = 1;
        if (!WriteObjectRecordFile(*texture, AppendPathName(folder, textureName + ".ptex")))
            return Fail("cannot write " + textureName + ".ptex");
        outputUids.insert(output.uid);
    }

    ProceduralMaterial* material = Produce<ProceduralMaterial>();
    material->SetName(name.c_str());
    material->m_PrototypeName = graph->name;
    material->m_LoadingBehavior = behaviour;
    material->m_GenerateMipmaps = mipmaps != 0;
    uint32_t index = 0;
    for (const proctexkit::PackageInput& source : graph->inputs)
    {
        ProctexInput input;
        input.name = source.name;
        input.label = source.name;
        input.type = source.type == 3 ? 3 : (source.type == 5 ? 8 : 0);
        input.internalType = source.type;
        input.internalIndex = index++;
        input.internalIdentifier = source.uid;
        std::memcpy(input.value.scalar, source.values, sizeof(input.value.scalar));
        input.alteredTexturesUID.uids = outputUids;
        input.flags = ProctexInput::kFlagDirty;
        material->m_Inputs.push_back(input);
    }
    // The cache folder's name: a hash of the package and the graph, so that a changed package
    // never reads an older package's outputs.
    const std::string key = bytes + "\n" + graph->name + "\n" + name;
    for (uint32_t part = 0; part < 4; ++part)
    {
        const uint32_t word = MurmurHash2(key.data(), key.size(), 0x5eed0000u + part);
        std::memcpy(material->m_Hash.bytes + part * 4, &word, 4);
    }
    if (!WriteObjectRecordFile(*material, AppendPathName(folder, name + ".pmat")))
        return Fail("cannot write " + name + ".pmat");
    std::printf("%s: %zu outputs, %zu inputs\n", name.c_str(), graph->outputs.size(), graph->inputs.size());
    return 0;
}
}

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-proctex", kUsage); status >= 0)
        return status;
    if (argc >= 3 && std::strcmp(argv[1], "check") == 0)
        return Check(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "build") == 0)
        return Build(argc, argv);
    return movra::tools::RefuseArguments("movra-proctex", kUsage, argc, argv, {"build", "check"});
}
