// The builder's particlemotion= field: a description using every field builds, bad values are
// refused with their line and nothing is written.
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
// Drives the builder's particlemotion= field with one long valid description and a table of bad
// ones. Success is judged by status 0 and by the output file being there, refusal by status 1, a
// message that names the line and the output file being absent. The table shares one folder across
// its cases, so that last check relies on none of them having written the file.
class ParticleMotionBuilderTest : public DemoDataBuilderFixture
{
};
} // namespace

TEST_F(ParticleMotionBuilderTest, EveryFieldOfASystemBuilds)
{
    std::string output;
    // Motion values come in two forms here, a single number such as velocity.z:0.5 and a pair such
    // as velocity.y:-1/1. The box takes three numbers, 1/2/3.
    EXPECT_EQ(Build("file a\ngameobject G components=ParticleSystem particlemotion=\"shape.type:5;shape.radius:2;"
                          "shape.angle:30;shape.length:3;shape.box:1/2/3;shape.placementMode:1;shape.randomDirection:1;"
                          "velocity.x:0;velocity.y:-1/1;velocity.z:0.5;velocity.inWorldSpace:1;force.x:1;force.y:0;"
                          "force.z:-2/2;force.inWorldSpace:0;force.randomizePerFrame:1;clampVelocity.magnitude:2;"
                          "clampVelocity.dampen:0.5;externalForces.multiplier:0.5;rotation.curve:-3/3\"\n",
                          output),
              0)
        << output;
    EXPECT_TRUE(std::filesystem::exists(m_Folder + "/Data/a")) << output;
}

TEST_F(ParticleMotionBuilderTest, BadMotionIsRefusedWithItsLine)
{
    // velocity.x:1/2/3 has one number too many and shape.box:1/2 one too few, and the message
    // repeats the field and the value as written. The mesh case is well formed and fails only
    // because no Mesh has that name.
    const struct
    {
        const char* description;
        const char* message;
    } cases[] = {
        {"file a\ngameobject G particlemotion=\"shape.type:1\"\n",
         "line 2: particlemotion= needs a ParticleSystem component"},
        {"file a\ngameobject G components=ParticleSystem particlemotion=\"spin:1\"\n",
         "line 2: unknown particle motion field spin"},
        {"file a\ngameobject G components=ParticleSystem particlemotion=\"velocity.x:1/2/3\"\n",
         "line 2: bad particle motion value velocity.x: 1/2/3"},
        {"file a\ngameobject G components=ParticleSystem particlemotion=\"shape.box:1/2\"\n",
         "line 2: bad particle motion value shape.box: 1/2"},
        {"file a\ngameobject G components=ParticleSystem particlemotion=\"shape.radius:wide\"\n",
         "line 2: bad particle motion value shape.radius: wide"},
        {"file a\ngameobject G components=ParticleSystem particlemotion=\"shape.mesh:Nothing\"\n",
         "line 2: shape.mesh names no Mesh: Nothing"},
    };
    for (const auto& c : cases)
    {
        std::string output;
        // Status 1 exactly, so an abnormal end is not taken for a refusal.
        EXPECT_EQ(Build(c.description, output), 1) << c.description << output;
        EXPECT_NE(output.find(std::string("movra-demodata: ") + c.message), std::string::npos)
            << c.description << output;
        // The "file a" line is valid and read before the bad one, so this shows that the builder
        // writes nothing until the whole description has been accepted.
        EXPECT_FALSE(std::filesystem::exists(m_Folder + "/Data/a")) << c.description;
    }
}
