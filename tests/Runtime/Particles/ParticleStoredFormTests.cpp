// The stored form of a particle system: files written by movra-serialized read back with every
// consistency check applied, write back unchanged, and describe themselves in the module order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FileUtilities.h"
#include "tests/Runtime/Particles/ParticleTestSupport.h"

using ParticleTests::ParticleSceneTest;

namespace ParticleStoredFormTests
{
// The bytes of the first object of a file that movra-serialized writes from a description.
std::vector<uint8_t> StoredObject(const std::string& description, std::string& problem)
{
    // One file per process: tests that store the same description run side by side under CTest.
    const std::string output =
        ::testing::TempDir() + "particle-" + std::to_string(getpid()) + "-" + description + ".assets";
    // The 2>&1 joins the tool's error output to its standard output, so its messages appear in the
    // test's own output next to the failed check.
    const std::string command = std::string(MOVRA_SERIALIZED_TOOL) + " write " + MOVRA_SOURCE_DIR +
                                "/tests/Runtime/Particles/fixtures/" + description + " " + output + " 2>&1";
    // std::system gives back a wait status rather than a plain exit code. Only zero means a normal
    // exit with code 0, so the test against zero also catches a tool killed by a signal or a shell
    // that could not start it.
    const int status = std::system(command.c_str());
    if (status != 0)
    {
        problem = "movra-serialized could not write " + description;
        return {};
    }
    // The serialized file is parsed only to learn where the first object lies. Its bytes are then
    // read with plain stdio, so the tests compare what is on disk and not something the reader has
    // already interpreted.
    SerializedFile file;
    if (!file.InitFromFile(output, nullptr, 7168, 2, 0, 0) || file.GetObjects().empty())
    {
        problem = "the written file does not read back";
        return {};
    }
    const SerializedObjectEntry& entry = file.GetObjects()[0];
    std::vector<uint8_t> bytes(entry.byteSize);
    FILE* f = std::fopen(output.c_str(), "rb");
    // The conditions run in order: the seek needs an open file and the read needs a finished seek.
    // On a short read the vector still has its full length, so a caller has to look at problem
    // before using the bytes.
    if (f == nullptr || std::fseek(f, static_cast<long>(entry.byteStart), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        problem = "the object's bytes could not be read";
    if (f != nullptr)
        std::fclose(f);
    std::remove(output.c_str());
    return bytes;
}

// Reads the system from exactly these bytes and returns false when the reader was asked for more
// than there are. Bytes left over at the end do not change the result; the round trip comparison
// covers that side.
bool ReadInto(ParticleSystem& system, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    system.VirtualRead(transfer);
    // The range check is taken while the reader is still active, before End finishes it.
    const bool ok = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return ok;
}

// The counterpart of ReadInto. Both transfers are built with the same flags of 0, so the output
// can be compared byte for byte with what was read.
std::vector<uint8_t> WriteOut(ParticleSystem& system)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    system.VirtualWrite(transfer);
    // The bytes are copied out only after Finish, because a cached writer may still hold the last
    // part of the data until then.
    transfer.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
} // namespace ParticleStoredFormTests

using namespace ParticleStoredFormTests;

class ParticleStoredFormTest : public ParticleSceneTest
{
protected:
    // Creates a system directly from its class id. Each call gives a separate one, so a test can
    // read into a second system without traces of the first.
    ParticleSystem* Loose()
    {
        return dynamic_cast<ParticleSystem*>(MakeAt(ParticleSystem::kClassId, 0));
    }
};

TEST_F(ParticleStoredFormTest, ALegalSystemRoundTripsByteForByte)
{
    std::string problem;
    const std::vector<uint8_t> stored = StoredObject("system_legal.txt", problem);
    ASSERT_EQ(problem, "");
    ParticleSystem* system = Loose();
    ASSERT_TRUE(ReadInto(*system, stored));
    EXPECT_EQ(system->GetSettings().lengthInSec, 2.0f);
    EXPECT_EQ(system->GetSettings().randomSeed, 7u);
    EXPECT_EQ(system->GetInitialModule().startSpeed.scalar, 3.0f);
    EXPECT_EQ(system->GetInitialModule().gravityModifier, 0.5f);
    EXPECT_EQ(system->GetInitialModule().maxNumParticles, 300);
    EXPECT_EQ(system->GetInitialModule().startColor.minMaxState, 2);
    EXPECT_EQ(system->GetInitialModule().startColor.minColor, ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(system->GetEmissionModule().data.rate.scalar, 30.0f);
    EXPECT_EQ(system->GetEmissionModule().data.burstParticleCount[0], 10);
    EXPECT_EQ(system->GetEmissionModule().data.burstCount, 1);
    // No frame runs between the read and these checks, so the derived flags have to be in place as
    // soon as reading ends.
    EXPECT_TRUE(system->GetInitialModule().startLifetime.isOptimized);
    EXPECT_TRUE(system->GetState().supportsClosedForm);
    EXPECT_TRUE(system->GetState().closedFormBlocked) << "blocked until loaded into a scene";
    // Comparing the whole object also covers the fields not checked above, as well as field order
    // and padding.
    EXPECT_EQ(WriteOut(*system), stored);
}

TEST_F(ParticleStoredFormTest, ReadingAppliesEveryConsistencyCheck)
{
    std::string problem;
    const std::vector<uint8_t> stored = StoredObject("system_clamped.txt", problem);
    ASSERT_EQ(problem, "");
    ParticleSystem* system = Loose();
    ASSERT_TRUE(ReadInto(*system, stored));
    EXPECT_FLOAT_EQ(system->GetSettings().lengthInSec, 0.1f) << "a cycle of 0.01 s runs as 0.1 s";
    EXPECT_EQ(system->GetSettings().startDelay, 0.0f);
    EXPECT_EQ(system->GetSettings().speed, 0.0f) << "speed -2 never advances";
    EXPECT_FLOAT_EQ(system->GetInitialModule().startLifetime.scalar, 0.05f);
    EXPECT_EQ(system->GetInitialModule().startSize.scalar, 0.0f);
    EXPECT_EQ(system->GetInitialModule().maxNumParticles, 0) << "a limit of -5 holds no particle";
    EXPECT_FALSE(system->GetInitialModule().enabled) << "read back as stored; applied all the same";
    EXPECT_EQ(system->GetEmissionModule().data.rate.scalar, 0.0f);
    EXPECT_FLOAT_EQ(system->GetShapeModule().radius, 0.01f);
    EXPECT_EQ(system->GetClampVelocityModule().dampen, 1.0f);
    EXPECT_EQ(system->GetUVModule().cycles, 1.0f);

    // Written back and read again, the repaired system is stable.
    const std::vector<uint8_t> repaired = WriteOut(*system);
    // The comparison is with the first rewrite and not with the stored bytes, which cannot come
    // back: the cycle length, for example, was stored as 0.01 and is now written as 0.1.
    ParticleSystem* again = Loose();
    ASSERT_TRUE(ReadInto(*again, repaired));
    EXPECT_EQ(WriteOut(*again), repaired);

    // A limit above the engine's ceiling reads as the ceiling.
    system->GetInitialModule().maxNumParticles = 5000000;
    // The limit is set directly on the module, then goes through a write and a read into another
    // system, where the ceiling has to show.
    ParticleSystem* capped = Loose();
    ASSERT_TRUE(ReadInto(*capped, WriteOut(*system)));
    EXPECT_EQ(capped->GetInitialModule().maxNumParticles, InitialModule::kParticleLimit);
}

TEST_F(ParticleStoredFormTest, ATruncatedSystemIsRefusedWithoutHarm)
{
    std::string problem;
    std::vector<uint8_t> stored = StoredObject("system_legal.txt", problem);
    ASSERT_EQ(problem, "");
    // The cuts leave nothing at all, a length that is not a multiple of four, half of the object,
    // and everything but the last byte.
    for (size_t keep : {size_t(0), size_t(13), stored.size() / 2, stored.size() - 1})
    {
        // The shortened data gets a vector of its own. Passing a smaller length over the full
        // buffer would let a read past the end find the real bytes and go unnoticed.
        std::vector<uint8_t> cut(stored.begin(), stored.begin() + static_cast<long>(keep));
        ParticleSystem* system = Loose();
        EXPECT_FALSE(ReadInto(*system, cut)) << keep;
        // A refused read must still leave values the simulation can work with: the lower limits
        // that a complete read enforces hold here too.
        EXPECT_GE(system->GetSettings().lengthInSec, 0.1f);
        EXPECT_GE(system->GetInitialModule().maxNumParticles, 0);
    }
}

TEST_F(ParticleStoredFormTest, TheTypeTreeListsTheSettingsAndSixteenModules)
{
    ParticleSystem* system = Loose();
    TypeTreeNode root;
    TypeTreeBuildTransfer transfer(0, root, system, sizeof(ParticleSystem));
    system->VirtualBuildTypeTree(transfer);
    EXPECT_EQ(root.m_Type, "ParticleSystem");
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    // The order is that of the stored data, so moving an entry changes the format. The game object
    // comes first, then eight settings, then sixteen modules: 25 children in all.
    const std::vector<std::string> expected = {
        "m_GameObject", "lengthInSec", "startDelay", "speed", "randomSeed", "looping", "prewarm", "playOnAwake",
        "moveWithTransform", "InitialModule", "ShapeModule", "EmissionModule", "SizeModule", "RotationModule",
        "ColorModule", "UVModule", "VelocityModule", "ForceModule", "ExternalForcesModule", "ClampVelocityModule",
        "SizeBySpeedModule", "RotationBySpeedModule", "ColorBySpeedModule", "CollisionModule", "SubModule"};
    EXPECT_EQ(names, expected);
    // Counted from zero, the game object is 0, the settings are 1 to 8, InitialModule is 9 and
    // ShapeModule is 10, which puts EmissionModule at 11.
    const TypeTreeNode& emission = *std::next(root.m_Children.begin(), 11);
    std::vector<std::string> fields;
    for (const TypeTreeNode& child : emission.m_Children)
        fields.push_back(child.m_Name);
    // The burst counts are stored as a block of four followed by the four times, not as pairs, and
    // the number of bursts in use comes last.
    EXPECT_EQ(fields, (std::vector<std::string>{"enabled", "m_Type", "rate", "cnt0", "cnt1", "cnt2", "cnt3", "time0",
                                                "time1", "time2", "time3", "m_BurstCount"}));
    EXPECT_EQ(std::next(root.m_Children.begin(), 10)->m_Version, 2) << "the shape module declares version 2";
}
