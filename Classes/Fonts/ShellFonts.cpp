/*
 * Gives the font engine its folders, fallback names and version flags through function pointers
 * stored by Install, so the answers are worked out when the engine calls back.
 */
#include "Classes/Fonts/ShellFonts.h"

#include <cstdlib>
#include <string>

#include "Runtime/Fonts/DynamicFontEngine.h"
#include "Runtime/Fonts/IOSFontFaceTable.h"
#include "platform/uikit/ShellEnvironment.h"
#include "platform/uikit/UIDevice.h"

namespace
{
// Sans, serif, then the Chinese family of fonts-wqy-microhei.
const char* const kPlatformFallbackFontNames[] = {"DejaVu Sans", "DejaVu Serif", "WenQuanYi Micro Hei", nullptr};
}

void ShellFonts::GetVersionFlags(bool flags[6])
{
    static const char* const kVersions[6] = {"6.0", "7.0", "8.0", "8.1", "8.2", "9.0"};
    const std::string version = UIDevice::currentDevice().systemVersion();
    // Each flag is tested on its own: system version 8.1 sets the first four and leaves the last
    // two false.
    for (int i = 0; i < 6; ++i)
        flags[i] = SystemVersionAtLeast(version, kVersions[i]);
}

std::string ShellFonts::GetUserFontFolder()
{
    const std::string data = GetXdgBaseFolder("XDG_DATA_HOME", ".local/share");
    return data.empty() ? std::string() : data + "/fonts";
}

const char* const* ShellFonts::GetSystemFontFolders()
{
    // Both statics are filled on the first call. The array points into this string's buffer, so
    // the string has to live as long as the array does.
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
    GetIOSFontTableSource().getVersionFlags = &ShellFonts::GetVersionFlags;
}
