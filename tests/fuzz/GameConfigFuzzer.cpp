// The game's XML configuration files: the client file, its sections file and the installed
// data version file, as the boot flow and the scripts read them at start. The input holds the
// three texts in that order, split at NUL bytes; a part that is not there is a missing file.
// The readers may refuse a file only with their documented errors.
#include <cstdarg>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/Logging.h"
#include "game/systems/boot/GameSettings.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
int Quiet(int, const char*, va_list)
{
    return 0;
}

std::optional<std::string> g_Files[3];

std::optional<std::string> ReadPart(const std::string& name)
{
    using namespace Game::ConfigText;
    const char* const names[3] = {kGroupFile, kSectionsFile, kVersionFile};
    for (int i = 0; i < 3; ++i)
    {
        if (name == names[i])
            return g_Files[i];
    }
    return std::nullopt;
}

template <class Read> void Refusable(Read read)
{
    try
    {
        read();
    }
    catch (const std::runtime_error&)
    {
        // ConfigNullError, ConfigSyntaxError and the data version's unreadable file.
    }
    catch (const std::invalid_argument&)
    {
        // A missing file, or a required number that is not one.
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = (SetConsoleOutputHook(Quiet), true);
    (void)initialized;
    using namespace Game;
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    for (std::optional<std::string>& file : g_Files)
    {
        file.reset();
        if (from > input.size())
            continue;
        const size_t end = std::min(input.find('\0', from), input.size());
        file = input.substr(from, end - from);
        from = end + 1;
    }
    GameTextFiles::SetReader(&ReadPart);
    ClientConfig::ResetForTests();

    Refusable([] { ClientConfig::GetGroupName(); });
    Refusable([] { ClientConfig::GetGroupOverride(); });
    Refusable([] { ClientConfig::GetGroupNode(); });
    Refusable([] { ClientConfig::GetSection(ConfigText::kEntryListTag); });
    Refusable([] { ClientConfig::GetActiveSection(); });
    Refusable([] { ClientConfig::ReadDownloadEntries(); });
    ClientConfig::ResetForTests();
    ClientConfig::GetSelector();
    ClientConfig::GetRootValue();
    ClientConfig::GetSelectedSection();

    Refusable([] { BootFlow::ReadLocalVersion(); });
    Refusable([] { BootFlow::ReadLocalVersionNumber(); });
    Refusable([] { BootFlow::ReadVersionSwitch(); });
    Refusable([] { DataVersionService::ReadInfo(); });
    Refusable([] { DataVersionService::InstalledVersion(); });
    DataVersionService::requiredVersion = 2;
    Refusable([] { DataVersionService::Reached(); });
    DataVersionService::requiredVersion = 0;
    ClientConfig::ResetForTests();
    GameTextFiles::SetReader(nullptr);
    return 0;
}
