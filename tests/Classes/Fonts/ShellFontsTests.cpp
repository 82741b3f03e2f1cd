// The Linux shell's installed-font folders and fallback families, as the font engine sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "Classes/Fonts/ShellFonts.h"
#include "Runtime/Fonts/DynamicFontEngine.h"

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
    // Read once, on the first call.
    setenv("XDG_DATA_HOME", "/tmp/movra-shell-fonts-data", 1);
    EXPECT_EQ(Listed(ShellFonts::GetSystemFontFolders()),
              (std::vector<std::string>{"/usr/share/fonts", "/tmp/movra-shell-fonts-data/fonts"}));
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
    const std::vector<std::string>& names = GetFallbackFontNames();
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[6], "MS Gothic");
    EXPECT_EQ(names[7], "DejaVu Sans");
    EXPECT_EQ(names[9], "WenQuanYi Micro Hei");
    EXPECT_EQ(names[10], "LastResort");
    DynamicFontEngine::Cleanup();
    GetFontShellServices() = FontShellServices();
}
