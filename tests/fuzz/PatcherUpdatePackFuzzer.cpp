// The patcher's update-pack install, in a temporary folder: a client at 1.0.0 (shipped packs,
// an empty resource folder) installs the pack through the local-pack entry. The first byte
// picks what the input is:
//   even: the pack file's bytes as they are (a 7z archive as downloaded);
//   odd:  the pack's parts, NUL-separated: the file list's header and extra lines, then the
//         contents of the files it adds (listed with their MD5s), packed by the pack writer,
//         so the install reads the list, the records and the paths it names.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/QuarnEngine/Quarn/Patcher/PatcherTestUtil.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
using namespace patcher_test_util;

void QuietPackLog(const char*, ...)
{
}

// One client made once; every input starts from a copy of its resource folder as the
// shipped base left it.
World& Client()
{
    static World* world = [] {
        World* w = new World();
        w->Create("fuzz");
        w->Configure();
        PatcherSpace::PackSetLogFunc(QuietPackLog);
        if (patcher_InitUpdate() != 0)
        {
            std::fprintf(stderr, "fuzz: the client did not reach its shipped base\n");
            std::abort();
        }
        PatcherSpace::PackFinalize();
        fs::copy(w->res, w->root + "/res.base", fs::copy_options::recursive);
        return w;
    }();
    return *world;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool structured = (data[0] & 1) != 0;
    data += 1;
    size -= 1;
    World& w = Client();
    PatcherSpace::PackFinalize();
    std::error_code ec;
    fs::remove_all(w.res, ec);
    fs::copy(w.root + "/res.base", w.res, fs::copy_options::recursive, ec);
    w.Configure();
    PatcherSpace::PackSetLogFunc(QuietPackLog);
    const std::string path = w.root + "/pack.7z";
    if (structured)
    {
        std::vector<std::string> parts(1);
        for (size_t i = 0; i < size; ++i)
        {
            if (data[i] == 0)
                parts.emplace_back();
            else
                parts.back() += static_cast<char>(data[i]);
        }
        PatchPack::PackSpec spec;
        const std::string& list = parts[0];
        const size_t newline = list.find('\n');
        spec.header = list.substr(0, newline);
        for (size_t at = newline; at != std::string::npos && at < list.size();)
        {
            const size_t next = list.find('\n', at + 1);
            spec.extraListLines.push_back(list.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
            at = next;
        }
        for (size_t i = 1; i < parts.size() && i <= 8; ++i)
            spec.files.push_back({"docs/f" + std::to_string(i) + ".txt", parts[i]});
        if (!PatchPack::WritePack(path, spec, nullptr))
            return 0;
    }
    else
    {
        WriteText(path, std::string(reinterpret_cast<const char*>(data), size));
    }
    const std::u16string packPath = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(path));
    patcher_UpdateFrom(packPath.c_str(), nullptr, 0, 1);
    return 0;
}
