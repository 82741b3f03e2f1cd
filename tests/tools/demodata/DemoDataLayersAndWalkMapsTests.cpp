// The builder's layer names and walk maps: a named layer is stored in the tag manager and a
// game object may take it by name; a walk map marks the floor's whole cells less the blocked
// objects', in the bitmap layout the game's walk-map module reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DemoDataBuilderFixture.h"

namespace
{
class DemoDataLayersAndWalkMaps : public DemoDataBuilderFixture
{
};

uint32_t Word(const std::vector<unsigned char>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

// The map read back by the layout the game's reader expects: "fpmb", version 3, the payload's
// length, then bytes per row, rows, width, height, scale and the rows of bits (bit x & 7 of
// byte x >> 3); columns centred at bytesPerRow * 4, rows at rows / 2, one cell per unit.
struct WalkMap
{
    int32_t bytesPerRow = 0, rows = 0;
    std::vector<unsigned char> bits;
    bool Walkable(int x, int z) const
    {
        const int c = x + bytesPerRow * 4, r = z + rows / 2;
        if (c < 0 || r < 0 || c >= bytesPerRow * 8 || r >= rows)
            return false;
        return (bits[static_cast<size_t>(r) * bytesPerRow + (c >> 3)] >> (c & 7)) & 1;
    }
};

bool ReadWalkMap(const std::string& path, WalkMap& map, std::string& why)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 32 || std::memcmp(bytes.data(), "fpmb", 4) != 0 || Word(bytes, 4) != 3)
        return (why = "not a walk map: " + path), false;
    if (Word(bytes, 8) != bytes.size() - 12)
        return (why = "the payload length is not the file's"), false;
    map.bytesPerRow = static_cast<int32_t>(Word(bytes, 12));
    map.rows = static_cast<int32_t>(Word(bytes, 16));
    float scale = 0;
    std::memcpy(&scale, &bytes[28], 4);
    if (scale != 1.0f || static_cast<int32_t>(Word(bytes, 20)) != map.bytesPerRow * 8 ||
        static_cast<int32_t>(Word(bytes, 24)) != map.rows)
        return (why = "unexpected sizes or scale"), false;
    map.bits.assign(bytes.begin() + 32, bytes.end());
    if (map.bits.size() != static_cast<size_t>(map.bytesPerRow) * map.rows)
        return (why = "the bits do not fill the rows"), false;
    return true;
}
} // namespace

TEST_F(DemoDataLayersAndWalkMaps, NamedLayersAreStoredAndGameObjectsTakeThemByName)
{
    std::string output;
    ASSERT_EQ(Build("file mainData\n"
                    "TagManager layers=8:Ground;10:Obstacle\n"
                    "gameobject Floor layer=Ground\n"
                    "gameobject Wall layer=Obstacle\n"
                    "gameobject Plain layer=3\n",
                    output),
              0)
        << output;
    // The tag manager stores each user layer's name as a length and its bytes.
    std::ifstream in(m_Folder + "/Data/mainData", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find(std::string("\x06\0\0\0Ground", 10)), std::string::npos);
    EXPECT_NE(bytes.find(std::string("\x08\0\0\0Obstacle", 12)), std::string::npos);
}

TEST_F(DemoDataLayersAndWalkMaps, LayerNamesAndWalkMapLinesThatCannotBeBuiltAreRefusedWithTheirLine)
{
    const std::string head = "file mainData\n";
    const struct
    {
        const char* lines;
        const char* message;
    } cases[] = {
        {"TagManager layers=7:Ground\n", "line 2: a named layer must be 8 to 31, not \"7\""},
        {"TagManager layers=32:Far\n", "line 2: a named layer must be 8 to 31, not \"32\""},
        {"TagManager layers=8:\n", "line 2: layer 8 needs a name"},
        {"TagManager layers=8:A;8:B\n", "line 2: layer 8 is named twice"},
        {"TagManager layers=8:A;9:A\n", "line 2: the layer name A is taken"},
        {"TagManager colours=8:A\n", "line 2: unknown TagManager field colours"},
        {"TagManager layers=8:Ground\ngameobject G layer=Water2\n", "line 3: layer must be 0 to 31"},
        {"gameobject F scale=4,1,4\nWalkMap file=../x.fpmb floor=F\n", "line 3: WalkMap needs file=<relative path>"},
        {"gameobject F scale=4,1,4\nWalkMap file=/tmp/x.fpmb floor=F\n", "line 3: WalkMap needs file=<relative path>"},
        {"gameobject F scale=4,1,4\nWalkMap file=maps/x.fpmb\n", "line 3: WalkMap needs floor=<game object>"},
        {"gameobject F scale=4,1,4\nWalkMap file=x.fpmb floor=F size=2\n", "line 3: unknown WalkMap field size"},
        {"gameobject F scale=4,1,4\nWalkMap file=x.fpmb floor=Nope\n", "line 3: WalkMap names unknown game object Nope"},
        {"gameobject F scale=4,1,4\nWalkMap file=x.fpmb floor=F blocked=Nope\n",
         "line 3: WalkMap names unknown game object Nope"},
        {"gameobject F scale=0.5,1,0.5\nWalkMap file=x.fpmb floor=F\n", "line 3: WalkMap's floor F covers no whole cell"},
        {"gameobject F position=5000,0,0\nWalkMap file=x.fpmb floor=F\n",
         "line 3: WalkMap's floor reaches beyond 2048 units"},
    };
    for (const auto& c : cases)
    {
        std::string output;
        EXPECT_EQ(Build(head + c.lines, output), 1) << c.lines << output;
        EXPECT_NE(output.find(std::string("movra-demodata: ") + c.message), std::string::npos) << c.lines << output;
    }
}

// A 10 x 6 floor centred at (1, 0, 0) reaches x -4..6 and z -3..3; a 1 x 1 box at (2.5, 0, 0.5)
// blocks its one cell (2, 0), a 2 x 2 box at (-3, 0, -2) the four cells it touches. Cells of the
// map outside the floor stay closed, and the map is square around the origin.
TEST_F(DemoDataLayersAndWalkMaps, AWalkMapMarksTheFloorsWholeCellsLessTheBlockedOnes)
{
    std::string output;
    ASSERT_EQ(Build("file mainData\n"
                    "gameobject Floor position=1,-0.05,0 scale=10,0.1,6\n"
                    "gameobject Rock position=2.5,0.5,0.5\n"
                    "gameobject Stone position=-3,0.5,-2 scale=2,1,2\n"
                    "WalkMap file=walkmaps/test.fpmb floor=Floor blocked=Rock,Stone\n",
                    output),
              0)
        << output;
    WalkMap map;
    std::string why;
    ASSERT_TRUE(ReadWalkMap(m_Folder + "/walkmaps/test.fpmb", map, why)) << why;
    EXPECT_EQ(map.bytesPerRow, 2); // 6 units from the origin: 16 columns, -8..7
    EXPECT_EQ(map.rows, 16);
    int open = 0;
    for (int z = -8; z < 8; ++z)
        for (int x = -8; x < 8; ++x)
        {
            const bool onFloor = x >= -4 && x < 6 && z >= -3 && z < 3;
            const bool blocked = (x == 2 && z == 0) || (x >= -4 && x < -2 && z >= -3 && z < -1);
            EXPECT_EQ(map.Walkable(x, z), onFloor && !blocked) << "cell " << x << ", " << z;
            open += map.Walkable(x, z) ? 1 : 0;
        }
    EXPECT_EQ(open, 60 - 1 - 4);
}
