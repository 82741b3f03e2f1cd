// The demo's interface texts in the real player: two runs with one home, the first
// starting in the default language and storing the other, the second starting in it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"

namespace
{
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the player on the demo data for some frames at 30 captured frames per second, on a
// small screen: only the log is read.
std::string RunDemo(const std::filesystem::path& home, const std::string& name, const char* frames)
{
    const std::string log = (home / (name + ".log")).string();
    const std::string output = (home / (name + ".out")).string();
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
                                          {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                           "--size", "320x180", "--capture-framerate", "30", "--frames", frames,
                                           "--log", log},
                                          home, output, error);
    EXPECT_NE(status, -1) << error;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(output);
    return ReadText(log);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
} // namespace

TEST(DemoUIPlayer, TextsComeFromTheTableAndTheLanguageSurvivesARestart)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    TestTempDir home("movra-demo-ui");
    ASSERT_FALSE(home.Path().empty());

    const std::string first = RunDemo(home.Path(), "first", "60");
    EXPECT_TRUE(Has(first, "DemoUI: starting in English (known: English, Deutsch)")) << first;
    EXPECT_TRUE(Has(first, "DemoUI: [English] Movra Demo / Welcome, traveller / Goodbye, \"friend\"")) << first;
    EXPECT_TRUE(Has(first, "DemoUI: [Deutsch] Movra-Demo / Willkommen, Reisender / Auf Wiedersehen")) << first;
    EXPECT_TRUE(Has(first, "DemoUI: saved true, loaded 16 bytes (language=Deutsch)")) << first;
    // The rich-text notice at width 400 through the UI kit's device that the start-up installs,
    // its faces measured with the built-in font.
    EXPECT_TRUE(Has(first, "rich text: 5 lines, 200 x 92, link shop at 0, 76")) << first;
    // One captured frame of real time while the game's time stands still.
    EXPECT_TRUE(Has(first, "DemoUI: real-time step 0.0333 s at time scale 0 (game step 0.0000 s)")) << first;
    EXPECT_TRUE(Has(first, "demo: Localization.Get(\"Greeting\") = Willkommen, Reisender [Deutsch]")) << first;

    // The stored language is read as the demo starts: two frames show it. A later run still
    // shows both languages but keeps the stored one, so it does not flip from run to run.
    const std::string second = RunDemo(home.Path(), "second", "2");
    EXPECT_TRUE(Has(second, "DemoUI: starting in Deutsch (known: English, Deutsch)")) << second;
    EXPECT_TRUE(Has(second, "DemoUI: [English] Movra Demo / Welcome, traveller / Goodbye, \"friend\"")) << second;
    EXPECT_TRUE(Has(second, "DemoUI: saved true, loaded 16 bytes (language=Deutsch)")) << second;
    const std::string third = RunDemo(home.Path(), "third", "2");
    EXPECT_TRUE(Has(third, "DemoUI: starting in Deutsch (known: English, Deutsch)")) << third;

    bool found = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
        if (entry.path().filename() == "demo-ui.txt")
        {
            found = true;
            EXPECT_EQ(ReadText(entry.path()), "language=Deutsch");
        }
    EXPECT_TRUE(found) << "no demo-ui.txt under " << home.Path();
}
