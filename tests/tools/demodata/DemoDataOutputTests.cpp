// The demo data folder the builder writes, byte for byte: every file it writes against the
// hashes in demo-data.manifest beside this file. A change to the demo's description, to a
// record tool or to a class's layout changes them on purpose; MOVRA_UPDATE_GOLDEN=1 rewrites
// the manifest from a fresh run (look at what changed before keeping it).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "../../TestTempDir.h"

namespace
{
namespace fs = std::filesystem;

const char* const kManifest = MOVRA_SOURCE_DIR "/tests/tools/demodata/demo-data.manifest";

std::string Fnv1a64(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    char text[17];
    snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// One line per file: "<hash> <size> <name>", in name order; with `only`, of the files it
// names alone.
std::string ManifestOf(const fs::path& folder, const std::map<std::string, std::string>* only = nullptr)
{
    std::map<std::string, std::string> lines;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || (only != nullptr && only->count(name) == 0))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        lines[name] = Fnv1a64(bytes) + " " + std::to_string(bytes.size()) + " " + name + "\n";
    }
    std::string text;
    for (const auto& line : lines)
        text += line.second;
    return text;
}

std::map<std::string, std::string> FilesOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = entry.path().string();
    return files;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// docs/tools.md's copy of the demo's data: run from the checkout with relative paths, the output
// in a folder of its own (so it holds the builder's files alone: the build's folder also gets
// files of other steps and runs). It takes the records the build made.
class DemoDataCopy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Home.Path().empty());
        m_Output = m_Home.Path() / "demo-copy" / "Data";
        const fs::path terminal = m_Home.Path() / "terminal.txt";
        const std::string command = std::string("cd '") + MOVRA_SOURCE_DIR + "' && ASAN_OPTIONS=detect_leaks=0 '" +
                                    MOVRA_DEMODATA_PATH + "' data/demo/demo.txt '" + m_Output.string() + "' >'" +
                                    terminal.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        m_Printed = ReadText(terminal.string());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << m_Printed;
    }

    TestTempDir m_Home{"movra-demodata-copy"};
    fs::path m_Output;
    std::string m_Printed;
};
}

TEST_F(DemoDataCopy, TheBuildersFilesMatchTheManifest)
{
    const std::string built = ManifestOf(m_Output);
    ASSERT_FALSE(built.empty()) << "no files in " << m_Output;
    if (std::getenv("MOVRA_UPDATE_GOLDEN") != nullptr)
        std::ofstream(kManifest, std::ios::binary | std::ios::trunc) << built;
    const std::string stored = ReadText(kManifest);
    ASSERT_FALSE(stored.empty()) << "no manifest " << kManifest << " (MOVRA_UPDATE_GOLDEN=1 writes it)";
    EXPECT_EQ(built, stored) << "the demo data differs from the manifest; if the change is meant, "
                                "MOVRA_UPDATE_GOLDEN=1 rewrites it";
}

// The build's own run writes the same bytes (the folder depends on the description and the
// records only), and the messages of scripts waking without their engine parts stay out of the
// terminal, in the log beside the output.
TEST_F(DemoDataCopy, TheBuildsRunWritesTheSameBytesAndTheTerminalStaysQuiet)
{
    const std::map<std::string, std::string> files = FilesOf(m_Output);
    EXPECT_EQ(ManifestOf(MOVRA_DEMO_DATA_FOLDER, &files), ManifestOf(m_Output));
    EXPECT_EQ(m_Printed.find("Exception"), std::string::npos) << m_Printed;
    EXPECT_TRUE(fs::is_regular_file(m_Home.Path() / "demo-copy" / "movra-demodata.log"));
}
