// The demo data builder's colliders and physic materials, run as a program on small
// descriptions and read back with the serialised-file tool.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "DemoDataBuilderFixture.h"

namespace DemoDataPhysicsTests
{
// Hands short text descriptions to the demo data builder through the inherited Build and judges
// the result from its exit status and its printed text. Accepted descriptions must give status 0,
// after which the serialised-file tool dumps what was written under m_Folder and the dump is
// searched for class entries. Refused descriptions sit in tables beside the message they must
// produce, and a loop builds them one after another. The class adds nothing to its base and exists
// to give these tests a suite name of their own.
class DemoDataPhysicsTest : public DemoDataBuilderFixture
{
};
} // namespace DemoDataPhysicsTests

using DemoDataPhysicsTests::DemoDataPhysicsTest;

TEST_F(DemoDataPhysicsTest, CollidersAndPhysicMaterialsAreWritten)
{
    // Build fills this string by reference. The assertion streams it, so a failed build shows the
    // builder's own message in the test log.
    std::string output;
    // Adjacent literals join into one description, where a "\n" ends a line. Crate names the
    // material Wood before the line that defines it, and that line belongs to another file, so
    // status 0 also shows that a material may be named ahead of its definition and across files.
    ASSERT_EQ(Build("file mainData\n"
                    "PhysicsManager\n"
                    "gameobject Crate components=BoxCollider physics=\"size:2,1,1;center:0,0.5,0;material:Wood\"\n"
                    "gameobject Ball components=SphereCollider physics=\"radius:0.75;trigger:1\"\n"
                    "gameobject Pillar components=CapsuleCollider physics=\"radius:0.4;height:3;direction:2\"\n"
                    "file sharedassets0.assets\n"
                    "PhysicMaterial name=Wood dynamicFriction=0.45 staticFriction=0.6 bounciness=0.1 "
                    "bounceCombine=3 frictionDirection2=0,0,1\n",
                    output),
              0)
        << output;
    std::string dump;
    // The quotes keep a folder path with spaces as one shell word, and 2>&1 puts the tool's errors
    // into dump so that they appear on failure. A failed dump stops the test, as searching its
    // text would tell nothing.
    ASSERT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder + "/Data/mainData' 2>&1", dump), 0)
        << dump;
    // Only the presence of the classes is checked here, not the sizes or radii given above. EXPECT
    // lets the loop go on, so one run reports all the classes that were not found.
    for (const char* expected : {"class 55 (PhysicsManager)", "class 65 (BoxCollider)", "class 135 (SphereCollider)",
                                 "class 136 (CapsuleCollider)"})
        EXPECT_NE(dump.find(expected), std::string::npos) << expected << "\n" << dump;
    // The material stands under the second file line of the description, so it is looked for in a
    // dump of that file, not in that of mainData.
    ASSERT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder + "/Data/sharedassets0.assets' 2>&1",
                  dump),
              0)
        << dump;
    EXPECT_NE(dump.find("class 134 (PhysicMaterial)"), std::string::npos) << dump;
}

TEST_F(DemoDataPhysicsTest, BadColliderAndMaterialLinesAreRefusedWithTheirLine)
{
    const struct
    {
        const char* description;
        // Matched as a fragment anywhere in the output, so an entry can give just the start of a
        // longer message. A new case needs only another entry in the table.
        const char* message;
    } cases[] = {
        {"file a\ngameobject G physics=\"size:1,1,1\"\n", "line 2: physics= needs a BoxCollider"},
        {"file a\ngameobject G components=SphereCollider physics=\"size:1,1,1\"\n",
         "line 2: collider size does not fit a SphereCollider"},
        {"file a\ngameobject G components=BoxCollider physics=\"radius:1\"\n",
         "line 2: collider radius does not fit a BoxCollider"},
        {"file a\ngameobject G components=BoxCollider physics=\"size:1,1\"\n", "line 2: collider size needs x,y,z"},
        {"file a\ngameobject G components=CapsuleCollider physics=\"direction:3\"\n",
         "line 2: collider direction is 0, 1 or 2"},
        {"file a\ngameobject G components=BoxCollider physics=\"trigger:yes\"\n", "line 2: collider trigger is 0 or 1"},
        {"file a\ngameobject G components=BoxCollider physics=\"spin:1\"\n", "line 2: unknown collider value spin"},
        {"file a\ngameobject G components=BoxCollider physics=\"material:Nowhere\"\n",
         "line 2: no PhysicMaterial named Nowhere"},
        {"file a\ngameobject G components=BoxCollider2D collider2d=\"trigger:2\"\n",
         "line 2: collider2d trigger is 0 or 1"},
        {"file a\ngameobject G components=CircleCollider2D collider2d=\"material:Nowhere\"\n",
         "line 2: no PhysicsMaterial2D named Nowhere"},
        {"file a\nPhysicMaterial name=M bounciness=high\n", "line 2: bounciness needs a number"},
        {"file a\nPhysicMaterial name=M frictionCombine=7\n", "line 2: frictionCombine is 0 (average)"},
        {"file a\nPhysicMaterial name=M frictionDirection2=1\n", "line 2: frictionDirection2 needs x,y,z"},
    };
    for (const auto& c : cases)
    {
        // Declared inside the loop so that text left by an earlier case cannot satisfy the search
        // for this one.
        std::string output;
        // Any status but 0 counts as a refusal, and the message check tells whether it was refused
        // for the right reason. Both are EXPECT, so one bad case does not hide those after it.
        EXPECT_NE(Build(c.description, output), 0) << c.description;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.description << "\n" << output;
    }
}

// A flag cloth with its generated grid pinned to a pole, a climber's controller and a skinned
// cloth over a skinned mesh are written; malformed cloth and controller values are refused.
TEST_F(DemoDataPhysicsTest, ClothsAndControllersAreWrittenAndBadValuesRefused)
{
    std::string output;
    // Pole comes before Flag and has a collider because pinnedTo accepts only an earlier game
    // object with one. Swapping the two lines would turn this into the refusal tested further down
    // with Nobody.
    ASSERT_EQ(Build("file mainData\n"
                    "PhysicsManager\n"
                    "gameobject Pole components=CapsuleCollider\n"
                    "gameobject Flag components=InteractiveCloth,ClothRenderer "
                    "cloth=\"grid:4,3;size:1,0.5;pinnedTo:Pole;thickness:0.05;external:1,0,0;random:0,0,2\"\n"
                    "gameobject Climber components=CharacterController controller=\"radius:0.4;height:1.8;stepOffset:0.3\"\n",
                    output),
              0)
        << output;
    std::string dump;
    ASSERT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder + "/Data/mainData' 2>&1", dump), 0)
        << dump;
    // No line of the description defines a mesh, so the Mesh entry must be the grid that the
    // builder generated for the cloth.
    for (const char* expected :
         {"class 160 (InteractiveCloth)", "class 161 (ClothRenderer)", "class 43 (Mesh)", "class 143 (CharacterController)"})
        EXPECT_NE(dump.find(expected), std::string::npos) << expected << "\n" << dump;

    // The grid cases probe both ends of the range: 1,4 has fewer than 2 columns, while 300,300
    // asks for 300 * 300 = 90000 vertices, above the 65535 allowed. Both get the same message,
    // which the first entry quotes only in part.
    const struct
    {
        const char* description;
        const char* message;
    } cases[] = {
        {"file a\ngameobject G cloth=\"grid:4,4\"\n", "line 2: cloth= needs an InteractiveCloth component"},
        {"file a\ngameobject G components=InteractiveCloth cloth=\"size:1,1\"\n", "line 2: cloth needs grid:columns,rows"},
        {"file a\ngameobject G components=InteractiveCloth cloth=\"grid:1,4\"\n",
         "line 2: cloth grid needs columns,rows of at least 2"},
        {"file a\ngameobject G components=InteractiveCloth cloth=\"grid:300,300\"\n",
         "line 2: cloth grid needs columns,rows of at least 2 (65535 vertices at most)"},
        {"file a\ngameobject G components=InteractiveCloth cloth=\"grid:4,4;size:0,1\"\n",
         "line 2: cloth size needs a width and a height above 0"},
        {"file a\ngameobject G components=InteractiveCloth cloth=\"grid:4,4;pinnedTo:Nobody\"\n",
         "line 2: cloth pinnedTo names no earlier game object with a collider: Nobody"},
        {"file a\ngameobject G components=InteractiveCloth cloth=\"grid:4,4;wind:1\"\n",
         "line 2: unknown or malformed cloth value wind"},
        {"file a\ngameobject G controller=\"radius:1\"\n", "line 2: controller= needs a CharacterController component"},
        {"file a\ngameobject G components=CharacterController controller=\"radius:-1\"\n",
         "line 2: malformed controller value radius"},
        {"file a\ngameobject G components=CharacterController controller=\"skin:1\"\n",
         "line 2: unknown controller value skin"},
        {"file a\ngameobject G skinnedcloth=\"hem:1,1\"\n", "line 2: skinnedcloth= needs a SkinnedCloth component"},
        {"file a\ngameobject G components=SkinnedMeshRenderer,SkinnedCloth skinnedcloth=\"hem:0,1\"\n",
         "line 2: unknown or malformed skinnedcloth value hem"},
    };
    for (const auto& c : cases)
    {
        // A fresh string for each case, kept apart from the output of the successful build above.
        // That build's dump was already read, so the builds in this loop cannot disturb what was
        // checked.
        std::string bad;
        EXPECT_NE(Build(c.description, bad), 0) << c.description;
        EXPECT_NE(bad.find(c.message), std::string::npos) << c.description << "\n" << bad;
    }
}
