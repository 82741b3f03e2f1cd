// A bundle built from a prefab file whose script record carries another layout hash than the
// player's class: the player refuses it with the engine's messages and never copies the prefab.
// The rest of the demo runs on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/TestTempDir.h"

namespace stale_bundle
{
namespace fs = std::filesystem;

std::vector<char> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The layout hash of the named script asset: after its name (length, text, padding to four)
// and its execution order. Null when the name is not in the file.
char* StoredHash(std::vector<char>& file, const std::string& scriptName)
{
    std::string pattern(4, '\0');
    const uint32_t length = static_cast<uint32_t>(scriptName.size());
    for (int i = 0; i < 4; ++i)
        pattern[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    pattern += scriptName;
    const std::string text(file.begin(), file.end());
    const size_t at = text.find(pattern);
    if (at == std::string::npos)
        return nullptr;
    const size_t afterName = (at + pattern.size() + 3) & ~static_cast<size_t>(3);
    return afterName + 8 <= file.size() ? file.data() + afterName + 4 : nullptr;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }
} // namespace stale_bundle

TEST(StaleScriptBundle, TheSparkBundleOfAnotherLayoutIsRefused)
{
    using namespace stale_bundle;
    TestTempDir folder("stale-script-bundle");
    const fs::path dir = folder.Path();
    fs::copy(MOVRA_DEMO_DATA_FOLDER, dir / "Data", fs::copy_options::recursive);
    fs::copy(MOVRA_DEMO_BUNDLE_DIR, dir / "bundles", fs::copy_options::recursive);

    std::vector<char> prefab = ReadAll(fs::path(MOVRA_DEMO_PREFAB_DIR) / "Data" / "DemoSpark.prefab");
    char* hash = StoredHash(prefab, "DemoSparkScript");
    ASSERT_NE(hash, nullptr) << "no DemoSparkScript record in the spark's prefab file";
    const bool stored = hash[0] != 0 || hash[1] != 0 || hash[2] != 0 || hash[3] != 0;
    ASSERT_TRUE(stored) << "the builder stores the script's layout hash";
    hash[0] = static_cast<char>(hash[0] ^ 0x5A); // another layout of the class
    const fs::path stale = dir / "DemoSpark.prefab";
    std::ofstream(stale, std::ios::binary).write(prefab.data(), static_cast<std::streamsize>(prefab.size()));

    const fs::path bundle = dir / "bundles" / "demo_spark";
    fs::remove(bundle);
    ASSERT_EQ(Shell("'" MOVRA_BUNDLEFILE_PATH "' '" + bundle.string() + "' --cab CAB-demo-spark --prefab '" +
                  stale.string() + "' --asset spark > /dev/null 2>&1"),
              0);
    const fs::path package = dir / "Data" / "Raw" / "packages" / "models.pck";
    fs::remove(package);
    ASSERT_EQ(Shell("'" AFPACK_PATH "' --key 7 create '" + package.string() + "' '" + (dir / "bundles").string() +
                  "' > /dev/null 2>&1"),
              0);

    const fs::path out = dir / "player.log";
    const int status = Shell("HOME='" + dir.string() + "' XDG_CACHE_HOME='" + (dir / "cache").string() + "' '" +
                           MOVRA_PLAYER_PATH + "' --data '" + (dir / "Data").string() +
                           "' --headless --size 320x180 --frames 300 > '" + out.string() + "' 2>&1");
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    const std::string log = text.str();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_NE(log.find("AssetBundle loading failed because the Demo.DemoPrefab script serialization hash does not match"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("references scripts that are not compatible with the currently loaded ones"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("DemoPrefab Start: spark"), std::string::npos) << "the refused prefab was copied";
    // The built-in probe (not from a bundle) still starts.
    EXPECT_NE(log.find("DemoPrefab Start: built-in probe"), std::string::npos) << log;
}
