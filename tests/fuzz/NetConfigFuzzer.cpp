// The network configuration file: the input is the file of bracketed sections and
// "key = value" lines, loaded by the configuration store (each input with a new modification
// time, so it is parsed again) and looked up. The first byte picks the text encoding.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdarg>
#include <ctime>
#include <string>

#include "base/Logging.h"
#include "game/net/ConfigStore.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
int Quiet(int, const char*, va_list)
{
    return 0;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = (SetConsoleOutputHook(Quiet), true);
    (void)initialized;
    if (size < 1)
        return 0;
    static const char* const kEncodings[] = {"UTF-8", "GBK", "UTF-16LE", "ISO-8859-1"};
    const char* encoding = kEncodings[data[0] % 4];
    const std::string path = fuzzsupport::WriteScratchFile("net.cfg", data + 1, size - 1);
    static long stamp = 0;
    ++stamp;
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    using Game::QNET::ConfigStore;
    try
    {
        ConfigStore& store = ConfigStore::GetInstance(path, encoding);
        store.Find("server", "host");
        store.Find("", "");
        store.SectionCount();
    }
    catch (const std::exception&)
    {
        // An encoding the file does not hold is reported by the store's documented exception.
    }
    return 0;
}
