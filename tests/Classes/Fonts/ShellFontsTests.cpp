// The Linux shell's installed-font folders, fallback families and the Debian files standing for the
// system font table's families, as the font engine sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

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
    const std::vector<std::string>& names = GetFallbackFontNames();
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
// The first of the stand-in candidates that is installed, as the engine picks it.
std::string InstalledCandidate(const char* fileBaseName, int32_t styleFlags)
{
    for (const std::string& name : Listed(ShellFonts::GetSystemFontStandIns(fileBaseName, styleFlags)))
        for (const char* folder : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/truetype/wqy/"})
            if (access((folder + name).c_str(), R_OK) == 0)
                return folder + name;
    return "(none)";
}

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

TEST(ShellFonts, StandInsAreWenQuanYiForCjkAndDejaVuByFamilyAndStyle)
{
    const struct
    {
        const char* file;
        int32_t styleFlags;
        std::vector<std::string> names;
    } kCases[] = {
        {"PingFang", 0, {"wqy-microhei.ttc"}},
        {"_H_HelveticaNeue", 2, {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"}},
        {"STHeiti-Medium", 2, {"wqy-microhei.ttc"}},
        {"AppleSDGothicNeo-Bold", 2, {"wqy-microhei.ttc"}},
        {"Arial", 0, {"DejaVuSans.ttf"}},
        {"ArialItalic", 1, {"DejaVuSans-Oblique.ttf", "DejaVuSans.ttf"}},
        {"TimesNewRomanBoldItalic", 3, {"DejaVuSerif-BoldItalic.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif.ttf"}},
        {"_UH_Courier", 0, {"DejaVuSansMono.ttf", "DejaVuSans.ttf"}},
        {"Menlo", 2, {"DejaVuSansMono-Bold.ttf", "DejaVuSansMono.ttf"}},
        {"GeezaPro", 0, {"DejaVuSans.ttf"}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Listed(ShellFonts::GetSystemFontStandIns(c.file, c.styleFlags)), c.names) << c.file;
    EXPECT_EQ(ShellFonts::GetSystemFontStandIns(nullptr, 0), nullptr);
}

TEST(ShellFonts, TheSystemFamiliesOfTheDevicesEditionFindTheDebianFonts)
{
    for (const char* font :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"})
        ASSERT_EQ(access(font, R_OK), 0)
            << font << " is missing: scripts/setup.sh installs fonts-dejavu-core and fonts-wqy-microhei";
    const struct
    {
        const char* version;
        const char* family;
        int style;
        std::string path;  // "(none)": the edition has no such family
    } kCases[] = {
        {"12.0", "Helvetica Neue", 1, InstalledCandidate("HelveticaNeue", 2)},
        {"12.0", "PingFang SC", 0, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},
        {"12.0", "Hiragino Kaku Gothic ProN", 1, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},
        {"12.0", "Courier New", 0, InstalledCandidate("CourierNew", 0)},
        {"12.0", "Times New Roman", 3, InstalledCandidate("TimesNewRomanBoldItalic", 3)},
        {"12.0", "Heiti SC", 1, "(none)"},
        {"8.2", "Heiti SC", 1, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},
        {"8.2", "PingFang SC", 0, "(none)"},
        // An installed family keeps its own file.
        {"12.0", "DejaVu Sans Mono", 1, "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"},
    };
    ShellFonts::Install();
    for (const auto& c : kCases)
    {
        DeviceVersionScope version(c.version);
        InitializeDynamicFontEngine();
        BuildSystemFontMap();
        ASSERT_NE(GetSystemFontMap(), nullptr);
        auto found = GetSystemFontMap()->find(FontFaceKey(c.family, c.style));
        EXPECT_EQ(found != GetSystemFontMap()->end() ? found->second.first : "(none)", c.path)
            << c.family << " on " << c.version;
        FreeSystemFontMap();
        CleanupDynamicFontEngine();
    }
    GetFontShellServices() = FontShellServices();
    GetIOSFontTableSource() = IOSFontTableSource();
}
