/*
 * Puts input bytes on disk under one folder that the first write creates and later writes reuse. A
 * failed folder creation, open or short write aborts the process, so callers get no error to
 * check.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fuzzsupport
{
namespace
{
std::string MakeScratchFolder()
{
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/movra-fuzz-XXXXXX";
    // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
    {
        std::perror("fuzz: cannot make a scratch folder");
        std::abort();
    }
    std::string folder = pattern;
    // The folder goes with the process.
    static struct Remover
    {
        std::string path;
        // The error_code overload reports a failed removal without throwing, which would terminate
        // the process from a destructor.
        ~Remover() { std::error_code ec; std::filesystem::remove_all(path, ec); }
    } remover{folder};
    return folder;
}
}

const std::string& ScratchFolder()
{
    static const std::string folder = MakeScratchFolder();
    return folder;
}

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size)
{
    std::string path = ScratchFolder() + "/" + name;
    // Mode "wb" truncates, so reusing a name replaces the previous input's bytes.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
    {
        std::perror("fuzz: cannot write a scratch file");
        std::abort();
    }
    if (size != 0 && std::fwrite(data, 1, size, f) != size)
    {
        std::perror("fuzz: cannot write a scratch file");
        std::abort();
    }
    std::fclose(f);
    return path;
}
}
