#include "Classes/Fonts/ShellFonts.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "Runtime/Fonts/DynamicFontEngine.h"
#include "Runtime/Fonts/IOSFontFaceTable.h"
#include "platform/uikit/ShellEnvironment.h"
#include "platform/uikit/UIDevice.h"

namespace
{
// Sans, serif, then the Chinese family of fonts-wqy-microhei.
const char* const kPlatformFallbackFontNames[] = {"DejaVu Sans", "DejaVu Serif", "WenQuanYi Micro Hei", nullptr};

bool StartsWithAny(const std::string& text, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes)
        if (text.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// By style flags (0 regular, 1 italic, 2 bold, 3 both), each list falling back to the plainer
// faces: fonts-dejavu-core carries only the regular and bold ones of serif and mono.
const char* const kSans[4][4] = {{"DejaVuSans.ttf", nullptr},
                                 {"DejaVuSans-Oblique.ttf", "DejaVuSans.ttf", nullptr},
                                 {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf", nullptr},
                                 {"DejaVuSans-BoldOblique.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans.ttf", nullptr}};
const char* const kSerif[4][4] = {{"DejaVuSerif.ttf", "DejaVuSans.ttf", nullptr},
                                  {"DejaVuSerif-Italic.ttf", "DejaVuSerif.ttf", "DejaVuSans.ttf", nullptr},
                                  {"DejaVuSerif-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSans.ttf", nullptr},
                                  {"DejaVuSerif-BoldItalic.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif.ttf", nullptr}};
const char* const kMono[4][4] = {{"DejaVuSansMono.ttf", "DejaVuSans.ttf", nullptr},
                                 {"DejaVuSansMono-Oblique.ttf", "DejaVuSansMono.ttf", nullptr},
                                 {"DejaVuSansMono-Bold.ttf", "DejaVuSansMono.ttf", nullptr},
                                 {"DejaVuSansMono-BoldOblique.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono.ttf",
                                  nullptr}};
// One face for every weight: the Chinese, Japanese and Korean families.
const char* const kCjk[] = {"wqy-microhei.ttc", nullptr};
}

const char* const* ShellFonts::GetSystemFontStandIns(const char* fileBaseName, int32_t styleFlags)
{
    if (fileBaseName == nullptr)
        return nullptr;
    // The older editions' file names differ only by a prefix.
    std::string name = fileBaseName;
    for (const char* prefix : {"_UH_", "_H_"})
        if (name.rfind(prefix, 0) == 0)
            name = name.substr(std::string(prefix).size());
    if (StartsWithAny(name, {"Hiragino", "PingFang", "STHeiti", "HeitiFallback", "STFangsong", "STKaiti", "STSong",
                             "HKGPW3UI", "AppleSDGothicNeo", "AppleGothic"}))
        return kCjk;
    const int style = styleFlags & 3;
    if (StartsWithAny(name, {"Courier", "Menlo"}))
        return kMono[style];
    if (StartsWithAny(name, {"TimesNewRoman", "Georgia", "Baskerville", "Bodoni", "Cochin", "Didot", "HoeflerText",
                             "Palatino", "IowanOldStyle", "Charter", "Athelas", "SuperClarendon", "Marion",
                             "Copperplate", "AcademyEngraved", "Mishafi"}))
        return kSerif[style];
    return kSans[style];
}

void ShellFonts::GetVersionFlags(bool flags[6])
{
    static const char* const kVersions[6] = {"6.0", "7.0", "8.0", "8.1", "8.2", "9.0"};
    const std::string version = UIDevice::currentDevice().systemVersion();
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
    services.getSystemFontStandIns = &ShellFonts::GetSystemFontStandIns;
    GetIOSFontTableSource().getVersionFlags = &ShellFonts::GetVersionFlags;
}
