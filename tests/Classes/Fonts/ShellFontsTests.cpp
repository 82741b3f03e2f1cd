// The Linux shell's installed-font folders and fallback families, as the font engine sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Classes/Fonts/ShellFonts.h"
#include "Runtime/Fonts/DynamicFontEngine.h"
#include "Runtime/Fonts/IOSFontFaceTable.h"
#include "platform/uikit/UIDevice.h"

namespace
{
std::vector<std::string> Listed(const char* const* list)
{
    std::vector<std::string> out;
    for (; list != nullptr && *list != nullptr; ++list)
        out.push_back(*list);
    return out;
}
}

TEST(ShellFonts, FoldersAreTheSystemAndTheUsersFontFolders)
{
    // The system folder, then the user's folder as the first call found it (whichever test
    // made that call), kept afterwards whatever the environment says.
    const std::vector<std::string> first = Listed(ShellFonts::GetSystemFontFolders());
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0], "/usr/share/fonts");
    ASSERT_LE(first.size(), 2u);
    if (first.size() == 2)
    {
        EXPECT_EQ(first[1].front(), '/') << first[1];
        EXPECT_EQ(first[1].substr(first[1].size() - 6), "/fonts") << first[1];
    }
    const char* saved = getenv("XDG_DATA_HOME");
    const std::string kept = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/tmp/movra-shell-fonts-data", 1);
    EXPECT_EQ(Listed(ShellFonts::GetSystemFontFolders()), first);
    if (saved)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Listed(ShellFonts::GetPlatformFallbackFontNames()),
              (std::vector<std::string>{"DejaVu Sans", "DejaVu Serif", "WenQuanYi Micro Hei"}));
}

TEST(ShellFonts, TheUsersFolderFollowsAnAbsoluteOrRelativeDataHome)
{
    const char* saved = getenv("XDG_DATA_HOME");
    const std::string kept = saved ? saved : "";
    char current[4096];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    setenv("XDG_DATA_HOME", "/tmp/movra-absolute-data", 1);
    EXPECT_EQ(ShellFonts::GetUserFontFolder(), "/tmp/movra-absolute-data/fonts");
    // Relative: under the working folder, never the home folder in its place.
    setenv("XDG_DATA_HOME", "relative-data", 1);
    EXPECT_EQ(ShellFonts::GetUserFontFolder(), std::string(current) + "/relative-data/fonts");
    const char* home = getenv("HOME");
    const std::string keptHome = home ? home : "";
    setenv("XDG_DATA_HOME", "", 1);
    setenv("HOME", "/tmp/movra-fonts-home", 1);
    EXPECT_EQ(ShellFonts::GetUserFontFolder(), "/tmp/movra-fonts-home/.local/share/fonts");
    if (home)
        setenv("HOME", keptHome.c_str(), 1);
    else
        unsetenv("HOME");
    if (saved)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(ShellFonts, InstalledTheyFollowTheEnginesOwnFallbackNames)
{
    ShellFonts::Install();
    DynamicFontEngine::Initialize();
    const FontEngineNameList& names = GetFallbackFontNames();
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[6], "MS Gothic");
    EXPECT_EQ(names[7], "DejaVu Sans");
    EXPECT_EQ(names[9], "WenQuanYi Micro Hei");
    EXPECT_EQ(names[10], "LastResort");
    DynamicFontEngine::Cleanup();
    GetFontShellServices() = FontShellServices();
}

namespace
{
struct DeviceVersionScope
{
    explicit DeviceVersionScope(const char* version) : saved(UIDevice::currentDevice().record())
    {
        DeviceRecord record = saved;
        record.systemVersion = version;
        UIDevice::currentDevice().SetRecord(record);
    }
    ~DeviceVersionScope() { UIDevice::currentDevice().SetRecord(saved); }
    DeviceRecord saved;
};
}

// A system family that no installed file carries has no face of its own: the name falls through
// to the fallback families, where the Debian fonts serve by the character asked for.
TEST(ShellFonts, SystemFamiliesNoInstalledFileCarriesFallThroughToTheDebianFamilies)
{
    for (const char* font :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"})
        ASSERT_EQ(access(font, R_OK), 0)
            << font << " is missing: scripts/setup.sh installs fonts-dejavu-core and fonts-wqy-microhei";
    const struct
    {
        const char* family;
        int style;
        uint32_t code;
        const char* mapped;  // the map's file for (family, style); "(none)" when absent
        const char* served;  // the family of the face a font of that name renders from
    } kCases[] = {
        {"Helvetica Neue", 1, 'A', "(none)", "DejaVu Sans"},
        {"PingFang SC", 0, 0x4E2D, "(none)", "WenQuanYi Micro Hei"},
        {"Hiragino Kaku Gothic ProN", 1, 0x4E2D, "(none)", "WenQuanYi Micro Hei"},
        {"Times New Roman", 3, 'A', "(none)", "DejaVu Sans"},
        // An installed family keeps its own file.
        {"DejaVu Sans Mono", 1, 'A', "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", "DejaVu Sans Mono"},
    };
    ShellFonts::Install();
    DeviceVersionScope version("12.0");
    InitializeDynamicFontEngine();
    BuildSystemFontMap();
    ASSERT_NE(GetSystemFontMap(), nullptr);
    for (const auto& c : kCases)
    {
        auto found = GetSystemFontMap()->find(FontFaceKey(c.family, c.style));
        EXPECT_EQ(found != GetSystemFontMap()->end() ? found->second.first : "(none)", c.mapped) << c.family;
        FontFaceCache cache;
        const std::vector<std::string> names = {c.family};
        FT_Face face = FindFaceForNames(cache, names, {}, c.style, c.code);
        EXPECT_EQ(face != nullptr && face->family_name != nullptr ? std::string(face->family_name) : "(none)",
                  c.served)
            << c.family;
        for (auto& entry : cache)
            if (entry.second)
                FT_Done_Face(entry.second);
    }
    FreeSystemFontMap();
    CleanupDynamicFontEngine();
    GetFontShellServices() = FontShellServices();
    GetIOSFontTableSource() = IOSFontTableSource();
}
