// patchpack: builds update packs for the patcher.
//   patchpack pack OUT.7z --header "# 1.0.0 1.0.1 project 0" [--folder D] [--add REL=SRC]... [--remove REL]...
//   patchpack record IN OUT      writes IN as a compressed-file record
//   patchpack path REL           prints the list path field of REL
//   patchpack md5 FILE           prints the MD5 text of FILE
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/patchpack/PatchPackWriter.h"
#include "tools/ToolCommandLine.h"
#include "tools/ToolOutput.h"

constexpr char kUsage[] = "usage: patchpack pack OUT --header TEXT [--folder D] [--add REL=SRC]... [--remove REL]...\n"
                          "       patchpack record IN OUT | path REL | md5 FILE\n";

static bool ReadAll(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The list's first line as the patcher reads it: "# FROM TO PROJECT N" for an update pack
// (versions as A.B.C), "# N preview PROJECT N" for a preview, "# EXPANSION PROJECT N" for an
// expansion. A pack whose header the patcher cannot read is refused whole on the device.
static bool IsPackHeader(const std::string& header)
{
    if (header.rfind("# ", 0) != 0 || header.find_first_of("\r\n") != std::string::npos)
        return false;
    const char* text = header.c_str();
    int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, number = 0, end = 0;
    char project[256] = {}, expansion[256] = {};
    if (std::sscanf(text, "# %d.%d.%d %d.%d.%d %255s %d %n", &a, &b, &c, &d, &e, &f, project, &number, &end) == 8 &&
        text[end] == 0)
        return true;
    end = 0;
    if (std::sscanf(text, "# %d preview %255s %d %n", &a, project, &number, &end) == 3 && text[end] == 0)
        return true;
    end = 0;
    return std::sscanf(text, "# %255s %255s %d %n", expansion, project, &number, &end) == 3 && text[end] == 0;
}

static int Usage()
{
    std::fprintf(stderr, kUsage);
    return 2;
}

static int Refuse(int argc, char** argv)
{
    return movra::tools::RefuseArguments("patchpack", kUsage, argc, argv, {"pack", "record", "path", "md5"});
}

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "patchpack", kUsage); status >= 0)
        return status;
    if (argc < 2)
        return Usage();
    std::string cmd = argv[1];
    if (cmd == "path" && argc == 3)
    {
        std::printf("%s\n", PatchPack::EncodeListPath(argv[2]).c_str());
        return 0;
    }
    if (cmd == "md5" && argc == 3)
    {
        std::vector<uint8_t> b;
        if (!ReadAll(argv[2], b))
            return 1;
        std::printf("%s\n", PatchPack::Md5Text(b).c_str());
        return 0;
    }
    if (cmd == "record" && argc == 4)
    {
        std::vector<uint8_t> b;
        if (!ReadAll(argv[2], b))
            return 1;
        std::vector<uint8_t> r = PatchPack::MakeRecord(b);
        movra::tools::MakeOutputFolder(argv[3]);
        std::ofstream out(argv[3], std::ios::binary);
        out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
        return out ? 0 : 1;
    }
    if (cmd != "pack" || argc < 3)
        return Refuse(argc, argv);
    PatchPack::PackSpec spec;
    for (int i = 3; i < argc; ++i)
    {
        std::string a = argv[i];
        if (i + 1 >= argc)
            return Refuse(argc, argv);
        std::string v = argv[++i];
        if (a == "--header")
            spec.header = v;
        else if (a == "--folder")
            spec.folder = v;
        else if (a == "--remove")
            spec.removes.push_back(v);
        else if (a == "--add")
        {
            size_t eq = v.find('=');
            if (eq == std::string::npos)
                return Refuse(argc, argv);
            PatchPack::PackFile f;
            f.path = v.substr(0, eq);
            std::vector<uint8_t> content;
            if (!ReadAll(v.substr(eq + 1), content))
            {
                std::fprintf(stderr, "patchpack: cannot read %s\n", v.substr(eq + 1).c_str());
                return 1;
            }
            f.bytes.assign(content.begin(), content.end());
            spec.files.push_back(std::move(f));
        }
        else
            return Refuse(argc, argv);
    }
    if (!IsPackHeader(spec.header))
    {
        std::fprintf(stderr,
                     "patchpack: malformed --header \"%s\": expected \"# FROM TO PROJECT N\" (versions as A.B.C), "
                     "\"# N preview PROJECT N\" or \"# EXPANSION PROJECT N\"\n",
                     spec.header.c_str());
        return 1;
    }
    std::string error;
    if (!PatchPack::WritePack(argv[2], spec, &error))
    {
        std::fprintf(stderr, "patchpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
