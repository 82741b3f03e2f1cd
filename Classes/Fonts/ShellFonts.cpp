#include "Classes/Fonts/ShellFonts.h"

#include <cstdlib>
#include <string>

#include "Runtime/Fonts/DynamicFontEngine.h"
#include "platform/uikit/ShellEnvironment.h"

namespace
{
// Sans, serif, then the Chinese family of fonts-wqy-microhei.
const char* const kPlatformFallbackFontNames[] = {"DejaVu Sans", "DejaVu Serif", "WenQuanYi Micro Hei", nullptr};

}

std::string ShellFonts::GetUserFontFolder()
{
    const std::string data = GetXdgBaseFolder("XDG_DATA_HOME", ".local/share");
    return data.empty() ? std::string() : data + "/fonts";
}

const char* const* ShellFonts::GetSystemFontFolders()
{
    static const std::string user = GetUserFontFolder();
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
