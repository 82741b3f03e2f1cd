#include "Classes/Fonts/ShellFonts.h"

#include <cstdlib>
#include <string>

#include "Runtime/Fonts/DynamicFontEngine.h"

namespace
{
// Sans, serif, then the Chinese family of fonts-wqy-microhei.
const char* const kPlatformFallbackFontNames[] = {"DejaVu Sans", "DejaVu Serif", "WenQuanYi Micro Hei", nullptr};

// The user's folder: $XDG_DATA_HOME/fonts, with the XDG default ~/.local/share when unset.
std::string UserFontFolder()
{
    const char* data = getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/fonts";
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/fonts";
    return std::string();
}
}

const char* const* ShellFonts::GetSystemFontFolders()
{
    static const std::string user = UserFontFolder();
    static const char* folders[3] = {"/usr/share/fonts", user.empty() ? nullptr : user.c_str(), nullptr};
    return folders;
}

const char* const* ShellFonts::GetPlatformFallbackFontNames()
{
    return kPlatformFallbackFontNames;
}

void ShellFonts::Install()
{
    FontShellServices& services = GetFontShellServices();
    services.getSystemFontFolders = &ShellFonts::GetSystemFontFolders;
    services.getPlatformFallbackFontNames = &ShellFonts::GetPlatformFallbackFontNames;
}
