// The Linux shell's installed-font folders and fallback families, as the font engine sees them.
#include <gtest/gtest.h>

#include <cstdlib>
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
