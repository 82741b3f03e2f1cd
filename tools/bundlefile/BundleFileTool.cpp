// movra-bundlefile: writes one bundle file as the game's packages hold it: a BundleHeader
// record followed by an engine asset bundle (the project's bundle writer, with its own
// main file name so that several bundles can be loaded side by side). With --prefab the bundle
// holds that prefab (a prefab file movra-demodata wrote) under --asset NAME (default: the
// file's name) instead of the plain demo objects; --asset-file does the same for a file whose
// path 2 holds a lone asset of any class (a sound clip, say).
//   movra-bundlefile <out> --cab NAME [--raw] [--flags N] [--kind N] [--dep PROPERTY=BUNDLE]...
//                    [--prefab FILE | --asset-file FILE] [--asset NAME]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/Web/AssetBundle.h"
#include "Runtime/Player/Web/AssetBundleWriter.h"
#include "game/ui-glue/BundleHeader.h"
#include "tools/bundlefile/PrefabBundle.h"
#include "tools/ToolCommandLine.h"
#include "tools/ToolOutput.h"

constexpr char kUsage[] = "usage: movra-bundlefile <out> --cab NAME [--raw] [--flags N] [--kind N] [--dep PROPERTY=BUNDLE]... "
                          "[--prefab FILE | --asset-file FILE] [--asset NAME]\n";

namespace
{
int Usage()
{
    std::fprintf(stderr, kUsage);
    return 2;
}

bool Number(const std::string& text, int32_t& out)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 0x7fffffff)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-bundlefile", kUsage); status >= 0)
        return status;
    if (argc == 1)
        return Usage();
    if (argc < 4)
        return movra::tools::RefuseCommandLine("movra-bundlefile", "needs <out> --cab NAME");
    const std::string out = argv[1];
    Game::BundleHeader header;
    header.version = Game::BundleHeader::kWriteVersion;
    AssetBundleWriterOptions options;
    std::string prefab;
    std::string asset;
    bool anyMainObject = false;
    for (int i = 2; i < argc; ++i)
    {
        const std::string flag = argv[i];
        if (flag == "--raw")
        {
            options.container.compressed = false; // the engine opens only raw bundles from files
            continue;
        }
        if (i + 1 >= argc)
            return movra::tools::RefuseCommandLine("movra-bundlefile", flag + " needs a value");
        const std::string value = argv[++i];
        if (flag == "--cab")
            options.mainFileName = value;
        else if (flag == "--flags")
        {
            if (!Number(value, header.flags))
                return movra::tools::RefuseCommandLine("movra-bundlefile", "--flags takes a number, not " + value);
        }
        else if (flag == "--kind")
        {
            if (!Number(value, header.kind))
                return movra::tools::RefuseCommandLine("movra-bundlefile", "--kind takes a number, not " + value);
        }
        else if (flag == "--prefab" || flag == "--asset-file")
        {
            if (!prefab.empty())
                return movra::tools::RefuseCommandLine("movra-bundlefile", "one --prefab or --asset-file, not also " + flag + " " + value);
            prefab = value;
            anyMainObject = flag == "--asset-file";
        }
        else if (flag == "--asset")
            asset = value;
        else if (flag == "--dep")
        {
            const size_t equals = value.find('=');
            if (equals == std::string::npos)
                return movra::tools::RefuseCommandLine("movra-bundlefile", "--dep takes PROPERTY=BUNDLE, not " + value);
            header.dependencies.push_back({value.substr(0, equals), value.substr(equals + 1)});
        }
        else
            return movra::tools::RefuseCommandLine("movra-bundlefile", "unexpected argument " + flag);
    }
    if (!asset.empty() && prefab.empty())
        return movra::tools::RefuseCommandLine("movra-bundlefile", "--asset needs --prefab or --asset-file");
    RegisterAssetBundleModule();
    InitializeEngine();
    std::vector<uint8_t> bundle;
    std::string error;
    bool built = false;
    if (!prefab.empty())
    {
        PrefabBundleOptions prefabOptions;
        prefabOptions.mainFileName = options.mainFileName;
        prefabOptions.container = options.container;
        prefabOptions.anyMainObject = anyMainObject;
        if (!asset.empty())
            prefabOptions.assetName = asset;
        else
        {
            const size_t slash = prefab.find_last_of('/');
            prefabOptions.assetName = slash == std::string::npos ? prefab : prefab.substr(slash + 1);
        }
        built = BuildPrefabBundle(prefab, prefabOptions, bundle, error);
    }
    else
        built = BuildAssetBundle(options, bundle, error);
    if (!built)
    {
        std::fprintf(stderr, "movra-bundlefile: %s\n", error.empty() ? "cannot build the bundle" : error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes = header.Write();
    bytes.insert(bytes.end(), bundle.begin(), bundle.end());
    movra::tools::MakeOutputFolder(out);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file)
    {
        std::fprintf(stderr, "movra-bundlefile: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
