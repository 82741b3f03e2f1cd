// The builder's occlusion data: a SceneSettings line bakes its occluders' world boxes into the
// level's data set, and refuses occluders whose bounds would not be solid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DemoDataBuilderFixture.h"

namespace DemoDataOcclusionTests
{
// Builds small level descriptions and checks the occlusion data that a SceneSettings line
// produces. The first test runs the builder, confirms through the dump tool that the level holds a
// SceneSettings object, then finds the data set in the raw file and walks it field by field with
// Reader. The second feeds in descriptions that must fail and matches the message and its line
// number.
class DemoDataOcclusion : public DemoDataBuilderFixture
{
};

// A cursor over the file's bytes: each read moves it four bytes on, so the order of the
// expectations is the layout being checked. It holds a reference, so the vector must outlive it.
struct Reader
{
    const std::vector<unsigned char>& bytes;
    size_t at;
    uint32_t Word()
    {
        uint32_t value = 0;
        // A read past the end gives 0 but still advances, so an overrun shows up in the final
        // check on the position.
        if (at + 4 <= bytes.size())
            std::memcpy(&value, &bytes[at], 4);
        at += 4;
        return value;
    }
    float Real()
    {
        const uint32_t bits = Word();
        float value;
        // Copies the bits rather than converting the number: 0x3f800000 becomes 1.0f.
        std::memcpy(&value, &bits, 4);
        return value;
    }
};
} // namespace DemoDataOcclusionTests

using DemoDataOcclusionTests::DemoDataOcclusion;

TEST_F(DemoDataOcclusion, OccludersBecomeStaticRenderersAndTheirWorldBoxes)
{
    std::string output;
    ASSERT_EQ(Build("file level0\n"
                    "gameobject Wall components=MeshFilter,MeshRenderer position=1,0.75,4 scale=3,1.5,0.3 "
                    "mesh=Cube.fbx\n"
                    "gameobject Turned components=MeshFilter,MeshRenderer position=-2,0.5,4 rotation=0,90,0 "
                    "scale=2,1,0.5 mesh=Cube.fbx\n"
                    "SceneSettings occluders=Wall,Turned\n"
                    "file \"movra default resources\" builtin\n",
                    output),
              0)
        << output;
    std::string dump;
    ASSERT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder + "/Data/level0' 2>&1", dump), 0)
        << dump;
    EXPECT_NE(dump.find("class 29 (SceneSettings)"), std::string::npos) << dump;

    std::ifstream in(m_Folder + "/Data/level0", std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string text(bytes.begin(), bytes.end());
    // The data set sits inside the serialized level, so it is located by its tag and reading
    // starts just after those four bytes.
    const size_t start = text.find("OCKT");
    ASSERT_NE(start, std::string::npos);
    DemoDataOcclusionTests::Reader read{bytes, start + 4};
    EXPECT_EQ(read.Word(), 3u);
    ASSERT_EQ(read.Word(), 2u);
    EXPECT_EQ(read.Word(), 0u);
    EXPECT_EQ(read.Word(), 1u);
    EXPECT_EQ(read.Word(), 0u) << "no portals";
    ASSERT_EQ(read.Word(), 1u) << "one cell";
    for (int i = 0; i < 6; ++i)
        EXPECT_GE(std::fabs(read.Real()), 1.0e5f) << "the cell holds the whole level";
    // One bit per static renderer: bits 0 and 1 give 0x3.
    EXPECT_EQ(read.Word(), 0x3u) << "both static renderers are seen from it";
    ASSERT_EQ(read.Word(), 2u) << "two occluders";
    // The wall's box, and the quarter-turned one's with its x and z sizes swapped.
    const float expected[2][6] = {{-0.5f, 0.0f, 3.85f, 2.5f, 1.5f, 4.15f}, {-2.25f, 0.0f, 3.0f, -1.75f, 1.0f, 5.0f}};
    // Each box is its minimum corner, then its maximum. Wall spans 1 ± 1.5 in x and 4 ± 0.15 in z;
    // Turned spans -2 ± 0.25 and 4 ± 1.
    for (const auto& box : expected)
        for (float v : box)
            EXPECT_NEAR(read.Real(), v, 1e-4f);
    EXPECT_LE(read.at, bytes.size());
}

// A box around a cube turned 30 degrees includes corners the cube doesn't fill, so it could hide
// visible objects; a quarter turn still fills its box.
TEST_F(DemoDataOcclusion, OccludersWhoseBoundsAreNotSolidAreRefusedWithTheirLine)
{
    const struct
    {
        const char* objects;
        const char* message;
    } cases[] = {
        {"", "line 2: occluder Wall is not a game object"},
        {"gameobject Wall position=0,0,4\n", "line 3: occluder Wall needs a renderer of the cube mesh"},
        {"gameobject Wall components=MeshFilter,MeshRenderer mesh=New-Sphere.fbx\n",
         "line 3: occluder Wall needs a renderer of the cube mesh"},
        {"gameobject Wall components=MeshFilter,MeshRenderer rotation=0,30,0 mesh=Cube.fbx\n",
         "line 3: occluder Wall is turned off the axes"},
    };
    for (const auto& c : cases)
    {
        std::string output;
        EXPECT_NE(Build(std::string("file level0\n") + c.objects +
                            "SceneSettings occluders=Wall\nfile \"movra default resources\" builtin\n",
                        output),
                  0)
            << c.objects;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.objects << "\n" << output;
    }
    std::string output;
    EXPECT_NE(Build("file level0\nSceneSettings occluders=\n", output), 0);
    EXPECT_NE(output.find("line 2: occluders= names no game object"), std::string::npos) << output;
    EXPECT_NE(Build("file level0\nSceneSettings portals=Door\n", output), 0);
    EXPECT_NE(output.find("line 2: unknown SceneSettings field portals"), std::string::npos) << output;
}
