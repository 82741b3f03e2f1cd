// The builder's particlelooks= field: a good description builds, bad values are refused with
// their line and nothing is written.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "DemoDataBuilderFixture.h"

namespace
{
// Runs the builder on a particle system whose particlelooks= field is either fully valid or wrong
// in one place. The valid description must give status 0 and leave the file named by its "file a"
// line in the Data folder. The bad ones go through a table, where the status must be 1 and the
// message must follow the program's name. The class adds nothing to the base that supplies Build
// and m_Folder.
class ParticleLooksBuilderTest : public DemoDataBuilderFixture
{
};
} // namespace

TEST_F(ParticleLooksBuilderTest, AllTheLooksOfASystemBuild)
{
    std::string output;
    // Includes values at the edge of what is accepted: a row of -1 and a speed range of 1/1, whose
    // two ends are equal.
    EXPECT_EQ(Build("file a\ngameobject G components=ParticleSystem particlelooks=\"color.gradient:1,1,1,1/0,0,1,0;"
                         "size.curve:1/0;uv.tiles:4/4;uv.frames:0/1;uv.cycles:2;uv.row:-1;colorBySpeed.gradient:1,0,0,1/"
                         "0,1,0,1;colorBySpeed.range:0/5;sizeBySpeed.curve:0.5/1;sizeBySpeed.range:1/1;sortMode:1;"
                         "normalDirection:0.5;sortingFudge:2\"\n",
                         output),
              0)
        << output;
    EXPECT_TRUE(std::filesystem::exists(m_Folder + "/Data/a")) << output;
}

TEST_F(ParticleLooksBuilderTest, BadLooksAreRefusedWithTheirLine)
{
    const struct
    {
        const char* description;
        const char* message;
    } cases[] = {
        {"file a\ngameobject G particlelooks=\"sortMode:1\"\n",
         "line 2: particlelooks= needs a ParticleSystem with its renderer"},
        {"file a\ngameobject G components=ParticleSystem particlelooks=\"glow:1\"\n", "line 2: unknown particle look glow"},
        {"file a\ngameobject G components=ParticleSystem particlelooks=\"size.curve:1\"\n",
         "line 2: bad particle look value size.curve:1"},
        {"file a\ngameobject G components=ParticleSystem particlelooks=\"color.gradient:1,1,1/0,0,0,0\"\n",
         "line 2: bad particle look value color.gradient:1,1,1/0,0,0,0"},
        {"file a\ngameobject G components=ParticleSystem particlelooks=\"uv.tiles:x/4\"\n",
         "line 2: bad particle look value uv.tiles:x/4"},
        {"file a\ngameobject G components=ParticleSystem particlelooks=\"meshes:a/b/c/d/e\"\n",
         "line 2: particlelooks meshes takes 1 to 4 mesh names"},
        {"file a\ngameobject G components=ParticleSystem particlelooks=\"meshes:Nothing\"\n",
         "line 0: G: unknown particle mesh Nothing"},
    };
    for (const auto& c : cases)
    {
        std::string output;
        // Both checks are EXPECT, so the remaining cases still run after one fails.
        EXPECT_EQ(Build(c.description, output), 1) << c.description << output;
        EXPECT_NE(output.find(std::string("movra-demodata: ") + c.message), std::string::npos)
            << c.description << output;
    }
}
