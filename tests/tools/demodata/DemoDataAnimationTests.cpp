// The builder's animation clips and Animation components: curves, events and the component's
// clip written into the data, bad lines refused with their line.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "DemoDataBuilderFixture.h"

namespace
{
// Builds data from short descriptions and looks for the results in the written bytes or in the
// builder's messages. The fixture's Build() takes the description and fills the output text;
// Written() then reads a file back from the Data folder, so it has to follow a successful build.
// The refusal test needs only the status and the message.
class DemoDataAnimationTest : public DemoDataBuilderFixture
{
protected:
    // A file that cannot be opened gives an empty string, so every search in it fails.
    std::string Written(const std::string& file)
    {
        std::ifstream in(m_Folder + "/Data/" + file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};
} // namespace

TEST_F(DemoDataAnimationTest, ClipsAndTheComponentThatPlaysThemAreWritten)
{
    std::string output;
    // A failed build stops the test here and shows the builder's output, as there would be no data
    // worth searching.
    ASSERT_EQ(Build("file sharedassets0.assets\n"
                    "AnimationClip name=Spin wrap=2 curves=\"m_LocalPosition.y=0:0,1:1,2:0;Body|script.glow=0:0,2:1;"
                    "material._Color.b=0:0.9,2:0.2\" "
                    "events=\"0.25:OnSpinEvent:rise\"\n"
                    "gameobject Spinner components=Animation animation=\"clip:Spin;culling:1\"\n",
                    output),
              0)
        << output;
    // The names are searched as plain bytes, wherever they lie in the file; the times and values
    // of the keys are not compared.
    const std::string data = Written("sharedassets0.assets");
    EXPECT_NE(data.find("OnSpinEvent"), std::string::npos);
    EXPECT_NE(data.find("rise"), std::string::npos);
    EXPECT_NE(data.find("glow"), std::string::npos);
    EXPECT_NE(data.find("Body"), std::string::npos);
    EXPECT_NE(data.find("_Color.b"), std::string::npos); // a material curve (class 21)
}

TEST_F(DemoDataAnimationTest, BadAnimationLinesAreRefusedWithTheirLine)
{
    const struct
    {
        const char* line;
        const char* message;
    } cases[] = {
        {"AnimationClip name=a wrap=3\n", "line 2: wrap must be 0, 1, 2, 4 or 8"},
        {"AnimationClip name=a curves=\"m_LocalPosition.y\"\n", "line 2: a curve needs <property>=<keys>"},
        {"AnimationClip name=a curves=\"m_LocalPosition.y=0:0,1\"\n", "line 2: a key needs <time>:<value>"},
        {"AnimationClip name=a events=\"soon:Go\"\n", "line 2: an event needs <time>:<function>"},
        {"AnimationClip name=a speed=2\n", "line 2: unknown AnimationClip field speed"},
        {"gameobject g components=Transform animation=\"clip:a\"\n", "line 2: animation= needs an Animation component"},
        {"gameobject g components=Animation animation=\"clip:missing\"\n", "line 2: no AnimationClip named missing"},
    };
    for (const auto& c : cases)
    {
        std::string output;
        EXPECT_NE(Build(std::string("file sharedassets0.assets\n") + c.line, output), 0) << c.line;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.line << output;
    }
}
